/*
 * Computes the monitor's geometry, colours and texts without painting, from rectangles, setup
 * bytes and live values. LayOutCell splits a cell into title boxes, a vertical bar and seven rows,
 * used both for servo cells and for the legend's sample cell, which PlanMonitorLegend and
 * FitMonitorLegend size first. Text widths come from callers through std::function callbacks, so
 * these functions measure with the caller's fonts. Values are scaled to pixels at 4096 per full
 * extent by MonitorScale, which ComputeMonitorBar, MonitorRowBar and LegendFailsafeX all use.
 * MonitorStatusMessage tests a point against a computed layout, so a layout must be built first.
 */
#include "pages/device/monitorview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/vorlantaapp.h"
#include "pages/servo/servomatrixmodel.h"
#include "platform/format.h"

namespace {

// Pairs a coupling key, the flag byte masked as in CouplingPhrase, with its phrase.
struct CouplingText {
    uint8_t key;
    int phrase;
};
// Masters of the groups carry bit 7 with the group in the low bits, members lack bit 7.
const CouplingText CouplingTexts[] = {
    {0xC0, 90701}, {0x40, 90702}, {0xC1, 90703}, {0x41, 90704}, {0xC2, 90705}, {0x42, 90706}, {0xC3, 90707},
    {0x43, 90708}, {0xC4, 90709}, {0x44, 90710}, {0xC5, 90711}, {0x45, 90712}, {0xC6, 90713}, {0x46, 90714},
    {0xC7, 90715}, {0x47, 90716}, {0xC8, 90717}, {0x48, 90718}, {0xC9, 90719}, {0x49, 90720}, {0x00, 90200},
};

// Phrases of gyros 0 to 4, read through GyroPhrase.
const int GyroIDs[5] = {50244, 50245, 50241, 50242, 50243};

// A multiswitch kind with four phrase columns, picked by MultiSwitchPhrase.
struct MsRow {
    uint8_t kind;
    int phrases[4];
};
const MsRow MS_StringID[] = {
    {0, {50502, 50502, 50502, 50502}},
    {1, {50510, 50511, 50512, 50513}},
    {10, {50514, 50515, 50516, 50517}},
    {11, {50518, 50519, 50520, 50521}},
};

// Phrase 90007: an element whose setup byte this program does not know.
constexpr int kUnknownElementPhrase = 90007;

// Bars grown from a centre towards a negative value have their edges crossed; swapping restores
// left ≤ right and top ≤ bottom.
LiveRect Normalised(LiveRect r) {
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left > r.right) std::swap(r.left, r.right);
    return r;
}

// Percent(512, 1024) is 50.
double Percent(int v, double full) { return v * 100.0 / full; }

}  // namespace

namespace {

void LayOutCell(MonitorCellLayout& l, const LiveRect& c, int barWidth, int titleHeight,
                const MonitorFontMeasure& measure) {
    const int L = c.left, T = c.top, R = c.right, B = c.bottom, W = c.Width(), H = c.Height();
    l.Border = 1;
    l.BarWidth = barWidth;
    l.TitleHeight = titleHeight;
    // The height left after three title rows goes to seven equal rows, two gyro links and five
    // inputs: H = 300 with titles of 20 gives (300 - 60) / 7 = 34.
    l.RowHeight = (H - 3 * l.TitleHeight) / 7;
    // The number's digit should be three quarters of a title row high: 15 pixels for a title of
    // 20.
    const int wanted = 3 * l.TitleHeight / 4;
    l.FontHeight = std::min(wanted, measure.dialogFontHeight);
    // The first height whose "0" is as tall as wanted, found by halving (text grows with the
    // font); a text that measures nothing stops at the cell's height.
    int lo = 1, hi = std::max(H, 1);
    auto tallEnough = [&](int h) { return !measure.digitHeight || measure.digitHeight(h) >= wanted; };
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (tallEnough(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    const int h = lo;
    l.BoldFontHeight = h;
    // The number box is " 88 " wide in the bold font, less the border.
    l.NumberWidth = (measure.numberWidth ? measure.numberWidth(h) : 0) - l.Border;

    // The first title row holds the number and then the name up to the cell's right.
    l.NumberRect = {L + 1, T + 1, L + l.NumberWidth, T + l.TitleHeight};
    l.NameRect = {L + l.NumberWidth + 1, T + 1, R - 1, T + l.TitleHeight};
    // The second and third title rows, and every row below them, start right of the bar, which
    // fills the cell's full height under the first title row.
    l.CouplingRect = {L + l.BarWidth + 1, T + l.TitleHeight + 1, R - 1, T + 2 * l.TitleHeight};
    l.VoltageRect = {L + l.BarWidth + 1, T + 2 * l.TitleHeight + 1, L + l.BarWidth + (W - l.BarWidth) / 2,
                     T + 3 * l.TitleHeight};
    // The frame-rate box takes the same width right of the voltage box.
    l.FrameRateRect = {l.VoltageRect.right + 1, l.VoltageRect.top, l.VoltageRect.right + l.VoltageRect.Width(),
                       l.VoltageRect.bottom};
    l.BarRect = {L + 1, T + l.TitleHeight + 1, L + l.BarWidth, B - 1};
    // The critical zones are the bar's top and bottom quarters, inset by a pixel: a bar 200 high
    // gives zones about 47 pixels tall.
    const int q = l.BarRect.Height() / 4;
    l.UpperZone = {l.BarRect.left + 1, l.BarRect.top + 1, l.BarRect.right - 2, l.BarRect.top + q - 2};
    l.LowerZone = {l.BarRect.left + 1, l.BarRect.bottom - q + 1, l.BarRect.right - 2, l.BarRect.bottom - 2};
    const int rows = T + 3 * l.TitleHeight;
    for (int i = 0; i < 2; ++i)
        l.GyroRow[i] = {L + l.BarWidth + 1, rows + i * l.RowHeight + 1, R - 1, rows + (i + 1) * l.RowHeight};
    for (int k = 0; k < 5; ++k)
        l.InputRow[k] = {L + l.BarWidth + 1, rows + (k + 2) * l.RowHeight + 1, R - 1, rows + (k + 3) * l.RowHeight};
    // 45% of the cell's width: 90 for a cell 200 wide.
    l.LegendOffset = static_cast<int>(W * 0.45);
    l.Valid = true;
}

// The legend's last input row keeps its text left of the channel-failsafe mark, which stands
// at this share of the row right of its centre (1536 of 4096), and 2 pixels from it.
constexpr double kFailsafeMarkShare = 0.5 + 1536.0 / 4096.0;
// The narrowest bar, in pixels, with which the legend counts as fitting.
constexpr int kMinLegendBar = 12;

}  // namespace

void ComputeMonitorLayout(MonitorCellLayout& l, const LiveRect& c, int servoBarPercent, int titleBarPercent,
                          const MonitorFontMeasure& measure) {
    // The title percentage covers all three title rows: 300 high at 30% gives titles of (300 * 30
    // / 3) / 100 = 30, and 200 wide at 20% a bar of 40.
    LayOutCell(l, c, c.Width() * servoBarPercent / 100, (c.Height() * titleBarPercent / 3) / 100, measure);
}

MonitorLegendPlan PlanMonitorLegend(int legendWidth, int legendHeight, int barPercent, int titleBarPercent,
                                    const MonitorLegendTexts& t) {
    MonitorLegendPlan plan;
    // Each annotation ends 9 pixels left of the cell, its line bends on the way; the labels
    // on the right start 4 pixels after the cell's last box and end at the edge.
    plan.cellLeft = t.annotations + 10;
    // Held at 0 or more when annotations and labels leave no room.
    plan.cellWidth = std::max(0, legendWidth - plan.cellLeft - t.labels - 5);
    const int W = plan.cellWidth;
    // Box draws its text inside the edges: 3 pixels of a box's width are not the text's.
    const int rowInner = static_cast<int>(std::ceil((t.rows + 3) / kFailsafeMarkShare));
    const int right = std::max({t.coupling + 3, t.voltage + 3 + 1 + t.rate + 3, rowInner + 3});
    // The bar takes its percentage, but never the room the right column's texts need.
    const int bar = std::min(W * barPercent / 100, W - 2 - right);
    // The sample's seven rows under its three title rows each hold a whole line of text (the
    // font's ascent and descent): a box is a row less the pixel between rows, and its edge
    // takes a pixel above and below the text.
    const int H = legendHeight - 2, rowNeed = t.line + 3;
    // With legendHeight 300 (H 298), 30% and rowNeed 18, the percentage gives 29 and the seven
    // rows leave (298 - 126) / 3 = 57, so titles are 29.
    plan.titleHeight = std::max(1, std::min((H * titleBarPercent / 3) / 100, (H - 7 * rowNeed) / 3));
    plan.numberWidth = t.number + 4;
    // The plan fits only with a positive width, a bar of kMinLegendBar or more, title rows as tall
    // as a text row, and room for the name.
    plan.fits = W > 0 && bar >= kMinLegendBar && plan.titleHeight >= rowNeed && W - plan.numberWidth - 5 >= t.name;
    // A bar squeezed below the minimum, or negative, is widened back to at most kMinLegendBar,
    // even where the plan does not fit.
    plan.barWidth = std::max(bar, std::min(kMinLegendBar, W * barPercent / 100));
    const int column = W - plan.barWidth - 2;  // right of the bar
    // Half of the row as in a cell, unless the voltage's text needs more and the rate's leaves it.
    plan.voltageWidth = std::max(1, std::min(std::max((W - plan.barWidth) / 2 - 1, t.voltage + 3), column - t.rate - 4));
    return plan;
}

MonitorLegendFit FitMonitorLegend(int legendWidth, int legendHeight, int barPercent, int titleBarPercent, int normal,
                                  int least, const std::function<MonitorLegendTexts(int)>& texts) {
    MonitorLegendFit fit;
    // At least one height is always tried; when normal is below least, normal is the only one.
    for (int h = std::max(normal, 1); h >= std::max(std::min(least, normal), 1); --h) {
        fit.fontHeight = h;
        fit.plan = PlanMonitorLegend(legendWidth, legendHeight, barPercent, titleBarPercent, texts(h));
        // With no fitting height, the smallest tried height is returned with fits false.
        if (fit.plan.fits) break;
    }
    return fit;
}

void ComputeMonitorLegendLayout(MonitorCellLayout& l, const LiveRect& client, const MonitorLegendPlan& plan,
                                const MonitorFontMeasure& measure) {
    // The sample cell keeps a pixel free above and below, as PlanMonitorLegend's H assumes.
    const LiveRect cell{client.left, client.top + 1, client.left + plan.cellWidth, client.bottom - 1};
    LayOutCell(l, cell, plan.barWidth, plan.titleHeight, measure);
    // The number box is widened to the legend's number text when that needs more.
    l.NumberWidth = std::max(l.NumberWidth, plan.numberWidth);
    l.NumberRect.right = cell.left + l.NumberWidth;
    l.NameRect.left = cell.left + l.NumberWidth + 1;
    l.VoltageRect.right = l.VoltageRect.left + plan.voltageWidth;
    // The frame-rate box takes what the voltage box leaves, up to the coupling box's right.
    l.FrameRateRect = {l.VoltageRect.right + 1, l.VoltageRect.top, l.CouplingRect.right, l.VoltageRect.bottom};
}

// A row 100 wide puts the mark at 50 + MonitorScale(1536, 100) = 50 + 38 = 88.
int LegendFailsafeX(const LiveRect& row) { return row.left + row.Width() / 2 + MonitorScale(1536, row.Width()); }

std::vector<int> SpreadLabels(const std::vector<int>& ys, int lineHeight, int top, int bottom) {
    std::vector<size_t> order(ys.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A stable sort keeps equal heights in their given order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ys[a] < ys[b]; });
    std::vector<int> c = ys;
    const int half = lineHeight / 2;
    // Down from the top, then back up from the bottom where the last ones ran out of room.
    int last = top + half - lineHeight;
    // The forward pass puts the first centre at or below top + half and each next one at least a
    // line below the one before.
    for (size_t i : order) last = c[i] = std::max(c[i], last + lineHeight);
    int next = bottom - (lineHeight - half) + lineHeight;
    // The backward pass then keeps the last centre within the bottom and each earlier one a line
    // above the next; where both bounds cannot hold, the bottom wins. With ys {10, 12, 14}, a line
    // of 10, top 0 and bottom 100, the result is {10, 20, 30}.
    for (auto it = order.rbegin(); it != order.rend(); ++it) next = c[*it] = std::min(c[*it], next - lineHeight);
    return c;
}

std::vector<MonitorCellText> MonitorCellTexts(const MonitorCellLayout& l,
                                              const std::function<std::string(int phrase)>& phrase) {
    // Box draws inside the edges: one pixel on the left and top, two on the right and bottom.
    auto inner = [](const LiveRect& r) { return r.Width() - 3; };
    std::vector<MonitorCellText> texts;
    // The group names (a master or member of group n) are left out: each of those that does
    // not fit gets a smaller font of its own.
    for (const CouplingText& t : CouplingTexts)
        if (t.key == 0x00) texts.push_back({phrase(t.phrase), inner(l.CouplingRect)});
    // The text shown in the coupling box of a servo without inputs.
    texts.push_back({phrase(90206), inner(l.CouplingRect)});
    // All three voltage phrases that VoltagePhrase can return.
    for (int id : {90301, 90302, 90303}) texts.push_back({phrase(id), inner(l.VoltageRect)});
    texts.push_back({Format(phrase(90400), 30), inner(l.FrameRateRect)});  // the longest frame period
    return texts;
}

int FitMonitorFontHeight(int start, const std::vector<MonitorCellText>& texts,
                         const std::function<int(int height, const std::string& text)>& textWidth) {
    // Takes the first height, going down from start, at which every text fits its width; if none
    // does, or start is 1 or less, the result is 1.
    for (int h = start; h > 1; --h) {
        bool fits = true;
        for (const MonitorCellText& t : texts) fits = fits && textWidth(h, t.text) <= t.width;
        if (fits) return h;
    }
    return 1;
}

// Scales v, at 4096 for the full extent, to pixels, rounding halves away from zero: (1536, 100)
// gives 37.5 and so 38, and (-1536, 100) gives -38.
int MonitorScale(int v, int extent) {
    const double x = (v * extent) / 4096.0;
    return static_cast<int>(v > 0 ? x + 0.5 : x - 0.5);
}

int MonitorBarY(int v, const LiveRect& bar) {
    const int h = bar.Height();
    // Positive values lie above the centre: a bar from 0 to 200 puts 1024 at 100 - 50 = 50.
    return bar.top + h / 2 - MonitorScale(v, h);
}

LiveRect MonitorRowBar(const LiveRect& row, int v) {
    const int xc = row.left + row.Width() / 2;
    LiveRect r = Normalised({xc, row.top, xc + MonitorScale(v, row.Width()), row.bottom});
    // A zero value still shows: a row 0 to 100 with v = 0 gives a bar from 50 to 52.
    if (r.Width() < 2) r.right = r.left + 2;
    return r;
}

MonitorBar ComputeMonitorBar(const MonitorCellLayout& layout, const LiveRect& bx, int limitLow, int limitHigh,
                             int position, bool ownFailsafe, int failsafe, bool legend) {
    MonitorBar bar;
    const LiveRect& U = layout.UpperZone;
    const LiveRect& Z = layout.LowerZone;
    const int yc = bx.top + bx.Height() / 2;
    // The range runs from the high limit's y down to the low limit's y and is not normalised.
    const LiveRect r{bx.left, MonitorBarY(limitHigh, bx), bx.right, MonitorBarY(limitLow, bx)};
    LiveRect p = Normalised({bx.left, yc, bx.right, MonitorBarY(position, bx)});
    // The position bar grows from the centre to the value and is at least 2 pixels tall.
    if (p.Height() < 2) p.bottom = p.top + 2;
    bar.Range = r;
    bar.Position = p;
    // A limit or position beyond the critical quarters turns a hatch upside down: it is left out.
    auto hatch = [&](LiveRect rect, MonitorHatchBackground background) {
        if (rect.top <= rect.bottom && rect.left <= rect.right) bar.Hatches.push_back({rect, background});
    };
    // Hatched on the face: the parts of each critical zone beyond the range.
    hatch({U.left, U.top, U.right, std::min(U.bottom, r.top)}, HATCH_ON_FACE);
    hatch({Z.left, std::max(Z.top, r.bottom), Z.right, Z.bottom}, HATCH_ON_FACE);
    // Hatched on the range colour: the range's parts inside a zone but beyond the position; the
    // legend hatches from the range's own top.
    hatch({r.left, legend ? r.top : std::min(U.bottom, r.top), r.right, std::min(U.bottom, p.top)}, HATCH_ON_RANGE);
    hatch({r.left, std::max(Z.top, p.top), r.right, std::max(Z.top, r.bottom)}, HATCH_ON_RANGE);
    // Hatched on the bar colour: the position bar's parts inside a zone.
    hatch({U.left, std::min(U.bottom, p.top), U.right, U.bottom}, HATCH_ON_BAR);
    hatch({Z.left, Z.top, Z.right, std::max(Z.top, p.bottom)}, HATCH_ON_BAR);
    if (ownFailsafe) {
        bar.HasFailsafe = true;
        bar.FailsafeY = MonitorBarY(failsafe, bx);
        // The failsafe lines reach a third of the bar's width inward from each side.
        bar.FailsafeLength = bx.Width() / 3;
    }
    return bar;
}

MonitorLabelColors ServoLabelColors(const LabelRecord& label, uint32_t windowColor, const int32_t* style) {
    const uint32_t text = label.Textcolor, background = label.Backgroundcolor;
    MonitorLabelColors c;
    // A text colour of 0 gives the window colour for the range; a background of 0xFFFFFF gives the
    // style's defaults for name and bar.
    c.Range = text == 0 ? windowColor : text;
    c.Name = background == 0xFFFFFF ? uint32_t(style[MON_SERVOTXTBGROUND]) : background;
    c.Bar = background == 0xFFFFFF ? uint32_t(style[MON_SERVO]) : background;
    return c;
}

MonitorLabelColors LegendLabelColors(uint32_t windowColor, const int32_t* style) {
    // The legend always shows the default colours, in the same order as the fields filled above.
    return {windowColor, uint32_t(style[MON_SERVOTXTBGROUND]), uint32_t(style[MON_SERVO])};
}

MonitorChannelColors ChannelLabelColors(const LabelRecord& label, uint32_t windowColor, const int32_t* style) {
    const uint32_t text = label.Textcolor, background = label.Backgroundcolor;
    // The same rules as for servo labels: channel colour from the text colour, bar colour from the
    // background.
    return {text == 0 ? windowColor : text, background == 0xFFFFFF ? uint32_t(style[MON_CHANNEL]) : background};
}

bool LabelBytesCache::Changed(const LabelRecord* labels, size_t count) {
    const size_t size = count * sizeof(LabelRecord);
    // A change in the record count resizes and zeroes the copy before comparing.
    if (m_Bytes.size() != size) m_Bytes.assign(size, 0);
    // Reports a change only when the bytes differ from the last copy, which is then updated.
    if (std::memcmp(m_Bytes.data(), labels, size) == 0) return false;
    std::memcpy(m_Bytes.data(), labels, size);
    return true;
}

int CouplingPhrase(uint8_t flags) {
    // Bits 0x10 and 0x20, which mark an own curve and an own failsafe elsewhere, are masked off:
    // 0x51 looks up key 0x41. A key not in the table gives 0.
    const uint8_t key = flags & 0xCF;
    for (const CouplingText& t : CouplingTexts)
        if (t.key == key) return t.phrase;
    return 0;
}

std::string MonitorCouplingText(uint8_t flags, const std::function<std::string(int)>& phrase,
                                const std::function<int(const std::string&)>& textWidth, int width) {
    const int id = CouplingPhrase(flags);
    if (id == 0) return {};
    const std::string full = phrase(id);
    // Texts of keys without bit 0x40 are never shortened.
    if ((flags & 0x40) == 0 || textWidth(full) <= width) return full;
    // The group letter comes from the low bits: group 2 gives 'C'.
    const char letter = static_cast<char>('A' + (flags & 0x0F));
    // Masters (bit 7) and members get different short phrases; when even the short form is too
    // wide, the letter alone is returned.
    const std::string shortName = Format(phrase((flags & 0x80) ? 90721 : 90722), letter);
    if (textWidth(shortName) <= width) return shortName;
    return std::string(1, letter);
}

// Any number outside 0..4 gives 0.
int GyroPhrase(int gyro) { return gyro >= 0 && gyro < 5 ? GyroIDs[gyro] : 0; }

// The last row with a matching kind is taken, the first row when none matches; a column outside
// 1..4 gives 0.
int MultiSwitchPhrase(uint8_t kind, int column) {
    const MsRow* row = &MS_StringID[0];
    for (const MsRow& r : MS_StringID)
        if (r.kind == kind) row = &r;
    return column >= 1 && column <= 4 ? row->phrases[column - 1] : 0;
}

int VoltagePhrase(const CVorlantaApp& app, int output) {
    const HardwareInfo* hw = app.RxTypeHardware();
    // Without hardware info, or with no servo voltage capability, a single phrase is used.
    if (!hw || hw->ServoVoltageCaps == 0) return 90303;
    const uint32_t hiLo = app.m_RxSetupData.ServoHiLo;
    // Bit output % 8 of ServoHiLo decides: output 10 reads bit 2.
    return (hiLo >> (output % 8)) & 1 ? 90302 : 90301;
}

MonitorCouplingFill CouplingFill(uint8_t flags) {
    // Bit 0x10 takes precedence; after it, no group bits or bit 7 means master.
    if (flags & 0x10) return COUPLING_OWN_CURVE;
    if ((flags & 0x4F) == 0 || (flags & 0x80)) return COUPLING_MASTER;
    return COUPLING_SLAVE;
}

MonitorInput ClassifyMonitorInput(const SetupData& setup, int servo, int slot) {
    MonitorInput in;
    const InputCurve slotValue = setup.ServoConfig[servo].Input[slot];
    in.Byte = slotValue.Input;
    // An empty slot (0xFF) is returned with the structure's defaults.
    if (in.Byte == 0xFF) return in;
    // Byte 0x10 is a fixed value, held in the slot's curve byte.
    if (in.Byte == 0x10) {
        in.Kind = MonitorInputKind::Fixed;
        in.Fixed = slotValue.Curve;
        return in;
    }
    if (!(in.Byte < 0x10 || (in.Byte >= 0x20 && in.Byte <= 0x2F))) {
        in.Kind = MonitorInputKind::Unknown;  // no such channel
        return in;
    }
    // Clearing bit 0x20 leaves channel 0..15 for both accepted byte ranges.
    in.Channel = in.Byte & ~0x20;
    const MSServoEntry e = setup.MSServoConfig[servo].Entry[slot];
    in.MsKind = e.Kind;
    in.MsModule = e.Byte1;
    in.MsIndex = e.Byte2;
    // A multiswitch entry of kind 0xFF means a plain channel.
    if (e.Kind == 0xFF) {
        in.Kind = MonitorInputKind::Channel;
    } else {
        // Two multiswitch modules exist; another number names nothing.
        in.Kind = e.Byte1 <= 1 ? MonitorInputKind::MultiSwitch : MonitorInputKind::Unknown;
    }
    return in;
}

int16_t MonitorInputValue(const MeasValueTable& values, const MonitorInput& in) {
    // A multiswitch with an index reads that switch; otherwise the channel's value is shown.
    if (in.Kind == MonitorInputKind::MultiSwitch && in.MsIndex != 0xFF)
        return values.GetLiveGyroValue(in.MsModule, in.MsIndex);
    return values.GetLiveChannelValue(in.Channel);
}

// 0xFF, used for no gyro, is not known.
bool IsKnownGyro(uint8_t gyro) { return gyro < 5; }

int16_t MonitorGyroValue(const MeasValueTable& values, int gyro) {
    if (gyro < 0 || gyro > 4) return 0;
    // Each gyro's row lies 16 keys after the previous one.
    const MeasValueRow* row = values.Row(static_cast<uint16_t>(0xE802 + 16 * gyro));
    if (!row->Value) return 0;
    int16_t v;
    // memcpy reads the two bytes without needing them aligned.
    std::memcpy(&v, row->Value, sizeof v);
    return v;
}

MonitorStatus MonitorStatusMessage(const CVorlantaApp& app, const ServoMatrixModel& matrix,
                                   const MonitorCellLayout& l, int cell, int x, int y) {
    auto P = [&](int id) { return app.Phrase(id); };
    // The legend has one fixed description wherever the mouse is.
    if (cell == kMonitorLegend) return {P(90101), true};
    if (cell < 0 || cell >= kMonitorServos) return {};
    const int n = cell;
    if (!matrix.IsOutputAvailable(n)) return {P(90100), true};

    // The text starts with the servo's number and stays unmarked until an element matches; found
    // appends to it and marks it.
    MonitorStatus s{Format(P(90000), n + 1), false};
    const SetupData& setup = app.m_RxSetupData;
    const ServoConfig sc = setup.ServoConfig[n];
    auto found = [&](const std::string& more) {
        s.Text += more;
        s.Found = true;
        return s;
    };

    bool assigned = false;
    for (const InputCurve& in : sc.Input) assigned = assigned || in.Input != 0xFF;
    // A servo without inputs is described as a whole, wherever the point is.
    if (!assigned) return found(P(90050));

    if (l.NameRect.Contains(x, y)) return found(Format(P(90001), matrix.GetServoName(n, false, true)));
    if (l.CouplingRect.Contains(x, y)) {
        // An unknown coupling byte is not described, and the tests go on to the next element.
        if (const int phrase = CouplingPhrase(sc.Flags))
            return found(Format(P(90004), P(phrase), (sc.Flags & 0x10) ? P(90205) : std::string()));
    }
    if (l.VoltageRect.Contains(x, y)) return found(Format(P(90005), P(VoltagePhrase(app, n))));
    if (l.FrameRateRect.Contains(x, y)) return found(Format(P(90006), (sc.FrameRate + 1) * 3));
    if (l.BarRect.Contains(x, y)) {
        const int p = app.GetLiveServoValue(n), lo = sc.LimitLow, hi = sc.LimitHigh;
        // Servo values count 1024 as 100%.
        return found(Format(P(90003), Percent(p, 1024), double(p), Percent(lo, 1024), double(lo), Percent(hi, 1024),
                            double(hi)));
    }
    for (int i = 0; i < 2; ++i) {
        if (!l.GyroRow[i].Contains(x, y)) continue;
        const uint8_t g = (i == 0 ? sc.GyroA : sc.GyroB).Gyro;
        // 0xFF means no gyro; another number above 4 is shown as unknown with its value.
        if (g == 0xFF) return found(P(90009));
        if (!IsKnownGyro(g)) return found(Format(P(kUnknownElementPhrase), int(g)));
        const int v = MonitorGyroValue(app, g);
        return found(Format(P(90008), P(GyroPhrase(g)), Percent(v, 1024), double(v)));
    }
    for (int k = 0; k < 5; ++k) {
        if (!l.InputRow[k].Contains(x, y)) continue;
        const MonitorInput in = ClassifyMonitorInput(setup, n, k);
        std::string text;
        switch (in.Kind) {
            case MonitorInputKind::None:
                return found(P(90011));
            case MonitorInputKind::Unknown:
                return found(Format(P(kUnknownElementPhrase), int(in.Byte)));
            case MonitorInputKind::Fixed:
                // Fixed values and channels count 2048 as 100%.
                return found(Format(P(90012), Percent(in.Fixed, 2048), double(in.Fixed)));
            case MonitorInputKind::Channel: {
                const int v = app.GetLiveChannelValue(in.Channel);
                text = Format(P(90010), matrix.GetChannelName(in.Channel, false, true), Percent(v, 2048), double(v));
                break;
            }
            case MonitorInputKind::MultiSwitch:
                // A multiswitch with an index describes that one switch; without one, all eight
                // values of the module are listed.
                if (in.MsIndex != 0xFF) {
                    const std::string name = Format(P(MultiSwitchPhrase(in.MsKind, 3 + in.MsModule)), in.MsIndex + 1);
                    const int v = app.GetLiveGyroValue(in.MsModule, in.MsIndex);
                    text = Format(P(90010), name, Percent(v, 2048), double(v));
                } else {
                    const std::string name = P(MultiSwitchPhrase(in.MsKind, 1 + in.MsModule));
                    double v[8];
                    for (int j = 0; j < 8; ++j) v[j] = app.GetLiveGyroValue(in.MsModule, j);
                    auto pc = [&](int j) { return v[j] * 100.0 / 2048; };
                    text = Format(P(90013), name, pc(0), pc(1), pc(2), pc(3), pc(4), pc(5), pc(6), pc(7), v[0], v[1],
                                  v[2], v[3], v[4], v[5], v[6], v[7]);
                }
                break;
        }
        // Only channel and multiswitch inputs get here. The servo's own failsafe is shown in place
        // of the channel's.
        if (sc.Flags & 0x20) {
            text += Format(P(90503), Percent(sc.Failsafe, 1024), double(sc.Failsafe));
        } else {
            const int f = app.m_RxDynamicData.FailSafeValues[in.Channel];
            switch (FailsafeTypeOf(setup.FailSafeType[in.Channel])) {
                case kFailsafeHold: text += P(90501); break;
                case kFailsafeOff: text += Format(P(90502), Percent(f, 2048), double(f)); break;
                default: text += Format(P(90500), Percent(f, 2048), double(f)); break;
            }
        }
        return found(text);
    }
    // A point on no element keeps just the servo number, unmarked, so the caller shows the arrow
    // cursor.
    return s;
}
