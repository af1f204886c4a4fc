/*
 * Fills ProgramOptions from the flattened option entries. LoadProgramOptions goes group by group:
 * it first sets each group's defaults, then overwrites single values with whatever the store holds
 * under the key tables below or under keys built by the helpers. A missing option therefore keeps
 * its default. List options become fixed arrays closed by an end mark, and gyro limits and presets
 * are scanned from comma-separated text.
 */
#include "app/programoptions.h"

#include <algorithm>
#include <cmath>

#include "app/lang.h"
#include "app/optionsstore.h"
#include "platform/format.h"
#include "platform/scan.h"

// ReadInts ties each key table and its target array to one length N, so a size change here must
// match the array or the call will not compile. The order must also follow the array's slots.
const char* const kServoMatrixColorKeys[10] = {
    "servomatrix_matrix_free",       "servomatrix_matrix_master",      "servomatrix_matrix_slave",
    "servomatrix_matrix_prohibited", "servomatrix_matrix_disabled",    "servomatrix_matrix_multiswitch",
    "servomatrix_matrix_sumoutservo", "servomatrix_matrix_sumservo",   "servomatrix_text_color",
    "servomatrix_text_bgnd",
};

const char* const kServoCurveStyleKeys[18] = {
    "servocurve_area_normal",        "servocurve_area_critical",       "servocurve_line_grid",
    "servocurve_line_gridcenter",    "servocurve_line_active",         "servocurve_line_inactive",
    "servocurve_point_active",       "servocurve_point_inactive",      "servocurve_point_unused",
    "servocurve_point_multiswitch",  "servocurve_width_activecurve",   "servocurve_width_inactivecurve",
    "servocurve_width_grid",         "servocurve_width_gridcenter",    "servocurve_width_curvepoint",
    "servocurve_width_failsafepoint", "servocurve_grid_h",             "servocurve_grid_v",
};

const char* const kSpectrumStyleKeys[16] = {
    "spectrum_divs_y",          "spectrum_divs_x",          "spectrum_colors_background",
    "spectrum_colors_backgrounddis", "spectrum_colors_prohibited", "spectrum_colors_grid",
    "spectrum_colors_level_0",  "spectrum_colors_level_1",  "spectrum_colors_level_2",
    "spectrum_colors_level_3",  "spectrum_colors_level_4",  "spectrum_colors_level_5",
    "spectrum_colors_rssi",     "spectrum_colors_maxrssi",  "spectrum_legend_spacing",
    "spectrum_legend_rectsize",
};

// The fontN and colN keys of rows 0 to 9 sit at even and odd indexes, followed by four ground and
// compass keys at 20 to 23. This table is read by index, not through ReadInts.
const char* const kNavViewColorKeys[24] = {
    "navview_colors_font0", "navview_colors_col0", "navview_colors_font1", "navview_colors_col1",
    "navview_colors_font2", "navview_colors_col2", "navview_colors_font3", "navview_colors_col3",
    "navview_colors_font4", "navview_colors_col4", "navview_colors_font5", "navview_colors_col5",
    "navview_colors_font6", "navview_colors_col6", "navview_colors_font7", "navview_colors_col7",
    "navview_colors_font8", "navview_colors_col8", "navview_colors_font9", "navview_colors_col9",
    "navview_colors_groundA", "navview_colors_groundB", "navview_colors_compassA", "navview_colors_compassB",
};

const char* const kMonitorStyleKeys[15] = {
    "monitor_colors_backgroundindex", "monitor_colors_index",          "monitor_colors_gyronorm",
    "monitor_colors_gyroheading",     "monitor_colors_gyropnormnhead", "monitor_colors_gyropheadnnorm",
    "monitor_colors_servo",           "monitor_colors_servotxtbground", "monitor_colors_channel",
    "monitor_colors_failsafe",        "monitor_colors_text",           "monitor_colors_multiswitch",
    "monitor_width_servobar",         "monitor_height_titlebar",       "monitor_width_failsafemark",
};

const char* const kSensorsColorKeys[3] = {
    "sensors_colors_bgnoedit",
    "sensors_colors_bgnotused",
    "sensors_colors_bginvalid",
};

const char* const kBigDisplayStyleKeys[11] = {
    "bigdisplay_size_titleheight",    "bigdisplay_size_minmaxwidth", "bigdisplay_size_minmaxtitleheight",
    "bigdisplay_colors_background",   "bigdisplay_colors_backgrounddis", "bigdisplay_colors_text",
    "bigdisplay_colors_textdis",      "bigdisplay_colors_titlebg",   "bigdisplay_colors_titletext",
    "bigdisplay_width_minmaxdivider", "bigdisplay_colors_minmaxdivider",
};

const char* const kSwitchKeys[4] = {
    "enableselecttestcountries_value",
    "enablewritelogheaderinfo_value",
    "showbootloaderversion_value",
    "enablebindbuttons_value",
};

const char* const kFirmwareLimitKeys[4] = {
    "receivers_valid_fw_min",
    "receivers_valid_fw_max",
    "transmitters_valid_fw_min",
    "transmitters_valid_fw_max",
};

const char* const kGyroLimitKeys[4] = {
    "hlpresets_limits_kp",
    "hlpresets_limits_ki",
    "hlpresets_limits_kd",
    "hlpresets_limits_dm",
};

// For example, row 3 and field "current" give "servocurve_syncsetting_3_current".
std::string SyncSettingKey(int row, std::string_view field) { return Format("servocurve_syncsetting_%d_%s", row, field); }

std::string GyroPresetKey(int row) { return Format("hlpresets_no%d_params", row); }

std::string VoiceFileKey(std::string_view languageName) { return Format("voice_file_%s", languageName); }

std::string MeasValueOptionKey(unsigned rowIndex, std::string_view field) {
    // The row becomes three upper-case hex digits, so row 26 gives "telemetrie_values_x01A_" plus
    // the field; lookups ignore letter case anyway.
    return Format("telemetrie_values_x%03X_%s", rowIndex, field);
}

namespace {

// Tokens of a list option: runs of commas and blanks separate them.
template <typename Visit>
void ForEachListToken(std::string_view text, Visit visit) {
    // Splitting "0, 100,,500" visits "0", "100" and "500". Empty text visits nothing, and a visit
    // that returns false stops the walk.
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ',' || text[pos] == ' ')) ++pos;
        size_t end = pos;
        while (end < text.size() && text[end] != ',' && text[end] != ' ') ++end;
        if (end > pos && !visit(text.substr(pos, end - pos))) return;
        pos = end;
    }
}

template <typename T, size_t N>
void ReadInts(const COptionsStore& options, const char* const (&keys)[N], T (&values)[N]) {
    for (size_t i = 0; i < N; ++i) {
        int32_t v;
        // Only keys the store holds overwrite their slot; the rest keep the defaults the caller
        // set.
        if (options.GetInt(keys[i], v)) values[i] = static_cast<T>(v);
    }
}

template <typename T>
void ReadInt(const COptionsStore& options, const char* key, T& value) {
    int32_t v;
    if (options.GetInt(key, v)) value = static_cast<T>(v);
}

void ReadLimitPair(const COptionsStore& options, const char* key, GyroLimitPair& pair) {
    // The defaults are 0 and 512. "10,200" gives 10 and 200, "10" gives 10 and 512, and text whose
    // first number does not scan keeps both defaults.
    pair = {0, 512};
    std::string text;
    if (!options.GetString(key, text)) return;
    TextScanner scan(text);
    int64_t v;
    if (!scan.Decimal(v)) return;
    pair.Low = static_cast<int32_t>(v);
    if (scan.Literal(',') && scan.Decimal(v)) pair.High = static_cast<int32_t>(v);
}

void ReadTimeLimitPair(const COptionsStore& options, const char* key, GyroTimeLimitPair& pair) {
    pair = {0.01, 2.0};
    std::string text;
    if (options.GetString(key, text)) {
        TextScanner scan(text);
        double v;
        if (scan.Double(v)) {
            pair.Low = v;
            if (scan.Literal(',') && scan.Double(v)) pair.High = v;
        }
    }
    // Both ends are forced into 0.01 to 2.0 whatever was read, so "0,5" becomes 0.01 and 2.0.
    pair.Low = std::clamp(pair.Low, 0.01, 2.0);
    pair.High = std::clamp(pair.High, 0.01, 2.0);
}

void ReadGyroPreset(const COptionsStore& options, int row, GyroPreset& preset) {
    // Valid is cleared here and set only at the end, so a missing key or any failed scan leaves
    // the row invalid.
    preset.Valid = 0;
    std::string text;
    if (!options.GetString(GyroPresetKey(row), text)) return;
    TextScanner scan(text);
    int64_t v[7];
    // Working on a copy keeps the fields that are never reached at their earlier values.
    GyroSettings settings = preset.Settings;
    int read = 0;
    // Fields that scanned before a failure stay, as the row was filled field by field.
    for (; read < 7; ++read) {
        if (read > 0 && !scan.Literal(',')) break;
        if (!scan.Decimal(v[read])) break;
        const int32_t value = static_cast<int32_t>(v[read]);
        // The seven integers are the name phrase, then Kp, Ki and Kd, each as a low and a high
        // value.
        switch (read) {
            case 0: preset.NamePhrase = value; break;
            case 1: settings.KpLow = value; break;
            case 2: settings.KpHigh = value; break;
            case 3: settings.KiLow = value; break;
            case 4: settings.KiHigh = value; break;
            case 5: settings.KdLow = value; break;
            case 6: settings.KdHigh = value; break;
        }
    }
    preset.Settings = settings;
    double dm;
    // The row is valid only when all seven integers are followed by a comma and the dm value. For
    // example, "5,10,20,1,2,3,4,0.5" sets both gains to 1049.
    if (read < 7 || !scan.Literal(',') || !scan.Double(dm)) return;
    const uint16_t gain = AccGainFromSeconds(dm);
    settings.AccGain = gain;
    settings.AccGain2 = gain;
    preset.Settings = settings;
    preset.Valid = 1;
}

}  // namespace

void ParseMultiSwitches(std::string_view text, uint32_t (&list)[256]) {
    // The end mark goes in first, so text without tokens gives an empty list, and each code is
    // followed at once by a new end mark. The cap of 255 codes leaves slot 255 for that mark. A
    // token that does not scan as hexadecimal is stored as 0xFF.
    list[0] = kMultiSwitchEnd;
    size_t count = 0;
    ForEachListToken(text, [&](std::string_view token) {
        if (count >= 255) return false;
        uint64_t code;
        list[count++] = ScanHex(token, code) ? static_cast<uint32_t>(code) : 0xFF;
        list[count] = kMultiSwitchEnd;
        return true;
    });
}

// Each character, not each token, is one digit: "04" gives 0 and 4, and every slot from the third
// on holds kFrameRateEnd.
void ParseFrameRates(std::string_view text, uint8_t (&list)[10]) {
    // At most nine rates, so that the end mark always has a slot.
    for (size_t i = 0; i < 10; ++i)
        list[i] = i < 9 && i < text.size() ? static_cast<uint8_t>(text[i] - '0') : kFrameRateEnd;
}

void ParseSpeedRates(std::string_view text, uint16_t (&list)[20]) {
    // This works like the multiswitch list, with at most 19 rates before the end mark. A token
    // that does not scan as decimal becomes 99, and the default "0, 100, 500, 1000" gives those
    // four rates.
    list[0] = kSpeedRateEnd;
    size_t count = 0;
    ForEachListToken(text, [&](std::string_view token) {
        if (count >= 19) return false;
        int64_t rate;
        list[count++] = ScanDecimal(token, rate) ? static_cast<uint16_t>(rate) : 99;
        list[count] = kSpeedRateEnd;
        return true;
    });
}

uint16_t ParseFirmwareLimit(std::string_view text) {
    // Major and minor are packed in 16 bits as major * 256 plus the low byte of minor. "2.15"
    // gives 527 (0x020F), and "1.300" gives 256 + 44 = 300. Text that is not number, dot, number
    // gives kFirmwareLimitDefault.
    TextScanner scan(text);
    int64_t major, minor;
    if (!(scan.Decimal(major) && scan.Literal('.') && scan.Decimal(minor))) return kFirmwareLimitDefault;
    const uint32_t high = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(major)));
    return static_cast<uint16_t>(high * 256u + (static_cast<uint32_t>(minor) & 0xFF));
}

uint16_t AccGainFromSeconds(double dm) {
    // The gain is 524288 / (1000 * dm), rounded half up and kept within 256 to 65535. A dm of 0.5
    // gives 1049, 2.0 gives 262 and 0.01 gives 52429; a dm of 0 gives 65535, and a negative dm
    // gives 256.
    double g = 524288.0 / (1000.0 * dm) + 0.5;
    if (!(g >= 256.0)) g = 256.0;  // also catches a NaN
    if (g > 65535.0) g = 65535.0;
    return static_cast<uint16_t>(g);
}

void LoadProgramOptions(const COptionsStore& options, const CLang& lang, uint32_t btnFaceColor, ProgramOptions& out) {
    // text is shared scratch: each GetString fills it just before the parse that reads it.
    std::string text;

    // A missing key and an unparsable one both give kFirmwareLimitDefault.
    const auto firmware = [&](const char* key) {
        return options.GetString(key, text) ? ParseFirmwareLimit(text) : kFirmwareLimitDefault;
    };
    out.m_RxFwMin = firmware(kFirmwareLimitKeys[0]);
    out.m_RxFwMax = firmware(kFirmwareLimitKeys[1]);
    out.m_TxFwMin = firmware(kFirmwareLimitKeys[2]);
    out.m_TxFwMax = firmware(kFirmwareLimitKeys[3]);

    int32_t* switches[4] = {&out.m_bEnableSelectTestCountries, &out.m_bEnableWriteLogHeaderInfo,
                            &out.m_bShowBootloaderVersion, &out.m_bEnableBindButtons};
    // Each switch is 0 unless its key is present.
    for (int i = 0; i < 4; ++i) {
        *switches[i] = 0;
        ReadInt(options, kSwitchKeys[i], *switches[i]);
    }

    // Every slot starts as btnFaceColor except slots 6 and 7.
    for (uint32_t& c : out.m_ServoMatrixColors) c = btnFaceColor;
    out.m_ServoMatrixColors[6] = 0;  // sum-signal frames
    out.m_ServoMatrixColors[7] = 0;
    ReadInts(options, kServoMatrixColorKeys, out.m_ServoMatrixColors);

    // Slots 0 to 9 are colours, 10 to 15 line and point widths, and 16 and 17 the grid values,
    // following kServoCurveStyleKeys.
    for (int i = 0; i < 10; ++i) out.m_ServoCurveStyle[i] = static_cast<int32_t>(btnFaceColor);
    out.m_ServoCurveStyle[3] = 0;  // grid centre line
    out.m_ServoCurveStyle[9] = 0;  // multiswitch points
    const int32_t widths[6] = {1, 1, 1, 0, 0, 0};
    std::copy(widths, widths + 6, out.m_ServoCurveStyle + 10);
    out.m_ServoCurveStyle[16] = 1024;
    out.m_ServoCurveStyle[17] = 1024;
    ReadInts(options, kServoCurveStyleKeys, out.m_ServoCurveStyle);

    // A missing key falls back to the default text, which is then parsed like a stored value.
    ParseMultiSwitches(options.GetString(kMultiSwitchKey, text) ? text : "0x00FF", out.m_MultiSwitches);
    ParseFrameRates(options.GetString(kFrameRateKey, text) ? text : "04", out.m_FrameRates);
    ParseSpeedRates(options.GetString(kSpeedRateKey, text) ? text : "0, 100, 500, 1000", out.m_SpeedRates);

    // Every row is reset and given the name phrase kSyncSettingFirstPhrase + row. Row 0 is fixed
    // at 1000 and 25 and is never read from the options.
    for (int row = 0; row < 10; ++row) {
        SyncSetting& s = out.m_SyncSettings[row];
        s = SyncSetting{};
        s.NamePhrase = kSyncSettingFirstPhrase + row;
    }
    out.m_SyncSettings[0].Valid = 1;
    out.m_SyncSettings[0].Current = 1000.0;
    out.m_SyncSettings[0].Distance = 25.0;
    // Rows 1 to 9 are valid only when both current and distance are present and scan as numbers.
    for (int row = 1; row < 10; ++row) {
        SyncSetting& s = out.m_SyncSettings[row];
        if (options.GetString(SyncSettingKey(row, "current"), text) && ScanDouble(text, s.Current) &&
            options.GetString(SyncSettingKey(row, "distance"), text) && ScanDouble(text, s.Distance))
            s.Valid = 1;
    }

    std::fill(std::begin(out.m_SpectrumStyle), std::end(out.m_SpectrumStyle), 0);
    ReadInts(options, kSpectrumStyleKeys, out.m_SpectrumStyle);

    std::fill(std::begin(out.m_NavViewColors), std::end(out.m_NavViewColors), 0);
    // Each pair's keys land at the same indexes in m_NavViewColors; unset slots keep 0.
    for (int i = 0; i < 10; ++i) {
        ReadInt(options, kNavViewColorKeys[2 * i + 1], out.m_NavViewColors[2 * i + 1]);
        ReadInt(options, kNavViewColorKeys[2 * i], out.m_NavViewColors[2 * i]);
    }

    out.m_RangeErrorColor = 0;
    ReadInt(options, kRangeErrorColorKey, out.m_RangeErrorColor);

    // The ground and compass colours fill slots 20 to 23.
    for (int i = 20; i < 24; ++i) ReadInt(options, kNavViewColorKeys[i], out.m_NavViewColors[i]);

    // Monitor, sensor and big-display styles start at all zeros, and only stored keys change them.
    std::fill(std::begin(out.m_MonitorStyle), std::end(out.m_MonitorStyle), 0);
    ReadInts(options, kMonitorStyleKeys, out.m_MonitorStyle);
    std::fill(std::begin(out.m_SensorsColors), std::end(out.m_SensorsColors), 0);
    ReadInts(options, kSensorsColorKeys, out.m_SensorsColors);
    std::fill(std::begin(out.m_BigDisplayStyle), std::end(out.m_BigDisplayStyle), 0);
    ReadInts(options, kBigDisplayStyleKeys, out.m_BigDisplayStyle);

    // The Kp, Ki and Kd limits default to 0 to 512, and Dm to 0.01 to 2.0.
    ReadLimitPair(options, kGyroLimitKeys[0], out.m_GyroPresetLimits.Kp);
    ReadLimitPair(options, kGyroLimitKeys[1], out.m_GyroPresetLimits.Ki);
    ReadLimitPair(options, kGyroLimitKeys[2], out.m_GyroPresetLimits.Kd);
    ReadTimeLimitPair(options, kGyroLimitKeys[3], out.m_GyroPresetLimits.Dm);
    // Rows 0 to 31 read "hlpresets_no0_params" to "hlpresets_no31_params"; a row without a
    // complete value ends up invalid.
    for (int row = 0; row < 32; ++row) ReadGyroPreset(options, row, out.m_GyroPresets[row]);

    // One slot per language; languages past the slots get none.
    const int languages = std::min(lang.GetLanguageCount(), kVoiceFileSlots);
    // Each slot is cleared first, so a missing key leaves it empty instead of keeping an earlier
    // file name.
    for (int i = 0; i < languages; ++i) {
        out.m_strVoiceFiles[i].clear();
        options.GetString(VoiceFileKey(lang.GetLanguageName(i)), out.m_strVoiceFiles[i]);
    }
}
