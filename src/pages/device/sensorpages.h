// The rules of the sensor page and the Climbsense page that need no display: the six rows of
// the sensor list over SensorConfig (cells, Flags bits, limits in their units, numbers), the
// Climbsense sliders over ClimbsenseConfig (position and value, value texts), its Flags fields,
// the integral count, the live values and the mode text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/typednumber.h"
#include "setup/setupdata.h"

// ---- sensor list ----
constexpr int kSensorRows = 6;
constexpr int kSensorColumns = 8;
constexpr int kSensorFirstHeadingPhrase = 110000;
constexpr int kSensorCtrlChannelPhrase = 110008;
constexpr int kSensorColumn0Width = 150;
constexpr int kSensorColumnWidth = 120;

enum class SensorCell { Inactive, Name, Text, Combo, Check, Number, Limit };

// One row of the list: column 0 its name, column 1 a choice of units or a fixed text, then
// check boxes (columns 2, 4, 6), a number (column 3) and two limits (columns 5, 7).
struct SensorRowDef {
    int namePhrase;
    int column1Phrase;  // the ";"-separated choices of a combo, or the text
    bool column1Combo;
    int choiceShift, choiceBits;  // the column-1 choice in Flags
    SensorCell column2;           // Check, Combo (row 5) or Inactive
    int column2Bit;               // its check bit or its one-bit choice
    bool hasNumber;
    int limitCheckBit[2];         // the check bits of columns 4 and 6; -1 without that limit
};
const SensorRowDef& SensorRow(int row);

SensorCell SensorCellKind(int row, int column);
// The Flags bit of a check-box cell, -1 for any other cell.
int SensorCheckBit(int row, int column);
// The choice field of a combo cell (column 1 of rows 0..3, column 2 of row 5): false for others.
bool SensorChoiceField(int row, int column, int& shift, int& bits);
int GetSensorChoice(const SensorConfigRecord& config, int row, int column);
void SetSensorChoice(SensorConfigRecord& config, int row, int column, int index);

// The parts of a choice phrase between ";", empty parts skipped.
std::vector<std::string> SplitChoices(std::string_view phrase);

// Column 3.
bool GetSensorNumber(const SensorConfigRecord& config, int row, int& number);
// A whole number typed (ReadTypedWholeNumber): one below 10 is stored as 10 (limited is set),
// one above 255 is refused as out of range. False (nothing changed) for a row without a number
// or a text not taken, whose reason goes to read.
bool SetSensorNumberText(SensorConfigRecord& config, int row, std::string_view text, TypedNumber* read = nullptr,
                         bool* limited = nullptr);

// Columns 5 and 7: the raw value and its text in the row's unit.
bool GetSensorLimit(const SensorConfigRecord& config, int row, int column, uint16_t& raw);
void SetSensorLimit(SensorConfigRecord& config, int row, int column, uint16_t raw);
// The unit's factor (display = raw x factor); 0 for a unit without one, which shows the raw value.
double SensorUnitFactor(const SensorConfigRecord& config, int row);
std::string SensorLimitText(const SensorConfigRecord& config, int row, uint16_t raw);
// Reads a limit typed in the row's unit (ReadTypedNumber, fraction and all) and stores the
// raw value; a number below 0 or one whose raw value lies beyond 65535 is refused as out of
// range. False (nothing changed) for a cell without a limit or a text not taken, whose reason
// goes to read.
bool SetSensorLimitText(SensorConfigRecord& config, int row, int column, std::string_view text,
                        TypedNumber* read = nullptr);

// Column widths from the stored header details: exactly eight 32-bit words, else the defaults,
// each at least its minimum (what its heading needs).
std::array<int, kSensorColumns> SensorHeaderWidths(const std::vector<uint8_t>& stored,
                                                   const std::array<int, kSensorColumns>& minimum = {});

// ---- Climbsense ----
enum ClimbsenseControl : int {
    IDC_CS_STATUS = 1310, IDC_CS_MODE_LABEL = 1314, IDC_CS_MODE = 1315, IDC_CS_VARIO_LABEL = 1312,
    IDC_CS_VARIO = 1313, IDC_CS_ALTITUDE_LABEL = 1316, IDC_CS_ALTITUDE = 1317, IDC_CS_TEMP_LABEL = 1318,
    IDC_CS_TEMP = 1319, IDC_CS_AIRSPEED_LABEL = 1320, IDC_CS_AIRSPEED = 1321, IDC_CS_VB_LABEL = 1309,
    IDC_CS_VB = 1311, IDC_CS_VMOTOR_LABEL = 1322, IDC_CS_VMOTOR = 1323, IDC_CS_IMOTOR_LABEL = 1324,
    IDC_CS_IMOTOR = 1325, IDC_CS_CAPACITY_LABEL = 1326, IDC_CS_CAPACITY = 1327, IDC_CS_SETUP = 1290,
    IDC_CS_CTRLCHANNEL_LABEL = 1119, IDC_CS_CTRLCHANNEL = 1307,
    IDC_CS_POSALT_LABEL = 1090, IDC_CS_POSALT = 1094, IDC_CS_POSALT_SLIDER = 1124,
    IDC_CS_NEGALT_LABEL = 1095, IDC_CS_NEGALT = 1096, IDC_CS_NEGALT_SLIDER = 1125,
    IDC_CS_INTEGRAL_LABEL = 1097, IDC_CS_INTEGRAL = 1098, IDC_CS_INTEGRAL_SLIDER = 1126, IDC_CS_INTEGRAL_OFF = 1291,
    IDC_CS_SPEED_LABEL = 1099, IDC_CS_SPEED = 1292, IDC_CS_VARIOSEL_LABEL = 1100, IDC_CS_VARIOSEL = 1293,
    IDC_CS_RXACCU_LABEL = 1101, IDC_CS_RXACCU = 1102, IDC_CS_RXACCU_SLIDER = 1127,
    IDC_CS_SINK_LABEL = 1103, IDC_CS_SINK = 1104, IDC_CS_SINK_SLIDER = 1128,
    IDC_CS_VARIOSOUND_LABEL = 1105, IDC_CS_VARIOSOUND = 1294, IDC_CS_CURRSENSOR_LABEL = 1106,
    IDC_CS_CURRSENSOR = 1295, IDC_CS_PITOT_LABEL = 1107, IDC_CS_PITOT = 1296,
    IDC_CS_TEMPALARM_LABEL = 1108, IDC_CS_TEMPALARM = 1109, IDC_CS_TEMPALARM_SLIDER = 1129,
    IDC_CS_TEMPALARM_OFF = 1297, IDC_CS_MOTBATT_LABEL = 1110, IDC_CS_MOTBATT = 1111,
    IDC_CS_MOTBATT_SLIDER = 1130, IDC_CS_MOTBATT_OFF = 1298, IDC_CS_INTMODE_LABEL = 1112,
    IDC_CS_INTMODE_ABS = 1299, IDC_CS_INTMODE_REL = 1300, IDC_CS_INTMODE_COUNT = 1301,
    IDC_CS_INTMODE_EDIT = 1305, IDC_CS_INTMODE_LABEL2 = 1306, IDC_CS_CURRTYPE_LABEL = 1113,
    IDC_CS_CURRTYPE = 1302, IDC_CS_CURRDELAY_LABEL = 1091, IDC_CS_CURRDELAY = 1114,
    IDC_CS_CURRDELAY_SLIDER = 1131, IDC_CS_CAP_LABEL = 1115, IDC_CS_CAP = 1116, IDC_CS_CAP_SLIDER = 1132,
    IDC_CS_CAP_RELATIVE = 1303, IDC_CS_CAPALM_LABEL = 1117, IDC_CS_CAPALM = 1118, IDC_CS_CAPALM_SLIDER = 1133,
    IDC_CS_CAPALM_OFF = 1304, IDC_CS_CURRTHRESHOLD_LABEL = 1120, IDC_CS_CURRTHRESHOLD = 1121,
    IDC_CS_CURRTHRESHOLD_SLIDER = 1134,
};
constexpr int kClimbsenseSliders = 11;

struct ClimbsenseSliderDef {
    int slider;   // control ids of the slider and its value text
    int text;
    int phrase;   // the value text's format, one double
    int min, max; // slider range
    int step;     // value = position x step (the sink threshold: position - 20)
    double shownDivisor;
};
const ClimbsenseSliderDef& ClimbsenseSlider(int index);
int GetClimbsenseSliderValue(const ClimbsenseConfigRecord& config, int index);
int ClimbsenseSliderPosition(const ClimbsenseConfigRecord& config, int index);
// Stores the value of a slider position.
void SetClimbsenseSliderPosition(ClimbsenseConfigRecord& config, int index, int position);
// The value text: the phrase formatted with the shown number.
std::string ClimbsenseValueText(const ClimbsenseConfigRecord& config, int index, const std::string& phrase);
// Pixels between two ticks that still read as ticks, not as a grey bar.
constexpr int kMinTickSpacing = 5;
// Positions between the ticks of a slider of steps positions (maximum − minimum) whose handle
// travels span pixels: every position where that keeps the ticks minSpacing apart, else every
// 2nd, 5th, 10th, 20th, 50th, ...; the tick that the maximum has of its own keeps apart from
// the last of them too. At most steps (a tick at each end).
int ReadableTickInterval(int steps, int span, int minSpacing = kMinTickSpacing);

// Flags fields.
struct FlagField {
    int shift, bits;
};
constexpr FlagField kNoIntervalIntegral{0, 1}, kSpeed{1, 3}, kVario{4, 3}, kVarioSound{7, 3}, kCurrSensor{10, 3},
    kPitotSpeed{13, 3}, kNoTempAlarm{16, 1}, kNoMotBattAlarm{17, 1}, kIntegralModeRelative{18, 1},
    kCurrSensorType{19, 4}, kMotorBattCapRelative{23, 1}, kNoMotorBattCapAlm{24, 1};
constexpr uint32_t GetFlagField(uint32_t flags, FlagField f) { return (flags >> f.shift) & ((1u << f.bits) - 1); }
constexpr uint32_t SetFlagField(uint32_t flags, FlagField f, uint32_t value) {
    const uint32_t mask = ((1u << f.bits) - 1) << f.shift;
    return (flags & ~mask) | ((value << f.shift) & mask);
}

// The integral count after check box 1301 changes: a count of 0 becomes 3 when ticked.
uint8_t IntegralCountAfterTick(uint8_t count, bool ticked);
// The count typed in the edit: a whole number limited to 0..10 (limited is set when it was
// beyond), or 0 for an empty edit. Any other text is not taken and leaves count alone.
TypedNumber IntegralCountFromText(std::string_view text, uint8_t& count, bool* limited = nullptr);

// The live mode: 1 for bit 1, plus 2 for bit 2, plus 4 for bit 3.
int ClimbsenseMode(uint16_t value);
// Modes 1..5 read their phrases; any other "??? (%d)".
std::string ClimbsenseModeText(int mode, const std::function<std::string(int)>& phrase);
constexpr int kClimbsenseModeFirstPhrase = 101012;

enum class LiveConv { Mode, S16x005, S32Div10, S16Div10, U16Div10, U16Div1000, S16 };
struct ClimbsenseLiveDef {
    uint16_t measId;
    int phrase;  // 0 for the mode row
    int value;   // control ids
    int label;
    LiveConv conv;
};
constexpr int kClimbsenseLiveRows = 9;
const ClimbsenseLiveDef& ClimbsenseLive(int index);
double ClimbsenseLiveNumber(LiveConv conv, const uint8_t* bytes);
