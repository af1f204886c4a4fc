/*
 * Turns the navigation log into the geometry of the 2D plot view. It packs and repairs the
 * per-plot settings and the plot order, which are kept as one binary profile value. It maps
 * scroll, zoom and drag input onto a time window in milliseconds centred on position, and lays out
 * the time grid and its labels. Curves are sampled through the caller's sampleAt, one NavSample
 * per second k = t / 1000. CurveReader interpolates a value between its sub-samples, and WalkCurve
 * steps through the window with it while folding the window's extremes from the same seconds.
 * ComputePlotCurves applies the range mode, unit grouping and symmetry only after every curve has
 * been read.
 */
#include "nav/navplot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "nav/navnumbers.h"
#include "nav/navsamplelist.h"
#include "platform/bytes.h"
#include "platform/format.h"

namespace {

// Grid spacings in milliseconds, in ascending order from 1 ms up to 180000000 ms. RasterStep takes
// the first one that is wide enough, so the order matters.
constexpr int64_t kRasterSteps[] = {1,       2,       5,       10,      20,       50,       100,      200,     500,
                                    1000,    2000,    5000,    10000,   20000,    30000,    60000,    120000,  300000,
                                    600000,  1200000, 1800000, 3600000, 7200000,  18000000, 36000000, 72000000, 180000000};

// Pixels kept free below the plot for the time labels, as ComputePlotArea subtracts them from the
// bottom.
constexpr int kTimeLabelHeight = 16;
// Least number of pixels between two time labels, and between a label and the raster text.
constexpr int kLabelGap = 10;

}  // namespace

// Layout of one settings block: the Shown flags from byte 0, RangeMode as u32 at 108, GroupByUnit
// at byte 112, Symmetric at byte 113, and LineWidth as u32 at 116.
void ReadPlotSettings(const uint8_t* b, PlotSettings& out) {
    std::memcpy(out.Shown, b, kNavValueCount);
    out.RangeMode = GetU32LE(b + 108);
    out.GroupByUnit = b[112];
    out.Symmetric = b[113];
    out.LineWidth = GetU32LE(b + 116);
    // A stored mode or width above 2 falls back to 0, so later code only ever sees 0..2.
    if (out.RangeMode > 2) out.RangeMode = 0;
    if (out.LineWidth > 2) out.LineWidth = 0;
}

void WritePlotSettings(const PlotSettings& in, uint8_t* b) {
    // Zeroing first leaves every byte that no field writes (such as 114 and 115) at 0, so the same
    // settings always give the same bytes.
    std::memset(b, 0, kPlotSettingsSize);
    std::memcpy(b, in.Shown, kNavValueCount);
    PutU32LE(b + 108, in.RangeMode);
    b[112] = in.GroupByUnit;
    b[113] = in.Symmetric;
    PutU32LE(b + 116, in.LineWidth);
}

// Returns the slot that holds plot, or -1 when plot is not in the order.
int PlotOrder::FindOrderSlot(int plot) const {
    for (int s = 0; s < kPlotCount; ++s)
        if (entry[s] == plot) return s;
    return -1;
}

// Lowest plot number that appears in no slot, or -1 when every plot is used.
int PlotOrder::FindFreePlot() const {
    for (int p = 0; p < kPlotCount; ++p)
        if (FindOrderSlot(p) < 0) return p;
    return -1;
}

// Counts the used slots from the front up to the first -1.
int PlotOrder::UsedSlots() const {
    int n = 0;
    while (n < kPlotCount && entry[n] != -1) ++n;
    return n;
}

// Puts the lowest free plot next to plot, in plot's own slot when above and in the slot after it
// otherwise, and shifts the later slots down by one. Example: for {0, 2, -1, ...}, InsertPlot(2,
// true) gives {0, 1, 2, -1, ...} and returns 1. The result is -1 when plot is absent or no plot is
// free.
int PlotOrder::InsertPlot(int plot, bool above) {
    const int at = FindOrderSlot(plot);
    if (at < 0) return -1;
    const int s = above ? at : at + 1;
    const int f = FindFreePlot();
    if (s < 0 || s >= kPlotCount || f < 0) return -1;
    // The shift drops whatever sits in the last slot.
    for (int i = kPlotCount - 1; i > s; --i) entry[i] = entry[i - 1];
    entry[s] = f;
    return f;
}

bool PlotOrder::RemovePlot(int plot) {
    const int at = FindOrderSlot(plot);
    // Refuses when slot 1 is empty, so the last plot left can never be removed.
    if (at < 0 || entry[1] == -1) return false;
    for (int i = at; i < kPlotCount - 1; ++i) entry[i] = entry[i + 1];
    // The freed last slot becomes -1.
    entry[kPlotCount - 1] = -1;
    return true;
}

// The value holds kPlotCount settings blocks followed by kPlotCount u32 order entries. A value of
// the wrong size returns false and leaves settings and order untouched.
bool Read2DConf(const std::vector<uint8_t>& value, std::array<PlotSettings, kPlotCount>& settings, PlotOrder& order) {
    if (value.size() != k2DConfSize) return false;
    for (int i = 0; i < kPlotCount; ++i) ReadPlotSettings(value.data() + i * kPlotSettingsSize, settings[i]);
    PlotOrder repaired;
    int used = 0;
    for (int s = 0; s < kPlotCount; ++s) {
        const int32_t plot = static_cast<int32_t>(GetU32LE(value.data() + kPlotCount * kPlotSettingsSize + 4 * s));
        // Out-of-range and repeated plot numbers are skipped, and the valid ones are packed to the
        // front in their stored order.
        if (plot < 0 || plot >= kPlotCount || repaired.FindOrderSlot(plot) >= 0) continue;
        repaired.entry[used++] = plot;
    }
    // An order with no valid entry falls back to plot 0 alone, so at least one plot is always
    // shown.
    if (repaired.entry[0] == -1) repaired.entry[0] = 0;
    order = repaired;
    return true;
}

std::vector<uint8_t> Write2DConf(const std::array<PlotSettings, kPlotCount>& settings, const PlotOrder& order) {
    std::vector<uint8_t> value(k2DConfSize);
    for (int i = 0; i < kPlotCount; ++i) WritePlotSettings(settings[i], value.data() + i * kPlotSettingsSize);
    for (int s = 0; s < kPlotCount; ++s)
        PutU32LE(value.data() + kPlotCount * kPlotSettingsSize + 4 * s, static_cast<uint32_t>(order.entry[s]));
    return value;
}

// Returns the first kMaxPlotValues shown and plottable values in index order, and clears the Shown
// flag of any later ones. A shown value that is not plottable keeps its flag but is not returned.
std::vector<int> ApplyTenValueRule(PlotSettings& settings) {
    std::vector<int> shown;
    for (int i = 0; i < kNavValueCount; ++i) {
        if (!settings.Shown[i] || !IsNavValuePlottable(i)) continue;
        if (static_cast<int>(shown.size()) < kMaxPlotValues) shown.push_back(i);
        else settings.Shown[i] = 0;
    }
    return shown;
}

PlotArea ComputePlotArea(int left, int top, int right, int bottom, int n, int leftMargin, int rightMargin) {
    // The left margin applies once there is at least one curve, and the right margin only from six
    // curves on. The bottom always gives up kTimeLabelHeight. Example: left 0, right 800, n 6,
    // margins 50 and 40 give x 50..760.
    return {n >= 1 ? left + leftMargin : left, n >= 6 ? right - rightMargin : right, top, bottom - kTimeLabelHeight};
}

// p is the position and e the end, both in ms, and the thumb is in seconds. A line moves a tenth
// of the window, at least 1 ms and never past 0 or e. Example: window 60000 at p 3000 with
// LineBack gives step -3000. It returns false when the move would go past the bound already
// reached.
bool TimeScrollStep(ScrollAction action, int64_t p, uint32_t w, int64_t e, int64_t thumb, int64_t& step) {
    const int64_t window = w;
    switch (action) {
    case ScrollAction::LineBack:
        if (p < 1) return false;
        step = -std::max<int64_t>(1, std::min(window / 10, p));
        return true;
    case ScrollAction::LineForward:
        if (p >= e) return false;
        step = std::max<int64_t>(1, std::min(window / 10, e - p));
        return true;
    case ScrollAction::PageBack:
        if (p < 1) return false;
        step = -std::min(window, p);
        return true;
    case ScrollAction::PageForward:
        if (p >= e) return false;
        step = std::min(window, e - p);
        return true;
    case ScrollAction::Thumb:
        step = thumb * 1000 - p;
        return true;
    }
    return false;
}

// The same rules as TimeScrollStep in pixels. The range is content minus client, a line is a
// hundredth of that range (at least 1), and a page is the client size.
bool PageScrollStep(ScrollAction action, int content, int client, int o, int thumb, int& step) {
    const int r = content - client;
    switch (action) {
    case ScrollAction::LineBack:
        if (o < 1) return false;
        step = -std::max(1, std::min(r / 100, o));
        return true;
    case ScrollAction::LineForward:
        if (o >= r) return false;
        step = std::max(1, std::min(r / 100, r - o));
        return true;
    case ScrollAction::PageBack:
        if (o < 1) return false;
        step = -std::min(client, o);
        return true;
    case ScrollAction::PageForward:
        if (o >= r) return false;
        step = std::min(client, r - o);
        return true;
    case ScrollAction::Thumb:
        step = thumb - o;
        return true;
    }
    return false;
}

uint32_t ZoomIn(uint32_t window) {
    // The window divides by 1.5, truncated, and never drops below 10 ms. Example: 60000 gives
    // 40000, and 14 gives 10.
    const uint32_t w = static_cast<uint32_t>(window / 1.5);
    return w < 10 ? 10 : w;
}

// The inverse of ZoomIn: 40000 gives 60000.
uint32_t ZoomOut(uint32_t window) { return NavTruncTo<uint32_t>(window * 1.5); }

int32_t DragPosition(uint32_t window, int startX, int x, int plotWidth, int32_t startPosition) {
    if (plotWidth <= 0) return startPosition;
    // The drag distance is scaled from pixels to window milliseconds, and dragging to the left
    // moves the position later. Example: window 60000, plot width 600, drag from x 300 to x 200
    // gives +10000.
    const int64_t moved = NavTruncTo<int64_t>(static_cast<double>(window) * (startX - x) / plotWidth);
    return static_cast<int32_t>(std::clamp<int64_t>(moved + startPosition, 0, std::numeric_limits<int32_t>::max()));
}

// Picks the first spacing of at least 30 pixels' worth of milliseconds. Example: window 60000 over
// 600 px is 100 ms per pixel, so the step must be at least 3000, giving 5000. The result is 0 when
// the width is not positive or no spacing is wide enough.
int64_t RasterStep(uint32_t window, int width) {
    if (width <= 0) return 0;
    // This is integer division, so a window narrower than the width gives 0 ms per pixel and the 1
    // ms step.
    const int64_t msPerPixel = window / static_cast<uint32_t>(width);
    for (int64_t s : kRasterSteps)
        if (s >= msPerPixel * 30) return s;
    return 0;
}

std::string RasterText(int64_t s, const NavValueText& texts) {
    const double v = static_cast<double>(s);
    if (s <= 0) return {};
    // Steps under 100 are shown as they are. Longer steps are divided by 1000, 60000 or 3600000 to
    // match their phrase, for example 500 becomes "0.5" and 120000 becomes "2".
    if (s < 100) return Format("%1.0f %s", v, texts.Phrase(80601));
    if (s < 1000) return Format("%1.1f %s", v / 1000, texts.Phrase(80602));
    if (s < 60000) return Format("%1.0f %s", v / 1000, texts.Phrase(80602));
    if (s < 3600000) return Format("%1.0f %s", v / 60000, texts.Phrase(80603));
    return Format("%1.0f %s", v / 3600000, texts.Phrase(80604));
}

std::string TimeLabelText(int64_t t, const NavValueText& texts) {
    // Phrase 4 receives minutes, seconds and milliseconds, and the minutes do not wrap at 60.
    // Example: 125300 gives 2, 5, 300.
    return Format(texts.Phrase(4), static_cast<int>(t / 60000), static_cast<int>((t / 1000) % 60),
                  static_cast<int>(t % 1000));
}

// The cursor line sits at the plot's centre, and the lines step outward from it by the raster step
// on both sides. Label placement is greedy from the centre outward, with each side keeping
// kLabelGap from the previous label on that side. textWidth gives the pixel width of a time's
// label.
std::vector<PlotGridLine> ComputeTimeGrid(const PlotArea& a, int32_t position, uint32_t window, int rasterRight,
                                          const std::function<int(int64_t)>& textWidth) {
    std::vector<PlotGridLine> lines;
    const int64_t step = RasterStep(window, a.Width());
    if (step == 0 || window == 0) return lines;
    const double centre = (a.xLeft + a.xRight) / 2.0;
    // Maps an offset in ms from the cursor to a pixel, with the whole window spanning the plot
    // width.
    auto xOf = [&](int64_t d) { return NavToInt(centre + static_cast<double>(a.Width()) * d / window); };
    int lastLeft = a.xRight, lastRight = a.xLeft;
    // A label fits on its side when its time is shown and it keeps apart from the last one.
    auto tryLabel = [&](PlotGridLine& line, bool leftSide) {
        // Negative times, which lie before the stretch start, get a line but no label.
        if (line.timeMs < 0) return;
        const int width = textWidth(line.timeMs);
        const int left = line.x - width / 2, right = left + width;
        // A label never starts at the plot's left edge or within kLabelGap of the raster text's
        // right end.
        if (left <= a.xLeft || left <= rasterRight + kLabelGap) return;
        if (leftSide ? right + kLabelGap >= lastLeft : left <= lastRight + kLabelGap) return;
        line.label = true;
        line.labelLeft = left;
        // The cursor's label bounds both sides.
        if (leftSide || line.cursor) lastLeft = left;
        if (!leftSide || line.cursor) lastRight = right;
    };
    // Each pass adds the left line at -d and then the right line at +d, which alternates the sides
    // so that labels nearer the cursor claim space first. The count is capped at 100000 passes.
    for (int64_t j = 0; j < 100000; ++j) {
        const int64_t d = j * step;
        const int xl = xOf(-d), xr = xOf(d);
        if (xl > a.xLeft) {
            PlotGridLine line{xl, j == 0, false, position - d, 0};
            tryLabel(line, true);
            // The cursor line tries the left side first and falls back to the right side.
            if (j == 0 && !line.label) tryLabel(line, false);
            lines.push_back(line);
        }
        // The walk ends once a right-hand line would reach the plot's right edge.
        if (xr >= a.xRight) break;
        // For j 0 the right line would coincide with the cursor line.
        if (j > 0) {
            PlotGridLine line{xr, false, false, position + d, 0};
            tryLabel(line, false);
            lines.push_back(line);
        }
    }
    return lines;
}

int PlotY(double v, double min, double max, const PlotArea& a) {
    // min maps to the bottom and max to the top. Example: top 10, bottom 110, range 0..50 and v 25
    // give y 60.
    const double y = a.yBottom + static_cast<double>(a.yTop - a.yBottom) * (v - min) / (max - min);
    // A NaN value, an infinite range or an empty range all give the top edge.
    if (!std::isfinite(y) || !std::isfinite(max - min) || max == min) return a.yTop;
    return std::clamp(static_cast<int>(y), a.yTop, a.yBottom);
}

namespace {

// Reads a value at any instant exactly as the list's FormatValueAt does (interpolated between
// the grid points around it, the offset moved to the next one), from a second's sub-samples
// decoded once for all its instants.
class CurveReader {
public:
    // A value that is not plottable is read by the list itself. Otherwise 1-ms sub-samples are
    // preferred over 50-ms ones, with the bare second value as the last resort.
    CurveReader(const NavSampleList& list, int index)
        : m_list(list),
          m_index(index),
          m_slot(FindSubSampleSlot(index)),
          m_oneMs(FindSubSampleSlot1ms(index) >= 0),
          m_plain(!IsNavValuePlottable(index)) {}

    // Returns 1 for a usable value, 2 when a grid point the instant needs is NaN, and whatever
    // FormatValueAt returns for a plain value. The walk stops on 0. offset comes back as the next
    // grid point, which is 1000 when that point lies in the next second.
    int Read(const NavSample* s, int32_t& offset, double& value) {
        if (m_plain) return m_list.FormatValueAt(m_index, s, offset, true, value);
        // The sub-sample array is fetched only when the second changes.
        if (s != m_sample) {
            m_sample = s;
            m_sub = Sub(s);
            m_haveNext = false;
        }
        const int32_t at = std::clamp(offset, 0, 999);
        int32_t t0 = 0, t1 = 1000;
        double a, b;
        if (m_oneMs) {
            t0 = at;
            t1 = at + 1;
            a = m_sub[at];
            // The last 1-ms point takes the next second's first point as its neighbour, or repeats
            // itself when no next second exists.
            b = t1 < kSubSamples1ms ? m_sub[t1] : s->next ? NextFirst() : m_sub[kSubSamples1ms - 1];
        } else if (m_slot >= 0) {
            // Snaps to the 50-ms grid. Example: at 120 gives t0 100 and t1 150, so the value is
            // (30a + 20b) / 50.
            t0 = at / 50 * 50;
            t1 = t0 + 50;
            const int i = t0 / 50;
            a = m_sub[i];
            b = t1 < 1000 ? m_sub[i + 1] : s->next ? NextFirst() : m_sub[i];
        } else {
            a = s->value(m_index);
            b = s->next ? s->next->value(m_index) : a;
        }
        const int32_t d0 = at - t0, d1 = t1 - at;
        // An instant on its grid point takes that point exactly, so the 1-ms case always returns
        // a.
        if (d0 == 0 || d0 + d1 == 0) value = a;
        else if (d1 == 0) value = b;
        else value = (d1 * a + d0 * b) / (d0 + d1);
        offset = t1;
        const bool aPresent = !std::isnan(a), bPresent = !std::isnan(b);
        // A value is usable when the grid point it rests on is present, or when both ends of its
        // interpolation are present.
        if ((d0 == 0 && aPresent) || (d1 == 0 && bPresent) || (aPresent && bPresent)) return 1;
        return 2;
    }

private:
    const double* Sub(const NavSample* s) const {
        if (m_oneMs) return s->sub1ms();
        return m_slot >= 0 ? s->sub50ms(m_slot) : nullptr;
    }
    // The next second's first sub-sample; read when an instant needs it, after which this
    // second's array is fetched again (a read may move the decoded arrays).
    double NextFirst() {
        if (!m_haveNext) {
            m_next = Sub(m_sample->next)[0];
            m_sub = Sub(m_sample);
            m_haveNext = true;
        }
        return m_next;
    }

    // m_sample and m_sub cache the second being read, and m_next caches the next second's first
    // sub-sample until the second changes.
    const NavSampleList& m_list;
    const int m_index, m_slot;
    const bool m_oneMs, m_plain;
    const NavSample* m_sample = nullptr;
    const double* m_sub = nullptr;
    bool m_haveNext = false;
    double m_next = 0;
};

}  // namespace

namespace {

// Reads the curve's points in time order, each through emit(x, value, startsPiece).
template <class Emit>
void WalkCurve(const NavSampleList& list, const std::function<const NavSample*(int64_t)>& sampleAt, int index,
               int32_t position, uint32_t window, const PlotArea& a, CurveExtremes* extremes, Emit&& emit) {
    // The extremes take each second of their window in before the curve reads it, so that
    // its sub-samples are decoded once for both.
    int64_t foldNext = 0, foldFirst = 0, foldLast = -1;
    // The extremes' bounds are clamped to 0 and converted to the whole seconds they cover, and min
    // and max start as NaN.
    if (extremes) {
        extremes->min = extremes->max = std::numeric_limits<double>::quiet_NaN();
        extremes->fromMs = std::max<int64_t>(extremes->fromMs, 0);
        extremes->toMs = std::max<int64_t>(extremes->toMs, 0);
        foldNext = foldFirst = extremes->fromMs / 1000;
        foldLast = extremes->toMs / 1000;
    }
    // Folds every pending second up to k that still lies in the extremes window. The first and
    // last seconds fold only their part of the window. A missing second ends folding for good.
    auto foldUpTo = [&](int64_t k) {
        for (; foldNext <= std::min(k, foldLast); ++foldNext) {
            const NavSample* s = sampleAt(foldNext);
            if (!s) {
                foldNext = foldLast + 1;
                break;
            }
            const int start = foldNext == foldFirst ? static_cast<int>(extremes->fromMs % 1000) : 0;
            const int end = foldNext == foldLast ? static_cast<int>(extremes->toMs % 1000) : 1000;
            NavSampleList::FoldWindowPart(*s, index, start, end, extremes->min, extremes->max);
        }
    };
    if (a.Width() > 0 && window != 0 && !list.Empty() && list.NavSampleCount() != 0) {
        CurveReader reader(list, index);
        // The window runs from t0 = position - window / 2 for window ms.
        const int64_t t0 = static_cast<int64_t>(position) - window / 2;
        const int64_t end = t0 + window;
        // Gives about 20 evaluations per pixel. Example: window 60000 at 600 px gives dt 5.
        const int64_t dt = window / (static_cast<int64_t>(a.Width()) * 20);
        int64_t evaluation = std::max<int64_t>(t0, 0), previous = -100000;
        bool pieceOpen = false;
        const NavSample* sample = nullptr;
        int64_t sampleNumber = -1;
        for (bool last = false; !last;) {
            // Moves to the next grid point the reader reported, or by at least dt when that point
            // is nearer. The final step is clamped to the window's end.
            int64_t t = std::max(evaluation, previous + dt);
            if (t > end) {
                t = end;
                last = true;
            }
            if (t < 0) break;
            const int64_t k = t / 1000;
            // The sample is looked up, and the extremes folded, only once per second.
            if (k != sampleNumber) {
                foldUpTo(k);
                sample = sampleAt(k);
                sampleNumber = k;
            }
            const NavSample* s = sample;
            if (!s) break;
            int32_t offset = static_cast<int32_t>(t % 1000);
            double v = 0;
            const int r = reader.Read(s, offset, v);
            if (r == 0) break;
            evaluation = k * 1000 + offset;
            previous = t;
            // A gap closes the current piece, so the next usable point starts a new one instead of
            // being joined across the gap.
            if (r == 2) {
                pieceOpen = false;
                continue;
            }
            const int x = NavToInt(a.xLeft + static_cast<double>(a.Width()) * (t - t0) / window);
            emit(x, v, !pieceOpen);
            pieceOpen = true;
        }
    }
    if (extremes) {
        // Seconds of the extremes window that the curve walk never reached, for example after a
        // missing sample, are folded here before the extremes are settled.
        foldUpTo(foldLast);
        NavSampleList::SettleWindowExtremes(extremes->min, extremes->max);
    }
}

}  // namespace

void ComputeCurve(const NavSampleList& list, const std::function<const NavSample*(int64_t)>& sampleAt, int index,
                  int32_t position, uint32_t window, const PlotArea& a, double min, double max,
                  std::vector<CurvePoint>& points) {
    points.clear();
    // The capacity matches WalkCurve's roughly 20 points per pixel, plus the two end points.
    points.reserve(static_cast<size_t>(std::max(a.Width(), 0)) * 20 + 2);
    WalkCurve(list, sampleAt, index, position, window, a, nullptr,
              [&](int x, double v, bool starts) { points.push_back({x, PlotY(v, min, max, a), starts}); });
}

// Collapses the walk to one entry per pixel column. Each entry starts with the first value in all
// four fields, after which later points in the same column widen min and max and replace last.
void ComputeCurveColumns(const NavSampleList& list, const std::function<const NavSample*(int64_t)>& sampleAt,
                         int index, int32_t position, uint32_t window, const PlotArea& a,
                         std::vector<CurveColumnValues>& columns, CurveExtremes* extremes) {
    columns.clear();
    WalkCurve(list, sampleAt, index, position, window, a, extremes, [&](int x, double v, bool starts) {
        // A point that starts a piece always opens a new column, even at the same x, so no column
        // spans a gap.
        if (starts || columns.empty() || columns.back().x != x) {
            columns.push_back({x, v, v, v, v, starts});
            return;
        }
        CurveColumnValues& c = columns.back();
        c.min = std::min(c.min, v);
        c.max = std::max(c.max, v);
        c.last = v;
    });
}

void ComputePlotCurves(const NavSampleList& list, const std::function<const NavSample*(int64_t)>& sampleAt,
                       const PlotSettings& settings, const std::vector<int>& shown, int32_t position,
                       uint32_t window, const PlotArea& area, std::vector<PlotCurve>& curves) {
    curves.resize(shown.size());
    double mins[kNavValueCount] = {}, maxs[kNavValueCount] = {};
    // Every curve is read before any range is final: the ranges (grouped, symmetric) need all
    // the extremes, and the window's extremes come from the curves' own walk.
    for (size_t k = 0; k < shown.size(); ++k) {
        const int index = shown[k];
        // Only range mode 0 takes the extremes of the visible window, position ± window / 2. In
        // modes 1 and 2 the zeros written below are overwritten.
        CurveExtremes extremes{int64_t(position) - window / 2, int64_t(position) + window / 2, 0, 0};
        curves[k].index = index;
        ComputeCurveColumns(list, sampleAt, index, position, window, area, curves[k].columns,
                            settings.RangeMode == 0 ? &extremes : nullptr);
        mins[index] = extremes.min;
        maxs[index] = extremes.max;
    }
    if (settings.RangeMode != 0) {
        // Mode 1 uses the list's minimum and maximum values, and mode 2 its possible ones.
        const NavSampleData& lo = settings.RangeMode == 1 ? list.NavMinValues() : list.NavPossibleMinValues();
        const NavSampleData& hi = settings.RangeMode == 1 ? list.NavMaxValues() : list.NavPossibleMaxValues();
        std::copy(std::begin(lo.value), std::end(lo.value), mins);
        std::copy(std::begin(hi.value), std::end(hi.value), maxs);
    }
    // Grouping comes before symmetry, so symmetry works on the merged ranges.
    if (settings.GroupByUnit) NavSampleList::MergeUnitGroupRanges(mins, maxs, settings.Shown);
    if (settings.Symmetric) NavSampleList::MakeSymmetricRanges(mins, maxs);
    for (PlotCurve& curve : curves) {
        curve.min = mins[curve.index];
        curve.max = maxs[curve.index];
    }
}

// Fills the range of every value, whether shown or not, from the list: its possible values in mode
// 2 and its minimum and maximum values otherwise. Each pair is settled before grouping and
// symmetry are applied.
void PlotRangeBounds(const NavSampleList& list, const PlotSettings& settings, double* mins, double* maxs) {
    const NavSampleData& lo = settings.RangeMode == 2 ? list.NavPossibleMinValues() : list.NavMinValues();
    const NavSampleData& hi = settings.RangeMode == 2 ? list.NavPossibleMaxValues() : list.NavMaxValues();
    for (int i = 0; i < kNavValueCount; ++i) {
        mins[i] = lo.value[i];
        maxs[i] = hi.value[i];
        NavSampleList::SettleWindowExtremes(mins[i], maxs[i]);
    }
    if (settings.GroupByUnit) NavSampleList::MergeUnitGroupRanges(mins, maxs, settings.Shown);
    if (settings.Symmetric) NavSampleList::MakeSymmetricRanges(mins, maxs);
}
