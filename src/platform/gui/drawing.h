// Drawing for owner-drawn controls: a widget whose painting is the page's own handler, and a
// small set of helpers for what the pages draw (colours given as 0x00BBGGRR, sunken edges,
// hatch brushes, dotted pens, rotated text).
#pragma once

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

inline QColor ColorFromRef(uint32_t colorRef) {
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}
inline uint32_t ColorToRef(const QColor& c) {
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

// Draws the two-pixel sunken edge inside rect and returns the rectangle within it.
QRect DrawSunkenEdge(QPainter& painter, const QRect& rect);
// Only the outer ring of that edge, one pixel wide; returns the rectangle within it.
QRect DrawSunkenOuterEdge(QPainter& painter, const QRect& rect);
// The same edge standing out of the surface.
QRect DrawRaisedEdge(QPainter& painter, const QRect& rect);
// The outer ring alone, one pixel: a raised or a sunken box.
void DrawThinEdge(QPainter& painter, const QRect& rect, bool raised);

enum class Hatch { Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal, Cross, DiagonalCross };
QBrush HatchBrush(Hatch style, uint32_t colorRef);

QPen DottedPen(uint32_t colorRef, int width = 1);

// Text whose baseline is turned by angleTenths tenths of a degree counter-clockwise about
// its top-left corner (x, y), as a font with an escapement draws it.
void DrawRotatedText(QPainter& painter, int x, int y, int angleTenths, const QString& text);

// A text as a page's own view drew it: where it went and its font's pixel height, so that it
// can be checked to read whole and large enough.
struct DrawnText {
    QRect rect;  // the line the text takes
    int pixelSize = 0;
    QRect room;  // what it was drawn in, and clipped to
    int line = 0;  // the height of its font, ascent and descent
};
// Draws a single line of text in room with the painter's font; noted, when given, records it.
void DrawNotedText(QPainter& painter, const QRect& room, int flags, const QString& text, std::vector<DrawnText>* noted);

// A control that the page draws itself. Invalidate(false) repaints without erasing: the
// background is left to the handler (the widget paints opaque).
class OwnerDrawWidget : public QWidget {
public:
    using DrawHandler = std::function<void(QPainter& painter, const QRect& client)>;

    explicit OwnerDrawWidget(QWidget* parent = nullptr);
    void SetDrawHandler(DrawHandler handler) { m_Draw = std::move(handler); }
    void Invalidate(bool erase = true);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DrawHandler m_Draw;
    bool m_bErase = true;
};
