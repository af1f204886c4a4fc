/*
 * Holds the tables and widget-free conversions behind the sensor and Climbsense pages. A per-row
 * table decides what each sensor cell is and which bits of the Flags word or which record field it
 * reads and writes. SensorCellKind is the gate that the check, choice and limit accessors consult
 * first, so a cell it calls Inactive is never read or written through them. Limits are stored raw
 * and shown scaled by a factor picked from the row's unit field. The Climbsense part maps sliders
 * to record fields, chooses a readable tick spacing, parses the integral count and turns live
 * payload bytes into numbers.
 */
#include "pages/device/sensorpages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/bytes.h"
#include "platform/columnwidth.h"
#include "platform/format.h"
#include "platform/typednumber.h"

namespace {

// Each row holds: the name phrase; the column-1 phrase; whether column 1 is a combo; that combo's
// shift and bit count in Flags; column 2's kind and bit; whether column 3 holds a number; and the
// Flags bits of the checkboxes in columns 4 and 6, with -1 for none. Row 3, with {-1, 10},
// therefore has only column 6's checkbox at bit 10 and column 7's limit.
const SensorRowDef kSensorRowDefs[kSensorRows] = {
    {111000, 111001, true, 0, 3, SensorCell::Check, 3, true, {4, 5}},
    {111010, 111011, true, 13, 2, SensorCell::Check, 6, true, {7, 8}},
    {111020, 111021, true, 15, 2, SensorCell::Check, 9, true, {-1, -1}},
    {111030, 111031, true, 17, 2, SensorCell::Inactive, -1, false, {-1, 10}},
    {111040, 111041, false, 0, 0, SensorCell::Check, 11, true, {-1, -1}},
    {111050, 111051, false, 0, 0, SensorCell::Combo, 12, false, {-1, -1}},
};

// A raw limit times its factor is the shown value. Row 0 picks its factor by Flags bits 0..2, rows
// 1 and 3 by bits 13..14.
constexpr double kRow0Factors[] = {0.05153882972222222, 0.185539787, 0.1, 0.1};
constexpr double kRow1Factors[] = {0.1, 0.3280839895};

bool ValidRow(int row) { return row >= 0 && row < kSensorRows; }

}  // namespace

// An out-of-range row is clamped to the nearest valid row instead of reading past the table.
const SensorRowDef& SensorRow(int row) { return kSensorRowDefs[std::clamp(row, 0, kSensorRows - 1)]; }

SensorCell SensorCellKind(int row, int column) {
    if (!ValidRow(row)) return SensorCell::Inactive;
    const SensorRowDef& def = kSensorRowDefs[row];
    switch (column) {
        case 0: return SensorCell::Name;
        case 1: return def.column1Combo ? SensorCell::Combo : SensorCell::Text;
        case 2: return def.column2;
        case 3: return def.hasNumber ? SensorCell::Number : SensorCell::Inactive;
        case 4:
        // Columns 4 and 6 map to limitCheckBit[0] and [1] through (column - 4) / 2, and columns 5
        // and 7 through (column - 5) / 2. A limit value therefore exists only where its checkbox
        // does.
        case 6: return def.limitCheckBit[(column - 4) / 2] >= 0 ? SensorCell::Check : SensorCell::Inactive;
        case 5:
        case 7: return def.limitCheckBit[(column - 5) / 2] >= 0 ? SensorCell::Limit : SensorCell::Inactive;
        default: return SensorCell::Inactive;
    }
}

int SensorCheckBit(int row, int column) {
    if (SensorCellKind(row, column) != SensorCell::Check) return -1;
    const SensorRowDef& def = kSensorRowDefs[row];
    // Column 2's bit comes from column2Bit and a limit checkbox's bit from limitCheckBit, e.g. row
    // 0 column 6 gives bit 5.
    return column == 2 ? def.column2Bit : def.limitCheckBit[(column - 4) / 2];
}

bool SensorChoiceField(int row, int column, int& shift, int& bits) {
    if (SensorCellKind(row, column) != SensorCell::Combo) return false;
    const SensorRowDef& def = kSensorRowDefs[row];
    if (column == 1) {
        shift = def.choiceShift;
        bits = def.choiceBits;
    } else {
        // The only combo outside column 1 is row 5's column 2. It is a single bit at column2Bit,
        // so its two choices are 0 and 1.
        shift = def.column2Bit;
        bits = 1;
    }
    return true;
}

int GetSensorChoice(const SensorConfigRecord& config, int row, int column) {
    int shift = 0, bits = 0;
    if (!SensorChoiceField(row, column, shift, bits)) return -1;
    return static_cast<int>(GetFlagField(config.Flags, {shift, bits}));
}

void SetSensorChoice(SensorConfigRecord& config, int row, int column, int index) {
    int shift = 0, bits = 0;
    // The index must fit the field: row 1's 2-bit field takes 0..3, and any other index is
    // ignored.
    if (!SensorChoiceField(row, column, shift, bits) || index < 0 || index >= (1 << bits)) return;
    config.Flags = SetFlagField(config.Flags, {shift, bits}, static_cast<uint32_t>(index));
}

std::vector<std::string> SplitChoices(std::string_view phrase) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty pieces are dropped: "a;;b;" gives {"a", "b"}, and an empty phrase gives no choices.
    // The <= lets the last piece be taken even without a trailing semicolon.
    while (start <= phrase.size()) {
        size_t end = phrase.find(';', start);
        if (end == std::string_view::npos) end = phrase.size();
        if (end > start) parts.emplace_back(phrase.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool GetSensorNumber(const SensorConfigRecord& config, int row, int& number) {
    // Rows 3 and 5 have no number; they answer false and leave number untouched.
    switch (row) {
        case 0: number = config.Row0Number; return true;
        case 1: number = config.Row1Number; return true;
        case 2: number = config.Row2Number; return true;
        case 4: number = config.Row4Number; return true;
        default: return false;
    }
}

bool SetSensorNumberText(SensorConfigRecord& config, int row, std::string_view text, TypedNumber* read,
                         bool* limited) {
    double value = 0;
    int old = 0;
    if (limited) *limited = false;
    // A row without a number returns before *read is written, so the caller's value stands.
    if (!GetSensorNumber(config, row, old)) return false;
    TypedNumber result = ReadTypedWholeNumber(text, value);
    // The field is one byte, so anything above 255 is refused.
    if (result == TypedNumber::Taken && value > 255) result = TypedNumber::OutOfRange;
    if (read) *read = result;
    if (result != TypedNumber::Taken) return false;
    // The sensor takes no fewer than 10.
    if (limited) *limited = value < 10;
    // For example, "7" stores 10 and reports limited, and "-3" does the same.
    const auto number = static_cast<uint8_t>(std::max(value, 10.0));
    switch (row) {
        case 0: config.Row0Number = number; break;
        case 1: config.Row1Number = number; break;
        case 2: config.Row2Number = number; break;
        case 4: config.Row4Number = number; break;
    }
    return true;
}

bool GetSensorLimit(const SensorConfigRecord& config, int row, int column, uint16_t& raw) {
    // Only Limit cells answer. In row 3, column 7 reads Row3Limit2 and column 5 is Inactive.
    if (SensorCellKind(row, column) != SensorCell::Limit) return false;
    const bool first = column == 5;
    switch (row) {
        case 0: raw = first ? config.Row0Limit1 : config.Row0Limit2; return true;
        case 1: raw = first ? config.Row1Limit1 : config.Row1Limit2; return true;
        case 3: raw = config.Row3Limit2; return true;
        default: return false;
    }
}

void SetSensorLimit(SensorConfigRecord& config, int row, int column, uint16_t raw) {
    if (SensorCellKind(row, column) != SensorCell::Limit) return;
    const bool first = column == 5;
    switch (row) {
        case 0:
            if (first) config.Row0Limit1 = raw;
            else config.Row0Limit2 = raw;
            break;
        case 1:
            if (first) config.Row1Limit1 = raw;
            else config.Row1Limit2 = raw;
            break;
        case 3: config.Row3Limit2 = raw; break;
        default: break;
    }
}

double SensorUnitFactor(const SensorConfigRecord& config, int row) {
    if (row == 0) {
        const uint32_t unit = GetFlagField(config.Flags, {0, 3});
        // Row 0 has four factors for an eight-value field, so units 4..7 give 0 and the raw value
        // is shown unscaled.
        return unit < std::size(kRow0Factors) ? kRow0Factors[unit] : 0.0;
    }
    // Row 3 uses row 1's unit bits 13..14.
    if (row == 1 || row == 3) {
        const uint32_t unit = GetFlagField(config.Flags, {13, 2});
        return unit < std::size(kRow1Factors) ? kRow1Factors[unit] : 0.0;
    }
    return 0.0;
}

std::string SensorLimitText(const SensorConfigRecord& config, int row, uint16_t raw) {
    const double factor = SensorUnitFactor(config, row);
    if (factor == 0.0) return Format("%d", int(raw));
    // Row 0 in unit 0 shows one decimal. Other scaled units round to a whole number, e.g. raw 256
    // at factor 0.1 gives 25.6 + 0.5, shown as 26.
    if (row == 0 && GetFlagField(config.Flags, {0, 3}) == 0) return Format("%.1lf", raw * factor + 0.05);
    return Format("%d", static_cast<int>(raw * factor + 0.5));
}

bool SetSensorLimitText(SensorConfigRecord& config, int row, int column, std::string_view text, TypedNumber* read) {
    uint16_t old = 0;
    if (!GetSensorLimit(config, row, column, old)) return false;
    const double factor = SensorUnitFactor(config, row);
    double value = 0;
    // A unit without a factor shows the raw value, which has no fraction.
    TypedNumber result = factor == 0.0 ? ReadTypedWholeNumber(text, value) : ReadTypedNumber(text, value);
    double raw = value;
    // This mirrors SensorLimitText with the same offsets, and the cast below truncates. For
    // example, 26 at factor 0.1 gives 260.5 and stores 260.
    if (factor != 0.0 && row == 0 && GetFlagField(config.Flags, {0, 3}) == 0) raw = value / factor + 0.05;
    else if (factor != 0.0) raw = value / factor + 0.5;
    // The raw field holds 0..65535: what lies beyond would be stored as another limit.
    if (result == TypedNumber::Taken && (value < 0 || !(raw < 65536))) result = TypedNumber::OutOfRange;
    if (read) *read = result;
    // For example, "6554" at factor 0.1 gives 65540.5 and is refused before anything is stored.
    // The negated test also refuses a NaN.
    if (result != TypedNumber::Taken) return false;
    SetSensorLimit(config, row, column, static_cast<uint16_t>(raw));  // the integer part
    return true;
}

std::array<int, kSensorColumns> SensorHeaderWidths(const std::vector<uint8_t>& stored,
                                                   const std::array<int, kSensorColumns>& minimum) {
    std::array<int, kSensorColumns> widths;
    // Stored widths count only when there are exactly four bytes per column; each is read
    // little-endian.
    if (stored.size() == kSensorColumns * sizeof(uint32_t)) {
        for (int c = 0; c < kSensorColumns; ++c)
            widths[c] = StoredColumnWidth(static_cast<int32_t>(GetU32LE(stored.data() + 4 * c)));
        return widths;
    }
    widths.fill(kSensorColumnWidth);
    widths[0] = kSensorColumn0Width;
    // Without stored widths, each default widens to its heading's measured width, clamped to
    // 0..100000.
    for (int c = 0; c < kSensorColumns; ++c) widths[c] = std::max(widths[c], std::clamp(minimum[c], 0, 100000));
    return widths;
}

// ---- Climbsense ----

namespace {

// The slider table is indexed like the switch in GetClimbsenseSliderValue, so entry 4 is the sink
// threshold.
const ClimbsenseSliderDef kSliders[kClimbsenseSliders] = {
    {IDC_CS_POSALT_SLIDER, IDC_CS_POSALT, 100011, 1, 12, 10, 1},
    {IDC_CS_NEGALT_SLIDER, IDC_CS_NEGALT, 100021, 1, 6, 10, 1},
    {IDC_CS_INTEGRAL_SLIDER, IDC_CS_INTEGRAL, 100031, 1, 6, 5, 1},
    {IDC_CS_RXACCU_SLIDER, IDC_CS_RXACCU, 100061, 44, 99, 100, 1000},
    {IDC_CS_SINK_SLIDER, IDC_CS_SINK, 100071, 0, 20, 0, 10},
    {IDC_CS_TEMPALARM_SLIDER, IDC_CS_TEMPALARM, 100111, 0, 25, 5, 1},
    {IDC_CS_MOTBATT_SLIDER, IDC_CS_MOTBATT, 100121, 55, 500, 100, 1000},
    {IDC_CS_CURRDELAY_SLIDER, IDC_CS_CURRDELAY, 100151, 3, 20, 1, 1},
    {IDC_CS_CAP_SLIDER, IDC_CS_CAP, 100161, 5, 99, 100, 1000},
    {IDC_CS_CAPALM_SLIDER, IDC_CS_CAPALM, 100171, 2, 200, 50, 1000},
    {IDC_CS_CURRTHRESHOLD_SLIDER, IDC_CS_CURRTHRESHOLD, 100181, 3, 10, 10, 10},
};
// The sink threshold is signed. Its slider position is the value plus 20, not the value divided by
// step, e.g. value -5 sits at position 15.
constexpr int kSinkIndex = 4;
constexpr int kSinkOffset = 20;

// Each row pairs a 16-bit code and a label phrase with its readout and label controls, and names
// the conversion ClimbsenseLiveNumber applies to its bytes.
const ClimbsenseLiveDef kLive[kClimbsenseLiveRows] = {
    {0xE203, 0, IDC_CS_MODE, IDC_CS_MODE_LABEL, LiveConv::Mode},
    {0x4502, 101021, IDC_CS_VARIO, IDC_CS_VARIO_LABEL, LiveConv::S16x005},
    {0x4304, 101031, IDC_CS_ALTITUDE, IDC_CS_ALTITUDE_LABEL, LiveConv::S32Div10},
    {0x4402, 101041, IDC_CS_TEMP, IDC_CS_TEMP_LABEL, LiveConv::S16Div10},
    {0x4603, 101051, IDC_CS_AIRSPEED, IDC_CS_AIRSPEED_LABEL, LiveConv::U16Div10},
    {0x4003, 101061, IDC_CS_VB, IDC_CS_VB_LABEL, LiveConv::U16Div1000},
    {0x4013, 101071, IDC_CS_VMOTOR, IDC_CS_VMOTOR_LABEL, LiveConv::U16Div1000},
    {0x4103, 101081, IDC_CS_IMOTOR, IDC_CS_IMOTOR_LABEL, LiveConv::U16Div10},
    {0x4203, 101091, IDC_CS_CAPACITY, IDC_CS_CAPACITY_LABEL, LiveConv::S16},
};

}  // namespace

const ClimbsenseSliderDef& ClimbsenseSlider(int index) { return kSliders[std::clamp(index, 0, kClimbsenseSliders - 1)]; }

// An unknown index reads as 0.
int GetClimbsenseSliderValue(const ClimbsenseConfigRecord& c, int index) {
    switch (index) {
        case 0: return c.IntervalPosAlt;
        case 1: return c.IntervalNegAlt;
        case 2: return c.IntervalIntegral;
        case 3: return c.RxAccuAlarm;
        case 4: return c.SinkThreshold;
        case 5: return c.TempAlarm;
        case 6: return c.MotBattAlarm;
        case 7: return c.CurrDelay;
        case 8: return c.MotorBattCap;
        case 9: return c.MotorBattCapAlm;
        case 10: return c.CurrThreshold;
        default: return 0;
    }
}

int ClimbsenseSliderPosition(const ClimbsenseConfigRecord& config, int index) {
    const int value = GetClimbsenseSliderValue(config, index);
    if (index == kSinkIndex) return value + kSinkOffset;
    // Other sliders divide the stored value by step, and SetClimbsenseSliderPosition multiplies
    // back. A value that is not a multiple of step therefore loses its remainder once it is
    // written back.
    return value / ClimbsenseSlider(index).step;
}

void SetClimbsenseSliderPosition(ClimbsenseConfigRecord& c, int index, int position) {
    const int value = index == kSinkIndex ? position - kSinkOffset : position * ClimbsenseSlider(index).step;
    switch (index) {
        case 0: c.IntervalPosAlt = static_cast<uint8_t>(value); break;
        case 1: c.IntervalNegAlt = static_cast<uint8_t>(value); break;
        case 2: c.IntervalIntegral = static_cast<uint8_t>(value); break;
        case 3: c.RxAccuAlarm = static_cast<uint16_t>(value); break;
        case 4: c.SinkThreshold = static_cast<int8_t>(value); break;
        case 5: c.TempAlarm = static_cast<int8_t>(value); break;
        case 6: c.MotBattAlarm = static_cast<uint16_t>(value); break;
        case 7: c.CurrDelay = static_cast<uint8_t>(value); break;
        case 8: c.MotorBattCap = static_cast<uint16_t>(value); break;
        case 9: c.MotorBattCapAlm = static_cast<uint16_t>(value); break;
        case 10: c.CurrThreshold = static_cast<uint16_t>(value); break;
        default: break;
    }
}

std::string ClimbsenseValueText(const ClimbsenseConfigRecord& config, int index, const std::string& phrase) {
    // Integer division by shownDivisor drops any remainder before the phrase formats the number.
    return Format(phrase, GetClimbsenseSliderValue(config, index) / ClimbsenseSlider(index).shownDivisor);
}

int ReadableTickInterval(int steps, int span, int minSpacing) {
    if (steps <= 1) return 1;
    // Whether n positions keep two ticks apart.
    auto apart = [&](long long n) { return span > 0 && span * n >= static_cast<long long>(minSpacing) * steps; };
    // Candidates grow 1, 2, 5, 10, 20, 50, and so on. The first one that keeps both the full
    // intervals and the leftover gap readable wins; once an interval reaches steps, only the ends
    // get ticks. For example, with steps 11, span 110 and minSpacing 15, 1 is too tight, and 2, 5
    // and 10 each leave a rest of 1 spanning only 10 pixels, so 11 is returned.
    for (long long decade = 1;; decade *= 10)
        for (const int factor : {1, 2, 5}) {
            const long long interval = decade * factor;
            if (interval >= steps) return steps;
            // The maximum has a tick of its own, after the last whole interval.
            const long long rest = steps % interval;
            if (apart(interval) && (rest == 0 || apart(rest))) return int(interval);
        }
}

uint8_t IntegralCountAfterTick(uint8_t count, bool ticked) {
    if (!ticked) return 0;
    // Ticking the box keeps a nonzero count and starts a zero count at 3; unticking stores 0.
    return count != 0 ? count : 3;
}

TypedNumber IntegralCountFromText(std::string_view text, uint8_t& count, bool* limited) {
    double value = 0;
    const TypedNumber read = ReadTypedWholeNumber(text, value);
    // limited is judged before clamping: "12" stores 10 with limited set, and "-1" stores 0.
    if (limited) *limited = read == TypedNumber::Taken && (value < 0 || value > 10);
    if (read == TypedNumber::Taken) count = static_cast<uint8_t>(std::clamp(value, 0.0, 10.0));
    // An emptied edit switches the count off.
    else if (read == TypedNumber::NotANumber && text.find_first_not_of(" \t") == std::string_view::npos) count = 0;
    else return read;
    return TypedNumber::Taken;
}

int ClimbsenseMode(uint16_t value) {
    // Bits 1, 2 and 3 of the value form a mode from 0 to 7. For example, 0x000A sets bits 1 and 3,
    // giving mode 1 + 4 = 5.
    return ((value & 0x2) ? 1 : 0) + ((value & 0x4) ? 2 : 0) + ((value & 0x8) ? 4 : 0);
}

std::string ClimbsenseModeText(int mode, const std::function<std::string(int)>& phrase) {
    if (mode >= 1 && mode <= 5) return phrase(kClimbsenseModeFirstPhrase + mode - 1);
    return Format("??? (%d)", mode);
}

const ClimbsenseLiveDef& ClimbsenseLive(int index) { return kLive[std::clamp(index, 0, kClimbsenseLiveRows - 1)]; }

double ClimbsenseLiveNumber(LiveConv conv, const uint8_t* b) {
    switch (conv) {
        // Bytes are read little-endian from b: two for the 16-bit forms, four for S32Div10. For
        // example, S16x005 on bytes C8 00 gives 200 × 0.005 = 1.0, and on 38 FF gives -200 × 0.005
        // = -1.0.
        case LiveConv::Mode: return ClimbsenseMode(GetU16LE(b));
        case LiveConv::S16x005: return int16_t(GetU16LE(b)) * 0.005;
        case LiveConv::S32Div10: return int32_t(GetU32LE(b)) / 10.0;
        case LiveConv::S16Div10: return int16_t(GetU16LE(b)) / 10.0;
        case LiveConv::U16Div10: return GetU16LE(b) / 10.0;
        case LiveConv::U16Div1000: return GetU16LE(b) / 1000.0;
        case LiveConv::S16: return int16_t(GetU16LE(b));
    }
    // Reached only for a conv outside the enum's named values.
    return 0.0;
}
