// The servo matrix page offscreen, on a model of a receiver type with gyros.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/testapp.h"
#include "link/asyncrecords.h"
#include "pages/servo/servomatrixdialog.h"
#include "platform/gui/dialogs.h"
#include "platform/messages.h"

namespace {

struct ServoPage : ::testing::Test, AppFixtureBase {
    void SetUp() override {
        HardwareInfo hw = ReceiverHardware(0xC001, 12, 4, 96);
        hw.GyroTypes[0] = 1;
        hw.GyroTypes[2] = 2;
        StartApp(hw);
        app.m_bModelOpen = 1;
        SetTheApp(&app);
        page = std::make_unique<CServoMatrixDialog>();
    }
    void TearDown() override {
        page.reset();
        SetTheApp(nullptr);
    }

    DialogScript script;
    std::unique_ptr<CServoMatrixDialog> page;
};

}  // namespace

TEST_F(ServoPage, CurveDialogGetsLiveDataOnlyWhileOpen) {
    CServoCurveDialog& curve = page->m_CurveDlg;
    int values = 0;
    curve.OnMessage(WM_VALUES_UPDATED, [&](uintptr_t, intptr_t) {
        ++values;
        return intptr_t(0);
    });
    auto valuesUpdated = [&] {
        page->SendMessage(WM_VALUES_UPDATED);
        QCoreApplication::sendPostedEvents(&curve);
    };
    valuesUpdated();
    EXPECT_EQ(values, 0);

    curve.SetServoAndChannel(3, 16);
    EXPECT_TRUE(curve.m_bFixedValueInput);
    EXPECT_FALSE(curve.m_bChannelInput);
    for (int end : {IDOK, IDCANCEL}) {
        script.AnswerModal([&](QDialog&) {
            EXPECT_TRUE(curve.m_bOpen);
            valuesUpdated();
            curve.Command(uint32_t(end));
            return IDCANCEL;
        });
        EXPECT_EQ(curve.DoModal(), end);
        EXPECT_FALSE(curve.m_bOpen);
    }
    EXPECT_EQ(values, 2);
    valuesUpdated();
    EXPECT_EQ(values, 2);
}
