// The live views with the simulated devices, offscreen: the servo monitor, the big display
// and the RF-usage page, driven as a person would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QThread>
#include <QToolTip>
#include <QWindow>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "app/stabctrl.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "link/usbids.h"
#include "platform/bytes.h"
#include "platform/contrast.h"
#include "platform/format.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing.h"
#include "platform/gui/statusbar.h"
#include "platform/gui/windowmessage.h"
#include "platform/gui/xlistctrl.h"
#include "platform/profile.h"
#include "pages/device/devicepages.h"
#include "pages/device/rfusageview.h"
#include "pages/device/sensorpages.h"
#include "programtest.h"
#include "readwhole.h"
#include "statuspanes.h"
#include "app/menuresources.h"
#include "pages/device/monitorview.h"
#include "shiptestutil.h"
#include "simdevice.h"
#include "simmux.h"
#include "simmuxsensors.h"
#include "simrecords.h"
#include "simrfrecords.h"

namespace fs = std::filesystem;

namespace {

class LiveViews : public programtest::ProgramTest {
protected:
    LiveViews() : ProgramTest("vorlanta_live") {}
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(device.Plug());
    }
    void Run(const std::function<void(CVorlantaDlg&)>& inspect) {
        RunProgram([&](CVorlantaDlg& dlg) {
            dlg.resize(1280, 800);
            inspect(dlg);
        });
    }
    void Connect() {
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        uint8_t bytes[sizeof(SystemInfo)];
        WriteSystemInfo(sim::MakeSystemInfo(true, true), bytes);
        ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_SYSTEM_INFO, bytes, sizeof bytes));
        ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected; }));
    }
    void Show(CVorlantaDlg& dlg, CTabDialog& page) {
        programtest::ShowPage(dlg, page);
        dlg.show();
        dlg.resize(1280, 800);
        Pump(50);
    }
    // Saved for a look when VORLANTA_SHOTS names a folder.
    void Shot(QWidget& w, const char* name) {
        if (const char* folder = getenv("VORLANTA_SHOTS")) w.grab().save(QString(folder) + "/" + name + ".png");
    }
    std::string StatusInfo(CVorlantaDlg& dlg) { return dlg.StatusBar()->GetPaneText(0); }

    sim::Device device{folder.port, sim::FreshKnownDevices()};
};

}  // namespace

TEST_F(LiveViews, MonitorDrawsEveryCellAndFollowsTheValueList) {
    Run([&](CVorlantaDlg& dlg) {
        Connect();
        CMonitorDlg& page = dlg.m_MonitorPage;
        Show(dlg, page);
        // Odd setup bytes: unknown gyro and input bytes, a limit beyond the critical zones.
        ServoConfig& s = app.m_RxSetupData.ServoConfig[1];
        s.GyroA = {9, 1, 0xFF, 0, 0x7FFF};
        s.Input[1] = {0x13, 0x7FFF};
        s.LimitHigh = 2047;
        app.m_RxSetupData.ServoConfig[2].Input[0] = {0x10, 512};
        page.UpdateSetupData();
        Pump(50);

        const std::vector<uint8_t> list = sim::BuildValueList(
            {sim::RawValue(0xF50E, sim::Packed12({1024, -1024, 512})), sim::RawValue(0xF70D, sim::Packed12({2047, -2048}))});
        const uint64_t before = page.RepaintCount();
        ASSERT_TRUE(device.SendFrame(sim::kRx, ASYNC_MEASVALUES, list.data(), list.size()));
        // Painted after the values came: the first paint may come only now on a loaded machine.
        ASSERT_TRUE(PumpUntil([&] { return app.GetLiveServoValue(0) == 1024 && page.RepaintCount() > before; }));
        ASSERT_TRUE(page.m_Layout.Valid);
        Shot(page, "monitor");

        // The bar of output 1 moved: the window colour above the centre is the bar's now.
        QWidget* cell = page.Cell(0);
        const QImage image = cell->grab().toImage();
        const LiveRect& bar = page.m_Layout.BarRect;
        const int x = bar.left + bar.Width() / 2, yc = bar.top + 2 + (bar.Height() - 3) / 2;
        EXPECT_NE(image.pixelColor(x, yc - 5), cell->palette().color(QPalette::Base));

        // The mouse on the bar of output 1 shows its position; off the cells the pane clears once.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, yc), cell->mapToGlobal(QPointF(x, yc)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(cell, &move);
        EXPECT_NE(StatusInfo(dlg).find("50.0%"), std::string::npos) << StatusInfo(dlg);
        // Another tab clears the pane; back here, the same place shows its text again.
        const std::string hover = StatusInfo(dlg);
        Show(dlg, dlg.m_ServoMatrixPage);
        EXPECT_EQ(StatusInfo(dlg), "");
        Show(dlg, page);
        QCoreApplication::sendEvent(cell, &move);
        EXPECT_EQ(StatusInfo(dlg), hover);
        page.OnMouseMove(QPoint(-50, -50));
        EXPECT_EQ(StatusInfo(dlg), "");
        EXPECT_EQ(page.LastStatusText(), "");
    });
}

TEST_F(LiveViews, MonitorHoverTextGoesWhenTheMouseLeavesTheCells) {
    Run([&](CVorlantaDlg& dlg) {
        Connect();
        CMonitorDlg& page = dlg.m_MonitorPage;
        Show(dlg, page);
        page.Cell(0)->grab();
        ASSERT_TRUE(page.m_Layout.Valid);
        // The mouse as the window system moves it: over the bar of output 1, then out of the
        // page onto the tabs, while the receiver's values keep the cells repainting.
        QWindow* window = dlg.windowHandle();
        ASSERT_NE(window, nullptr);
        const LiveRect& bar = page.m_Layout.BarRect;
        QTest::mouseMove(window, page.Cell(0)->mapTo(&dlg, QPoint(bar.left + bar.Width() / 2, bar.top + bar.Height() / 2)));
        ASSERT_NE(StatusInfo(dlg), "");
        QTest::mouseMove(window, dlg.TabCtrl()->mapTo(&dlg, QPoint(4, 4)));
        EXPECT_EQ(StatusInfo(dlg), "");
        for (int16_t v : {300, 600, 900}) {
            const std::vector<uint8_t> list = sim::BuildValueList({sim::RawValue(0xF50E, sim::Packed12({v}))});
            ASSERT_TRUE(device.SendFrame(sim::kRx, ASYNC_MEASVALUES, list.data(), list.size()));
            ASSERT_TRUE(PumpUntil([&] { return app.GetLiveServoValue(0) == v; }));
            Pump(50);
        }
        EXPECT_EQ(StatusInfo(dlg), "");
    });
}

// In German at 1024x700 the bar's one line holds only some hover texts: the others end in an
// ellipsis, and the page under the mouse holds them whole as its tooltip.
TEST_F(LiveViews, MonitorHoverTextsTheBarCannotHoldReadWhole) {
    Run([&](CVorlantaDlg& dlg) {
        Connect();
        dlg.Command(ID_LANGUAGE_FIRST);
        CMonitorDlg& page = dlg.m_MonitorPage;
        programtest::ShowPage(dlg, page);
        dlg.show();
        dlg.setWindowState(Qt::WindowNoState);
        dlg.resize(1024, 700);
        Pump(50);
        ASSERT_EQ(dlg.size(), QSize(1024, 700));
        // Servo 2 at its lower end: its position reads longest.
        const std::vector<uint8_t> list = sim::BuildValueList({sim::RawValue(0xF50E, sim::Packed12({1024, -1024}))});
        ASSERT_TRUE(device.SendFrame(sim::kRx, ASYNC_MEASVALUES, list.data(), list.size()));
        ASSERT_TRUE(PumpUntil([&] { return app.GetLiveServoValue(1) == -1024; }));
        page.Cell(0)->grab();
        ASSERT_TRUE(page.m_Layout.Valid);
        const CStatusBar& bar = *dlg.StatusBar();
        int texts = 0, cut = 0;
        std::string lastCut;
        QPoint cutPoint;
        for (int i = 0; i < 2; ++i) {
            QWidget* cell = page.Cell(i);
            for (int y = 1; y < cell->height(); y += 3)
                for (int x = 1; x < cell->width(); x += 6) {
                    const std::string before = page.LastStatusText();
                    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), cell->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                                     Qt::NoButton, Qt::NoModifier);
                    QCoreApplication::sendEvent(cell, &move);
                    const std::string text = page.LastStatusText();
                    if (text == before || text.empty()) continue;
                    ++texts;
                    EXPECT_EQ(StatusInfo(dlg), text);
                    EXPECT_EQ(programtest::PaneReadingFault(dlg), "") << text;
                    if (bar.PaneTextCut(0)) {
                        ++cut;
                        lastCut = text;
                        cutPoint = cell->mapTo(&page, QPoint(x, y));
                        EXPECT_EQ(page.toolTip().toStdString(), text);
                    } else {
                        EXPECT_EQ(page.toolTip(), "") << text;
                    }
                }
        }
        EXPECT_GT(texts, 8);
        ASSERT_GT(cut, 0);
        // Resting the mouse there shows the whole text by it.
        QWidget* under = page.childAt(cutPoint);
        ASSERT_NE(under, nullptr);
        page.OnMouseMove(cutPoint);
        ASSERT_EQ(page.LastStatusText(), lastCut);
        Shot(dlg, "monitor_cut_hover_de_1024x700");
        const QPoint local = under->mapFrom(&page, cutPoint);
        QHelpEvent help(QEvent::ToolTip, local, under->mapToGlobal(local));
        QCoreApplication::sendEvent(under, &help);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text().toStdString(), lastCut);
        // Off the cells the pane clears, and so do the page's tooltip and the one shown.
        page.OnMouseMove(QPoint(-50, -50));
        EXPECT_EQ(StatusInfo(dlg), "");
        EXPECT_EQ(page.toolTip(), "");
        EXPECT_TRUE(PumpUntil([] { return !QToolTip::isVisible(); }));
    });
}

TEST_F(LiveViews, BigDisplayShowsValuesWithMinimumAndMaximumAndStoresTheChoice) {
    profile.WriteProfileInt("Setup", "BigDisplayIsShowMinMax_1", 1);
    profile.WriteProfileInt("Setup", "BigDisplayID_2", 0x1E905);  // past the table: empty and disabled
    Run([&](CVorlantaDlg& dlg) {
        Connect();
        CBigDisplayDialog& page = dlg.m_BigDisplayPage;
        Show(dlg, page);
        EXPECT_EQ(page.m_Readouts[0].m_MeasId, 0xE905u);
        EXPECT_EQ(page.m_Readouts[1].m_MeasId, 0xEE00u);

        // Temperatures 21, 18, 25 from the transmitter's fixed records.
        for (int8_t t : {21, 18, 25}) {
            sim::FixedValues v;
            v.Temperature = t;
            v.Battery = 4100;
            v.Time = 1700000000;
            const std::vector<uint8_t> record = sim::BuildFixedRecord(v);
            ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_MEASVALUES_FIXED, record.data(), record.size()));
            ASSERT_TRUE(PumpUntil([&] { return int8_t(app.Row(0xEE00)->Value[0]) == t; }));
            // The page has taken the value into its minimum and maximum.
            const MinMaxTracker& seen = page.m_Readouts[1].m_MinMax;
            ASSERT_TRUE(PumpUntil([&] { return !seen.IsReset() && int8_t(seen.Min()[0]) <= t && int8_t(seen.Max()[0]) >= t; }));
        }
        const BigDisplayReadout& temp = page.m_Readouts[1];
        EXPECT_EQ(int8_t(temp.m_MinMax.Min()[0]), 18);
        EXPECT_EQ(int8_t(temp.m_MinMax.Max()[0]), 25);
        EXPECT_TRUE(temp.m_Static->isEnabled());
        EXPECT_FALSE(page.m_Readouts[2].m_Static->isEnabled());
        Pump(60);
        Shot(page, "bigdisplay");

        // The value menu: the choice is stored; the show switch toggles.
        script.AnswerPopupMenu(0xFE03);
        page.ChooseReadoutValue(0, QPoint(10, 10));
        EXPECT_EQ(page.m_Readouts[0].m_MeasId, 0xFE03u);
        EXPECT_EQ(profile.GetProfileInt("Setup", "BigDisplayID_0", 0), 0xFE03);
        EXPECT_TRUE(page.m_Readouts[0].m_MinMax.IsReset());
        script.AnswerPopupMenu(ID_BIGDISPLAY_SHOWMINMAX);
        page.ChooseReadoutValue(0, QPoint(10, 10));
        EXPECT_EQ(profile.GetProfileInt("Setup", "BigDisplayIsShowMinMax_0", 0), 1);
        EXPECT_EQ(script.popupMenus, 2);
    });
}

TEST_F(LiveViews, RfUsageShowsTheSpectraAndSwitchesScanMode) {
    Run([&](CVorlantaDlg& dlg) {
        Connect();
        CRFUsageDlg& page = dlg.m_RFUsagePage;
        Show(dlg, page);
        // Every level's band, so that the curves run over each colour.
        std::vector<uint8_t> map(85, 0);
        for (int c = 0; c < 82; ++c) map[c] = uint8_t(c % 6);
        map[10] = 3;
        map[40] = 5;
        map[60] = 200;  // no level: the fallback colour
        map[81] = 255;
        const std::vector<uint8_t> mapRecord = sim::BuildChannelMapRecord(map);
        ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_CHANNEL_MAP, mapRecord.data(), mapRecord.size()));
        std::vector<uint8_t> path(255, 0xA0);
        for (int b = 28; b < 35; ++b) path[b] = 0x20;
        const std::vector<uint8_t> spectrum = sim::BuildSpectrumRecord(path);
        ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_SPECTRUM_2, spectrum.data(), spectrum.size()));
        const std::vector<uint8_t> maximum = sim::FlatSpectrumRecord(0x30);
        ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_MAX_SPECTRUM_1, maximum.data(), maximum.size()));
        ASSERT_TRUE(PumpUntil([&] { return page.m_Spectrum[1][30] == 0x20 && page.m_MaxSpectrum[0][0] == 0x30; }));
        ASSERT_TRUE(PumpUntil([&] { return page.m_ChannelMap[10] == 3; }));
        Pump(60);
        Shot(page, "rfusage");
        const QImage image = page.Area(1)->grab().toImage();
        // Channel 60's band is the fallback grey, not a level colour.
        const int x = page.m_Margins.left + int((60 + 0.5) * (image.width() - page.m_Margins.left - page.m_Margins.right) / 82.0);
        EXPECT_EQ(ColorToRef(image.pixelColor(x, page.m_Margins.top + 3)), kUnknownBandColor);
        // The level curve shows over a band of its own blue and over the darkest band: the
        // pixels along it stand out from the band.
        const int hf = page.m_Margins.bottom / 2;
        const SpectrumPlot plot = ComputeSpectrumPlot(image.width(), image.height(), hf, page.m_Margins.left - hf);
        for (int c : {4, 5, 16, 17}) {
            const uint32_t band = uint32_t(app.m_SpectrumStyle[SPEC_COLORS_LEVEL_0 + c % 6]);
            const int cx = (BandLeft(plot, c) + BandLeft(plot, c + 1)) / 2, y = LevelY(plot, SpectrumLevel(0xA0));
            double best = 1;
            for (int dy = -3; dy <= 3; ++dy) best = std::max(best, ContrastRatio(ColorToRef(image.pixelColor(cx, y + dy)), band));
            EXPECT_GE(best, kMinGraphicContrast) << "channel " << c;
        }

        // The status word is unknown: scan mode reads off, so a click asks first.
        app.m_TxStatusFlags = 0xFFFFFFFF;
        script.AnswerMessageBox(IDNO);
        page.Command(IDC_RF_SCANMODE);
        ASSERT_EQ(script.messageBoxes.size(), 1u);
        EXPECT_EQ(script.messageBoxes[0].text, app.Phrase(70054));
        EXPECT_EQ(device.With([](sim::State& s) { return s.Tx.ScanMode; }), 0);
        script.AnswerMessageBox(IDYES);
        page.Command(IDC_RF_SCANMODE);
        EXPECT_EQ(device.With([](sim::State& s) { return s.Tx.ScanMode; }), 1);
        // While scanning, a click switches it off without asking.
        app.m_TxStatusFlags = 0x00000001;
        page.Command(IDC_RF_SCANMODE);
        EXPECT_EQ(script.messageBoxes.size(), 2u);
        EXPECT_EQ(device.With([](sim::State& s) { return s.Tx.ScanMode; }), 0);
        page.Command(IDC_RF_CLEARMINMAX);
        EXPECT_EQ(device.With([](sim::State& s) { return s.Tx.MinMaxClears; }), 1);

        // The readout under the mouse at the plot's left edge.
        page.OnMouseMove(page.Area(0)->mapTo(&page, QPoint(page.m_Margins.left, page.m_Margins.top + 2)));
        EXPECT_NE(page.LastStatusText().find("2401.00 MHz"), std::string::npos) << page.LastStatusText();
    });
}

TEST_F(LiveViews, RfUsageReadoutGoesWhenTheMouseLeavesThePage) {
    Run([&](CVorlantaDlg& dlg) {
        Connect();
        CRFUsageDlg& page = dlg.m_RFUsagePage;
        Show(dlg, page);
        page.Area(1)->grab();
        QWindow* window = dlg.windowHandle();
        ASSERT_NE(window, nullptr);
        // Over the lower spectrum, then straight out of the page onto the tabs while the
        // transmitter's spectra keep the areas repainting.
        const QPoint inside(page.m_Margins.left + 20, page.m_Margins.top + 5);
        QTest::mouseMove(window, page.Area(1)->mapTo(&dlg, inside));
        ASSERT_NE(StatusInfo(dlg).find("MHz"), std::string::npos) << StatusInfo(dlg);
        QTest::mouseMove(window, dlg.TabCtrl()->mapTo(&dlg, QPoint(4, 4)));
        EXPECT_EQ(StatusInfo(dlg), "");
        for (uint8_t level : {0x40, 0x60}) {
            const std::vector<uint8_t> spectrum = sim::FlatSpectrumRecord(level);
            ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_SPECTRUM_2, spectrum.data(), spectrum.size()));
            ASSERT_TRUE(PumpUntil([&] { return page.m_Spectrum[1][0] == level; }));
            Pump(50);
        }
        EXPECT_EQ(StatusInfo(dlg), "");
        // From a spectrum onto the page between the areas, the readout goes as well.
        QTest::mouseMove(window, page.Area(0)->mapTo(&dlg, inside));
        ASSERT_NE(StatusInfo(dlg), "");
        const QRect gap(page.Area(0)->geometry().bottomLeft(), page.Area(1)->geometry().topRight());
        ASSERT_GT(gap.height(), 2);
        QTest::mouseMove(window, page.mapTo(&dlg, gap.center()));
        EXPECT_EQ(StatusInfo(dlg), "");
    });
}

TEST_F(LiveViews, RfUsageGreysTheSpectraOfALostTransmitter) {
    Run([&](CVorlantaDlg& dlg) {
        Connect();
        CRFUsageDlg& page = dlg.m_RFUsagePage;
        Show(dlg, page);
        std::vector<uint8_t> map(85, 0);
        for (int c = 0; c < 80; ++c) map[c] = uint8_t(1 + c % 5);
        map[80] = 255;
        std::vector<uint8_t> path(255, 0xA0);
        for (int b = 30; b < 33; ++b) path[b] = 0x20;  // channel 10 stands out
        auto send = [&] {
            for (const auto& [code, record] :
                 {std::pair{ASYNC_CHANNEL_MAP, sim::BuildChannelMapRecord(map)}, {ASYNC_SPECTRUM_1, sim::BuildSpectrumRecord(path)},
                  {ASYNC_MAX_SPECTRUM_1, sim::FlatSpectrumRecord(0xC0)}})
                ASSERT_TRUE(device.SendFrame(sim::kUsb, code, record.data(), record.size()));
            ASSERT_TRUE(PumpUntil([&] { return page.m_ChannelMap[10] == 1 && page.m_Spectrum[0][31] == 0x20; }));
            Pump(60);
        };
        // Pixels in colour, and whether a column of the plot holds the given colour.
        auto coloured = [](const QImage& image) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    n += (c.red() != c.green() || c.green() != c.blue()) ? 1 : 0;
                }
            return n;
        };
        auto columnHas = [&](const QImage& image, int x, uint32_t colour) {
            for (int y = page.m_Margins.top; y < image.height() - page.m_Margins.bottom; ++y)
                if (ColorToRef(image.pixelColor(x, y)) == colour) return true;
            return false;
        };
        const uint32_t rssi = uint32_t(app.m_SpectrumStyle[SPEC_COLORS_RSSI]);
        const uint32_t band = uint32_t(app.m_SpectrumStyle[SPEC_COLORS_LEVEL_0 + 1]);
        send();
        QImage image = page.Area(0)->grab().toImage();
        const int x = page.m_Margins.left + int(10.5 * (image.width() - page.m_Margins.left - page.m_Margins.right) / 82.0);
        EXPECT_TRUE(columnHas(image, x, rssi));
        EXPECT_GT(coloured(image), image.width() * image.height() / 4);
        Shot(page, "rfusage_live");

        // Unplugged: the last spectra stay, every area greyed, the curve still apart from its band.
        device.Unplug();
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bTxConnected; }));
        Pump(60);
        Shot(page, "rfusage_unplugged");
        for (int area = 0; area < 3; ++area) EXPECT_EQ(coloured(page.Area(area)->grab().toImage()), 0) << area;
        image = page.Area(0)->grab().toImage();
        ASSERT_NE(GreyOfSameLuminance(rssi), GreyOfSameLuminance(band));
        EXPECT_TRUE(columnHas(image, x, GreyOfSameLuminance(rssi)));
        EXPECT_TRUE(columnHas(image, x, GreyOfSameLuminance(band)));

        // The two curves' colours come out as near the same dark grey; the maximum (flat at 0xC0)
        // is told apart by its dashes, the level (0xA0 off channel 10) stays solid. Columns
        // x0..x1 of a curve at y: how many hold its grey, and the gaps between such columns.
        struct Stroke {
            int inked = 0, gaps = 0;
        };
        auto stroke = [](const QImage& im, int x0, int x1, int y, uint32_t colour) {
            Stroke s;
            bool last = true;
            for (int xi = x0; xi < x1; ++xi) {
                bool inked = false;
                for (int yi = std::max(0, y - 2); yi <= std::min(im.height() - 1, y + 2); ++yi)
                    inked = inked || ColorToRef(im.pixelColor(xi, yi)) == colour;
                s.gaps += (inked && !last && s.inked > 0) ? 1 : 0;
                s.inked += inked;
                last = inked;
            }
            return s;
        };
        const uint32_t maxRssi = uint32_t(app.m_SpectrumStyle[SPEC_COLORS_MAXRSSI]);
        const LiveRect& m = page.m_Margins;
        const SpectrumPlot plot = ComputeSpectrumPlot(image.width(), image.height(), m.bottom / 2, m.left - m.bottom / 2);
        ASSERT_EQ(plot.Margins, m);
        const int x0 = BandLeft(plot, 12), x1 = BandLeft(plot, 70);
        const Stroke level = stroke(image, x0, x1, LevelY(plot, SpectrumLevel(0xA0)), GreyOfSameLuminance(rssi));
        const Stroke maximum = stroke(image, x0, x1, LevelY(plot, SpectrumLevel(0xC0)), GreyOfSameLuminance(maxRssi));
        EXPECT_EQ(level.inked, x1 - x0);
        EXPECT_EQ(level.gaps, 0);
        EXPECT_GE(maximum.gaps, (x1 - x0) / 10);
        EXPECT_LE(maximum.inked, (x1 - x0) * 3 / 4);
        EXPECT_GE(maximum.inked, (x1 - x0) / 3);
        // The legend's samples, a line at y = 10 each: solid, and dashed with a gap at least.
        const QImage legend = page.Area(2)->grab().toImage();
        const Stroke levelSample = stroke(legend, 0, legend.width(), 10, GreyOfSameLuminance(rssi));
        const Stroke maxSample = stroke(legend, 0, legend.width(), 10, GreyOfSameLuminance(maxRssi));
        const int sample = int(app.m_SpectrumStyle[SPEC_LEGEND_RECTSIZE]);
        EXPECT_GE(levelSample.inked, sample);
        EXPECT_EQ(levelSample.gaps, 0);
        EXPECT_GE(maxSample.gaps, 1);
        EXPECT_LT(maxSample.inked, sample);

        // Plugged back: live colours again.
        ASSERT_TRUE(device.Plug());
        Connect();
        send();
        image = page.Area(0)->grab().toImage();
        EXPECT_TRUE(columnHas(image, x, rssi));
        EXPECT_GT(coloured(image), image.width() * image.height() / 4);
        Shot(page, "rfusage_replugged");
    });
}

TEST_F(LiveViews, TheServoMatrixHoverTextGoesWithATabChangeOrTheMouse) {
    Run([&](CVorlantaDlg& dlg) {
        Connect();
        CServoMatrixDialog& servo = dlg.m_ServoMatrixPage;
        Show(dlg, servo);
        QWindow* window = dlg.windowHandle();
        ASSERT_NE(window, nullptr);
        const QPoint cell = servo.mapTo(&dlg, servo.CellRect(0, 5).center());
        QTest::mouseMove(window, cell);
        ASSERT_NE(StatusInfo(dlg), "");
        // Straight from the cell out of the page onto the tabs.
        QTest::mouseMove(window, dlg.TabCtrl()->mapTo(&dlg, QPoint(4, 4)));
        EXPECT_EQ(StatusInfo(dlg), "");
        QTest::mouseMove(window, cell);
        ASSERT_NE(StatusInfo(dlg), "");
        Show(dlg, dlg.m_TxPage);
        EXPECT_EQ(StatusInfo(dlg), "");
    });
}

namespace {

// Every readout of a live value that the pages show, enabled while its value is present.
struct Readouts {
    CVorlantaDlg& dlg;
    struct Readout {
        std::string name;
        CTabDialog* page;
        const QWidget* widget;
    };
    std::vector<Readout> Widgets() const {
        std::vector<Readout> w = {
            {"tx battery", &dlg.m_TxPage, dlg.m_TxPage.GetDlgItem(IDC_TX_ACCU)},
            {"tx time", &dlg.m_TxPage, dlg.m_TxPage.GetDlgItem(IDC_TX_TIME)},
            {"rx battery", &dlg.m_RxPage, dlg.m_RxPage.GetDlgItem(IDC_RX_AKKU1)},
            {"rx temperature", &dlg.m_RxPage, dlg.m_RxPage.GetDlgItem(IDC_RX_TEMP)},
            {"climbsense mode", &dlg.m_ClimbsensePage, dlg.m_ClimbsensePage.GetDlgItem(IDC_CS_MODE)},
            {"climbsense vario", &dlg.m_ClimbsensePage, dlg.m_ClimbsensePage.GetDlgItem(IDC_CS_VARIO)},
            {"climbsense altitude", &dlg.m_ClimbsensePage, dlg.m_ClimbsensePage.GetDlgItem(IDC_CS_ALTITUDE)},
            {"monitor", &dlg.m_MonitorPage, dlg.m_MonitorPage.Cell(0)},
            {"rf usage", &dlg.m_RFUsagePage, dlg.m_RFUsagePage.Area(0)},
        };
        for (const BigDisplayReadout& r : dlg.m_BigDisplayPage.m_Readouts)
            w.push_back({"big display", &dlg.m_BigDisplayPage, r.m_Static});
        return w;
    }
    // The readouts whose enabled state is not the one wanted, each looked at with its page
    // shown: a page behind another tab catches up when it is shown. The page shown before is
    // shown again after.
    std::string Wrong(bool enabled) const {
        std::string wrong;
        QWidget* const shown = dlg.m_Pages[dlg.TabCtrl()->GetCurSel()];
        for (const Readout& r : Widgets()) {
            programtest::ShowPage(dlg, *r.page);
            if (r.widget->isEnabled() != enabled) wrong += r.name + " ";
        }
        programtest::ShowPage(dlg, *shown);
        return wrong;
    }
};

}  // namespace

TEST_F(LiveViews, AnUnpluggedDeviceTakesItsLiveValuesFromEveryPage) {
    profile.WriteProfileInt("Setup", "BigDisplayID_0", 0xFE03);
    profile.WriteProfileInt("Setup", "BigDisplayID_1", 0x4402);
    profile.WriteProfileInt("Setup", "BigDisplayID_2", 0xFF03);
    Run([&](CVorlantaDlg& dlg) {
        const Readouts readouts{dlg};
        auto sendValues = [&] {
            sim::FixedValues fixed;
            fixed.Time = 1700000000;
            fixed.Battery = 4100;
            fixed.Temperature = 21;
            const std::vector<uint8_t> record = sim::BuildFixedRecord(fixed);
            ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_MEASVALUES_FIXED, record.data(), record.size()));
            const std::vector<uint8_t> list = sim::BuildValueList(
                {sim::Value(0xE203, 0x0002), sim::Value(0x4502, 200), sim::Value(0x4304, 1234), sim::Value(0x4402, 215),
                 sim::Value(0xFF03, 5000), sim::Value(0xEF00, 30), sim::RawValue(0xF50E, sim::Packed12({512}))});
            ASSERT_TRUE(device.SendFrame(sim::kRx, ASYNC_MEASVALUES, list.data(), list.size()));
        };
        Connect();
        Show(dlg, dlg.m_ClimbsensePage);
        sendValues();
        ASSERT_TRUE(PumpUntil([&] { return readouts.Wrong(true).empty(); })) << readouts.Wrong(true);
        const std::string vario = dlg.m_ClimbsensePage.GetDlgItemText(IDC_CS_VARIO);
        Shot(dlg.m_ClimbsensePage, "climbsense_live");

        // Unplugged: every page shows its readouts absent, keeping the last texts. The link notices
        // within its cycle; the wait is bounded generously so that a loaded machine does not fail it.
        device.Unplug();
        EXPECT_TRUE(PumpUntil([&] { return readouts.Wrong(false).empty(); })) << readouts.Wrong(false);
        EXPECT_EQ(dlg.m_ClimbsensePage.GetDlgItemText(IDC_CS_VARIO), vario);
        EXPECT_FALSE(dlg.m_ClimbsensePage.GetDlgItem(IDC_CS_VARIO_LABEL)->isEnabled());
        EXPECT_EQ(app.GetLiveServoValue(0), 0);
        Shot(dlg.m_ClimbsensePage, "climbsense_unplugged");

        // Plugged back: the values come back with the devices.
        ASSERT_TRUE(device.Plug());
        Connect();
        sendValues();
        EXPECT_TRUE(PumpUntil([&] { return readouts.Wrong(true).empty(); })) << readouts.Wrong(true);
        EXPECT_EQ(app.GetLiveServoValue(0), 512);
    });
}

// Values that come while a page is behind another tab are on it as soon as it is shown.
TEST_F(LiveViews, APageShownAfterValuesCameWhileItWasHiddenShowsTheLatest) {
    Run([&](CVorlantaDlg& dlg) {
        Connect();
        for (const uint16_t millivolts : {4100, 3900}) {
            Show(dlg, dlg.m_MonitorPage);
            sim::FixedValues fixed;
            fixed.Time = 1700000000;
            fixed.Battery = millivolts;
            const std::vector<uint8_t> record = sim::BuildFixedRecord(fixed);
            ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_MEASVALUES_FIXED, record.data(), record.size()));
            sim::LiveStatusValues live;
            live.HasB = true;
            live.B.Battery[0] = uint16_t(millivolts - 100);
            const std::vector<uint8_t> status = sim::BuildLiveStatus(live);
            ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_LIVE_STATUS, status.data(), status.size()));
            // Both records taken by the program, the pages that show them behind another tab.
            ASSERT_TRUE(PumpUntil([&] {
                const MeasValueRow* battery = app.Row(0xFE03);
                return battery->Value && battery->Present && GetU16LE(battery->Value) == millivolts &&
                       ReadLiveStatus(app.m_RxLiveStatus.Payload).Battery1 == millivolts - 100;
            }));
            Show(dlg, dlg.m_TxPage);
            EXPECT_EQ(dlg.m_TxPage.GetDlgItemText(IDC_TX_ACCU), Format(app.Phrase(60303), millivolts / 1000.0));
            Show(dlg, dlg.m_RxPage);
            EXPECT_EQ(dlg.m_RxPage.GetDlgItemText(IDC_RX_AKKU1), Format(app.Phrase(20303), (millivolts - 100) / 1000.0));
        }
    });
}

// Counts the record notices that reach a window.
class NoticeCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == WindowMessageEvent::EventType() &&
            static_cast<WindowMessageEvent*>(e)->Message() == WM_ASYNC_DATA)
            ++count;
        return false;
    }
    int count = 0;
};

// A flood while the GUI thread is busy elsewhere costs the window one message or two, not one
// per record; the queue's records are handled, and a record after them is not left behind.
TEST_F(LiveViews, AFloodOfRecordsReachesTheWindowAsAFewMessages) {
    Run([&](CVorlantaDlg& dlg) {
        Connect();
        Show(dlg, dlg.m_MonitorPage);
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.IsAsyncQueueEmpty(); }));
        Pump(100);
        NoticeCounter notices;
        dlg.installEventFilter(&notices);
        auto sendServo = [&](int value) {
            const std::vector<uint8_t> list = sim::BuildValueList({sim::RawValue(0xF50E, sim::Packed12({value}))});
            return device.SendFrame(sim::kRx, ASYNC_MEASVALUES, list.data(), list.size());
        };
        const uint64_t before = app.m_Comm.AsyncRecordsQueued() + app.m_Comm.AsyncRecordsDropped();
        constexpr int kFlood = 1000;
        for (int i = 0; i < kFlood; ++i) ASSERT_TRUE(sendServo(100));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (app.m_Comm.AsyncRecordsQueued() + app.m_Comm.AsyncRecordsDropped() < before + kFlood &&
               std::chrono::steady_clock::now() < deadline)
            QThread::msleep(5);  // the GUI thread does not look meanwhile
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.IsAsyncQueueEmpty(); }));
        Pump(100);
        EXPECT_EQ(app.GetLiveServoValue(0), 100);
        EXPECT_GE(notices.count, 1);
        EXPECT_LE(notices.count, 2);

        const int afterFlood = notices.count;
        ASSERT_TRUE(sendServo(700));
        EXPECT_TRUE(PumpUntil([&] { return app.GetLiveServoValue(0) == 700; }));
        EXPECT_EQ(notices.count, afterFlood + 1);
        dlg.removeEventFilter(&notices);
    });
}

TEST_F(LiveViews, AMuxBoardThatGoesAwayTakesItsLiveValues) {
    profile.WriteProfileInt("Setup", "BigDisplayID_0", 0x5003);
    auto bus = std::make_shared<sim::MuxBus>(sim::DefaultMuxState(1));
    bus->With([](sim::MuxState& s) {
        sim::MakeSensorBoard(s.Boards[0]);
        return 0;
    });
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    Run([&](CVorlantaDlg& dlg) {
        Connect();
        CMUXBoardDialog& page = dlg.m_MuxBoardPage;
        Show(dlg, page);
        ASSERT_TRUE(PumpUntil([&] { return page.m_Board.Status == BOARD_READY; }));
        CXListCtrl* sensors = page.m_SensorList;
        const QWidget* readout = dlg.m_BigDisplayPage.m_Readouts[0].m_Static;
        // The big display's readout as it is when its page is shown; the MUX page is shown
        // again after.
        auto readoutEnabled = [&] {
            programtest::ShowPage(dlg, dlg.m_BigDisplayPage);
            const bool enabled = readout->isEnabled();
            programtest::ShowPage(dlg, page);
            return enabled;
        };
        auto sendValues = [&] {
            const std::vector<uint8_t> list = sim::BoardValueList(0, {sim::Value(0x5003, 4600)});
            ASSERT_TRUE(boards.SendFrame(ASYNC_MEASVALUES, 0, list.data(), list.size()));
        };
        sendValues();
        ASSERT_TRUE(PumpUntil([&] { return sensors->GetItemText(0, 4) == Format("%.2f V", 4.6) && readoutEnabled(); }));

        // The receiver going does not take what the board sends on its own port.
        device.Unplug();
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; }));
        Pump(100);
        EXPECT_TRUE(app.Row(0x5003)->Present);
        sendValues();  // the board goes on sending; the big display's refill waits for values
        ASSERT_TRUE(PumpUntil([&] { return readoutEnabled(); }));

        // The board going does: its page empties, the big display greys.
        boards.Unplug();
        EXPECT_TRUE(PumpUntil([&] { return !readoutEnabled() && sensors->GetItemCount() == 0; }));
        EXPECT_FALSE(app.Row(0x5003)->Present);

        ASSERT_TRUE(boards.Plug());
        ASSERT_TRUE(PumpUntil([&] { return page.m_Board.Status == BOARD_READY; }));
        sendValues();
        EXPECT_TRUE(PumpUntil([&] { return sensors->GetItemText(0, 4) == Format("%.2f V", 4.6) && readoutEnabled(); }));
    });
}

TEST_F(LiveViews, MonitorCellAndLegendTextsStayInsideTheirBoxes) {
    Run([&](CVorlantaDlg& dlg) {
        Connect();
        CMonitorDlg& page = dlg.m_MonitorPage;
        // Masters and members of groups D and J, and a servo of a name as long as a label
        // takes, on channel 1.
        const uint8_t groups[5] = {0xC3, 0x43, 0xC9, 0x49, 0x00};
        for (int n = 0; n < 5; ++n) {
            app.m_RxSetupData.ServoConfig[n].Flags = groups[n];
            app.m_RxSetupData.ServoConfig[n].Input[0].Input = 0;
        }
        std::u16string longName(15, u'W');
        std::copy(longName.begin(), longName.end(), app.m_RxSetupData.Servoname[4].Name);
        app.m_RxSetupData.Servoname[4].Name[15] = 0;
        for (uint32_t language : {ID_LANGUAGE_FIRST + 1, ID_LANGUAGE_FIRST}) {
            dlg.Command(language);
            for (const QSize size : {QSize(917, 618), QSize(1024, 700), QSize(1400, 900)}) {
                programtest::ShowPage(dlg, page);
                dlg.show();
                dlg.resize(size);
                Pump(50);
                page.Cell(0)->grab();
                page.Cell(kMonitorLegend)->grab();
                ASSERT_TRUE(page.m_Layout.Valid);
                const int normal = page.CellTextFont().pixelSize();
                const QFontMetrics fm(page.CellTextFont());
                for (const MonitorCellText& t : MonitorCellTexts(page.m_Layout, [&](int id) { return app.Phrase(id); }))
                    EXPECT_LE(fm.horizontalAdvance(QString::fromStdString(t.text)), t.width) << t.text;
                // Masters and members of groups: every text of their cells, the group's name
                // (full or short) and the long name (cut) among them, in the cells' fonts and
                // inside their boxes.
                const int bold = page.m_Layout.BoldFontHeight;
                for (int n = 0; n < 5; ++n) {
                    page.Cell(n)->grab();
                    const std::vector<CMonitorDlg::DrawnText>& texts = page.m_CellTexts[n];
                    EXPECT_EQ(texts.size(), 5u) << n;
                    for (size_t i = 0; i < texts.size(); ++i) {
                        EXPECT_GE(texts[i].pixelSize, i == 0 ? bold : normal) << n << ", " << i << " at " << size.width();
                        EXPECT_LE(texts[i].rect.width(), texts[i].room.width()) << n << ", " << i;
                        EXPECT_GE(texts[i].room.height(), texts[i].line) << n << ", " << i << " at " << size.width();
                    }
                }
                // The legend: every text at the cells' font (or a smaller one of at least 8 pt),
                // inside the legend, apart from the others and from the channel-failsafe mark.
                const QRect legend = page.Cell(kMonitorLegend)->rect();
                const int eightPoint = (8 * page.logicalDpiY() + 71) / 72;
                EXPECT_TRUE(page.m_LegendPlan.fits) << size.width();
                const std::vector<CMonitorDlg::DrawnText>& texts = page.m_LegendTexts;
                EXPECT_EQ(texts.size(), 22u);
                for (size_t i = 0; i < texts.size(); ++i) {
                    const QRect& r = texts[i].rect;
                    EXPECT_TRUE(texts[i].pixelSize >= normal || texts[i].pixelSize >= eightPoint) << i;
                    EXPECT_TRUE(legend.contains(r)) << i << " at " << size.width();
                    // Its room holds the whole line, ascent and descent: nothing is clipped.
                    EXPECT_GE(texts[i].room.height(), texts[i].line) << i << " at " << size.width();
                    EXPECT_TRUE(legend.contains(texts[i].room)) << i << " at " << size.width();
                    EXPECT_FALSE(r.intersects(page.m_LegendMark)) << i << " at " << size.width();
                    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(r.intersects(texts[j].rect)) << i << ", " << j << " at " << size.width();
                }
                Shot(dlg, ("monitor_" + std::string(language == ID_LANGUAGE_FIRST ? "de_" : "en_") + std::to_string(size.width())).c_str());
            }
        }
    });
}

// The big display and the RF usage page: every text they draw reads whole and no smaller than
// the page's font lets it be read, at every window size in both languages.
TEST_F(LiveViews, BigDisplayAndRfUsageTextsReadWhole) {
    for (int i = 0; i < kBigDisplayReadouts; ++i) profile.WriteProfileInt("Setup", Format("BigDisplayIsShowMinMax_%d", i), 1);
    Run([&](CVorlantaDlg& dlg) {
        Connect();
        sim::FixedValues v;
        v.Temperature = -12;
        v.Battery = 4100;
        v.Time = 1700000000;
        const std::vector<uint8_t> record = sim::BuildFixedRecord(v);
        ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_MEASVALUES_FIXED, record.data(), record.size()));
        ASSERT_TRUE(PumpUntil([&] { return int8_t(app.Row(0xEE00)->Value[0]) == -12; }));
        for (uint32_t language : {ID_LANGUAGE_FIRST + 1, ID_LANGUAGE_FIRST}) {
            dlg.Command(language);
            const std::string lang = language == ID_LANGUAGE_FIRST ? "de" : "en";
            for (const QSize size : {QSize(917, 618), QSize(1024, 700), QSize(1400, 900)}) {
                const std::string at = lang + " at " + std::to_string(size.width());
                auto check = [&](const std::vector<DrawnText>& texts, size_t count, int floor, const std::string& what) {
                    EXPECT_EQ(texts.size(), count) << what << ", " << at;
                    for (size_t i = 0; i < texts.size(); ++i) {
                        const DrawnText& t = texts[i];
                        EXPECT_GE(t.pixelSize, floor) << what << " " << i << ", " << at;
                        EXPECT_LE(t.rect.width(), t.room.width()) << what << " " << i << ", " << at;
                        EXPECT_GE(t.room.height(), t.line) << what << " " << i << ", " << at;
                    }
                };
                CBigDisplayDialog& big = dlg.m_BigDisplayPage;
                programtest::ShowPage(dlg, big);
                dlg.show();
                dlg.resize(size);
                Pump(50);
                // The big display fits its fonts to the readouts: none below 8 pt.
                const int readable = (8 * big.logicalDpiY() + 71) / 72;
                for (int i = 0; i < kBigDisplayReadouts; ++i) {
                    big.m_Readouts[i].m_Static->grab();
                    check(big.m_ReadoutTexts[i], 6, readable, "readout " + std::to_string(i));
                }
                Shot(dlg, ("bigdisplay_" + lang + "_" + std::to_string(size.width())).c_str());
                CRFUsageDlg& rf = dlg.m_RFUsagePage;
                programtest::ShowPage(dlg, rf);
                Pump(50);
                // The RF usage page draws at the dialog font and at sizes of its own, no more
                // than 4 px below it: each scale label, the axis title, the caption and the legend.
                const QFont dialogFont = dlg.m_Font;
                const int smallest = dialogFont.pixelSize() - 4;
                const int divs = Divisions(app.m_SpectrumStyle[SPEC_DIVS_X]) + Divisions(app.m_SpectrumStyle[SPEC_DIVS_Y]);
                for (int i = 0; i < 3; ++i) {
                    rf.Area(i)->grab();
                    check(rf.m_AreaTexts[i], i < 2 ? size_t(divs + 4) : 7u, smallest, "rf area " + std::to_string(i));
                }
                Shot(dlg, ("rfusage_" + lang + "_" + std::to_string(size.width())).c_str());
            }
        }
    });
}
