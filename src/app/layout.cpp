/*
 * Lays out a dialog's controls from a named layout in an XML file. Loading builds a tree of nodes;
 * each node holds an item with its sizes, weights, padding and gaps, an optional frame, and an
 * optional split whose children lie stacked or side by side. Controls are bound by name and are
 * merged into the tree on the next Arrange. The first Arrange while setup is pending grows fixed
 * widths to fit their texts, then Initialize turns shares and automatic sizes into pixels, weights
 * and least sizes. Every Arrange after that hands out extra or missing space by weight, KeepLeast
 * holds sizes at their least, and Place moves the controls. Parsed files are shared through one
 * cache guarded by a mutex.
 */
#include "app/layout.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <strings.h>

#include "platform/scan.h"
#include "platform/textfile.h"
#include "platform/trace.h"

namespace {
// A size of -1 that is not a share means the item has no size of its own; "content" sizes are
// stored as -1 too.
bool IsAutomatic(bool relative, float size) { return !relative && size == -1; }

// Coordinates stay far inside int: a layout file may hold any numbers.
constexpr int kMaxCoord = 1 << 24;

// Callers add in int64_t and clamp afterwards, so the sum itself never overflows before the limit
// applies.
int Clamp(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kMaxCoord, kMaxCoord)); }

int Trunc(float v) {
    // NaN is the only value that is unequal to itself.
    if (v != v) return 0;  // NaN
    // Clamps and then truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(std::clamp(v, -float(kMaxCoord), float(kMaxCoord)));
}

// The scanf-style "%i,%i,..." reading: how many integers were read before the text stopped
// fitting the pattern.
int ScanIntList(const char* text, int32_t* out, int max) {
    // Example: "5,3,8" with max 4 gives 3, and "5;3" gives 1 because the ';' ends the reading at
    // the first mismatch.
    TextScanner s(text);
    int count = 0;
    while (count < max) {
        if (count > 0 && !s.Literal(',')) break;
        int64_t v = 0;
        if (!s.Int(v)) break;
        out[count++] = static_cast<int32_t>(v);
    }
    return count;
}

bool ScanFloat(const char* text, float& out) {
    double v = 0;
    if (!ScanDouble(text, v)) return false;
    out = static_cast<float>(v);
    return true;
}

// "max", "content", "50%" or "50".
bool ParseSize(const char* value, float& size, bool& relative, bool& fromContent) {
    float number = 0;
    // "max" is a full share (1.0), and "content" is -1 with fromContent set. A number is a share
    // when the text holds a '%' anywhere, so "50%" gives 0.5, while "50.7" gives 50 pixels. A
    // value that fits none of these leaves all three outputs untouched.
    if (std::strcmp(value, "max") == 0) {
        size = 1.0f;
        relative = true;
        fromContent = false;
    } else if (std::strcmp(value, "content") == 0) {
        size = -1;
        relative = false;
        fromContent = true;
    } else if (ScanFloat(value, number)) {
        relative = std::strchr(value, '%') != nullptr;
        size = relative ? number / 100.0f : std::trunc(number);
        fromContent = false;
    } else {
        return false;
    }
    return true;
}

void ForEachNode(CLayoutNode* node, const std::function<void(CLayoutNode*)>& visit) {
    // Depth-first in pre-order: each node is visited before its children, and children in order.
    // Tab order and merging both depend on this order.
    visit(node);
    if (node->childSplit)
        for (auto& child : node->childSplit->m_Children) ForEachNode(child.get(), visit);
}
}  // namespace

CLayout::CLayout(LayoutOwner* owner) : m_pOwner(owner) {}

CLayout::~CLayout() = default;

namespace {
void ParseLayoutFile(pugi::xml_document& doc, const void* data, size_t size) {
    doc.reset();
    // parse_fragment accepts several top-level elements, which is how a file holds many <layout>
    // elements side by side. An empty buffer leaves the document empty.
    if (size > 0)
        doc.load_buffer(data, size, pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf16_le);
}

// The layout file as last parsed. Every dialog takes its layout from the same file, and again
// at each language change: the file is parsed anew only when it changed.
struct ParsedLayoutFile {
    // Held for as long as a caller reads the document, so nothing can reparse it in the meantime.
    std::mutex mutex;
    std::string path;
    uintmax_t size = 0;
    std::filesystem::file_time_type written;
    pugi::xml_document doc;
};
ParsedLayoutFile g_ParsedLayoutFile;
}  // namespace

void WithParsedLayoutFile(const std::string& path, const std::function<void(const pugi::xml_document&)>& use) {
    std::error_code sizeError, timeError;
    const uintmax_t size = std::filesystem::file_size(path, sizeError);
    const auto written = std::filesystem::last_write_time(path, timeError);
    // A file whose size or time cannot be read is treated as empty, so the layout is not found and
    // the current tree stays as it was.
    if (sizeError || timeError) {
        // A missing file: nothing is found in it.
        pugi::xml_document none;
        use(none);
        return;
    }
    ParsedLayoutFile& parsed = g_ParsedLayoutFile;
    // The lock covers the call of use as well. use must therefore not call WithParsedLayoutFile
    // again, since std::mutex cannot be locked twice by one thread.
    std::lock_guard lock(parsed.mutex);
    // The file is reparsed only when its path, size or last write time differs from the cached
    // one.
    if (parsed.path != path || parsed.size != size || parsed.written != written) {
        std::string bytes;
        ReadFileBytes(path, bytes);
        ParseLayoutFile(parsed.doc, bytes.data(), bytes.size());
        parsed.path = path;
        parsed.size = size;
        parsed.written = written;
    }
    use(parsed.doc);
}

bool CLayout::Load(const std::string& path, const std::string& name) {
    WithParsedLayoutFile(path, [&](const pugi::xml_document& doc) { LoadFromDocument(doc, name); });
    // Always true, even when the file or the layout is missing; only a trace reports that.
    return true;
}

bool CLayout::LoadFromMemory(const void* data, size_t size, const std::string& name) {
    pugi::xml_document doc;
    ParseLayoutFile(doc, data, size);
    return LoadFromDocument(doc, name);
}

bool CLayout::LoadFromDocument(const pugi::xml_document& doc, const std::string& name) {
    bool found = false;
    // Each <layout> whose name matches replaces the root, so the last match in the file wins.
    // Without a match the previous tree, if any, is kept.
    for (pugi::xml_node top = doc.first_child(); top; top = top.next_sibling()) {
        if (std::strcmp(top.name(), "layout") != 0) continue;
        for (pugi::xml_attribute a = top.first_attribute(); a; a = a.next_attribute()) {
            if (std::strcmp(a.name(), "name") != 0 || name != a.value()) continue;
            found = true;
            m_pRoot = std::make_unique<CLayoutNode>();
            m_pRoot->ownItem = std::make_unique<CLayoutItem>();
            m_pRoot->item = m_pRoot->ownItem.get();
            // The root's own attributes, such as padding and spacing, set the outermost box, and
            // "name" itself is ignored by ApplyAttribute.
            for (pugi::xml_attribute b = top.first_attribute(); b; b = b.next_attribute())
                ApplyAttribute(m_pRoot.get(), b.name(), b.value());
            // Only the layout's first child is parsed, and it must be a split; anything else is
            // traced and leaves the root without children.
            ParseElement(top.first_child(), m_pRoot.get());
        }
    }
    if (!found) Trace("Layout %s not found\n", name.c_str());
    // Set even when nothing was found, so the next Arrange merges the bound controls into whatever
    // tree exists.
    m_bBindPending = true;
    return true;
}

bool CLayout::ParseElement(const pugi::xml_node& element, CLayoutNode* owner) {
    int kind = 0;
    // The names are compared without regard to case. A horizontal split stacks its children top to
    // bottom, and a vertical split puts them side by side; 0 stands for neither name.
    if (strcasecmp(element.name(), "horizontalsplit") == 0)
        kind = CLayoutSplit::Stacked;
    else if (strcasecmp(element.name(), "verticalsplit") == 0)
        kind = CLayoutSplit::SideBySide;
    if (kind == 0) {
        Trace("Unexpected layout: %s\n", element.name());
        return false;
    }
    auto split = std::make_unique<CLayoutSplit>(owner, kind);
    // A split's own attributes are only traced, never applied; spacing and padding come from the
    // item that owns it.
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
        Trace("Attribute: %s=%s\n", a.name(), a.value());
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (strcasecmp(child.name(), "item") != 0) continue;
        auto node = std::make_unique<CLayoutNode>();
        node->split = split.get();
        node->ownItem = std::make_unique<CLayoutItem>();
        node->item = node->ownItem.get();
        // Each item starts with its owner's gaps, and its own attributes below may override them.
        node->item->vgap = owner->item->vgap;
        node->item->hgap = owner->item->hgap;
        CLayoutNode* raw = node.get();
        split->m_Children.push_back(std::move(node));
        for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute())
            ApplyAttribute(raw, a.name(), a.value());
        // The first inner element that parses as a split becomes the item's split and later ones
        // are ignored. An item without one is a leaf that holds at most a control.
        for (pugi::xml_node inner = child.first_child(); inner; inner = inner.next_sibling())
            if (ParseElement(inner, raw)) break;
    }
    owner->childSplit = std::move(split);
    return true;
}

bool CLayout::ApplyAttribute(CLayoutNode* node, const char* name, const char* value) {
    CLayoutItem& item = *node->item;
    if (std::strcmp(name, "id") == 0) {
        item.name = value;
    } else if (std::strcmp(name, "name") == 0) {
        // names the layout element
    } else if (std::strcmp(name, "tab") == 0) {
        int64_t tab = 0;
        if (!ScanInt(value, tab)) {
            Trace("unhandled item attribute %s=%s\n", name, value);
            return false;
        }
        item.tab = static_cast<int32_t>(tab);
    } else if (std::strcmp(name, "width") == 0) {
        if (!ParseSize(value, item.width, item.widthRelative, item.widthFromContent))
            Trace("unknown width: %s\n", value);
    } else if (std::strcmp(name, "height") == 0) {
        if (!ParseSize(value, item.height, item.heightRelative, item.heightFromContent))
            Trace("unknown height: %s\n", value);
    } else if (std::strcmp(name, "padding") == 0) {
        int32_t v[4] = {};
        int count = ScanIntList(value, v, 4);
        // Four values set left, right, top and bottom in that order. Two or three values set the
        // horizontal pair from the first and the vertical pair from the second, so "5,3" gives
        // left and right 5, top and bottom 3. A single value sets all four sides.
        if (count == 4) {
            item.padLeft = v[0], item.padRight = v[1], item.padTop = v[2], item.padBottom = v[3];
        } else if (count >= 2) {
            item.padLeft = item.padRight = v[0];
            item.padTop = item.padBottom = v[1];
        } else if (count == 1) {
            item.padLeft = item.padRight = item.padTop = item.padBottom = v[0];
        } else {
            Trace("unknown padding value %s\n", value);
        }
    } else if (std::strcmp(name, "spacing") == 0) {
        int32_t v[2] = {};
        // Exactly two values are required: the first is the gap between side-by-side children and
        // the second the gap between stacked ones.
        if (ScanIntList(value, v, 2) == 2) {
            item.hgap = v[0];
            item.vgap = v[1];
        } else {
            Trace("unknown spacing definition %s\n", value);
        }
    } else if (std::strcmp(name, "hresize") == 0 || std::strcmp(name, "vresize") == 0) {
        bool horizontal = name[0] == 'h';
        float& weight = horizontal ? item.hweight : item.vweight;
        float number = 0;
        // A weight is the item's part of the split's extra space: "50" gives 0.5 and "no" gives 0.
        // Only a bad hresize value is traced; a bad vresize value is dropped silently.
        if (std::strcmp(value, "no") == 0)
            weight = 0;
        else if (ScanFloat(value, number))
            weight = number / 100.0f;
        else if (horizontal)
            Trace("unknown hresize value %s\n", value);
    } else if (std::strcmp(name, "noresize") == 0) {
        item.hweight = item.vweight = 0;
    } else if (std::strcmp(name, "frame") == 0) {
        LayoutFrameStyle style = LayoutFrameStyle::Black;
        // An empty value gives an etched frame. An unknown style is traced and falls back to
        // black.
        if (*value == 0)
            style = LayoutFrameStyle::Etched;
        else if (std::strcmp(value, "black") == 0)
            style = LayoutFrameStyle::Black;
        else if (std::strcmp(value, "white") == 0)
            style = LayoutFrameStyle::White;
        else if (std::strcmp(value, "sunken") == 0)
            style = LayoutFrameStyle::Sunken;
        else if (std::strcmp(value, "raised") == 0)
            style = LayoutFrameStyle::Raised;
        else
            Trace("unknown frame style %s\n", value);
        // Frames get ids in the order their attributes are read, and only when an owner exists to
        // create them.
        if (m_pOwner) node->frame = m_pOwner->CreateFrame(style, m_NextFrameId++);
    } else {
        Trace("unhandled item attribute %s=%s\n", name, value);
        return false;
    }
    return true;
}

bool CLayout::BindControls(const LayoutControl* items) {
    if (!m_pOwner) return false;
    // The list ends with an id of 0, and an id the owner has no control for is skipped.
    for (; items && items->id != 0; ++items)
        if (LayoutWindow* control = m_pOwner->FindControl(items->id)) AddControl(items->name, control);
    return true;
}

void CLayout::AddControl(const std::string& name, LayoutWindow* control) {
    auto item = std::make_unique<CLayoutItem>();
    item->name = name;
    item->control = control;
    // The control gets its own item, which waits here until MergeBoundItems finds a tree node with
    // the same name.
    m_BoundItems.push_back(std::move(item));
    // The control stays hidden until Place first gives it a rectangle.
    control->Show(false);
    m_bBindPending = true;
}

void CLayout::MergeBoundItems(CLayoutNode* root) {
    ForEachNode(root, [this](CLayoutNode* node) {
        CLayoutItem* tree = node->item;
        // Items that are already bound and unnamed placeholders are passed over, so a second merge
        // leaves earlier merges alone.
        if (tree->bound || tree->name.empty()) return;
        // Of two bound controls with the same name, only the first one is found.
        auto it = std::find_if(m_BoundItems.begin(), m_BoundItems.end(),
                               [&](const auto& b) { return b->name == tree->name; });
        if (it == m_BoundItems.end()) return;  // a placeholder without a control
        CLayoutItem* bound = it->get();
        // Every layout setting of the tree item is copied onto the control's item, and the node
        // then switches to it. After that the node's own item is freed, so no pointer to the old
        // tree item may be kept across a merge.
        bound->tab = tree->tab;
        bound->width = tree->width;
        bound->height = tree->height;
        bound->hweight = tree->hweight;
        bound->vweight = tree->vweight;
        bound->vgap = tree->vgap;
        bound->hgap = tree->hgap;
        bound->padLeft = tree->padLeft;
        bound->padRight = tree->padRight;
        bound->padTop = tree->padTop;
        bound->padBottom = tree->padBottom;
        bound->widthRelative = tree->widthRelative;
        bound->heightRelative = tree->heightRelative;
        bound->widthFromContent = tree->widthFromContent;
        bound->heightFromContent = tree->heightFromContent;
        bound->bound = true;
        node->item = bound;
        node->ownItem.reset();
    });
}

namespace {
// A pixel width of 0 or more; shares, "content" and automatic sizes are all excluded.
bool FixedWidth(const CLayoutItem& item) { return !item.widthRelative && !item.widthFromContent && item.width >= 0; }

// The width an item's own control needs, and (for an item holding a split) the natural width
// of its content; 0 when neither asks for more.
int NeededWidth(const CLayoutNode& node) {
    // Example: a control that needs 70 inside a split whose content measures 90 needs 90.
    int needed = node.item->control ? node.item->control->TextWidthNeeded() : 0;
    if (node.childSplit) {
        float w = 0, h = 0;
        node.childSplit->Measure(w, h);
        needed = std::max(needed, Trunc(w));
    }
    return needed;
}
}  // namespace

void CLayout::GrowFixedWidthsToTexts() {
    if (!m_pRoot) return;
    // Columns are told apart by the widths as written, before any cell grows.
    std::map<const CLayoutItem*, float> written;
    // Keyed by item, because nodes merged with a bound control point at that control's item.
    ForEachNode(m_pRoot.get(), [&](CLayoutNode* node) { written[node->item] = node->item->width; });
    // Children first, so that a box measures the grown widths of what it holds.
    std::function<void(CLayoutNode*)> grow = [&](CLayoutNode* node) {
        CLayoutSplit* split = node->childSplit.get();
        if (!split) return;
        for (auto& child : split->m_Children) {
            // The layout's font is set on each control before any measuring, since text widths
            // depend on it.
            if (child->item->control) child->item->control->SetFont(m_pFont);
            grow(child.get());
        }
        // Rows: the side-by-side splits stacked here, whose cells line up in columns.
        std::vector<CLayoutSplit*> rows;
        // Columns are looked for only in a stacked split, among children that hold no control of
        // their own but a side-by-side split.
        if (split->m_Kind == CLayoutSplit::Stacked)
            for (auto& child : split->m_Children)
                if (!child->item->control && child->childSplit && child->childSplit->m_Kind == CLayoutSplit::SideBySide)
                    rows.push_back(child->childSplit.get());
        // The cells at one place of every row with the same fixed width form one column.
        struct Cell {
            CLayoutNode* node;
            size_t place;
            float width;
        };
        std::vector<Cell> cells;
        for (CLayoutSplit* row : rows)
            for (size_t i = 0; i < row->m_Children.size(); ++i)
                if (FixedWidth(*row->m_Children[i]->item))
                    cells.push_back({row->m_Children[i].get(), i, written[row->m_Children[i]->item]});
        // Example: two rows whose first cell was written 60 wide, where one label needs 80 and the
        // other 50: both cells become 80, so the column stays straight. A cell is never made
        // narrower than it is.
        for (const Cell& cell : cells) {
            int widest = Trunc(cell.node->item->width);
            for (const Cell& other : cells)
                if (other.place == cell.place && other.width == cell.width)
                    widest = std::max({widest, Trunc(other.node->item->width), NeededWidth(*other.node)});
            cell.node->item->width = float(widest);
        }
        // Direct children with a fixed width also grow to fit their own text or content, whether
        // or not they are part of a column.
        for (auto& child : split->m_Children) {
            CLayoutItem& item = *child->item;
            if (FixedWidth(item)) item.width = float(std::max(Trunc(item.width), NeededWidth(*child)));
        }
    };
    grow(m_pRoot.get());
}

void CLayout::FixTabOrder() {
    if (!m_pOwner) return;
    // Starting from null puts the first window at the front of the dialog's order.
    LayoutWindow* previous = nullptr;  // the dialog itself
    auto putAfter = [&](LayoutWindow* window, bool tabStop) {
        m_pOwner->PlaceAfter(previous, window);
        window->SetTabStop(tabStop);
        previous = window;
    };
    // Every frame and control is first put in tree order with no tab stop, so untabbed controls
    // keep a stable place.
    ForEachNode(m_pRoot.get(), [&](CLayoutNode* node) {
        if (node->frame) putAfter(node->frame.get(), false);
        if (node->item->control) putAfter(node->item->control, false);
    });
    // Numbered controls then move to the end one by one, starting from tab 1, and only these
    // become tab stops. The numbering must have no gaps: with tabs 1, 2 and 4, the loop ends at 3
    // and the control with tab 4 gets no tab stop. Of two controls with one number, only the first
    // in tree order is used.
    for (int32_t t = 1;; ++t) {
        LayoutWindow* next = nullptr;
        ForEachNode(m_pRoot.get(), [&](CLayoutNode* node) {
            if (!next && node->item->control && node->item->tab == t) next = node->item->control;
        });
        if (!next) break;
        putAfter(next, true);
    }
}

void CLayout::Arrange(const LayoutRect& rect) {
    // An unchanged rectangle costs nothing; the frames and controls are already where this
    // rectangle puts them.
    if (!m_pRoot || rect == m_LastRect) return;
    if (m_bBindPending) {
        // Merging comes before the setup, so growing and Initialize can see the real controls and
        // their texts.
        MergeBoundItems(m_pRoot.get());
        m_bBindPending = false;
    }
    if (m_bSetupPending) {
        GrowFixedWidthsToTexts();
        // Sizes are worked out once, for the rectangle held by HoldFirstRect or else this one.
        // Every later Arrange adds or removes space relative to that setup.
        if (m_pRoot->childSplit) m_pRoot->childSplit->Initialize(m_FirstRect.value_or(rect), m_pFont);
        if (m_bTabOrderPending) FixTabOrder();
        m_bSetupPending = false;
    }
    m_LastRect = rect;
    if (m_pOwner) m_pOwner->Invalidate();
    Place(m_pRoot.get(), rect);
}

void CLayout::HoldFirstRect(const LayoutRect& rect) {
    // Only the first rectangle offered while the setup is still pending is kept.
    if (m_bSetupPending && !m_FirstRect) m_FirstRect = rect;
}

void CLayout::Place(CLayoutNode* node, const LayoutRect& rect) {
    // Frames are moved and shown on every call, while a control is moved only when its rectangle
    // changed.
    if (node->frame) {
        node->frame->Move(rect);
        node->frame->Show(true);
    }
    CLayoutItem* item = node->item;
    if (item->control && !(rect == item->placed)) {
        item->placed = rect;
        item->control->Show(true);
        item->control->Move(rect);
    }
    if (node->childSplit) node->childSplit->Arrange(rect);
}

void CLayout::DumpXml(const pugi::xml_node& node) {
    std::function<void(const pugi::xml_node&, const std::string&)> dump = [&](const pugi::xml_node& n,
                                                                              const std::string& indent) {
        Trace("%s+%s\n", indent.c_str(), n.name());
        // Each child's prefix gets '|' when a sibling follows it and ' ' after the last one, which
        // draws the tree's branches.
        for (pugi::xml_node child = n.first_child(); child; child = child.next_sibling())
            dump(child, indent + (child.next_sibling() ? "|" : " "));
    };
    dump(node, "");
}

void CLayoutSplit::Measure(float& width, float& height) const {
    // Gives the natural size of the split's content. Sizes add up along the split and take the
    // largest across it, and the gaps and the owner's padding come on top. Example: stacked
    // children of 20 and 30 with a vgap of 4 and padding of 2 at top and bottom give a height of
    // 20 + 30 + 4 + 2 + 2 = 58.
    const CLayoutItem& owner = *m_pOwner->item;
    width = height = 0;
    if (m_Kind != Stacked && m_Kind != SideBySide) {
        Trace("Unhandled layout type %i\n", m_Kind);
    } else {
        for (const auto& child : m_Children) {
            const CLayoutItem& item = *child->item;
            float childW = 0, childH = 0, splitW = 0, splitH = 0;
            if (child->childSplit) child->childSplit->Measure(splitW, splitH);
            LayoutSize window;
            if (item.control) {
                window = item.control->WindowSize();
                // Sized from its text, as Initialize will size it: not from where it was put before.
                if (item.widthFromContent)
                    window.cx = std::max(item.control->TextExtent(nullptr, "").cx, item.control->TextWidthNeeded());
                if (item.heightFromContent) window.cy = item.control->TextExtent(nullptr, "A").cy + 4;
            }
            // A share counts as 0 because it has no size until there is space to share. A pixel
            // size counts as written, and anything automatic takes the larger of its split's
            // measure and its control's size.
            if (item.widthRelative)
                childW = 0;
            else if (item.width != -1)
                childW = item.width;
            else
                childW = std::max(child->childSplit ? splitW : 0.0f, item.control ? float(window.cx) : 0.0f);
            if (item.heightRelative)
                childH = 0;
            else if (item.height != -1)
                childH = item.height;
            else
                childH = std::max(child->childSplit ? splitH : 0.0f, item.control ? float(window.cy) : 0.0f);
            if (m_Kind == Stacked) {
                height += childH;
                width = std::max(width, childW);
            } else {
                width += childW;
                height = std::max(height, childH);
            }
        }
        if (m_Children.size() > 1) {
            if (m_Kind == Stacked)
                height += float(m_Children.size() - 1) * owner.vgap;
            else
                width += float(m_Children.size() - 1) * owner.hgap;
        }
    }
    // With an unknown split kind, only the padding is counted.
    width += float(owner.padLeft) + float(owner.padRight);
    height += float(owner.padTop) + float(owner.padBottom);
}

void CLayoutSplit::Initialize(const LayoutRect& rectIn, const LayoutFont* font) {
    CLayoutItem& owner = *m_pOwner->item;
    // The owner now has the rectangle's pixel size rather than a share, and Arrange compares later
    // rectangles with this size.
    owner.width = float(rectIn.Width());
    owner.height = float(rectIn.Height());
    owner.widthRelative = owner.heightRelative = false;
    // The children share the rectangle inside the owner's padding.
    LayoutRect r{Clamp(int64_t(rectIn.left) + owner.padLeft), Clamp(int64_t(rectIn.top) + owner.padTop),
                 Clamp(int64_t(rectIn.right) - owner.padRight), Clamp(int64_t(rectIn.bottom) - owner.padBottom)};
    if (m_Kind != Stacked && m_Kind != SideBySide) {
        Trace("Unhandled layout type %i\n", m_Kind);
        return;
    }
    const bool stacked = m_Kind == Stacked;
    const int gap = stacked ? owner.vgap : owner.hgap;

    float relSum = 0, fixedSum = 0;
    int autoCount = 0;
    // Per child, which of its sizes are shares of the space: those may shrink down to what
    // their content needs; sizes of their own (pixels, text) may not shrink at all.
    struct Shared {
        bool width = false, height = false;
    };
    std::vector<Shared> shared(m_Children.size());
    for (size_t i = 0; i < m_Children.size(); ++i) {
        auto& child = m_Children[i];
        CLayoutItem& item = *child->item;
        float w = 0, h = 0;
        if (child->childSplit) child->childSplit->Measure(w, h);
        // An automatic size (measured ones too) is a share across the split, and along it when
        // a weight is given.
        shared[i].width = item.widthRelative || (item.width == -1 && (stacked || item.hweight != -1));
        shared[i].height = item.heightRelative || (item.height == -1 && (!stacked || item.vweight != -1));
        if (item.control) {
            item.control->SetFont(font);
            LayoutSize window = item.control->WindowSize();
            w = std::max(w, float(window.cx));
            h = std::max(h, float(window.cy));
            // A control's text needs the control's own margins too (a button's bevel).
            if (item.widthFromContent)
                w = float(std::max(item.control->TextExtent(font, "").cx, item.control->TextWidthNeeded()));
            if (item.heightFromContent) h = float(item.control->TextExtent(font, "A").cy + 4);
        }
        float& size = stacked ? item.height : item.width;
        float& weight = stacked ? item.vweight : item.hweight;
        bool relative = stacked ? item.heightRelative : item.widthRelative;
        // An automatic size without a weight becomes its measured size in pixels with weight 0, so
        // it neither grows nor shrinks with the split.
        if (IsAutomatic(relative, size) && weight == -1) {
            size = float(Trunc(stacked ? h : w));
            weight = 0;
        }
        if (relative)
            relSum += size;
        else if (size == -1)
            ++autoCount;
        else
            fixedSum += size;
    }
    // The gaps are counted with the fixed sizes, so shares and automatic sizes divide only the
    // space that is left.
    if (!m_Children.empty()) fixedSum += float(m_Children.size() - 1) * gap;
    // Shares adding up to more than 1 are scaled down together. Example: 0.6 and 0.8 add up to
    // 1.4, so each is divided by 1.4 and 0.6 becomes about 0.43.
    const float relScale = relSum > 1 ? 1 / relSum : 1;
    const float mainLen = float(stacked ? r.Height() : r.Width());
    int autoSize = 0;
    if (autoCount > 0 && relSum < 1) {
        // Automatic sizes share what the fixed sizes and the shares leave. Example: a length of
        // 300, fixed sizes of 100, shares of 0.5 and two automatic items give Trunc(200 * 0.5) / 2
        // = 50 each. The result is never below 0.
        autoSize = Trunc((mainLen - fixedSum) * (1 - relSum)) / autoCount;
        if (autoSize < 0) autoSize = 0;
    }
    const float availMain = mainLen - fixedSum;
    const float availCross = float(stacked ? r.Width() : r.Height());

    float weightSum = 0;
    for (size_t i = 0; i < m_Children.size(); ++i) {
        auto& child = m_Children[i];
        CLayoutItem& item = *child->item;
        // Across a stacked split an automatic width fills the whole width. Along a side-by-side
        // split it takes the automatic size worked out above.
        if (IsAutomatic(item.widthRelative, item.width)) {
            if (stacked) {
                item.widthRelative = true;
                item.width = 1.0f;
            } else {
                item.width = float(autoSize);
            }
        }
        if (IsAutomatic(item.heightRelative, item.height)) {
            if (stacked) {
                item.height = float(autoSize);
            } else {
                item.heightRelative = true;
                item.height = 1.0f;
            }
        }
        if (item.widthRelative) {
            const float f = item.width, s = stacked ? 1 : relScale;
            // A share without a weight of its own grows by its share, so a "50%" item takes half
            // of later extra space. Example: along a stacked split, with 200 left, 0.5 becomes 100
            // pixels.
            if (item.hweight == -1) item.hweight = f * s;
            item.width = float(Trunc((stacked ? availCross : availMain) * f * s));
            item.widthRelative = false;
        }
        if (item.heightRelative) {
            const float f = item.height, s = stacked ? relScale : 1;
            if (item.vweight == -1) item.vweight = f * s;
            item.height = float(Trunc((stacked ? availMain : availCross) * f * s));
            item.heightRelative = false;
        }
        const float mainWeight = stacked ? item.vweight : item.hweight;
        if (mainWeight != -1) weightSum += mainWeight;
        if (child->childSplit)
            child->childSplit->Initialize(LayoutRect{0, 0, Trunc(item.width), Trunc(item.height)}, font);
        // Never more than the set-up gave: at the set-up's size and above nothing changes.
        const int contentW = child->childSplit ? child->childSplit->Least(true) : 0;
        const int contentH = child->childSplit ? child->childSplit->Least(false) : 0;
        // A shared size may shrink down to what its content needs, but never below 0 and never
        // above its set-up size. Example: a shared width of 120 with content needing 80 gets 80,
        // and with content needing 150 it gets 120. A size of its own gets itself as its least
        // size.
        item.minWidth = std::min(Trunc(item.width), shared[i].width ? contentW : Trunc(item.width));
        item.minHeight = std::min(Trunc(item.height), shared[i].height ? contentH : Trunc(item.height));
    }
    // Weights along the split that add up to more than 1 are scaled to add up to 1, so 0.5 and 1.0
    // become about 0.33 and 0.67. A weight never set becomes 0.
    const float weightScale = weightSum > 1 ? 1 / weightSum : 1;
    for (auto& child : m_Children) {
        CLayoutItem& item = *child->item;
        float& mainWeight = stacked ? item.vweight : item.hweight;
        float& crossWeight = stacked ? item.hweight : item.vweight;
        mainWeight = mainWeight == -1 ? 0 : mainWeight * weightScale;
        if (crossWeight == -1) crossWeight = 0;
    }
}

// Gives the least size of the split: along it, the children's least sizes add up plus the gaps;
// across it, the largest one counts. The owner's padding comes on top. Example: side by side,
// least widths of 40 and 60 with an hgap of 5 and padding of 2 and 2 give 109.
int CLayoutSplit::Least(bool width) const {
    const CLayoutItem& owner = *m_pOwner->item;
    const bool along = (m_Kind == SideBySide) == width;
    int64_t least = 0;
    for (const auto& child : m_Children) {
        const int size = width ? child->item->minWidth : child->item->minHeight;
        least = along ? least + size : std::max<int64_t>(least, size);
    }
    if (along && m_Children.size() > 1) least += int64_t(m_Children.size() - 1) * (width ? owner.hgap : owner.vgap);
    least += width ? int64_t(owner.padLeft) + owner.padRight : int64_t(owner.padTop) + owner.padBottom;
    return Clamp(least);
}

namespace {
// Sizes that a shrink took below their items' least go back up to it; what that takes is
// taken from the items that can still give, by their weights. What nobody can give stays
// over at the end, as it would in a layout first arranged this small.
void KeepLeast(std::vector<int>& sizes, const std::vector<int>& least, const std::vector<float>& weights) {
    int64_t owed = 0;
    for (size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i] < least[i]) {
            owed += int64_t(least[i]) - sizes[i];
            sizes[i] = least[i];
        }
    // Each round takes at least one pixel while a giver remains, so the loop ends. Example: sizes
    // 30, 100 and 100 with least sizes 50, 40 and 40 and weights 0, 0.5 and 0.5: 20 is owed, and
    // each of the last two gives ceil(20 * 0.5) = 10, which leaves 50, 90 and 90.
    while (owed > 0) {
        float weightSum = 0;
        for (size_t i = 0; i < sizes.size(); ++i)
            if (weights[i] > 0 && sizes[i] > least[i]) weightSum += weights[i];
        if (!(weightSum > 0)) break;
        const int64_t round = owed;
        for (size_t i = 0; i < sizes.size() && owed > 0; ++i) {
            if (!(weights[i] > 0) || sizes[i] <= least[i]) continue;
            // Rounding each share up can take more than the round needs, so owed caps it and the
            // loop stops as soon as nothing is owed.
            const int64_t share = std::max<int64_t>(1, int64_t(std::ceil(double(round) * weights[i] / weightSum)));
            const int64_t take = std::min({share, owed, int64_t(sizes[i]) - least[i]});
            sizes[i] = Clamp(sizes[i] - take);
            owed -= take;
        }
    }
}
}  // namespace

void CLayoutSplit::Arrange(const LayoutRect& rect) {
    const CLayoutItem& owner = *m_pOwner->item;
    if (m_Kind != Stacked && m_Kind != SideBySide) {
        Trace("Unhandled layout type %i\n", m_Kind);
        return;
    }
    const bool stacked = m_Kind == Stacked;
    const size_t n = m_Children.size();
    float used = 0;
    // used is the set-up's length along the split, with gaps and padding, so extraMain is how far
    // this rectangle is from it. A smaller rectangle makes it negative and shrinks the children.
    for (const auto& child : m_Children) used += stacked ? child->item->height : child->item->width;
    if (n > 0) used += float(n - 1) * (stacked ? owner.vgap : owner.hgap);
    used += stacked ? float(owner.padTop) + float(owner.padBottom) : float(owner.padLeft) + float(owner.padRight);
    const float extraMain = float(stacked ? rect.Height() : rect.Width()) - used;
    // Across the split the extra is measured against the owner's set-up size, which Initialize set
    // to the whole rectangle including padding.
    const float extraCross = stacked ? float(rect.Width()) - owner.width : float(rect.Height()) - owner.height;
    const float extraX = stacked ? extraCross : extraMain, extraY = stacked ? extraMain : extraCross;

    std::vector<int> widths(n), heights(n), least(n);
    std::vector<float> weights(n);
    for (size_t i = 0; i < n; ++i) {
        const CLayoutItem& item = *m_Children[i]->item;
        // Each term truncated on its own; across the split nothing goes below the least.
        widths[i] = std::max(Clamp(int64_t(Trunc(item.width)) + Trunc(extraX * item.hweight)),
                             stacked ? item.minWidth : INT32_MIN);
        heights[i] = std::max(Clamp(int64_t(Trunc(item.height)) + Trunc(extraY * item.vweight)),
                              stacked ? INT32_MIN : item.minHeight);
        least[i] = stacked ? item.minHeight : item.minWidth;
        weights[i] = stacked ? item.vweight : item.hweight;
    }
    // Example: stacked heights of 100 and 100 with weights 0.25 and 0.75 in a rectangle 40 taller
    // than used become 110 and 130.
    KeepLeast(stacked ? heights : widths, least, weights);

    // Children start inside the owner's padding, and each one is placed after the previous one and
    // a gap along the split.
    int x = Clamp(int64_t(rect.left) + owner.padLeft), y = Clamp(int64_t(rect.top) + owner.padTop);
    for (size_t i = 0; i < n; ++i) {
        const LayoutRect r{x, y, Clamp(int64_t(x) + widths[i]), Clamp(int64_t(y) + heights[i])};
        CLayout::Place(m_Children[i].get(), r);
        if (stacked)
            y = Clamp(int64_t(r.bottom) + owner.vgap);
        else
            x = Clamp(int64_t(r.right) + owner.hgap);
    }
}
