// The rules of the 2D time plots that need no display: the stored settings and their order
// table ("2DConf"), the ten-value rule, the plot area's margins, scrolling, zooming, the time
// grid and the points of a curve. Time is in ms from the start of the first sample of the
// list: sample k covers k * 1000 .. k * 1000 + 999.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nav/navvalues.h"

class NavSample;
class NavSampleList;

constexpr int kPlotCount = 32;
constexpr int kMaxPlotValues = 10;
constexpr size_t kPlotSettingsSize = 120;
constexpr size_t k2DConfSize = kPlotCount * kPlotSettingsSize + kPlotCount * 4;  // 3968
constexpr int32_t kInitialPlotPosition = 320000;
// Time labels away from the cursor: grey, but dark enough to read on the plot's white.
constexpr uint32_t kPlotLabelGrey = 0x6E6E6E;
constexpr uint32_t kPlotBackground = 0xFFFFFF;
constexpr uint32_t kInitialPlotWindow = 640000;

// A plot's stored settings (120 bytes in "2DConf").
struct PlotSettings {
    uint8_t Shown[kNavValueCount] = {};  // not 0: the value is plotted
    uint32_t RangeMode = 0;    // 0 extremes in the window, 1 of the whole log, 2 possible range
    uint8_t GroupByUnit = 0;   // one range per unit group
    uint8_t Symmetric = 0;     // symmetric values get a range symmetric about 0
    uint32_t LineWidth = 0;    // 0, 1, 2: curves 1, 2 or 3 pixels wide
};

// Fields that a stored value cannot hold (RangeMode or LineWidth above 2) read as 0.
void ReadPlotSettings(const uint8_t* bytes, PlotSettings& out);
void WritePlotSettings(const PlotSettings& in, uint8_t* bytes);

// The order table: slot s holds the number of the plot shown at place s from the top, -1
// for an empty slot; used entry come first.
class PlotOrder {
public:
    PlotOrder() { entry.fill(-1); }

    int FindOrderSlot(int plot) const;
    // The lowest plot number in no slot, -1 when all are in use.
    int FindFreePlot() const;
    // Takes a free plot into the slot above or below plot; returns it, or -1 when nothing
    // happened (no free plot, plot in no slot).
    int InsertPlot(int plot, bool above);
    // False when plot is in no slot or is the only one shown.
    bool RemovePlot(int plot);
    int UsedSlots() const;

    std::array<int32_t, kPlotCount> entry;
};

// Reads "2DConf": a value of exactly 3968 bytes sets the settings and the order, anything
// else leaves both as they were. Entries outside -1..31 and repeated plots are dropped, the
// rest moved up; slot 0 becomes plot 0 when empty. False when the value was not taken.
bool Read2DConf(const std::vector<uint8_t>& value, std::array<PlotSettings, kPlotCount>& settings,
                PlotOrder& order);
std::vector<uint8_t> Write2DConf(const std::array<PlotSettings, kPlotCount>& settings, const PlotOrder& order);

// Keeps the first ten plottable shown values in row order and clears the flags of later
// ones; returns the values kept.
std::vector<int> ApplyTenValueRule(PlotSettings& settings);

struct PlotArea {
    int xLeft, xRight, yTop, yBottom;
    int Width() const { return xRight - xLeft; }
};
// The least room of a margin's range labels.
constexpr int kPlotValueMargin = 48;
// The plot area inside the item rectangle for n shown values: 16 pixels below for the time
// labels, the left margin with a value, the right one with six or more.
PlotArea ComputePlotArea(int left, int top, int right, int bottom, int shownValues,
                         int leftMargin = kPlotValueMargin, int rightMargin = kPlotValueMargin);

// Scroll-bar actions of both scroll bars.
enum class ScrollAction { LineBack, LineForward, PageBack, PageForward, Thumb };
// The step of the time scroll bar at cursor position (ms), window and log end (ms); thumb
// in seconds. False when the action does nothing.
bool TimeScrollStep(ScrollAction action, int64_t position, uint32_t window, int64_t end, int64_t thumb,
                    int64_t& step);
// The step of the diagram page's vertical scroll bar in pixels.
bool PageScrollStep(ScrollAction action, int contentHeight, int clientHeight, int offset, int thumb, int& step);

// Zoom in by 1.5 down to 10 ms; zoom out by 1.5 up to the largest u32.
uint32_t ZoomIn(uint32_t window);
uint32_t ZoomOut(uint32_t window);

// The cursor time of a drag: moving right goes back in time; never below 0. A plot without
// width does not move.
int32_t DragPosition(uint32_t window, int startX, int x, int plotWidth, int32_t startPosition);

// The raster step in ms for a plot width: the first step not below 30 pixels' worth of
// time; 0 when there is none (or no width).
int64_t RasterStep(uint32_t window, int width);
// The text under the raster, e.g. "10 s"; unit phrases 80601 (ms) to 80604 (h).
std::string RasterText(int64_t step, const NavValueText& texts);

// One line of the time grid with its label (the label drawn only when it fits).
struct PlotGridLine {
    int x;
    bool cursor;      // j = 0: black
    bool label;       // draw the label
    int64_t timeMs;   // label time
    int labelLeft;    // label's left edge
};
// The grid lines and labels around the cursor; textWidth measures a label's text. The raster
// text shares the labels' row and ends at rasterRight: labels keep their gap from it too.
std::vector<PlotGridLine> ComputeTimeGrid(const PlotArea& area, int32_t position, uint32_t window, int rasterRight,
                                          const std::function<int(int64_t)>& textWidth);
// A label's text: minutes, seconds, milliseconds through phrase 4.
std::string TimeLabelText(int64_t timeMs, const NavValueText& texts);

// The y of a value in the plot area, clamped to it; the top edge when the range is empty or
// not a number.
int PlotY(double v, double min, double max, const PlotArea& area);

struct CurvePoint {
    int x, y;
    bool startsPiece;  // no line from the previous point
};
// A pixel column of a curve before its value range is known: the first, smallest, largest and
// last value of its points there.
struct CurveColumnValues {
    int x;
    double first, min, max, last;
    bool startsPiece;
};
// A value's extremes over fromMs..toMs, folded while its curve is read (the same figures as
// NavSampleList::GetMinMaxInWindow, without a second walk over the window).
struct CurveExtremes {
    int64_t fromMs, toMs;
    double min, max;
};
// The points of one value's curve in the window around position. sampleAt(k) gives sample k
// of the list (null past its end).
void ComputeCurve(const NavSampleList& list, const std::function<const NavSample*(int64_t)>& sampleAt, int index,
                  int32_t position, uint32_t window, const PlotArea& area, double min, double max,
                  std::vector<CurvePoint>& points);
// The same curve as pixel columns of values, which is all a one-pixel line needs of it (a
// value's place is monotonic); extremes, when given, are folded on the way.
void ComputeCurveColumns(const NavSampleList& list, const std::function<const NavSample*(int64_t)>& sampleAt,
                         int index, int32_t position, uint32_t window, const PlotArea& area,
                         std::vector<CurveColumnValues>& columns, CurveExtremes* extremes = nullptr);

// One shown value as a plot draws it: its range and its curve's pixel columns.
struct PlotCurve {
    int index = 0;
    double min = 0, max = 0;
    std::vector<CurveColumnValues> columns;
};
// The shown values' ranges and curves in the window around position (sampleAt as above): the
// ranges by the settings' mode, merged by unit group and made symmetric as they ask. The
// curves' storage is kept from call to call.
void ComputePlotCurves(const NavSampleList& list, const std::function<const NavSample*(int64_t)>& sampleAt,
                       const PlotSettings& settings, const std::vector<int>& shown, int32_t position,
                       uint32_t window, const PlotArea& area, std::vector<PlotCurve>& curves);
// The widest ranges a plot's labels can show wherever its window is: the log's extremes (the
// possible ranges in mode 2), merged and made symmetric as the settings ask; 0 where there is
// no value. No window's label is longer than these ends' texts (a window without the value
// shows 0), so that margins fitted to them never cut a label and stay as the window moves.
void PlotRangeBounds(const NavSampleList& list, const PlotSettings& settings, double* mins, double* maxs);
