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
