/*
 * Draws the live servo monitor page as owner-drawn widgets: one per servo output plus one legend,
 * each painted by DrawCell. DrawCell fills the background and refreshes the label brushes when the
 * receiver's label bytes changed. When m_Layout has been marked invalid (by OnInitDialog or
 * OnSize), it recomputes the shared cell geometry and fonts through the monitorview functions,
 * then draws a servo or the legend. Live-value notices go through RepaintLimited, which drops
 * repaints that come sooner than the throttle interval. Brushes and the failsafe pen come only
 * from UpdateLanguageData, so it must run before the first paint. After each paint, OnMouseMove
 * re-runs with the last point, so the status text follows the new values.
 */
#include "pages/device/monitordlg.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <string>

#include "app/lang.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "pages/servo/servomatrixmodel.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/gui/drawing.h"
#include "platform/messages.h"

namespace {

// "txtServo__1" .. "txtServo_30", "txtLegend", then the end of the table.
const LayoutControl* Items() {
    // Holds the strings whose c_str pointers the table keeps; being static, both outlive every
    // call.
    static std::array<std::string, kMonitorCells> names;
    static LayoutControl items[kMonitorCells + 1];
    // Static storage starts zeroed, so the first entry's name is null until the first call fills
    // the table; later calls return it unchanged.
    if (!items[0].name) {
        for (int i = 0; i < kMonitorServos; ++i)
            names[i] = i < 9 ? "txtServo__" + std::to_string(i + 1) : "txtServo_" + std::to_string(i + 1);
        names[kMonitorLegend] = "txtLegend";
        // Cell i gets id kMonitorFirstCellId + i, the same numbering BuildControls and DrawCell
        // use to go from id to index.
        for (int i = 0; i < kMonitorCells; ++i) items[i] = {names[i].c_str(), uint32_t(kMonitorFirstCellId + i)};
        // The entry with an empty name and id 0 ends the table.
        items[kMonitorCells] = {"", 0};
    }
    return items;
}

// LiveRect's right and bottom lie outside, so width and height are plain differences: {10, 20, 30,
// 40} becomes QRect(10, 20, 20, 20), and L turns it back into the same LiveRect.
QRect Q(const LiveRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
LiveRect L(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Reaches through m_pMainDlg without a check; OnMouseMove and DrawCell test it before calling.
const ServoMatrixModel& Matrix() { return TheApp().m_pMainDlg->m_ServoMatrixPage.m_Model; }

// Only the family is taken from the dialog font; the pixel size is held at 1 or more, so a tiny or
// zero-height layout still yields a usable font.
QFont CellFont(const QFont& dialogFont, int height, int weight) {
    QFont f(dialogFont.family());
    f.setPixelSize(std::max(1, height));
    f.setWeight(QFont::Weight(weight));
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// A font sized in points reports a pixel size of -1, so the metrics' line height stands in;
// without a main dialog a default font is measured.
int DialogFontHeight() {
    const QFont f = TheApp().m_pMainDlg ? QFont(TheApp().m_pMainDlg->m_Font) : QFont();
    return f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height();
}

}  // namespace

// Each values-updated message leads to a throttled repaint, never a direct one.
CMonitorDlg::CMonitorDlg(QWidget* parent) : CTabDialog(IDD, parent) {
    OnMessage(WM_VALUES_UPDATED, [this](uintptr_t, intptr_t) {
        RepaintLimited();
        return intptr_t(0);
    });
}

CMonitorDlg::~CMonitorDlg() = default;

// Every cell, the legend included, routes its painting to DrawCell with its own id captured by
// value. Each cell is also registered with m_Status, whose callback is OnMouseMove.
void CMonitorDlg::BuildControls() {
    for (int i = 0; i < kMonitorCells; ++i) {
        auto* cell = AddControl(kMonitorFirstCellId + i, new OwnerDrawWidget, 1, 1, 1, 1);
        const int id = kMonitorFirstCellId + i;
        cell->SetDrawHandler([this, id](QPainter& p, const QRect& r) { DrawCell(id, p, r); });
        m_Status.Watch(cell);
        m_Cells[i] = cell;
    }
}

// The point (-1, -1) stands for no known mouse position. The layout is rebuilt at the next paint,
// and the throttle lets the first repaint through at once.
bool CMonitorDlg::OnInitDialog() {
    m_LastMouse = QPoint(-1, -1);
    m_Layout.Valid = false;
    m_Throttle.Restart();
    return true;
}

// Places the cells by the names in the Items table.
void CMonitorDlg::LoadLayout() { ReplaceLayout("monitor", Items()); }

// Reads one entry of the application's monitor style table as a colour.
QColor CMonitorDlg::Style(int index) const { return ColorFromRef(uint32_t(TheApp().m_MonitorStyle[index])); }

// No dialog texts are translated (the table holds only its terminator). Every brush and the
// failsafe pen are rebuilt from the current palette and options. Until this runs, DrawCell paints
// with default-constructed brushes.
void CMonitorDlg::UpdateLanguageData() {
    static const ID_Match kNoTexts[] = {{0, 0}};
    if (CLang* lang = TheApp().m_pLang) lang->TranslateDialog(this, kNoTexts);
    const CVorlantaApp& app = TheApp();
    const uint32_t* matrix = app.m_ServoMatrixColors;
    m_brBackground = palette().color(QPalette::Button);
    // The page's face a shade darker: a cell without a receiver.
    m_brBackgroundDisabled = palette().color(QPalette::Button).darker(112);
    m_brMaster = ColorFromRef(matrix[1]);
    m_brSlave = ColorFromRef(matrix[2]);
    m_brTextColor = ColorFromRef(matrix[8]);
    m_brCritical = HatchBrush(Hatch::DiagonalCross, uint32_t(app.m_ServoCurveStyle[1]));
    m_brWindow = palette().color(QPalette::Base);
    m_brGyroNorm = Style(MON_GYRONORM);
    m_brGyroHeading = Style(MON_GYROHEADING);
    m_brGyroPNormNHead = Style(MON_GYROPNORMNHEAD);
    m_brGyroPHeadNNorm = Style(MON_GYROPHEADNNORM);
    m_brMultiSwitch = Style(MON_MULTISWITCH);
    // A zero or negative width option still gives a one-pixel mark.
    m_penFailsafe = QPen(Style(MON_FAILSAFE), std::max(1, int(app.m_MonitorStyle[MON_WIDTH_FAILSAFEMARK])));
    // Flat caps end the lines exactly at their end points, so a mark's length is FailsafeLength
    // whatever the pen width.
    m_penFailsafe.setCapStyle(Qt::FlatCap);
    // The legend's example colours follow the options.
    const MonitorLabelColors legend = LegendLabelColors(ColorToRef(palette().color(QPalette::Base)), app.m_MonitorStyle);
    m_RangeColor[kMonitorLegend] = legend.Range;
    m_NameColor[kMonitorLegend] = legend.Name;
    m_BarColor[kMonitorLegend] = legend.Bar;
    m_brRange[kMonitorLegend] = ColorFromRef(legend.Range);
    m_brName[kMonitorLegend] = ColorFromRef(legend.Name);
    m_brBar[kMonitorLegend] = ColorFromRef(legend.Bar);
}

void CMonitorDlg::UpdateSetupData() {
    // A receiver not yet taken (read, or asked about) is not the one whose setup is drawn.
    const bool connected = TheApp().RxTaken();
    // Only the servo cells follow the receiver state; the legend stays enabled. A disabled cell is
    // painted in the darker face by DrawCell.
    for (int i = 0; i < kMonitorServos; ++i) EnableDlgItem(kMonitorFirstCellId + i, connected);
    // All cells repaint, the legend as well, since setup data changes names, couplings and
    // colours.
    for (OwnerDrawWidget* cell : m_Cells)
        if (cell) cell->Invalidate(true);
}

// Goes through the throttle like the values-updated message.
void CMonitorDlg::OnLiveStatus(const uint8_t*) { RepaintLimited(); }

// Unlike RepaintLimited, this invalidates every cell at once, with no throttle.
void CMonitorDlg::RefreshLiveValues() {
    for (OwnerDrawWidget* cell : m_Cells)
        if (cell) cell->Invalidate(false);
}

// A request that comes inside the interval is dropped, not deferred: with 40 ms, calls at 0, 25
// and 45 ms repaint at 0 and 45. m_RepaintCount counts only the repaints let through.
void CMonitorDlg::RepaintLimited() {
    if (!LiveValuesShown() || !m_Throttle.Due(MonotonicMs())) return;
    ++m_RepaintCount;
    for (OwnerDrawWidget* cell : m_Cells)
        if (cell) cell->Invalidate(false);
}

void CMonitorDlg::OnSize(int cx, int cy) {
    CTabDialog::OnSize(cx, cy);
    // The geometry is recomputed from the new size at the next DrawCell.
    m_Layout.Valid = false;
}

// The point is in page coordinates and is mapped into each visible cell. Without a valid layout or
// main dialog, the loop runs no step and the status line is cleared. The search stops at the first
// cell whose message marks an element as found.
void CMonitorDlg::OnMouseMove(const QPoint& point) {
    m_LastMouse = point;
    MonitorStatus status;
    QWidget* under = nullptr;
    for (int i = 0; i < kMonitorCells && m_Layout.Valid && !status.Found && TheApp().m_pMainDlg; ++i) {
        QWidget* cell = m_Cells[i];
        if (!cell || !cell->isVisible()) continue;
        const QPoint local = cell->mapFrom(this, point);
        if (!cell->rect().contains(local)) continue;
        under = cell;
        status = MonitorStatusMessage(TheApp(), Matrix(), m_Layout, i, local.x(), local.y());
    }
    // The cross shows over a described element and the arrow elsewhere; only the cell under the
    // point gets its cursor set.
    if (under) under->setCursor(status.Found ? Qt::CrossCursor : Qt::ArrowCursor);
    m_Status.Show(status.Text);
}

// The raw label bytes are compared with cached copies, so this can run on every paint and rebuild
// brushes only when names or colours changed. Servo and channel labels are checked apart.
void CMonitorDlg::RebuildLabelBrushes() {
    const CVorlantaApp& app = TheApp();
    const uint32_t window = ColorToRef(palette().color(QPalette::Base));
    if (m_ServoLabels.Changed(app.m_RxSetupData.Servoname, 32)) {
        for (int n = 0; n < kMonitorServos; ++n) {
            const MonitorLabelColors c = ServoLabelColors(app.m_RxSetupData.Servoname[n], window, app.m_MonitorStyle);
            m_RangeColor[n] = c.Range;
            m_NameColor[n] = c.Name;
            m_BarColor[n] = c.Bar;
            m_brRange[n] = ColorFromRef(c.Range);
            m_brName[n] = ColorFromRef(c.Name);
            m_brBar[n] = ColorFromRef(c.Bar);
        }
    }
    if (m_ChannelLabels.Changed(app.m_RxSetupData.Channelname, 16)) {
        for (int ch = 0; ch < 16; ++ch) {
            const MonitorChannelColors c = ChannelLabelColors(app.m_RxSetupData.Channelname[ch], window, app.m_MonitorStyle);
            m_brChannel[ch] = ColorFromRef(c.Channel);
            m_brChannelBar[ch] = ColorFromRef(c.Bar);
        }
    }
}

// The lambdas capture the font by value, so they stay usable after this returns; both measure the
// bold (700) weight.
MonitorFontMeasure CMonitorDlg::CellMeasure() const {
    MonitorFontMeasure measure;
    const QFont dialogFont = TheApp().m_pMainDlg->m_Font;
    measure.dialogFontHeight = DialogFontHeight();
    measure.digitHeight = [dialogFont](int h) { return QFontMetrics(CellFont(dialogFont, h, 700)).height(); };
    measure.numberWidth = [dialogFont](int h) {
        return QFontMetrics(CellFont(dialogFont, h, 700)).horizontalAdvance(" 88 ");
    };
    return measure;
}

// Draws the edge, fills the inside and, when given text, centres it in MonitorBoxTextRoom. The
// inside drops one pixel on the left and top and two on the right and bottom: {0, 0, 20, 10} gives
// QRect(1, 1, 17, 7). The inside is returned so callers can paint into it.
QRect CMonitorDlg::Box(QPainter& p, const LiveRect& r, bool raised, const QBrush* fill, const QString& text,
                       std::vector<DrawnText>* drawn) {
    DrawThinEdge(p, Q(r), raised);
    const QRect inner = Q({r.left + 1, r.top + 1, r.right - 2, r.bottom - 2});
    if (fill) p.fillRect(inner, *fill);
    if (!text.isEmpty()) {
        // A text too long for its box (a long servo name) is cut with an ellipsis, never drawn
        // smaller: the status bar names the element under the mouse in full. The cut is in the
        // middle, since names often differ only at their start or their end.
        const QRect room = Q(MonitorBoxTextRoom(r));
        const QFontMetrics fm(p.font());
        // The painter's current font is measured, so callers set the font before calling Box.
        const QString shown = fm.horizontalAdvance(text) <= room.width() ? text : fm.elidedText(text, Qt::ElideMiddle, room.width());
        DrawNotedText(p, room, Qt::AlignCenter, shown, drawn);
    }
    return inner;
}

void CMonitorDlg::DrawCell(int controlId, QPainter& p, const QRect& client) {
    const int n = controlId - kMonitorFirstCellId;
    // An id outside the cells, or no main dialog, leaves the cell unpainted.
    if (n < 0 || n >= kMonitorCells || !TheApp().m_pMainDlg) return;
    // A cell not yet created counts as enabled.
    const bool enabled = m_Cells[n] ? m_Cells[n]->isEnabled() : true;
    p.fillRect(client, enabled ? m_brBackground : m_brBackgroundDisabled);
    RebuildLabelBrushes();
    // The geometry is computed from the client rectangle of the cell painted first after
    // invalidation and is shared by every servo cell until the next size change or dialog
    // initialisation.
    if (!m_Layout.Valid) {
        const QFont dialogFont = TheApp().m_pMainDlg->m_Font;
        const CVorlantaApp& app = TheApp();
        ComputeMonitorLayout(m_Layout, L(client), app.m_MonitorStyle[MON_WIDTH_SERVOBAR],
                             app.m_MonitorStyle[MON_HEIGHT_TITLEBAR], CellMeasure());
        // Smaller where a cell's texts would not fit their boxes (long texts, small windows).
        m_Layout.FontHeight = FitMonitorFontHeight(
            m_Layout.FontHeight, MonitorCellTexts(m_Layout, [&](int id) { return app.Phrase(id); }),
            [&](int h, const std::string& t) {
                return QFontMetrics(CellFont(dialogFont, h, 400)).horizontalAdvance(QString::fromStdString(t));
            });
        // The cells' text font is regular weight at the fitted height; the number uses bold at the
        // height the layout found for its digit.
        m_Font = CellFont(dialogFont, m_Layout.FontHeight, 400);
        m_BoldFont = CellFont(dialogFont, m_Layout.BoldFontHeight, 700);
    }
    // Font and pen changes made while drawing stay inside this cell's painting.
    p.save();
    p.setFont(m_Font);
    if (n == kMonitorLegend)
        DrawLegend(p, client);
    else
        DrawServo(p, n);
    p.restore();
    // Re-evaluates the status text with the last known mouse point, so it shows the values just
    // drawn.
    OnMouseMove(m_LastMouse);
}

// Paints the range, then the position, then each critical hatch. A hatch first gets its own
// background (page face, range colour or bar colour), then the cross-hatch over it. The failsafe
// mark is two lines at FailsafeY, each FailsafeLength long, running inward from the left and right
// edges.
void CMonitorDlg::DrawBar(QPainter& p, const MonitorBar& bar, int n, const QRect& inner) {
    const QColor face = palette().color(QPalette::Button);
    p.fillRect(Q(bar.Range), m_brRange[n]);
    p.fillRect(Q(bar.Position), m_brBar[n]);
    for (const MonitorHatch& h : bar.Hatches) {
        const QColor background = h.Background == HATCH_ON_FACE    ? face
                                  : h.Background == HATCH_ON_RANGE ? ColorFromRef(m_RangeColor[n])
                                                                   : ColorFromRef(m_BarColor[n]);
        p.fillRect(Q(h.Rect), background);
        p.fillRect(Q(h.Rect), m_brCritical);
    }
    if (bar.HasFailsafe) {
        p.setPen(m_penFailsafe);
        const int left = inner.left(), right = inner.left() + inner.width();
        p.drawLine(left, bar.FailsafeY, left + bar.FailsafeLength, bar.FailsafeY);
        p.drawLine(right, bar.FailsafeY, right - bar.FailsafeLength, bar.FailsafeY);
    }
}

void CMonitorDlg::DrawServo(QPainter& p, int n) {
    const CVorlantaApp& app = TheApp();
    const ServoMatrixModel& matrix = Matrix();
    const MonitorCellLayout& l = m_Layout;
    const SetupData& setup = app.m_RxSetupData;
    const ServoConfig sc = setup.ServoConfig[n];
    const uint32_t* colors = app.m_ServoMatrixColors;

    // The cell's noted texts are cleared and refilled on every paint.
    std::vector<DrawnText>* drawn = &m_CellTexts[n];
    drawn->clear();
    p.setFont(m_BoldFont);
    p.setPen(Style(MON_INDEX));
    // Outputs are numbered from 1 on screen.
    Box(p, l.NumberRect, true, &m_brBackground, QString::number(n + 1), drawn);

    bool assigned = false;
    // A servo with any input slot other than 0xFF counts as assigned.
    for (const InputCurve& in : sc.Input) assigned = assigned || in.Input != 0xFF;

    p.setFont(m_Font);
    const bool available = matrix.IsOutputAvailable(n);
    const QString name = QString::fromStdString(matrix.GetServoName(n, false, true));
    // An available output uses its label's text colour and name brush; otherwise the name stands
    // on the plain face with the matrix's text colour.
    if (available) {
        p.setPen(ColorFromRef(setup.Servoname[n].Textcolor));
        Box(p, l.NameRect, true, &m_brName[n], name, drawn);
    } else {
        p.setPen(ColorFromRef(colors[8]));
        Box(p, l.NameRect, true, &m_brBackground, name, drawn);
    }
    p.setPen(Style(MON_TEXT));
    // An output that is not available shows only its number and name.
    if (!available) return;

    // Coupling.
    if (!assigned) {
        Box(p, l.CouplingRect, false, &m_brBackground, QString::fromStdString(app.Phrase(90206)), drawn);
    } else {
        const MonitorCouplingFill fill = CouplingFill(sc.Flags);
        // Bit 0x10 selects the own-curve brush, as CouplingFill decides, and also the other text
        // colour below.
        const QBrush& brush = fill == COUPLING_OWN_CURVE ? m_brTextColor : fill == COUPLING_MASTER ? m_brMaster : m_brSlave;
        p.setPen(ColorFromRef((sc.Flags & 0x10) ? colors[2] : colors[8]));
        const QFontMetrics fm(m_Font);
        // The width is the coupling box less the three pixels Box keeps for its edges.
        const std::string text = MonitorCouplingText(
            sc.Flags, [&](int id) { return app.Phrase(id); },
            [&](const std::string& t) { return fm.horizontalAdvance(QString::fromStdString(t)); },
            l.CouplingRect.Width() - 3);
        Box(p, l.CouplingRect, false, &brush, QString::fromStdString(text), drawn);
    }
    p.setPen(Style(MON_TEXT));
    Box(p, l.VoltageRect, false, nullptr, assigned ? QString::fromStdString(app.Phrase(VoltagePhrase(app, n))) : QString(),
        drawn);
    // The period is (FrameRate + 1) * 3: 0 shows 3 and 9 shows 30.
    Box(p, l.FrameRateRect, false, nullptr,
        assigned ? QString::fromStdString(Format(app.Phrase(90400), (sc.FrameRate + 1) * 3)) : QString(), drawn);

    // Bar.
    const QRect inner = Box(p, l.BarRect, false, nullptr, QString());
    if (assigned && app.RxTaken()) {
        p.fillRect(inner, m_brWindow);
        // Bit 0x20 puts the servo's own failsafe mark in the bar; a servo bar's hatches stop at
        // the range's top.
        const MonitorBar bar = ComputeMonitorBar(l, L(inner), sc.LimitLow, sc.LimitHigh, app.GetLiveServoValue(n),
                                                 (sc.Flags & 0x20) != 0, sc.Failsafe, false);
        DrawBar(p, bar, n, inner);
    }

    // Gyro links.
    for (int i = 0; i < 2; ++i) {
        const GyroLink link = i == 0 ? sc.GyroA : sc.GyroB;
        // A gyro number outside 0..4 names no gyro: drawn inactive.
        const bool active = link.Mode != 0 && IsKnownGyro(link.Gyro) && app.RxTaken();
        const QRect row = Box(p, l.GyroRow[i], false, active ? &m_brWindow : &m_brBackground, QString());
        if (!active) continue;
        // Modes 2, 3 and 4 have their own colours; any other non-zero mode uses the normal gyro
        // colour.
        const QBrush& brush = link.Mode == 2   ? m_brGyroHeading
                              : link.Mode == 3 ? m_brGyroPNormNHead
                              : link.Mode == 4 ? m_brGyroPHeadNNorm
                                               : m_brGyroNorm;
        // The bar runs from the row's centre to the gyro's value, right for positive and left for
        // negative.
        p.fillRect(Q(MonitorRowBar(L(row), MonitorGyroValue(app, link.Gyro))), brush);
    }

    // Inputs.
    for (int k = 0; k < 5; ++k) {
        const MonitorInput in = ClassifyMonitorInput(setup, n, k);
        const bool known = in.Kind == MonitorInputKind::Channel || in.Kind == MonitorInputKind::MultiSwitch;
        // Inputs also show with only the transmitter connected, unlike the gyro rows.
        const bool active = known && (app.RxTaken() || app.m_bTxConnected);
        // Channel is 0..15 for every channel and multiswitch input, so it indexes the 16 channel
        // brushes.
        const QRect row = Box(p, l.InputRow[k], false, active ? &m_brChannel[in.Channel] : &m_brBackground, QString());
        if (!active) continue;
        const LiveRect r = L(row);
        p.fillRect(Q(MonitorRowBar(r, MonitorInputValue(app, in))),
                   in.Kind == MonitorInputKind::Channel ? m_brChannelBar[in.Channel] : m_brMultiSwitch);
        // The channel's failsafe mark is left out when the channel holds or when the servo has its
        // own failsafe.
        if (FailsafeTypeOf(setup.FailSafeType[in.Channel]) != kFailsafeHold && !(sc.Flags & 0x20)) {
            // The mark sits at the row's centre plus the scaled value: a row 100 wide with value
            // 2048 puts it at 50 + 50 = 100.
            const int xf = r.left + r.Width() / 2 + MonitorScale(app.m_RxDynamicData.FailSafeValues[in.Channel], r.Width());
            p.setPen(m_penFailsafe);
            p.drawLine(xf, r.top, xf, r.top + r.Height() / 3);
            p.drawLine(xf, r.bottom, xf, r.bottom - r.Height() / 3);
        }
    }
}

void CMonitorDlg::DrawLegend(QPainter& p, const QRect& client) {
    const CVorlantaApp& app = TheApp();
    // R is the legend's right edge, which lies just outside the client area.
    const int T = client.top(), R = client.left() + client.width();
    const QColor text = ColorFromRef(app.m_ServoMatrixColors[8]);
    auto P = [&](int id) { return QString::fromStdString(app.Phrase(id)); };
    auto F = [&](int id, int v) { return QString::fromStdString(Format(app.Phrase(id), v)); };
    // The sample cell takes the room that the annotations and labels on its sides leave, its
    // bar column what its boxes' texts leave; the texts are never smaller than the cells' or
    // than 8 points.
    const QFont dialogFont = app.m_pMainDlg->m_Font;
    // Gives FitMonitorLegend every text width at a trial height, so it can shrink the font until
    // the sample cell fits.
    auto measure = [&](int h) {
        const QFontMetrics m(CellFont(dialogFont, h, 400));
        MonitorLegendTexts widths;
        widths.line = m.height();
        widths.number = QFontMetrics(CellFont(dialogFont, h, 700)).horizontalAdvance(P(90600));
        widths.name = m.horizontalAdvance(P(90601));
        // The seven annotations match the seven y positions in ys below, in order.
        for (int i = 0; i < 7; ++i) widths.annotations = std::max(widths.annotations, m.horizontalAdvance(P(90605 + i)));
        for (int id : {90614, 90616, 90618}) widths.labels = std::max(widths.labels, m.horizontalAdvance(P(id)));
        widths.coupling = m.horizontalAdvance(P(90602));
        widths.voltage = m.horizontalAdvance(P(90603));
        widths.rate = m.horizontalAdvance(P(90604));
        // Row labels are measured for inputs 1 to 5 and gyro links A and B.
        for (int i = 1; i <= 5; ++i) {
            widths.rows = std::max(widths.rows, m.horizontalAdvance(F(90613, i)));
            if (i <= 2) widths.rows = std::max(widths.rows, m.horizontalAdvance(F(90612, 'A' + i - 1)));
        }
        return widths;
    };
    // 8 points in pixels, rounded up: at 96 dpi, (8 * 96 + 71) / 72 = 11.
    const int eightPoint = (8 * logicalDpiY() + 71) / 72;
    // Tries from the cells' own font height down to the 8-point height; m_Font is set by DrawCell
    // before this runs.
    const MonitorLegendFit fit = FitMonitorLegend(client.width(), client.height(), app.m_MonitorStyle[MON_WIDTH_SERVOBAR],
                                                  app.m_MonitorStyle[MON_HEIGHT_TITLEBAR], m_Font.pixelSize(), eightPoint, measure);
    m_LegendFont = CellFont(dialogFont, fit.fontHeight, 400);
    const QFontMetrics fm(m_LegendFont);
    const MonitorLegendPlan plan = fit.plan;
    m_LegendPlan = plan;
    MonitorCellLayout l;
    // The sample cell is laid out at left 0 and shifted by X when drawn, so m_LegendLayout keeps
    // unshifted rectangles.
    ComputeMonitorLegendLayout(l, {0, client.top(), plan.cellWidth, client.top() + client.height()}, plan, CellMeasure());
    m_LegendLayout = l;
    m_LegendTexts.clear();
    const int X = client.left() + plan.cellLeft;
    auto moved = [&](const LiveRect& r) { return r.Moved(X, 0); };
    auto label = [&](const QRect& room, int flags, const QString& t) { DrawNotedText(p, room, flags, t, &m_LegendTexts); };
    constexpr int n = kMonitorLegend;

    p.setPen(Qt::black);
    p.setBrush(m_brBackground);
    // One frame surrounds the whole sample cell, from a pixel outside the number box to the name's
    // right and the bar's bottom.
    p.drawRect(QRect(QPoint(l.NumberRect.left - 1 + X, l.NumberRect.top - 1), QPoint(l.NameRect.right + X, l.BarRect.bottom)));
    p.setBrush(Qt::NoBrush);

    p.setFont(CellFont(dialogFont, fit.fontHeight, 700));
    p.setPen(Style(MON_INDEX));
    Box(p, moved(l.NumberRect), true, &m_brBackground, P(90600), &m_LegendTexts);
    p.setFont(m_LegendFont);
    p.setPen(text);
    Box(p, moved(l.NameRect), true, &m_brName[n], P(90601), &m_LegendTexts);
    Box(p, moved(l.CouplingRect), false, &m_brMaster, P(90602), &m_LegendTexts);
    Box(p, moved(l.VoltageRect), false, nullptr, P(90603), &m_LegendTexts);
    Box(p, moved(l.FrameRateRect), false, nullptr, P(90604), &m_LegendTexts);

    const QRect inner = Box(p, moved(l.BarRect), false, nullptr, QString());
    MonitorCellLayout zones = l;
    zones.UpperZone = moved(l.UpperZone);
    zones.LowerZone = moved(l.LowerZone);
    // Fixed sample values: limits at ±1536 of 4096 put the range 37.5% of the bar's height above
    // and below its centre, with the position and an own failsafe mark between them.
    const MonitorBar bar = ComputeMonitorBar(zones, L(inner), -1536, 1536, 768, true, -256, true);
    DrawBar(p, bar, n, inner);

    // Annotations on the left, each with a line to its element; lines that would crowd each
    // other move apart and the line bends to them.
    const std::vector<int> ys = {l.NumberRect.top + l.NumberRect.Height() / 2, bar.Range.top, zones.UpperZone.bottom,
                                 bar.Position.top, bar.FailsafeY, zones.LowerZone.top, bar.Range.bottom};
    // A text line takes more than the font's height where its glyphs reach out.
    const int line = fm.boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, P(90605)).height();
    // Label centres are spread at least a line apart within the legend's height.
    const std::vector<int> at = SpreadLabels(ys, line, T, T + client.height());
    for (int i = 0; i < 7; ++i) {
        p.setPen(Qt::black);
        // Each leader runs from 2 pixels inside the cell to 4 pixels left of it, then slants to
        // the label's spread height; the label ends 9 pixels left of the cell.
        p.drawLine(X + 2, ys[i], X - 4, ys[i]);
        p.drawLine(X - 4, ys[i], X - 7, at[i]);
        p.setPen(text);
        label(QRect(client.left(), at[i] - line / 2, X - 9 - client.left(), line), Qt::AlignRight | Qt::AlignVCenter,
              P(90605 + i));
    }

    for (int i = 0; i < 2; ++i) {
        // The rows are the servo's gyro links A and B, named as the curve dialog names them.
        const QRect row = Box(p, moved(l.GyroRow[i]), false, &m_brWindow, F(90612, 'A' + i), &m_LegendTexts);
        const int right = row.left() + row.width(), ym = row.top() + row.height() / 2;
        p.setPen(Qt::black);
        p.drawLine(right - 2, ym, right + 5, ym);
        // Both rows' lines end at the top of the first colour sample: with rows 20 high, T + 50,
        // where sample 0 spans T + 50 to T + 70.
        p.drawLine(right + 5, ym, right + 5, T + 5 * (l.GyroRow[0].Height() / 2));
        p.setPen(text);
    }
    // Colour samples of two gyro modes.
    const struct {
        int phrase;
        const QBrush* brush;
    } samples[2] = {{90614, &m_brGyroNorm}, {90616, &m_brGyroPNormNHead}};
    for (int i = 0; i < 2; ++i) {
        const LiveRect row = moved(l.GyroRow[i]);
        const int h = row.Height();
        // Sample i spans rows 4i + 5 to 4i + 7 in half-row units, from 7 pixels right of the gyro
        // rows to 5 pixels inside the legend's right edge; its label sits just below it.
        const LiveRect box{row.right + 7, T + (4 * i + 5) * (h / 2), R - 5, T + (4 * i + 7) * (h / 2)};
        const QRect sample = Box(p, box, false, samples[i].brush, QString());
        label(sample.adjusted(-3, -1, 7, 2).translated(0, sample.height() + 3), Qt::AlignCenter, P(samples[i].phrase));
    }

    for (int k = 0; k < 5; ++k) {
        // The first four input rows carry only their label.
        if (k != 4) {
            Box(p, moved(l.InputRow[k]), false, &m_brWindow, F(90613, k + 1), &m_LegendTexts);
            continue;
        }
        // The last row's text keeps left of the channel-failsafe mark.
        const QRect row = Box(p, moved(l.InputRow[k]), false, &m_brWindow, QString());
        const LiveRect r = L(row);
        const int xf = LegendFailsafeX(r);
        const LiveRect room = MonitorBoxTextRoom(moved(l.InputRow[k]));
        label(QRect(room.left, room.top, xf - 2 - room.left, room.Height()), Qt::AlignCenter, F(90613, k + 1));
        p.setPen(m_penFailsafe);
        p.drawLine(xf, r.top, xf, r.top + r.Height() / 3);
        p.drawLine(xf, r.bottom, xf, r.bottom - r.Height() / 3);
        const int pen = std::max(1, m_penFailsafe.width());
        // Records the mark's area, pen-wide and reaching 4 pixels above the row, to go with the
        // noted texts.
        m_LegendMark = QRect(xf - pen / 2, r.top - 4, pen, r.Height() + 4);
        p.setPen(Qt::black);
        // The leader rises from the mark to 4 pixels above the row, then runs right past the row's
        // edge to the label.
        p.drawLine(xf, r.top + 2, xf, r.top - 4);
        p.drawLine(xf, r.top - 4, r.right + 7, r.top - 4);
        p.setPen(text);
        label(QRect(QPoint(r.right + 7, r.top - 14), QPoint(R - 1, r.top + 5)), Qt::AlignLeft | Qt::AlignVCenter,
              P(90618));
    }
}
