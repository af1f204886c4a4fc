/*
 * Checks the text scanner's readers: which texts each accepts, the value it yields and how many
 * characters it leaves unread, so a caller can chain reads on one TextScanner. The free functions
 * ScanInt, ScanDecimal, ScanHex and ScanDouble are run on single strings for their radix rules and
 * for overflow, where they must still succeed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/scan.h"

// Int takes C-style prefixes: 0x or 0X for hex, a leading 0 for octal. A prefix with no valid
// digit after it still succeeds on the zero alone, so "0x" yields 0 with the x left and "08"
// yields 0 with the 8 left. Leading spaces and tabs are skipped, but a failed read consumes no
// sign, so "-" leaves 1 and "abc" leaves 3.
TEST(Scan, IntRules) {
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
        size_t rest;  // characters left
    };
    const Case cases[] = {
        {"42", true, 42, 0},        {"  -17,", true, -17, 1},  {"+5", true, 5, 0},
        {"0x1F", true, 31, 0},      {"0X1f", true, 31, 0},     {"010", true, 8, 0},
        {"08", true, 0, 1},         {"0x", true, 0, 1},        {"0xg", true, 0, 2},
        {"abc", false, 0, 3},       {"", false, 0, 0},         {"-", false, 0, 1},
        {"\t12=x", true, 12, 2},
    };
    for (const Case& c : cases) {
        TextScanner scan(c.text);
        int64_t v = 0;
        // Streaming the text makes a failing row name itself.
        EXPECT_EQ(scan.Int(v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        EXPECT_EQ(scan.Rest().size(), c.rest) << c.text;
    }
    int64_t v;
    // 4294967295 fits in int64_t, and its low 32 bits are all ones, which reads as -1 once
    // reinterpreted as signed.
    ASSERT_TRUE(ScanInt("4294967295", v));
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(v)), -1);  // callers keep the low bits
    ASSERT_TRUE(ScanInt("99999999999999999999999", v));             // wraps, never traps
}

// ScanDecimal ignores both prefixes: "010" is ten and "0x10" stops after the 0. ScanHex skips
// leading space and takes an optional 0x, and a minus sign negates, so "-1" sets every low 32 bit.
TEST(Scan, DecimalAndHex) {
    int64_t d;
    EXPECT_TRUE(ScanDecimal("010", d));
    EXPECT_EQ(d, 10);
    EXPECT_TRUE(ScanDecimal("0x10", d));
    EXPECT_EQ(d, 0);
    uint64_t h;
    EXPECT_TRUE(ScanHex("C025,", h));
    EXPECT_EQ(h, 0xC025u);
    EXPECT_TRUE(ScanHex(" 0xd013", h));
    EXPECT_EQ(h, 0xD013u);
    EXPECT_TRUE(ScanHex("-1", h));
    EXPECT_EQ(static_cast<uint32_t>(h), 0xFFFFFFFFu);
    EXPECT_FALSE(ScanHex("xyz", h));
}

// Double accepts a missing integer or fraction part but not both, reads an exponent only when
// digits follow it, and takes only the given separator as the decimal point, so "1.5" under ','
// stops at the point with 2 left. It refuses inf and nan, and hex stops after the 0.
TEST(Scan, DoubleRules) {
    struct Case {
        const char* text;
        char separator;
        bool ok;
        double value;
        size_t rest;
    };
    const Case cases[] = {
        {"12.5", '.', true, 12.5, 0},   {" -3", '.', true, -3.0, 0},  {"+.5x", '.', true, 0.5, 1},
        {"5.", '.', true, 5.0, 0},      {"1e3", '.', true, 1000, 0},  {"1.5e", '.', true, 1.5, 1},
        {"2E-2,", '.', true, 0.02, 1},  {"0x1F", '.', true, 0.0, 3},  {"010", '.', true, 10.0, 0},
        {"1,5", ',', true, 1.5, 0},     {"1.5", ',', true, 1.0, 2},   {"25.5", '.', true, 25.5, 0},
        {"abc", '.', false, 0, 3},      {".", '.', false, 0, 1},      {"inf", '.', false, 0, 3},
        {"nan", '.', false, 0, 3},      {"", '.', false, 0, 0},
    };
    for (const Case& c : cases) {
        TextScanner scan(c.text);
        double v = -99;
        EXPECT_EQ(scan.Double(v, c.separator), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
        EXPECT_EQ(scan.Rest().size(), c.rest) << c.text;
    }
    double v;
    // Values beyond double range still succeed, saturating to signed infinity or flushing to zero.
    ASSERT_TRUE(ScanDouble("1e999", v));
    EXPECT_TRUE(std::isinf(v) && v > 0);
    ASSERT_TRUE(ScanDouble("-1" + std::string(400, '0'), v));
    EXPECT_TRUE(std::isinf(v) && v < 0);
    ASSERT_TRUE(ScanDouble("1e-999", v));
    EXPECT_EQ(v, 0.0);
    ASSERT_TRUE(ScanDouble("0." + std::string(400, '0') + "1", v));
    EXPECT_EQ(v, 0.0);
}

TEST(Scan, WordAndLiteral) {
    TextScanner scan("  abc,def ghi");
    std::string w;
    ASSERT_TRUE(scan.Word(30, w));
    EXPECT_EQ(w, "abc,def");  // a word runs to white space, commas included
    EXPECT_FALSE(scan.Literal(','));
    ASSERT_TRUE(scan.Word(2, w));
    EXPECT_EQ(w, "gh");
    EXPECT_TRUE(scan.Literal('i'));
    EXPECT_TRUE(scan.AtEnd());
    EXPECT_FALSE(scan.Word(5, w));
}
