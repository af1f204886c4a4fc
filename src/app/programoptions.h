// The program options read once at start-up from the options store into typed members. The
// application object inherits ProgramOptions, so these are its members.
//
// Start-up order: the device type tables first (DeviceTypeTables::LoadDeviceTypes), then
// LoadProgramOptions, which reads everything else in the documented order. Every number is
// read with '.' as the decimal separator whatever the language, since "Layout.xml" is one file
// for all languages; so no locale switch happens around the gyro presets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "setup/setupdata.h"

class COptionsStore;
class CLang;

struct SyncSetting {
    uint8_t Valid = 0;
    uint32_t NamePhrase = 0;  // 50280 + row
    double Current = 0.0;     // mA
    double Distance = 0.0;    // percent
};

struct GyroPreset {
    uint8_t Valid = 0;
    int32_t NamePhrase = 0;
    GyroSettings Settings{};
};

struct GyroLimitPair {
    int32_t Low;
    int32_t High;
};

struct GyroTimeLimitPair {
    double Low;
    double High;
};

// Limits of the gains Kp, Ki, Kd and of dm, the time in seconds from which a preset's
// acceleration gain is computed.
struct GyroPresetLimits {
    GyroLimitPair Kp{0, 512};
    GyroLimitPair Ki{0, 512};
    GyroLimitPair Kd{0, 512};
    GyroTimeLimitPair Dm{0.01, 2.0};
};

inline constexpr uint16_t kFirmwareLimitDefault = 0x6363;  // version 99.99
inline constexpr uint32_t kMultiSwitchEnd = 0xFFFFFFFF;
inline constexpr uint8_t kFrameRateEnd = 0xFF;
inline constexpr uint16_t kSpeedRateEnd = 0xFFFF;
inline constexpr int kVoiceFileSlots = 16;
inline constexpr uint32_t kSyncSettingFirstPhrase = 50280;

struct ProgramOptions {
    // Colours are 0x00BBGGRR; the style arrays mix colours, widths and sizes.
    uint32_t m_ServoMatrixColors[10] = {};
    int32_t m_ServoCurveStyle[18] = {};
    int32_t m_SpectrumStyle[16] = {};
    uint32_t m_NavViewColors[24] = {};
    int32_t m_MonitorStyle[15] = {};
    uint32_t m_SensorsColors[3] = {};
    int32_t m_BigDisplayStyle[11] = {};
    uint32_t m_RangeErrorColor = 0;  // the GUI makes its brush

    int32_t m_bEnableSelectTestCountries = 0;
    int32_t m_bEnableWriteLogHeaderInfo = 0;
    int32_t m_bShowBootloaderVersion = 0;
    int32_t m_bEnableBindButtons = 0;

    // Accepted firmware versions, major * 256 + minor.
    uint16_t m_RxFwMin = kFirmwareLimitDefault;
    uint16_t m_RxFwMax = kFirmwareLimitDefault;
    uint16_t m_TxFwMin = kFirmwareLimitDefault;
    uint16_t m_TxFwMax = kFirmwareLimitDefault;

    // Lists, each always ended by its end mark.
    uint32_t m_MultiSwitches[256] = {kMultiSwitchEnd};  // kind << 16 | sub << 8 | index
    uint8_t m_FrameRates[10] = {kFrameRateEnd};
    uint16_t m_SpeedRates[20] = {kSpeedRateEnd};

    SyncSetting m_SyncSettings[10];
    GyroPresetLimits m_GyroPresetLimits;
    GyroPreset m_GyroPresets[32];
    std::string m_strVoiceFiles[kVoiceFileSlots];  // by language index
};

// Reads every option in the documented order; absent keys keep their defaults. btnFaceColor
// is the system's button-face colour, the default of the servo matrix and curve colours.
void LoadProgramOptions(const COptionsStore& options, const CLang& lang, uint32_t btnFaceColor, ProgramOptions& out);

// The option keys, in the order of their members' elements.
extern const char* const kServoMatrixColorKeys[10];
extern const char* const kServoCurveStyleKeys[18];
extern const char* const kSpectrumStyleKeys[16];
extern const char* const kNavViewColorKeys[24];
extern const char* const kMonitorStyleKeys[15];
extern const char* const kSensorsColorKeys[3];
extern const char* const kBigDisplayStyleKeys[11];
extern const char* const kSwitchKeys[4];        // test countries, log header info, bootloader, bind buttons
extern const char* const kFirmwareLimitKeys[4];  // rx min, rx max, tx min, tx max
extern const char* const kGyroLimitKeys[4];      // kp, ki, kd, dm
inline constexpr const char* kRangeErrorColorKey = "edititem_rangeerror";
inline constexpr const char* kMultiSwitchKey = "servocurve_multiswitch_avail";
inline constexpr const char* kFrameRateKey = "servocurve_pulserate_avail";
inline constexpr const char* kSpeedRateKey = "servocurve_speedrate_avail";
std::string SyncSettingKey(int row, std::string_view field);  // field "current" or "distance"
std::string GyroPresetKey(int row);                            // "hlpresets_no%d_params"
std::string VoiceFileKey(std::string_view languageName);      // "voice_file_%s"
// "telemetrie_values_x%03X_<field>" of a measurement-value row (MEASID >> 4); field is
// "name", "format" or "log".
std::string MeasValueOptionKey(unsigned rowIndex, std::string_view field);

// The list parsers, exposed for tests. Each list is ended by its end mark in every case.
void ParseMultiSwitches(std::string_view text, uint32_t (&list)[256]);
void ParseFrameRates(std::string_view text, uint8_t (&list)[10]);
void ParseSpeedRates(std::string_view text, uint16_t (&list)[20]);
// "%hd.%hd" to major * 256 + minor; kFirmwareLimitDefault unless both numbers are read.
uint16_t ParseFirmwareLimit(std::string_view text);
// The acceleration gain of a preset's dm: 524288 / (1000 dm) + 0.5, clamped to 256..65535.
uint16_t AccGainFromSeconds(double dm);
