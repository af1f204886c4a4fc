#include "platform/gui/statusbar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLayout>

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
    for (const StatusPane& p : panes) {
        auto* label = new QLabel(this);
        label->setFrameStyle(p.noBorders ? QFrame::NoFrame : (QFrame::Panel | QFrame::Sunken));
        if (!p.stretch) label->setFixedWidth(p.width);
        if (p.noBorders) label->setAlignment(Qt::AlignCenter);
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
    label->setText(QString::fromStdString(text));
    FitPane(pane);
}

void CStatusBar::FitPane(int pane) {
    QLabel* label = Label(pane);
    if (!label || m_Styles[pane].stretch || !layout()) return;
    // A fixed pane keeps its width unless its text needs more; it then takes what the
    // stretching pane can give, and beyond that it wraps, and the bar grows a line.
    label->setWordWrap(false);
    const int width = std::max(m_Styles[pane].width, label->sizeHint().width());
    const int room = std::max(m_Styles[pane].width, label->minimumWidth() + this->width() - layout()->minimumSize().width());
    const bool wrap = width > room && isVisible();
    label->setWordWrap(wrap);
    label->setFixedWidth(wrap ? room : width);
    if (wrap) {
        label->setFixedHeight(label->heightForWidth(room));
    } else {
        label->setMinimumHeight(0);
        label->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void CStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    for (int pane = 0; pane < PaneCount(); ++pane)
        if (QLabel* label = Label(pane); label && !label->text().isEmpty()) FitPane(pane);
}

std::string CStatusBar::GetPaneText(int pane) const {
    QLabel* label = Label(pane);
    return label ? label->text().toStdString() : std::string();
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
