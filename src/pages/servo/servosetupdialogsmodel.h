// The rules of the servo matrix page's small setup dialogs (servo copy, bank voltages, sum
// signal, gyro settings), kept apart from the dialogs so that they run without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct GyroSettings;
struct GyroLimitPair;
struct GyroTimeLimitPair;
struct GyroPresetLimits;
struct GyroPreset;
struct SetupData;
struct SumServoConfigRecord;

namespace ServoSetup {

// Gains below this are shown as this; the field itself is left as it is.
inline constexpr int kMinAccGain = 256;

// Acceleration gain and slider position (hundredths of the displayed time).
uint16_t AccGainFromSlider(int position);
int SliderFromAccGain(uint16_t gain);
std::string AccGainText(uint16_t gain);  // "%.2lf" with the language's separator
// A slider range from the dm limits × 100, bounded to int.
void SliderRange(const GyroTimeLimitPair& dm, int& low, int& high);
// Every double-to-int conversion of these dialogs goes through this.
int BoundedInt(double value);

int ClampGain(int32_t value, const GyroLimitPair& pair);
void ClampGyroRecord(GyroSettings& record, const GyroPresetLimits& limits);
// The gain fields in table order: KpLow, KiLow, KdLow, KpHigh, KiHigh, KdHigh.
int32_t* GainField(GyroSettings& record, int index);
const GyroLimitPair& GainLimits(const GyroPresetLimits& limits, int index);

// The texts of the note on gains that the receiver holds beyond their limits.
struct HeldGainTexts {
    std::string more, less;  // "... %s": the gains held above, below their limits
    std::string gain;        // "%s (%s) %d": a gain's name, its column and the value held
    std::string names[3];    // Kp, Ki, Kd
    std::string columns[2];  // the 0 % and the 100 % column
    std::string accel;       // the acceleration time's name
};
// The note for a record as the receiver holds it: each gain beyond its limits (and so shown
// clamped) that the user has not changed (bit i of `touched` for GainField i, bit 6 for the
// acceleration gain, whose time is named when it lies beyond the slider's reach). Empty when
// every gain shows as held.
std::string HeldGainsNote(const GyroSettings& held, const GyroPresetLimits& limits, unsigned touched,
                          const HeldGainTexts& texts);

// Numbers of the valid presets, ascending.
std::vector<int> ValidPresets(const GyroPreset* presets, int count);
// The index into `items` of the first preset equal to the record byte for byte, or -1.
int MatchPreset(const GyroSettings& record, const std::vector<int>& items, const GyroPreset* presets);

// Bank b holds servos b, b + 8, b + 16, b + 24 below 30; their names joined by CR LF.
std::vector<int> BankServos(int bank);
std::string BankNames(int bank, const std::function<std::string(int)>& name);
uint32_t BankMask(const bool high[8]);

// Copies the source's whole servo record over each destination below `servos` (itself at
// most the image's record count); returns how many were copied.
int CopyServoConfig(SetupData& image, int source, const std::vector<int>& destinations, int servos);

// Sum signal: the choice 0 off, 1 eight channels, 2 twelve channels.
int SumChoice(const SumServoConfigRecord& config);
void ApplySumChoice(SumServoConfigRecord& config, int choice, bool offInFailsafe);

}  // namespace ServoSetup
