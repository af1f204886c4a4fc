/*
 * Draws the toolbar extension button's icon with QPainter in the widget's text colour, or the
 * standard palette's without a widget. Every other standard icon request goes to the wrapped
 * platform style.
 */
#include "app/programstyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

namespace {
// The menu bar's overflow button: two chevrons pointing right, in the text colour.
QIcon ExtensionIcon(const QColor& colour) {
    QPixmap pixmap(16, 16);
    // Only the chevrons are drawn, so the rest of the icon must stay see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.5));
    // Two chevrons 4.5 px apart, each 3.5 px wide and 7 px tall, centred on y 8.
    for (qreal x : {4.0, 8.5}) {
        QPainterPath chevron;
        chevron.moveTo(x, 4.5);
        chevron.lineTo(x + 3.5, 8);
        chevron.lineTo(x, 11.5);
        p.drawPath(chevron);
    }
    p.end();
    return QIcon(pixmap);
}
}  // namespace

ProgramStyle::ProgramStyle(QStyle* base) : QProxyStyle(base) {}

QIcon ProgramStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    if (icon == SP_ToolBarHorizontalExtensionButton)
        return ExtensionIcon((widget ? widget->palette() : standardPalette()).color(QPalette::WindowText));
    return QProxyStyle::standardIcon(icon, option, widget);
}
