#include "platform/gui/notifylabel.h"

void NotifyLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_bNotify && m_OnDoubleClick) {
        m_OnDoubleClick();
        return;
    }
    QLabel::mouseDoubleClickEvent(event);
}
