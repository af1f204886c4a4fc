/*
 * Paints the bevelled edges, hatch brushes, dotted pens and text of owner-drawn controls, and
 * provides a widget whose painting is delegated to a stored handler. Every edge is made of one or
 * two one-pixel rings drawn by Ring. The edge helpers that return a rectangle give the area inside
 * what they drew, so callers paint their content there. DrawNotedText can also record where a line
 * of text landed. OwnerDrawWidget keeps an erase request that its next paint consumes before it
 * calls the handler.
 */
#include "platform/gui/drawing.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
const QColor kOuterDark(160, 160, 160), kOuterLight(255, 255, 255);
const QColor kInnerDark(105, 105, 105), kInnerLight(227, 227, 227);

// topLeft colours the top and left sides, bottomRight the others; the painter's pen is kept.
void Ring(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    // Grids draw hundreds of these: one-pixel fills set the same pixels as the lines, far faster.
    if (r.isValid() && painter.deviceTransform().type() <= QTransform::TxTranslate &&
        !painter.testRenderHint(QPainter::Antialiasing)) {
        // In both paths the bottom-right colour wins at the top-right and bottom-left corners,
        // because the bottom and right sides are drawn after the top and left.
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
        return;
    }
    // The pen is saved and restored because Ring promises to keep the caller's pen.
    const QPen pen = painter.pen();
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    painter.setPen(pen);
}
}  // namespace

QRect DrawSunkenEdge(QPainter& painter, const QRect& rect) {
    // Outer ring: shadow at top and left, highlight at bottom and right; inner ring darker.
    Ring(painter, rect, kOuterDark, kOuterLight);
    // For a 10x10 rectangle at (0,0), the inner ring is 8x8 at (1,1) and the result is 6x6 at
    // (2,2).
    Ring(painter, rect.adjusted(1, 1, -1, -1), kInnerDark, kInnerLight);
    return rect.adjusted(2, 2, -2, -2);
}

QRect DrawRaisedEdge(QPainter& painter, const QRect& rect) {
    // The raised edge uses the same colours with the lighter one first, so the light sides are top
    // and left.
    Ring(painter, rect, kInnerLight, kInnerDark);
    Ring(painter, rect.adjusted(1, 1, -1, -1), kOuterLight, kOuterDark);
    return rect.adjusted(2, 2, -2, -2);
}

void DrawThinEdge(QPainter& painter, const QRect& rect, bool raised) {
    // Only the outer colours are used, and no inner rectangle is returned.
    if (raised)
        Ring(painter, rect, kOuterLight, kOuterDark);
    else
        Ring(painter, rect, kOuterDark, kOuterLight);
}

QRect DrawSunkenOuterEdge(QPainter& painter, const QRect& rect) {
    Ring(painter, rect, kOuterDark, kOuterLight);
    return rect.adjusted(1, 1, -1, -1);
}

QBrush HatchBrush(Hatch style, uint32_t colorRef) {
    // Any value outside the enum keeps the horizontal pattern.
    Qt::BrushStyle pattern = Qt::HorPattern;
    switch (style) {
        case Hatch::Horizontal: pattern = Qt::HorPattern; break;
        case Hatch::Vertical: pattern = Qt::VerPattern; break;
        case Hatch::ForwardDiagonal: pattern = Qt::BDiagPattern; break;
        case Hatch::BackwardDiagonal: pattern = Qt::FDiagPattern; break;
        case Hatch::Cross: pattern = Qt::CrossPattern; break;
        case Hatch::DiagonalCross: pattern = Qt::DiagCrossPattern; break;
    }
    // The colour is fully opaque, because ColorFromRef ignores the top byte.
    return QBrush(ColorFromRef(colorRef), pattern);
}

QPen DottedPen(uint32_t colorRef, int width) {
    QPen pen(ColorFromRef(colorRef));
    pen.setWidth(width);
    pen.setStyle(Qt::DotLine);
    return pen;
}

void DrawRotatedText(QPainter& painter, int x, int y, int angleTenths, const QString& text) {
    // Save and restore keep the translation and rotation from reaching later drawing.
    painter.save();
    painter.translate(x, y);
    // Qt rotates clockwise with y pointing down, so the angle is negated; 900 gives -90 degrees
    // and the text reads upward.
    painter.rotate(-angleTenths / 10.0);
    // The baseline sits one ascent below y, so (x, y) is the text's top-left corner rather than
    // its baseline.
    painter.drawText(0, painter.fontMetrics().ascent(), text);
    painter.restore();
}

void DrawNotedText(QPainter& painter, const QRect& room, int flags, const QString& text, std::vector<DrawnText>* noted) {
    // The text is forced onto one line, so the recorded rectangle matches the single line that was
    // drawn.
    flags |= Qt::TextSingleLine;
    painter.drawText(room, flags, text);
    if (!noted) return;
    // The line its letters take: spaces around a text only pad it.
    const QFontMetrics fm(painter.font());
    // The tail count stops at the leading spaces, so an all-space text such as "   " gives lead 3
    // and tail 0 and is not counted twice.
    qsizetype lead = 0, tail = 0;
    while (lead < text.size() && text[lead].isSpace()) ++lead;
    while (tail < text.size() - lead && text[text.size() - 1 - tail].isSpace()) ++tail;
    const int before = fm.horizontalAdvance(text.left(lead)), after = fm.horizontalAdvance(text.right(tail));
    // boundingRect with the same flags gives where the alignment placed the text. pixelSize is -1
    // when the font was set in points.
    noted->push_back({fm.boundingRect(room, flags, text).adjusted(before, 0, -after, 0), painter.font().pixelSize(), room,
                      fm.height()});
}

OwnerDrawWidget::OwnerDrawWidget(QWidget* parent) : QWidget(parent) {
    // Qt does not clear the background before paintEvent, so old pixels stay unless an erase was
    // asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void OwnerDrawWidget::Invalidate(bool erase) {
    // Erase requests accumulate until the next paint: Invalidate(true) followed by
    // Invalidate(false) still erases. The flag starts true, so the first paint erases.
    m_bErase = m_bErase || erase;
    update();
}

void OwnerDrawWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_bErase) {
        painter.fillRect(rect(), palette().window());
        m_bErase = false;
    }
    // Without a handler, a paint only erases, and only when an erase is pending.
    if (m_Draw) m_Draw(painter, rect());
}
