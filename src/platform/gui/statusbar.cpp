#include "platform/gui/statusbar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QTextLayout>

#include <algorithm>

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(true); }

CStatusBar::~CStatusBar() { WatchUserInput(nullptr); }

void CStatusBar::WatchUserInput(std::function<void()> onInput) {
    QCoreApplication* app = QCoreApplication::instance();
    if (m_OnUserInput && app) app->removeEventFilter(this);
    m_OnUserInput = std::move(onInput);
    if (m_OnUserInput && app) app->installEventFilter(this);
}

bool CStatusBar::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        if (QLabel* label = StretchingLabel(); label && watched == label) FitStretchingPane(label);
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        if (m_OnUserInput) m_OnUserInput();
        break;
    default:
        break;
    }
    return QStatusBar::eventFilter(watched, event);
}

void CStatusBar::SetPanes(const std::vector<StatusPane>& panes) {
    for (QWidget* w : m_Panes) {
        removeWidget(w);
        delete w;
    }
    m_Panes.clear();
    m_Styles = panes;
    m_Texts.assign(panes.size(), QString());
    for (const StatusPane& p : panes) {
        auto* label = new QLabel(this);
        label->setFrameStyle(p.noBorders ? QFrame::NoFrame : (QFrame::Panel | QFrame::Sunken));
        if (!p.stretch) label->setFixedWidth(p.width);
        if (p.noBorders) label->setAlignment(Qt::AlignCenter);
        if (p.stretch) {
            // It takes the room the others leave, whatever its text: a long text here never
            // pushes a pane that must be read off the bar, nor makes the bar taller.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            label->installEventFilter(this);
        }
        addWidget(label, p.stretch ? 1 : 0);
        m_Panes.push_back(label);
    }
}

QLabel* CStatusBar::Label(int pane) const {
    if (pane < 0 || pane >= PaneCount()) return nullptr;
    return qobject_cast<QLabel*>(m_Panes[pane]);
}

void CStatusBar::SetPaneText(int pane, const std::string& text) {
    QLabel* label = Label(pane);
    if (!label) return;
    m_Texts[pane] = QString::fromStdString(text);
    label->setText(m_Texts[pane]);
    FitPane(pane);
}

namespace {
// The width a label needs for text unwrapped, its frame and indent included (a framed label
// keeps the width of an "x" beside its text).
int TextWidth(const QLabel& label, const QString& text) {
    const QFontMetrics metrics = label.fontMetrics();
    const int indent = label.indent() >= 0 ? label.indent() : label.frameWidth() > 0 ? metrics.horizontalAdvance(u'x') : 0;
    return metrics.size(0, text).width() + indent + 2 * label.margin() + 2 * label.frameWidth();
}
}  // namespace

void CStatusBar::FitPane(int pane) {
    QLabel* label = Label(pane);
    if (!label || !layout()) return;
    if (m_Styles[pane].stretch) return FitStretchingPane(label);
    // A fixed pane keeps its width unless its text needs more; it then takes up to two thirds
    // of its own and the stretching pane's room, and beyond that it wraps, and the bar grows.
    // Its room never depends on the stretching pane's text: hover texts coming and going
    // neither move it nor change the bar's height.
    const int base = m_Styles[pane].width;
    label->setWordWrap(false);
    label->setMinimumHeight(0);
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    const int needed = std::max(base, TextWidth(*label, label->text()));
    int room = base;
    if (QLabel* stretch = StretchingLabel(); stretch && needed > base) {
        label->setFixedWidth(base);
        layout()->activate();  // the panes where they are with this one at its own width
        const int shared = std::max(label->geometry().right(), stretch->geometry().right()) -
                           std::min(label->x(), stretch->x()) + 1;
        room = std::max(base, shared * 2 / 3);
    }
    const bool wrap = needed > room && isVisible();
    label->setWordWrap(wrap);
    label->setFixedWidth(wrap ? room : needed);
    if (wrap) label->setFixedHeight(label->heightForWidth(room));
}

QLabel* CStatusBar::StretchingLabel() const {
    for (int pane = 0; pane < PaneCount(); ++pane)
        if (m_Styles[pane].stretch) return Label(pane);
    return nullptr;
}

namespace {
// As much of text as lines of room pixels hold, the last line ending in an ellipsis when
// some is left out.
QString Elided(const QString& text, const QFont& font, int room, int lines) {
    const QFontMetrics metrics(font);
    if (lines <= 1) return metrics.elidedText(text, Qt::ElideRight, room);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int last = 0;  // where the last line that fits starts
    for (int line = 0; line < lines; ++line) {
        QTextLine wrapped = layout.createLine();
        if (!wrapped.isValid()) break;
        wrapped.setLineWidth(room);
        last = wrapped.textStart();
    }
    layout.endLayout();
    return text.left(last) + metrics.elidedText(text.mid(last), Qt::ElideRight, room);
}
}  // namespace

void CStatusBar::FitStretchingPane(QLabel* label) {
    const int pane = int(std::find(m_Panes.begin(), m_Panes.end(), label) - m_Panes.begin());
    if (pane >= PaneCount()) return;
    const QString& whole = m_Texts[pane];
    // Its text wraps when the bar has lines to spare for it (another pane wraps).
    const bool fits = TextWidth(*label, whole) <= label->width();
    const bool wrap = label->height() >= 2 * label->fontMetrics().height() && !fits;
    if (label->wordWrap() != wrap) label->setWordWrap(wrap);
    // What the bar cannot hold ends in an ellipsis; the pane's tooltip holds the whole text.
    QString shown = whole;
    const int room = std::max(0, label->width() - TextWidth(*label, QString()));
    const QFontMetrics metrics = label->fontMetrics();
    const int lines = wrap ? label->contentsRect().height() / metrics.lineSpacing() : 1;
    if (!fits && (!wrap || metrics.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, whole).height() >
                               lines * metrics.lineSpacing()))
        shown = Elided(whole, label->font(), room, lines);
    if (label->text() != shown) label->setText(shown);
    label->setToolTip(shown == whole ? QString() : whole);
}

bool CStatusBar::PaneTextCut(int pane) const {
    const QLabel* label = Label(pane);
    return label && label->text() != m_Texts[pane];
}

void CStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    for (int pane = 0; pane < PaneCount(); ++pane)
        if (Label(pane) && !m_Texts[pane].isEmpty()) FitPane(pane);
}

std::string CStatusBar::GetPaneText(int pane) const {
    return Label(pane) ? m_Texts[pane].toStdString() : std::string();
}

void CStatusBar::SetPaneIcon(int pane, const QIcon& icon) {
    if (QLabel* label = Label(pane)) label->setPixmap(icon.pixmap(16, 16));
}

void CStatusBar::SetPaneWidget(int pane, QWidget* widget) {
    if (pane < 0 || pane >= PaneCount() || !widget) return;
    QWidget* old = m_Panes[pane];
    const int index = pane;  // the panes are the bar's only widgets, in order
    removeWidget(old);
    delete old;
    if (!m_Styles[pane].stretch) widget->setFixedWidth(m_Styles[pane].width);
    insertWidget(index, widget, m_Styles[pane].stretch ? 1 : 0);
    m_Panes[pane] = widget;
    // Qt 6.4's removeWidget hides the pane that follows the removed one.
    for (QWidget* w : m_Panes) w->show();
}

QWidget* CStatusBar::PaneWidget(int pane) const {
    return pane >= 0 && pane < PaneCount() ? m_Panes[pane] : nullptr;
}
