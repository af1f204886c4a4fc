// The layout engine: a dialog takes its geometry from a named "layout" element of
// "Layout.xml". Items nest in splits that stack their children top to bottom
// ("horizontalsplit") or place them side by side ("verticalsplit"); sizes are pixels,
// fractions of the space, measured from the controls' texts, or automatic, and resize
// weights share out what the window gains or loses after the first arrangement. What it
// loses is taken from the items that can spare it: an item keeps what its pixels, its text
// or its content need, so that a layout first arranged in a large rectangle comes out whole
// in a smaller one, as if it had been arranged there first.
//
// The engine knows the dialog and its controls only through LayoutOwner and LayoutWindow,
// which the GUI implements on its widgets and tests implement with plain records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}

struct LayoutRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const LayoutRect&) const = default;
};

struct LayoutSize {
    int cx = 0, cy = 0;
};

// The font that controls get and texts are measured in; defined by the GUI.
class LayoutFont;

// A window that the layout places: a dialog control or a frame.
class LayoutWindow {
public:
    virtual ~LayoutWindow() = default;
    virtual LayoutSize WindowSize() const = 0;
    virtual void SetFont(const LayoutFont* font) = 0;
    // Size of the window's text followed by suffix, drawn in font.
    virtual LayoutSize TextExtent(const LayoutFont* font, const std::string& suffix) const = 0;
    virtual void Show(bool show) = 0;
    virtual void Move(const LayoutRect& rect) = 0;  // with repaint
    virtual void SetTabStop(bool tabStop) = 0;
    // Width the window needs to show its own text whole in its current font, with the
    // margins its look adds; 0 when it has no such text (or wraps it).
    virtual int TextWidthNeeded() const { return 0; }
};

enum class LayoutFrameStyle { Etched, Black, White, Sunken, Raised };

// The dialog that a layout belongs to.
class LayoutOwner {
public:
    virtual ~LayoutOwner() = default;
    // The dialog's control with that id, or null.
    virtual LayoutWindow* FindControl(uint32_t id) = 0;
    // A hidden frame window without text, as a child of the dialog; deleting it destroys it.
    virtual std::unique_ptr<LayoutWindow> CreateFrame(LayoutFrameStyle style, uint32_t id) = 0;
    virtual void Invalidate() = 0;
    // Puts window directly after previous in the dialog's window (and tab) order; a null
    // previous stands for the dialog itself.
    virtual void PlaceAfter(LayoutWindow* previous, LayoutWindow* window) = 0;
};

// One entry of a dialog's table of laid-out controls (its Items table); the table ends with
// the entry whose control id is 0.
struct LayoutControl {
    const char* name;
    uint32_t id;
};

// The Items table of a page whose control list holds records with a name and an id.
template <typename ControlDef, size_t N>
std::vector<LayoutControl> LayoutItemsOf(const ControlDef (&controls)[N]) {
    std::vector<LayoutControl> items;
    items.reserve(N + 1);
    for (const ControlDef& c : controls) items.push_back({c.name, uint32_t(c.id)});
    items.push_back({"", 0});
    return items;
}

class CLayoutSplit;

struct CLayoutItem {
    std::string name;                 // binding key (the "id" attribute)
    LayoutWindow* control = nullptr;  // not owned
    LayoutRect placed;                // where the control was last put
    bool bound = false;
    int32_t tab = -1;  // -1: no tab stop
    // -1: automatic; else pixels, or a fraction of the space when the relative flag is set.
    float width = -1, height = -1;
    float hweight = -1, vweight = -1;  // -1: not given
    int32_t vgap = 0, hgap = 0;
    int32_t padLeft = 0, padRight = 0, padTop = 0, padBottom = 0;
    bool widthRelative = false, heightRelative = false;
    bool widthFromContent = false, heightFromContent = false;
    // Set by the set-up: the least that an arrangement in a smaller rectangle leaves the item,
    // so that shrinking never takes what its pixels, text or content need.
    int32_t minWidth = 0, minHeight = 0;
};

struct CLayoutNode {
    CLayoutSplit* split = nullptr;  // the split that holds this node; null for the root
    std::unique_ptr<CLayoutSplit> childSplit;
    CLayoutItem* item = nullptr;  // ownItem, or a bound item after the merge
    std::unique_ptr<CLayoutItem> ownItem;
    std::unique_ptr<LayoutWindow> frame;
};

class CLayoutSplit {
public:
    enum Kind { Stacked = 1, SideBySide = 2 };  // "horizontalsplit", "verticalsplit"

    CLayoutSplit(CLayoutNode* owner, int kind) : m_pOwner(owner), m_Kind(kind) {}

    // Natural width and height of the split's content with the owner's padding.
    void Measure(float& width, float& height) const;
    // First-time sizing for rect: afterwards every size is pixels and every weight a number.
    void Initialize(const LayoutRect& rect, const LayoutFont* font);
    void Arrange(const LayoutRect& rect);
    // After the set-up: the least width (or height) of the content with the owner's padding.
    int Least(bool width) const;

    std::vector<std::unique_ptr<CLayoutNode>> m_Children;  // document order
    CLayoutNode* m_pOwner;
    int m_Kind;
};

// Calls use with the parsed layout file at path, which every Load of the same file shares: it
// is read and parsed again only when the file changed (a missing file gives an empty
// document). Safe from any thread; use runs while the parsed copy is held.
void WithParsedLayoutFile(const std::string& path, const std::function<void(const pugi::xml_document&)>& use);

class CLayout {
public:
    explicit CLayout(LayoutOwner* owner);
    ~CLayout();
    CLayout(const CLayout&) = delete;
    CLayout& operator=(const CLayout&) = delete;

    // Builds the tree of the layout element named name (the last one when several carry the
    // name). A missing file or name leaves no tree: Arrange then does nothing. Always true.
    bool Load(const std::string& path, const std::string& name);
    // The same on file contents already in memory (UTF-16LE).
    bool LoadFromMemory(const void* data, size_t size, const std::string& name);
    void SetFont(const LayoutFont* font) { m_pFont = font; }
    // Binds each named control of items that the owner has; false without an owner.
    bool BindControls(const LayoutControl* items);
    // Binds control to the items named name and hides it until it is placed.
    void AddControl(const std::string& name, LayoutWindow* control);
    // Lays the dialog out in rect; the same rectangle twice places once.
    void Arrange(const LayoutRect& rect);
    // Where a hidden dialog would have been laid out first: its first sizing takes this
    // rectangle when it is laid out later, so that it comes out as it would have then.
    void HoldFirstRect(const LayoutRect& rect);
    void DisableTabOrder() { m_bTabOrderPending = false; }
    // Debug aid: traces an XML subtree as an indented tree of element names.
    static void DumpXml(const pugi::xml_node& node);

    CLayoutNode* Root() const { return m_pRoot.get(); }

private:
    bool LoadFromDocument(const pugi::xml_document& doc, const std::string& name);
    bool ParseElement(const pugi::xml_node& element, CLayoutNode* owner);
    bool ApplyAttribute(CLayoutNode* node, const char* name, const char* value);
    void MergeBoundItems(CLayoutNode* node);
    // Before the first sizing: fixed widths that would cut their control's text grow to fit
    // it, and the cells of a column (the same fixed width at the same place in rows stacked
    // in one split) grow together so that the column stays straight.
    void GrowFixedWidthsToTexts();
    void FixTabOrder();
    static void Place(CLayoutNode* node, const LayoutRect& rect);
    friend class CLayoutSplit;

    LayoutOwner* m_pOwner;
    std::unique_ptr<CLayoutNode> m_pRoot;
    std::vector<std::unique_ptr<CLayoutItem>> m_BoundItems;  // in binding order
    const LayoutFont* m_pFont = nullptr;
    LayoutRect m_LastRect;
    std::optional<LayoutRect> m_FirstRect;
    bool m_bBindPending = true;
    bool m_bSetupPending = true;
    bool m_bTabOrderPending = true;
    uint32_t m_NextFrameId = 0xFF00;
};
