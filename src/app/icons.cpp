/*
 * Draws the program's icons with QPainter on transparent square pixmaps, so no image files are
 * loaded. StatusIcon and DrawPlotIcon each paint one 16x16 picture chosen by its number and give
 * an empty QIcon for any other number. ProgramIcon paints one picture at three sizes into a single
 * icon. PlotIcon draws each plot icon on its first request and hands back the stored copy after
 * that.
 */
#include "app/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>

namespace {
// Starts from a fully transparent pixmap, so whatever a picture leaves unpainted shows the
// background behind the icon.
QPixmap Canvas(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A device: a small box, filled when present.
void DrawDevice(QPainter& p, const QRect& r, bool present) {
    // The dark outline and the 1.5 corner radius are the same in both states; only the fill tells
    // present (green) from absent (light grey).
    p.setPen(QColor(60, 60, 60));
    p.setBrush(present ? QColor(40, 170, 60) : QColor(200, 200, 200));
    p.drawRoundedRect(r, 1.5, 1.5);
}

// The link: an arrow, grey when idle, pointing down (reading) or up (writing).
void DrawArrow(QPainter& p, bool up, const QColor& colour) {
    // A seven-corner outline in the 16x16 grid. The tip is at x 8, the head spans x 2 to 14 with
    // its base at y 8, and the shaft is 4 wide (x 6 to 10). The down arrow is the up arrow
    // mirrored about y 8, so the values 1 and 15 trade places.
    QPainterPath path;
    if (up) {
        path.moveTo(8, 1);
        path.lineTo(14, 8);
        path.lineTo(10, 8);
        path.lineTo(10, 15);
        path.lineTo(6, 15);
        path.lineTo(6, 8);
        path.lineTo(2, 8);
    } else {
        path.moveTo(8, 15);
        path.lineTo(14, 8);
        path.lineTo(10, 8);
        path.lineTo(10, 1);
        path.lineTo(6, 1);
        path.lineTo(6, 8);
        path.lineTo(2, 8);
    }
    // Joins the last corner (2, 8) back to the tip, so the fill and the outline form one closed
    // shape.
    path.closeSubpath();
    p.setPen(QColor(40, 40, 40));
    p.setBrush(colour);
    p.drawPath(path);
}
}  // namespace

QIcon StatusIcon(int iconId) {
    QPixmap pixmap = Canvas(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (iconId) {
        // The three device states share one drawing. The left box is filled from 138 on and the
        // right box only at 139, so 138 gives one green box and one grey box.
        case 137:  // no device
        case 138:  // one device
        case 139:  // both devices
            DrawDevice(p, QRect(1, 4, 6, 9), iconId >= 138);
            DrawDevice(p, QRect(9, 4, 6, 9), iconId == 139);
            break;
        case 154:  // link idle
            // No arrow here: a grey bar with a dot at each end stands for a link with nothing
            // moving.
            p.setPen(QPen(QColor(110, 110, 110), 2));
            p.drawLine(2, 8, 14, 8);
            p.setBrush(QColor(170, 170, 170));
            p.drawEllipse(QPointF(3, 8), 2, 2);
            p.drawEllipse(QPointF(13, 8), 2, 2);
            break;
        case 155:  // reading
            DrawArrow(p, false, QColor(40, 110, 220));
            break;
        case 156:  // writing
            DrawArrow(p, true, QColor(220, 70, 40));
            break;
        default:
            // Any other number returns an empty icon, which a caller can test with isNull().
            return QIcon();
    }
    p.end();
    return QIcon(pixmap);
}

QIcon ProgramIcon() {
    QIcon icon;
    // The same picture is painted at 16, 32 and 48 pixels, so the icon holds a sharp pixmap for
    // each of these sizes.
    for (int size : {16, 32, 48}) {
        QPixmap pixmap = Canvas(size);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaling by size / 32 lets every coordinate below be written for a 32-unit square. At 16
        // pixels the scale is 0.5, and at 48 it is 1.5.
        p.scale(size / 32.0, size / 32.0);
        // A transmitter with its aerial and two radio waves.
        p.setPen(QPen(QColor(30, 30, 30), 1.5));
        p.setBrush(QColor(30, 80, 160));
        p.drawRoundedRect(QRectF(6, 14, 20, 15), 3, 3);
        p.drawLine(QPointF(20, 14), QPointF(24, 3));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(230, 140, 20), 2));
        // Qt takes arc angles in sixteenths of a degree. Both waves start at -30 degrees and span
        // 120, and both are centred on (24, 4), just below the aerial's top at (24, 3).
        p.drawArc(QRectF(19, -1, 10, 10), -30 * 16, 120 * 16);
        p.drawArc(QRectF(16, -4, 16, 16), -30 * 16, 120 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 220, 220));
        p.drawEllipse(QPointF(12, 22), 3, 3);
        p.drawEllipse(QPointF(20, 22), 3, 3);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

namespace {
QIcon DrawPlotIcon(int iconId) {
    QPixmap pixmap = Canvas(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A bar from x 3 to 13 at mid-height in a 2.5-wide pen of the given colour; the plus sign adds
    // a matching vertical bar.
    auto sign = [&](bool plus, const QColor& colour) {
        p.setPen(QPen(colour, 2.5));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        if (plus) p.drawLine(QPointF(8, 3), QPointF(8, 13));
    };
    // A magnifier: a 9-wide glass at the top left with a handle to the bottom-right corner. Inside
    // the glass is a minus, which is crossed into a plus for zoom in.
    auto lens = [&](bool plus) {
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
        p.drawLine(QPointF(4, 6), QPointF(8, 6));
        if (plus) p.drawLine(QPointF(6, 4), QPointF(6, 8));
    };
    switch (iconId) {
        case 143:  // zoom out
        case 144:  // zoom in
            lens(iconId == 144);
            break;
        case 145:  // remove a value
            sign(false, QColor(190, 30, 30));
            break;
        case 146:  // add a value
            sign(true, QColor(30, 140, 40));
            break;
        case 147:  // plot settings: three sliders
            p.setPen(QPen(QColor(40, 40, 40), 1.5));
            // Three rails at y 3.5, 8 and 12.5. Each rail has a small square knob that sits 4
            // pixels further right than the one above it, at x 3, 7 and 11.
            for (int i = 0; i < 3; ++i) {
                p.drawLine(QPointF(2, 3.5 + 4.5 * i), QPointF(14, 3.5 + 4.5 * i));
                p.drawRect(QRectF(3 + 4 * i, 2 + 4.5 * i, 3, 3));
            }
            break;
        default:
            return QIcon();
    }
    return QIcon(pixmap);
}
}  // namespace

QIcon PlotIcon(int iconId) {
    // Every plot of the 2D view asks for the same five: each is drawn once, and kept for the
    // program's life (never destroyed after the application).
    static auto* const drawn = new std::map<int, QIcon>;
    // A number drawn before returns its stored icon. An unknown number is stored too, as an empty
    // icon, and is found in the map on later calls.
    const auto known = drawn->find(iconId);
    if (known != drawn->end()) return known->second;
    return drawn->emplace(iconId, DrawPlotIcon(iconId)).first->second;
}
