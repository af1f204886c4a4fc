#include <gtest/gtest.h>

#include <cstring>

#include "liveviews_util.h"
#include "pages/device/monitorview.h"
#include "pages/servo/servomatrixmodel.h"

namespace {

// Phrases that show which arguments each text got.
const char* const kMonitorPhrases =
    "[90000]\n1=S%d\n2=S%d\n"
    "[90001]\n1= name=%s\n2= name=%s\n"
    "[90003]\n1= pos=%.1f/%.0f lo=%.1f/%.0f hi=%.1f/%.0f\n2=x\n"
    "[90004]\n1= coupling=%s%s\n2=x\n"
    "[90005]\n1= volt=%s\n2=x\n"
    "[90006]\n1= rate=%d\n2=x\n"
    "[90007]\n1= unknown=0x%02X\n2=x\n"
    "[90008]\n1= gyro=%s %.1f/%.0f\n2=x\n"
    "[90009]\n1= nogyro\n2=x\n"
    "[90010]\n1= in=%s %.1f/%.0f\n2=x\n"
    "[90011]\n1= noinput\n2=x\n"
    "[90012]\n1= fixed=%.1f/%.0f\n2=x\n"
    "[90013]\n1= all=%s %.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f | %.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f\n2=x\n"
    "[90050]\n1= unassigned\n2=x\n"
    "[90100]\n1=unavailable\n2=x\n"
    "[90101]\n1=legend\n2=x\n"
    "[90200]\n1=single\n2=x\n"
    "[90205]\n1=+own\n2=x\n"
    "[90301]\n1=low\n2=x\n"
    "[90302]\n1=high\n2=x\n"
    "[90303]\n1=fixed\n2=x\n"
    "[90500]\n1=, fs=%.1f/%.0f\n2=x\n"
    "[90501]\n1=, hold\n2=x\n"
    "[90502]\n1=, off=%.1f/%.0f\n2=x\n"
    "[90503]\n1=, own=%.1f/%.0f\n2=x\n"
    "[90703]\n1=master 2\n2=x\n"
    "[50241]\n1=G3\n2=x\n"
    "[50244]\n1=G1\n2=x\n"
    "[50511]\n1=MS-B\n2=x\n"
    "[50513]\n1=MS-B %d\n2=x\n"
    "[50510]\n1=MS-A\n2=x\n";

struct Monitor : ::testing::Test, AppFixtureBase {
    ServoMatrixModel matrix{app};
    MonitorCellLayout layout;

    void SetUp() override {
        lang = MakeTestLang(kMonitorPhrases);
        HardwareInfo hw = ReceiverHardware(0xC001, 8, 5, 96);
        hw.ServoVoltageCaps = 1;
        StartApp(hw);
        app.m_bModelOpen = 1;
        app.BuildMeasValueTable(NoMeasOptions());
        MonitorFontMeasure m;
        m.dialogFontHeight = 12;
        m.digitHeight = [](int h) { return h; };
        m.numberWidth = [](int h) { return 2 * h; };
        ComputeMonitorLayout(layout, {0, 0, 200, 300}, 50, 40, m);
    }
    std::string At(int cell, const LiveRect& r) const {
        return MonitorStatusMessage(app, matrix, layout, cell, r.left + r.Width() / 2, r.top + r.Height() / 2).Text;
    }
    ServoConfig& Servo(int n) { return app.m_RxSetupData.ServoConfig[n]; }
    void Live(uint16_t measId, std::initializer_list<int> values) {
        const std::vector<uint8_t> bytes = Packed12(values, 24);
        app.StoreMeasValue(measId, bytes.data(), bytes.size());
    }
};

}  // namespace

TEST(MonitorScales, ValuesToPixels) {
    EXPECT_EQ(MonitorScale(1536, 200), 75);
    EXPECT_EQ(MonitorScale(-1536, 200), -75);
    EXPECT_EQ(MonitorScale(11, 200), 1);  // 0.54 rounds up, away from zero
    EXPECT_EQ(MonitorScale(-11, 200), -1);
    EXPECT_EQ(MonitorScale(10, 200), 0);
    EXPECT_EQ(MonitorScale(0, 200), 0);
    const LiveRect bar{10, 100, 30, 300};  // centre 200
    EXPECT_EQ(MonitorBarY(1536, bar), 125);
    EXPECT_EQ(MonitorBarY(-2048, bar), 300);

    MonitorCellLayout l;
    const MonitorBar b = ComputeMonitorBar(l, bar, -1536, 1536, 0, false, 0, false);
    EXPECT_EQ(b.Position, (LiveRect{10, 200, 30, 202}));  // two pixels just below the centre
    EXPECT_EQ(b.Range, (LiveRect{10, 125, 30, 275}));    // three quarters of the bar

    const LiveRect row{0, 0, 100, 10};
    EXPECT_EQ(MonitorRowBar(row, 1024), (LiveRect{50, 0, 75, 10}));
    EXPECT_EQ(MonitorRowBar(row, -1024), (LiveRect{25, 0, 50, 10}));
    EXPECT_EQ(MonitorRowBar(row, 0), (LiveRect{50, 0, 52, 10}));
}

TEST(MonitorScales, CellLayoutAndTheBoldFontSearch) {
    MonitorCellLayout l;
    MonitorFontMeasure m;
    m.dialogFontHeight = 13;
    m.digitHeight = [](int h) { return h - 2; };
    m.numberWidth = [](int h) { return 3 * h; };
    ComputeMonitorLayout(l, {0, 0, 200, 300}, 30, 40, m);
    EXPECT_EQ(l.BarWidth, 60);
    EXPECT_EQ(l.TitleHeight, 40);
    EXPECT_EQ(l.RowHeight, 25);
    EXPECT_EQ(l.FontHeight, 13);      // min(30, dialog font)
    EXPECT_EQ(l.BoldFontHeight, 32);  // "0" 30 pixels high
    EXPECT_EQ(l.NumberWidth, 95);
    EXPECT_EQ(l.InputRow[4], (LiveRect{61, 271, 199, 295}));
    EXPECT_EQ(l.LegendOffset, 90);

    // A font that measures nothing stops at the cell's height.
    m.digitHeight = [](int) { return 0; };
    ComputeMonitorLayout(l, {0, 0, 200, 300}, 30, 40, m);
    EXPECT_EQ(l.BoldFontHeight, 300);
}

TEST(MonitorScales, HatchesLeaveOutInvertedRectangles) {
    MonitorCellLayout l;
    MonitorFontMeasure m;
    m.dialogFontHeight = 12;
    ComputeMonitorLayout(l, {0, 0, 100, 440}, 40, 30, m);
    const LiveRect bx{l.BarRect.left + 1, l.BarRect.top + 1, l.BarRect.right - 2, l.BarRect.bottom - 2};
    const MonitorBar inside = ComputeMonitorBar(l, bx, -1536, 1536, 768, true, -256, false);
    EXPECT_EQ(inside.Hatches.size(), 6u);
    for (const MonitorHatch& h : inside.Hatches) EXPECT_LE(h.Rect.top, h.Rect.bottom);
    EXPECT_TRUE(inside.HasFailsafe);
    EXPECT_EQ(inside.FailsafeLength, bx.Width() / 3);
    // Limits and a position beyond the quarters turn some hatches upside down.
    const MonitorBar beyond = ComputeMonitorBar(l, bx, -2048, 2048, 2048, false, 0, false);
    EXPECT_LT(beyond.Hatches.size(), 6u);
    for (const MonitorHatch& h : beyond.Hatches) EXPECT_LE(h.Rect.top, h.Rect.bottom);
}

TEST(MonitorScales, LabelColoursAndTheirCache) {
    int32_t style[15] = {};
    style[MON_SERVO] = 0x111111;
    style[MON_SERVOTXTBGROUND] = 0x222222;
    style[MON_CHANNEL] = 0x333333;
    LabelRecord label{};
    label.Textcolor = 0;
    label.Backgroundcolor = 0xFFFFFF;
    const MonitorLabelColors c = ServoLabelColors(label, 0xFEFEFE, style);
    EXPECT_EQ(c.Range, 0xFEFEFEu);
    EXPECT_EQ(c.Name, 0x222222u);
    EXPECT_EQ(c.Bar, 0x111111u);
    label.Textcolor = 0x0000FF;
    label.Backgroundcolor = 0x00FF00;
    const MonitorChannelColors ch = ChannelLabelColors(label, 0xFEFEFE, style);
    EXPECT_EQ(ch.Channel, 0x0000FFu);
    EXPECT_EQ(ch.Bar, 0x00FF00u);

    LabelBytesCache cache;
    LabelRecord labels[2] = {};
    EXPECT_FALSE(cache.Changed(labels, 2));  // the copy starts as zero bytes
    labels[1].Name[0] = u'A';
    EXPECT_TRUE(cache.Changed(labels, 2));
    EXPECT_FALSE(cache.Changed(labels, 2));
}

TEST(MonitorScales, ThrottleAtTenMillisecondUpdates) {
    RepaintThrottle throttle(kMonitorRepaintMs);
    std::vector<unsigned long long> repaints;
    for (unsigned long long t = 1000; t <= 1200; t += 10)
        if (throttle.Due(t)) repaints.push_back(t);
    EXPECT_EQ(repaints, (std::vector<unsigned long long>{1000, 1040, 1080, 1120, 1160, 1200}));
}

TEST_F(Monitor, StatusOfEachElement) {
    ServoConfig& s = Servo(0);
    s.Flags = 0xC1 | 0x10;
    s.FrameRate = 3;
    s.LimitLow = -1024;
    s.LimitHigh = 512;
    s.GyroA = {0, 1, 0xFF, 0, 0x7FFF};
    s.GyroB = {0xFF, 0, 0xFF, 0, 0x7FFF};
    app.m_RxSetupData.ServoHiLo = 1;
    Live(0xF50E, {256});
    const uint8_t gyro0[2] = {0x00, 0x02};  // 512
    app.StoreMeasValue(0xE802, gyro0, 2);

    EXPECT_EQ(At(kMonitorLegend, {0, 0, 10, 10}), "legend");
    EXPECT_EQ(At(9, layout.NameRect), "unavailable");  // beyond the receiver's eight servos
    EXPECT_EQ(At(0, layout.NameRect), "S1 name=" + matrix.GetServoName(0, false, true));
    EXPECT_EQ(At(0, layout.CouplingRect), "S1 coupling=master 2+own");
    EXPECT_EQ(At(0, layout.VoltageRect), "S1 volt=high");
    EXPECT_EQ(At(0, layout.FrameRateRect), "S1 rate=12");
    EXPECT_EQ(At(0, layout.BarRect), "S1 pos=25.0/256 lo=-100.0/-1024 hi=50.0/512");
    EXPECT_EQ(At(0, layout.GyroRow[0]), "S1 gyro=G1 50.0/512");
    EXPECT_EQ(At(0, layout.GyroRow[1]), "S1 nogyro");
    const MonitorStatus number =
        MonitorStatusMessage(app, matrix, layout, 0, layout.NumberRect.left + 1, layout.NumberRect.top + 1);
    EXPECT_EQ(number.Text, "S1");
    EXPECT_FALSE(number.Found);

    for (InputCurve& in : Servo(1).Input) in.Input = 0xFF;
    EXPECT_EQ(At(1, layout.BarRect), "S2 unassigned");
}

TEST_F(Monitor, StatusOfEveryInputKindWithItsFailsafe) {
    SetupData& d = app.m_RxSetupData;
    ServoConfig& s = Servo(2);
    s.Flags = 0;
    s.Input[0] = {0xFF, 0x7FFF};
    s.Input[1] = {0x10, -1024};
    s.Input[2] = {0x23, 0x7FFF};  // channel 4 with the multiswitch flag, without an entry
    s.Input[3] = {0x05, 0x7FFF};
    s.Input[4] = {0x06, 0x7FFF};
    d.MSServoConfig[2].Entry[2].Kind = 0xFF;
    d.MSServoConfig[2].Entry[3] = {1, 1, 2, 0, 0, 0, 0};     // module 1, position 3
    d.MSServoConfig[2].Entry[4] = {1, 0, 0xFF, 0, 0, 0, 0};  // a whole switch: eight values
    Live(0xF70D, {0, 0, 0, -2048, 0, 0, 0});
    std::vector<uint8_t> gyros = Packed12({1, 2, 3, 4, 5, 6, 7, 8}, 24);
    const std::vector<uint8_t> second = Packed12({10, 20, 2048 - 1, 40}, 12);
    std::copy(second.begin(), second.end(), gyros.begin() + 12);
    app.StoreMeasValue(0xF60D, gyros.data(), gyros.size());
    d.FailSafeType[3] = 0x20 | 0x80;  // hold, other bits kept
    d.FailSafeType[5] = 0x40;
    d.FailSafeType[6] = 0x00;
    app.m_RxDynamicData.FailSafeValues[5] = 1024;
    app.m_RxDynamicData.FailSafeValues[6] = -512;

    EXPECT_EQ(At(2, layout.InputRow[0]), "S3 noinput");
    EXPECT_EQ(At(2, layout.InputRow[1]), "S3 fixed=-50.0/-1024");
    EXPECT_EQ(At(2, layout.InputRow[2]), "S3 in=" + matrix.GetChannelName(3, false, true) + " -100.0/-2048, hold");
    EXPECT_EQ(At(2, layout.InputRow[3]), "S3 in=MS-B 3 100.0/2047, off=50.0/1024");
    EXPECT_EQ(At(2, layout.InputRow[4]), "S3 all=MS-A 0 0 0 0 0 0 0 0 | 1 2 3 4 5 6 7 8, fs=-25.0/-512");

    s.Flags = 0x20;  // its own failsafe value in every row
    s.Failsafe = 512;
    EXPECT_EQ(At(2, layout.InputRow[2]), "S3 in=" + matrix.GetChannelName(3, false, true) + " -100.0/-2048, own=50.0/512");
}

TEST_F(Monitor, UnknownSetupBytesShowAsUnknown) {
    ServoConfig& s = Servo(3);
    s.GyroA = {7, 1, 0xFF, 0, 0x7FFF};  // only gyros 0..4 exist
    s.Input[0] = {0x11, 0x7FFF};        // neither a channel nor the fixed value
    s.Input[1] = {0x30, 0x7FFF};
    s.Input[2] = {0x02, 0x7FFF};
    app.m_RxSetupData.MSServoConfig[3].Entry[2] = {1, 5, 0, 0, 0, 0, 0};  // module 5
    EXPECT_EQ(At(3, layout.GyroRow[0]), "S4 unknown=0x07");
    EXPECT_EQ(At(3, layout.InputRow[0]), "S4 unknown=0x11");
    EXPECT_EQ(At(3, layout.InputRow[1]), "S4 unknown=0x30");
    EXPECT_EQ(At(3, layout.InputRow[2]), "S4 unknown=0x02");
    EXPECT_EQ(ClassifyMonitorInput(app.m_RxSetupData, 3, 1).Kind, MonitorInputKind::Unknown);
    EXPECT_EQ(MonitorGyroValue(app, 7), 0);
    EXPECT_EQ(GyroPhrase(5), 0);
}

TEST(MonitorTables, CouplingAndMultiswitchPhrases) {
    EXPECT_EQ(CouplingPhrase(0x00), 90200);
    EXPECT_EQ(CouplingPhrase(0x30), 90200);  // bits 4 and 5 are not part of the key
    EXPECT_EQ(CouplingPhrase(0xC9), 90719);
    EXPECT_EQ(CouplingPhrase(0x4A), 0);
    EXPECT_EQ(CouplingFill(0x10), COUPLING_OWN_CURVE);
    EXPECT_EQ(CouplingFill(0x80 | 0x41), COUPLING_MASTER);
    EXPECT_EQ(CouplingFill(0x41), COUPLING_SLAVE);
    EXPECT_EQ(MultiSwitchPhrase(11, 4), 50521);
    EXPECT_EQ(MultiSwitchPhrase(7, 2), 50502);  // another kind takes the first row
}

// A group's name in the cells' font: whole where it fits, else short, else its letter.
TEST(MonitorTables, CouplingTextShortensInsteadOfShrinking) {
    auto phrase = [](int id) -> std::string {
        switch (id) {
        case 90200: return "no group";
        case 90707: return "master of group D";
        case 90720: return "member of group J";
        case 90721: return "master %c";
        case 90722: return "member %c";
        default: return "?";
        }
    };
    auto width = [](const std::string& t) { return int(t.size()) * 6; };  // 6 pixels a character
    struct Case {
        uint8_t flags;
        int width;
        const char* text;
    };
    const Case cases[] = {
        {0xC3, 17 * 6, "master of group D"}, {0xC3, 17 * 6 - 1, "master D"}, {0xD3, 8 * 6, "master D"},
        {0x49, 8 * 6, "member J"},           {0x49, 8 * 6 - 1, "J"},         {0x49, 0, "J"},
        {0x00, 0, "no group"},               {0x4A, 100, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MonitorCouplingText(c.flags, phrase, width, c.width), c.text) << int(c.flags) << " in " << c.width;
}

TEST(MonitorScales, FontFitsTheLongestCellTextAndTheLegendSharesItsWidth) {
    // Texts measure their length times half the font height.
    auto width = [](int h, const std::string& t) { return int(t.size()) * h / 2; };
    const std::vector<MonitorCellText> texts = {{"not coupled", 60}, {"fixed", 30}};
    EXPECT_EQ(FitMonitorFontHeight(20, texts, width), 11);  // 11 characters of 5 pixels in 60
    EXPECT_EQ(FitMonitorFontHeight(8, texts, width), 8);    // fits already: stays
    EXPECT_EQ(FitMonitorFontHeight(20, {{"x", 0}}, width), 1);

    // The texts of a laid-out cell name the boxes they go in.
    MonitorCellLayout l;
    MonitorFontMeasure measure;
    measure.dialogFontHeight = 12;
    ComputeMonitorLayout(l, {0, 0, 160, 200}, 40, 40, measure);
    const std::vector<MonitorCellText> cell = MonitorCellTexts(l, [](int id) { return std::to_string(id); });
    ASSERT_FALSE(cell.empty());
    EXPECT_EQ(cell.front().width, l.CouplingRect.Width() - 3);
    EXPECT_EQ(cell.back().width, l.FrameRateRect.Width() - 3);
}

// The legend's sample cell: between the annotations and the labels, with boxes wide enough for
// their texts (the last input row's text left of the failsafe mark), inside the legend.
TEST(MonitorLegend, SampleBoxesHoldTheirTexts) {
    MonitorFontMeasure measure;
    measure.dialogFontHeight = 12;
    const struct {
        int width, height;
        MonitorLegendTexts texts;
        bool fits;
    } cases[] = {
        // The German texts at 8 and 12 pixels on the legends of 1024x700 and 1400x900.
        {247, 149, {73, 66, 37, 41, 18, 47, 10, 16, 23}, true},
        {340, 199, {109, 99, 56, 61, 27, 71, 15, 24, 35}, true},
        // English at 10 pixels (a line of 11): lower title rows leave the rows below a line each.
        {245, 149, {62, 80, 44, 37, 23, 45, 11, 22, 31}, true},
        // Wide legends keep a cell's bar.
        {600, 199, {109, 99, 56, 61, 27, 71, 15, 24, 35}, true},
        // No room left for a bar, or for the rows' lines; a line of 12 would leave the title
        // rows of a 149-pixel legend a pixel short.
        {200, 149, {73, 66, 37, 41, 18, 47, 10}, false},
        {247, 110, {73, 66, 37, 41, 18, 47, 10}, false},
        {245, 149, {62, 80, 44, 37, 23, 45, 12, 22, 31}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        const MonitorLegendPlan plan = PlanMonitorLegend(c.width, c.height, 40, 40, c.texts);
        EXPECT_EQ(plan.fits, c.fits);
        if (!plan.fits) continue;
        EXPECT_GE(plan.cellLeft, c.texts.annotations + 8);
        EXPECT_LE(plan.cellLeft + plan.cellWidth + c.texts.labels + 5, c.width);
        EXPECT_LE(plan.barWidth, plan.cellWidth * 40 / 100);
        if (c.width == 600) {
            EXPECT_EQ(plan.barWidth, plan.cellWidth * 40 / 100);
        }
        MonitorCellLayout l;
        ComputeMonitorLegendLayout(l, {0, 0, plan.cellWidth, c.height}, plan, measure);
        EXPECT_EQ(l.BarWidth, plan.barWidth);
        // Every box holds a whole line inside its edge, descenders included.
        for (const LiveRect& box : {l.NumberRect, l.NameRect, l.CouplingRect, l.VoltageRect, l.FrameRateRect, l.GyroRow[0],
                                    l.GyroRow[1], l.InputRow[0], l.InputRow[1], l.InputRow[2], l.InputRow[3], l.InputRow[4]})
            EXPECT_GE(MonitorBoxTextRoom(box).Height(), c.texts.line) << box.top;
        auto inner = [](const LiveRect& r) { return r.Width() - 3; };
        EXPECT_GE(inner(l.NumberRect), c.texts.number);
        EXPECT_GE(inner(l.NameRect), c.texts.name);
        EXPECT_EQ(l.NameRect.left, l.NumberRect.right + 1);
        EXPECT_GE(inner(l.CouplingRect), c.texts.coupling);
        EXPECT_GE(inner(l.VoltageRect), c.texts.voltage);
        EXPECT_GE(inner(l.FrameRateRect), c.texts.rate);
        EXPECT_LE(l.FrameRateRect.right, l.CouplingRect.right);
        EXPECT_GE(l.FrameRateRect.left, l.VoltageRect.right);
        const LiveRect last{l.InputRow[4].left + 1, l.InputRow[4].top + 1, l.InputRow[4].right - 2, l.InputRow[4].bottom - 2};
        EXPECT_GE(LegendFailsafeX(last) - 2 - last.left, c.texts.rows);
        // One pixel inside the legend at the top and bottom: the frame around it shows.
        EXPECT_GE(l.NumberRect.top - 1, 1);
        EXPECT_LE(l.BarRect.bottom + 1, c.height - 1);
        EXPECT_LE(l.InputRow[4].bottom, c.height - 1);
    }
}

// The legend's font: the cells' own where everything fits, else the first smaller one that
// fits, never below the least.
TEST(MonitorLegend, FontShrinksOnlyAsFarAsItMust) {
    // Texts of the German legend at 11 pixels, in proportion at other heights.
    auto texts = [](int h) {
        auto at = [h](int w11) { return w11 * h / 11; };
        return MonitorLegendTexts{at(100), at(91), at(51), at(56), at(25), at(65), h + 2};
    };
    const struct {
        int width, normal, least, height;
        bool fits;
    } cases[] = {{400, 14, 11, 14, true}, {340, 14, 11, 12, true}, {247, 8, 11, 8, true}, {200, 14, 11, 11, false}};
    for (const auto& c : cases) {
        const MonitorLegendFit fit = FitMonitorLegend(c.width, 199, 40, 40, c.normal, c.least, texts);
        EXPECT_EQ(fit.fontHeight, c.height) << c.width;
        EXPECT_EQ(fit.plan.fits, c.fits) << c.width;
    }
}

TEST(MonitorLegend, SpreadLabelsKeepApartInsideTheirRoom) {
    const struct {
        std::vector<int> ys;
        int line, top, bottom;
        std::vector<int> want;
    } cases[] = {
        {{10, 40, 70}, 12, 0, 100, {10, 40, 70}},          // apart already
        {{10, 40, 45, 70}, 12, 0, 100, {10, 40, 52, 70}},  // the lower of a crowded pair moves down
        {{10, 40, 45, 50}, 12, 0, 100, {10, 40, 52, 64}},
        {{2, 90, 97}, 12, 0, 100, {6, 82, 94}},            // kept inside the room
        {{50, 50, 50}, 10, 0, 100, {50, 60, 70}},
    };
    for (const auto& c : cases) EXPECT_EQ(SpreadLabels(c.ys, c.line, c.top, c.bottom), c.want);
}
