// The servo curve dialog's rules: editor coordinates and hit test, drags and keys, the curve
// buttons, position texts, the servo list's rows and edits, and servo synchronisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "app/testapp.h"
#include "pages/servo/servocurvemodel.h"
#include "setup/defaultsetup.h"

namespace {

// Phrases whose text the tests read back.
const char* const kPhrases =
    "[50300]\n1=Lower limit\n2=Untere Grenze\n"
    "[50301]\n1=Upper limit\n2=Obere Grenze\n"
    "[50304]\n1=Channel failsafe\n2=Kanal-Failsafe\n"
    "[50305]\n1=Servo failsafe\n2=Servo-Failsafe\n"
    "[50310]\n1=Input\n2=Eingang\n"
    "[50311]\n1=Output\n2=Ausgang\n"
    "[50200]\n1=none\n2=keine\n"
    "[50401]\n1=A master\n2=A Master\n[50402]\n1=A member\n2=A Mitglied\n"
    "[50407]\n1=D master\n2=D Master\n[50408]\n1=D member\n2=D Mitglied\n"
    "[50501]\n1=No multiswitch\n2=Kein Multiswitch\n"
    "[50512]\n1=MS A %d\n2=MS A %d\n[50513]\n1=MS B %d\n2=MS B %d\n[50510]\n1=MS A all\n2=MS A alle\n"
    "[50272]\n1=%.0lf mA\n2=%.0lf mA\n[50274]\n1=%.1lf %%\n2=%.1lf %%\n"
    "[50277]\n1=Receiver holds more: %s\n2=Empfänger hält mehr: %s\n"
    "[56400]\n1=Receiver holds less: %s\n2=Empfänger hält weniger: %s\n";

// An eight-servo receiver with two input slots per servo, 96 curves, gyro 0 (type 1) and gyro
// 2 (type 2), current sensors; the editor's graph is 4097 pixels wide and high, so that one
// curve unit is one pixel: x = 24 + input + 2048, y = 24 + 2048 - output.
struct Curve : ::testing::Test, AppFixtureBase {
    ServoCurveModel m{app};
    void SetUp() override {
        lang = MakeTestLang(kPhrases);
        HardwareInfo hw = ReceiverHardware(0xC001, 8, 2, 96);
        hw.GyroTypes[0] = 1;
        hw.GyroTypes[2] = 2;
        hw.CurrentSensors = 4;
        StartApp(hw);
        app.m_bRxConnected = 1;
        m.SetClientSize(4097 + 48, 4097 + 48);
        m.BuildMultiSwitchOptions();
        m.BuildRateTexts();
    }
    SetupData& D() { return app.m_RxSetupData; }
    int Writes() const { return int(std::count(link.writes.begin(), link.writes.end(), "rx setup")); }
    // Opens output 3 on channel 3 with its curve selected.
    void OpenCurve(int output = 3, int channel = 3) {
        m.SetServoAndChannel(output, channel);
        m.SelectCurve(D().ServoConfig[output].Input[0].Curve);
    }
    int X(int input) const { return 24 + input + 2048; }
    int Y(int output) const { return 24 + 2048 - output; }
};

}  // namespace

TEST_F(Curve, TransformsAndHitTest) {
    EXPECT_EQ(m.InputToX(0), X(0));
    EXPECT_EQ(m.InputToX(5000), X(2048));
    EXPECT_EQ(m.OutputToY(-2048), Y(-2048));
    EXPECT_EQ(m.XToInput(X(-100)), -100);
    EXPECT_EQ(m.YToOutput(0), 2048);  // clamped

    OpenCurve();
    ASSERT_TRUE(m.IsCurveSelected());
    const int16_t p16 = D().Curve[m.m_nCurveItem].Points[16];
    struct Case {
        int dx, dy;
        bool hit;
    } cases[] = {{0, 0, true}, {7, -7, true}, {8, 0, false}, {-3, 8, false}};
    for (const Case& c : cases) {
        uint16_t id = 999;
        EXPECT_EQ(m.HitTestCurvePoint(true, X(0) + c.dx, Y(p16) + c.dy, id), c.hit) << c.dx << "," << c.dy;
        if (c.hit) {
            EXPECT_EQ(id, 16);
        }
    }
    // Unset points count only with bAll.
    uint16_t id = 0;
    D().Curve[m.m_nCurveItem].Mask = 1;
    EXPECT_FALSE(m.HitTestCurvePoint(false, X(0), Y(p16), id));

    // Ties: the lower point beats the higher one, a point beats a marker.
    m.SetClientSize(48 + 64, 48 + 64);  // points two pixels apart
    ASSERT_TRUE(m.HitTestCurvePoint(true, m.InputToX(128 * 16 - 2048) + 1, m.OutputToY(0), id));
    EXPECT_EQ(id, 16);
    D().ServoConfig[3].Flags |= 0x20;
    D().ServoConfig[3].Failsafe = D().Curve[m.m_nCurveItem].Points[32];
    int mx = 0, my = 0;
    ASSERT_TRUE(m.MarkerPosition(kMarkerServoFailsafe, mx, my));
    EXPECT_EQ(mx, (m.Graph().right + m.Client().right) / 2);
    const int px = m.InputToX(2048), py = m.OutputToY(D().ServoConfig[3].Failsafe);
    ASSERT_TRUE(m.HitTestCurvePoint(false, (px + mx) / 2 + ((px + mx) % 2), py + 7, id));
    EXPECT_EQ(id, 32);

    // A graph without room hits nothing and does not divide by zero.
    m.SetClientSize(48, 30);
    EXPECT_FALSE(m.GraphUsable());
    EXPECT_FALSE(m.HitTestCurvePoint(true, 24, 24, id));
    EXPECT_EQ(m.YToOutput(10), 0);
    EXPECT_FALSE(m.OnLButtonDown(10, 10));
}

// The margins' captions lie in their margins, inside the graph control and apart from each
// other, from the smallest graph the dialog shows to a large one.
TEST_F(Curve, MarginCaptionsStayInTheirMargins) {
    auto inside = [](const CurveRect& r, const CurveRect& in) {
        return r.left >= in.left && r.top >= in.top && r.right <= in.right && r.bottom <= in.bottom;
    };
    auto apart = [](const CurveRect& a, const CurveRect& b) {
        return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
    };
    const struct {
        int w, h;
        bool sync;
    } cases[] = {{300, 200, false}, {300, 200, true}, {640, 240, false}, {1800, 900, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << (c.sync ? " sync" : ""));
        m.SetClientSize(c.w, c.h);
        m.m_bSyncCurve = c.sync;
        const std::vector<MarginCaption> captions =
            m.MarginCaptions([](int phrase, bool) { return phrase == 50332 ? 110 : 90; }, 15, 13);
        ASSERT_EQ(captions.size(), c.sync ? 2u : 4u);
        const CurveRect g = m.Graph(), client = m.Client();
        for (size_t i = 0; i < captions.size(); ++i) {
            EXPECT_TRUE(inside(captions[i].rect, client)) << captions[i].phrase;
            EXPECT_TRUE(apart(captions[i].rect, g)) << captions[i].phrase;
            for (size_t j = 0; j < i; ++j) EXPECT_TRUE(apart(captions[i].rect, captions[j].rect));
        }
    }
    m.m_bSyncCurve = false;
}

TEST_F(Curve, DragsAndKeysStayInTheirRanges) {
    m.SetServoAndChannel(3, 3);
    // The upper limit stops one above the lower one.
    m.SelectCurve(kItemUpperLimit);
    EXPECT_TRUE(m.OnLButtonDown(X(0), Y(-2048)));
    EXPECT_EQ(+D().ServoConfig[3].LimitHigh, D().ServoConfig[3].LimitLow + 1);
    m.OnLButtonUp();
    // A click beside the graph sets nothing.
    EXPECT_FALSE(m.OnLButtonDown(-5, Y(1000)));
    EXPECT_EQ(+D().ServoConfig[3].LimitHigh, D().ServoConfig[3].LimitLow + 1);

    OpenCurve();
    ServoCurve& c = D().Curve[m.m_nCurveItem];
    c.Mask = 1 | (1u << 16);
    c.Points[16] = 2045;
    m.m_nSelPoint = 16;
    m.OnCurveKeyDown(VK_UP, 1, kKeyRepeatFlag);
    EXPECT_EQ(+c.Points[16], 2048);
    m.OnCurveKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(+c.Points[16], 2047);
    // Left and Right step between set points.
    c.Mask = 1 | (1u << 16) | (1u << 20);
    m.OnCurveKeyDown(VK_RIGHT, 1, 0);
    EXPECT_EQ(m.m_nSelPoint, 20);
    m.OnCurveKeyDown(VK_RIGHT, 1, 0);
    EXPECT_EQ(m.m_nSelPoint, 32);
    m.OnCurveKeyDown(VK_LEFT, 1, 0);
    EXPECT_EQ(m.m_nSelPoint, 20);

    // Move-curve: nothing moves below -2048; a drag begun on a marker moves nothing.
    m.OnMoveCurve(true);
    c.Points[0] = -2048;
    app.InterpolateServoCurve(int16_t(m.m_nCurveItem));
    ServoCurve before = c;
    m.OnCurveKeyDown(VK_DOWN, 1, kKeyRepeatFlag);
    EXPECT_EQ(std::memcmp(&before, &c, sizeof c), 0);
    m.OnCurveKeyDown(VK_UP, 1, kKeyRepeatFlag);
    EXPECT_EQ(+c.Points[0], -2047);  // point 16 at 2047 leaves room for one step only
    m.m_nSelPoint = kMarkerServoFailsafe;
    m.m_bDragging = true;
    before = c;
    m.OnMouseMove(X(0), Y(500));
    EXPECT_EQ(std::memcmp(&before, &c, sizeof c), 0);
    m.m_nSelPoint = 20;
    m.OnMouseMove(X(0), Y(c.Points[20] - 5000));
    EXPECT_EQ(+c.Points[0], -2048);
    m.OnLButtonUp();
    m.OnMoveCurve(false);

    // The lower multiswitch bound stays below the upper one, and moves with Left and Right.
    D().ServoConfig[3].Input[0].Input = 3 | 0x20;
    MSServoEntry& e = D().MSServoConfig[3].Entry[0];
    e.Kind = 1;
    e.Flags = 1;
    e.Position1 = 100;
    e.Position2 = 90;
    m.m_nSelPoint = kMarkerMsLower;
    const SelectedValue v = m.GetSelectedValue();
    ASSERT_TRUE(v.field);
    EXPECT_FALSE(v.bHorizontal);
    EXPECT_EQ(v.Max, 99);
    for (int i = 0; i < 3; ++i) m.OnCurveKeyDown(VK_RIGHT, 1, kKeyRepeatFlag);
    EXPECT_EQ(+e.Position2, 99);
    EXPECT_EQ(m.m_nSelPoint, kMarkerMsLower);  // the point keys leave a marker alone
}

TEST_F(Curve, RightClickMirrorAndResetPerKind) {
    OpenCurve();
    const int slot = m.m_nCurveItem;
    ServoCurve& c = D().Curve[slot];
    c = DefServoCurve;
    c.Mask = 0;
    const int y16 = Y(c.Points[16]);
    EXPECT_TRUE(m.OnRButtonDown(X(0), y16));
    EXPECT_TRUE(c.Mask & (1u << 16));
    EXPECT_EQ(m.m_nSelPoint, 16);
    EXPECT_TRUE(m.OnRButtonDown(X(0), y16));
    EXPECT_FALSE(c.Mask & (1u << 16));
    const uint32_t mask = c.Mask;
    EXPECT_FALSE(m.OnRButtonDown(X(-2048), Y(c.Points[0])));
    EXPECT_FALSE(m.OnRButtonDown(X(2048), Y(c.Points[32])));
    EXPECT_EQ(+c.Mask, mask);

    // Mirroring along the input axis twice gives the curve back, with bit 0 set.
    for (int i = 0; i <= 32; ++i) c.Points[i] = int16_t(i * i);
    c.Mask = (1u << 3) | (1u << 30);
    app.InterpolateServoCurve(int16_t(slot));
    const ServoCurve original = c;
    m.m_nSelPoint = 3;
    m.OnMirrorInput();
    EXPECT_EQ(+c.Points[0], 1024);
    EXPECT_EQ(+c.Mask, 1u | (1u << 29) | (1u << 2));
    EXPECT_EQ(+c.Points[29], 9);
    EXPECT_EQ(m.m_nSelPoint, 29);
    m.OnMirrorInput();
    EXPECT_EQ(std::memcmp(c.Points, original.Points, sizeof c.Points), 0);
    EXPECT_EQ(+c.Mask, original.Mask | 1u);
    m.OnMirrorOutput();
    EXPECT_EQ(+c.Points[32], -1024);

    // Reset: an ordinary curve keeps its slot through the setup check.
    m.OnResetCurve();
    EXPECT_EQ(+D().ServoConfig[3].Input[0].Curve, slot);
    EXPECT_EQ(+c.Mask, 0x01010101u);
    EXPECT_EQ(+c.Points[16], 0);
    EXPECT_EQ(+c.Points[32], 1024);

    // The other kinds.
    struct Case {
        int output;
        const ServoCurve& preset;
    } kinds[] = {{30, DefSensCurve}, {35, DefHLCurve}};
    D().GyroConfig[0].A = {3, 0};
    D().GyroConfig[2].B = {3, 0};
    app.CheckSetupdata();
    for (const Case& k : kinds) {
        m.SetServoAndChannel(k.output, 3);
        const int16_t curve = k.output == 30 ? D().GyroConfig[0].A.Curve : D().GyroConfig[2].B.Curve;
        m.SelectCurve(curve);
        ASSERT_TRUE(m.IsCurveSelected()) << k.output;
        D().Curve[curve].Points[5] = 77;
        m.OnResetCurve();
        EXPECT_EQ(D().Curve[curve].Points[5], k.preset.Points[5]) << k.output;
        EXPECT_NE(+D().Curve[curve].Mask, 0u);
    }
    m.SetServoAndChannel(3, 3);
    m.SelectCurve(kItemLowerLimit);
    D().ServoConfig[3].LimitLow = 5;
    const int writes = Writes();
    m.OnResetCurve();
    EXPECT_EQ(+D().ServoConfig[3].LimitLow, -1536);
    EXPECT_EQ(Writes(), writes + 1);
}

TEST_F(Curve, TakeOverFailsafe) {
    app.BuildMeasValueTable([](const std::string&, int&) { return false; });
    // Live values: servo 3 at 200, channel 3 at -300 (12-bit packed arrays).
    uint8_t servos[24] = {}, channels[24] = {};
    servos[4] = 0x00;  // value 3 starts at byte 4 (odd: low nibble of byte 4, then byte 5)
    servos[5] = 200;
    const int16_t minus300 = -300;
    channels[4] = uint8_t((minus300 >> 8) & 0x0F);
    channels[5] = uint8_t(minus300 & 0xFF);
    app.StoreMeasValueRaw(0xF50E, servos, sizeof servos, true);
    app.StoreMeasValueRaw(0xF70D, channels, sizeof channels, true);
    ASSERT_EQ(app.GetLiveServoValue(3), 200);
    ASSERT_EQ(app.GetLiveChannelValue(3), -300);

    OpenCurve();
    D().ServoConfig[3].Flags |= 0x20;
    EXPECT_TRUE(m.CanTakeFailsafe());
    m.OnTakeFailsafe();
    EXPECT_EQ(+D().ServoConfig[3].Failsafe, 200);
    D().ServoConfig[3].Flags &= ~0x20;
    // The type bits decide; other bits of the byte are kept as they come.
    D().FailSafeType[3] = 0x21;
    EXPECT_FALSE(m.CanTakeFailsafe());
    m.OnTakeFailsafe();
    EXPECT_EQ(+app.m_RxDynamicData.FailSafeValues[3], 0);
    D().FailSafeType[3] = 0x41;
    m.OnTakeFailsafe();
    EXPECT_EQ(+app.m_RxDynamicData.FailSafeValues[3], -300);

    // A gyro input's curve: no servo record is touched.
    D().GyroConfig[2].B = {3, 0};
    app.CheckSetupdata();
    m.SetServoAndChannel(37, 3);
    m.SelectCurve(D().GyroConfig[2].B.Curve);
    app.m_RxDynamicData.FailSafeValues[3] = 0;
    const SetupData before = D();
    m.OnTakeFailsafe();
    EXPECT_EQ(std::memcmp(&before, &D(), sizeof before), 0);
    EXPECT_EQ(+app.m_RxDynamicData.FailSafeValues[3], -300);
}

TEST_F(Curve, PositionTexts) {
    OpenCurve();
    ServoCurve& c = D().Curve[m.m_nCurveItem];
    c.Points[24] = 1024;
    m.m_nSelPoint = 24;
    std::string x, y;
    m.GetPositionTexts(x, y);
    EXPECT_EQ(x, "Input\n+50 % (+1024)");
    EXPECT_EQ(y, "Output\n+100 % (+1024)");
    app.m_RxDynamicData.FailSafeValues[3] = -1024;
    D().FailSafeType[3] = 0x40;
    m.m_nSelPoint = kMarkerChannelFailsafe;
    m.GetPositionTexts(x, y);
    EXPECT_EQ(x, "Channel failsafe\n-50 % (-1024)");
    EXPECT_EQ(y, "");
    m.SelectCurve(kItemLowerLimit);
    m.GetPositionTexts(x, y);
    EXPECT_EQ(x, "Lower limit\n-150 % (-1536)");
    // A fixed value of an output that has none shows nothing.
    m.SetServoAndChannel(36, 16);
    m.SelectCurve(kItemFixedValue);
    m.GetPositionTexts(x, y);
    EXPECT_EQ(x, "");
}

TEST_F(Curve, ServoRowsOfMastersMembersAndTheFixedValue) {
    // Servos 1 and 2 on channel 1: servo 1 master of group 3, servo 2 ungrouped; servo 4 is
    // master of group 0 on channel 4.
    D().ServoConfig[2].Input[0].Input = 1;
    D().ServoConfig[1].Flags = 0xC3;
    D().ServoConfig[4].Flags = 0xC0;
    m.SetServoAndChannel(2, 1);
    const int row = m.FillServoList(1);
    ASSERT_EQ(m.Rows().size(), 2u);
    EXPECT_EQ(m.Rows()[0].output, 1);  // masters first
    EXPECT_EQ(row, 1);
    // Servo 2 may join group 3 of the master on its channel; group 0's master drives
    // another channel, so nobody else may become its master.
    const std::vector<std::string>& group = m.Rows()[1].cells[1].choices;
    auto offers = [&](const char* text) { return std::find(group.begin(), group.end(), text) != group.end(); };
    EXPECT_TRUE(offers("D member"));
    EXPECT_TRUE(offers("D master"));
    EXPECT_FALSE(offers("A master"));
    EXPECT_FALSE(offers("A member"));
    EXPECT_EQ(group.back(), "none");
    EXPECT_EQ(m.Rows()[1].cells[1].text, "none");
    EXPECT_FALSE(std::find(m.Rows()[0].cells[1].choices.begin(), m.Rows()[0].cells[1].choices.end(), "D member") !=
                 m.Rows()[0].cells[1].choices.end());  // a master is offered no member code
    EXPECT_EQ(m.Rows()[1].cells[3].kind, ServoListCell::Combo);  // the edited output's multiswitch
    EXPECT_EQ(m.Rows()[0].cells[3].kind, ServoListCell::Text);

    // Joining the group makes servo 2 a member with a copy of the master.
    ASSERT_TRUE(m.OnComboSelection(1, 1, "D member"));
    EXPECT_EQ(D().ServoConfig[2].Flags & 0xCF, 0x43);
    m.FillServoList(1);
    const ServoListRow& member = m.Rows()[1];
    EXPECT_EQ(member.cells[2].kind, ServoListCell::Check);
    EXPECT_EQ(member.cells[5].kind, ServoListCell::Text);
    EXPECT_EQ(member.cells[6].kind, ServoListCell::Empty);
    EXPECT_TRUE(m.OnCheckboxClicked(1, 2, true));
    EXPECT_EQ(D().ServoConfig[2].Flags & 0x10, 0x10);
    EXPECT_FALSE(m.OnComboSelection(1, 5, "no such text"));

    // The fixed value lists only outputs whose slot 0 holds it, and selects its value.
    D().ServoConfig[6].Input[0] = {16, 500};
    m.SetServoAndChannel(6, 16);
    EXPECT_EQ(m.FillServoList(16), 0);
    ASSERT_EQ(m.Rows().size(), 1u);
    std::vector<CurveListEntry> entries;
    const int sel = m.BuildCurveList(entries);
    ASSERT_EQ(sel, 0);
    EXPECT_EQ(entries[0].item, kItemFixedValue);
    m.SelectCurve(entries[0].item);
    ASSERT_TRUE(m.GetSelectedValue().field);
    EXPECT_EQ(m.GetSelectedValue().field.Get(), 500);
}

TEST_F(Curve, MultiswitchOptionsAndTheirUse) {
    // A full option list: row 0 and 255 entries.
    for (int e = 0; e < 255; ++e) app.m_MultiSwitches[e] = 0x010000u | uint32_t(e % 8);
    app.m_MultiSwitches[255] = kMultiSwitchEnd;
    m.BuildMultiSwitchOptions();
    EXPECT_EQ(m.MultiSwitchOptions().size(), 256u);
    EXPECT_EQ(m.MultiSwitchOptions()[3].text, "MS A 3");

    app.m_MultiSwitches[0] = 0x010000;  // A 1
    app.m_MultiSwitches[1] = 0x010101;  // B 2
    app.m_MultiSwitches[2] = 0x0100FF;  // A all
    app.m_MultiSwitches[3] = 0x010109;  // index 9: not offered
    app.m_MultiSwitches[4] = kMultiSwitchEnd;
    m.BuildMultiSwitchOptions();
    ASSERT_EQ(m.MultiSwitchOptions().size(), 4u);

    // Servo 5 on channel 5 chooses "MS A 1": the slot becomes a multiswitch input.
    D().FailSafeType[5] = 0x41;
    D().ServoConfig[5].Flags = 0x20;
    m.SetServoAndChannel(5, 5);
    m.FillServoList(5);
    EXPECT_EQ(m.Rows()[0].cells[3].choices.size(), 4u);
    ASSERT_TRUE(m.OnComboSelection(0, 3, "MS A 1"));
    EXPECT_EQ(+D().ServoConfig[5].Input[0].Input, 5 | 0x20);
    EXPECT_EQ(+D().MSServoConfig[5].Entry[0].Kind, 1);
    EXPECT_EQ(D().ServoConfig[5].Flags & 0x20, 0);
    EXPECT_EQ(+D().FailSafeType[5], 0x21);
    // Another channel now sees sub 0 in use.
    m.SetServoAndChannel(6, 6);
    m.FillServoList(6);
    EXPECT_EQ(m.Rows()[0].cells[3].choices, (std::vector<std::string>{"No multiswitch", "MS B 2"}));
    // Row 0 takes it back.
    m.SetServoAndChannel(5, 5);
    m.FillServoList(5);
    ASSERT_TRUE(m.OnComboSelection(0, 3, "No multiswitch"));
    EXPECT_EQ(+D().ServoConfig[5].Input[0].Input, 5);
    EXPECT_EQ(+D().MSServoConfig[5].Entry[0].Kind, 0xFF);
}

TEST_F(Curve, GyroControls) {
    OpenCurve();
    GyroControls a = m.GetGyroControls(0);
    EXPECT_TRUE(a.gyroEnabled);
    EXPECT_FALSE(a.modeEnabled);
    ASSERT_EQ(a.gyros.size(), 3u);  // none, gyro 2, gyro 0
    m.OnGyroSelected(0, 0);
    a = m.GetGyroControls(0);
    ASSERT_EQ(a.modes.size(), 1u);  // type 1: mode 1 only
    EXPECT_TRUE(a.altEnabled);
    // Gyro 0 is taken by link A, so link B offers none and gyro 2.
    EXPECT_EQ(m.GetGyroControls(1).gyros.size(), 2u);
    D().FailsafeChannel = 9;
    m.OnGyroAlternate(0, true);
    EXPECT_EQ(+D().ServoConfig[3].GyroA.Input, 16);
    a = m.GetGyroControls(0);
    EXPECT_EQ(a.altSources.size(), 16u);  // 0..16 without the failsafe channel
    for (const ComboEntry& e : a.altSources) EXPECT_NE(e.data, 9u);
    m.OnGyroAltSource(0, 4);
    EXPECT_EQ(+D().ServoConfig[3].GyroA.Input, 4);
}

TEST_F(Curve, SynchronisationLimitsAndRun) {
    app.m_SyncSettings[0] = {1, 50280, 1000.0, 25.0};
    app.m_SyncSettings[2] = {1, 50282, 2000.0, 12.5};
    D().ServoConfig[1].Flags = 0xC5;
    D().ServoConfig[2].Flags = 0x45;
    D().ServoConfig[2].Input[0].Input = 1;
    m.SetServoAndChannel(2, 1);

    // Custom limits stay as they are at opening; matching ones select their preset.
    D().SyncCurrentlimit = 123;
    D().SyncDistancelimit = 45;
    const int writes = Writes();
    SyncControls c = m.InitSync();
    EXPECT_EQ(+c.presetSel, 0);
    EXPECT_EQ(+c.currentPos, 123);
    EXPECT_EQ(+D().SyncCurrentlimit, 123);
    EXPECT_EQ(Writes(), writes);
    D().SyncCurrentlimit = 200;
    D().SyncDistancelimit = 128;
    c = m.InitSync();
    EXPECT_EQ(+c.presets[c.presetSel].data, 2u);
    EXPECT_EQ(m.SyncBeyondText(), "");
    // A limit beyond the sliders' reach (the default image's 512, 50 %) shows at the end, the
    // box tells what the receiver holds, and the image keeps it: nothing writes it but the user.
    D().SyncCurrentlimit = 100;
    D().SyncDistancelimit = 512;
    c = m.InitSync();
    EXPECT_EQ(+c.presets[c.presetSel].data, 0u);
    EXPECT_EQ(+c.distancePos, 256);
    EXPECT_EQ(c.distanceText, m.DistanceLimitText(256));
    EXPECT_EQ(+D().SyncDistancelimit, 512);
    EXPECT_EQ(+D().SyncCurrentlimit, 100);
    EXPECT_EQ(Writes(), writes);
    EXPECT_EQ(m.CurrentLimitText(500), "5000 mA");
    EXPECT_EQ(m.DistanceLimitText(256), "25.0 %");
    EXPECT_EQ(m.SyncBeyondText(), "Receiver holds more: 50.0\u00A0%");
    // A preset whose limits the sliders cannot reach is still the one the receiver holds.
    app.m_SyncSettings[3] = {1, 50283, 6000.0, 25.0};
    D().SyncCurrentlimit = 600;
    D().SyncDistancelimit = 256;
    c = m.InitSync();
    EXPECT_EQ(+c.presets[c.presetSel].data, 3u);
    EXPECT_EQ(+c.currentPos, 500);
    EXPECT_EQ(m.SyncBeyondText(), "Receiver holds more: 6000\u00A0mA");
    D().SyncDistancelimit = -128;
    c = m.InitSync();
    EXPECT_EQ(+c.distancePos, 0);
    EXPECT_EQ(m.SyncBeyondText(), "Receiver holds more: 6000\u00A0mA\nReceiver holds less: -12.5\u00A0%");
    app.m_SyncSettings[3] = {};
    D().SyncDistancelimit = 512;

    // A preset the user picks writes both limits with one commit.
    int cur = 0, dist = 0;
    m.OnSyncPreset(0, cur, dist);
    EXPECT_EQ(cur, 100);
    EXPECT_EQ(dist, 256);
    EXPECT_EQ(+D().SyncDistancelimit, 256);
    EXPECT_EQ(Writes(), writes + 1);

    // The member of group 5 sends type 5; a master sends nothing.
    EXPECT_TRUE(m.SyncBoxActive());
    EXPECT_EQ(m.SyncType(), 5);
    m.SetServoAndChannel(1, 1);
    EXPECT_EQ(m.SyncType(), -1);
    const SetupData before = D();
    m.OnSyncReset();
    EXPECT_EQ(std::memcmp(&before, &D(), sizeof before), 0);
    m.SetServoAndChannel(2, 1);

    // The end: the first tick at least 1500 ms after the start with bit 23 clear, or a
    // receiver that has gone.
    app.m_RxStatusFlags = 0x800000;
    EXPECT_FALSE(m.SyncBoxActive());
    EXPECT_EQ(m.SyncType(), -1);
    EXPECT_FALSE(m.SyncEnded(1600, 0));
    app.m_RxStatusFlags = 0;
    EXPECT_FALSE(m.SyncEnded(1000, 0));
    EXPECT_TRUE(m.SyncEnded(1500, 0));
    app.m_RxStatusFlags = 0x800000;
    app.m_bRxConnected = 0;
    EXPECT_TRUE(m.SyncEnded(500, 0));
    app.m_bRxConnected = 1;
    app.m_RxStatusFlags = 0;

    // Reset of the members' curves.
    const int16_t curve = D().ServoConfig[2].Input[0].Curve;
    D().Curve[curve].Points[3] = 999;
    m.OnSyncReset();
    EXPECT_EQ(+D().Curve[curve].Points[3], 0);
    EXPECT_EQ(+D().Curve[curve].Mask, 0x01010101u);
}

// With no receiver connected and no model open, as while the receiver is away, the setup
// takes no edit: every edit of the dialog leaves both images as they are and writes nothing.
// The same edits change the image once the receiver is back.
TEST_F(Curve, WithoutReceiverOrModelNoEditIsTaken) {
    D().ServoConfig[2].Flags = 0x45;  // a member of group 5, so that the run's reset has curves
    D().ServoConfig[2].Input[0].Input = 1;
    D().ServoConfig[3].Flags |= 0x20;  // with a failsafe position of its own
    D().ServoConfig[3].Failsafe = 77;
    D().ServoConfig[3].LimitHigh = 1000;
    app.m_FrameRates[0] = 1;
    app.m_FrameRates[1] = 5;
    app.m_FrameRates[2] = kFrameRateEnd;
    m.BuildRateTexts();
    const SetupData base = D();
    const DynamicData baseDynamic = app.m_RxDynamicData;
    auto open = [&] {
        OpenCurve();
        m.m_nSelPoint = 16;
        m.FillServoList(3);
    };
    auto point = [&](int p) { return Y(D().Curve[m.m_nCurveItem].Points[p]); };
    auto otherFrameRate = [&] { return m.m_FrameRateTexts.at(m.Rows()[0].cells[5].choice == 0 ? 1 : 0); };
    const struct Edit {
        const char* name;
        std::function<void()> run;
    } edits[] = {
        {"key", [&] { m.OnCurveKeyDown(VK_UP, 1, 0); }},
        {"drag", [&] {
             m.OnLButtonDown(X(2048), point(32));
             m.OnMouseMove(X(2048), Y(500));
             m.OnLButtonUp();
         }},
        {"right click", [&] { m.OnRButtonDown(X(-1920), point(1)); }},
        {"mirror input", [&] { m.OnMirrorInput(); }},
        {"mirror output", [&] { m.OnMirrorOutput(); }},
        {"reset", [&] {
             m.SelectCurve(kItemUpperLimit);
             m.OnResetCurve();
         }},
        {"take failsafe", [&] { m.OnTakeFailsafe(); }},
        {"failsafe cell", [&] { m.OnCheckboxClicked(0, 6, false); }},
        {"frame rate cell", [&] { m.OnComboSelection(0, 5, otherFrameRate()); }},
        {"gyro", [&] { m.OnGyroSelected(0, 0); }},
        {"sync limit", [&] { m.OnCurrentLimit(321); }},
        {"sync reset", [&] {
             m.SetServoAndChannel(2, 1);
             m.OnSyncReset();
         }},
    };
    for (const Edit& edit : edits) {
        for (const bool connected : {false, true}) {
            D() = base;
            app.m_RxDynamicData = baseDynamic;
            app.m_bRxConnected = connected;
            open();
            ASSERT_EQ(m.Rows().at(0).output, 3);
            const int writes = int(link.writes.size());
            edit.run();
            const bool same = std::memcmp(&D(), &base, sizeof base) == 0 &&
                              std::memcmp(&app.m_RxDynamicData, &baseDynamic, sizeof baseDynamic) == 0;
            EXPECT_EQ(same, !connected) << edit.name << (connected ? " with" : " without") << " the receiver";
            if (!connected) {
                EXPECT_EQ(int(link.writes.size()), writes) << edit.name;
            }
        }
    }

    // The controls say so, and there is nothing live to draw.
    D() = base;
    app.m_bRxConnected = 0;
    open();
    EXPECT_FALSE(m.CanWrite());
    EXPECT_FALSE(m.CanEditCurve());
    EXPECT_FALSE(m.CanTakeFailsafe());
    EXPECT_FALSE(m.ShowsLiveValues());
    const GyroControls gyro = m.GetGyroControls(0);
    EXPECT_FALSE(gyro.gyroEnabled);
    EXPECT_EQ(gyro.gyros.size(), 3u);  // still shown as they are
    m.SetServoAndChannel(2, 1);
    EXPECT_FALSE(m.SyncBoxActive());
    EXPECT_NE(m.SyncTitle(), app.Phrase(50270));  // the group stays in the title
    // A model open takes the edits; the live positions still need the receiver.
    app.m_bModelOpen = 1;
    EXPECT_TRUE(m.CanWrite());
    EXPECT_TRUE(m.SyncBoxActive());
    EXPECT_FALSE(m.ShowsLiveValues());
    OpenCurve();
    EXPECT_TRUE(m.CanEditCurve());
}

TEST(ServoListHeadings, TwoLinesAtTheBreakNearestTheMiddle) {
    const std::pair<const char*, const char*> cases[] = {
        {"Servo failsafe", "Servo\nfailsafe"}, {"Servo-Failsafe", "Servo-\nFailsafe"},
        {"Own curve", "Own\ncurve"},           {"Eigene Kurve", "Eigene\nKurve"},
        {"Bounds", "Bounds"},                   {"a b c d", "a b\nc d"},
        {" x", " x"},                           {"x-", "x-"},
        {"", ""},
    };
    for (const auto& [heading, lines] : cases) EXPECT_EQ(TwoLineHeading(heading), lines) << heading;
}
