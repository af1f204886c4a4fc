/*
 * Adapts Qt widgets to the layout engine's window interface and gives a dialog's layout its owner.
 * WidgetLayoutWindow holds a QPointer, so once the widget is deleted each call does nothing or
 * returns an empty value. TextWidthNeeded measures differently for labels, push buttons, other
 * buttons and group boxes. DialogLayoutOwner hands out one cached wrapper per widget, creates
 * frame windows that own their QFrame, and chains the tab order. The text accessors and the state
 * texts, kept as a dynamic property, are shared with the rest of the dialog code.
 */
#include "platform/gui/layoutwindows.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTextEdit>

#include <algorithm>

#include "platform/gui/dialogbase.h"

QString WindowTextOf(const QWidget* w) {
    if (!w) return {};
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->currentText();
    if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->title();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(w)) return text->toPlainText();
    if (auto* text = qobject_cast<const QTextEdit*>(w)) return text->toPlainText();
    // A widget of any other kind reads and writes its window title.
    return w->windowTitle();
}

void SetWindowTextOf(QWidget* w, const QString& text) {
    if (!w) return;
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // A combo box that cannot be edited keeps its text, because its current text comes from
        // its items.
        if (combo->isEditable()) combo->setEditText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
        rich->setPlainText(text);
    else
        w->setWindowTitle(text);
}

LayoutSize WidgetLayoutWindow::WindowSize() const {
    // A deleted widget measures as an empty size.
    if (!m_pWidget) return {};
    return {m_pWidget->width(), m_pWidget->height()};
}

void WidgetLayoutWindow::SetFont(const LayoutFont* font) {
    // Every arrangement sets it again, nearly always to the font the control already has from
    // its window; setting it anyway re-resolves the fonts of the control and all it holds.
    if (m_pWidget && font && m_pWidget->font() != *font) m_pWidget->setFont(*font);
}

LayoutSize WidgetLayoutWindow::TextExtent(const LayoutFont* font, const std::string& suffix) const {
    if (!m_pWidget) return {};
    // A null font measures in the widget's own font.
    QFontMetrics metrics(font ? static_cast<const QFont&>(*font) : m_pWidget->font());
    // The suffix is measured together with the text, so "OK" with "..." measures "OK...". With
    // flags 0, line breaks start new lines and the height covers all of them.
    QSize size = metrics.size(0, WindowTextOf(m_pWidget) + QString::fromStdString(suffix));
    return {size.width(), size.height()};
}

namespace {
constexpr char kStateTexts[] = "stateTexts";

// A push button's width for a text: the style's margins without the minimum width some styles
// give every button.
int PushButtonWidthFor(const QPushButton* button, const QString& text) {
    // kWide is added to the content and then subtracted, so a style's minimum button width, which
    // applies to the whole size, cannot change the result. With 40 px of text and 12 px of
    // margins, 2040 becomes 2052 and the result is 52; without kWide, a minimum of 75 would give
    // 75.
    constexpr int kWide = 2000;
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = text;
    // Some styles reserve room for the frame of a default button only when the option says so.
    if (button->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
    const QFontMetrics fm = button->fontMetrics();
    QString shown = text;
    // Only single ampersands are removed: "Save &As" becomes "Save As", and "&&" becomes "&".
    shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    const QSize content(fm.horizontalAdvance(shown) + kWide, fm.height());
    return button->style()->sizeFromContents(QStyle::CT_PushButton, &opt, content, button).width() - kWide;
}
}  // namespace

void SetStateTexts(QWidget* widget, const QStringList& texts) {
    if (widget) widget->setProperty(kStateTexts, texts);
}

QStringList StateTextsOf(const QWidget* widget) {
    return widget ? widget->property(kStateTexts).toStringList() : QStringList();
}

int WidgetLayoutWindow::TextWidthNeeded() const {
    QWidget* w = m_pWidget;
    if (!w) return 0;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // A wrapping label, an empty label or a pixmap label has no single-line text width to ask
        // for.
        if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull()) return 0;
        return label->sizeHint().width();
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        if (button->property("wordWrap").toBool()) return 0;
        int needed = button->text().isEmpty() ? 0 : PushButtonWidthFor(button, button->text());
        // The width is the widest of the current text and every state text.
        for (const QString& text : StateTextsOf(button)) needed = std::max(needed, PushButtonWidthFor(button, text));
        return needed;
    }
    // Other buttons, such as check boxes and radio buttons, use sizeHint, which includes their
    // indicator.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().isEmpty() ? 0 : button->sizeHint().width();
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (group->title().isEmpty()) return 0;
        // The title sits inside the frame with a margin either side.
        return group->fontMetrics().horizontalAdvance(group->title()) + 2 * group->fontMetrics().averageCharWidth() + 8;
    }
    return 0;
}

void WidgetLayoutWindow::Show(bool show) {
    if (m_pWidget) m_pWidget->setVisible(show);
}

void WidgetLayoutWindow::Move(const LayoutRect& r) {
    // A rectangle with right before left, or bottom before top, gives a zero size instead of a
    // negative one.
    if (m_pWidget) m_pWidget->setGeometry(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
}

void WidgetLayoutWindow::SetTabStop(bool tabStop) {
    // Windows that never take the focus (texts, frames) stay so.
    if (!m_pWidget || m_pWidget->focusPolicy() == Qt::NoFocus) return;
    // ClickFocus keeps focus by mouse but takes the control out of the tab chain.
    m_pWidget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

namespace {
// A frame drawn around an item; it goes with the layout that made it.
class FrameLayoutWindow : public WidgetLayoutWindow {
public:
    using WidgetLayoutWindow::WidgetLayoutWindow;
    // If the dialog has already deleted the frame, the QPointer is null and nothing is deleted.
    ~FrameLayoutWindow() override { delete m_pWidget.data(); }
};
}  // namespace

LayoutWindow* DialogLayoutOwner::WindowFor(QWidget* widget) {
    if (!widget) return nullptr;
    // operator[] inserts an empty slot the first time, so every call for the same widget returns
    // the same wrapper, which lives as long as the owner.
    auto& slot = m_Windows[widget];
    if (!slot) slot = std::make_unique<WidgetLayoutWindow>(widget);
    return slot.get();
}

// When GetDlgItem returns null for an id, the result is null.
LayoutWindow* DialogLayoutOwner::FindControl(uint32_t id) { return WindowFor(m_pDialog->GetDlgItem(int(id))); }

std::unique_ptr<LayoutWindow> DialogLayoutOwner::CreateFrame(LayoutFrameStyle style, uint32_t id) {
    // The frame is created in the dialog's control area, where the controls themselves are placed.
    auto* frame = new QFrame(m_pDialog->ControlParent());
    switch (style) {
        case LayoutFrameStyle::Etched: frame->setFrameStyle(QFrame::Box | QFrame::Sunken); break;
        case LayoutFrameStyle::Black: frame->setFrameStyle(QFrame::Box | QFrame::Plain); break;
        case LayoutFrameStyle::White:
            frame->setFrameStyle(QFrame::Box | QFrame::Plain);
            frame->setStyleSheet("QFrame { color: white; }");
            break;
        case LayoutFrameStyle::Sunken: frame->setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
        case LayoutFrameStyle::Raised: frame->setFrameStyle(QFrame::Panel | QFrame::Raised); break;
    }
    // The id becomes the object name: id 1005 gives "1005".
    frame->setObjectName(QString::number(id));
    // The frame ignores the mouse, is hidden and has no size until the layout moves and shows it,
    // and sits behind the controls.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->setGeometry(0, 0, 0, 0);
    frame->hide();
    frame->lower();
    return std::make_unique<FrameLayoutWindow>(frame);
}

void DialogLayoutOwner::Invalidate() { m_pDialog->ControlParent()->update(); }

void DialogLayoutOwner::PlaceAfter(LayoutWindow* previous, LayoutWindow* window) {
    // A null previous chains the window after the control parent.
    QWidget* first = previous ? static_cast<WidgetLayoutWindow*>(previous)->Widget() : m_pDialog->ControlParent();
    QWidget* second = static_cast<WidgetLayoutWindow*>(window)->Widget();
    // Qt sets a tab order only between widgets in the same window, so any other pair is skipped.
    if (first && second && first->window() == second->window()) QWidget::setTabOrder(first, second);
}
