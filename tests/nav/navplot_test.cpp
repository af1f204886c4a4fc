// The 2D plots' rules: the order table and its stored form, the ten-value rule, margins,
// scrolling, zooming, the time grid and the points of a curve.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "nav/navplot.h"
#include "nav/navsamplelist.h"
#include "nav/navtestutil.h"
#include "platform/bytes.h"

using namespace navtest;

namespace {

// Lists the plot numbers of the used slots in display order, skipping -1 for an empty slot.
std::vector<int32_t> Used(const PlotOrder& order) {
    std::vector<int32_t> used;
    for (int32_t p : order.entry)
        if (p != -1) used.push_back(p);
    return used;
}

// Builds a zeroed 2D configuration of k2DConfSize bytes whose order table starts at byte 3840: one
// little-endian 32-bit plot number per slot, -1 past the given list.
std::vector<uint8_t> Conf(const std::vector<int32_t>& order) {
    std::vector<uint8_t> value(k2DConfSize, 0);
    for (int s = 0; s < kPlotCount; ++s)
        PutU32LE(value.data() + 3840 + 4 * s, uint32_t(s < int(order.size()) ? order[s] : -1));
    return value;
}

}  // namespace

TEST(NavPlot, OrderInsertAndRemove) {
    PlotOrder order;
    order.entry[0] = 0;
    // Inserting after plot 0 takes the lowest free plot number, 1, and places it behind 0;
    // inserting before takes 2 and places it in front.
    EXPECT_EQ(order.InsertPlot(0, false), 1);
    EXPECT_EQ(Used(order), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(order.InsertPlot(0, true), 2);
    EXPECT_EQ(Used(order), (std::vector<int32_t>{2, 0, 1}));
    EXPECT_TRUE(order.RemovePlot(0));
    EXPECT_EQ(Used(order), (std::vector<int32_t>{2, 1}));
    // An anchor plot not in the order gives -1.
    EXPECT_EQ(order.InsertPlot(7, true), -1);  // plot 7 is shown nowhere
    EXPECT_TRUE(order.RemovePlot(1));
    EXPECT_FALSE(order.RemovePlot(2));  // the last plot stays
    // Adding kPlotCount - 1 plots after plot 2 fills every slot, so no free plot is left and a
    // further insert fails.
    for (int i = 0; i < kPlotCount - 1; ++i) order.InsertPlot(2, false);
    EXPECT_EQ(order.FindFreePlot(), -1);
    EXPECT_EQ(order.InsertPlot(2, false), -1);
}

TEST(NavPlot, StoredConfigurationIsRepaired) {
    struct Case {
        const char* name;
        std::vector<int32_t> stored, used;
    };
    // An empty table keeps plot 0 in the first slot; numbers out of range and repeats are dropped
    // and gaps close up, keeping the remaining order.
    const Case cases[] = {
        {"compact", {2, 0, 1}, {2, 0, 1}},
        {"first slot empty", {}, {0}},
        {"out of range and repeated", {5, 40, -7, 5, 3}, {5, 3}},
        {"gaps", {-1, 4, -1, 6}, {4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<PlotSettings, kPlotCount> settings;
        PlotOrder order;
        // A full-size value reads successfully even when its order needs repair.
        ASSERT_TRUE(Read2DConf(Conf(c.stored), settings, order));
        EXPECT_EQ(Used(order), c.used);
    }
    // Each plot's settings take 120 bytes starting at its number times 120: Shown bytes at the
    // start, RangeMode at 108 and LineWidth at 116.
    std::vector<uint8_t> value = Conf({1});
    value[120 + 5] = 1;
    PutU32LE(value.data() + 120 + 108, 2);
    PutU32LE(value.data() + 120 + 116, 2);
    PutU32LE(value.data() + 240 + 108, 7);  // no such range mode
    PutU32LE(value.data() + 240 + 116, 1000);
    std::array<PlotSettings, kPlotCount> settings;
    PlotOrder order;
    ASSERT_TRUE(Read2DConf(value, settings, order));
    EXPECT_EQ(settings[1].Shown[5], 1);
    EXPECT_EQ(settings[1].RangeMode, 2u);
    EXPECT_EQ(settings[1].LineWidth, 2u);
    // Plot 2's range mode 7 and width 1000 read as 0, while plot 1's values of 2 are kept.
    EXPECT_EQ(settings[2].RangeMode, 0u);
    EXPECT_EQ(settings[2].LineWidth, 0u);
    // With plot 2's bad fields zeroed, writing must give back the same bytes, so the read lost
    // nothing else.
    PutU32LE(value.data() + 240 + 108, 0);
    PutU32LE(value.data() + 240 + 116, 0);
    EXPECT_EQ(Write2DConf(settings, order), value);

    order.entry.fill(3);
    // A 3840-byte value has the settings but no order table; it is refused and the order keeps its
    // old entries.
    EXPECT_FALSE(Read2DConf(std::vector<uint8_t>(3840, 0), settings, order));  // settings without order
    EXPECT_EQ(order.entry[1], 3);
}

TEST(NavPlot, TenValuesMarginsZoomAndDrag) {
    PlotSettings s;
    s.Shown[0] = 1;  // not plottable
    for (int i = 2; i <= 13; ++i) s.Shown[i] = 1;
    // Of the twelve shown values 2 to 13, the first ten stay and are returned; 12 and 13 are
    // switched off.
    EXPECT_EQ(ApplyTenValueRule(s), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(s.Shown[12] + s.Shown[13], 0);

    struct Margin {
        int n, xLeft, xRight;
    };
    // No shown value gives no margins; one to five values add a 48-pixel left margin and six to
    // ten a right one as well, with the bottom at 84 in every case.
    for (const Margin& m : {Margin{0, 0, 300}, Margin{1, 48, 300}, Margin{5, 48, 300}, Margin{6, 48, 252}, Margin{10, 48, 252}}) {
        const PlotArea a = ComputePlotArea(0, 0, 300, 100, m.n);
        EXPECT_EQ(a.xLeft, m.xLeft) << m.n;
        EXPECT_EQ(a.xRight, m.xRight) << m.n;
        EXPECT_EQ(a.yBottom, 84);
    }

    // Zooming in stops at a 10 ms window.
    EXPECT_EQ(ZoomIn(14), 10u);
    EXPECT_EQ(ZoomIn(10), 10u);
    // Zooming out multiplies by 1.5, here 640000 to 960000, and saturates at the largest uint32_t
    // instead of wrapping.
    EXPECT_EQ(ZoomOut(640000), 960000u);
    EXPECT_EQ(ZoomOut(4000000000u), std::numeric_limits<uint32_t>::max());

    // A 50-pixel drag over a 200-pixel plot moves a quarter of the 640000 window: 320000 - 160000
    // = 160000 to the right, 320000 + 160000 to the left.
    EXPECT_EQ(DragPosition(640000, 100, 150, 200, 320000), 160000);  // to the right: earlier
    EXPECT_EQ(DragPosition(640000, 100, 50, 200, 320000), 480000);
    // An 800-pixel drag would go below 0 and stops at 0.
    EXPECT_EQ(DragPosition(640000, 100, 900, 200, 320000), 0);
    EXPECT_EQ(DragPosition(640000, 100, 50, 0, 320000), 320000);  // no width: no move
}

TEST(NavPlot, ScrollSteps) {
    struct Case {
        ScrollAction action;
        int64_t position, end, thumb;
        bool acts;
        int64_t step;
    };
    // A line is a tenth of the 640000 window and a page the whole window; each step is cut to keep
    // the position within 0..end, and a step of nothing reports no action; thumb 12 from 5000
    // gives 7000, the move to 12000.
    const Case cases[] = {
        {ScrollAction::LineBack, 300, 100000, 0, true, -300},
        {ScrollAction::LineBack, 0, 100000, 0, false, 0},
        {ScrollAction::LineForward, 0, 100000, 0, true, 64000},
        {ScrollAction::LineForward, 99990, 100000, 0, true, 10},
        {ScrollAction::LineForward, 100000, 100000, 0, false, 0},
        {ScrollAction::PageBack, 1000000, 2000000, 0, true, -640000},
        {ScrollAction::PageForward, 1900000, 2000000, 0, true, 100000},
        {ScrollAction::Thumb, 5000, 2000000, 12, true, 7000},
    };
    for (const Case& c : cases) {
        int64_t step = 0;
        EXPECT_EQ(TimeScrollStep(c.action, c.position, 640000, c.end, c.thumb, step), c.acts) << int(c.action);
        if (c.acts) {
            EXPECT_EQ(step, c.step) << int(c.action);
        }
    }
    // With 1100 and 100 passed, a line forward is 10, a page forward from 950 is cut to 50 and a
    // line back from 0 does nothing.
    int step = 0;
    EXPECT_TRUE(PageScrollStep(ScrollAction::LineForward, 1100, 100, 0, 0, step));
    EXPECT_EQ(step, 10);
    EXPECT_FALSE(PageScrollStep(ScrollAction::LineBack, 1100, 100, 0, 0, step));
    EXPECT_TRUE(PageScrollStep(ScrollAction::PageForward, 1100, 100, 950, 0, step));
    EXPECT_EQ(step, 50);
}

TEST(NavPlot, TimeGridAndRaster) {
    // A 200-pixel plot over 640000 ms gets a line every 120000 ms; no width, or a window too
    // coarse for any step, gives 0.
    EXPECT_EQ(RasterStep(640000, 200), 120000);
    EXPECT_EQ(RasterStep(640000, 0), 0);
    EXPECT_EQ(RasterStep(4000000000u, 10), 0);  // more than 180000000 ms per 30 pixels
    NavValueText texts;
    texts.SetPhraseSource([](int id) -> std::string {
        if (id == 4) return "%d:%02d.%03d";
        return "u" + std::to_string(id);
    });
    // Spans below a second print as they are, longer ones divided by 1000, 60000 or 3600000, each
    // with its own unit phrase, 80601 to 80604.
    EXPECT_EQ(RasterText(50, texts), "50 u80601");
    EXPECT_EQ(RasterText(500, texts), "0.5 u80602");
    EXPECT_EQ(RasterText(120000, texts), "2 u80603");
    EXPECT_EQ(RasterText(7200000, texts), "2 u80604");
    // Phrase 4 formats a label as minutes, seconds and milliseconds: 61234 gives 1:01.234.
    EXPECT_EQ(TimeLabelText(61234, texts), "1:01.234");

    // A 200-pixel plot at cursor 0: lines every 120 s; no labels before the log's start.
    const PlotArea a{0, 200, 0, 84};
    // Every label measures 20 pixels by the callback, and the raster text ends at x 0.
    const std::vector<PlotGridLine> lines = ComputeTimeGrid(a, 0, 640000, 0, [](int64_t) { return 20; });
    ASSERT_FALSE(lines.empty());
    // The first line is the cursor's, in the plot's middle, and it carries a label.
    EXPECT_TRUE(lines[0].cursor);
    EXPECT_EQ(lines[0].x, 100);
    EXPECT_TRUE(lines[0].label);
    // Lines at negative times lie before the log's start and carry no label; all lines fall
    // strictly inside the plot.
    for (const PlotGridLine& l : lines) {
        if (l.timeMs < 0) {
            EXPECT_FALSE(l.label);
        }
        EXPECT_GT(l.x, 0);
        EXPECT_LT(l.x, 200);
    }
}

// The time labels share their row with the raster text ("30 s") at the plot's left edge: no
// label covers it or another label, wherever the cursor stands, at the usual plot widths with
// and without value margins.
TEST(NavPlot, TimeLabelsKeepClearOfTheRasterTextAndEachOther) {
    constexpr int kLabelWidth = 62, kGap = 10;  // "0:50.000" in the plot's 14-pixel font
    const struct {
        int right, shown, rasterWidth;
        uint32_t window;
    } cases[] = {
        {1100, 0, 30, 640000}, {1100, 1, 30, 640000}, {1100, 6, 30, 640000}, {700, 0, 30, 640000},
        {700, 0, 45, 96000},   {1300, 0, 38, 4000},   {400, 0, 30, 640000},  {700, 0, 120, 640000},
    };
    for (const auto& c : cases) {
        const PlotArea a = ComputePlotArea(0, 0, c.right, 100, c.shown);
        // The raster text runs from x 2 to its width past that; labels must start at least kGap
        // beyond it.
        const int rasterLeft = 2, rasterRight = rasterLeft + c.rasterWidth;
        int labelled = 0;
        // Cursors run from 0 to twice the window in steps of a 640th of it, 1000 ms for a 640000
        // window.
        for (int32_t position = 0; position <= int32_t(2 * c.window); position += int32_t(c.window / 640)) {
            SCOPED_TRACE(::testing::Message() << "right " << c.right << ", shown " << c.shown << ", window "
                                              << c.window << ", cursor " << position);
            std::vector<std::pair<int, int>> spans;
            for (const PlotGridLine& l : ComputeTimeGrid(a, position, c.window, rasterRight,
                                                         [&](int64_t) { return kLabelWidth; })) {
                if (!l.label) continue;
                EXPECT_GT(l.labelLeft, rasterRight + kGap - 1);
                for (const auto& [left, right] : spans)
                    EXPECT_TRUE(l.labelLeft >= right + kGap || l.labelLeft + kLabelWidth + kGap <= left);
                spans.emplace_back(l.labelLeft, l.labelLeft + kLabelWidth);
            }
            // Counts cursor positions that got at least one label, so a case that never labels
            // fails below.
            labelled += !spans.empty();
            // Stops at the first failing cursor position so one fault doesn't repeat over all of
            // them.
            if (HasFailure()) return;
        }
        EXPECT_GT(labelled, 0);
    }
}

TEST(NavPlot, CurvePointsAndEmptyRanges) {
    const PlotArea a{0, 100, 0, 100};
    // Values map linearly from max at the top edge to min at the bottom: 5 of 0..10 lands at 50,
    // and values outside are held to the edges.
    EXPECT_EQ(PlotY(5, 0, 10, a), 50);
    EXPECT_EQ(PlotY(20, 0, 10, a), 0);
    EXPECT_EQ(PlotY(-5, 0, 10, a), 100);
    EXPECT_EQ(PlotY(5, 5, 5, a), 0);  // empty range: the top edge
    // A NaN or infinite bound, like an empty range, puts the point at the top edge.
    EXPECT_EQ(PlotY(5, std::nan(""), 10, a), 0);
    EXPECT_EQ(PlotY(5, 0, std::numeric_limits<double>::infinity(), a), 0);

    // Three seconds of the transmitter temperature (one value a second): 10, absent, 30.
    NavSampleList list;
    std::vector<NavSample*> rows;
    for (int s = 0; s < 3; ++s) {
        auto b = EmptyBundle();
        FillTx(*b, 1000 + s);
        // Byte 8 of the transmitter packet holds the temperature: 10 in second 0, 30 in second 2,
        // unset in second 1.
        if (s != 1) b->TxPacket[8] = uint8_t(10 + 20 * (s / 2));
        rows.push_back(list.AppendBundle(*b));
    }
    list.RecalcExtents(nullptr);
    // Maps a row number to its sample, with null outside 0..2 so the walk sees the list's end.
    auto at = [&](int64_t k) -> const NavSample* { return k >= 0 && k < 3 ? rows[size_t(k)] : nullptr; };
    std::vector<CurvePoint> points;
    // Value 2 at cursor 3000 over a 6000 ms window on 100 pixels, scaled 0..40: 2000 ms lies at x
    // 33, 10 and 30 map to y 75 and 25, and the gap makes the second point start a new piece.
    ComputeCurve(list, at, 2, 3000, 6000, a, 0, 40, points);
    // The window 0..6000 ms: 10 at 0 s, a gap, 30 at 2 s, and the list ends.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].x, 0);
    EXPECT_EQ(points[0].y, 75);
    EXPECT_TRUE(points[0].startsPiece);
    EXPECT_EQ(points[1].x, 33);
    EXPECT_EQ(points[1].y, 25);
    EXPECT_TRUE(points[1].startsPiece);

    ComputeCurve(list, at, 2, 3000, 6000, PlotArea{10, 10, 0, 100}, 0, 40, points);
    EXPECT_TRUE(points.empty());  // no width
}

namespace {

// A log of pseudo-random seconds from the seed: the channels from -offset, some seconds without
// channels or currents, and those txAlone names from the transmitter alone.
std::vector<NavSample*> RandomLog(NavSampleList& list, int seconds, uint32_t seed, int offset,
                                  const std::function<bool(int)>& txAlone) {
    std::vector<NavSample*> rows;
    uint32_t state = seed;
    // A linear congruential step; the state's upper 16 bits serve as the random number.
    auto next = [&] { return state = state * 1103515245u + 12345u, int(state >> 16); };
    for (int s = 0; s < seconds; ++s) {
        auto b = EmptyBundle();
        FillRx(*b, 1000 + s);
        b->RxPacket[8] = uint8_t(next() % 100);
        // Seconds with s % 7 == 3 carry no channels, those with s % 5 == 2 no currents.
        if (s % 7 != 3)
            for (int k = 0; k < 20; ++k) Put12(b->RxPacket + 35 + 24 * k, 0, next() % 2000 - offset);
        if (s % 5 != 2)
            for (int i = 0; i < 1000; ++i) PutCurrent(b->RxPacket + 1755, i, unsigned(next() % 4000));
        // Such a second drops its receiver part and carries only a transmitter packet.
        if (txAlone(s)) b->HasRx = 0, FillTx(*b, 1000 + s);
        rows.push_back(list.AppendBundle(*b));
    }
    return rows;
}

}  // namespace

// The plot reads each curve as pixel columns and folds the window's extremes on the same walk:
// the same columns as the curve's points and the same extremes as the list's own window walk,
// over gaps, partial seconds and the list's end.
TEST(NavPlot, CurveColumnsAndTheirExtremes) {
    NavSampleList list;
    // One second in eleven comes from the transmitter alone.
    const std::vector<NavSample*> rows = RandomLog(list, 60, 7, 1000, [](int s) { return s % 11 == 4; });
    list.RecalcExtents(nullptr);
    auto at = [&](int64_t k) -> const NavSample* { return k >= 0 && k < 60 ? rows[size_t(k)] : nullptr; };
    const PlotArea a{10, 310, 0, 100};
    // Cursor and window pairs: a middle view, a short one across partial seconds, one past the
    // list's end, one narrower than a second and one far wider than the log.
    const int64_t views[][2] = {{30000, 60000}, {10500, 7000}, {59000, 5000}, {1000, 900}, {20000, 2000000}};
    std::vector<CurvePoint> points;
    std::vector<CurveColumnValues> columns;
    for (const auto& view : views) {
        for (int i : {12, int(kNavFirstChannel), int(kNavTotalCurrent)}) {
            SCOPED_TRACE(testing::Message() << "value " << i << " at " << view[0] << " over " << view[1]);
            const int32_t position = int32_t(view[0]);
            const uint32_t window = uint32_t(view[1]);
            // The window's bounds go in; the min and max come out of the same walk that builds the
            // columns.
            CurveExtremes extremes{position - int64_t(window / 2), position + int64_t(window / 2), 0, 0};
            ComputeCurveColumns(list, at, i, position, window, a, columns, &extremes);
            double mins[kNavValueCount], maxs[kNavValueCount];
            // The list's own window walk gives the reference extremes for every value.
            list.GetMinMaxInWindow(position - int64_t(window / 2), position + int64_t(window / 2), mins, maxs);
            EXPECT_EQ(extremes.min, mins[i]);
            EXPECT_EQ(extremes.max, maxs[i]);

            ComputeCurve(list, at, i, position, window, a, mins[i], maxs[i], points);
            size_t c = 0;
            for (size_t p = 0; p < points.size(); ++p) {
                // A point opens a column at the start, where a piece begins or where x changes;
                // points sharing an x belong to one column.
                const bool opens = p == 0 || points[p].startsPiece || points[p].x != points[p - 1].x;
                if (opens && p > 0) ++c;
                ASSERT_LT(c, columns.size());
                const CurveColumnValues& col = columns[c];
                EXPECT_EQ(col.x, points[p].x);
                if (opens) {
                    EXPECT_EQ(col.startsPiece, points[p].startsPiece);
                    // The column's first value gives the y of the point that opens it.
                    EXPECT_EQ(PlotY(col.first, mins[i], maxs[i], a), points[p].y);
                }
                // Every point lies between the column's max and min; a larger value sits higher,
                // at a smaller y.
                EXPECT_LE(PlotY(col.max, mins[i], maxs[i], a), points[p].y);
                EXPECT_GE(PlotY(col.min, mins[i], maxs[i], a), points[p].y);
            }
            // Each opening matches one column, with none left over.
            EXPECT_EQ(points.empty() ? 0 : c + 1, columns.size());
        }
    }
}

// A plot's margins are fitted to its range bounds: wherever the window lies and whatever the
// range settings, each range it shows stays inside them (or is 0, a window without the value).
TEST(NavPlot, RangesOfEveryWindowLieInsideTheBounds) {
    NavSampleList list;
    // Seconds after 30 come from the transmitter alone, and an offset of 1500 lets channel values
    // go negative.
    const std::vector<NavSample*> rows = RandomLog(list, 40, 11, 1500, [](int s) { return s > 30; });
    list.RecalcExtents(nullptr);
    auto at = [&](int64_t k) -> const NavSample* { return k >= 0 && k < 40 ? rows[size_t(k)] : nullptr; };
    const PlotArea a{10, 210, 0, 100};
    const std::vector<int> shown{2, 12, int(kNavFirstChannel), int(kNavTotalCurrent)};
    std::vector<PlotCurve> curves;
    // All three range modes, each with and without grouping by unit and with and without symmetric
    // ranges.
    for (uint32_t mode = 0; mode < 3; ++mode)
        for (const uint8_t group : {0, 1})
            for (const uint8_t symmetric : {0, 1}) {
                PlotSettings settings;
                for (int i : shown) settings.Shown[i] = 1;
                settings.RangeMode = mode;
                settings.GroupByUnit = group;
                settings.Symmetric = symmetric;
                double lo[kNavValueCount], hi[kNavValueCount];
                // The bounds come from the whole list for these settings, and every window's
                // ranges are checked against them.
                PlotRangeBounds(list, settings, lo, hi);
                // Cursors include 60000, past the 40-second log, and windows run from under a
                // second to 640 seconds.
                for (const int32_t position : {0, 3500, 20000, 38700, 60000})
                    for (const uint32_t window : {900u, 7000u, 640000u}) {
                        SCOPED_TRACE(testing::Message() << "mode " << mode << " group " << int(group) << " symmetric "
                                                        << int(symmetric) << " at " << position << " over " << window);
                        ComputePlotCurves(list, at, settings, shown, position, window, a, curves);
                        ASSERT_EQ(curves.size(), shown.size());
                        for (const PlotCurve& c : curves) {
                            for (const double v : {c.min, c.max})
                                EXPECT_TRUE(v == 0 || (v >= lo[c.index] && v <= hi[c.index]))
                                    << "value " << c.index << ": " << v << " outside " << lo[c.index] << ".." << hi[c.index];
                        }
                    }
            }
}
