// Painting of the curve graph: areas, grid, labels and captions, the live positions, and every
// entry of the curve list with its markers and points, in the servocurve_ options' styles.
#include <QListWidget>
#include <QPainter>
#include <QPolygon>

#include "app/vorlantaapp.h"
#include "pages/servo/servocurvedialog.h"

namespace {

// Each name indexes app.m_ServoCurveStyle by position: colours first, then widths, then the two
// grid values passed to GridLines, so the order must match that array's layout.
enum Style {
    AreaNormal, AreaCritical, LineGrid, LineGridCentre, LineActive, LineInactive, PointActive, PointInactive,
    PointUnused, PointMultiswitch, WidthActive, WidthInactive, WidthGrid, WidthGridCentre, WidthPoint,
    WidthFailsafePoint, GridH, GridV
};

// A width of 0 draws a dotted one-pixel line.
QPen StylePen(uint32_t colour, int width) {
    return width == 0 ? DottedPen(colour, 1) : QPen(ColorFromRef(colour), width);
}

QRect ToQRect(const CurveRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

void Dot(QPainter& p, int x, int y, int radius, const QPen& pen, const QBrush& brush) {
    p.setPen(pen);
    p.setBrush(brush);
    p.drawEllipse(QPoint(x, y), radius, radius);
}

// A label colour: white stands for the active-line colour.
uint32_t LabelColour(uint32_t background) {
    return background == 0xFFFFFF ? uint32_t(TheApp().m_ServoCurveStyle[LineActive]) : background;
}

}  // namespace

void CServoCurveDialog::DrawServoCurve(QPainter& p, const QRect& widgetRect) {
    CVorlantaApp& app = TheApp();
    const int32_t* st = app.m_ServoCurveStyle;
    // One pixel wider and taller than the widget, so client.right() and client.bottom() equal the
    // widget's width and height. For example, a 200×100 widget gives right 200 and bottom 100, and
    // full-length lines reach the far edge.
    const QRect client(0, 0, widgetRect.width() + 1, widgetRect.height() + 1);
    // The model gets the size on every paint, so Graph, CurveToPixel, InputToX and OutputToY
    // follow resizes. This must come before GraphUsable and before any mapping.
    m_Model.SetClientSize(widgetRect.width(), widgetRect.height());
    p.fillRect(client, ColorFromRef(st[AreaNormal]));
    // With no usable graph only the background is painted.
    if (!m_Model.GraphUsable()) return;
    const CurveRect g = m_Model.Graph();
    const SetupData& image = app.m_RxSetupData;

    // Areas.
    p.fillRect(ToQRect(m_Model.CurveToPixel(-2047, -2047, 2047, 2047)), HatchBrush(Hatch::DiagonalCross, st[AreaCritical]));
    p.fillRect(ToQRect(m_Model.NormalArea()), ColorFromRef(st[AreaNormal]));

    // Grid.
    const QPen gridPen = StylePen(st[LineGrid], st[WidthGrid]);
    const QPen centrePen = StylePen(st[LineGridCentre], st[WidthGridCentre]);
    // Each line uses the centre pen or the plain grid pen. The GridH and GridV style values decide
    // the spacing through the model.
    for (const GridLine& line : m_Model.GridLines(st[GridH], st[GridV])) {
        p.setPen(line.centre ? centrePen : gridPen);
        if (line.horizontal)
            p.drawLine(client.left(), line.pos, client.right(), line.pos);
        else
            p.drawLine(line.pos, client.top(), line.pos, client.bottom());
    }

    // Axis labels on an opaque background.
    p.setFont(m_Fonts[0]);
    // In opaque mode the text background covers grid lines under the labels. It is reset to
    // transparent after the loop so later captions paint no boxes.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(ColorFromRef(st[AreaNormal]));
    p.setPen(Qt::black);
    const QFontMetrics fm(m_Fonts[0]);
    for (const AxisLabel& label : m_Model.AxisLabels()) {
        const QString text = QString::fromStdString(label.text);
        // drawText takes a baseline, so the ascent is added to the label's top. A right-aligned
        // label is moved left by its own width so that it ends at label.x.
        const int x = label.rightAligned ? label.x - fm.horizontalAdvance(text) : label.x;
        p.drawText(x, label.y + fm.ascent(), text);
    }
    p.setBackgroundMode(Qt::TransparentMode);

    // Captions.
    const bool sync = m_Model.m_bSyncCurve;
    auto caption = [&](int phrase, int x, int y) {
        p.drawText(x, y + QFontMetrics(p.font()).ascent(), QString::fromStdString(app.Phrase(phrase)));
    };
    p.setFont(m_Fonts[1]);
    const QFontMetrics fm2(m_Fonts[1]);
    // The caption text is measured so it ends 2 px inside the graph's right edge, just above the
    // vertical middle.
    const QString inputCaption = QString::fromStdString(app.Phrase(sync ? 50322 : 50320));
    caption(sync ? 50322 : 50320, g.right - fm2.horizontalAdvance(inputCaption) - 2,
            g.top + g.Height() / 2 - fm2.height() - 2);
    // The phrase is chosen in a fixed order: sync first, then HL, then sensitivity, else the plain
    // output caption.
    const int outputPhrase = sync ? 50323 : m_Model.m_bHLCurve ? 50324 : m_Model.m_bSensCurve ? 50325 : 50321;
    caption(outputPhrase, g.left + g.Width() / 2 + 2, g.top + fm2.height() + 2);

    // The live output of a servo: a mark in the left margin that ends at the graph's edge.
    const bool live = m_Model.ShowsLiveValues();
    // Only outputs 0 to 29 have a Servoname entry. An 8 px flat-capped bar fills the left margin
    // up to g.left, and a 1 px line carries the same height across the graph.
    if (live && m_nOutput >= 0 && m_nOutput < 30) {
        const QColor colour = ColorFromRef(LabelColour(image.Servoname[m_nOutput].Backgroundcolor));
        const int y = m_Model.OutputToY(app.GetLiveServoValue(m_nOutput));
        p.setPen(QPen(colour, 8, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(client.left(), y, g.left, y);
        p.setPen(QPen(colour, 1));
        p.drawLine(g.left, y, client.right(), y);
    }
    // Each curve entry may add its own live input mark below the graph.
    if (live)
        for (const CurveListEntry& e : m_CurveEntries) DrawLiveInput(p, e);

    // The margins' captions over the live marks that pass beneath them, on the area's colour.
    const QFontMetrics fm3(m_Fonts[2]);
    // The model gets a measuring function that uses the turned font's metrics for rotated captions
    // and the normal font's metrics otherwise, so it can size each caption's rect.
    auto width = [&](int phrase, bool turned) {
        return (turned ? fm3 : fm2).horizontalAdvance(QString::fromStdString(app.Phrase(phrase)));
    };
    p.setPen(Qt::black);
    for (const MarginCaption& c : m_Model.MarginCaptions(width, fm2.height(), fm3.height())) {
        // The rect is filled first so the live bars drawn above do not show through the caption.
        p.fillRect(ToQRect(c.rect), ColorFromRef(st[AreaNormal]));
        p.setFont(m_Fonts[c.turned ? 2 : 1]);
        if (c.turned)
            DrawRotatedText(p, c.rect.left, c.rect.bottom, 900, QString::fromStdString(app.Phrase(c.phrase)));
        else
            caption(c.phrase, c.rect.left, c.rect.top);
    }

    // The servo failsafe marker.
    int mx = 0, my = 0;
    // The marker is drawn only when the model gives it a position. It takes the active colour
    // while it is the selected point.
    if (m_Model.MarkerPosition(kMarkerServoFailsafe, mx, my))
        Dot(p, mx, my, st[WidthFailsafePoint], Qt::NoPen,
            ColorFromRef(m_nSelPoint == kMarkerServoFailsafe ? st[PointActive] : st[PointInactive]));

    // The curve list: every entry inactive, then the selected one active on top.
    const int selected = m_pCurveList ? m_pCurveList->currentRow() : -1;
    // All entries are drawn inactive, then the selected one again as active so it lies on top. The
    // range check covers no selection (-1) and a row beyond the entries.
    for (const CurveListEntry& e : m_CurveEntries) DrawCurveEntry(p, e, false);
    if (selected >= 0 && selected < int(m_CurveEntries.size())) DrawCurveEntry(p, m_CurveEntries[selected], true);
}

void CServoCurveDialog::DrawCurveEntry(QPainter& p, const CurveListEntry& e, bool active) {
    CVorlantaApp& app = TheApp();
    const int32_t* st = app.m_ServoCurveStyle;
    const SetupData& image = app.m_RxSetupData;
    const CurveRect g = m_Model.Graph();
    const QBrush inactiveBrush(ColorFromRef(st[PointInactive]));
    const QBrush activeBrush(ColorFromRef(st[PointActive]));
    const QPen curvePen = StylePen(active ? st[LineActive] : st[LineInactive], active ? st[WidthActive] : st[WidthInactive]);
    auto labelPen = [&](uint32_t background) {
        return StylePen(LabelColour(background), active ? st[WidthActive] : st[WidthInactive]);
    };
    auto valueLine = [&](int16_t v, const QPen& pen) {
        p.setPen(pen);
        const int y = m_Model.OutputToY(v);
        p.drawLine(m_Model.InputToX(-2047), y, m_Model.InputToX(2047), y);
    };
    const int output = m_nOutput;

    // These value items draw one horizontal line across the full input range at their value, with
    // no points.
    switch (e.item) {
    case kItemGyroBAlt:
    case kItemGyroAAlt:
    case kItemUpperLimit:
    case kItemLowerLimit:
        if (const SelectedValue v = m_Model.ValueItem(e.item); v.field) valueLine(v.field.Get(), curvePen);
        return;
    case kItemFixedValue:
        if (const SelectedValue v = m_Model.ValueItem(e.item); v.field)
            valueLine(v.field.Get(), output < 30 ? labelPen(image.Servoname[output].Backgroundcolor) : curvePen);
        return;
    default: break;
    }
    // Other items that are not curve slots draw nothing.
    if (!m_Model.IsCurveSlot(e.item)) return;

    QPen pen = curvePen;
    // A synchronised member draws the group master's limits and colour instead of the channel's
    // markers.
    const bool syncEntry = m_bChannelInput && m_Model.IsMember(output);
    const int radius = active ? st[WidthFailsafePoint] : st[WidthPoint];
    if (!syncEntry) {
        uint8_t ch = 255;
        app.FindCurveUser(int16_t(e.item), &ch);
        // ch starts at 255, so the channel markers and colour are used only when a channel below
        // 16 is found for this curve.
        if (ch < 16) {
            const int slot = output < 30 ? m_Model.FindInputSlot(output, ch) : -1;
            const MSServoEntry* ms = slot >= 0 ? &image.MSServoConfig[output].Entry[slot] : nullptr;
            // The channel failsafe dot is skipped when bits 0x60 of FailSafeType equal 0x20. For
            // example, 0x20 and 0xA0 draw no dot, while 0x40 does. Dots sit in the top margin at
            // half of g.top.
            if ((image.FailSafeType[ch] & 0x60) != 0x20) {
                const bool sel = active && m_nSelPoint == kMarkerChannelFailsafe;
                Dot(p, m_Model.InputToX(app.m_RxDynamicData.FailSafeValues[ch]), g.top / 2, radius, Qt::NoPen,
                    sel ? activeBrush : inactiveBrush);
            }
            // Bit 0 of the multiswitch entry's flags adds the two position dots. Each turns active
            // only when it is the selected marker.
            if (ms && (ms->Flags & 1)) {
                const QBrush msBrush(ColorFromRef(st[PointMultiswitch]));
                Dot(p, m_Model.InputToX(ms->Position1), g.top / 2, radius, Qt::NoPen,
                    active && m_nSelPoint == kMarkerMsUpper ? activeBrush : msBrush);
                Dot(p, m_Model.InputToX(ms->Position2), g.top / 2, radius, Qt::NoPen,
                    active && m_nSelPoint == kMarkerMsLower ? activeBrush : msBrush);
            }
            pen = labelPen(image.Channelname[ch].Backgroundcolor);
        }
    } else {
        const int m = app.FindGroupMaster(uint8_t(output));
        // The master index is range-checked before it indexes ServoConfig and Servoname.
        if (m >= 0 && m < m_Model.ServoCount()) {
            const QPen inactive = StylePen(st[LineInactive], st[WidthInactive]);
            valueLine(image.ServoConfig[m].LimitLow, inactive);
            valueLine(image.ServoConfig[m].LimitHigh, inactive);
            pen = labelPen(image.Servoname[m].Backgroundcolor);
        }
    }

    const ServoCurve& curve = image.Curve[e.item];
    QPolygon line;
    // There are 33 points at inputs -2048 + 128·i: i=0 gives -2048, i=16 gives 0 and i=32 gives
    // 2048. The polyline therefore spans slightly wider than the ±2047 value lines.
    for (int i = 0; i <= 32; ++i) line << QPoint(m_Model.InputToX(128 * i - 2048), m_Model.OutputToY(curve.Points[i]));
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);

    const QPen unusedPen(ColorFromRef(st[PointUnused]), 2);
    for (int i = 0; i <= 32; ++i) {
        const QPoint at = line[i];
        // Points that are not set appear only on the active entry, as 1 px rings. Set points are
        // filled dots on the active entry and small rings in the inactive line style elsewhere.
        const bool set = app.IsCurvePointSet(int16_t(e.item), int16_t(i));
        if (!set) {
            if (active) Dot(p, at.x(), at.y(), 1, unusedPen, Qt::NoBrush);
        } else if (active) {
            // While the whole curve is being moved, every set point shows as selected.
            const bool sel = m_Model.m_bMoveCurve || i == m_nSelPoint;
            Dot(p, at.x(), at.y(), st[WidthPoint], Qt::NoPen, sel ? activeBrush : inactiveBrush);
        } else {
            Dot(p, at.x(), at.y(), 2, StylePen(st[LineInactive], st[WidthInactive]), Qt::NoBrush);
        }
    }
}

void CServoCurveDialog::DrawLiveInput(QPainter& p, const CurveListEntry& e) {
    // Only curve slots have a live input. The mark is an 8 px bar from the graph's bottom to the
    // client's bottom.
    if (!m_Model.IsCurveSlot(e.item)) return;
    CVorlantaApp& app = TheApp();
    const SetupData& image = app.m_RxSetupData;
    const CurveRect g = m_Model.Graph();
    const CurveRect client = m_Model.Client();
    const int output = m_nOutput;
    auto mark = [&](int x, const QColor& colour) {
        p.setPen(QPen(colour, 8, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(x, g.bottom, x, client.bottom);
    };
    // A synchronised member shows its group master's live servo value and nothing else.
    if (m_bChannelInput && m_Model.IsMember(output)) {
        const int m = app.FindGroupMaster(uint8_t(output));
        if (m >= 0 && m < m_Model.ServoCount())
            mark(m_Model.InputToX(app.GetLiveServoValue(m)), ColorFromRef(LabelColour(image.Servoname[m].Backgroundcolor)));
        return;
    }
    uint8_t ch = 255;
    app.FindCurveUser(int16_t(e.item), &ch);
    if (ch >= 16) return;
    const int slot = output < 30 ? m_Model.FindInputSlot(output, ch) : -1;
    const MSServoEntry* ms = slot >= 0 ? &image.MSServoConfig[output].Entry[slot] : nullptr;
    const QColor channelColour = ColorFromRef(LabelColour(image.Channelname[ch].Backgroundcolor));
    int x = m_Model.InputToX(app.GetLiveChannelValue(ch));
    QColor liveColour = channelColour;
    // A multiswitch entry whose Kind is not 0xFF takes colour 5 of the matrix colours. If its
    // Byte2 is not 255, the mark moves to the live gyro value read with Byte1 and Byte2.
    if (ms && ms->Kind != 0xFF) {
        liveColour = ColorFromRef(app.m_ServoMatrixColors[5]);
        if (ms->Byte2 != 255) x = m_Model.InputToX(app.GetLiveGyroValue(ms->Byte1, ms->Byte2));
    }
    mark(x, liveColour);
    // A 1 px line in the channel's own colour continues the mark up through the graph.
    p.setPen(QPen(channelColour, 1));
    p.drawLine(x, g.top, x, g.bottom);
}
