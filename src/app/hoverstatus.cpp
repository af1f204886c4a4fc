#include "app/hoverstatus.h"

#include <QEvent>
#include <QMouseEvent>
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
    if (text == m_Text) return;
    m_Text = text;
    if (IAppShell* shell = TheApp().Shell()) shell->SetStatusInfo(m_Text);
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
            m_OnMove(OffPage());
        }
        break;
    default:
        break;
    }
    return false;
}
