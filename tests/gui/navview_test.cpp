// The navigation page in the running program, offscreen: a log opened through the page, its
// table, start info and events; Store in every format through the dialogs; live seconds
// from the simulated receiver; the column menu, Delete, the export dialogs and the import.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cmath>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "app/lang.h"
#include "app/menuresources.h"
#include "app/optionsstore.h"
#include "app/stabctrl.h"
#include "app/startup.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "filesizelimit.h"
#include "link/asyncrecords.h"
#include "link/pccomm.h"
#include "setup/devicerecords.h"
#include "link/usbids.h"
#include "nav/diag2d.h"
#include "nav/direct3dwindow.h"
#include "nav/navexportdlgs.h"
#include "nav/navfile.h"
#include "nav/navtablemodel.h"
#include "nav/navtestutil.h"
#include "nav/navview2d.h"
#include "nav/navview3d.h"
#include "nav/navviewdialog.h"
#include "pages/device/devicepages.h"
#include "platform/bytes.h"
#include "platform/format.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing.h"
#include "platform/gui/tabctrl.h"
#include "platform/profile.h"
#include "platform/systemerror.h"
#include "platform/utf.h"
#include "setup/crc16.h"
#include "setup/tokens.h"
#include "programtest.h"
#include "readwhole.h"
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

    // The second event comes lastTicks 4-ms steps into its second; the altitude climbs a metre
    // a second from altitude.
    explicit SmallLog(int seconds, uint8_t lastTicks = 20, double altitude = 500) {
        HardwareInfo hw{};
        hw.DeviceType = kLogDevice;
        hw.Channels = 16;
        hw.Servos = 12;
        hw.ChannelsPerServo = 3;
        hw.GyrosPerServo = 1;
        hw.ServoCurves = 128;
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
            navtest::SetRxPosition(*b, 47.5 + s * 0.0001, 8.25, altitude + s, 36, 90);
            if (s == 1) {
                navtest::FillEvent(*b, 1325462400 + s, 26);
                uint8_t* e = b->EventPacket + 9;
                e[0] = 1, e[1] = 10, e[2] = 1, e[3] = 2;        // reset, reason 2
                e[4] = 16, e[5] = lastTicks, e[6] = 8;          // RF connected, two numbers
                PutU32LE(e + 7, 7);
                PutU32LE(e + 11, 9);
            }
            list.AppendBundle(*b);
        }
        list.RecalcExtents(nullptr);
    }
};

class NavViewTest : public programtest::ProgramTest {
protected:
    NavViewTest() : ProgramTest("vorlanta_nav_gui") {}

    void Run(const std::function<void(CVorlantaDlg&, CNavViewDialog&)>& inspect) {
        RunProgram([&](CVorlantaDlg& dlg) {
            dlg.resize(1300, 850);
            dlg.show();
            QCoreApplication::processEvents();
            inspect(dlg, dlg.m_NavViewPage);
        });
    }

    // With VORLANTA_SHOT_DIR set, the page is saved as a picture for a look by eye.
    void Shot(CVorlantaDlg& dlg, const char* name) {
        const char* shots = std::getenv("VORLANTA_SHOT_DIR");
        if (!shots) return;
        QCoreApplication::processEvents();
        dlg.grab().save(QString::fromStdString(std::string(shots) + "/" + name + ".png"));
    }

    void ShowNavTab(CVorlantaDlg& dlg) {
        programtest::ShowPage(dlg, dlg.m_NavViewPage);
        QCoreApplication::processEvents();
    }

    // The page with a message box over it as ShowMessageBox shows it (a scripted message
    // is never shown), for a look by eye.
    void ShotWithMessage(CVorlantaDlg& dlg, const std::string& text, const std::string& caption, const char* name) {
        const char* shots = std::getenv("VORLANTA_SHOT_DIR");
        if (!shots) return;
        QMessageBox box(&dlg);
        box.setWindowTitle(QString::fromStdString(caption));
        box.setText(QString::fromStdString(text));
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        box.show();
        QCoreApplication::processEvents();
        QImage page = dlg.grab().toImage();
        const QImage message = box.grab().toImage();
        {
            QPainter painter(&page);
            const QPoint at((page.width() - message.width()) / 2, (page.height() - message.height()) / 2);
            painter.drawImage(at, message);
            painter.setPen(Qt::darkGray);
            painter.drawRect(QRect(at, message.size()).adjusted(-1, -1, 0, 0));
        }
        page.save(QString::fromStdString(std::string(shots) + "/" + name + ".png"));
    }

    std::string Path(const std::string& name) { return (dir / name).string(); }

    const fs::path& dir = folder.dir;
    const std::string& port = folder.port;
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
        int refills = 0;
        QObject::connect(page.EventModel(), &QAbstractItemModel::modelReset, [&] { ++refills; });
        script.AnswerFileName(navPath);
        page.Command(IDC_NAV_OPEN);
        ASSERT_EQ(page.TableModel()->rowCount(), 5);
        EXPECT_EQ(refills, 1);  // the table, start info and events are filled once, with the new header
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

        // The first plot with the GPS altitude (500 to 504 m over the five seconds): the cursor
        // is at 0 after the read, so the curve starts at the middle of the plot and rises.
        Diag_2D* plot = page.View2d()->Plot(0);
        plot->m_Settings.Shown[kNavGpsAltitude] = 1;
        plot->RedrawPlot();
        QImage image(400, 160, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            plot->DrawPlotArea(painter, image.rect());
        }
        const QColor line = ColorFromRef(app.m_NavViewColors[1]);
        // The left margin is as wide as the range labels need.
        const PlotArea area = ComputePlotArea(0, 0, 400, 160, 1, image.width() - plot->m_PlotWidth);
        EXPECT_GE(area.xLeft, kPlotValueMargin);
        const int middle = (area.xLeft + area.xRight) / 2;
        auto lineAt = [&](int x, int yFrom, int yTo) {
            for (int y = yFrom; y <= yTo; ++y)
                if (image.pixelColor(x, y) == line) return true;
            return false;
        };
        EXPECT_EQ(image.pixelColor(area.xRight - 2, area.yTop + 30), QColor(Qt::white));
        EXPECT_TRUE(lineAt(middle, area.yBottom - 3, area.yBottom));  // 500 m at the bottom
        EXPECT_TRUE(lineAt(middle + 2, area.yTop, area.yTop + 3));  // 504 m at the top four seconds later
        EXPECT_FALSE(lineAt(area.xLeft + 10, area.yTop + 24, area.yBottom - 12));  // nothing before the log
        if (const char* folder = std::getenv("VORLANTA_SHOT_DIR")) image.save(QString(folder) + "/nav_plot.png");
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
            if (std::string(ext) == "csv") {
                EXPECT_EQ(dialogClass, "CSVSettings");
            } else if (std::string(ext) == "igc") {
                EXPECT_EQ(dialogClass, "COLCSettings");
            }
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

namespace {

// A bundle of one second with a receiver packet only, or an event packet only.
std::unique_ptr<PacketBundle> RxSecond(uint32_t t) {
    auto b = navtest::EmptyBundle();
    navtest::FillRx(*b, t);
    return b;
}

constexpr uint32_t kTrackStart = 1721556900;  // 2024-07-21 10:15:00 UTC

// A GPX track of four seconds from kTrackStart; with a jump, its last two seconds start that
// long after its first, as when a device's clock is set during the flight.
std::string FourSecondTrack(uint32_t jump = 0) {
    std::string gpx = "<gpx><trk><trkseg>\n";
    for (int s = 0; s < 4; ++s) {
        const std::time_t t = kTrackStart + (s < 2 || !jump ? s : jump + s - 2);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char time[32];
        std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &tm);
        gpx += "<trkpt lat=\"47.5\" lon=\"8.2" + std::to_string(s) + "\"><ele>" + std::to_string(400 + s) +
               "</ele><time>" + time + "</time></trkpt>\n";
    }
    return gpx + "</trkseg></trk></gpx>\n";
}

// A log packet as the receiver sends it: in chunks, with its CRC at the end.
void SendLogPacket(sim::Device& device, uint16_t code, uint8_t* packet, size_t size) {
    AppendCrc16(packet, uint32_t(size));
    for (size_t offset = 0; offset < size; offset += 250) {
        const size_t n = std::min<size_t>(250, size - offset);
        std::vector<uint8_t> chunk(4 + n);
        PutU16LE(chunk.data(), uint16_t(size));
        PutU16LE(chunk.data() + 2, uint16_t(offset));
        std::memcpy(chunk.data() + 4, packet + offset, n);
        ASSERT_TRUE(device.SendFrame(sim::kRx, code, chunk.data(), chunk.size()));
    }
}

// The simulated receiver connected and known to the program.
void ConnectReceiver(sim::Device& device, CVorlantaApp& app) {
    ASSERT_TRUE(programtest::PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
    uint8_t info[sizeof(SystemInfo)];
    WriteSystemInfo(sim::MakeSystemInfo(true, true), info);
    ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_SYSTEM_INFO, info, sizeof info));
    ASSERT_TRUE(programtest::PumpUntil([&] { return app.m_bRxConnected != 0; }));
}

}  // namespace

TEST_F(NavViewTest, LiveSecondsMergeFollowTheNewestRowAndDeleteTheFirst) {
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ShowNavTab(dlg);
        QTableView* table = page.Table();
        auto second = [&](uint32_t t) {
            // One second's packets in any order; the sample is built when the next second starts.
            auto event = navtest::EmptyBundle();
            navtest::FillEvent(*event, t, 14);
            event->EventPacket[9] = 17;
            auto scu = navtest::EmptyBundle();
            navtest::FillScu(*scu, t, {});
            auto tx = navtest::EmptyBundle();
            navtest::FillTx(*tx, t);
                auto rx = RxSecond(t);
            for (PacketBundle* b : {event.get(), scu.get(), tx.get(), rx.get()}) page.AppendLiveRecord(b);
        };
        second(1000);  // live off: nothing is kept
        EXPECT_EQ(page.TableModel()->rowCount(), 0);
        // An event held from before the switch, and its second's receiver packet after it.
        auto battery = navtest::EmptyBundle();
        navtest::FillEvent(*battery, 1001, 14);
        battery->EventPacket[9] = 64;
        page.AppendLiveRecord(battery.get());
        page.CheckDlgButton(IDC_NAV_LIVE, true);
        page.Command(IDC_NAV_LIVE);
        page.AppendLiveRecord(RxSecond(1001).get());
        second(2000);
        EXPECT_EQ(page.TableModel()->rowCount(), 0);  // the held second is not logged
        second(3000);
        ASSERT_EQ(page.TableModel()->rowCount(), 1);
        const PacketBundle first = page.TableModel()->Sample(0)->bundle();
        EXPECT_EQ(GetBundleTime(first), 2000u);  // the first second after the switch
        EXPECT_TRUE(first.HasTx && first.HasRx && first.HasScu && first.HasEvent);
        EXPECT_EQ(first.EventPacket[9], 17);
        EXPECT_FALSE(page.GetDlgItemText(IDC_NAV_START_INFO).empty());  // the first sample refreshes
        EXPECT_EQ(page.EventModel()->rows.size(), 1u);

        second(3001);
        ASSERT_EQ(page.TableModel()->rowCount(), 2);
        EXPECT_EQ(table->selectionModel()->selectedRows().front().row(), 1);  // follows the newest
        table->selectRow(0);
        second(3002);
        ASSERT_EQ(page.TableModel()->rowCount(), 3);
        EXPECT_EQ(table->selectionModel()->selectedRows().front().row(), 0);  // an older row stays

        // Delete row 0: relative times start at the new first sample.
        EXPECT_EQ(Cell(page, 1, kNavElapsed), "1000 s");
        page.OnDeleteKey();
        ASSERT_EQ(page.TableModel()->rowCount(), 2);
        EXPECT_EQ(Cell(page, 0, kNavElapsed), "0 s");
        EXPECT_EQ(Cell(page, 1, kNavElapsed), "1 s");
        EXPECT_EQ(page.Samples().Size(), 2u);
        EXPECT_EQ(table->selectionModel()->selectedRows().front().row(), 0);
        Shot(dlg, "nav_live");
    });
}

TEST_F(NavViewTest, ColumnMenuCommandsAndTheStoredColumns) {
    std::vector<uint8_t> odd(106, 0);
    profile.WriteProfileBinary("Setup", "NavViewHeaderShow", odd.data(), odd.size());
    SmallLog log(2);
    const std::string navPath = Path("flight.nav");
    ASSERT_EQ(WriteNavFile(navPath, *log.header, log.list), NavFileStatus::Ok);
    app.m_RxTypes[6].Valid = 1;  // the shipped row of the log's type
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        page.EnsureColumns();  // the page is hidden: its empty table is named when asked
        EXPECT_EQ(page.TableModel()->columnCount(), kNavValueCount);  // another length: every column
        script.AnswerFileName(navPath);
        page.Command(IDC_NAV_OPEN);
        ASSERT_NE(page.LogHeader().TypeHardware, nullptr);

        script.AnswerPopupMenu(kColumnsNone);
        page.OnColumnMenu(QPoint());
        EXPECT_EQ(page.TableModel()->columnCount(), 1);  // value 0 stays
        std::vector<uint8_t> stored;
        ASSERT_TRUE(profile.GetProfileBinary("Setup", "NavViewHeaderShow", stored));
        EXPECT_EQ(stored.size(), 107u);

        script.AnswerPopupMenu(kColumnsOfDevice);
        page.OnColumnMenu(QPoint());
        const HardwareInfo& hw = *page.LogHeader().TypeHardware;
        EXPECT_EQ(page.TableModel()->ColumnOfValue(kNavFirstServo + hw.Servos - 1) >= 0, true);
        EXPECT_EQ(page.TableModel()->ColumnOfValue(kNavFirstServo + hw.Servos), -1);
        EXPECT_GE(page.TableModel()->ColumnOfValue(kNavTotalCurrent), 0);  // a receiver log

        script.AnswerPopupMenu(32786);  // transmitter voltage off
        page.OnColumnMenu(QPoint());
        EXPECT_EQ(page.TableModel()->ColumnOfValue(3), -1);
        script.AnswerPopupMenu(0);  // dismissed
        const int columns = page.TableModel()->columnCount();
        page.OnColumnMenu(QPoint());
        EXPECT_EQ(page.TableModel()->columnCount(), columns);
        (void)dlg;
    });
}

TEST_F(NavViewTest, ExportDialogsThroughTheProfileAndCancel) {
    SmallLog log(2);
    Run([&](CVorlantaDlg&, CNavViewDialog& page) {
        // IGC: the typed texts come back next time; a time zone of 15 is kept as 12.
        script.AnswerFileName(Path("a.igc"));
        std::string shownZone;
        script.AnswerModal([&](QDialog& d) {
            auto& dialog = static_cast<COLCSettings&>(d);
            shownZone = dialog.GetDlgItemText(IDC_OLC_TIMEZONE);
            dialog.SetDlgItemText(IDC_OLC_PILOT, "Erika");
            dialog.SetDlgItemText(IDC_OLC_TIMEZONE, "15");
            dialog.Command(IDOK);
            return IDOK;
        });
        page.Command(IDC_NAV_STORE);
        EXPECT_EQ(shownZone, Format("%+d", DefaultIgcTimezone()));
        EXPECT_EQ(profile.GetProfileString("Setup", "OLCExport_Pilot", ""), "Erika");
        EXPECT_EQ(profile.GetProfileInt("Setup", "OLCExport_Timezone", 0), 12);
        EXPECT_NE(navtest::ReadAll(Path("a.igc")).find("HFPLTPILOT:Erika\r\n"), std::string::npos);

        script.AnswerFileName(Path("b.igc"));
        script.AnswerModal([&](QDialog& d) {
            auto& dialog = static_cast<COLCSettings&>(d);
            EXPECT_EQ(dialog.GetDlgItemText(IDC_OLC_PILOT), "Erika");
            dialog.SetDlgItemText(IDC_OLC_TIMEZONE, "east");  // no number: the old value stays
            dialog.SetDlgItemText(IDC_OLC_CLASS, "Open");
            dialog.Command(IDOK);
            return IDOK;
        });
        page.Command(IDC_NAV_STORE);
        EXPECT_EQ(profile.GetProfileInt("Setup", "OLCExport_Timezone", 0), 12);
        EXPECT_EQ(profile.GetProfileString("Setup", "OLCExport_Class", ""), "Open");

        // CSV: the dialog shows the stored settings and writes them back on OK only.
        profile.WriteProfileString("Setup", "CSVExport_SeperationChar", ";;");
        profile.WriteProfileInt("Setup", "CSVExport_Sample", 20);
        script.AnswerFileName(Path("c.csv"));
        script.AnswerModal([&](QDialog& d) {
            auto& dialog = static_cast<CSVSettings&>(d);
            EXPECT_EQ(dialog.GetDlgItemText(IDC_CSV_SEPARATOR), ";");
            EXPECT_EQ(dialog.Item<QComboBox>(IDC_CSV_INTERVAL)->currentIndex(), 2);
            EXPECT_TRUE(dialog.IsDlgButtonChecked(IDC_CSV_UNITS));
            dialog.CheckDlgButton(IDC_CSV_UNITS, false);
            dialog.SetDlgItemText(IDC_CSV_SEPARATOR, "");
            dialog.Command(IDCANCEL);
            return IDCANCEL;
        });
        page.Command(IDC_NAV_STORE);
        EXPECT_EQ(profile.GetProfileString("Setup", "CSVExport_SeperationChar", ""), ";;");
        EXPECT_FALSE(fs::exists(Path("c.csv")));

        script.AnswerFileName(Path("c.csv"));
        script.AnswerModal([&](QDialog& d) {
            auto& dialog = static_cast<CSVSettings&>(d);
            dialog.CheckDlgButton(IDC_CSV_UNITS, false);
            dialog.SetDlgItemText(IDC_CSV_SEPARATOR, "");
            dialog.Command(IDOK);
            return IDOK;
        });
        page.Command(IDC_NAV_STORE);
        EXPECT_EQ(profile.GetProfileString("Setup", "CSVExport_SeperationChar", ""), ",");
        EXPECT_EQ(profile.GetProfileInt("Setup", "CSVExport_OuputUnits", 1), 0);
        EXPECT_EQ(profile.GetProfileInt("Setup", "CSVExport_Sample", 0), 20);
        EXPECT_TRUE(fs::exists(Path("c.csv")));
    });
}

TEST_F(NavViewTest, FailedOpenKeepsThePageAndFailedSaveStopsTheImport) {
    SmallLog log(3);
    const std::string navPath = Path("flight.nav");
    ASSERT_EQ(WriteNavFile(navPath, *log.header, log.list), NavFileStatus::Ok);
    app.m_RxTypes[6].Valid = 1;
    Run([&](CVorlantaDlg&, CNavViewDialog& page) {
        script.AnswerFileName(navPath);
        page.Command(IDC_NAV_OPEN);
        ASSERT_EQ(page.TableModel()->rowCount(), 3);
        const std::string info = page.GetDlgItemText(IDC_NAV_START_INFO);

        // A file that cannot be read: the message, and the page as it was.
        script.AnswerFileName(Path("missing.nav"));
        page.Command(IDC_NAV_OPEN);
        ASSERT_FALSE(script.messageBoxes.empty());
        EXPECT_EQ(script.messageBoxes.back().text,
                  Format(app.Phrase(kNavOpenFailedPhrase), Path("missing.nav"), app.Phrase(20180)));
        EXPECT_NE(script.messageBoxes.back().text.find("missing.nav"), std::string::npos);
        EXPECT_EQ(script.messageBoxes.back().caption, app.Phrase(kNavFileErrorCaption));
        EXPECT_EQ(page.TableModel()->rowCount(), 3);
        EXPECT_EQ(page.GetDlgItemText(IDC_NAV_FILE_NAME), navPath);
        EXPECT_EQ(page.GetDlgItemText(IDC_NAV_START_INFO), info);
        EXPECT_TRUE(page.LogHeader().Hardwaredata.Present);

        // A log cut short: its whole seconds are kept, and the page says where it stopped.
        const std::string whole = navtest::ReadAll(navPath);
        navtest::WriteAll(Path("cut.nav"), whole.substr(0, whole.size() - 100));
        script.AnswerFileName(Path("cut.nav"));
        const size_t boxes = script.messageBoxes.size();
        page.Command(IDC_NAV_OPEN);
        EXPECT_EQ(page.TableModel()->rowCount(), 3);  // the last second without its receiver packet
        EXPECT_EQ(page.GetDlgItemText(IDC_NAV_FILE_NAME), Path("cut.nav"));
        ASSERT_EQ(script.messageBoxes.size(), boxes + 1);
        EXPECT_NE(script.messageBoxes.back().text.find(std::to_string(whole.size() - 3277)),
                  std::string::npos)
            << script.messageBoxes.back().text;

        // A modified model whose save is cancelled or fails: the import stops.
        app.m_bModelOpen = 1;
        app.m_bModified = 1;
        app.m_strModelPath = "edited.kst";
        ASSERT_TRUE(page.GetDlgItem(IDC_NAV_IMPORT)->isEnabled());
        script.AnswerMessageBox(IDYES);
        script.AnswerFileName(std::nullopt);
        page.Command(IDC_NAV_IMPORT);
        EXPECT_EQ(app.m_strModelPath, "edited.kst");
        EXPECT_EQ(app.m_bModified, 1);
        script.AnswerMessageBox(IDYES);
        script.AnswerFileName(Path("no/such/folder/model.kst"));
        page.Command(IDC_NAV_IMPORT);
        EXPECT_NE(app.m_strModelPath, app.Phrase(13100));
        EXPECT_EQ(app.m_bModified, 1);

        // Declined: the import goes on.
        script.AnswerMessageBox(IDNO);
        page.Command(IDC_NAV_IMPORT);
        EXPECT_EQ(app.m_strModelPath, app.Phrase(13100));
        EXPECT_EQ(app.m_bModified, 0);
        EXPECT_EQ(app.m_pRxType, &app.m_RxTypes[6]);
    });
}

TEST_F(NavViewTest, LogPacketsFromTheReceiverBecomeRows) {
    sim::Device device{port, sim::FreshKnownDevices()};
    ASSERT_TRUE(device.Plug());
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ConnectReceiver(device, app);
        auto send = [&](uint16_t code, uint8_t* packet, size_t size) { SendLogPacket(device, code, packet, size); };
        // A battery switch-over reported in the second under way when live logging is switched on.
        auto before = RxSecond(4999);
        navtest::FillEvent(*before, 4999, 16);
        const uint8_t switchOver[] = {64, 5, 1, 1};
        std::memcpy(before->EventPacket + 9, switchOver, sizeof switchOver);
        send(ASYNC_LOG_EVENT, before->EventPacket, 16);
        send(ASYNC_LOG_RX, before->RxPacket, kRxLogPacketSize);
        ASSERT_TRUE(PumpUntil([&] { return page.m_PendingBundle->HasEvent && page.m_PendingBundle->HasRx; }));
        page.CheckDlgButton(IDC_NAV_LIVE, true);
        page.Command(IDC_NAV_LIVE);
        EXPECT_TRUE(page.LogHeader().Hardwaredata.Present);
        send(ASYNC_LOG_RX, before->RxPacket, kRxLogPacketSize);  // the same second once more

        for (uint32_t t = 5000; t < 5004; ++t) {
            auto b = RxSecond(t);
            navtest::SetRxPosition(*b, 47.0, 8.0, 400, 10, 0);
            send(ASYNC_LOG_RX, b->RxPacket, kRxLogPacketSize);
        }
        ASSERT_TRUE(PumpUntil([&] { return page.TableModel()->rowCount() == 3; }));
        EXPECT_EQ(page.TableModel()->Sample(0)->BundleTime(), 5000u);
        EXPECT_TRUE(page.EventModel()->rows.empty());
        EXPECT_EQ(Cell(page, 2, kNavElapsed), "2 s");
        EXPECT_NE(Cell(page, 0, kNavGpsAltitude), "-");
        ShowNavTab(dlg);
        Shot(dlg, "nav_device");
    });
}

// Live seconds from the simulated receiver while logs are opened, appended and cleared. Every
// row read from a file keeps the time rule: the last stretch of time counts from 0 and a
// stretch a day before it counts back, so a log opened while live shows the times it shows
// alone, and the start info and the IGC header name the day of that stretch. Live seconds
// after it start no stretch of their own: they follow its time base. Live logging goes on
// through Open and Clear until it is switched off; after Clear the live seconds start at 0.
TEST_F(NavViewTest, ALogOpenedWhileLiveKeepsItsOwnTimesAndLiveSecondsFollowIt) {
    SmallLog log(5);  // from 2012
    ASSERT_EQ(WriteNavFile(Path("flight.nav"), *log.header, log.list), NavFileStatus::Ok);
    constexpr uint32_t kNavStart = 1325462400, kJump = 90060;
    constexpr uint32_t kStretch = kTrackStart + kJump;  // 2024-07-22 11:16:00 UTC
    navtest::WriteAll(Path("track.gpx"), FourSecondTrack(kJump));
    sim::Device device{port, sim::FreshKnownDevices()};
    ASSERT_TRUE(device.Plug());
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ConnectReceiver(device, app);
        ShowNavTab(dlg);
        NavTableModel* model = page.TableModel();
        uint32_t next = 1797000000;  // December 2026
        // Sends live seconds (the last one stays under way) and waits for the rows they make.
        auto live = [&](int seconds, int rows) {
            for (int k = 0; k < seconds; ++k) {
                auto b = RxSecond(next++);
                navtest::SetRxPosition(*b, 47.6, 8.3, 420, 15, 0);
                SendLogPacket(device, ASYNC_LOG_RX, b->RxPacket, kRxLogPacketSize);
            }
            ASSERT_TRUE(PumpUntil([&] { return model->rowCount() == rows; })) << model->rowCount();
        };
        auto times = [&] {
            std::vector<std::string> all;
            for (int r = 0; r < model->rowCount(); ++r) all.push_back(Cell(page, r, kNavElapsed));
            return all;
        };
        auto since = [](int64_t t, int64_t start) { return std::to_string(t - start) + " s"; };
        auto load = [&](const char* name, int command, int rows) {
            script.AnswerFileName(Path(name));
            page.Command(command);
            ASSERT_EQ(model->rowCount(), rows) << name;
        };
        using Times = std::vector<std::string>;
        const Times track{"-90060 s", "-90059 s", "0 s", "1 s"};

        page.CheckDlgButton(IDC_NAV_LIVE, true);
        page.Command(IDC_NAV_LIVE);
        live(4, 3);
        EXPECT_EQ(times(), (Times{"0 s", "1 s", "2 s"}));

        // The track replaces the live rows with the times it shows alone; the second under way
        // at the open and the next follow on its time base.
        load("track.gpx", IDC_NAV_OPEN, 4);
        EXPECT_EQ(times(), track);
        live(2, 6);
        EXPECT_EQ(times(), (Times{track[0], track[1], track[2], track[3], since(next - 3, kStretch), since(next - 2, kStretch)}));
        EXPECT_EQ(model->Sample(4)->BundleTime(), next - 3);
        // The time column grows to the live seconds' long times.
        const int timeColumn = model->ColumnOfValue(kNavElapsed);
        EXPECT_GT(page.Table()->horizontalHeader()->sectionSize(timeColumn),
                  page.Table()->fontMetrics().horizontalAdvance(QString::fromStdString(times()[5])));
        EXPECT_TRUE(page.IsDlgButtonChecked(IDC_NAV_LIVE));
        EXPECT_EQ(page.GetDlgItemText(IDC_NAV_FILE_NAME), Path("track.gpx"));
        const QModelIndexList selected = page.Table()->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.front().row(), 0);  // the opened log's first row stays selected
        for (const char* language : {"en", "de"}) {
            if (std::string(language) == "de") dlg.Command(ID_LANGUAGE_FIRST);
            for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
                dlg.resize(size);
                Shot(dlg, ("nav_open_while_live_" + std::string(language) + "_" + std::to_string(size.width())).c_str());
            }
        }
        // A language pass refills the same times. The start info and the IGC header name the
        // day of the track's last stretch.
        EXPECT_EQ(times()[5], since(next - 2, kStretch));
        EXPECT_NE(page.GetDlgItemText(IDC_NAV_START_INFO).find("22.07.2024"), std::string::npos);
        ASSERT_EQ(page.LogHeader().StoreFile(Path("track.igc"), "igc", page.Samples(), {}, page.Texts()),
                  NavFileStatus::Ok);
        EXPECT_NE(navtest::ReadAll(Path("track.igc")).find("\nHFDTE220724\r\n"), std::string::npos);

        // A log of 2012 opened over it, and more live seconds: the same.
        load("flight.nav", IDC_NAV_OPEN, 5);
        EXPECT_EQ(times(), (Times{"0 s", "1 s", "2 s", "3 s", "4 s"}));
        live(1, 6);
        EXPECT_EQ(times()[5], since(next - 2, kNavStart));

        // The track appended while live, after the live row: its rows keep the times they show
        // alone, the rows before them count back from its last stretch, and the live seconds
        // after it follow on its time base.
        load("track.gpx", IDC_NAV_APPEND, 10);
        live(1, 11);
        const Times appended = times();
        EXPECT_EQ(appended[0], since(kNavStart, kStretch));
        EXPECT_EQ(appended[5], since(next - 3, kStretch));
        EXPECT_EQ(Times(appended.begin() + 6, appended.begin() + 10), track);
        EXPECT_EQ(appended[10], since(next - 2, kStretch));
        for (const int tab : {1, 2, 0}) {  // the 3D view, the event list, the 2D plots
            page.ViewTabs()->SetCurSel(tab);
            QCoreApplication::processEvents();
            EXPECT_EQ(times(), appended) << tab;
        }
        // The track's last stretch deleted: its first day starts the last stretch now, and the
        // start info and the IGC header say so.
        page.Table()->selectionModel()->clearSelection();
        for (const int row : {8, 9})
            page.Table()->selectionModel()->select(model->index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        page.OnDeleteKey();
        ASSERT_EQ(model->rowCount(), 9);
        EXPECT_EQ(times()[6], "0 s");
        EXPECT_EQ(times()[8], since(next - 2, kTrackStart));
        EXPECT_NE(page.GetDlgItemText(IDC_NAV_START_INFO).find("21.07.2024"), std::string::npos);
        ASSERT_EQ(page.LogHeader().StoreFile(Path("track.igc"), "igc", page.Samples(), {}, page.Texts()),
                  NavFileStatus::Ok);
        EXPECT_NE(navtest::ReadAll(Path("track.igc")).find("\nHFDTE210724\r\n"), std::string::npos);

        // Clear: the next live seconds start again at 0.
        page.Command(IDC_NAV_CLEAR);
        EXPECT_EQ(model->rowCount(), 0);
        live(2, 2);
        EXPECT_EQ(times(), (Times{"0 s", "1 s"}));
        EXPECT_EQ(model->Sample(0)->BundleTime(), next - 3);
    });
}

TEST_F(NavViewTest, TrackPointsOnOneLineAreReadAndSkippedOnesCountedInWords) {
    auto point = [](const char* lat, const char* nl = "\n") {
        return std::string("<trkpt lat=\"") + lat + "\" lon=\"8.25\">" + nl + "<time>2020-01-01T00:00:00Z</time>" + nl +
               "</trkpt>\n";
    };
    navtest::WriteAll(Path("one.gpx"), point("47.5") + point("100"));
    navtest::WriteAll(Path("two.gpx"), point("47.5") + point("100") + point("-91"));
    // A well-formed track whose last points stand on one line each: read whole, no message.
    navtest::WriteAll(Path("oneline.gpx"), "<gpx>\n<trk><trkseg>\n" + point("47.5") + point("47.6", "") +
                                               point("47.7", "") + "</trkseg></trk>\n</gpx>\n");
    // Attributes around the position and blanks around '=', a point commented out.
    navtest::WriteAll(Path("attributes.gpx"),
                      "<gpx><trk><trkseg><!-- <trkpt lat='1' lon='2'/> -->\n<trkpt id=\"a\" lat = \"47.5\" "
                      "src='x' lon= \"8.25\"><time>2024-07-21T12:15:00+02:00</time></trkpt></trkseg></trk></gpx>\n");
    navtest::WriteAll(Path("empty.gpx"), "");
    navtest::WriteAll(Path("nopoints.gpx"), "<gpx><trk><trkseg></trkseg></trk></gpx>\n");
    navtest::WriteAll(Path("track.txt"), "<gpx></gpx>\n");
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        auto messageOf = [&](const char* name, int rows = 1) {
            script.AnswerFileName(Path(name));
            const size_t boxes = script.messageBoxes.size();
            page.Command(IDC_NAV_OPEN);
            EXPECT_EQ(page.TableModel()->rowCount(), rows) << name;
            return script.messageBoxes.size() == boxes + 1 ? script.messageBoxes.back().text : std::string();
        };
        EXPECT_EQ(messageOf("one.gpx"), "1 track point with invalid values in \"" + Path("one.gpx") + "\" was skipped.");
        EXPECT_EQ(messageOf("two.gpx"), "2 track points with invalid values in \"" + Path("two.gpx") + "\" were skipped.");
        EXPECT_EQ(messageOf("oneline.gpx", 3), "");
        EXPECT_EQ(messageOf("attributes.gpx"), "");
        EXPECT_EQ(messageOf("empty.gpx", 0), "The file \"" + Path("empty.gpx") + "\" holds no track points.");
        EXPECT_EQ(messageOf("nopoints.gpx", 0), "The file \"" + Path("nopoints.gpx") + "\" holds no track points.");
        EXPECT_EQ(messageOf("track.txt", 0),
                  "The file \"" + Path("track.txt") + "\" is of a type that cannot be read or written here.");
        // An export that cannot be created names its file too.
        messageOf("one.gpx");
        const size_t boxes = script.messageBoxes.size();
        script.AnswerFileName(Path("no/such/folder/out.kml"));
        page.Command(IDC_NAV_STORE);
        ASSERT_EQ(script.messageBoxes.size(), boxes + 1);
        EXPECT_EQ(script.messageBoxes.back().text,
                  "The file \"" + Path("no/such/folder/out.kml") + "\" could not be created: No such file or folder.");
        dlg.Command(ID_LANGUAGE_FIRST);  // German
        EXPECT_EQ(messageOf("one.gpx"),
                  "1 Trackpunkt mit ungültigen Werten in „" + Path("one.gpx") + "“ wurde übersprungen.");
        EXPECT_EQ(messageOf("two.gpx"),
                  "2 Trackpunkte mit ungültigen Werten in „" + Path("two.gpx") + "“ wurden übersprungen.");
        EXPECT_EQ(messageOf("empty.gpx", 0), "Die Datei „" + Path("empty.gpx") + "“ enthält keine Trackpunkte.");
        EXPECT_EQ(messageOf("track.txt", 0),
                  "Die Datei „" + Path("track.txt") + "“ ist von einer Art, die hier nicht gelesen oder geschrieben werden kann.");
    });
}

// A track whose elements carry a prefix bound to the GPX namespace reads like any other. A
// file that loads nothing says so with its name, and the name box keeps the file whose samples
// still show.
TEST_F(NavViewTest, APrefixedTrackIsReadAndADamagedFileIsNamed) {
    std::string points;
    for (int i = 0; i < 6; ++i)
        points += "  <gpx:trkpt lat=\"47.50" + std::to_string(i) + "\" lon=\"8.25\"><gpx:ele>" + std::to_string(500 + i) +
                  "</gpx:ele><gpx:time>2024-07-21T10:15:0" + std::to_string(i) +
                  "Z</gpx:time><gpx:speed>12.5</gpx:speed></gpx:trkpt>\n";
    navtest::WriteAll(Path("prefixed.gpx"), "<?xml version=\"1.0\"?>\n<gpx:gpx version=\"1.1\" creator=\"by hand\" "
                                            "xmlns:gpx=\"http://www.topografix.com/GPX/1/1\">\n<gpx:trk><gpx:trkseg>\n" +
                                                points + "</gpx:trkseg></gpx:trk></gpx:gpx>\n");
    navtest::WriteAll(Path("damaged.gpx"), "<gpx><trk><trkseg><trkpt lat=\"47.5\" lo");
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ShowNavTab(dlg);
        for (const auto& [language, name] : {std::pair{ID_LANGUAGE_FIRST + 1, "en"}, std::pair{ID_LANGUAGE_FIRST, "de"}}) {
            dlg.Command(language);
            const size_t boxes = script.messageBoxes.size();
            script.AnswerFileName(Path("prefixed.gpx"));
            page.Command(IDC_NAV_OPEN);
            ASSERT_EQ(page.TableModel()->rowCount(), 6) << name;
            EXPECT_EQ(script.messageBoxes.size(), boxes) << name;
            EXPECT_EQ(page.GetDlgItemText(IDC_NAV_FILE_NAME), Path("prefixed.gpx"));
            EXPECT_EQ(page.TableModel()->Sample(5)->altitude(), 505);
            EXPECT_EQ(page.TableModel()->Sample(5)->value(kNavUtcTime), 1721556905);

            script.AnswerFileName(Path("damaged.gpx"));
            page.Command(IDC_NAV_OPEN);
            ASSERT_EQ(script.messageBoxes.size(), boxes + 1) << name;
            const std::string text = script.messageBoxes.back().text;
            EXPECT_EQ(text, Format(app.Phrase(NavFileStatusPhrase(NavFileStatus::Damaged)), Path("damaged.gpx")));
            EXPECT_NE(text.find(Path("damaged.gpx")), std::string::npos) << text;
            EXPECT_EQ(page.TableModel()->rowCount(), 6);
            EXPECT_EQ(page.GetDlgItemText(IDC_NAV_FILE_NAME), Path("prefixed.gpx"));
            for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
                dlg.resize(size);
                QCoreApplication::processEvents();
                const std::string where = std::string(name) + "_" + std::to_string(size.width());
                Shot(dlg, ("gpx_prefixed_" + where).c_str());
                ShotWithMessage(dlg, text, script.messageBoxes.back().caption, ("gpx_damaged_" + where).c_str());
            }
        }
        // The whole path is the box's tooltip; Clear empties both.
        auto* box = page.Item<QLineEdit>(IDC_NAV_FILE_NAME);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->toolTip().toStdString(), Path("prefixed.gpx"));
        page.Command(IDC_NAV_CLEAR);
        EXPECT_EQ(page.GetDlgItemText(IDC_NAV_FILE_NAME), "");
        EXPECT_EQ(box->toolTip().toStdString(), "");
    });
}

TEST_F(NavViewTest, AHiddenPageNamesItsColumnsWhenShownAsAShownPageWould) {
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ASSERT_FALSE(page.isVisible());
        dlg.Command(ID_LANGUAGE_FIRST);  // German, while the page is hidden
        ShowNavTab(dlg);
        const NavTableModel& model = *page.TableModel();
        ASSERT_GT(model.columnCount(), 1);
        QHeaderView* header = page.Table()->horizontalHeader();
        std::vector<std::string> titles;
        std::vector<int> widths;
        for (int c = 0; c < model.columnCount(); ++c) {
            titles.push_back(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
            widths.push_back(header->sectionSize(c));
        }
        EXPECT_EQ(titles[1], page.LogHeader().GetDisplayName(model.ValueOfColumn(1), true, page.Texts()));
        EXPECT_EQ(page.EventModel()->titles[0], TheApp().Phrase(80050));

        dlg.Command(ID_LANGUAGE_FIRST);  // the same language again, on the shown page
        for (int c = 0; c < model.columnCount(); ++c) {
            EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), titles[size_t(c)]);
            EXPECT_EQ(header->sectionSize(c), widths[size_t(c)]) << "column " << c;
        }
    });
}

TEST_F(NavViewTest, ALogWithoutSamplesLeavesNoStartInfoOfThePreviousOne) {
    SmallLog log(3), headerOnly(0);
    ASSERT_EQ(WriteNavFile(Path("flight.nav"), *log.header, log.list), NavFileStatus::Ok);
    ASSERT_EQ(WriteNavFile(Path("header.nav"), *headerOnly.header, headerOnly.list), NavFileStatus::Ok);
    navtest::WriteAll(Path("empty.gpx"), "<gpx>\n <trk>\n  <trkseg>\n  </trkseg>\n </trk>\n</gpx>\n");
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ShowNavTab(dlg);
        for (const char* empty : {"header.nav", "empty.gpx"}) {
            SCOPED_TRACE(empty);
            script.AnswerFileName(Path("flight.nav"));
            page.Command(IDC_NAV_OPEN);
            ASSERT_EQ(page.TableModel()->rowCount(), 3);
            ASSERT_FALSE(page.GetDlgItemText(IDC_NAV_START_INFO).empty());

            script.AnswerFileName(Path(empty));
            page.Command(IDC_NAV_OPEN);
            EXPECT_EQ(page.TableModel()->rowCount(), 0);
            EXPECT_EQ(page.EventModel()->rows.size(), 0u);
            // A header was loaded; a track without points gave nothing, and the old log is gone.
            EXPECT_EQ(page.GetDlgItemText(IDC_NAV_FILE_NAME), std::string(empty) == "header.nav" ? Path(empty) : "");
            EXPECT_EQ(page.GetDlgItemText(IDC_NAV_START_INFO), "");
            Shot(dlg, "nav_empty_after_full");
        }
        // Appending a header-only log to the samples: the start info names its device.
        script.AnswerFileName(Path("flight.nav"));
        page.Command(IDC_NAV_OPEN);
        script.AnswerFileName(Path("header.nav"));
        page.Command(IDC_NAV_APPEND);
        EXPECT_EQ(page.TableModel()->rowCount(), 3);
        EXPECT_NE(page.GetDlgItemText(IDC_NAV_START_INFO).find("Receiver: TARVO R12 gyro"), std::string::npos);
    });
}

TEST_F(NavViewTest, ALogCutInItsFirstSecondKeepsItsHeaderForTheImport) {
    SmallLog log(2), headerOnly(0);
    ASSERT_EQ(WriteNavFile(Path("flight.nav"), *log.header, log.list), NavFileStatus::Ok);
    ASSERT_EQ(WriteNavFile(Path("header.nav"), *headerOnly.header, headerOnly.list), NavFileStatus::Ok);
    const size_t headerSize = navtest::ReadAll(Path("header.nav")).size();
    navtest::WriteAll(Path("cut.nav"), navtest::ReadAll(Path("flight.nav")).substr(0, headerSize + 100));
    app.m_RxTypes[6].Valid = 1;
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ShowNavTab(dlg);
        script.AnswerFileName(Path("flight.nav"));
        page.Command(IDC_NAV_OPEN);
        ASSERT_EQ(page.TableModel()->rowCount(), 2);
        script.AnswerFileName(Path("cut.nav"));
        const size_t boxes = script.messageBoxes.size();
        page.Command(IDC_NAV_OPEN);
        EXPECT_EQ(page.TableModel()->rowCount(), 0);
        EXPECT_EQ(page.GetDlgItemText(IDC_NAV_FILE_NAME), Path("cut.nav"));
        EXPECT_EQ(page.GetDlgItemText(IDC_NAV_START_INFO), "");
        ASSERT_EQ(script.messageBoxes.size(), boxes + 1);
        EXPECT_EQ(script.messageBoxes.back().text,
                  Format(app.Phrase(kNavHeaderOnlyPhrase), Path("cut.nav"), uint64_t(headerSize)));
        EXPECT_NE(script.messageBoxes.back().text.find("no samples"), std::string::npos);
        EXPECT_TRUE(page.LogHeader().SetupData.Present);
        // The servo label of the log names its column, and its configuration can be imported.
        const int servo1 = page.TableModel()->ColumnOfValue(kNavFirstServo);
        EXPECT_EQ(page.TableModel()->headerData(servo1, Qt::Horizontal, Qt::DisplayRole).toString(), "Aileron");
        ASSERT_TRUE(page.GetDlgItem(IDC_NAV_IMPORT)->isEnabled());
        page.Command(IDC_NAV_IMPORT);
        EXPECT_EQ(app.m_strModelPath, app.Phrase(13100));
        EXPECT_EQ(app.m_pRxType, &app.m_RxTypes[6]);
        EXPECT_EQ(Utf16FieldToUtf8(app.m_RxSetupData.Servoname[0].Name, 16), "Aileron");

        // A file whose first header section is broken loads nothing: the header read before is
        // still the one Import takes, and the name box goes on naming its file.
        navtest::WriteAll(Path("broken.nav"), navtest::ReadAll(Path("flight.nav")).substr(0, 5));
        script.AnswerFileName(Path("broken.nav"));
        page.Command(IDC_NAV_OPEN);
        EXPECT_EQ(script.messageBoxes.back().text,
                  Format(app.Phrase(NavFileStatusPhrase(NavFileStatus::Damaged)), Path("broken.nav")));
        EXPECT_EQ(page.GetDlgItemText(IDC_NAV_FILE_NAME), Path("cut.nav"));
        EXPECT_TRUE(page.LogHeader().SetupData.Present);
    });
}

TEST_F(NavViewTest, ImportWithNothingOpenGivesAnUnmodifiedModelAndExitAsksNothing) {
    // The log was written in another season or time zone: its setup's time offset is not this PC's.
    SmallLog log(3);
    SetupToken& offset = log.header->Tokens[1];
    offset.ID = 0x0701;
    offset.Length = 8 + 4;
    PutU32LE(offset.Data, uint32_t(LocalTimeOffset(std::time(nullptr)) + 3600));
    uint8_t bytes[sizeof offset];
    std::memcpy(bytes, &offset, sizeof offset);
    offset.Crc = CalcCrc16(bytes + 2, offset.Length - 2);
    PutU16LE(log.header->SetupData.Data + 8, 2);
    ASSERT_EQ(WriteNavFile(Path("flight.nav"), *log.header, log.list), NavFileStatus::Ok);
    app.m_RxTypes[6].Valid = 1;
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ShowNavTab(dlg);
        ASSERT_FALSE(app.m_bModelOpen);
        script.AnswerFileName(Path("flight.nav"));
        QTest::mouseClick(page.Item<QPushButton>(IDC_NAV_OPEN), Qt::LeftButton);
        auto* import = page.Item<QPushButton>(IDC_NAV_IMPORT);
        ASSERT_TRUE(import->isEnabled());
        const size_t boxes = script.messageBoxes.size();
        QTest::mouseClick(import, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(script.messageBoxes.size(), boxes);
        EXPECT_EQ(app.m_strModelPath, app.Phrase(13100));
        EXPECT_TRUE(app.m_bModelOpen);
        // A look at every page changes nothing of the imported model.
        for (int i = 0; i < dlg.m_PageCount; ++i) {
            dlg.TabCtrl()->SetCurSel(i);
            dlg.OnSelchangeTab();
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(app.m_bModified);
        EXPECT_EQ(dlg.windowTitle().toStdString().find('*'), std::string::npos) << dlg.windowTitle().toStdString();
        bool ended = false;
        QObject::connect(&dlg, &QDialog::finished, [&] { ended = true; });
        dlg.Command(ID_APP_EXIT);
        EXPECT_TRUE(ended);
        EXPECT_EQ(script.messageBoxes.size(), boxes);  // no question to save
    });
}

TEST_F(NavViewTest, ColumnsShowTheirHeadingsUnlessWidthsAreStoredAndPlotsShareTheHeight) {
    SmallLog log(5);
    ASSERT_EQ(WriteNavFile(Path("flight.nav"), *log.header, log.list), NavFileStatus::Ok);
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ShowNavTab(dlg);
        // The values of a log fit their columns, in both languages. A path has no bound: its
        // field shows the end, with the whole path in the tooltip.
        script.AnswerFileName(Path("flight.nav"));
        page.Command(IDC_NAV_OPEN);
        auto* name = page.Item<QLineEdit>(IDC_NAV_FILE_NAME);
        EXPECT_EQ(name->cursorPosition(), int(name->text().size()));
        EXPECT_EQ(name->toolTip(), name->text());
        EXPECT_EQ(readwhole::Report(readwhole::Check(&page, {name})), "");
        dlg.Command(ID_LANGUAGE_FIRST);
        EXPECT_EQ(readwhole::Report(readwhole::Check(&page, {name})), "");
        QHeaderView* header = page.Table()->horizontalHeader();
        const QFontMetrics fm(header->font());
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int c = 0; c < header->count(); ++c) {
            const QString title = page.TableModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            EXPECT_GE(header->sectionSize(c), fm.horizontalAdvance(title) + margin) << title.toStdString();
        }
        // The times of a log of more than a day.
        EXPECT_GE(header->sectionSize(0), page.Table()->fontMetrics().horizontalAdvance("99999 s") + 6);

        // Two plots split the view's height between them, and each plot's area follows.
        CNavView2d* view = page.View2d();
        view->InsertPlot(view->m_Order.entry[0], false);
        const int share = (view->height() - 4 - 4 - 8) / 2;
        for (int s = 0; s < 2; ++s) {
            Diag_2D* plot = view->Plot(view->m_Order.entry[s]);
            EXPECT_EQ(plot->height(), std::max(share, view->m_MinPlotHeight));
            EXPECT_GT(plot->GetDlgItem(IDC_PLOT_AREA)->geometry().bottom(), plot->height() - 40);
        }
        Shot(dlg, "nav_two_plots");
    });
}

TEST_F(NavViewTest, StoredColumnWidthsWin) {
    std::vector<uint8_t> widths(8);
    PutU32LE(widths.data(), 40);
    PutU32LE(widths.data() + 4, 50);
    profile.WriteProfileBinary("Setup", "NavViewHeaderDetails", widths.data(), widths.size());
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ShowNavTab(dlg);
        QHeaderView* header = page.Table()->horizontalHeader();
        EXPECT_EQ(header->sectionSize(0), 40);
        EXPECT_EQ(header->sectionSize(1), 50);
    });
}

TEST_F(NavViewTest, StoreWritesTheFormatOfTheChosenFilter) {
    SmallLog log(3);
    ASSERT_EQ(WriteNavFile(Path("flight.nav"), *log.header, log.list), NavFileStatus::Ok);
    Run([&](CVorlantaDlg&, CNavViewDialog& page) {
        script.AnswerFileName(Path("flight.nav"));
        page.Command(IDC_NAV_OPEN);
        ASSERT_EQ(page.TableModel()->rowCount(), 3);
        const size_t dialogs = script.modalDialogs.size();
        script.AnswerFileName(Path("track"), 2);  // "Keyhole Markup Language Files", no extension typed
        page.Command(IDC_NAV_STORE);
        EXPECT_EQ(script.modalDialogs.size(), dialogs);  // no IGC settings asked
        EXPECT_FALSE(fs::exists(Path("track")));
        EXPECT_FALSE(fs::exists(Path("track.igc")));
        ASSERT_EQ(page.LogHeader().StoreFile(Path("core.kml"), "kml", page.Samples(), {}, page.Texts()),
                  NavFileStatus::Ok);
        EXPECT_EQ(navtest::ReadAll(Path("track.kml")), navtest::ReadAll(Path("core.kml")));
        EXPECT_EQ(script.fileDialogs.back().replaceAsked, "");
        // Stored again, the question is about the file written.
        script.AnswerFileName(Path("track"), 2);
        page.Command(IDC_NAV_STORE);
        EXPECT_EQ(script.fileDialogs.back().replaceAsked, Path("track.kml"));
        EXPECT_FALSE(fs::exists(Path("track")));

        // A typed extension wins over the filter.
        script.AnswerFileName(Path("track.gpx"), 2);
        page.Command(IDC_NAV_STORE);
        EXPECT_NE(navtest::ReadAll(Path("track.gpx")).find("<gpx"), std::string::npos);
    });
}

// A store onto a full disk: over an earlier file the message says that file is kept, and it
// is; a new file is not left in part.
TEST_F(NavViewTest, AFailedStoreSaysWhatIsOnTheDisk) {
    SmallLog log(3);
    ASSERT_EQ(WriteNavFile(Path("flight.nav"), *log.header, log.list), NavFileStatus::Ok);
    navtest::WriteAll(Path("earlier.kml"), "earlier export\r\n");
    Run([&](CVorlantaDlg&, CNavViewDialog& page) {
        script.AnswerFileName(Path("flight.nav"));
        page.Command(IDC_NAV_OPEN);
        ASSERT_EQ(page.TableModel()->rowCount(), 3);
        const auto phrase = [&](int id) { return app.Phrase(id); };
        const std::string reason = SystemErrorText(EFBIG, phrase);
        for (const auto& [name, which] : {std::pair<std::string, int>{"earlier.kml", kNavKeptPhrase},
                                          {"new.kml", kNavWriteFailedReasonPhrase}}) {
            const size_t boxes = script.messageBoxes.size();
            script.AnswerFileName(Path(name));
            {
                FileSizeLimit fullDisk(200);
                page.Command(IDC_NAV_STORE);
            }
            ASSERT_EQ(script.messageBoxes.size(), boxes + 1) << name;
            EXPECT_EQ(script.messageBoxes.back().text, Format(app.Phrase(which), Path(name), reason));
        }
        EXPECT_EQ(navtest::ReadAll(Path("earlier.kml")), "earlier export\r\n");
        EXPECT_FALSE(fs::exists(Path("new.kml")));
    });
}

// A pipe whose reader takes nothing: the store gives up after its bounded wait and says why,
// the pipe stays a pipe, and the page takes the next store.
TEST_F(NavViewTest, AStoreToAPipeThatIsNotReadEndsWithItsReason) {
    SmallLog log(60);
    ASSERT_EQ(WriteNavFile(Path("flight.nav"), *log.header, log.list), NavFileStatus::Ok);
    const std::string pipe = Path("pipe.nav");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The smallest pipe, so that the log's export does not fit.
    ASSERT_GT(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    Run([&](CVorlantaDlg&, CNavViewDialog& page) {
        script.AnswerFileName(Path("flight.nav"));
        page.Command(IDC_NAV_OPEN);
        ASSERT_EQ(page.TableModel()->rowCount(), 60);
        const size_t boxes = script.messageBoxes.size();
        script.AnswerFileName(pipe);
        page.Command(IDC_NAV_STORE);
        ASSERT_EQ(script.messageBoxes.size(), boxes + 1);
        const auto phrase = [&](int id) { return app.Phrase(id); };
        EXPECT_EQ(script.messageBoxes.back().text,
                  Format(app.Phrase(kNavCutShortPhrase), pipe, SystemErrorText(EAGAIN, phrase)));
        EXPECT_EQ(SystemErrorText(EAGAIN, phrase), Format(app.Phrase(56500), 2u));
        EXPECT_TRUE(fs::is_fifo(pipe));
        EXPECT_TRUE(page.GetDlgItem(IDC_NAV_STORE)->isEnabled());
        script.AnswerFileName(Path("after.nav"));
        page.Command(IDC_NAV_STORE);
        EXPECT_EQ(script.messageBoxes.size(), boxes + 1);
        EXPECT_GT(fs::file_size(Path("after.nav")), 4096u);
    });
    ::close(reader);
}

// Every heading and cell of the flight log and of its event list keeps the style's margins to
// both column lines, with the room the views keep before they elide a text, in both languages
// and at both window sizes.
TEST_F(NavViewTest, FlightLogTextsKeepTheStyleMarginsToTheColumnLines) {
    SmallLog log(3, 255);  // an event at 1020 ms: the widest time
    ASSERT_EQ(WriteNavFile(Path("flight.nav"), *log.header, log.list), NavFileStatus::Ok);
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ShowNavTab(dlg);
        script.AnswerFileName(Path("flight.nav"));
        page.Command(IDC_NAV_OPEN);
        ASSERT_EQ(page.TableModel()->rowCount(), 3);
        ASSERT_GT(page.EventModel()->rowCount(), 0);
        auto check = [&](QTableView& table, const std::string& where) {
            QHeaderView* header = table.horizontalHeader();
            QAbstractItemModel* model = table.model();
            const int headingMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            // A cell's text keeps its margins, room for the view not to elide it, and the grid line.
            const int cellRoom = 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1) + 4 + 1;
            const QFontMetrics cells(table.font());
            for (int c = 0; c < model->columnCount(); ++c) {
                const std::string title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
                for (int r = 0; r < model->rowCount(); ++r) {
                    const QString text = model->data(model->index(r, c), Qt::DisplayRole).toString();
                    EXPECT_GE(header->sectionSize(c), cells.horizontalAdvance(text) + cellRoom)
                        << where << " cell " << text.toStdString() << " under " << title;
                }
                // The heading as drawn: clear pixels between its text and both column lines (the
                // section's last pixel is its line).
                header->setOffset(header->sectionPosition(c));
                const int x0 = header->sectionViewportPosition(c), width = header->sectionSize(c) - 1;
                const QImage image = header->grab(QRect(x0, 0, width, header->height())).toImage();
                ASSERT_EQ(image.width(), width) << where << " heading " << title << " not in view";
                int first = -1, last = -1;
                for (int x = 0; x < width; ++x)
                    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
                        if (qGray(image.pixel(x, y)) < 100) {
                            if (first < 0) first = x;
                            last = x;
                            break;
                        }
                ASSERT_GE(first, 0) << where << " heading " << title << " not drawn";
                EXPECT_GE(first, headingMargin) << where << " heading " << title;
                EXPECT_GE(width - 1 - last, headingMargin) << where << " heading " << title;
            }
            header->setOffset(0);
        };
        for (const auto& [language, name] : {std::pair{ID_LANGUAGE_FIRST + 1, "en"}, std::pair{ID_LANGUAGE_FIRST, "de"}}) {
            dlg.Command(language);
            for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
                dlg.resize(size);
                QCoreApplication::processEvents();
                const std::string where = std::string(name) + " " + std::to_string(size.width());
                check(*page.Table(), where + " table");
                check(*page.EventList(), where + " events");
                Shot(dlg, ("flightlog_" + where).c_str());
                page.ViewTabs()->SetCurSel(2);
                QCoreApplication::processEvents();
                Shot(dlg, ("flightlog_events_" + where).c_str());
                page.ViewTabs()->SetCurSel(0);
            }
        }
    });
}

// Opening, appending and clearing with a value plotted: the plot and the table read only
// samples of the list, also while a read reports its progress (which paints at once). Run
// under xvfb-run with VORLANTA_TEST_PLATFORM=xcb too, so that the 3D view draws with OpenGL.
TEST_F(NavViewTest, ReplacingOrClearingTheShownLogLeavesNoViewOnFreedSamples) {
    SmallLog first(6), second(3);
    ASSERT_EQ(WriteNavFile(Path("first.nav"), *first.header, first.list), NavFileStatus::Ok);
    ASSERT_EQ(WriteNavFile(Path("second.nav"), *second.header, second.list), NavFileStatus::Ok);
    navtest::WriteAll(Path("track.gpx"), FourSecondTrack());
    app.m_RxTypes[6].Valid = 1;  // the logs' receiver: their configuration can be imported
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ShowNavTab(dlg);
        Diag_2D* plot = page.View2d()->Plot(page.View2d()->m_Order.entry[0]);
        // Every row is a sample of the list, in the list's order.
        auto rowsAreTheList = [&](const std::string& step) {
            const std::vector<NavSample*>& rows = page.TableModel()->Rows();
            size_t k = 0;
            for (const NavSample* s = page.Samples().NavSampleHead(); s; s = s->next, ++k)
                if (k >= rows.size() || rows[k] != s) break;
            EXPECT_EQ(k, page.Samples().Size()) << step;
            EXPECT_EQ(rows.size(), page.Samples().Size()) << step;
        };
        auto open = [&](const char* name, int command, size_t rows) {
            script.AnswerFileName(Path(name));
            page.Command(command);
            QCoreApplication::processEvents();
            EXPECT_EQ(page.TableModel()->rowCount(), int(rows)) << name;
            rowsAreTheList(name);
        };
        auto liveSecond = [&](uint32_t t) {
            auto b = RxSecond(t);
            navtest::SetRxPosition(*b, 47.5, 8.25, 450, 20, 0);
            page.AppendLiveRecord(b.get());
        };

        for (const int tab : {0, 1}) {  // the 2D plots, then the 3D view
            SCOPED_TRACE(tab);
            page.ViewTabs()->SetCurSel(tab);
            open("first.nav", IDC_NAV_OPEN, 6);
            if (tab == 0) {
                script.AnswerPopupMenu(uint32_t(NavValueTable[kNavGpsAltitude].key));
                plot->Command(IDC_PLOT_ADD);
                ASSERT_TRUE(plot->m_Settings.Shown[kNavGpsAltitude]);
            }
            QCoreApplication::processEvents();
            open("track.gpx", IDC_NAV_OPEN, 4);
            open("second.nav", IDC_NAV_OPEN, 3);
            open("first.nav", IDC_NAV_APPEND, 9);
            open("track.gpx", IDC_NAV_APPEND, 13);
            open("first.nav", IDC_NAV_OPEN, 6);

            ASSERT_TRUE(page.GetDlgItem(IDC_NAV_IMPORT)->isEnabled());
            page.Command(IDC_NAV_IMPORT);
            QCoreApplication::processEvents();
            rowsAreTheList("import");

            page.Table()->selectRow(2);
            page.OnDeleteKey();
            QCoreApplication::processEvents();
            EXPECT_EQ(page.TableModel()->rowCount(), 5);
            rowsAreTheList("delete");

            page.CheckDlgButton(IDC_NAV_LIVE, true);
            page.Command(IDC_NAV_LIVE);
            for (uint32_t t = 7000; t < 7004; ++t) liveSecond(t);
            QCoreApplication::processEvents();
            EXPECT_EQ(page.TableModel()->rowCount(), 5 + 3);
            rowsAreTheList("live");
            page.Command(IDC_NAV_CLEAR);
            QCoreApplication::processEvents();
            EXPECT_EQ(page.TableModel()->rowCount(), 0);
            for (uint32_t t = 7004; t < 7007; ++t) liveSecond(t);
            QCoreApplication::processEvents();
            rowsAreTheList("live after clear");
            open("track.gpx", IDC_NAV_OPEN, 4);  // while live logging
            page.CheckDlgButton(IDC_NAV_LIVE, false);
            page.Command(IDC_NAV_LIVE);

            page.Command(IDC_NAV_CLEAR);
            QCoreApplication::processEvents();
            EXPECT_EQ(page.TableModel()->rowCount(), 0);
            rowsAreTheList("clear");
            if (tab == 1 && page.View3d()->m_3DWindow->HasDevice()) {
                open("track.gpx", IDC_NAV_OPEN, 4);
                Shot(dlg, "nav_3d_after_replace");
            }
        }
    });
}

// Open, Append and Clear, with live seconds arriving and without: every plot in use shows the
// rows the table shows (its ranges are their extremes in its window, its curve ends where they
// end, its scroll bar spans them), and the 3D view's frame holds every row. Run under xvfb-run
// with VORLANTA_TEST_PLATFORM=xcb too, so that the 3D view draws with OpenGL.
TEST_F(NavViewTest, EveryViewShowsTheRowsOfTheTableAfterOpenAppendAndClear) {
    SmallLog flight(120), more(30, 20, 900);  // 500 to 619 m, then 900 to 929 m
    ASSERT_EQ(WriteNavFile(Path("flight.nav"), *flight.header, flight.list), NavFileStatus::Ok);
    ASSERT_EQ(WriteNavFile(Path("more.nav"), *more.header, more.list), NavFileStatus::Ok);
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ShowNavTab(dlg);
        NavTableModel* model = page.TableModel();
        CNavView2d* view = page.View2d();
        view->InsertPlot(view->m_Order.entry[0], false);
        Diag_2D* plots[] = {view->Plot(view->m_Order.entry[0]), view->Plot(view->m_Order.entry[1])};
        plots[0]->m_Settings.Shown[kNavGpsAltitude] = 1;
        plots[1]->m_Settings.Shown[kNavNorth] = 1;
        plots[1]->m_Settings.Shown[kNavGpsAltitude] = 1;
        view->RepaintPlots();
        QCoreApplication::processEvents();

        uint32_t next = 1797000000;
        auto liveSecond = [&] {
            auto b = RxSecond(next++);
            navtest::SetRxPosition(*b, 47.6, 8.3, 450, 15, 0);  // below every log
            page.AppendLiveRecord(b.get());
        };
        // What the views showed at their last paint against the table's rows.
        auto showsTheTable = [&](const std::string& step) {
            SCOPED_TRACE(step);
            QCoreApplication::processEvents();
            const int rows = model->rowCount();
            if (page.ViewTabs()->GetCurSel() == 1) {
                CDirect3DWindow* window = page.View3d()->m_3DWindow;
                if (window->HasDevice()) {
                    EXPECT_EQ(window->m_Scene.m_Geometry.size(), size_t(rows) * kSampleVertices);
                }
                return;
            }
            for (Diag_2D* plot : plots) {
                EXPECT_EQ(plot->Item<QScrollBar>(IDC_PLOT_SCROLL)->maximum(), rows);
                if (rows == 0) {
                    EXPECT_TRUE(plot->m_Curves.empty());
                    continue;
                }
                const int64_t t0 = int64_t(plot->m_Position) - plot->m_Window / 2, end = t0 + plot->m_Window;
                const int64_t first = std::max<int64_t>(0, t0 / 1000), last = std::min<int64_t>(rows - 1, end / 1000);
                double low = NAN, high = NAN;
                for (int64_t k = first; k <= last; ++k) {
                    const double v = model->Sample(int(k))->value(kNavGpsAltitude);
                    low = std::isnan(low) ? v : std::min(low, v);
                    high = std::isnan(high) ? v : std::max(high, v);
                }
                const auto altitude = std::find_if(plot->m_Curves.begin(), plot->m_Curves.end(),
                                                   [](const PlotCurve& c) { return c.index == kNavGpsAltitude; });
                ASSERT_NE(altitude, plot->m_Curves.end());
                EXPECT_EQ(altitude->min, low);
                EXPECT_EQ(altitude->max, high);
                // The curve ends at the last row's second, or at the window's end within it.
                ASSERT_FALSE(altitude->columns.empty());
                const int xLeft = plot->GetDlgItem(IDC_PLOT_AREA)->width() - plot->m_PlotWidth;  // one margin
                const int64_t tEnd = end / 1000 <= rows - 1 ? end : last * 1000;
                EXPECT_NEAR(altitude->columns.back().x, xLeft + double(plot->m_PlotWidth) * double(tEnd - t0) / plot->m_Window, 2.0);
            }
        };
        auto load = [&](const char* name, int command) {
            script.AnswerFileName(Path(name));
            page.Command(command);
        };

        for (const int tab : {0, 1}) {  // the 2D plots, then the 3D view
            page.ViewTabs()->SetCurSel(tab);
            for (const bool live : {false, true}) {
                SCOPED_TRACE(std::string(live ? "live" : "not live") + " on tab " + std::to_string(tab));
                page.CheckDlgButton(IDC_NAV_LIVE, live);
                page.Command(IDC_NAV_LIVE);
                // Each command, then (when live) seconds arriving after it.
                const std::pair<const char*, std::function<void()>> steps[] = {
                    {"open", [&] { load("flight.nav", IDC_NAV_OPEN); }},
                    {"append", [&] { load("more.nav", IDC_NAV_APPEND); }},
                    {"clear", [&] { page.Command(IDC_NAV_CLEAR); }},
                    {"open again", [&] { load("more.nav", IDC_NAV_OPEN); }},
                };
                for (const auto& [name, command] : steps) {
                    command();
                    showsTheTable(name);
                    if (!live) continue;
                    for (int k = 0; k < 3; ++k) liveSecond();  // the last one stays under way
                    showsTheTable(std::string(name) + ", then live seconds");
                }
                page.Command(IDC_NAV_CLEAR);
            }
        }
    });
}

// Counts the paints of a widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

// A live second costs a plot only what it changes: its scroll range always, its area when the
// new row lies in its window or moves a range that follows the whole log.
TEST_F(NavViewTest, ALiveSecondRepaintsAPlotOnlyWhereItChangesIt) {
    SmallLog flight(120);  // 500 to 619 m
    ASSERT_EQ(WriteNavFile(Path("flight.nav"), *flight.header, flight.list), NavFileStatus::Ok);
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ShowNavTab(dlg);
        CNavView2d* view = page.View2d();
        view->InsertPlot(view->m_Order.entry[0], false);
        Diag_2D* window = view->Plot(view->m_Order.entry[0]);  // the range of its window
        Diag_2D* whole = view->Plot(view->m_Order.entry[1]);   // the range of the whole log
        window->m_Settings.Shown[kNavGpsAltitude] = 1;
        whole->m_Settings.Shown[kNavGpsAltitude] = 1;
        whole->m_Settings.RangeMode = 1;
        script.AnswerFileName(Path("flight.nav"));
        page.Command(IDC_NAV_OPEN);
        page.CheckDlgButton(IDC_NAV_LIVE, true);
        page.Command(IDC_NAV_LIVE);
        view->SetWindowAll(10000);
        page.Table()->selectRow(0);  // the plots at the log's start; the selection stays there
        QCoreApplication::processEvents();
        ASSERT_EQ(window->m_Position, 0);

        PaintCount windowPaints(window->GetDlgItem(IDC_PLOT_AREA)), wholePaints(whole->GetDlgItem(IDC_PLOT_AREA));
        uint32_t next = 1325462400 + 120;
        // Each second is appended when the next one arrives.
        auto liveSecond = [&](double altitude) {
            auto b = RxSecond(next++);
            navtest::SetRxPosition(*b, 47.505, 8.25, altitude, 36, 90);
            page.AppendLiveRecord(b.get());
            QCoreApplication::processEvents();
        };
        auto rowsAppended = [&](int count, const char* step) {
            SCOPED_TRACE(step);
            windowPaints.count = wholePaints.count = 0;
            const int before = page.TableModel()->rowCount();
            for (int k = 0; k < count; ++k) liveSecond(550);
            ASSERT_EQ(page.TableModel()->rowCount(), before + count);
            for (Diag_2D* plot : {window, whole})
                EXPECT_EQ(plot->Item<QScrollBar>(IDC_PLOT_SCROLL)->maximum(), page.TableModel()->rowCount());
        };

        liveSecond(550);  // under way
        rowsAppended(3, "rows behind the window, within the log's range");
        EXPECT_EQ(windowPaints.count, 0);
        EXPECT_EQ(wholePaints.count, 0);

        liveSecond(900);  // the log's highest second, appended with the next one
        rowsAppended(1, "a row above the log's range");
        EXPECT_GT(wholePaints.count, 0);
        EXPECT_EQ(whole->m_Curves.at(0).max, 900);

        page.Table()->selectRow(page.TableModel()->rowCount() - 1);  // the window at the newest row
        QCoreApplication::processEvents();
        rowsAppended(1, "a row in the window");
        EXPECT_GT(windowPaints.count, 0);
    });
}

// The legend and the range labels in the margins with the longest names a log can give (fifteen
// wide letters) and the widest range texts, at the smallest screen, in both languages, with
// three plots at their least height: no text is cut, none is small, and no box overlaps another.
TEST_F(NavViewTest, PlotLegendAndRangesShowLongNamesWhole) {
    SmallLog log(120);
    const std::u16string wide(15, u'W');
    for (int k = 0; k < 10; ++k) {  // servos 1 to 5 and channels 1 to 5
        SetupToken& t = log.header->Tokens[k];
        t = {};
        t.ID = uint16_t(k < 5 ? 0x100 + k : 0x200 + k - 5);
        std::memcpy(t.Data + 8, wide.data(), 2 * wide.size());
        t.Length = 8 + 40;
        uint8_t bytes[sizeof t];
        std::memcpy(bytes, &t, sizeof t);
        t.Crc = CalcCrc16(bytes + 2, t.Length - 2);
    }
    PutU16LE(log.header->SetupData.Data + 8, 10);
    ASSERT_EQ(WriteNavFile(Path("flight.nav"), *log.header, log.list), NavFileStatus::Ok);
    // A receiver whose setup gives the same labels to a live log.
    sim::State state = sim::FreshKnownDevices();
    for (int k = 0; k < 5; ++k)
        for (LabelRecord* label : {&state.Rx.Setup.Servoname[k], &state.Rx.Setup.Channelname[k]})
            // Through its bytes: a packed name may lie at an odd address.
            Utf16ToUtf16Field(wide, reinterpret_cast<char*>(label) + offsetof(LabelRecord, Name), 16);
    sim::Device device{port, state};
    Run([&](CVorlantaDlg& dlg, CNavViewDialog& page) {
        ShowNavTab(dlg);
        CNavView2d* view = page.View2d();
        view->InsertPlot(view->m_Order.entry[0], false);
        view->InsertPlot(view->m_Order.entry[1], false);
        Diag_2D* names = view->Plot(view->m_Order.entry[0]);
        Diag_2D* ranges = view->Plot(view->m_Order.entry[1]);
        view->Plot(view->m_Order.entry[2])->m_Settings.Shown[kNavGpsAltitude] = 1;
        for (int k = 0; k < 5; ++k) {
            names->m_Settings.Shown[kNavFirstServo + k] = 1;
            names->m_Settings.Shown[kNavFirstChannel + k] = 1;
        }
        // Metres from the start, the log's and their possible ranges, in both margins.
        for (const int value : {kNavNorth, kNavEast, kNavGpsAltitude, kNavDistance, kNavSpeed, kNavFirstServo})
            ranges->m_Settings.Shown[value] = 1;
        ranges->m_Settings.Symmetric = 1;
        script.AnswerFileName(Path("flight.nav"));
        page.Command(IDC_NAV_OPEN);

        auto check = [&](Diag_2D* plot, const std::string& where) {
            SCOPED_TRACE(where);
            QCoreApplication::processEvents();
            struct Part {
                QWidget* widget;
                const std::vector<Diag_2D::DrawnText>* texts;
            };
            for (const Part& part : {Part{plot->GetDlgItem(IDC_PLOT_LEGEND), &plot->m_LegendTexts},
                                     Part{plot->GetDlgItem(IDC_PLOT_AREA), &plot->m_RangeTexts}}) {
                const QRect inside = part.widget->rect();
                for (size_t i = 0; i < part.texts->size(); ++i) {
                    const Diag_2D::DrawnText& text = (*part.texts)[i];
                    const std::string name = text.text.toStdString();
                    QFont font(dlg.m_Font.family());
                    font.setPixelSize(text.pixels);
                    const QFontMetrics metrics(font);
                    EXPECT_GE(text.pixels, 11) << name;
                    EXPECT_TRUE(inside.contains(text.box)) << name;
                    EXPECT_GE(text.box.width(), metrics.horizontalAdvance(text.text) + 4) << name;
                    EXPECT_GE(text.box.height(), metrics.height()) << name;
                    for (size_t j = 0; j < i; ++j)
                        EXPECT_FALSE(text.box.intersects((*part.texts)[j].box)) << name << " over " << (*part.texts)[j].text.toStdString();
                }
            }
        };
        for (const char* language : {"en", "de"}) {
            if (std::string(language) == "de") dlg.Command(ID_LANGUAGE_FIRST);
            for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
                dlg.resize(size);
                for (const uint32_t mode : {0u, 2u}) {
                    ranges->m_Settings.RangeMode = mode;
                    ranges->RedrawPlot();
                    const std::string where = std::string(language) + " " + std::to_string(size.width()) + " mode " + std::to_string(mode);
                    check(names, where + " names");
                    EXPECT_EQ(names->m_LegendTexts.size(), 11u);
                    check(ranges, where + " ranges");
                    EXPECT_EQ(ranges->m_RangeTexts.size(), 12u);
                    Shot(dlg, ("nav_plot_legend_" + std::string(language) + "_" + std::to_string(size.width()) + "_" + std::to_string(mode)).c_str());
                }
            }
        }

        // The receiver plugged in and its setup read: live seconds name their values by its labels.
        ASSERT_TRUE(device.Plug());
        ConnectReceiver(device, app);
        ASSERT_TRUE(PumpUntil([&] { return app.m_RxSetupData.Servoname[4].Name[14] == u'W'; }));
        page.Command(IDC_NAV_CLEAR);
        page.CheckDlgButton(IDC_NAV_LIVE, true);
        page.Command(IDC_NAV_LIVE);
        for (uint32_t t = 1797000000; t < 1797000004; ++t) {
            auto b = RxSecond(t);
            navtest::SetRxPosition(*b, 47.6, 8.3, 420 + t % 7, 15, 0);
            page.AppendLiveRecord(b.get());
        }
        ASSERT_EQ(page.TableModel()->rowCount(), 3);
        for (const auto& [language, name] : {std::pair{ID_LANGUAGE_FIRST + 1, "en"}, std::pair{ID_LANGUAGE_FIRST, "de"}}) {
            dlg.Command(language);
            dlg.resize(1024, 700);
            check(names, std::string("live ") + name);
            ASSERT_EQ(names->m_LegendTexts.size(), 11u);
            EXPECT_EQ(names->m_LegendTexts[1].text.toStdString(), std::string(15, 'W'));
            check(ranges, std::string("live ") + name);
            Shot(dlg, (std::string("nav_plot_legend_live_") + name).c_str());
        }
    });
}
