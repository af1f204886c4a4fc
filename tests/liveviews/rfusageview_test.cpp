/*
 * Checks the spectrum view's pure helpers against hand-worked numbers. The helpers cover level and
 * frequency scales, plot margins, the pixel-to-channel mapping, the channel band fills, the two
 * curves, the dash of a lost maximum, and the text readout. Each case calls a helper with fixed
 * inputs, so the expected values show how raw bytes, divisions and plot sizes become dBm, GHz and
 * pixels.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "liveviews_util.h"
#include "pages/device/rfusageview.h"

TEST(RfUsage, LevelsAndScales) {
    // Code 0x90 lies 16 codes above 128 and 8 dB higher, so each code is half a dB in that range.
    // Code 127 lands near the top of the scale rather than just below 128, so the codes on either
    // side of 128 do not form one run.
    EXPECT_DOUBLE_EQ(SpectrumLevel(0x90), -128.0);
    EXPECT_DOUBLE_EQ(SpectrumLevel(128), -136.0);
    EXPECT_DOUBLE_EQ(SpectrumLevel(127), -8.5);
    EXPECT_DOUBLE_EQ(ScaleLevel(0, 5), -5.0);
    EXPECT_DOUBLE_EQ(ScaleLevel(5, 5), -135.0);
    EXPECT_NEAR(ScaleGHz(0, 8), 2.400999, 1e-9);
    EXPECT_NEAR(ScaleGHz(8, 8), 2.483312, 1e-6);
    // Divisions missing from the options (0) or below it count as one.
    EXPECT_EQ(Divisions(0), 1);
    EXPECT_EQ(Divisions(-3), 1);
    // With zero divisions the scale counts as one division, so step 1 is already its bottom, −135
    // dBm, or its top frequency.
    EXPECT_DOUBLE_EQ(ScaleLevel(1, 0), -135.0);
    EXPECT_NEAR(ScaleGHz(1, 0), 2.483312, 1e-6);

    const SpectrumPlot p = ComputeSpectrumPlot(400, 200, 10, 30);
    // A 400 × 200 area with a 10 and a 30 gives margins of 40, 5, 5 and 20: Width 355 is 400 − 40
    // − 5 and Height 175 is 200 − 5 − 20. LevelY then puts −5 dBm at the top margin, 5, and −135
    // dBm at 5 + 175 = 180.
    EXPECT_EQ(p.Margins, (LiveRect{40, 5, 5, 20}));
    EXPECT_EQ(p.Width, 355);
    EXPECT_EQ(p.Height, 175);
    EXPECT_EQ(LevelY(p, -135.0), 180);
    EXPECT_EQ(LevelY(p, -5.0), 5);
    EXPECT_EQ(LevelY(p, -136.0), 181);  // untouched spectra lie just below the scale
}

TEST(RfUsage, PositionsAtTheEdges) {
    const SpectrumPosition left = PositionAt(0, 355);
    EXPECT_DOUBLE_EQ(left.Hz, 2400999000.0);
    EXPECT_EQ(left.Channel, 0);
    EXPECT_EQ(left.Bin, 0);
    const SpectrumPosition right = PositionAt(354, 355);
    EXPECT_EQ(right.Channel, 81);
    EXPECT_EQ(right.Bin, 246);
    EXPECT_EQ(PositionAt(10, 0).Channel, 0);  // an area without a plot
}

TEST(RfUsage, ChannelBandsAndCurves) {
    EXPECT_EQ(ChannelBandFill(255), BandFill::Prohibited);
    EXPECT_EQ(ChannelBandFill(0), BandFill::Level);
    EXPECT_EQ(ChannelBandFill(5), BandFill::Level);
    EXPECT_EQ(ChannelBandFill(6), BandFill::Unknown);
    EXPECT_EQ(ChannelBandFill(254), BandFill::Unknown);

    const SpectrumPlot p = ComputeSpectrumPlot(400, 200, 10, 30);
    // The map holds one byte per channel and the spectra one byte per bin. A map of 255 marks
    // every channel as out of use, and spectra of 128 sit at −136 dBm.
    uint8_t map[85], spectrum[255], maximum[255];
    std::memset(map, 255, sizeof map);
    std::memset(spectrum, 128, sizeof spectrum);
    std::memset(maximum, 128, sizeof maximum);
    std::vector<LivePoint> cur, max;
    SpectrumCurves(p, false, map, spectrum, maximum, cur, max);
    EXPECT_TRUE(cur.empty());  // no channel in use
    // With the flag set, a point is drawn for every bin even when no channel is in use: 247
    // points, one more than the right-most bin 246.
    SpectrumCurves(p, true, map, spectrum, maximum, cur, max);
    EXPECT_EQ(cur.size(), 247u);
    EXPECT_EQ(max.size(), 247u);

    map[10] = 3;
    map[11] = 0;
    spectrum[31] = 0x90;  // −128 dBm in the middle bin of channel 10
    // Only channels 10 and 11 are now marked, so the current curve shrinks to three points. They
    // run from the left edge of channel 10 to the left edge of channel 11, and the untouched
    // maximum stays at −136 dBm.
    SpectrumCurves(p, false, map, spectrum, maximum, cur, max);
    ASSERT_EQ(cur.size(), 3u);
    EXPECT_EQ(cur[0].x, BandLeft(p, 10));
    EXPECT_EQ(cur[2].x, BandLeft(p, 11));
    EXPECT_EQ(cur[0].y, LevelY(p, -128.0));
    EXPECT_EQ(max[0].y, LevelY(p, -136.0));
}

// Live, both curves are solid in their colours; lost, the maximum's dashes show at least twice
// in a legend sample of the shipped 12 pixels, and the level stays solid.
TEST(RfUsage, OnlyALostMaximumCurveIsDashed) {
    for (bool maximum : {false, true}) EXPECT_EQ(SpectrumCurveDash(maximum, true).dash, 0) << maximum;
    EXPECT_EQ(SpectrumCurveDash(false, false).dash, 0);
    const CurveDash lost = SpectrumCurveDash(true, false);
    EXPECT_GT(lost.dash, 0);
    EXPECT_GT(lost.gap, 0);
    // Two dashes and one gap must fit in the 12-pixel legend sample, so the pattern shows at least
    // twice there.
    EXPECT_LE(2 * lost.dash + lost.gap, 12);
}

TEST(RfUsage, Readout) {
    AppFixtureBase f;
    f.lang = MakeTestLang("[70100]\n1=Frequency\n2=x\n[70101]\n1=Channel\n2=x\n[70102]\n1=free\n2=x\n"
                          "[70103]\n1=Use\n2=x\n[70104]\n1=Level\n2=x\n[70105]\n1=Max\n2=x\n");
    f.app.m_pLang = f.lang.get();
    const SpectrumPosition pos = PositionAt(0, 355);
    // A use of 0 ends the line with the "free" phrase; a use of 2 adds the use, the level of the
    // spectrum byte and the level of the maximum byte.
    EXPECT_EQ(SpectrumReadout(f.app, pos, 0, 0, 0), "Frequency: 2401.00 MHz Channel:   0 free");
    EXPECT_EQ(SpectrumReadout(f.app, pos, 2, 0x90, 0), "Frequency: 2401.00 MHz Channel:   0 Use: 2 Level: -128.0 dBm Max:  -72.0 dBm");
}
