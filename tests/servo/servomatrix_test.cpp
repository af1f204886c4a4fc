#include <gtest/gtest.h>

#include "app/testapp.h"
#include "pages/servo/servomatrixmodel.h"

namespace {

// An eight-servo receiver with two input slots per servo, gyros 0 and 2 (gyro 2 without a
// heading-lock input) and a current sensor every four servos.
struct Matrix : ::testing::Test, AppFixtureBase {
    ServoMatrixModel model{app};
    void SetUp() override {
        HardwareInfo hw = ReceiverHardware(0xC001, 8, 2, 96);
        hw.GyroTypes[0] = 1;
        hw.GyroTypes[2] = 1;
        hw.CurrentSensors = 4;
        hw.ServoVoltageCaps = 1;
        StartApp(hw);
        app.m_bModelOpen = 1;
        model.ComputeCellStates();
    }
    uint32_t Cell(int input, int output) const { return model.m_CellState[input][output]; }
};

}  // namespace

TEST_F(Matrix, CellStatesOfASmallReceiver) {
    // Defaults: servo s driven by channel s (the first eight servos exist).
    EXPECT_EQ(Cell(3, 3), CELL_ASSIGNED);
    EXPECT_EQ(Cell(16, 3), CELL_BLOCKED);  // no fixed value beside a channel
    EXPECT_EQ(Cell(3, 38), CELL_BLOCKED);  // an assigned channel is no failsafe channel
    EXPECT_EQ(Cell(3, 7), CELL_BLOCKED);   // same current sensor spacing (3 + 4)
    EXPECT_EQ(Cell(4, 3), CELL_FREE);
    EXPECT_EQ(Cell(3, 8), CELL_UNAVAILABLE);  // beyond the servo count
    EXPECT_EQ(Cell(3, 31), CELL_UNAVAILABLE); // gyro 1 does not exist
    EXPECT_EQ(Cell(3, 35), CELL_UNAVAILABLE); // gyro 2 has no input B
    EXPECT_EQ(Cell(3, 30), CELL_FREE);
    EXPECT_EQ(Cell(16, 38), CELL_UNAVAILABLE);
    EXPECT_EQ(Cell(5, 39), CELL_ASSIGNED);
    EXPECT_TRUE(model.m_ButtonEnabled[BTN_SERVO_VOLTAGES]);
    EXPECT_TRUE(model.m_ButtonEnabled[BTN_GYRO_SETTINGS]);
    EXPECT_FALSE(model.m_ButtonEnabled[BTN_SUM_SIGNAL]);

    // A full servo blocks the other channels; a multi-switch slot blocks gyro and failsafe use.
    app.m_RxSetupData.ServoConfig[2].Input[1].Input = 0x2A;
    app.m_RxSetupData.MSServoConfig[2].Entry[1].Kind = 1;
    app.m_RxSetupData.FailsafeChannel = 12;
    model.ComputeCellStates();
    EXPECT_EQ(Cell(9, 2), CELL_BLOCKED);
    EXPECT_EQ(Cell(10, 2), CELL_ASSIGNED);
    EXPECT_EQ(Cell(10, 30), CELL_BLOCKED);
    EXPECT_EQ(Cell(12, 38), CELL_ASSIGNED);
    EXPECT_EQ(Cell(12, 0), CELL_BLOCKED);
    EXPECT_EQ(Cell(12, 39), CELL_BLOCKED);
    EXPECT_EQ(Cell(11, 38), CELL_BLOCKED);
}

TEST_F(Matrix, AssignAndRemoveOnEachKindOfColumn) {
    SetupData& d = app.m_RxSetupData;
    struct Case {
        const char* what;
        int input, output;
        std::function<bool()> assigned;
    };
    const Case cases[] = {
        {"servo", 4, 3, [&] { return model.FindInputSlot(3, 4) == 1; }},
        {"gyro A", 9, 30, [&] { return d.GyroConfig[0].A.Input == 9; }},
        {"failsafe channel", 14, 38, [&] { return d.FailsafeChannel == 14; }},
    };
    for (const Case& c : cases) {
        model.ComputeCellStates();
        ASSERT_EQ(Cell(c.input, c.output), CELL_FREE) << c.what;
        EXPECT_TRUE(model.ClickCell(c.input, c.output)) << c.what;
        EXPECT_TRUE(c.assigned()) << c.what;
        model.ComputeCellStates();
        ASSERT_EQ(Cell(c.input, c.output), CELL_ASSIGNED) << c.what;
        EXPECT_TRUE(model.ClickCell(c.input, c.output)) << c.what;
        EXPECT_FALSE(c.assigned()) << c.what;
    }

    // Fixed value on a servo whose slots are empty.
    d.ServoConfig[6].Input[0].Input = 0xFF;
    model.ComputeCellStates();
    EXPECT_TRUE(model.ClickCell(16, 6));
    EXPECT_EQ(d.ServoConfig[6].Input[0].Input, 16);
    EXPECT_EQ(+d.ServoConfig[6].Input[0].Curve, 0);
    model.ComputeCellStates();
    EXPECT_EQ(Cell(16, 6), CELL_ASSIGNED);
    EXPECT_EQ(Cell(2, 6), CELL_BLOCKED);

    // Removing from a synchronised member clears all its inputs, its group and its gyro links.
    d.ServoConfig[1].Flags = 0x41;
    d.ServoConfig[1].GyroA.Gyro = 0;
    EXPECT_EQ(model.RemoveInput(1, 1), 0);
    EXPECT_EQ(d.ServoConfig[1].Flags, 0);
    EXPECT_EQ(d.ServoConfig[1].GyroA.Gyro, 0xFF);
    EXPECT_EQ(model.RemoveInput(1, 1), -1);
    // Blocked and unavailable cells do nothing.
    model.ComputeCellStates();
    EXPECT_FALSE(model.ClickCell(3, 8));
}

TEST_F(Matrix, FailsafeTypeCycleAndReset) {
    struct Case {
        uint8_t before, after;
    };
    for (const Case& c : {Case{0x00, 0x40}, Case{0x40, 0x20}, Case{0x20, 0x00}, Case{0x60, 0x20}, Case{0x9F, 0xDF}})
        EXPECT_EQ(ServoMatrixModel::NextFailsafeType(c.before), c.after) << int(c.before);

    SetupData& d = app.m_RxSetupData;
    d.FailSafeType[4] = 0x20;
    EXPECT_TRUE(model.ClickCell(4, 39));
    EXPECT_EQ(d.FailSafeType[4], 0x00);

    d.FailsafeChannel = 2;
    model.ResetAssignments();
    EXPECT_EQ(d.ServoConfig[0].Input[0].Input, 0xFF);
    EXPECT_EQ(d.FailsafeChannel, 0xFF);
    EXPECT_EQ(d.FailSafeType[4], 0x20);
    EXPECT_EQ(model.GetServoName(2, false, true), "Servo 3");  // labels hold the default names
    EXPECT_EQ(model.GetChannelName(0, false, true), "Channel 1");
    EXPECT_EQ(+app.m_TxSetupData.Servoname[2].Name[0], u'S');
}

TEST_F(Matrix, NamesInBothLanguages) {
    EXPECT_EQ(model.GetServoName(3, false, true), "Servo 4");
    EXPECT_EQ(model.GetServoName(30, false, false), "Gyro 1 A");
    EXPECT_EQ(model.GetServoName(30, true, false), "Gyro sensitivity one");
    EXPECT_EQ(model.GetServoName(38, true, false), "Failsafe channel");
    EXPECT_EQ(model.GetServoName(41, true, false), "");
    EXPECT_EQ(model.GetChannelName(16, false, false), "Fixed value");

    model.SetName(false, 3, u"Aileron left with a long name", 0x0000FF, 0x00FF00);
    EXPECT_EQ(model.GetServoName(3, false, true), "Aileron left wi");
    EXPECT_EQ(model.GetServoName(3, false, false), "Servo 4");
    EXPECT_EQ(+app.m_TxSetupData.Servoname[3].Backgroundcolor, 0x00FF00u);
    model.SetName(true, 16, u"ignored", 0, 0);
    model.SetName(true, 2, u"Gas %s %n", 0, 0);  // a label is text, never a format
    EXPECT_EQ(model.GetChannelName(2, true, true), "Gas %s %n");

    lang->SetLanguage(1);
    EXPECT_EQ(model.GetChannelName(5, false, true), "Kanal 6");
    EXPECT_EQ(model.GetServoName(31, false, true), "[no translation]");
    lang->SetLanguage(0);
}

TEST_F(Matrix, CountsFromRecordsAreClamped) {
    app.m_pRxType->Hardware.ChannelsPerServo = 200;
    app.m_pRxType->Hardware.GyrosPerServo = 9;
    app.m_pRxType->Hardware.Servos = 250;
    app.m_RxHardwareFlags.Servos = 250;
    EXPECT_EQ(model.SlotsPerServo(), 5);
    EXPECT_EQ(model.GyroLinksPerServo(), 2);
    EXPECT_EQ(model.ActiveServos(), 30);
    model.ComputeCellStates();
    model.ResetAssignments();
    EXPECT_EQ(model.FindInputSlot(40, 1), -1);
}
