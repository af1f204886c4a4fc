// A data model with a small translation table and recording fakes for the shell and the link.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/lang.h"
#include "app/vorlantaapp.h"
#include "setup/defaultsetup.h"
#include "setup/tokens.h"

// Keeps what the program tells its shell so a test can check it afterwards. Title, info and error
// hold only the last text written. Notices, warnings, ended warnings and devices sent back gain
// one entry per call, in call order, with duplicates kept.
struct RecordingShell : IAppShell {
    std::string title, info, error;
    // After either error call only one of error and errorPhrase is set, and errorPhrase 0 stands
    // for an error given as text.
    int errorPhrase = 0, progress = 0;
    std::vector<StatusText> notices, warnings, endedWarnings;
    std::vector<int> devicesBack;
    void SetWindowTitle(const std::string& t) override { title = t; }
    void SetStatusInfo(const std::string& t) override { info = t; }
    // The info text is reported as never cut, whatever its length.
    bool StatusInfoCut() const override { return false; }
    // The routine texts replace each other: the last one written is shown.
    void SetStatusError(const std::string& t) override { error = t, errorPhrase = 0; }
    void SetStatusErrorPhrase(int id) override { error.clear(), errorPhrase = id; }
    void ShowStatusNotice(const StatusText& n) override { notices.push_back(n); }
    void ShowStatusWarning(const StatusText& w) override { warnings.push_back(w); }
    void EndStatusWarning(const StatusText& w) override { endedWarnings.push_back(w); }
    void DeviceBack(int device) override { devicesBack.push_back(device); }
    // What is shown is the notices told and not ended since.
    void EndStatusNotices(const std::function<bool(const StatusText&)>& ends) override { std::erase_if(notices, ends); }
    void SetProgress(int p) override { progress = p; }
};

// Records one label per write in call order and drops the data, so a test can check which side and
// which kind of block was sent, and how often.
struct RecordingLink : ISetupLink {
    std::vector<std::string> writes;  // "rx setup", "tx dynamic", ...
    void WriteSetup(bool rx, const SetupData&) override { writes.push_back(rx ? "rx setup" : "tx setup"); }
    void WriteDynamic(bool rx, const DynamicData&) override { writes.push_back(rx ? "rx dynamic" : "tx dynamic"); }
};

// Writes a translation file with English (1) and German (2) and loads it.
inline std::unique_ptr<CLang> MakeTestLang(const std::string& extraPhrases = "") {
    // The process id in the name keeps test processes that run at the same time from sharing one
    // file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("vorlanta_test_lang_" + std::to_string(::getpid()) + ".txt");
    {
        // Binary mode writes each "\n" and each escaped byte unchanged. The inner block closes the
        // stream, flushing it, before Load reads the file.
        std::ofstream out(path, std::ios::binary);
        // The [LANGUAGES] section lists the language numbers, and each numbered section holds one
        // phrase with a line per language. extraPhrases is written after the fixed sections, so a
        // test can add its own.
        out << "[LANGUAGES]\n1=English\n2=German\n"
               "[3]\n1=English\n2=German\n"
               "[1002]\n1=Vorlanta\n2=Vorlanta\n"
               "[1100]\n1=Other country\n2=Anderes Land\n"
               "[1101]\n1=General\n2=Allgemein\n"
               "[1102]\n1=France\n2=Frankreich\n"
               "[11200]\n1=Setup checked\n2=Einstellungen gepr\xfc" "ft\n"
               "[50000]\n1=Servo\n2=Servo\n"
               "[50001]\n1=Failsafe channel\n2=Failsafe-Kanal\n"
               "[50002]\n1=Failsafe type\n2=Failsafe-Art\n"
               "[50003]\n1=Gyro\n2=Kreisel\n"
               "[50004]\n1=Gyro 1 A\n2=Kreisel 1 A\n"
               "[50009]\n1=sensitivity\n2=Empfindlichkeit\n"
               "[50010]\n1=gain\n2=Verst\xe4rkung\n"
               "[50014]\n1=Heading\n2=Kurs\n"
               "[50015]\n1=one\n2=eins\n"
               "[50020]\n1=Channel\n2=Kanal\n"
               "[50021]\n1=Fixed value\n2=Festwert\n"
            << extraPhrases;
    }
    auto lang = std::make_unique<CLang>();
    lang->Load(path.string());
    // The file is removed as soon as Load returns, so the returned object is used without it.
    std::filesystem::remove(path);
    return lang;
}

// A receiver type row with the given hardware.
inline HardwareInfo ReceiverHardware(uint16_t type, uint8_t servos, uint8_t slotsPerServo, uint16_t curves) {
    // The braces zero every field this function does not set. Channels and gyros per servo are the
    // same for every test row.
    HardwareInfo hw{};
    hw.DeviceType = type;
    hw.Channels = 16;
    hw.Servos = servos;
    hw.ChannelsPerServo = slotsPerServo;
    hw.GyrosPerServo = 2;
    hw.ServoCurves = curves;
    return hw;
}

struct AppFixtureBase {
    std::unique_ptr<CLang> lang = MakeTestLang();
    CVorlantaApp app;
    RecordingShell shell;
    RecordingLink link;

    // A model-less program with receiver row 4 current.
    void StartApp(const HardwareInfo& rx) {
        // Language, shell and link are attached before InitDataModel, so the model is built with
        // them in place.
        app.m_pLang = lang.get();
        app.SetShell(&shell);
        app.SetSetupLink(&link);
        // All five receiver rows get the same hardware, so whichever row is current reports rx.
        // Only transmitter row 0 is filled.
        for (int i = 0; i < 5; ++i) {
            app.m_RxTypes[i].Valid = 1;
            app.m_RxTypes[i].Name = "Rx " + std::to_string(i);
            app.m_RxTypes[i].Hardware = rx;
        }
        app.m_TxTypes[0].Valid = 1;
        app.m_TxTypes[0].Name = "Tx 0";
        app.m_TxTypes[0].Hardware.DeviceType = 0xD001;
        app.m_TxTypes[0].Hardware.Servos = 16;
        app.InitDataModel("/tmp");
        // Copied after InitDataModel, so row 0's hardware replaces whatever InitDataModel left in
        // m_TxHardwareInfo.
        app.m_TxHardwareInfo = app.m_TxTypes[0].Hardware;
    }
};
