// Writes full-size seeds for the file readers' fuzz targets, each made by the program's own
// writers: model files of every receiver row, a receiver setup as file token records, a MUX
// board file, a logged flight, an older-layout log, a GPX export and GPX files of costly
// shapes, the shipped "Lang.txt" and "Layout.xml", and a voice generation (sound file,
// aliases, phrase list and the voice file built from them). The fuzzer mostly shortens
// inputs; without these it never meets a file as large as the real ones. CI writes them
// afresh before its fuzz runs and names committed ones that differ; the replay tests read the
// committed ones, so after a format or a shipped file changes, write them here and commit what
// it writes:
//
//   cmake --build build --target fuzz_write_seeds && build/tests/fuzz/fuzz_write_seeds tests/fuzz/corpus
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/vorlantaapp.h"
#include "modelfuzzapp.h"
#include "nav/navexport.h"
#include "nav/navfile.h"
#include "nav/navpage.h"
#include "nav/navsamplelist.h"
#include "nav/navvalues.h"
#include "navbenchlog.h"
#include "navgpxshapes.h"
#include "pages/device/muxfile.h"
#include "platform/bytes.h"
#include "platform/utf.h"
#include "setup/defaultsetup.h"
#include "setup/devicerecords.h"
#include "setup/modelfile.h"
#include "setup/tokens.h"
#include "voice/voicelist.h"
#include "voice/voicemessages.h"
#include "voice/voicepool.h"

namespace fs = std::filesystem;

namespace {

fs::path g_corpus;
int g_failures = 0;

void Check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what.c_str());
        ++g_failures;
    }
}

void Put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Label names sit at odd offsets of the packed image: written through their bytes.
void SetLabelName(LabelRecord& label, const std::string& name) {
    Utf8ToUtf16Field(name, reinterpret_cast<char*>(&label) + offsetof(LabelRecord, Name), 16);
}

void Report(const fs::path& path) {
    std::error_code ec;
    std::printf("%8ju  %s\n", static_cast<uintmax_t>(fs::file_size(path, ec)), path.string().c_str());
}

// Each receiver row with its servos named, curves shaped and a description and picture.
void ModelFiles(const fs::path& scratch) {
    CVorlantaApp app;
    SetUpModelFuzzTypes(app, scratch.string());
    for (int row = 0; row < 3; ++row) {
        app.ApplyNewModel(row, 0);
        SetupData& rx = app.m_RxSetupData;
        rx.FailSafeTimeout = static_cast<uint16_t>(750 + row);
        for (int s = 0; s < 30; ++s) {
            SetLabelName(rx.Servoname[s], "Servo " + std::to_string(s + 1));
            rx.ServoConfig[s].Failsafe = static_cast<uint16_t>(1500 + 10 * s);
        }
        for (int c = 0; c < 16; ++c) rx.Curve[c].Points[c % 9] = static_cast<int16_t>(100 * c - 800);
        app.m_TxSetupData.Country = 1;
        app.m_RxDynamicData.Country = 4;
        app.m_RxProductionData.Serial = 412345678901LL + row;
        app.m_strDescription = "Glider, row " + std::to_string(row) + "\r\nSpan 3.2 m, \xc3\xa9 and \xe2\x82\xac";
        app.m_strModelImagePath = "/home/pilot/models/glider.jpg";
        app.OnRxSetupChanged();
        const fs::path path = g_corpus / "model_file" / ("full-receiver-row-" + std::to_string(row) + ".kst");
        fs::create_directories(path.parent_path());
        Check(WriteModelFile(app, path.string()) == ModelFileStatus::Good, path.string());
        Report(path);
    }
}

// Every token of the largest receiver row, back to back as a model file holds them.
void TokenRecords() {
    CVorlantaApp app;
    SetUpModelFuzzTypes(app, fs::temp_directory_path().string());
    const HardwareInfo& hw = app.m_RxTypes[2].Hardware;
    SetupData image = DefSetupdata();
    image.FailSafeTimeout = 900;
    std::string bytes;
    uint8_t record[kTokenSlotSize];
    for (uint16_t id : BuildRxTokenList(hw)) {
        const size_t n = BuildFileTokenRecord(image, id, record);
        bytes.append(reinterpret_cast<const char*>(record), n);
    }
    const fs::path path = g_corpus / "token_records" / "full-receiver-setup";
    Put(path, bytes);
    Report(path);
}

// A sensor board with every sensor slot and digital output in use.
void MuxFile() {
    auto image = std::make_unique<SetupData>(DefSetupdata());
    image->RPMDivide = 3;
    image->MuxSensorList.Count = 13;
    for (int i = 0; i < 13; ++i) image->MuxSensorList.Entry[i] = {static_cast<uint16_t>(0x5500 + i), static_cast<uint8_t>(i)};
    image->MuxDigitalOut[2].Function = 1;
    Utf8ToUtf16Field("Board two", reinterpret_cast<char*>(image.get()) + offsetof(SetupData, DevName), 64);
    const fs::path path = g_corpus / "mux_file" / "full-sensor-board.mux";
    fs::create_directories(path.parent_path());
    Check(WriteMuxFile(path.string(), "MUX sensor board", 30012345, *image) == MuxFileStatus::Good, path.string());
    Report(path);
}

// Seconds of a logged flight from the bench's generator.
void FillFlight(NavSampleList& list, uint32_t seconds) {
    auto bundle = std::make_unique<PacketBundle>();
    for (uint32_t s = 0; s < seconds; ++s) {
        FillSecond(*bundle, 1400000000 + s, s);
        list.AppendBundle(*bundle);
    }
}

// A log as live logging writes it (the receiver's header, its labels), and its GPX export.
void NavFiles() {
    CVorlantaApp app;
    SetUpModelFuzzTypes(app, fs::temp_directory_path().string());
    auto header = std::make_unique<NavLogHeader>();
    ProductionData production{};
    production.Serial = 412345678901LL;
    SetupData setup = DefSetupdata();
    for (int s = 0; s < 30; ++s) SetLabelName(setup.Servoname[s], "Servo " + std::to_string(s + 1));
    FillLiveHeader(*header, app.m_RxTypes[2].Hardware, production, DefaultDynamicData(), setup);
    NavSampleList list;
    FillFlight(list, 4);
    const fs::path nav = g_corpus / "nav_file" / "full-live-log-4-seconds.nav";
    fs::create_directories(nav.parent_path());
    Check(WriteNavFile(nav.string(), *header, list) == NavFileStatus::Ok, nav.string());
    Report(nav);

    NavSampleList track;
    FillFlight(track, 40);
    NavValueText texts;
    const fs::path gpx = g_corpus / "nav_gpx" / "full-export-40-seconds.gpx";
    fs::create_directories(gpx.parent_path());
    Check(header->StoreFile(gpx.string(), "gpx", track, NavExportSettings{}, texts) == NavFileStatus::Ok, gpx.string());
    Report(gpx);

    // Shapes that cost a reader resolving names by climbing far more than their size: deep
    // nesting of prefixed elements (closed, cut, bound to GPX, in UTF-16) and a root with many
    // attributes over many prefixed children. Smaller than the benchmark's, deep enough still.
    const std::pair<GpxShape, const char*> shapes[] = {
        {GpxShape::Nested, "shape-nested.gpx"},           {GpxShape::NestedCut, "shape-nested-cut.gpx"},
        {GpxShape::NestedGpx, "shape-nested-gpx.gpx"},    {GpxShape::NestedUtf16Cut, "shape-nested-utf16-cut.gpx"},
        {GpxShape::Wide, "shape-wide.gpx"},
    };
    for (const auto& [shape, name] : shapes) {
        const fs::path path = g_corpus / "nav_gpx" / name;
        Put(path, GpxShapeText(shape, 100000));
        Report(path);
    }
}

// An older-layout log: its whole file header, then records of a slow circle.
void LegacyLog() {
    std::string bytes(kLegacyHeaderSize, '\0');
    auto* h = reinterpret_cast<uint8_t*>(bytes.data());
    PutU16LE(h, kNavPacketLegacyHeader);
    for (size_t i = 2; i < kLegacyHeaderSize; ++i) h[i] = static_cast<uint8_t>(i * 7);
    for (uint32_t s = 0; s < 4; ++s) {
        std::string record(kLegacyRecordSize, '\0');
        auto* r = reinterpret_cast<uint8_t*>(record.data());
        PutU16LE(r, kNavPacketLegacyRecord);
        PutU32LE(r + 2, 1300000000 + s);
        r[7] = 9;  // longitude: degrees, then thousandths of minutes
        PutU16LE(r + 8, static_cast<uint16_t>(30000 + 40 * std::cos(s * 0.3)));
        r[11] = 48;  // latitude
        PutU16LE(r + 12, static_cast<uint16_t>(15000 + 40 * std::sin(s * 0.3)));
        r[14] = static_cast<uint8_t>(20 + s);               // knots
        PutU16LE(r + 15, static_cast<uint16_t>(420 + s));   // metres
        PutU16LE(r + 17, static_cast<uint16_t>(17 * s));    // degrees
        for (size_t i = 19; i < kLegacyRecordSize; ++i) r[i] = static_cast<uint8_t>(i + s);
        bytes += record;
    }
    const fs::path path = g_corpus / "nav_legacy" / "full-log-4-records";
    Put(path, bytes);
    Report(path);
}

// The files the program ships, as the build writes them.
void DataFiles(const fs::path& dataFolder) {
    const std::string lang = Get(dataFolder / "Lang.txt"), layout = Get(dataFolder / "Layout.xml");
    Check(lang.size() > 1000 && layout.size() > 1000, "the built Lang.txt and Layout.xml in " + dataFolder.string());
    for (const auto& [folder, name, text] : {std::tuple{"lang", "full-Lang.txt", lang}, std::tuple{"layout", "full-Layout.xml", layout},
                                             std::tuple{"layout_options", "full-Layout.xml", layout}}) {
        const fs::path path = g_corpus / folder / name;
        Put(path, text);
        Report(path);
    }
}

struct Messages : IVoiceMessages {
    void Error(const std::string& text) override { std::fprintf(stderr, "voice: %s\n", text.c_str()); }
};

// 8-bit mono PCM at 8 kHz: a tone of the given samples.
std::string Wav(size_t samples, double cycles) {
    const auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string s = "RIFF" + u32(uint32_t(samples) + 36) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) +
                    u32(8000) + u16(1) + u16(8) + "data" + u32(uint32_t(samples));
    for (size_t i = 0; i < samples; ++i)
        s += static_cast<char>(128 + std::lround(100 * std::sin(6.283185307 * cycles * double(i) / double(samples))));
    return s;
}

// A generation as a user runs it: digits, units and words, actions that say values through
// formulas, aliases for the names.
void VoiceFiles(const fs::path& scratch) {
    const fs::path dir = scratch / "voice";
    std::string phrases, aliases = "# names of the phrases, actions and formulas\n";
    for (int id = 0; id < 48; ++id) {
        const std::string file = "sounds/p" + std::to_string(id) + ".wav";
        // The last one a long announcement: half a second.
        Put(dir / "list" / file, Wav(id == 47 ? 4000 : 600 + 20 * id, 20 + id));
        const std::string alias = "PhraseID_" + std::to_string(id);
        aliases += alias + " " + std::to_string(id < 40 ? id : 100 + id) + "\n";
        phrases += "  <phrase><comment>word " + std::to_string(id) + "</comment><id>" + alias + "</id><file>" + file +
                   "</file></phrase>\n";
    }
    std::string formulas, actions;
    for (int f = 0; f < 6; ++f) {
        aliases += "Formula_" + std::to_string(f) + " " + std::to_string(f) + "\n";
        formulas += "  <formula><comment>scale " + std::to_string(f) + "</comment><id>Formula_" + std::to_string(f) +
                    "</id><m>0." + std::to_string(f + 1) + "</m><n>" + std::to_string(-f) + "</n></formula>\n";
    }
    for (int a = 0; a < 16; ++a) {
        aliases += "Action_" + std::to_string(a) + " " + std::to_string(200 + a) + "\n";
        actions += "  <VoiceAction><comment>value " + std::to_string(a) + "</comment><id>Action_" + std::to_string(a) +
                   "</id><sequenz>PhraseID_" + std::to_string(a % 40) + ", 0x4001, PhraseID_" +
                   std::to_string((a + 7) % 40) + "</sequenz><flag>" + std::to_string(a % 2) + "</flag><param>" +
                   std::to_string(a % 4) + "</param><formulaindex>Formula_" + std::to_string(a % 6) +
                   "</formulaindex></VoiceAction>\n";
    }
    Put(dir / "aliases.txt", aliases);
    Put(dir / "list" / "VoiceList.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<voicelist version=\"1.2\" language=\"0\" fwversion=\"2.5\" device=\"1\">\n" +
                                            formulas + actions + phrases + "</voicelist>\n");
    const VoicePaths paths{(dir / "aliases.txt").string(), (dir / "list" / "VoiceList.xml").string(),
                           (dir / "VoiceData.voc").string(), (dir / "VoiceData.h").string()};
    VoiceAliases table;
    CVoicePool pool;
    Messages messages;
    Check(GenerateVoiceFiles(paths, table, pool, messages), "the voice generation");
    for (const auto& [folder, from, name] :
         {std::tuple{"voice_aliases", paths.aliases, "full-aliases.txt"}, std::tuple{"voice_list", paths.list, "full-VoiceList.xml"},
          std::tuple{"voice_file", paths.voc, "full-VoiceData.voc"},
          std::tuple{"voice_wav", (dir / "list" / "sounds" / "p47.wav").string(), "full-announcement.wav"}}) {
        const fs::path path = g_corpus / folder / name;
        Put(path, Get(from));
        Report(path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder> [folder of the built Lang.txt and Layout.xml]\n", argv[0]);
        return 2;
    }
    g_corpus = argv[1];
    const fs::path dataFolder = argc > 2 ? argv[2] : VORLANTA_DATA_DIR;
    const fs::path scratch = fs::temp_directory_path() / ("vorlanta_seeds_" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    ModelFiles(scratch);
    TokenRecords();
    MuxFile();
    NavFiles();
    LegacyLog();
    DataFiles(dataFolder);
    VoiceFiles(scratch);
    fs::remove_all(scratch);
    return g_failures == 0 ? 0 : 1;
}
