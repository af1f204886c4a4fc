// The servo curve dialog offscreen: a scripted modal run with its stored window state, edits
// through the servo list and the graph, and the graph's painting of each curve kind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>

#include "app/testapp.h"
#include "pages/servo/servocurvedialog.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/xlistctrl.h"
#include "platform/profile.h"

namespace {

struct CurveDialog : ::testing::Test, AppFixtureBase {
    MemoryProfile profile;
    DialogScript script;
    std::unique_ptr<CServoCurveDialog> dlg;

    void SetUp() override {
        lang = MakeTestLang("[50303]\n1=Fixed value\n2=Festwert\n[50330]\n1=Stick\n2=Kn\xfcppel\n"
                            "[50331]\n1=Servo travel\n2=Servoweg\n");
        HardwareInfo hw = ReceiverHardware(0xC001, 8, 2, 96);
        hw.GyroTypes[0] = 1;
        hw.GyroTypes[2] = 2;
        StartApp(hw);
        app.m_strLayoutFile = std::string(VORLANTA_DATA_DIR) + "/Layout.xml";
        app.m_bModelOpen = 1;
        app.m_FrameRates[0] = 1;
        app.m_FrameRates[1] = 5;
        app.m_FrameRates[2] = kFrameRateEnd;
        // Styles: white areas, red hatch, active line blue, points black.
        const int32_t style[18] = {0xFFFFFF, 0x0000FF, 0xC0C0C0, 0x808080, 0xFF0000, 0xA0A0A0, 0x0000FF, 0,
                                   0xC0C0C0, 0x00A000, 2, 1, 1, 1, 3, 5, 1024, 1024};
        std::copy(std::begin(style), std::end(style), app.m_ServoCurveStyle);
        SetAppProfile(&profile);
        SetTheApp(&app);
        dlg = std::make_unique<CServoCurveDialog>();
    }
    void TearDown() override {
        dlg.reset();
        SetTheApp(nullptr);
        SetAppProfile(nullptr);
    }
    // Paints the graph at its size into an image.
    QImage Paint(int w = 400, int h = 300) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        dlg->DrawServoCurve(painter, QRect(0, 0, w, h));
        return image;
    }
};

}  // namespace

TEST_F(CurveDialog, ScriptedRunOfTheFixedValue) {
    const int32_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
    profile.WriteProfileBinary("Setup", "CurveHeaderDetails", seven, sizeof seven);
    const uint8_t forty[40] = {};
    profile.WriteProfileBinary("Setup", "CurveWindowPos", forty, sizeof forty);
    app.m_RxSetupData.ServoConfig[5].Input[0] = {16, 100};

    dlg->SetServoAndChannel(5, 16);
    script.AnswerModal([&](QDialog&) {
        EXPECT_TRUE(dlg->isMaximized());
        // 7 stored ints: the defaults, grown to the headings and cells; the names' column only
        // as far as the smallest screen leaves it, a name it cuts whole in its tooltip.
        EXPECT_GE(dlg->m_pServoList->GetColumnWidth(0), 60);
        EXPECT_EQ(dlg->m_pServoList->item(0, 0)->toolTip().toStdString(), dlg->m_pServoList->GetItemText(0, 0));
        EXPECT_EQ(dlg->m_pServoList->GetColumnWidth(7), std::max(80, dlg->m_pServoList->ColumnTextWidth(7)));
        EXPECT_EQ(dlg->m_pServoList->GetItemCount(), 1);
        EXPECT_EQ(dlg->m_nCurveItem, kItemFixedValue);
        EXPECT_FALSE(dlg->GetDlgItem(1070)->isEnabled());  // no synchronisation for the fixed value
        // Up on the graph raises the value; an auto-repeated one by 8.
        QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(dlg->m_pGraph, &up);
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(dlg->m_pGraph, &repeated);
        EXPECT_EQ(dlg->GetDlgItemText(1073), "Fixed value\n+10 % (+109)");
        dlg->Command(IDOK);
        return IDCANCEL;
    });
    EXPECT_EQ(dlg->DoModal(), IDOK);
    EXPECT_EQ(+app.m_RxSetupData.ServoConfig[5].Input[0].Curve, 109);
    EXPECT_FALSE(dlg->m_bOpen);
    std::vector<uint8_t> widths;
    ASSERT_TRUE(profile.GetProfileBinary("Setup", "CurveHeaderDetails", widths));
    EXPECT_EQ(widths.size(), 32u);
    ASSERT_TRUE(profile.GetProfileBinary("Setup", "CurveWindowPos", widths));
    EXPECT_EQ(widths.size(), 44u);
}

// Stored widths damaged beyond any screen or below 0: every column keeps a heading to drag,
// and all of them fit the list. A stored width narrower than the column's texts (sized for
// another language or before a longer row came) grows to show them whole; the names' column
// (here its heading alone) takes what the others leave.
TEST_F(CurveDialog, DamagedStoredWidthsKeepEveryColumnInReach) {
    const int32_t damaged[8] = {INT32_MAX, -1, 0, INT32_MIN, 5, 3000, 70, 0x7FFFFFFF};
    profile.WriteProfileBinary("Setup", "CurveHeaderDetails", damaged, sizeof damaged);
    dlg->SetServoAndChannel(5, 16);
    script.AnswerModal([&](QDialog&) {
        const CXListCtrl& list = *dlg->m_pServoList;
        for (int c = 0; c < 8; ++c) {
            EXPECT_GE(list.GetColumnWidth(c), 16) << c;
            if (c > 0) {
                EXPECT_GE(list.GetColumnWidth(c), list.ColumnTextWidth(c)) << c;
            }
        }
        EXPECT_LE(list.horizontalHeader()->length(), list.GetClientWidth());
        return IDCANCEL;
    });
    dlg->DoModal();
}

TEST_F(CurveDialog, ServoListEditsRefillTheList) {
    app.m_RxSetupData.ServoConfig[4].Input[0].Input = 3;  // servos 3 and 4 on channel 3
    dlg->SetServoAndChannel(3, 3);
    script.AnswerModal([&](QDialog&) {
        CXListCtrl& list = *dlg->m_pServoList;
        EXPECT_EQ(list.GetItemCount(), 2);
        EXPECT_EQ(list.GetCurSel(), 0);
        EXPECT_EQ(dlg->m_nCurveItem, +app.m_RxSetupData.ServoConfig[3].Input[0].Curve);
        // The frame-rate combo of servo 4: "18 ms" is rate 5.
        list.SetItemText(1, 5, "6 ms");
        list.Notify(CXListCtrl::Notice::ComboSelection, 1, 5);
        QCoreApplication::processEvents();
        EXPECT_EQ(+app.m_RxSetupData.ServoConfig[4].FrameRate, 1);
        EXPECT_EQ(list.GetItemCount(), 2);
        EXPECT_EQ(list.GetItemText(1, 5), "6 ms");
        // A row the user selects becomes the edited output.
        list.Notify(CXListCtrl::Notice::RowSelected, 1, -1);
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg->m_nOutput, 4);
        EXPECT_EQ(dlg->m_nCurveItem, +app.m_RxSetupData.ServoConfig[4].Input[0].Curve);
        dlg->Command(IDCANCEL);
        return IDCANCEL;
    });
    EXPECT_EQ(dlg->DoModal(), IDCANCEL);
}

TEST_F(CurveDialog, PaintsEachCurveKind) {
    // An ordinary curve: the white label colour draws the live output in the active-line
    // colour; the critical area is hatched.
    app.m_bRxConnected = 1;
    dlg->SetServoAndChannel(3, 3);
    script.AnswerModal([&](QDialog&) {
        QImage image = Paint();
        const ServoCurveModel& m = dlg->m_Model;
        const int yLive = m.OutputToY(0);
        EXPECT_EQ(image.pixelColor(5, yLive), QColor(0, 0, 255));  // 0xFF0000 as 0x00BBGGRR
        bool hatch = false;
        for (int x = m.InputToX(-2000); x < m.InputToX(2000); ++x)
            hatch |= image.pixelColor(x, m.OutputToY(1900)) == QColor(255, 0, 0);
        EXPECT_TRUE(hatch);
        // A gyro input curve: no critical area.
        app.m_RxSetupData.GyroConfig[0].A = {3, 0};
        app.CheckSetupdata();
        dlg->SetServoAndChannel(30, 3);
        dlg->FillServoList(3, true);
        EXPECT_TRUE(dlg->m_Model.m_bSensCurve);
        image = Paint();
        hatch = false;
        for (int x = m.InputToX(-2000); x < m.InputToX(2000); ++x)
            hatch |= image.pixelColor(x, m.OutputToY(1900)) == QColor(255, 0, 0);
        EXPECT_FALSE(hatch);
        // A gyro input B curve and a synchronised member's curve paint too; the member's
        // normal area is the square of +-1023, so input 1500 is critical at any output.
        app.m_RxSetupData.GyroConfig[2].B = {3, 0};
        app.m_RxSetupData.ServoConfig[2].Input[0].Input = 3;
        app.m_RxSetupData.ServoConfig[2].Flags = 0xC1;
        app.m_RxSetupData.ServoConfig[3].Flags = 0x41;
        app.CheckSetupdata();
        dlg->SetServoAndChannel(35, 3);
        dlg->FillServoList(3, true);
        EXPECT_TRUE(dlg->m_Model.m_bHLCurve);
        Paint();
        auto critical = [&](const QImage& shot) {
            bool hatched = false;
            for (int dx = 0; dx < 12; ++dx)
                for (int dy = 0; dy < 12; ++dy)
                    hatched |= shot.pixelColor(m.InputToX(1500) + dx, m.OutputToY(300) + dy) == QColor(255, 0, 0);
            return hatched;
        };
        dlg->SetServoAndChannel(3, 3);
        dlg->FillServoList(3, true);
        EXPECT_TRUE(dlg->m_Model.m_bSyncCurve);
        EXPECT_TRUE(critical(Paint()));
        app.m_RxSetupData.ServoConfig[3].Flags = 0;
        dlg->FillServoList(3, true);
        EXPECT_FALSE(dlg->m_Model.m_bSyncCurve);
        EXPECT_FALSE(critical(Paint()));
        // A graph without room: the background only.
        image = Paint(40, 40);
        EXPECT_EQ(image.pixelColor(20, 20), QColor(255, 255, 255));
        dlg->Command(IDCANCEL);
        return IDCANCEL;
    });
    dlg->DoModal();
}

// The live marks of the servo and of its channel run through the margins, where the captions
// are: they pass beneath them, and the captions stay whole. Without the receiver they go.
TEST_F(CurveDialog, LiveMarksPassBeneathTheMarginCaptions) {
    app.BuildMeasValueTable([](const std::string&, int&) { return false; });
    app.m_bRxConnected = 1;
    dlg->SetServoAndChannel(3, 3);
    script.AnswerModal([&](QDialog&) {
        Paint();
        const ServoCurveModel& m = dlg->m_Model;
        const CurveRect g = m.Graph(), c = m.Client();
        // Servo 3 at the height of the left caption, channel 3 under the bottom caption's start
        // (12-bit packed values; value 3 takes the low nibble of byte 4 and byte 5).
        auto store = [&](uint16_t measId, int16_t v) {
            uint8_t packed[24] = {};
            packed[4] = uint8_t((v >> 8) & 0x0F);
            packed[5] = uint8_t(v & 0xFF);
            app.StoreMeasValueRaw(measId, packed, sizeof packed, true);
        };
        store(0xF50E, int16_t(m.YToOutput(g.bottom - 12)));
        store(0xF70D, int16_t(m.XToInput(g.left + 12)));
        QImage image = Paint();
        const QColor mark(0, 0, 255);  // white labels: the active-line colour
        auto marked = [&](int x0, int y0, int x1, int y1) {
            for (int x = x0; x <= x1; ++x)
                for (int y = y0; y <= y1; ++y)
                    if (image.pixelColor(x, y) == mark) return true;
            return false;
        };
        const int y = m.OutputToY(app.GetLiveServoValue(3)), x = m.InputToX(app.GetLiveChannelValue(3));
        EXPECT_TRUE(marked(0, y, 3, y));  // the marks are there, left of the captions
        EXPECT_TRUE(marked(x, c.bottom - 2, x, c.bottom - 1));
        EXPECT_FALSE(marked(g.left / 2 - 2, y - 2, g.left / 2 + 2, y + 2));
        EXPECT_FALSE(marked(x - 2, (c.bottom + g.bottom) / 2 - 2, x + 2, (c.bottom + g.bottom) / 2 + 2));
        // The thick marks end at the graph's edges, clear of the axis labels inside it; only
        // their one-pixel lines go on.
        EXPECT_FALSE(marked(g.left + 1, y - 4, g.left + 4, y - 1));
        EXPECT_FALSE(marked(x - 4, g.bottom - 4, x - 1, g.bottom - 1));
        // The receiver gone, with the model still open: the last positions are not drawn.
        app.m_bRxConnected = 0;
        image = Paint();
        EXPECT_FALSE(marked(0, y, 3, y));
        EXPECT_FALSE(marked(x, c.bottom - 2, x, c.bottom - 1));
        dlg->Command(IDCANCEL);
        return IDCANCEL;
    });
    dlg->DoModal();
}
