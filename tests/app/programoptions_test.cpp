/*
 * Tests LoadProgramOptions, which fills a ProgramOptions from a COptionsStore of flattened keys, a
 * CLang language list and a face colour used as the default for several colour slots. It also
 * covers the helpers that parse firmware limits, read lists into arrays closed by an end marker,
 * convert gyro times and build option keys. Options builds a store from literal pairs through
 * AddEntry, Languages builds a language list of a given length, and UpTo reads one of those
 * end-marked arrays back as a vector.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/lang.h"
#include "app/optionsstore.h"
#include "app/programoptions.h"
#include "platform/format.h"
#include "test_util.h"

namespace {

// Passed as the face colour; when no options are given it fills most servo matrix colour and servo
// curve style slots.
constexpr uint32_t kBtnFace = 0x00F0F0F0;

COptionsStore Options(std::initializer_list<std::pair<const char*, const char*>> entries) {
    COptionsStore store;
    for (const auto& [key, value] : entries) store.AddEntry(key, value);
    return store;
}

// Builds a "[LANGUAGES]" section with entries 1=Lang1 up to count=Langcount, encodes it as UTF-16
// and loads it; the load result is not checked here.
CLang Languages(int count) {
    std::string text = "[LANGUAGES]\n";
    for (int i = 1; i <= count; ++i) text += Format("%d=Lang%d\n", i, i);
    CLang lang;
    lang.LoadFromMemory(Utf16FileBytes(text));
    return lang;
}

// The default CLang has no languages, so no voice file slots are read.
ProgramOptions Load(const COptionsStore& options, const CLang& lang = CLang()) {
    ProgramOptions p;
    LoadProgramOptions(options, lang, kBtnFace, p);
    return p;
}

// Collects the elements before the first end marker, not including it; if no element equals end,
// all N are returned.
template <typename T, size_t N>
std::vector<T> UpTo(const T (&list)[N], T end) {
    std::vector<T> v;
    for (size_t i = 0; i < N && list[i] != end; ++i) v.push_back(list[i]);
    return v;
}

}  // namespace

TEST(ProgramOptions, DefaultsWithoutOptions) {
    const ProgramOptions p = Load(COptionsStore());
    // 0x6363 is also what ParseFirmwareLimit returns for text it rejects.
    EXPECT_EQ(p.m_RxFwMin, 0x6363);
    EXPECT_EQ(p.m_RxFwMax, 0x6363);
    EXPECT_EQ(p.m_TxFwMin, 0x6363);
    EXPECT_EQ(p.m_TxFwMax, 0x6363);
    EXPECT_EQ(p.m_bEnableSelectTestCountries + p.m_bEnableWriteLogHeaderInfo + p.m_bShowBootloaderVersion + p.m_bEnableBindButtons, 0);
    // Slots 6 and 7 default to 0; every other matrix colour takes the face colour.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p.m_ServoMatrixColors[i], i == 6 || i == 7 ? 0u : kBtnFace) << i;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p.m_ServoCurveStyle[i], i == 3 || i == 9 ? 0 : int32_t(kBtnFace)) << i;
    EXPECT_EQ(std::vector<int32_t>(p.m_ServoCurveStyle + 10, p.m_ServoCurveStyle + 18),
              (std::vector<int32_t>{1, 1, 1, 0, 0, 0, 1024, 1024}));
    // With no option, the multi-switch list holds one value, 0xFF.
    EXPECT_EQ(UpTo(p.m_MultiSwitches, kMultiSwitchEnd), std::vector<uint32_t>{0xFF});
    EXPECT_EQ(UpTo(p.m_FrameRates, kFrameRateEnd), (std::vector<uint8_t>{0, 4}));
    EXPECT_EQ(UpTo(p.m_SpeedRates, kSpeedRateEnd), (std::vector<uint16_t>{0, 100, 500, 1000}));
    // Only sync setting 0 is valid by default, at 1000 and 25.
    EXPECT_EQ(p.m_SyncSettings[0].Valid, 1);
    EXPECT_EQ(p.m_SyncSettings[0].Current, 1000.0);
    EXPECT_EQ(p.m_SyncSettings[0].Distance, 25.0);
    for (int i = 0; i < 10; ++i) {
        // Name phrases run consecutively from 50280, one for each of the ten settings.
        EXPECT_EQ(p.m_SyncSettings[i].NamePhrase, 50280u + i);
        if (i) {
            EXPECT_EQ(p.m_SyncSettings[i].Valid, 0);
        }
    }
    const GyroPresetLimits& l = p.m_GyroPresetLimits;
    EXPECT_EQ(l.Kp.Low + l.Ki.Low + l.Kd.Low, 0);
    // Kp, Ki and Kd each default to the range 0 to 512, and Dm to 0.01 to 2.0.
    EXPECT_EQ(l.Kp.High + l.Ki.High + l.Kd.High, 3 * 512);
    EXPECT_EQ(l.Dm.Low, 0.01);
    EXPECT_EQ(l.Dm.High, 2.0);
    for (const GyroPreset& g : p.m_GyroPresets) EXPECT_EQ(g.Valid, 0);
    for (const std::string& f : p.m_strVoiceFiles) EXPECT_EQ(f, "");
    for (int32_t v : p.m_SpectrumStyle) EXPECT_EQ(v, 0);
    for (uint32_t v : p.m_NavViewColors) EXPECT_EQ(v, 0u);
    for (int32_t v : p.m_MonitorStyle) EXPECT_EQ(v, 0);
    for (uint32_t v : p.m_SensorsColors) EXPECT_EQ(v, 0u);
    for (int32_t v : p.m_BigDisplayStyle) EXPECT_EQ(v, 0);
    EXPECT_EQ(p.m_RangeErrorColor, 0u);
}

// Each key goes to a fixed array index, for example navview col3 to 7, font3 to 6, compassB to 23
// and spectrum level_5 to 11. Both hex and decimal values are accepted.
TEST(ProgramOptions, ValuesGoToTheirElements) {
    const ProgramOptions p = Load(Options({
        {"servomatrix_matrix_sumservo", "0x00FF0000"},
        {"servocurve_grid_v", "512"},
        {"navview_colors_col3", "7"},
        {"navview_colors_font3", "8"},
        {"navview_colors_compassB", "0xFFFFFFFF"},
        {"spectrum_colors_level_5", "0x123"},
        {"monitor_width_failsafemark", "3"},
        {"sensors_colors_bginvalid", "9"},
        {"bigdisplay_colors_minmaxdivider", "10"},
        {"edititem_rangeerror", "0x8080FF"},
        {"enablebindbuttons_value", "1"},
    }));
    EXPECT_EQ(p.m_ServoMatrixColors[7], 0xFF0000u);
    EXPECT_EQ(p.m_ServoCurveStyle[17], 512);
    EXPECT_EQ(p.m_NavViewColors[6], 8u);
    EXPECT_EQ(p.m_NavViewColors[7], 7u);
    EXPECT_EQ(p.m_NavViewColors[23], 0xFFFFFFFFu);
    EXPECT_EQ(p.m_SpectrumStyle[11], 0x123);
    EXPECT_EQ(p.m_MonitorStyle[14], 3);
    EXPECT_EQ(p.m_SensorsColors[2], 9u);
    EXPECT_EQ(p.m_BigDisplayStyle[10], 10);
    EXPECT_EQ(p.m_RangeErrorColor, 0x8080FFu);
    EXPECT_EQ(p.m_bEnableBindButtons, 1);
}

TEST(ProgramOptions, FirmwareLimits) {
    struct Case {
        const char* text;
        uint16_t want;
    };
    // The major number goes in the high byte and the minor number in the low byte: "2.59" gives
    // 0x02 and 59 = 0x3B. In "3.300", 300 is cut to 8 bits, 44 = 0x2C. Text without a point, " 1 .
    // 5" and "x" are rejected, but "1. 5" gives 0x0105.
    const Case cases[] = {{"2.59", 0x023B}, {"2", 0x6363}, {"3.300", 0x032C}, {" 1 . 5", 0x6363}, {"1. 5", 0x0105}, {"x", 0x6363}};
    for (const Case& c : cases) EXPECT_EQ(ParseFirmwareLimit(c.text), c.want) << c.text;
    const ProgramOptions p = Load(Options({{"transmitters_valid_fw_max", "4.2"}}));
    EXPECT_EQ(p.m_TxFwMax, 0x0402);
    // Only the limit that is given changes; the minimum keeps its default.
    EXPECT_EQ(p.m_TxFwMin, 0x6363);
}

TEST(ProgramOptions, ListsAreAlwaysTerminated) {
    uint32_t ms[256];
    // Empty and non-numeric items add no value of their own; the result is 1, 2, 0xFF.
    ParseMultiSwitches("1, 2,,x", ms);
    EXPECT_EQ(UpTo(ms, kMultiSwitchEnd), (std::vector<uint32_t>{1, 2, 0xFF}));
    ParseMultiSwitches("", ms);
    EXPECT_EQ(ms[0], kMultiSwitchEnd);
    std::string many;
    for (int i = 0; i < 300; ++i) many += "0x010001,";
    ParseMultiSwitches(many, ms);
    // With 256 slots, at most 255 values are kept, and the last slot always holds the end marker.
    EXPECT_EQ(UpTo(ms, kMultiSwitchEnd).size(), 255u);
    EXPECT_EQ(ms[255], kMultiSwitchEnd);

    uint16_t speeds[20];
    ParseSpeedRates("", speeds);
    EXPECT_EQ(speeds[0], kSpeedRateEnd);
    ParseSpeedRates("5, fast 70000", speeds);
    // 70000 does not fit in 16 bits and wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(UpTo(speeds, kSpeedRateEnd), (std::vector<uint16_t>{5, 99, 4464}));
    ParseSpeedRates(",, 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21", speeds);
    // Spaces also separate values. With 20 slots, 19 values are kept before the end marker.
    EXPECT_EQ(UpTo(speeds, kSpeedRateEnd).size(), 19u);
    EXPECT_EQ(speeds[19], kSpeedRateEnd);

    uint8_t rates[10];
    ParseFrameRates("0123456789ABC", rates);
    // Each character is a separate rate, and A to C are never reached: with 10 slots, nine digits
    // are kept before the end marker.
    EXPECT_EQ(UpTo(rates, kFrameRateEnd), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(rates[9], kFrameRateEnd);
    ParseFrameRates("", rates);
    EXPECT_EQ(rates[0], kFrameRateEnd);
}

TEST(ProgramOptions, SyncSettingsReadWithAPointInEveryLanguage) {
    // German's decimal comma must not change how "Layout.xml" is read.
    SetUiDecimalSeparator(',');
    const ProgramOptions p = Load(Options({
        {"servocurve_syncsetting_1_current", "1500.5"},
        {"servocurve_syncsetting_1_distance", "25.5"},
        {"servocurve_syncsetting_2_current", "2000"},
        {"servocurve_syncsetting_3_current", "x"},
        {"servocurve_syncsetting_3_distance", "10"},
    }));
    // Restored before the checks, so the global separator is back to '.' for later tests whatever
    // the results.
    SetUiDecimalSeparator('.');
    EXPECT_EQ(p.m_SyncSettings[1].Valid, 1);
    EXPECT_EQ(p.m_SyncSettings[1].Current, 1500.5);
    EXPECT_EQ(p.m_SyncSettings[1].Distance, 25.5);
    // A setting is valid only when both its current and its distance are read. The current read
    // here is kept even though the setting stays invalid.
    EXPECT_EQ(p.m_SyncSettings[2].Valid, 0);  // no distance
    EXPECT_EQ(p.m_SyncSettings[2].Current, 2000.0);
    // An unreadable current makes the setting invalid even though its distance is valid.
    EXPECT_EQ(p.m_SyncSettings[3].Valid, 0);
}

TEST(ProgramOptions, GyroLimitsAndPresets) {
    const ProgramOptions p = Load(Options({
        {"hlpresets_limits_kp", "10,300"},
        {"hlpresets_limits_ki", "20"},
        {"hlpresets_limits_kd", "x,5"},
        {"hlpresets_limits_dm", "0.001, 5"},
        {"hlpresets_no0_params", "54010,1,2,3,4,5,6,0.1"},
        {"hlpresets_no1_params", "54011,1,2,3,4,5,6,0"},
        {"hlpresets_no2_params", "54012,1,2,3,4,5,6,-1"},
        {"hlpresets_no3_params", "54013,1,2,3"},
        {"hlpresets_no31_params", "54014,1,2,3,4,5,6,0.008"},
    }));
    const GyroPresetLimits& l = p.m_GyroPresetLimits;
    // "10,300" sets both ends, and "20" sets only the low end while the high end keeps 512. "x,5"
    // and "0.001, 5" leave both ends at their defaults.
    EXPECT_EQ(l.Kp.Low, 10);
    EXPECT_EQ(l.Kp.High, 300);
    EXPECT_EQ(l.Ki.Low, 20);
    EXPECT_EQ(l.Ki.High, 512);
    EXPECT_EQ(l.Kd.Low, 0);
    EXPECT_EQ(l.Kd.High, 512);
    EXPECT_EQ(l.Dm.Low, 0.01);
    EXPECT_EQ(l.Dm.High, 2.0);

    struct Case {
        int row;
        uint8_t valid;
        int gain;
    };
    // The last field is a time turned into AccGain: 0.1 gives 5243, 0 and 0.008 give 65535, and -1
    // gives 256. Row 31 shows that the row index can reach at least 31.
    const Case cases[] = {{0, 1, 5243}, {1, 1, 65535}, {2, 1, 256}, {31, 1, 65535}};
    for (const Case& c : cases) {
        const GyroPreset& g = p.m_GyroPresets[c.row];
        EXPECT_EQ(g.Valid, c.valid) << c.row;
        EXPECT_EQ(+g.Settings.AccGain, c.gain) << c.row;
        EXPECT_EQ(+g.Settings.AccGain2, c.gain) << c.row;
        // After the name phrase, the six numbers fill the gain fields in order, so the sixth
        // number lands in KdHigh.
        EXPECT_EQ(+g.Settings.KdHigh, 6) << c.row;
    }
    EXPECT_EQ(p.m_GyroPresets[0].NamePhrase, 54010);
    // Incomplete: invalid, but the fields read so far stay.
    const GyroPreset& part = p.m_GyroPresets[3];
    EXPECT_EQ(part.Valid, 0);
    EXPECT_EQ(part.NamePhrase, 54013);
    // "54013,1,2,3" fills the fields in order, 2 into KpHigh and 3 into KiLow; the fields after
    // them stay 0.
    EXPECT_EQ(+part.Settings.KpHigh, 2);
    EXPECT_EQ(+part.Settings.KiLow, 3);
    EXPECT_EQ(+part.Settings.KiHigh, 0);
    // A row with no option stays invalid.
    EXPECT_EQ(p.m_GyroPresets[4].Valid, 0);
}

TEST(ProgramOptions, VoiceFilesOfTheFirstSixteenLanguages) {
    COptionsStore options;
    for (int i = 1; i <= 20; ++i) options.AddEntry(Format("voice_file_Lang%d", i), Format("v%d.voc", i));
    const CLang lang = Languages(20);
    ASSERT_EQ(lang.GetLanguageCount(), 20);
    const ProgramOptions p = Load(options, lang);
    // Slot i takes the file of language i + 1, and only the first kVoiceFileSlots languages are
    // read, although 20 are loaded.
    for (int i = 0; i < kVoiceFileSlots; ++i) EXPECT_EQ(p.m_strVoiceFiles[i], Format("v%d.voc", i + 1));

    // The key is built from the language name, and "lang2" still finds Lang2's slot because lookup
    // ignores case.
    const ProgramOptions two = Load(Options({{"voice_file_lang2", "de.voc"}}), Languages(2));
    EXPECT_EQ(two.m_strVoiceFiles[0], "");
    EXPECT_EQ(two.m_strVoiceFiles[1], "de.voc");
}

TEST(ProgramOptions, KeyHelpers) {
    // The measurement id is written as upper-case hex, padded to three digits and prefixed with
    // "x".
    EXPECT_EQ(MeasValueOptionKey(0x5B0, "name"), "telemetrie_values_x5B0_name");
    EXPECT_EQ(MeasValueOptionKey(0x40, "log"), "telemetrie_values_x040_log");
    EXPECT_EQ(SyncSettingKey(3, "distance"), "servocurve_syncsetting_3_distance");
    EXPECT_EQ(GyroPresetKey(12), "hlpresets_no12_params");
    EXPECT_EQ(VoiceFileKey("German"), "voice_file_German");
    // Matches the gain that preset row 0 derives from 0.1 seconds.
    EXPECT_EQ(AccGainFromSeconds(0.1), 5243);
}
