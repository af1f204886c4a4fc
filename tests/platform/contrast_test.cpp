// Contrast ratios of known colour pairs (0x00BBGGRR).
#include <gtest/gtest.h>

#include "platform/contrast.h"

TEST(Contrast, RatiosOfKnownPairs) {
    const struct {
        uint32_t a, b;
        double ratio;
    } cases[] = {
        {0x000000, 0xFFFFFF, 21.0},  // black on white, the most there is
        {0xFFFFFF, 0x000000, 21.0},  // either order
        {0x808080, 0x808080, 1.0},   // the same colour
        {0x808080, 0xFFFFFF, 3.95},  // mid grey on white: too pale for text
        {0x767676, 0xFFFFFF, 4.54},  // the palest grey that reads on white
        {0x0000FF, 0xFFFFFF, 4.00},  // pure red: the red channel is the low byte
        {0xFF0000, 0xFFFFFF, 8.59},  // pure blue
        {0x00FF00, 0x000000, 15.3},  // pure green on black
    };
    for (const auto& c : cases) EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << std::hex << c.a << " on " << c.b;
    EXPECT_DOUBLE_EQ(RelativeLuminance(0xFFFFFF), 1.0);
    EXPECT_DOUBLE_EQ(RelativeLuminance(0x000000), 0.0);
    EXPECT_DOUBLE_EQ(RelativeLuminance(0xFF000000), 0.0);  // the top byte is no colour
}

TEST(Contrast, BlackOrWhiteTextOnAnyBackground) {
    const struct {
        uint32_t background, text;
    } cases[] = {
        {0xFFFFFF, 0x000000}, {0x000000, 0xFFFFFF}, {0x00FF00, 0x000000},  // bright green: black
        {0x0000FF, 0x000000},                                              // pure red: black reads better
        {0x800000, 0xFFFFFF},                                              // dark blue: white
    };
    for (const auto& c : cases) EXPECT_EQ(ReadableTextColour(c.background), c.text) << std::hex << c.background;
}

TEST(Contrast, GreyOfSameLuminanceKeepsEveryPairsContrast) {
    EXPECT_EQ(GreyOfSameLuminance(0x000000), 0x000000u);
    EXPECT_EQ(GreyOfSameLuminance(0xFFFFFF), 0xFFFFFFu);
    EXPECT_EQ(GreyOfSameLuminance(0x808080), 0x808080u);   // a grey stays itself
    EXPECT_EQ(GreyOfSameLuminance(0xFF123456), GreyOfSameLuminance(0x123456));  // the top byte is no colour
    // Curve, band and background colours of a spectrum: each pair keeps its ratio within the
    // rounding to whole channel steps.
    const uint32_t colours[] = {0xFF0000, 0x0000C0, 0x00C000, 0x00E0E0, 0x0080FF, 0x0000FF, 0x800080, 0xC0C0FF, 0xE0E0E0};
    for (uint32_t a : colours) {
        const uint32_t g = GreyOfSameLuminance(a);
        EXPECT_TRUE((g & 0xFF) == (g >> 8 & 0xFF) && (g & 0xFF) == (g >> 16)) << std::hex << a;
        for (uint32_t b : colours)
            EXPECT_NEAR(ContrastRatio(g, GreyOfSameLuminance(b)), ContrastRatio(a, b), 0.03 * ContrastRatio(a, b))
                << std::hex << a << " and " << b;
    }
}
