#include "platform/gui/notifylabel.h"

#include <QPainter>
#include <QStyle>

NotifyLabel::NotifyLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void NotifyLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_bNotify && m_OnDoubleClick) {
        m_OnDoubleClick();
        return;
    }
    QLabel::mouseDoubleClickEvent(event);
}

QRect NotifyLabel::TextRect() const {
    // Where QLabel puts its text: inside the frame and margin, and a framed label indents its
    // text by half an "x" when no indent is set.
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int set = indent();
    const int by = set >= 0 ? set : (frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0);
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if (align & Qt::AlignLeft) area.setLeft(area.left() + by);
    else if (align & Qt::AlignRight) area.setRight(area.right() - by);
    return area;
}

QString NotifyLabel::ShownText() const {
    if (wordWrap()) return text();  // QLabel breaks it into lines
    return fontMetrics().elidedText(text(), m_ElideMode, std::max(0, TextRect().width()));
}

void NotifyLabel::paintEvent(QPaintEvent* event) {
    const QString shown = ShownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QFrame::paintEvent(event);
    QPainter painter(this);
    style()->drawItemText(&painter, TextRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shown, foregroundRole());
}
