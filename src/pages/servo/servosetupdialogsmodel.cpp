/*
 * Gives the servo setup dialogs their plain calculations. It converts the accelerometer gain to
 * and from a slider position and a time text, clamps gyro gains to a preset's limits and lists
 * held gains outside them, and matches presets. It also groups servos into banks, copies servo
 * records between slots and maps the sum-signal record to a choice.
 */
#include "pages/servo/servosetupdialogsmodel.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "app/programoptions.h"
#include "platform/format.h"
#include "setup/setupdata.h"

namespace ServoSetup {

namespace {
constexpr int kImageServos = int(sizeof(SetupData::ServoConfig) / sizeof(SetupData::ServoConfig[0]));

// The time shown for a gain is 524288 / (gain × 1000); gains below kMinAccGain are shown as that
// minimum.
double DisplayedTime(uint16_t gain) {
    const int shown = gain < kMinAccGain ? kMinAccGain : gain;
    return 524288.0 / (double(shown) * 1000.0);
}
}  // namespace

// Saturates at the int range, maps NaN to 0, and otherwise truncates toward zero.
int BoundedInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= double(INT_MAX)) return INT_MAX;
    if (value <= double(INT_MIN)) return INT_MIN;
    return int(value);
}

// Inverse of DisplayedTime for a slider in hundredths. Position 50 gives 524288 / 500 + 0.5,
// truncated to 1049; the result is then raised to kMinAccGain if below it and capped at 0xFFFF. A
// position of 0 or less returns the minimum without dividing.
uint16_t AccGainFromSlider(int position) {
    if (position <= 0) return kMinAccGain;
    const int gain = BoundedInt(524288.0 / (position / 100.0 * 1000.0) + 0.5);
    if (gain < kMinAccGain) return kMinAccGain;
    return uint16_t(gain > 0xFFFF ? 0xFFFF : gain);
}

int SliderFromAccGain(uint16_t gain) { return BoundedInt(DisplayedTime(gain) * 100.0 + 0.5); }

std::string AccGainText(uint16_t gain) { return Format("%.2lf", DisplayedTime(gain)); }

// Time limits become slider positions in hundredths, truncated.
void SliderRange(const GyroTimeLimitPair& dm, int& low, int& high) {
    low = BoundedInt(dm.Low * 100.0);
    high = BoundedInt(dm.High * 100.0);
}

int ClampGain(int32_t value, const GyroLimitPair& pair) {
    if (value < pair.Low) return pair.Low;
    if (value > pair.High) return pair.High;
    return value;
}

// Indices 0..2 are the low Kp, Ki and Kd, and 3..5 the high ones; GainLimits picks the limit pair
// by the index modulo 3.
int32_t* GainField(GyroSettings& r, int index) {
    int32_t* fields[6] = {&r.KpLow, &r.KiLow, &r.KdLow, &r.KpHigh, &r.KiHigh, &r.KdHigh};
    return fields[index];
}

const GyroLimitPair& GainLimits(const GyroPresetLimits& limits, int index) {
    switch (index % 3) {
    case 0: return limits.Kp;
    case 1: return limits.Ki;
    default: return limits.Kd;
    }
}

void ClampGyroRecord(GyroSettings& record, const GyroPresetLimits& limits) {
    for (int i = 0; i < 6; ++i) {
        int32_t* field = GainField(record, i);
        int32_t value;
        std::memcpy(&value, field, sizeof value);  // the record may lie packed in the image
        value = ClampGain(value, GainLimits(limits, i));
        std::memcpy(field, &value, sizeof value);
    }
}

std::string HeldGainsNote(const GyroSettings& held, const GyroPresetLimits& limits, unsigned touched,
                          const HeldGainTexts& texts) {
    alignas(int32_t) GyroSettings record;
    std::memcpy(&record, &held, sizeof record);  // the record may lie packed in the image
    std::string above, below;
    for (int i = 0; i < 6; ++i) {
        // Bits 0..5 of touched mark gains the user has changed, and bit 6 the accelerometer gain;
        // only untouched values held outside their limits are listed.
        if (touched & (1u << i)) continue;
        const int32_t value = *GainField(record, i);
        const GyroLimitPair& pair = GainLimits(limits, i);
        if (value >= pair.Low && value <= pair.High) continue;
        std::string& list = value > pair.High ? above : below;
        if (!list.empty()) list += ", ";
        // The note wraps: a gain stays on one line with its column and the value held.
        list += NoBreakSpaces(Format(texts.gain, texts.names[i % 3], texts.columns[i / 3], value));
    }
    // A gain of 0 has no time to show; the slider and its text show the least gain's.
    if (!(touched & (1u << 6)) && record.AccGain > 0) {
        const double held = 524288.0 / (double(record.AccGain) * 1000.0);
        int low = 0, high = 0;
        SliderRange(limits.Dm, low, high);
        const int position = BoundedInt(held * 100.0 + 0.5);
        // A gain below kMinAccGain stands for a longer time than the slider can show, so it is
        // listed with the values above the range.
        if (position < low || position > high || record.AccGain < kMinAccGain) {
            std::string& list = position > high || record.AccGain < kMinAccGain ? above : below;
            list += (list.empty() ? "" : ", ") + texts.accel + std::string(kNoBreakSpace) + Format("%.2lf", held);
        }
    }
    std::string note;
    // The line for values above comes first and the line for values below second, joined by a
    // newline; the note is empty when every value is within its limits.
    if (!above.empty()) note = Format(texts.more, above);
    if (!below.empty()) note += (note.empty() ? "" : "\n") + Format(texts.less, below);
    return note;
}

std::vector<int> ValidPresets(const GyroPreset* presets, int count) {
    std::vector<int> items;
    for (int n = 0; n < count; ++n)
        if (presets[n].Valid) items.push_back(n);
    return items;
}

int MatchPreset(const GyroSettings& record, const std::vector<int>& items, const GyroPreset* presets) {
    for (size_t i = 0; i < items.size(); ++i)
        if (std::memcmp(&presets[items[i]].Settings, &record, sizeof(GyroSettings)) == 0) return int(i);
    return -1;
}

std::vector<int> BankServos(int bank) {
    std::vector<int> servos;
    // Bank b holds servos b, b + 8, b + 16 and b + 24, as far as they lie below 30; bank 6, for
    // example, gets 6, 14 and 22.
    for (int s = bank; s < 30; s += 8) servos.push_back(s);
    return servos;
}

std::string BankNames(int bank, const std::function<std::string(int)>& name) {
    std::string text;
    for (int s : BankServos(bank)) {
        if (!text.empty()) text += "\r\n";
        text += name(s);
    }
    return text;
}

uint32_t BankMask(const bool high[8]) {
    uint32_t mask = 0;
    // Bit b is set for each bank marked high.
    for (int b = 0; b < 8; ++b)
        if (high[b]) mask |= 1u << b;
    return mask;
}

int CopyServoConfig(SetupData& image, int source, const std::vector<int>& destinations, int servos) {
    // Destinations at or above the smaller of servos and the image's record count are skipped, as
    // is the source itself. The result counts the copies made, and a destination listed twice
    // counts twice.
    const int limit = servos < kImageServos ? servos : kImageServos;
    if (source < 0 || source >= limit) return 0;
    int copied = 0;
    for (int d : destinations) {
        if (d < 0 || d >= limit || d == source) continue;
        std::memcpy(&image.ServoConfig[d], &image.ServoConfig[source], sizeof image.ServoConfig[0]);
        ++copied;
    }
    return copied;
}

// A count of 8 servos is choice 1, 12 is choice 2, and any other count is choice 0.
int SumChoice(const SumServoConfigRecord& config) {
    if (config.ServoCount == 8) return 1;
    if (config.ServoCount == 12) return 2;
    return 0;
}

void ApplySumChoice(SumServoConfigRecord& config, int choice, bool offInFailsafe) {
    // Choices 1 and 2 enable the sum signal with 8 or 12 servos; any other choice disables it with
    // a count of 0.
    config.Enabled = choice == 1 || choice == 2 ? 1 : 0;
    config.ServoCount = choice == 1 ? 8 : choice == 2 ? 12 : 0;
    config.OffInFailsafe = offInFailsafe ? 1 : 0;
}

}  // namespace ServoSetup
