// Does a window read whole? Walks the visible controls that show text and reports each text
// (and each of the texts it shows by turns) wider than its control (measured in the control's own font, with the style's margins), each
// control that its parents clip, each two sibling controls that cover each other, each control
// that the edge of a sibling frame crosses and each that lies over a tab control's tabs. For
// owner-drawn views, TextInRect checks the rectangles the core computes.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextBoundaryFinder>
#include <QTableView>
#include <QTextEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace readwhole {

struct Finding {
    std::string where;  // class and object name or text of the control
    std::string what;
};

inline std::string Describe(const QWidget* w, const QString& text = {}) {
    std::string s = w->metaObject()->className();
    if (!w->objectName().isEmpty()) s += " " + w->objectName().toStdString();
    if (!text.isEmpty()) s += " \"" + text.toStdString() + "\"";
    return s;
}

// A text as the control draws it: mnemonic ampersands are not drawn.
inline QString Shown(QString text) {
    text.replace(QLatin1String("&&"), QString(QChar(0xFFFF)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xFFFF), QLatin1Char('&'));
    return text;
}

// The widest line of a text.
inline int TextWidth(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// A style's size for contents of that width, without the minimum widths that some styles
// give buttons: measured for a much wider content and taken back.
inline int StyledWidth(const QWidget* w, QStyle::ContentsType type, const QStyleOption& opt, int contentWidth,
                       int contentHeight) {
    constexpr int kWide = 2000;
    const QSize s = w->style()->sizeFromContents(type, &opt, QSize(contentWidth + kWide, contentHeight), w);
    return s.width() - kWide;
}

// The part of w that its parents up to root leave visible, in w's coordinates.
inline QRect VisiblePart(const QWidget* w, const QWidget* root) {
    QRect visible = w->rect();
    const QWidget* child = w;
    QPoint offset;  // w's origin in child's parent
    while (child != root && child->parentWidget()) {
        offset += child->pos();
        const QWidget* parent = child->parentWidget();
        visible &= parent->rect().translated(-offset);
        child = parent;
    }
    return visible;
}

// Width the control needs to show its text whole, the text it shows, and the width it has for
// it; false when the control shows no text that this check knows.
struct Need {
    QString text;
    int needed = 0;   // width that the whole text takes with the style's margins
    int heightNeeded = 0;
};

// The text a control shows that this check knows: empty for others (and for pictures, editable
// fields and a combo box's own edit).
inline QString ShownTextOf(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->pixmap().isNull() ? label->text() : QString();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->isReadOnly() && !qobject_cast<const QComboBox*>(edit->parentWidget()) ? edit->text() : QString();
    if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->currentText();
    return {};
}

// The widest piece of a wrapping text that a line may not break, plus margin: a word, or
// words joined by no-break spaces.
inline int LongestWord(const QFontMetrics& fm, const QString& text, int margin) {
    const QString shown = Shown(text);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, shown);
    int widest = 0, start = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        QString piece = shown.mid(start, at - start);
        while (!piece.isEmpty() && (piece.back() == QLatin1Char(' ') || piece.back() == QLatin1Char('\n'))) piece.chop(1);
        widest = std::max(widest, fm.horizontalAdvance(piece) + margin);
        start = int(at);
    }
    return widest;
}

inline bool NeededWidth(const QWidget* w, Need& need) {
    need.text = ShownTextOf(w);
    if (need.text.isEmpty()) return false;
    const QFontMetrics fm = w->fontMetrics();
    need.heightNeeded = fm.height();
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->wordWrap()) {
            // A wrapped label needs its height for its width, and room for its longest word.
            need.heightNeeded = label->heightForWidth(label->width());
            need.needed = LongestWord(fm, need.text, label->frameWidth() * 2 + label->margin() * 2);
        } else {
            need.needed = label->sizeHint().width();
        }
    } else if (auto* button = qobject_cast<const QPushButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        opt.features = button->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
        if (button->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (button->property("wordWrap").toBool()) {
            // A button that wraps its text: its longest word in the width, all lines in the height.
            const QRect area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
            need.needed = LongestWord(fm, need.text, button->width() - area.width() + 4);
            need.heightNeeded = fm.boundingRect(QRect(0, 0, std::max(1, area.width() - 4), 100000),
                                                Qt::AlignCenter | Qt::TextWordWrap, Shown(need.text))
                                    .height();
        } else {
            int cw = TextWidth(fm, Shown(need.text));
            if (!button->icon().isNull()) cw += button->iconSize().width() + 4;
            need.needed = StyledWidth(button, QStyle::CT_PushButton, opt, cw, fm.height());
        }
    } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        // Their size hints are the indicator, its spacing and the text, with no minimum width.
        need.needed = w->sizeHint().width();
    } else if (auto* group = qobject_cast<const QGroupBox*>(w)) {
        QStyleOptionGroupBox opt;
        opt.initFrom(group);
        opt.text = group->title();
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        if (group->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
        // The title starts where the style puts it and must end as far inside the frame.
        need.needed = label.left() + TextWidth(fm, Shown(need.text)) + std::max(0, label.left());
        need.heightNeeded = 0;
    } else if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
        const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
        const QMargins m = edit->textMargins();
        // QLineEdit keeps 2 pixels either side of its text inside the frame.
        need.needed = TextWidth(fm, need.text) + 2 * 2 + 2 * frame + m.left() + m.right() + 1;
    } else if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        opt.currentText = need.text;
        int cw = TextWidth(fm, need.text);
        if (!combo->itemIcon(combo->currentIndex()).isNull()) cw += combo->iconSize().width() + 4;
        need.needed = StyledWidth(combo, QStyle::CT_ComboBox, opt, cw, fm.height());
    } else {
        return false;  // a tool button or another kind this check does not measure
    }
    return true;
}

// A control that shows texts by turns as its state changes names them all in its property
// "stateTexts"; it must read whole with each. Each is shown in turn, measured, and the text
// of the moment put back. Returns the need of the longest, false when there is none.
inline bool NeededForStateTexts(const QWidget* w, Need& need) {
    const QStringList texts = w->property("stateTexts").toStringList();
    auto* label = qobject_cast<QLabel*>(const_cast<QWidget*>(w));
    auto* button = qobject_cast<QAbstractButton*>(const_cast<QWidget*>(w));
    if (texts.isEmpty() || (!label && !button)) return false;
    const QString now = label ? label->text() : button->text();
    auto show = [&](const QString& text) { label ? label->setText(text) : button->setText(text); };
    bool any = false;
    for (const QString& text : texts) {
        show(text);
        Need each;
        if (NeededWidth(w, each) && (!any || each.needed > need.needed)) {
            need = each;
            any = true;
        }
    }
    show(now);
    return any;
}

// The controls whose rectangles must not cover each other's: everything but the containers
// that are drawn behind their siblings (group boxes, frames) and the controls' own parts.
inline bool TakesPlace(const QWidget* w) {
    if (qobject_cast<const QGroupBox*>(w)) return false;
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QProgressBar*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

inline bool IsInternal(const QWidget* w) {
    // The parts Qt builds inside its own controls: scroll bars, headers, viewports, editors.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QTabBar*>(p) || qobject_cast<const QAbstractSpinBox*>(p))
            return true;
    return false;
}

// Column headings of a list: each visible section at least as wide as its heading.
inline void CheckHeader(const QHeaderView* header, const QWidget* root, std::vector<Finding>& out,
                        const std::string& owner) {
    if (!header || header->isHidden() || !header->model()) return;
    const QFontMetrics fm = header->fontMetrics();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const Qt::Orientation o = header->orientation();
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical)) continue;
        const QString text = header->model()->headerData(logical, o, Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        const int needed = TextWidth(fm, text) + 2 * margin;
        const int has = header->sectionSize(logical);
        if (o == Qt::Horizontal && has < needed && has > 0)
            out.push_back({owner, "column \"" + text.toStdString() + "\" " + std::to_string(has) + " px wide, its heading needs " +
                                      std::to_string(needed)});
    }
    (void)root;
}

// A frame drawn around controls that are its siblings: a group box, or a bare frame of a
// layout. A control inside it lies wholly inside; one that its edge crosses is cut.
inline bool IsSiblingFrame(const QWidget* w) {
    return qobject_cast<const QGroupBox*>(w) || w->metaObject() == &QFrame::staticMetaObject;
}

// The row of tabs of a tab control made of a bar and a display area (the pages and views laid
// over that area are its siblings), in its parent's coordinates; empty for other widgets.
inline QRect TabRow(const QWidget* w) {
    if (qobject_cast<const QTabBar*>(w)) return {};
    for (QObject* o : w->children())
        if (auto* bar = qobject_cast<const QTabBar*>(o); bar && bar->isVisibleTo(w)) return bar->geometry().translated(w->pos());
    return {};
}

inline bool Below(const QWidget* w, const std::vector<const QWidget*>& windows) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (std::find(windows.begin(), windows.end(), p) != windows.end()) return true;
    return false;
}

// The texts of a list's cells (its first rows) inside their columns, or whole in their tooltips.
inline void CheckCells(const QTableView* table, std::vector<Finding>& out, const std::string& owner) {
    const QAbstractItemModel* model = table->model();
    if (!model) return;
    const QFontMetrics fm = table->fontMetrics();
    // An item view keeps a focus-frame margin and one pixel either side of a cell's text.
    const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    const int rows = std::min(model->rowCount(), 64);
    for (int column = 0; column < model->columnCount(); ++column) {
        if (table->isColumnHidden(column)) continue;
        const int has = table->columnWidth(column);
        if (has <= 0) continue;
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, column);
            const QString text = model->data(index, Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            int needed = TextWidth(fm, text) + margin;
            if (model->data(index, Qt::CheckStateRole).isValid())
                needed += table->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, table) + 4;
            // A cut text with the whole of it in the cell's tooltip is still read.
            if (has < needed && model->data(index, Qt::ToolTipRole).toString() != text) {
                out.push_back({owner, "cell " + std::to_string(row) + "," + std::to_string(column) + " \"" +
                                          text.toStdString() + "\" " + std::to_string(has) + " px wide, needs " +
                                          std::to_string(needed)});
                break;  // one finding per column
            }
        }
    }
}

// Every finding in the visible controls below root, leaving out those below skip.
inline std::vector<Finding> Check(const QWidget* root, const std::vector<const QWidget*>& skip = {}) {
    std::vector<Finding> out;
    QList<QWidget*> all;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (!Below(w, skip)) all.push_back(w);
    for (const QWidget* w : all) {
        if (!w->isVisibleTo(root) || IsInternal(w)) continue;
        if (auto* view = qobject_cast<const QAbstractItemView*>(w)) {
            if (auto* table = qobject_cast<const QTableView*>(view)) {
                CheckHeader(table->horizontalHeader(), root, out, Describe(w));
                CheckCells(table, out, Describe(w));
            }
            continue;
        }
        Need need, longest;
        const bool shows = NeededWidth(w, need);
        if (NeededForStateTexts(w, longest) && (!shows || longest.needed > need.needed)) need = longest;
        else if (!shows) continue;
        const QRect visible = VisiblePart(w, root);
        const QString shown = Shown(need.text);
        // A control that draws a cut text with a mark, the whole of it in its tooltip, is read.
        const bool elided = w->property("elidesText").toBool() && w->toolTip() == need.text;
        if (visible.width() < need.needed && !elided)
            out.push_back({Describe(w, shown), "shows " + std::to_string(std::max(0, visible.width())) +
                                                   " px of the " + std::to_string(need.needed) + " its text needs"});
        else if (need.heightNeeded > 0 && visible.height() < need.heightNeeded)
            out.push_back({Describe(w, shown), "shows " + std::to_string(std::max(0, visible.height())) +
                                                   " px of the height of " + std::to_string(need.heightNeeded) +
                                                   " its text needs"});
    }
    // Siblings that cover each other.
    for (const QWidget* parent : all + QList<QWidget*>{const_cast<QWidget*>(root)}) {
        if (IsInternal(parent) || qobject_cast<const QAbstractItemView*>(parent) ||
            qobject_cast<const QTabBar*>(parent) || qobject_cast<const QComboBox*>(parent) ||
            qobject_cast<const QAbstractSpinBox*>(parent))
            continue;
        std::vector<const QWidget*> placed, frames, tabControls;
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow() || !w->isVisibleTo(root)) continue;
            if (TakesPlace(w)) placed.push_back(w);
            if (IsSiblingFrame(w)) frames.push_back(w);
            if (!TabRow(w).isEmpty()) tabControls.push_back(w);
        }
        auto overlap = [](const QRect& a, const QRect& b) {
            const QRect both = a & b;
            return both.width() > 0 && both.height() > 0 ? both : QRect();
        };
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                if (const QRect both = overlap(placed[i]->geometry(), placed[j]->geometry()); !both.isNull())
                    out.push_back({Describe(placed[i]), "covers " + Describe(placed[j]) + " by " +
                                                            std::to_string(both.width()) + "x" +
                                                            std::to_string(both.height()) + " px"});
        for (const QWidget* w : placed) {
            const QRect shape = w->geometry();
            for (const QWidget* frame : frames)
                if (frame != w && !overlap(shape, frame->geometry()).isNull() && !frame->geometry().contains(shape))
                    out.push_back({Describe(w, Shown(ShownTextOf(w))),
                                   "is cut by the edge of " + Describe(frame, Shown(ShownTextOf(frame)))});
            for (const QWidget* tabs : tabControls)
                if (const QRect both = overlap(shape, TabRow(tabs)); !both.isNull())
                    out.push_back({Describe(w, Shown(ShownTextOf(w))), "covers the tabs of " + Describe(tabs) + " by " +
                                                                           std::to_string(both.width()) + "x" +
                                                                           std::to_string(both.height()) + " px"});
        }
    }
    return out;
}

// Read-only text boxes below root that must scroll to show their text. Not part of Check: some
// pages keep a scrolling box for text of any length on purpose.
inline std::vector<Finding> ScrollingTexts(const QWidget* root) {
    std::vector<Finding> out;
    for (const QPlainTextEdit* text : root->findChildren<QPlainTextEdit*>()) {
        if (!text->isVisibleTo(root) || !text->isReadOnly() || text->toPlainText().isEmpty()) continue;
        if (text->verticalScrollBar()->maximum() > 0 || text->horizontalScrollBar()->maximum() > 0)
            out.push_back({Describe(text, text->toPlainText().section(QLatin1Char('\n'), 0, 0) + "..."),
                           "scrolls its text in " + std::to_string(text->width()) + "x" +
                               std::to_string(text->height()) + " px"});
    }
    return out;
}

// An owner-drawn text: its width and height in font fit inside the cell the core computed.
inline bool TextInRect(const QFontMetrics& fm, const QString& text, const QRect& cell, int margin = 0) {
    return TextWidth(fm, text) + 2 * margin <= cell.width() && fm.height() <= cell.height();
}

inline std::string Report(const std::vector<Finding>& findings) {
    std::string s;
    for (const Finding& f : findings) s += "  " + f.where + ": " + f.what + "\n";
    return s;
}

}  // namespace readwhole
