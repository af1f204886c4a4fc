// The program's own "Lang.txt" and "Layout.xml", as the build ships them: every phrase number
// and option key the code asks for is there, in every language. Each part of the program
// appends the phrases and keys it reads to Requirements().
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/lang.h"
#include "app/layout.h"
#include "app/optionsstore.h"
#include "app/programoptions.h"
#include "nav/navexport.h"
#include "nav/navfile.h"
#include "nav/navpage.h"
#include "nav/navplot.h"
#include "nav/navview3dlists.h"
#include "nav/navvalues.h"
#include "link/muxpccomm.h"
#include "pages/device/muxboardmodel.h"
#include "pages/device/muxfile.h"
#include "pages/device/bigdisplayview.h"
#include "pages/device/monitorview.h"
#include "pages/device/rfusageview.h"
#include "pages/device/sensorpages.h"
#include "pages/servo/servomatrixgrid.h"
#include "platform/contrast.h"
#include "platform/format.h"
#include "platform/textfile.h"
#include "platform/typednumber.h"
#include "setup/defaultsetup.h"
#include "setup/devicetypes.h"
#include "setup/measvalues.h"
#include "setup/modelfile.h"
#include "setup/setupfilefault.h"
#include "voice/voicefile.h"
#include "voice/voicepool.h"
#include "simmux.h"
#include "simmuxsensors.h"

namespace {

const std::string kDataDir = VORLANTA_DATA_DIR;

struct Requirement {
    const char* reader;
    std::vector<int> phrases;
    std::vector<std::string> keys;
};

template <size_t N>
void AddKeys(std::vector<std::string>& keys, const char* const (&list)[N]) {
    keys.insert(keys.end(), list, list + N);
}

// Rows (MEASID >> 4) of the measurement values built at start-up.
const unsigned kMeasValueRows[] = {
    0x400, 0x401, 0x410, 0x420, 0x430, 0x440, 0x450, 0x460, 0x500, 0x510, 0x520, 0x530, 0x540, 0x550,
    0x5B0, 0x5C0, 0x5D0, 0x630, 0x640, 0x650, 0x660, 0x670, 0x6C0, 0x6D0, 0x740, 0x750, 0x790, 0x7A0,
    0x7B0, 0x7C0, 0x7D0, 0x7E0, 0xDF0, 0xE00, 0xE10, 0xE20, 0xE30, 0xE40, 0xE50, 0xE60, 0xE70, 0xE80,
    0xE81, 0xE82, 0xE83, 0xE84, 0xE90, 0xEA0, 0xEB0, 0xEB1, 0xEB2, 0xEB3, 0xEB4, 0xEB5, 0xEB6, 0xEC0,
    0xED0, 0xEE0, 0xEF0, 0xF00, 0xF10, 0xF20, 0xF30, 0xF40, 0xF50, 0xF60, 0xF70, 0xF80, 0xF81, 0xF90,
    0xF91, 0xFA0, 0xFA1, 0xFB0, 0xFB1, 0xFC0, 0xFD0, 0xFE0, 0xFF0, 0xFF1,
};

const char* const kTabKeys[] = {"servo", "txbase", "rxbase", "rfusage", "navview",
                                "monitor", "climbsense", "sensors", "bigdisplay", "muxboard", "voice"};

std::vector<Requirement> Requirements() {
    std::vector<Requirement> list;

    // Language table: font, locale, time labels; start-up texts.
    list.push_back({"language table and start-up", {1, 2, 3, 4, 1002, 1011}, {}});

    Requirement types{"device type tables", {}, {}};
    for (int row = 1; row <= 5; ++row)
        for (const char* field : {"name", "options"}) types.keys.push_back(DeviceTypeOptionKey("receivers", row, field));
    for (const char* table : {"transmitters", "accessories"})
        for (const char* field : {"name", "options"}) types.keys.push_back(DeviceTypeOptionKey(table, 1, field));
    list.push_back(types);

    Requirement program{"program options", {}, {}};
    for (int row = 0; row < 10; ++row) program.phrases.push_back(kSyncSettingFirstPhrase + row);
    AddKeys(program.keys, kServoMatrixColorKeys);
    AddKeys(program.keys, kServoCurveStyleKeys);
    AddKeys(program.keys, kSpectrumStyleKeys);
    AddKeys(program.keys, kNavViewColorKeys);
    AddKeys(program.keys, kMonitorStyleKeys);
    AddKeys(program.keys, kSensorsColorKeys);
    AddKeys(program.keys, kBigDisplayStyleKeys);
    AddKeys(program.keys, kSwitchKeys);
    AddKeys(program.keys, kFirmwareLimitKeys);
    AddKeys(program.keys, kGyroLimitKeys);
    program.keys.insert(program.keys.end(), {kRangeErrorColorKey, kMultiSwitchKey, kFrameRateKey, kSpeedRateKey,
                                             SyncSettingKey(1, "current"), SyncSettingKey(1, "distance"),
                                             GyroPresetKey(0), "tabs_order"});
    list.push_back(program);

    // Main window and tab pages: tab titles, menus, file questions and model file errors,
    // the About text, the pages' own texts.
    Requirement shell{"application shell", {1004, 12000, 12100, 12101, 12102, 12103, 12199, 12200, 12900, 12901,
                                            20104, 20105, 20107, 20108, 20109, 20110, 20111, 20160, 20170, 20171,
                                            20172, 20173, 20174, 20175, 20176, 20177, 20180, 20181, 20182, 20183, 20184,
                                            20185, 20186, 20187, 20188, 20189, 56100, 56101, 56102, 56103,
                                            56105, 56106, 56107, 56500,
                                            20204, 20205, 70050, 70051,
                                            80005, 1010, 13001, 13002, 13098, 13099, 13100},
                      {"tabs_order"}};
    for (int id : {11000, 11001, 11002, 11009, 11010, 11011, 11012, 11013, 11014, 11015}) shell.phrases.push_back(id);
    list.push_back(shell);

    Requirement typed{"numbers typed and not taken", {}, {}};
    for (TypedNumber refused : {TypedNumber::NotANumber, TypedNumber::Ambiguous, TypedNumber::NotWhole,
                                TypedNumber::OutOfRange, TypedNumber::ThousandsGroup})
        typed.phrases.push_back(TypedNumberRefusalPhrase(refused));
    typed.phrases.push_back(kPhraseTypedNumberLimited);
    list.push_back(typed);

    Requirement meas{"measurement values", {}, {}};
    for (unsigned row : kMeasValueRows)
        for (const char* field : {"name", "format", "log"}) meas.keys.push_back(MeasValueOptionKey(row, field));
    list.push_back(meas);

    Requirement model{"data model and model files", {1100, 1101, 1102, 11200, 13100, 20040, 20041, 20042, 20043}, {}};
    for (int id = 101011; id <= 101016; ++id) model.phrases.push_back(id);
    list.push_back(model);

    Requirement nav{"navigation values, files and exports", {kNavFileErrorCaption}, {kIgcSecurityKeyOption}};
    for (const NavValueDescriptor& row : NavValueTable)
        for (int id : {row.shortTextId, row.formatTextId, row.longTextId})
            if (id) nav.phrases.push_back(id);
    for (NavFileStatus status : {NavFileStatus::Truncated, NavFileStatus::OpenFailed, NavFileStatus::CreateFailed,
                                 NavFileStatus::WriteFailed, NavFileStatus::ReadFailed, NavFileStatus::Damaged,
                                 NavFileStatus::UnknownExtension})
        nav.phrases.push_back(NavFileStatusPhrase(status));
    nav.phrases.push_back(kNavSkippedPointsPhrase);
    nav.phrases.push_back(kNavSkippedPointPhrase);
    for (int id : {kNavHeaderOnlyPhrase, kNavOpenFailedPhrase, kNavReadFailedPhrase, kNavNoTrackPointsPhrase,
                   kNavCreateFailedPhrase, kNavWriteFailedReasonPhrase, kNavCreateFailedReasonPhrase, kNavKeptPhrase,
                   kNavCutShortPhrase})
        nav.phrases.push_back(id);
    list.push_back(nav);

    Requirement navPage{"navigation page, its menus, plots and export dialogs",
                        {80000, 80001, 80002, 80003, 80004, 80005, 80006, 80007, 80010, 80011, 80012, 80013, 80020,
                         80021, 80022, 80050, 80051, 80052, 80500, 80504, 80505, 80508, 80510, 80511, 80520, 80521,
                         80522, 80531, 80532, 80533, 80600, 80601, 80602, 80603, 80604, 83000, 83001, 83002, 83003,
                         83004, 83100, 83101, 83102, 83103, 83104, 83105, 13098, 13099, 20107},
                        {}};
    for (int id = 80540; id <= 80552; ++id)
        if (id <= 80547 || id >= 80550) navPage.phrases.push_back(id);
    for (int id = 83020; id <= 83024; ++id) navPage.phrases.push_back(id);
    for (int id = 150101; id <= 150132; ++id) navPage.phrases.push_back(id);
    for (const NavEventDescriptor& event : NavEventTable) {
        navPage.phrases.push_back(event.phrase);
        if (event.kind == 1)
            for (int d = event.first; d <= event.last; ++d) navPage.phrases.push_back(event.phrase + d - event.first + 1);
    }
    list.push_back(navPage);

    list.push_back({"MUX board page questions", {130061, 130071}, {}});
    list.push_back({"MUX board page notices", {130062}, {}});
    Requirement mux{"MUX board page, its lists and files",
                    {1002, 20105, 56100, 20159, 20160, 1300010, 130050, 130060, 130070, 130080, 130081, 130082, 130083,
                     130299, 130401,
                     150015, 150016, 150017, 150050, 150051, 150052, 150053},
                    {"sensors_colors_bgnoedit", "sensors_colors_bginvalid", "edititem_rangeerror",
                     "showbootloaderversion_value"}};
    for (int id = 130020; id <= 130024; ++id) mux.phrases.push_back(id);
    for (int id = 130030; id <= 130040; ++id) mux.phrases.push_back(id);
    for (int id = 130101; id <= 130112; ++id) mux.phrases.push_back(id);
    for (int id = 130200; id <= 130219; ++id) mux.phrases.push_back(id);
    for (int id = 130300; id <= 130314; ++id) mux.phrases.push_back(id);
    list.push_back(mux);

    Requirement matrix{"servo matrix names", {}, {}};
    for (int id = 50000; id <= 50021; ++id) matrix.phrases.push_back(id);
    list.push_back(matrix);

    Requirement page{"servo matrix page", {1002, 50030, 50031, 50040, 50041, 50042, 50051, 50052, 50053, 50054, 50101,
                                           50102, 50103, 50104, 50111, 50112, 50113, 50114, 50121, 50123, 50131,
                                           50133, 50141, 50596, 50597, 50598, 50599, 54000, 55000},
                     {}};
    for (int id = 50061; id <= 50070; ++id) page.phrases.push_back(id);
    for (int id = 51000; id <= 51006; ++id) page.phrases.push_back(id);
    for (int id = 1500; id <= 1504; ++id) page.phrases.push_back(id);
    AddKeys(page.keys, kMatrixGeometryKeys);
    list.push_back(page);

    Requirement curve{"servo curve dialog", {}, {}};
    for (int id = 50241; id <= 50245; ++id) curve.phrases.push_back(id);
    for (int id = 50510; id <= 50521; ++id) curve.phrases.push_back(id);
    curve.phrases.push_back(50502);
    for (int id : {1007,  50200, 50210, 50211, 50213, 50214, 50215, 50216, 50217, 50218, 50220, 50221, 50222,
                   50223, 50224, 50225, 50226, 50227, 50229, 50230, 50231, 50232, 50233, 50234, 50235, 50240,
                   50246, 50247, 50248, 50270, 50271, 50272, 50273, 50274, 50275, 50276, 50291, 50292, 50293, 50500,
                   50501, 50509})
        curve.phrases.push_back(id);
    for (int id = 50300; id <= 50311; ++id) curve.phrases.push_back(id);
    for (int id = 50320; id <= 50325; ++id) curve.phrases.push_back(id);
    for (int id = 50330; id <= 50334; ++id) curve.phrases.push_back(id);
    for (int id = 50401; id <= 50420; ++id) curve.phrases.push_back(id);
    list.push_back(curve);

    // The servo matrix page's setup dialogs: copy, bank voltages, gyro settings, sum signal.
    Requirement setupDialogs{"servo setup dialogs", {1008, 1009, 1012, 1013, 54002, 54040, 54041, 55014}, {}};
    // What the user is told of a dialog's choices not written, named by the dialog's title.
    for (int id = 50055; id <= 50060; ++id) setupDialogs.phrases.push_back(id);
    // ... and of a question's yes given while its device was away, named by its button.
    for (int id = 56200; id <= 56202; ++id) setupDialogs.phrases.push_back(id);
    for (int id = 52001; id <= 52004; ++id) setupDialogs.phrases.push_back(id);
    for (int id = 53001; id <= 53007; ++id) setupDialogs.phrases.push_back(id);
    for (int id : {54051, 54052, 54053, 54055, 54056, 54057, 54058, 54059, 54060, 56400, 56401, 55001, 55002,
                   55003, 55010, 55011, 55012, 55013})
        setupDialogs.phrases.push_back(id);
    list.push_back(setupDialogs);

    // Device events: the connect-file dialog, the transmitter firmware check.
    list.push_back({"device events",
                    {20120, 20121, 20122, 20123, 20124, 11204, 11206, 11207, 11208, 11209, 11210, 11211, 11212, 11213, 11214, 11215},
                    {}});

    // The transmitter and receiver pages.
    Requirement devicePages{"transmitter and receiver pages", {11205, 20045, 20202}, {}};
    for (int id = 20000; id <= 20015; ++id) devicePages.phrases.push_back(id);
    for (int id : {20100, 20101, 20102, 20130, 20131, 20132, 20140, 20200, 20201, 20203}) devicePages.phrases.push_back(id);
    for (int id = 20250; id <= 20259; ++id) devicePages.phrases.push_back(id);
    for (int id = 20301; id <= 20308; ++id) devicePages.phrases.push_back(id);
    for (int id = 60000; id <= 60013; ++id) devicePages.phrases.push_back(id);
    for (int id : {60100, 60101, 60102, 60103, 60200, 60210, 60211, 60212, 60213, 60215, 60216, 60217, 60218, 60219,
                   60220, 60221, 60250, 60251, 60252, 60400, 60401, 60410, 60411, 60412, 61000, 61001, 61002,
                   61010, 61011, 62009})
        devicePages.phrases.push_back(id);
    for (int id = 60301; id <= 60305; ++id) devicePages.phrases.push_back(id);
    for (int id = 62000; id <= 62008; ++id) devicePages.phrases.push_back(id);
    for (int id : {62010, 62011, 62012, 62020, 62021, 62022, 62023}) devicePages.phrases.push_back(id);
    list.push_back(devicePages);

    // The sensor and Climbsense pages: captions, value formats, choices, live values.
    Requirement sensors{"sensor and Climbsense pages", {100000, 100001, 100005, 100162, 101000, 101010}, {}};
    for (int id = 100010; id <= 100180; id += 10) sensors.phrases.insert(sensors.phrases.end(), {id, id + 1});
    for (auto [first, last] : {std::pair{100042, 100045}, {100052, 100054}, {100082, 100085}, {100092, 100095},
                               {100102, 100105}, {100132, 100134}, {100142, 100143}, {101012, 101016},
                               {110000, 110008}, {111052, 111053}})
        for (int id = first; id <= last; ++id) sensors.phrases.push_back(id);
    for (int id = 101020; id <= 101090; id += 10) sensors.phrases.insert(sensors.phrases.end(), {id, id + 1});
    for (int id = 111000; id <= 111050; id += 10) sensors.phrases.insert(sensors.phrases.end(), {id, id + 1});
    list.push_back(sensors);

    // The voice page's tab, its texts and file states, the generator's menu entry.
    list.push_back({"voice page", {11016, 12104, 170001, 170101, 170102, 170103, 170104, 170105, 170107,
                                   170110, 170111, 170112, 170113, 170114}, {}});
    // Value groups of the value menus (big display, navigation views).
    list.push_back({"value menu groups", {80501, 80502, 80503, 80506, 80507}, {}});

    // The 3D view page: static texts, view mode, highlight list.
    list.push_back({"3D view page",
                    {81000, 81001, 81002, 81003, 81004, 81005, 81006, 81030, 81040, 81041, 81042, 81043},
                    {}});
    // Live views: the servo monitor's cells and status texts, the big display, the RF usage.
    Requirement live{"live views", {}, {}};
    for (int id : {90000, 90001, 90002, 90003, 90004, 90005, 90006, 90007, 90008, 90009, 90010, 90011, 90012,
                   90013, 90050, 90100, 90101, 90200, 90205, 90206, 90301, 90302, 90303, 90400, 90500, 90501,
                   90502, 90503, 90614, 90616, 90618})
        live.phrases.push_back(id);
    for (int id = 90600; id <= 90613; ++id) live.phrases.push_back(id);
    for (int id = 90701; id <= 90720; ++id) live.phrases.push_back(id);
    for (int id = 160001; id <= 160005; ++id) live.phrases.push_back(id);
    for (int id : {70001, 70002, 70003, 70011, 70012, 70013, 70014, 70015, 70050, 70051, 70052, 70053, 70054})
        live.phrases.push_back(id);
    for (int id = 70100; id <= 70105; ++id) live.phrases.push_back(id);
    list.push_back(live);

    return list;
}

class DataFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(s_Lang.Load(kDataDir + "/Lang.txt"));
        s_Options.Load(kDataDir + "/Layout.xml", "options");
    }
    // Each language's text of a phrase; fails the test for a language that lacks it.
    static std::vector<std::string> Texts(int id) {
        std::vector<std::string> texts;
        CLang lang = s_Lang;
        for (int i = 0; i < lang.GetLanguageCount(); ++i) {
            lang.SetLanguage(i);
            texts.push_back(lang.GetPhrase(id));
            EXPECT_NE(texts.back(), kNoTranslation) << "phrase " << id << ", language " << i;
        }
        return texts;
    }
    static int Int(const std::string& key) {
        int32_t v = 0;
        EXPECT_TRUE(s_Options.GetInt(key, v)) << key;
        return v;
    }

    static CLang s_Lang;
    static COptionsStore s_Options;
};

CLang DataFiles::s_Lang;
COptionsStore DataFiles::s_Options;

}  // namespace

TEST_F(DataFiles, TwoLanguagesWithKnownLocales) {
    ASSERT_EQ(s_Lang.GetLanguageCount(), 2);
    const std::vector<std::string> locales = Texts(3);
    EXPECT_EQ(DecimalSeparatorForLocale(locales[0]), ',');  // German first, so new users get English
    EXPECT_EQ(DecimalSeparatorForLocale(locales[1]), '.');
}

TEST_F(DataFiles, EveryRequiredPhraseAndKeyIsThere) {
    for (const Requirement& r : Requirements()) {
        SCOPED_TRACE(r.reader);
        for (int id : r.phrases) Texts(id);
        for (const std::string& key : r.keys) EXPECT_TRUE(s_Options.Has(key)) << key;
    }
    for (int i = 0; i < s_Lang.GetLanguageCount(); ++i)
        EXPECT_TRUE(s_Options.Has(VoiceFileKey(s_Lang.GetLanguageName(i)))) << s_Lang.GetLanguageName(i);
}

// Two phrases of one number would leave only the last one's texts to the other's reader.
TEST_F(DataFiles, EveryPhraseNumberOnce) {
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextFileLines(kDataDir + "/Lang.txt", lines));
    std::set<std::string> seen;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '[') {
            EXPECT_TRUE(seen.insert(line).second) << line;
        }
    }
}

// Every layout the windows load exists and has a tree to arrange.
TEST_F(DataFiles, EveryLayoutIsThere) {
    for (const char* name : {"Main", "Matrix", "TxCfg", "RxCfg", "rfusage", "NavView", "monitor", "ClimbsenseCfg",
                             "Sensor", "BigDisplay", "MUXBoard", "Voice", "NewModel", "NavView3D", "ServoConfig",
                             "ServoCopy", "ServoVoltages", "SumServoConfigs", "GyroSettings"}) {
        CLayout layout(nullptr);
        layout.Load(kDataDir + "/Layout.xml", name);
        ASSERT_NE(layout.Root(), nullptr) << name;
        EXPECT_NE(layout.Root()->childSplit, nullptr) << name;
    }
}

TEST_F(DataFiles, ServoSetupTitlesTakeAnInteger) {
    for (int id : {53003, 55003})
        for (const std::string& text : Texts(id)) EXPECT_EQ(Format(text, 2).find(kFormatPlaceholder), std::string::npos) << text;
    // The notices of choices not written take the dialog's title; those of a yes that did
    // nothing, the button's name.
    for (int id : {50055, 50056, 50057, 50058, 50059, 50060, 56200, 56201, 56202}) {
        for (const std::string& text : Texts(id)) {
            const std::string notice = Format(text, "Gyro settings");
            EXPECT_EQ(notice.find(kFormatPlaceholder), std::string::npos) << text;
            EXPECT_NE(notice.find("Gyro settings"), std::string::npos) << text;
        }
    }
}

TEST_F(DataFiles, MeasurementNamesAndFormatsFitTheirArguments) {
    for (unsigned row : kMeasValueRows) {
        SCOPED_TRACE(Format("row %03X", row));
        for (const std::string& name : Texts(Int(MeasValueOptionKey(row, "name"))))
            EXPECT_EQ(Format(name, 2).find(kFormatPlaceholder), std::string::npos) << name;
        for (const std::string& format : Texts(Int(MeasValueOptionKey(row, "format")))) {
            std::string shown;
            if (row == 0xE90 || row == 0xEA0)
                continue;  // a date pattern, not a printf format
            else if (row == 0xEB0)
                shown = Format(format, 48.1, "N", 11.5, "E", 520.0, 12.5, 90.0);
            else
                shown = Format(format, 1.5);
            EXPECT_EQ(shown.find(kFormatPlaceholder), std::string::npos) << format;
        }
    }
}

TEST_F(DataFiles, NavigationNamesAndFormatsFitTheirArguments) {
    for (int r = 0; r < kNavValueCount; ++r) {
        const NavValueDescriptor& row = NavValueTable[r];
        SCOPED_TRACE(Format("navigation value %d", r));
        for (int id : {row.shortTextId, row.longTextId}) {
            if (!id) continue;
            for (const std::string& name : Texts(id))
                EXPECT_EQ(FormatNameWithNumber(name, row.number).find(kFormatPlaceholder), std::string::npos) << name;
        }
        if (r == kNavUtcTime) continue;  // a date pattern, not a printf format
        for (const std::string& format : Texts(row.formatTextId))
            EXPECT_EQ(Format(format, 1.5).find(kFormatPlaceholder), std::string::npos) << format;
    }
    std::string key;
    ASSERT_TRUE(s_Options.GetString(kIgcSecurityKeyOption, key));
    EXPECT_EQ(key.size(), 10u);
}

// Every message about a flight-log file, as the shipped phrases give it in each language,
// names that file and leaves no placeholder unfilled.
TEST_F(DataFiles, FlightLogFileMessagesNameTheirFile) {
    const std::string path = "/logs/Flug 7.gpx";
    for (int i = 0; i < s_Lang.GetLanguageCount(); ++i) {
        CLang lang = s_Lang;
        lang.SetLanguage(i);
        const auto phrase = [&](int id) { return lang.GetPhrase(id); };
        std::vector<std::string> messages;
        for (NavFileStatus status : {NavFileStatus::Truncated, NavFileStatus::OpenFailed, NavFileStatus::ReadFailed,
                                     NavFileStatus::Damaged, NavFileStatus::UnknownExtension}) {
            messages.push_back(NavLoadMessage({status, 90, 0}, path, phrase));
            messages.push_back(NavLoadMessage({status, 90, 0, false, false, ENOENT}, path, phrase));
        }
        messages.push_back(NavLoadMessage({NavFileStatus::Truncated, 90, 0, true}, path, phrase));
        messages.push_back(NavLoadMessage({NavFileStatus::Ok, 0, 1}, path, phrase));
        messages.push_back(NavLoadMessage({NavFileStatus::Ok, 0, 2}, path, phrase));
        messages.push_back(NavLoadMessage({NavFileStatus::Ok, 0, 0, false, true}, path, phrase));
        for (NavFileStatus status : {NavFileStatus::CreateFailed, NavFileStatus::WriteFailed,
                                     NavFileStatus::UnknownExtension})
            messages.push_back(NavStoreMessage(status, path, phrase));
        for (const std::string& message : messages) {
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_EQ(message.find(kFormatPlaceholder), std::string::npos) << message;
        }
    }
}

// Every message about a model file, a MUX board file, a voice data file or a picture, as the
// shipped phrases give it in each language, names the file and the reason, and leaves no
// placeholder unfilled.
TEST_F(DataFiles, FileMessagesNameTheirFileAndTheReason) {
    const std::string path = "/models/Modell 7.kst";
    using R = SetupFileReason;
    struct Fault {
        SetupFileFault fault;
        std::string reason;  // a piece of the reason that the message must hold
    };
    const Fault faults[] = {
        {{R::System, ENOENT}, ""},
        {{R::NoBoardType}, ""},
        {{R::NoRxType}, ""},
        {{R::NoTxType}, ""},
        {{R::UnknownType, 0, 1, 0, 0, "MUX Sonsor"}, "MUX Sonsor"},
        {{R::RecordCut, 0, 17, 6, 10}, "17"},
        {{R::RecordLength, 0, 9, 10, 137}, "137"},
        {{R::RecordCrc, 0, 29}, "29"},
        {{R::BadLine, 0, 3}, "3"},
    };
    for (int i = 0; i < s_Lang.GetLanguageCount(); ++i) {
        CLang lang = s_Lang;
        lang.SetLanguage(i);
        const auto phrase = [&](int id) { return lang.GetPhrase(id); };
        struct Message {
            std::string text;
            std::string reason;
        };
        std::vector<Message> messages;
        for (const Fault& f : faults) {
            // Each reason's own words are there too.
            const std::string clause = SetupFileReasonText(f.fault, phrase);
            EXPECT_FALSE(clause.empty());
            EXPECT_NE(clause.find(f.reason), std::string::npos) << clause;
            if (f.fault.reason == R::System) {
                EXPECT_EQ(clause, phrase(20180));
            }
            for (MuxFileStatus status : {MuxFileStatus::BadFile, MuxFileStatus::CannotOpen, MuxFileStatus::CannotRead,
                                         MuxFileStatus::CannotWrite})
                messages.push_back({MuxFileMessage(status, f.fault, path, "MUX sensor board", phrase), clause});
            for (ModelFileStatus status : {ModelFileStatus::BadFile, ModelFileStatus::CannotOpen,
                                           ModelFileStatus::CannotRead, ModelFileStatus::CannotWrite})
                messages.push_back({ModelFileMessage(status, f.fault, path, "Rx 0", phrase), clause});
        }
        // A file written in place whose write failed: the message says it may be cut.
        const SetupFileFault cut = FailedWriteFault(EFBIG, true);
        for (const std::string& text :
             {MuxFileMessage(MuxFileStatus::CannotWrite, cut, path, "MUX sensor board", phrase),
              ModelFileMessage(ModelFileStatus::CannotWrite, cut, path, "Rx 0", phrase),
              NavStoreMessage(NavFileStatus::CutShort, path, phrase, EFBIG, true)}) {
            EXPECT_EQ(text, Format(phrase(56100), path, phrase(20185)));
        }
        SetupFileFault other{R::TypeDiffers, 0, 1, 0, 0, "MUX Sonsor"};
        messages.push_back({MuxFileMessage(MuxFileStatus::TypeDiffers, other, path, "MUX sensor board", phrase),
                            "MUX Sonsor"});
        messages.push_back({MuxFileMessage(MuxFileStatus::TypeDiffers, other, path, "MUX sensor board", phrase),
                            "MUX sensor board"});
        other.name = "Rx Two";
        messages.push_back({ModelFileMessage(ModelFileStatus::TypeDiffers, other, path, "Rx 0", phrase), "Rx Two"});
        messages.push_back({ModelFileMessage(ModelFileStatus::TypeDiffers, other, path, "Rx 0", phrase), "Rx 0"});
        for (NavFileStatus status : {NavFileStatus::CreateFailed, NavFileStatus::WriteFailed})
            for (bool kept : {false, true})
                messages.push_back({NavStoreMessage(status, path, phrase, EACCES, kept), phrase(20181)});
        messages.push_back({Format(phrase(20205), path, phrase(20180)), phrase(20180)});

        // The voice page: the path above, the reason below.
        CVoicePool pool;
        VoiceFileStatus voice{VoiceFileState::NotFound, path, EACCES, {}};
        messages.push_back({VoiceFileStatusText(voice, pool, phrase), phrase(20181)});
        voice.systemError = ENOENT;
        messages.push_back({VoiceFileStatusText(voice, pool, phrase), ""});
        voice.state = VoiceFileState::Refused;
        using F = VoiceImageFault;
        for (VoiceImageCheck check : {VoiceImageCheck{F::Short, 12}, VoiceImageCheck{F::TotalTooSmall, 900, 40},
                                      VoiceImageCheck{F::TotalTooLarge, 900, 3000000},
                                      VoiceImageCheck{F::Cut, 900, 1000},
                                      VoiceImageCheck{F::CountsTooLarge, 900, 900, 3, 4, 500, 7100}}) {
            voice.check = check;
            const std::string total = std::to_string(check.fault == F::Short ? check.size : check.total);
            messages.push_back({VoiceFileStatusText(voice, pool, phrase), total});
        }
        for (const Message& m : messages) {
            EXPECT_NE(m.text.find(path), std::string::npos) << m.text;
            EXPECT_NE(m.text.find(m.reason), std::string::npos) << m.text << " lacks " << m.reason;
            EXPECT_EQ(m.text.find(kFormatPlaceholder), std::string::npos) << m.text;
        }
    }
}

TEST_F(DataFiles, OptionsGiveUsableTables) {
    DeviceTypeTables types;
    types.LoadDeviceTypes(s_Options);
    ASSERT_NE(types.StartupRxType(), nullptr);
    ASSERT_NE(types.StartupTxType(), nullptr);
    EXPECT_EQ(types.StartupTxType()->Hardware.DeviceType & 0xF000, 0xD000);
    // Every receiver row parses completely, and every receiver family has a row.
    bool families[4] = {};
    for (const RxTypeRecord& r : types.m_RxTypes) {
        if (!r.Valid) continue;
        EXPECT_GT(r.Hardware.Servos, 0) << r.Name;
        const uint16_t type = r.Hardware.DeviceType;
        families[0] |= (type & 0xF000) == 0xC000;
        families[1] |= (type & 0xF000) == 0xF000;
        families[2] |= (type & 0xF000) == 0x2000;
        families[3] |= (type & 0xFF00) == 0x1000 || (type & 0xFF00) == 0x1100;
    }
    for (bool f : families) EXPECT_TRUE(f);
    EXPECT_EQ(types.m_AccessoryTypes[0].Valid, 1);

    ProgramOptions p;
    LoadProgramOptions(s_Options, s_Lang, 0xF0F0F0, p);
    EXPECT_LT(p.m_RxFwMin, p.m_RxFwMax);
    EXPECT_LT(p.m_TxFwMin, p.m_TxFwMax);
    int syncRows = 0;
    for (const SyncSetting& s : p.m_SyncSettings) syncRows += s.Valid;
    EXPECT_GT(syncRows, 1);
    int presets = 0;
    for (const GyroPreset& g : p.m_GyroPresets) {
        if (!g.Valid) continue;
        ++presets;
        Texts(g.NamePhrase);
    }
    EXPECT_GT(presets, 0);
    for (int i = 0; i < s_Lang.GetLanguageCount(); ++i) EXPECT_FALSE(p.m_strVoiceFiles[i].empty());

    std::string tabs;
    ASSERT_TRUE(s_Options.GetString("tabs_order", tabs));
    std::vector<std::string> want(std::begin(kTabKeys), std::end(kTabKeys)), got;
    for (size_t pos = 0; pos <= tabs.size();) {
        const size_t comma = std::min(tabs.find(',', pos), tabs.size());
        got.push_back(tabs.substr(pos, comma - pos));
        pos = comma + 1;
    }
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
}

// The live views' formats take the arguments the pages give them.
TEST_F(DataFiles, LiveViewFormatsFitTheirArguments) {
    const double d = 1.5;
    const std::string n = "name";
    auto fits = [](const std::string& text) { return text.find(kFormatPlaceholder) == std::string::npos; };
    for (int i = 0; i < s_Lang.GetLanguageCount(); ++i) {
        CLang lang = s_Lang;
        lang.SetLanguage(i);
        auto P = [&](int id) { return lang.GetPhrase(id); };
        for (int id : {90000, 90006, 90400, 90613}) EXPECT_TRUE(fits(Format(P(id), 3))) << id;
        EXPECT_TRUE(fits(Format(P(90612), int('A'))));
        for (int id : {90001, 90005}) EXPECT_TRUE(fits(Format(P(id), n))) << id;
        EXPECT_TRUE(fits(Format(P(90003), d, d, d, d, d, d)));
        EXPECT_TRUE(fits(Format(P(90004), n, n)));
        EXPECT_TRUE(fits(Format(P(90007), 0x11)));
        for (int id : {90008, 90010}) EXPECT_TRUE(fits(Format(P(id), n, d, d))) << id;
        for (int id : {90012, 90500, 90502, 90503}) EXPECT_TRUE(fits(Format(P(id), d, d))) << id;
        EXPECT_TRUE(fits(Format(P(90013), n, d, d, d, d, d, d, d, d, d, d, d, d, d, d, d, d)));
    }
}

// The numbered multiswitch options take the switch number; speeds and limits a double.
TEST_F(DataFiles, ServoCurveTextsFitTheirArguments) {
    for (int id : {50218, 50272, 50274})
        for (const std::string& text : Texts(id))
            EXPECT_EQ(Format(text, 12.5).find(kFormatPlaceholder), std::string::npos) << text;
    for (int id : {50512, 50513, 50516, 50517, 50520, 50521})
        for (const std::string& text : Texts(id)) {
            EXPECT_EQ(Format(text, 3).find(kFormatPlaceholder), std::string::npos) << text;
            EXPECT_NE(Format(text, 3).find('3'), std::string::npos) << text;
        }
}

// The connect-file question names its receiver by a serial of up to 19 digits, or as not told.
TEST_F(DataFiles, TheConnectFileQuestionNamesItsReceiver) {
    for (const std::string& text : Texts(20120)) {
        const std::string question = Format(text, "1234567890");
        EXPECT_EQ(question.find(kFormatPlaceholder), std::string::npos) << text;
        EXPECT_NE(question.find("1234567890"), std::string::npos) << text;
    }
}

// The servo matrix tooltips take their numbers (and the failsafe type names); the cells'
// multiswitch texts take the switch number or ignore it.
TEST_F(DataFiles, ServoMatrixTextsFitTheirArguments) {
    auto fits = [](const std::string& shown) { return shown.find(kFormatPlaceholder) == std::string::npos; };
    for (int id : {50101, 50103, 50111, 50113, 50121, 50123})
        for (const std::string& text : Texts(id)) {
            EXPECT_TRUE(fits(Format(text, 7, 9))) << text;
            EXPECT_NE(Format(text, 7, 9).find('9'), std::string::npos) << text;
        }
    for (int id : {50102, 50104, 50112, 50114, 50131, 50133, 50598, 50599})
        for (const std::string& text : Texts(id)) {
            EXPECT_TRUE(fits(Format(text, 7))) << text;
            EXPECT_NE(Format(text, 7).find('7'), std::string::npos) << text;
        }
    for (int id : {50596, 50597})
        for (const std::string& text : Texts(id)) EXPECT_TRUE(fits(Format(text, 7))) << text;
    for (const std::string& text : Texts(50141)) EXPECT_TRUE(fits(Format(text, 7, "a", "b"))) << text;
    for (int id : {50040, 50041, 50042})
        for (const std::string& text : Texts(id)) EXPECT_FALSE(text.empty()) << id;
    for (int key = 0; key < 8; ++key) {
        const int value = Int(kMatrixGeometryKeys[key]);
        EXPECT_EQ(value, ClampMatrixGeometry(value)) << kMatrixGeometryKeys[key];
    }
}

// Every unit index of the sensor list fits its bits and has a factor; the value texts of the
// Climbsense page take one number.
TEST_F(DataFiles, SensorChoicesAndClimbsenseFormats) {
    const struct {
        int phrase;
        size_t min, max;
    } lists[] = {{111001, 4, 4}, {111011, 2, 2}, {111021, 1, 4}, {111031, 1, 4}};
    for (const auto& l : lists) {
        for (const std::string& text : Texts(l.phrase)) {
            const size_t n = SplitChoices(text).size();
            EXPECT_GE(n, l.min) << l.phrase;
            EXPECT_LE(n, l.max) << l.phrase;
        }
    }
    for (int i = 0; i < kClimbsenseSliders; ++i)
        for (const std::string& format : Texts(ClimbsenseSlider(i).phrase))
            EXPECT_EQ(Format(format, 1.5).find(kFormatPlaceholder), std::string::npos) << format;
    for (int i = 1; i < kClimbsenseLiveRows; ++i)
        for (const std::string& format : Texts(ClimbsenseLive(i).phrase))
            EXPECT_EQ(Format(format, 1.5).find(kFormatPlaceholder), std::string::npos) << format;
}

// Showing a MUX board changes nothing in the page's copy, whatever log rates the options offer:
// the next edit then sends only what the user changed. A board's factory setup lists only values
// of its own ports, so every entry shows and the preparation before a write leaves it as well.
TEST_F(DataFiles, MuxListsLeaveTheBoardCopyAsItIs) {
    MeasValueTable values;
    values.SetPhraseSource([](int id) { return s_Lang.GetPhrase(id); });
    values.BuildMeasValueTable([](const std::string& key, int& value) {
        int32_t v = 0;
        if (!s_Options.GetInt(key, v)) return false;
        value = v;
        return true;
    });
    MuxBoardModel model(values, [](int id) { return s_Lang.GetPhrase(id); });
    DeviceTypeTables types;
    types.LoadDeviceTypes(s_Options);

    const sim::MuxState boards = sim::DefaultMuxState(1);
    sim::MuxBoard sensorBoard = boards.Boards[0];
    sim::MakeSensorBoard(sensorBoard);
    sim::MuxBoard factoryBoard = boards.Boards[0];
    int boardTypes = 0;
    for (const AccessoryTypeRecord& type : types.m_AccessoryTypes) {
        if (!type.Valid) continue;
        ++boardTypes;
        factoryBoard.Hardware.DeviceType = type.Hardware.DeviceType;
        sim::RestoreFactorySetup(factoryBoard);
        const std::pair<const char*, const SetupData*> images[] = {{"default", &DefSetupdata()},
                                                                   {"simulated", &boards.Boards[0].Setup},
                                                                   {"simulated sensor board", &sensorBoard.Setup},
                                                                   {"factory", &factoryBoard.Setup}};
        for (const auto& [name, image] : images) {
            SCOPED_TRACE(type.Name + ", " + name);
            auto record = std::make_unique<MuxBoardRecord>();
            record->Status = BOARD_READY;
            record->Valid = MUXBLOCK_VERSION | MUXBLOCK_HARDWARE | MUXBLOCK_PRODUCTION | MUXBLOCK_SETUP;
            record->HardwareInfo.DeviceType = type.Hardware.DeviceType;
            record->HardwareInfo.DigitalOutputs = 3;
            record->SetupData = *image;
            model.Fill(*record, 0);
            EXPECT_EQ(std::memcmp(&record->SetupData, image, sizeof(SetupData)), 0);
            EXPECT_FALSE(model.SensorRows().empty());
            if (image != &factoryBoard.Setup) continue;
            EXPECT_EQ(static_cast<int>(model.SensorRows().size()), +image->MuxSensorList.Count);
            PrepareBoardData(record->SetupData, model.m_pPortTable);
            EXPECT_EQ(std::memcmp(&record->SetupData, image, sizeof(SetupData)), 0);
        }
    }
    EXPECT_EQ(boardTypes, 3);
}

// Texts that the program draws itself read on their backgrounds.
TEST_F(DataFiles, DrawnTextsStandOutFromTheirBackgrounds) {
    ProgramOptions p;
    LoadProgramOptions(s_Options, s_Lang, 0xF0F0F0, p);
    auto colour = [](int32_t v) { return uint32_t(v); };
    struct Pair {
        std::string what;
        uint32_t text, background;
    };
    std::vector<Pair> pairs;
    for (int k = 0; k < 10; ++k)
        pairs.push_back({"plot value label " + std::to_string(k), p.m_NavViewColors[2 * k], p.m_NavViewColors[2 * k + 1]});
    pairs.push_back({"plot time labels", kPlotLabelGrey, kPlotBackground});
    const int32_t* spec = p.m_SpectrumStyle;
    pairs.push_back({"spectrum scales", colour(spec[SPEC_COLORS_GRID]), colour(spec[SPEC_COLORS_BACKGROUND])});
    pairs.push_back({"spectrum scales, no transmitter", colour(spec[SPEC_COLORS_GRID]), colour(spec[SPEC_COLORS_BACKGROUNDDIS])});
    const int32_t* mon = p.m_MonitorStyle;
    pairs.push_back({"monitor output number", colour(mon[MON_INDEX]), colour(mon[MON_BACKGROUNDINDEX])});
    pairs.push_back({"monitor texts", colour(mon[MON_TEXT]), colour(mon[MON_SERVOTXTBGROUND])});
    const int32_t* big = p.m_BigDisplayStyle;
    pairs.push_back({"big display value", colour(big[BIG_COLORS_TEXT]), colour(big[BIG_COLORS_BACKGROUND])});
    pairs.push_back({"big display, no value", colour(big[BIG_COLORS_TEXTDIS]), colour(big[BIG_COLORS_BACKGROUNDDIS])});
    pairs.push_back({"big display title", colour(big[BIG_COLORS_TITLETEXT]), colour(big[BIG_COLORS_TITLEBG])});
    // The 3D view's colour legend: its range texts at the top and bottom ends.
    for (int y : {0, 399}) {
        const uint32_t rgb = View3dLegendColour(y, 400);
        const uint32_t ref = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
        pairs.push_back({"3D legend at " + std::to_string(y), ReadableTextColour(ref), ref});
    }
    for (const Pair& pair : pairs)
        EXPECT_GE(ContrastRatio(pair.text, pair.background), kMinTextContrast) << pair.what;
}

// The RF-usage page's level curves run over every band colour: each curve, with its outline,
// stands out from each band and from the other curve, and reads inside its own outline.
TEST_F(DataFiles, SpectrumCurvesStandOutFromEveryBand) {
    ProgramOptions p;
    LoadProgramOptions(s_Options, s_Lang, 0xF0F0F0, p);
    const int32_t* spec = p.m_SpectrumStyle;
    struct Colour {
        std::string what;
        uint32_t ref;
    };
    std::vector<Colour> bands = {{"prohibited", uint32_t(spec[SPEC_COLORS_PROHIBITED])}, {"no level", kUnknownBandColor}};
    for (int i = 0; i < 6; ++i) bands.push_back({"level " + std::to_string(i), uint32_t(spec[SPEC_COLORS_LEVEL_0 + i])});
    const Colour curves[] = {{"level curve", uint32_t(spec[SPEC_COLORS_RSSI])},
                             {"maximum curve", uint32_t(spec[SPEC_COLORS_MAXRSSI])}};
    for (const Colour& curve : curves) {
        EXPECT_GE(ContrastRatio(curve.ref, SpectrumCurveOutline(curve.ref)), kMinGraphicContrast) << curve.what;
        for (const Colour& band : bands)
            EXPECT_GE(SpectrumCurveContrast(curve.ref, band.ref), kMinGraphicContrast) << curve.what << " on " << band.what;
    }
    // Where the two meet, the one drawn last still shows which it is.
    EXPECT_GE(SpectrumCurveContrast(curves[1].ref, curves[0].ref), kMinGraphicContrast);
}

// Captions that were left half in English: the German text shares no word with the English.
TEST_F(DataFiles, GermanCaptionsAreGerman) {
    auto words = [](const std::string& text) {
        std::set<std::string> out;
        std::string word;
        for (char c : text + " ") {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else if (!word.empty()) {
                out.insert(word);
                word.clear();
            }
        }
        return out;
    };
    // Bind, quick bind, the module's initialise flag, the digital outputs' modes.
    for (int id : {61010, 61011, 62009, 150015, 150016}) {
        const std::vector<std::string> texts = Texts(id);  // German, English
        ASSERT_EQ(texts.size(), 2u);
        for (const std::string& word : words(texts[1]))
            EXPECT_EQ(words(texts[0]).count(word), 0u) << id << ": \"" << texts[0] << "\" keeps \"" << word << "\"";
    }
}

// A tab and a menu of the main window never share a name: "Sprache" for both the voice page
// and the language menu left the user guessing which one is meant.
TEST_F(DataFiles, TabsAndMenusHaveTheirOwnNames) {
    auto shown = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        return text;
    };
    for (int language = 0; language < s_Lang.GetLanguageCount(); ++language) {
        CLang lang = s_Lang;
        lang.SetLanguage(language);
        for (int tab = 11000; tab <= 11016; ++tab) {
            const std::string title = lang.GetPhrase(tab);
            if (title == kNoTranslation) continue;
            for (int menu : {12000, 12200, 12900})
                EXPECT_NE(shown(title), shown(lang.GetPhrase(menu))) << "tab " << tab << ", menu " << menu;
        }
    }
}

// One thing, one name: a gyro is called alike by the matrix, the curve dialog and the monitor,
// the gyro dialog and the measurement values (the flight log keeps its value names: they head
// the columns of CSV exports that people keep and other programs read); a gyro link alike by the curve
// dialog and the monitor's legend; a servo's own failsafe value and curve alike by the curve
// dialog and the monitor; a synchronisation group by its matrix letter on the monitor
// and in the curve dialog; the three failsafe types differ in their first letter, which the
// matrix shows.
TEST_F(DataFiles, OneThingHasOneNameOnEveryPage) {
    auto startsWith = [](const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; };
    const int gyroNames[5] = {50244, 50245, 50241, 50242, 50243};  // gyros 0..4
    for (int language = 0; language < s_Lang.GetLanguageCount(); ++language) {
        CLang lang = s_Lang;
        lang.SetLanguage(language);
        auto P = [&](int id) { return lang.GetPhrase(id); };
        for (int g = 0; g < 5; ++g) {
            const std::string name = P(gyroNames[g]);
            SCOPED_TRACE(name);
            EXPECT_TRUE(startsWith(P(50004 + g), name + " ")) << P(50004 + g);           // matrix, input A
            if (g >= 2) {
                EXPECT_TRUE(startsWith(P(50009 + g), name + " ")) << P(50009 + g);       // matrix, input B
                EXPECT_EQ(P(54051 + g - 2), name);                                       // gyro dialog
            }
            EXPECT_TRUE(startsWith(P(143712 + g), name + " ")) << P(143712 + g);         // measurement value
        }
        for (int g = 0; g < 10; ++g) {
            const std::string letter = " " + P(50061 + g);
            for (int id : {90701 + 2 * g, 90702 + 2 * g}) {                               // monitor
                const std::string text = P(id);
                EXPECT_EQ(text.substr(text.size() - std::min(text.size(), letter.size())), letter) << text;
            }
            for (int id : {50401 + 2 * g, 50402 + 2 * g})                                 // curve dialog
                EXPECT_NE((P(id) + " ").find(letter + " "), std::string::npos) << P(id);
        }
        // A servo's own failsafe value and its flag 0x10 as the curve dialog names them.
        auto lower = [](std::string text) {
            for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return text;
        };
        EXPECT_EQ(P(90609), P(50305));
        EXPECT_EQ(P(50215), P(50305));
        EXPECT_NE(lower(P(90503)).find(lower(P(50305))), std::string::npos) << P(90503);
        EXPECT_NE(lower(P(90205)).find(lower(P(50214))), std::string::npos) << P(90205);
        // The monitor legend's rows of a servo's gyro links A and B, as the curve dialog's frames.
        EXPECT_EQ(Format(P(90612), int('A')), P(50222));
        EXPECT_EQ(Format(P(90612), int('B')), P(50223));
        std::set<std::string> letters;
        for (int id : {50040, 50041, 50042}) letters.insert(P(id).substr(0, 1));
        EXPECT_EQ(letters.size(), 3u);
    }
}
