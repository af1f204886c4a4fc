// The grid of the servo matrix page without a display: positions, cell size, hit test,
// looks of headers and cells, sum-signal frames and tooltips.
#include <gtest/gtest.h>

#include <limits>

#include "app/testapp.h"
#include "pages/servo/servomatrixgrid.h"
#include "pages/servo/servomatrixmodel.h"

namespace {

const MatrixGeometry kGeometry{4, 100, 8, 2, 4, 80, 8, 2};

TEST(MatrixGrid, PositionsOfTheOutputGroupsAndRows) {
    const int W = 20;
    EXPECT_EQ(MatrixColumn(kGeometry, W, -1).pos, 4);
    EXPECT_EQ(MatrixColumn(kGeometry, W, -1).size, 100);
    EXPECT_EQ(MatrixColumn(kGeometry, W, 0).pos, 112);
    EXPECT_EQ(MatrixColumn(kGeometry, W, 29).pos, 750);
    // Gyros 2..4 A and B alternate after an ext gap, then gyros 0 and 1 A, then the failsafe pair.
    const struct {
        int column, x;
    } right[] = {{32, 778}, {35, 800}, {33, 822}, {36, 844}, {34, 866}, {37, 888},
                 {30, 916}, {31, 938}, {38, 966}, {39, 988}};
    for (const auto& c : right) {
        EXPECT_EQ(MatrixColumn(kGeometry, W, c.column).pos, c.x) << c.column;
        EXPECT_EQ(MatrixColumn(kGeometry, W, c.column).size, W);
    }
    EXPECT_EQ(MatrixRow(kGeometry, 20, -1).pos, 4);
    EXPECT_EQ(MatrixRow(kGeometry, 20, -1).size, 80);
    EXPECT_EQ(MatrixRow(kGeometry, 20, 0).pos, 92);
    EXPECT_EQ(MatrixRow(kGeometry, 20, 15).pos, 422);
    EXPECT_EQ(MatrixRow(kGeometry, 20, 16).pos, 450);  // after an ext gap
}

TEST(MatrixGrid, SquareCellsThatFit) {
    // Width: 212 + 40 W < 1012 holds up to W = 19, so W = 20; height: 134 + 17 H < 600 up to
    // H = 27, so H = 28; the square is the smaller one less one pixel.
    EXPECT_EQ(MatrixCellSize(kGeometry, 1012, 600), 19);
    EXPECT_EQ(MatrixCellSize(kGeometry, 1013, 600), 20);
    // Too small for two pixels: still one.
    EXPECT_EQ(MatrixCellSize(kGeometry, 1, 1), 1);
    EXPECT_EQ(MatrixCellSize(MatrixGeometry{}, -5, -5), 1);

    EXPECT_EQ(ClampMatrixGeometry(-2000000000), 0);
    EXPECT_EQ(ClampMatrixGeometry(std::numeric_limits<int32_t>::max()), kMatrixGeometryMax);
    EXPECT_EQ(ClampMatrixGeometry(37), 37);
}

TEST(MatrixGrid, HitTest) {
    const struct {
        int x, y;
        bool hit;
        int column, row;
    } cases[] = {
        {783, 163, true, 32, 3},    // a cell
        {10, 100, true, -1, 0},     // the first input header
        {120, 50, true, 0, -1},     // the first output header
        {10, 10, true, -1, -1},     // the corner
        {772, 163, false, 0, 0},    // the gap before the gyro group
        {783, 445, false, 0, 0},    // the gap before the fixed value
        {783, 455, true, 32, 16},   // the fixed value
        {1500, 100, false, 0, 0},   // beyond the last column
    };
    for (const auto& c : cases) {
        int column = 0, row = 0;
        EXPECT_EQ(MatrixHitTest(kGeometry, 20, 20, c.x, c.y, column, row), c.hit) << c.x << "," << c.y;
        if (!c.hit) continue;
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
}

// An eight-servo receiver with two slots per servo and gyros 0 and 2 (2 with input B).
struct GridLooks : ::testing::Test, AppFixtureBase {
    ServoMatrixModel model{app};
    void SetUp() override {
        // The test's translation file is written in Windows-1252.
        lang = MakeTestLang(
            "[50030]\n1=Input\n2=Eingang\n[50031]\n1=Output\n2=Ausgang\n"
            "[50040]\n1=\xc4position\n2=Position\n[50041]\n1=Hold\n2=Halten\n[50042]\n1=Off\n2=Aus\n"
            "[50061]\n1=A\n2=A\n"
            "[50596]\n1=MA\n2=MA\n[50597]\n1=MB\n2=MB\n[50598]\n1=A%d\n2=A%d\n[50599]\n1=B%d\n2=B%d\n"
            "[50101]\n1=servo %d ch %d\n2=x\n[50102]\n1=servo %d fixed\n2=x\n"
            "[50111]\n1=gyro %d A ch %d\n2=x\n[50112]\n1=gyro %d A fixed\n2=x\n"
            "[50123]\n1=gyro %d B ch %d\n2=x\n[50133]\n1=failsafe %d\n2=x\n"
            "[50141]\n1=type %d: %s, next %s\n2=x\n");
        HardwareInfo hw = ReceiverHardware(0xC001, 8, 2, 96);
        hw.GyroTypes[0] = 1;
        hw.GyroTypes[2] = 2;
        StartApp(hw);
        app.m_RxHardwareInfo = hw;
        app.m_bModelOpen = 1;
        for (int i = 0; i < kMatrixColours; ++i) app.m_ServoMatrixColors[i] = 0x100 + i;
        model.ComputeCellStates();
    }
    uint32_t C(MatrixColour c) const { return app.m_ServoMatrixColors[c]; }
};

}  // namespace

TEST_F(GridLooks, CellsByStateGroupMultiswitchAndFailsafeType) {
    SetupData& d = app.m_RxSetupData;
    // Members take their master's inputs: group A on channel 1, the unknown group 0x4F on
    // channel 0. Multiswitch slots carry bit 5 in their input byte.
    d.ServoConfig[1].Flags = 0xC0;
    d.ServoConfig[2].Flags = 0x40;
    d.ServoConfig[3].Flags = 0x50;  // drawn with swapped colours
    d.ServoConfig[0].Flags = 0xCF;
    d.ServoConfig[4].Flags = 0x4F;
    d.ServoConfig[5].Input[0].Input = 5 | 0x20;
    d.MSServoConfig[5].Entry[0] = {1, 1, 2, 0, 0, 0, 0};  // multiswitch B, switch 3
    d.ServoConfig[6].Input[0].Input = 6 | 0x20;
    d.MSServoConfig[6].Entry[0] = {1, 0, 0xFF, 0, 0, 0, 0};
    d.FailSafeType[0] = 0x00;
    d.FailSafeType[1] = 0x20;
    d.FailSafeType[2] = 0x60;
    d.GyroConfig[0].A.Input = 9;
    model.ComputeCellStates();
    const struct {
        const char* what;
        int input, output;
        uint32_t fill, text;
        const char* shown;
    } cases[] = {
        {"free", 1, 0, C(MC_FREE), C(MC_TEXT), ""},
        {"blocked fixed value", 16, 0, C(MC_PROHIBITED), C(MC_TEXT), ""},
        {"unavailable", 0, 8, C(MC_DISABLED), C(MC_TEXT), ""},
        {"no group", 7, 7, C(MC_MASTER), C(MC_TEXT), ""},
        {"master", 1, 1, C(MC_MASTER), C(MC_TEXT), "A"},
        {"member", 1, 2, C(MC_SLAVE), C(MC_TEXT), "A"},
        {"member, bit 4", 1, 3, C(MC_TEXT), C(MC_SLAVE), "A"},
        {"master of an unknown group", 0, 0, C(MC_MASTER), C(MC_TEXT), "?"},
        {"member of an unknown group", 0, 4, C(MC_SLAVE), C(MC_TEXT), "?"},
        {"multiswitch with index", 5, 5, C(MC_MULTISWITCH), C(MC_TEXT), "B3"},
        {"multiswitch, all", 6, 6, C(MC_MULTISWITCH), C(MC_TEXT), "MA"},
        {"gyro input", 9, 30, C(MC_MASTER), C(MC_TEXT), ""},
        {"failsafe position: a whole character", 0, 39, C(MC_MASTER), C(MC_TEXT), "\xc3\x84"},
        {"failsafe type 0x20: hold", 1, 39, C(MC_MASTER), C(MC_TEXT), "H"},
        {"failsafe type 0x60", 2, 39, C(MC_MASTER), C(MC_TEXT), ""},
    };
    for (const auto& c : cases) {
        const MatrixLook look = MatrixCellLook(model, app, c.input, c.output);
        EXPECT_EQ(look.fill, c.fill) << c.what;
        EXPECT_EQ(look.textColour, c.text) << c.what;
        EXPECT_EQ(look.text, c.shown) << c.what;
    }

    // Headers: a label's colours, the free colour for the fixed value and outputs past 29,
    // the face colour for what the receiver lacks.
    d.Channelname[3].Textcolor = 0x0000FF;
    d.Channelname[3].Backgroundcolor = 0x00FF00;
    MatrixLook header = MatrixInputHeaderLook(model, app, 3, 0xABCDEF);
    EXPECT_EQ(header.fill, 0x00FF00u);
    EXPECT_EQ(header.textColour, 0x0000FFu);
    EXPECT_EQ(MatrixInputHeaderLook(model, app, 16, 0xABCDEF).fill, C(MC_FREE));
    EXPECT_EQ(MatrixOutputHeaderLook(model, app, 30, 0xABCDEF).fill, C(MC_FREE));
    header = MatrixOutputHeaderLook(model, app, 31, 0xABCDEF);
    EXPECT_EQ(header.fill, 0xABCDEFu);
    EXPECT_EQ(header.textColour, C(MC_TEXT));

    // Inactive: every cell disabled and no header available.
    app.m_bModelOpen = 0;
    EXPECT_EQ(MatrixCellLook(model, app, 0, 0).fill, C(MC_DISABLED));
    EXPECT_EQ(MatrixCellLook(model, app, 1, 1).text, "");
    EXPECT_EQ(MatrixInputHeaderLook(model, app, 3, 0xABCDEF).fill, 0xABCDEFu);
}

TEST_F(GridLooks, SumSignalFramesStayOnExistingServos) {
    SumServoConfigRecord& sum = app.m_RxSetupData.SumServoConfig;
    sum.Enabled = 1;
    sum.OutputServo = 5;
    const std::vector<MatrixFrame> frames = MatrixSumFrames(model, app, kGeometry, 20, 20);
    ASSERT_EQ(frames.size(), 3u);  // servo 6 and the servos 7 and 8 after it
    const int x5 = MatrixColumn(kGeometry, 20, 5).pos;
    EXPECT_EQ(frames[0].left, x5 - 1);
    EXPECT_EQ(frames[0].right, x5 + 21);
    EXPECT_EQ(frames[0].top, 0);
    EXPECT_EQ(frames[0].bottom, 450 + 20 + 4);
    EXPECT_EQ(frames[0].colour, C(MC_SUMOUTSERVO));
    EXPECT_EQ(frames[1].top, 2);
    EXPECT_EQ(frames[2].colour, C(MC_SUMSERVO));

    // Device values beyond the servos draw no frame.
    for (uint8_t out : {uint8_t(8), uint8_t(40), uint8_t(255)}) {
        sum.OutputServo = out;
        EXPECT_TRUE(MatrixSumFrames(model, app, kGeometry, 20, 20).empty()) << int(out);
    }
    sum.OutputServo = 5;
    sum.Enabled = 0;
    EXPECT_TRUE(MatrixSumFrames(model, app, kGeometry, 20, 20).empty());
}

TEST_F(GridLooks, TooltipsByStateOutputAndInput) {
    SetupData& d = app.m_RxSetupData;
    d.ServoConfig[7].Input[0].Input = 16;
    d.ServoConfig[7].Input[1].Input = 0xFF;
    d.GyroConfig[0].A.Input = 16;
    d.FailSafeType[1] = 0x20;
    d.FailSafeType[2] = 0x60;
    model.ComputeCellStates();
    const struct {
        int input, output;
        const char* text;
    } cases[] = {
        {0, 0, "servo 1 ch 1"},        // assigned
        {16, 7, "servo 8 fixed"},      // assigned fixed value
        {16, 30, "gyro 1 A fixed"},    // assigned fixed value on a gyro
        {4, 35, "gyro 3 B ch 5"},      // free
        {10, 38, "failsafe 11"},       // free
        {1, 39, "type 2: Hold, next \xc3\x84position"},
        {2, 39, "type 3: ?, next Hold"},  // 0x60 names no type
        {16, 0, ""},                   // blocked
        {0, 8, ""},                    // unavailable
        {16, 38, ""},                  // unavailable
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMatrixTip(MatrixCellTip(model, app, c.input, c.output), app), c.text) << c.input << "," << c.output;
    EXPECT_EQ(MatrixCellTip(model, app, 4, 30).phrase, 0);  // blocked by the fixed value
    const MatrixTip freeGyro = MatrixCellTip(model, app, 4, 37);
    EXPECT_EQ(freeGyro.phrase, 0);  // gyro 4 does not exist

    EXPECT_EQ(MatrixStatusText(model, app, 16, 38), "Input: Fixed value, Output: Failsafe channel");
    // A failsafe type cell names the channel's type, when it has one.
    EXPECT_EQ(MatrixStatusText(model, app, 1, 39), "Input: Channel 2, Output: Failsafe type (Hold)");
    EXPECT_EQ(MatrixStatusText(model, app, 2, 39), "Input: Channel 3, Output: Failsafe type");
    app.m_bModelOpen = 0;
    EXPECT_EQ(MatrixCellTip(model, app, 0, 0).phrase, 0);
}
