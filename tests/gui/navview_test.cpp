// The navigation page in the running program, offscreen: a log opened through the page, its
// table, start info and events; Store in every format through the dialogs; live seconds
// from the simulated receiver; the column menu, Delete, the export dialogs and the import.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QThread>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "app/lang.h"
#include "app/optionsstore.h"
#include "app/startup.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "link/asyncrecords.h"
#include "link/usbids.h"
#include "nav/diag2d.h"
#include "nav/navexportdlgs.h"
#include "nav/navfile.h"
#include "nav/navtablemodel.h"
#include "nav/navtestutil.h"
#include "nav/navview2d.h"
#include "nav/navviewdialog.h"
#include "platform/bytes.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/tabctrl.h"
#include "platform/profile.h"
#include "setup/crc16.h"
#include "setup/tokens.h"
#include "shiptestutil.h"
#include "simdevice.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kLogDevice = 0xC012;  // a receiver type of the shipped options

// A small log: seconds with a fix, an event packet in the second one, and a header whose
// setup names servo 1.
struct SmallLog {
    std::unique_ptr<NavLogHeader> header = std::make_unique<NavLogHeader>();
    NavSampleList list;

    explicit SmallLog(int seconds) {
        HardwareInfo hw{};
        hw.DeviceType = kLogDevice;
        hw.Servos = 12;
        hw.Has_GPS = 1;
        WriteHardwareInfo(hw, header->Hardwaredata.Data + 8);
        header->Hardwaredata.Present = 1;
        header->ProductionData.Present = 1;
        PutU16LE(header->DynamicData.Data + 8 + 58, 0xD013);
        header->DynamicData.Present = 1;
        PutU16LE(header->Versions.Data + 8, 0x0312);
        header->Versions.Present = 1;
        SetupToken& t = header->Tokens[0];
        t.ID = 0x100;
        const char16_t name[] = u"Aileron";
        std::memcpy(t.Data + 8, name, sizeof name);
        t.Length = 8 + 40;
        uint8_t bytes[sizeof t];
        std::memcpy(bytes, &t, sizeof t);
        t.Crc = CalcCrc16(bytes + 2, t.Length - 2);
        PutU16LE(header->SetupData.Data + 8, 1);
        header->SetupData.Present = 1;

        for (int s = 0; s < seconds; ++s) {
            auto b = navtest::EmptyBundle();
            navtest::FillTx(*b, 1325462400 + s);
            navtest::FillRx(*b, 1325462400 + s);
            navtest::SetRxPosition(*b, 47.5 + s * 0.0001, 8.25, 500 + s, 36, 90);
            if (s == 1) {
                navtest::FillEvent(*b, 1325462400 + s, 26);
                uint8_t* e = b->EventPacket + 9;
                e[0] = 1, e[1] = 10, e[2] = 1, e[3] = 2;        // reset, reason 2
                e[4] = 16, e[5] = 20, e[6] = 8;                 // RF connected, two numbers
                PutU32LE(e + 7, 7);
                PutU32LE(e + 11, 9);
            }
            list.AppendBundle(*b);
        }
        list.RecalcExtents(nullptr);
    }
};

class NavViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::temp_directory_path() / ("vorlanta_nav_gui_" + std::to_string(::getpid()) + "_" + test);
        fs::create_directories(dir / "prog");
        port = (dir / "port").string();
        setenv(LINK_PORT_ENV, port.c_str(), 1);
        Ship(dir / "prog" / "Lang.txt", ReadSource("Lang.txt"));
        Ship(dir / "prog" / "Layout.xml", ReadSource("Layout.xml"));
        env = {(dir / "prog").string(), dir.string(), (dir / "instance.lock").string()};
        SetAppProfile(&profile);
        SetTheApp(&app);
    }
    void TearDown() override {
        app.m_Comm.Stop();
        SetTheApp(nullptr);
        SetAppProfile(nullptr);
        unsetenv(LINK_PORT_ENV);
        fs::remove_all(dir);
    }

    void Run(const std::function<void(CVorlantaDlg&, CNavViewDialog&)>& inspect) {
        bool ran = false;
        script.AnswerModal([&](QDialog& dialog) {
            ran = true;
            auto& dlg = static_cast<CVorlantaDlg&>(dialog);
            dlg.resize(1300, 850);
            dlg.show();
            QCoreApplication::processEvents();
            inspect(dlg, dlg.m_NavViewPage);
            return IDCANCEL;
        });
        EXPECT_FALSE(app.InitInstance(env));
        EXPECT_TRUE(ran);
    }

    // With VORLANTA_SHOT_DIR set, the page is saved as a picture for a look by eye.
    void Shot(CVorlantaDlg& dlg, const char* name) {
        const char* folder = std::getenv("VORLANTA_SHOT_DIR");
        if (!folder) return;
        QCoreApplication::processEvents();
        dlg.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }

    void ShowNavTab(CVorlantaDlg& dlg) {
        for (int i = 0; i < dlg.m_PageCount; ++i)
            if (dlg.m_Pages[i] == &dlg.m_NavViewPage) dlg.TabCtrl()->SetCurSel(i);
        dlg.OnSelchangeTab();
        QCoreApplication::processEvents();
    }

    std::string Path(const std::string& name) { return (dir / name).string(); }

    bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        return true;
    }

    fs::path dir;
    std::string port;
    StartupEnvironment env;
    MemoryProfile profile;
    DialogScript script;
    CVorlantaApp app{sim::FastLinkTiming()};
};

std::string Cell(CNavViewDialog& page, int row, int value) {
    NavTableModel* model = page.TableModel();
    return model->data(model->index(row, model->ColumnOfValue(value)), Qt::DisplayRole).toString().toStdString();
}

}  // namespace

TEST_F(NavViewTest, OpensALogAndStoresItInEveryFormatAsTheWriterDoes) {
    SmallLog log(5);
    const std::string navPath = Path("flight.nav");
    ASSERT_EQ(WriteNavFile(navPath, *log.header, log.list), NavFileStatus::Ok);

    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ShowNavTab(dlg);
        script.AnswerFileName(navPath);
        page.Command(IDC_NAV_OPEN);
        ASSERT_EQ(page.TableModel()->rowCount(), 5);
        EXPECT_EQ(page.GetDlgItemText(IDC_NAV_FILE_NAME), navPath);
        const std::string info = page.GetDlgItemText(IDC_NAV_START_INFO);
        EXPECT_NE(info.find("First fix: 47.500000° N, 8.250000° E"), std::string::npos) << info;
        EXPECT_NE(info.find("Receiver: TARVO R12 gyro, 3.18"), std::string::npos) << info;
        EXPECT_NE(info.find("Transmitter: TARVO T16"), std::string::npos) << info;
        EXPECT_EQ(Cell(page, 3, kNavElapsed), "3 s");
        // Servo 1's column is named by the log's label.
        const int servo1 = page.TableModel()->ColumnOfValue(kNavFirstServo);
        EXPECT_EQ(page.TableModel()->headerData(servo1, Qt::Horizontal, Qt::DisplayRole).toString(), "Aileron");
        ASSERT_EQ(page.EventModel()->rows.size(), 2u);
        EXPECT_EQ(page.EventModel()->rows[0].detail, "Reset (watchdog)");
        EXPECT_EQ(page.EventModel()->rows[1].detail, "RF connected (7, 9)");
        EXPECT_NE(page.EventModel()->rows[0].when.find(".040"), std::string::npos);
        EXPECT_TRUE(page.GetDlgItem(IDC_NAV_IMPORT)->isEnabled());
        Shot(dlg, "nav_opened");

        // Store: each format through the page gives the file the writer gives.
        NavExportSettings direct;
        direct.columnVisible = page.m_ColumnVisible;
        direct.csv = LoadCsvSettings(profile);
        direct.igc = LoadIgcSettings(profile);
        app.m_pOptions->GetString(kIgcSecurityKeyOption, direct.igc.SecurityKey);
        ASSERT_FALSE(direct.igc.SecurityKey.empty());
        for (const char* ext : {"nav", "kml", "gpx", "csv", "igc"}) {
            SCOPED_TRACE(ext);
            const std::string viaPage = Path(std::string("page.") + ext), viaCore = Path(std::string("core.") + ext);
            script.AnswerFileName(viaPage);
            std::string dialogClass;
            if (std::string(ext) == "csv" || std::string(ext) == "igc")
                script.AnswerModal([&](QDialog& d) {
                    dialogClass = d.metaObject()->className();
                    static_cast<CDialogBase&>(d).Command(IDOK);
                    return IDOK;
                });
            page.Command(IDC_NAV_STORE);
            ASSERT_EQ(page.LogHeader().StoreFile(viaCore, ext, page.Samples(), direct, page.Texts()), NavFileStatus::Ok);
            EXPECT_EQ(navtest::ReadAll(viaPage), navtest::ReadAll(viaCore));
            EXPECT_FALSE(navtest::ReadAll(viaPage).empty());
            if (std::string(ext) == "csv") EXPECT_EQ(dialogClass, "CSVSettings");
            if (std::string(ext) == "igc") EXPECT_EQ(dialogClass, "COLCSettings");
        }
        EXPECT_EQ(script.fileDialogs.back().initialPath, "2012-01-02-XKV-259-01");
        EXPECT_TRUE(page.GetDlgItem(IDC_NAV_STORE)->isEnabled());

        // A cancelled dialog writes nothing, not even an empty file.
        script.AnswerFileName(Path("cancelled.csv"));
        script.AnswerModal([](QDialog&) { return IDCANCEL; });
        page.Command(IDC_NAV_STORE);
        EXPECT_FALSE(fs::exists(Path("cancelled.csv")));
    });
}
