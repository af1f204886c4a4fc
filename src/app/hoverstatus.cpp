#include "app/hoverstatus.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

#include "app/appshell.h"
#include "app/vorlantaapp.h"

HoverStatus::HoverStatus(QWidget& page, MoveHandler onMove) : m_Page(page), m_OnMove(std::move(onMove)) {
    page.setMouseTracking(true);
    page.installEventFilter(this);
}

void HoverStatus::Watch(QWidget* area) {
    area->setMouseTracking(true);
    area->installEventFilter(this);
}

void HoverStatus::Show(const std::string& text) {
    IAppShell* shell = TheApp().Shell();
    if (text != m_Text) {
        m_Text = text;
        if (shell) shell->SetStatusInfo(m_Text);
    }
    // Asked on every move: a resized window may have made room, or taken it.
    ShowWholeAsTooltip(shell && shell->StatusInfoCut() ? QString::fromStdString(m_Text) : QString());
}

void HoverStatus::ShowWholeAsTooltip(const QString& tip) {
    if (m_Page.toolTip() == tip) return;
    m_Page.setToolTip(tip);
    // A tooltip that shows now tells what the mouse was over before.
    if (QToolTip::isVisible()) {
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(QCursor::pos(), tip, &m_Page);
    }
}

bool HoverStatus::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* widget = static_cast<QWidget*>(watched);
        const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
        m_OnMove(widget == &m_Page ? point : widget->mapTo(&m_Page, point));
        break;
    }
    case QEvent::Leave:
        if (watched == &m_Page) m_OnMove(OffPage());
        break;
    case QEvent::Hide:
        // The main window clears the pane when another page is shown: the next hover here
        // writes its text again, and a hidden page describes no point.
        if (watched == &m_Page) {
            m_Text.clear();
            ShowWholeAsTooltip(QString());
            m_OnMove(OffPage());
        }
        break;
    default:
        break;
    }
    return false;
}
