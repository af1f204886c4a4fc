// The program started offscreen on its shipped data files, for the tests that drive its main
// window against the simulated devices.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QThread>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "app/startup.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "link/usbids.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/tabctrl.h"
#include "platform/profile.h"
#include "shiptestutil.h"
#include "simdevice.h"

namespace programtest {

// Delivers the window messages the link posts until the condition holds.
inline bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Delivers events for a while: paints and timers that leave nothing to wait for.
inline void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Starts the program; inspect runs with the main window while it is open, which then closes.
// True when the main window ran.
inline bool RunMainWindow(CVorlantaApp& app, const StartupEnvironment& env, DialogScript& script,
                          const std::function<void(CVorlantaDlg&)>& inspect) {
    bool ran = false;
    script.AnswerModal([&](QDialog& dialog) {
        ran = true;
        inspect(static_cast<CVorlantaDlg&>(dialog));
        return IDCANCEL;
    });
    EXPECT_FALSE(app.InitInstance(env));
    return ran;
}

// Shows a page of the main window as a click on its tab does.
inline void ShowPage(CVorlantaDlg& dlg, const QWidget& page) {
    for (int i = 0; i < dlg.m_PageCount; ++i)
        if (dlg.m_Pages[i] == &page) {
            dlg.TabCtrl()->SetCurSel(i);
            dlg.OnSelchangeTab();
        }
}

// The test's own folder, the program's data files in "prog". Both links' locators are pointed
// into it ("port", "muxport") before the program is built, so no real device is ever opened.
struct TestFolder {
    std::filesystem::path dir;
    std::string port, muxPort;
    explicit TestFolder(const std::string& prefix) {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = std::filesystem::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()) + "_" + test);
        std::filesystem::create_directories(dir / "prog");
        port = (dir / "port").string();
        muxPort = (dir / "muxport").string();
        setenv(LINK_PORT_ENV, port.c_str(), 1);
        setenv(MUX_PORT_ENV, muxPort.c_str(), 1);
    }
    ~TestFolder() {
        unsetenv(LINK_PORT_ENV);
        unsetenv(MUX_PORT_ENV);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
};

// The application with its profile and dialog script, built in the order the program needs.
class ProgramTest : public ::testing::Test {
protected:
    explicit ProgramTest(const std::string& prefix, const LinkTiming& timing = sim::FastLinkTiming())
        : folder(prefix), app(timing) {}

    void SetUp() override {
        Ship(folder.dir / "prog" / "Lang.txt", ReadSource("Lang.txt"));
        Ship(folder.dir / "prog" / "Layout.xml", ReadSource("Layout.xml"));
        env = {(folder.dir / "prog").string(), folder.dir.string(), (folder.dir / "instance.lock").string()};
        SetAppProfile(&profile);
        SetTheApp(&app);
    }
    void TearDown() override {
        app.m_Comm.Stop();
        SetTheApp(nullptr);
        SetAppProfile(nullptr);
    }

    // Runs the program; inspect runs with the main window while it is open.
    void RunProgram(const std::function<void(CVorlantaDlg&)>& inspect) {
        EXPECT_TRUE(RunMainWindow(app, env, script, inspect));
    }
    static bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
        return programtest::PumpUntil(condition, timeoutMs);
    }
    static void Pump(int ms) { programtest::Pump(ms); }
    // Past the time the interface takes to report a swap: a swap now casts no doubt on the
    // writes before (a busy machine only makes the wait longer).
    static void PumpPastSwapReport() { Pump(int(sim::FastLinkTiming().SwapReportMs) + 100); }

    TestFolder folder;
    MemoryProfile profile;
    DialogScript script;
    CVorlantaApp app;
    StartupEnvironment env;
};

}  // namespace programtest
