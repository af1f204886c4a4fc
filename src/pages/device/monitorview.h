// The servo monitor's rules without a display: the geometry of a cell, the value scales, the
// bar and hatch rectangles, the label colours and the status text of the element under the
// mouse. The page draws from these and measures its fonts through callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pages/device/liverect.h"

class CVorlantaApp;
class ServoMatrixModel;
class MeasValueTable;
struct LabelRecord;
struct SetupData;

constexpr int kMonitorServos = 30;
constexpr int kMonitorLegend = 30;  // index of the legend control
constexpr int kMonitorCells = 31;
constexpr int kMonitorFirstCellId = 16384;
constexpr unsigned kMonitorRepaintMs = 40;

// Elements of CVorlantaApp::m_MonitorStyle, in the order of kMonitorStyleKeys.
enum MonitorStyleIndex {
    MON_BACKGROUNDINDEX,
    MON_INDEX,
    MON_GYRONORM,
    MON_GYROHEADING,
    MON_GYROPNORMNHEAD,
    MON_GYROPHEADNNORM,
    MON_SERVO,
    MON_SERVOTXTBGROUND,
    MON_CHANNEL,
    MON_FAILSAFE,
    MON_TEXT,
    MON_MULTISWITCH,
    MON_WIDTH_SERVOBAR,
    MON_HEIGHT_TITLEBAR,
    MON_WIDTH_FAILSAFEMARK,
};

// Geometry of a cell (pixels); the fonts are the page's, the layout keeps their heights.
struct MonitorCellLayout {
    bool Valid = false;
    int FontHeight = 0;
    int BoldFontHeight = 0;
    int Border = 1;
    int NumberWidth = 0;
    int TitleHeight = 0;
    int BarWidth = 0;
    int RowHeight = 0;
    LiveRect NumberRect, NameRect, CouplingRect, VoltageRect, FrameRateRect, BarRect;
    LiveRect UpperZone, LowerZone;
    LiveRect GyroRow[2];
    LiveRect InputRow[5];
    int LegendOffset = 0;
};

// Measures in the bold cell font of a pixel height.
struct MonitorFontMeasure {
    int dialogFontHeight = 0;
    std::function<int(int height)> digitHeight;   // height of "0"
    std::function<int(int height)> numberWidth;   // width of " 88 "
};

void ComputeMonitorLayout(MonitorCellLayout& layout, const LiveRect& client, int servoBarPercent,
                          int titleBarPercent, const MonitorFontMeasure& measure);

// A text that a cell can show and the width inside the rectangle that holds it.
struct MonitorCellText {
    std::string text;
    int width = 0;
};
// The texts that most cells show ("no group", "no input", voltages, frame rates), with the
// widths of their boxes in a cell laid out as layout.
std::vector<MonitorCellText> MonitorCellTexts(const MonitorCellLayout& layout,
                                              const std::function<std::string(int phrase)>& phrase);
// The largest font height up to start (at least 1) at which every text fits its width;
// textWidth measures a text in a font of a pixel height.
int FitMonitorFontHeight(int start, const std::vector<MonitorCellText>& texts,
                         const std::function<int(int height, const std::string& text)>& textWidth);

// The legend: its annotations on the left of a sample cell, the sample labels on its right.
// The sample's bar column gives its boxes the room their texts need in the legend's font.
struct MonitorLegendTexts {
    int annotations = 0;  // the widest annotation, left of the sample
    int labels = 0;       // the widest label, right of it
    int coupling = 0, voltage = 0, rate = 0;
    int rows = 0;  // the widest gyro or input row text
    int line = 0;  // the height of a line of text, ascent and descent
    int number = 0, name = 0;  // the number box's text in bold, the name box's
};
struct MonitorLegendPlan {
    int cellLeft = 0;      // from the legend's left edge
    int cellWidth = 0;     // what is left between the two columns of texts
    int barWidth = 0;      // of the sample's bar column
    int voltageWidth = 0;  // of its voltage box; the rate box takes the rest of the row
    int titleHeight = 0;   // a cell's, or less where the rows below would be too low for a line
    int numberWidth = 0;   // of the number box, for its text
    bool fits = false;     // every text has its room
};
MonitorLegendPlan PlanMonitorLegend(int legendWidth, int legendHeight, int barPercent, int titleBarPercent,
                                    const MonitorLegendTexts& texts);
// The legend's font: the largest pixel height from normal down to least at which the plan
// fits, or least when none does; texts measures the legend's texts at a height.
struct MonitorLegendFit {
    int fontHeight = 0;
    MonitorLegendPlan plan;
};
MonitorLegendFit FitMonitorLegend(int legendWidth, int legendHeight, int barPercent, int titleBarPercent, int normal,
                                  int least, const std::function<MonitorLegendTexts(int height)>& texts);
// The sample cell of a legend with the client rectangle: laid out as a cell one pixel inside
// the legend's top and bottom, so that its frame shows whole, with the plan's bar and boxes.
void ComputeMonitorLegendLayout(MonitorCellLayout& layout, const LiveRect& client, const MonitorLegendPlan& plan,
                                const MonitorFontMeasure& measure);
// The channel-failsafe mark of the legend's last input row, in the row's inner rectangle.
int LegendFailsafeX(const LiveRect& row);
// Where a box's text goes: everything inside its one-pixel edge. The fill stops a pixel short
// of the right and bottom edges; a text held to the fill would lose its descenders first.
inline LiveRect MonitorBoxTextRoom(const LiveRect& box) {
    return {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
}
// Centres of text lines lineHeight high for the wanted centres ys, moved as little as keeps
// them apart and, where there is room, inside top..bottom; the order stays.
std::vector<int> SpreadLabels(const std::vector<int>& ys, int lineHeight, int top, int bottom);

// v × extent / 4096 rounded away from zero by half (toward zero for v <= 0 as the device's
// scale does): the offset of a value from the centre of a bar or row of that extent.
int MonitorScale(int v, int extent);
// y of a servo value in a bar's inner rectangle: 2048 at the top, −2048 at the bottom.
int MonitorBarY(int v, const LiveRect& bar);
// The horizontal bar of a channel, gyro or multiswitch value in a row's inner rectangle,
// from its centre, at least 2 pixels wide.
LiveRect MonitorRowBar(const LiveRect& row, int v);

// What the servo bar draws: the fills of range and position, the hatches of the critical
// zones over one of three backgrounds, and the failsafe marks.
enum MonitorHatchBackground { HATCH_ON_FACE, HATCH_ON_RANGE, HATCH_ON_BAR };
struct MonitorHatch {
    LiveRect Rect;
    MonitorHatchBackground Background;
};
struct MonitorBar {
    LiveRect Range, Position;
    std::vector<MonitorHatch> Hatches;  // in drawing order, inverted ones left out
    bool HasFailsafe = false;
    int FailsafeY = 0;
    int FailsafeLength = 0;  // of each mark, from the bar's left and right edges
};
// inner: the bar's rectangle inside its edge; legend: the legend's example, whose upper range
// hatch starts at the range's top.
MonitorBar ComputeMonitorBar(const MonitorCellLayout& layout, const LiveRect& inner, int limitLow, int limitHigh,
                             int position, bool ownFailsafe, int failsafe, bool legend);

// Colours of an output from its label (0x00BBGGRR).
struct MonitorLabelColors {
    uint32_t Range = 0, Name = 0, Bar = 0;
};
MonitorLabelColors ServoLabelColors(const LabelRecord& label, uint32_t windowColor, const int32_t* style);
MonitorLabelColors LegendLabelColors(uint32_t windowColor, const int32_t* style);
struct MonitorChannelColors {
    uint32_t Channel = 0, Bar = 0;
};
MonitorChannelColors ChannelLabelColors(const LabelRecord& label, uint32_t windowColor, const int32_t* style);

// Keeps the label bytes the brushes were built from; true (and the copy renewed) when the
// labels differ from it. The copy starts as zero bytes.
class LabelBytesCache {
public:
    bool Changed(const LabelRecord* labels, size_t count);

private:
    std::vector<uint8_t> m_Bytes;
};

// Phrase of a coupling state (Flags & 0xCF); 0 when it has none.
int CouplingPhrase(uint8_t flags);
// The coupling box's text for Flags: a group's full name where it fits width in the cells'
// font (textWidth measures there), else its short form ("master D"), else its letter, the
// fill telling master from member; the status bar names it in full. Other states: their
// phrase, empty without one.
std::string MonitorCouplingText(uint8_t flags, const std::function<std::string(int phrase)>& phrase,
                                const std::function<int(const std::string& text)>& textWidth, int width);
// Phrase of gyro 0..4; 0 for any other number.
int GyroPhrase(int gyro);
// Phrase [column] (1..4) of the multiswitch kind's row; an unknown kind takes the first row.
int MultiSwitchPhrase(uint8_t kind, int column);
// Phrase of the servo-voltage box of output n.
int VoltagePhrase(const CVorlantaApp& app, int output);

// Fills of the coupling box.
enum MonitorCouplingFill { COUPLING_OWN_CURVE, COUPLING_MASTER, COUPLING_SLAVE };
MonitorCouplingFill CouplingFill(uint8_t flags);

// One input slot of a servo, from its input byte and multiswitch entry.
enum class MonitorInputKind { None, Fixed, Channel, MultiSwitch, Unknown };
struct MonitorInput {
    MonitorInputKind Kind = MonitorInputKind::None;
    uint8_t Byte = 0xFF;
    int Channel = 0;  // 0..15 for Channel and MultiSwitch
    uint8_t MsKind = 0xFF, MsModule = 0, MsIndex = 0xFF;
    int16_t Fixed = 0;
};
MonitorInput ClassifyMonitorInput(const SetupData& setup, int servo, int slot);
// The value a row draws: the channel's, or the multiswitch position's.
int16_t MonitorInputValue(const MeasValueTable& values, const MonitorInput& input);

// A gyro link's gyro number: 0..4 known, 0xFF none, anything else unknown.
bool IsKnownGyro(uint8_t gyro);
// Live value of gyro 0..4 (MEASID 0xE802 + 16 g), 0 without storage.
int16_t MonitorGyroValue(const MeasValueTable& values, int gyro);

// A channel's failsafe type counts by bits 5..6 only.
inline uint8_t FailsafeTypeOf(uint8_t type) { return type & 0x60; }
constexpr uint8_t kFailsafeHold = 0x20;
constexpr uint8_t kFailsafeOff = 0x40;

// Status text of a point inside cell index (0..30) in the cell's client coordinates; found
// when an element produced a complete message (the cursor is then the cross).
struct MonitorStatus {
    std::string Text;
    bool Found = false;
};
MonitorStatus MonitorStatusMessage(const CVorlantaApp& app, const ServoMatrixModel& matrix,
                                   const MonitorCellLayout& layout, int cell, int x, int y);
