/*
 * Unit tests for Format, a printf-style formatter that returns UTF-8 std::string, and for the
 * decimal-separator and locale helpers it relies on. Each case compares formatted output with a
 * literal expectation. The cases cover integers, characters and strings, floating point, the "<?>"
 * placeholder, bounded width and precision, and per-language separators. The separator tests
 * change shared state with SetUiDecimalSeparator, so SeparatorGuard puts it back to '.' when the
 * test body leaves scope.
 */
#include <gtest/gtest.h>

#include <thread>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/format.h"

namespace {

// Restores the separator whatever a test set.
struct SeparatorGuard {
    // Runs at scope exit, so a test that switches to ',' does not leak that separator into later
    // tests that expect '.'.
    ~SeparatorGuard() { SetUiDecimalSeparator('.'); }
};

}  // namespace

TEST(Format, IntegerConversions) {
    struct Case {
        std::string got;
        const char* want;
    };
    // Worked values: %hi of 70000 keeps the low 16 bits (70000 - 65536 = 4464). %.0d of 0 prints
    // nothing, so the third string ends in a space. %u of -1 wraps to 2^32 - 1.
    const Case cases[] = {
        {Format("%d|%i", 42, -7), "42|-7"},
        {Format("[%5d][%-5d][%05d]", 42, 42, -42), "[   42][42   ][-0042]"},
        {Format("%+d % d %.3d %.0d", 5, 5, 7, 0), "+5  5 007 "},
        {Format("%x %X %#x %#X %o %#o", 255, 255, 255, 255, 8, 8), "ff FF 0xff 0XFF 10 010"},
        {Format("%u %x", -1, -1), "4294967295 ffffffff"},
        {Format("%hi %hd %hu", 70000, -1, -1), "4464 -1 65535"},
        {Format("%I64d %I64i %I64u", std::numeric_limits<int64_t>::min(), int64_t{-5}, uint64_t{18446744073709551615u}),
         "-9223372036854775808 -5 18446744073709551615"},
        {Format("%lld %lu", int64_t{1} << 40, 3u), "1099511627776 3"},
        {Format("%d %d", uint8_t{200}, int8_t{-3}), "200 -3"},
        {Format("%04X", uint16_t{0xC025}), "C025"},
        {Format("%03i", 5), "005"},
        {Format("%d", true), "1"},
        {Format("%*d|%-*d|%.*d", 4, 1, 3, 2, 3, 9), "   1|2  |009"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, CharsAndStrings) {
    EXPECT_EQ(Format("%c%c%c", 'A', 66, u'\u00e4'), "AB\u00e4");
    EXPECT_EQ(Format("%c", 0xE4), "\u00e4");        // 8-bit characters are Windows-1252
    EXPECT_EQ(Format("%c", static_cast<char>(0x80)), "\u20ac");
    EXPECT_EQ(Format("%lc %C", 0x20AC, 0x3B1), "\u20ac \u03b1");
    EXPECT_EQ(Format("%s and %S", "one", u"zw\u00f6lf"), "one and zw\u00f6lf");
    EXPECT_EQ(Format("%S %ls %s", std::string("a"), std::u16string(u"b"), std::string_view("c")), "a b c");
    EXPECT_EQ(Format("[%6s][%-6s][%.2s]", "\u00e4bc", "ab", "\u00e4\u00f6\u00fc"), "[   \u00e4bc][ab    ][\u00e4\u00f6]");
    EXPECT_EQ(Format("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(Format("100%% sure"), "100% sure");
    EXPECT_EQ(Format("no conversions", 1, 2), "no conversions");  // extra arguments are ignored
}

TEST(Format, FloatingPoint) {
    struct Case {
        std::string got;
        const char* want;
    };
    // %.0f rounds 0.5 to 0 and 1.5 to 2, that is, halves go to the even digit. In the last case
    // the float is printed with width 5 and precision 2. "11.55" already fills the width, so no
    // padding appears.
    const Case cases[] = {
        {Format("%f %lf %Lf", 3.14159, 1.5, 2.0), "3.141590 1.500000 2.000000"},
        {Format("%.2f %.0f %.0f %#.0f", 2.345, 0.5, 1.5, 3.0), "2.35 0 2 3."},
        {Format("[%8.3f][%-8.2f][%08.2f][%+.1f][% .1f]", 3.14159, 2.5, -2.5, 1.0, 1.0),
         "[   3.142][2.50    ][-0002.50][+1.0][ 1.0]"},
        {Format("%e %E %.2e", 12345.678, 0.00012, 0.0), "1.234568e+04 1.200000E-04 0.00e+00"},
        {Format("%g %g %g %g %g", 100.0, 0.0001, 0.00001, 123456789.0, 0.0), "100 0.0001 1e-05 1.23457e+08 0"},
        {Format("%.3g %#g %G", 3.14159, 1.0, 1e-10), "3.14 1.00000 1E-10"},
        {Format("%f %f %.1f", std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), -0.0),
         "inf -inf -0.0"},
        {Format("%5.02lf V", 11.55f), "11.55 V"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, MismatchPrintsPlaceholder) {
    EXPECT_EQ(Format("%d", 1.5), "<?>");
    EXPECT_EQ(Format("%s", 5), "<?>");
    EXPECT_EQ(Format("%f", 5), "<?>");
    EXPECT_EQ(Format("%c", "text"), "<?>");
    EXPECT_EQ(Format("%d and %d", 1), "1 and <?>");
    // A mismatched conversion still uses up its argument, so later ones stay in step.
    EXPECT_EQ(Format("%s=%d", 7, 8), "<?>=8");
    // A non-integer argument for the * width turns the whole conversion into the placeholder.
    EXPECT_EQ(Format("%*d", "wide", 3), "<?>");
    // Unknown, unsafe and unfinished conversions.
    EXPECT_EQ(Format("%y|%n|%p", 1, 2, 3), "<?>|<?>|<?>");
    // A lone '%' at the end yields the placeholder, and the text before it is kept.
    EXPECT_EQ(Format("50%"), "50<?>");
    EXPECT_EQ(Format("%5.2"), "<?>");
}

TEST(Format, WidthAndPrecisionAreBounded) {
    // Width is clamped, so a huge width still gives exactly 1024 characters.
    EXPECT_EQ(Format("%99999999d", 1).size(), 1024u);
    // Precision is limited too, which keeps the output of a huge precision under 600 characters.
    EXPECT_LT(Format("%.99999999f", 1.0).size(), 600u);
}

TEST(Format, DecimalSeparatorFollowsTheLanguage) {
    SeparatorGuard guard;
    EXPECT_EQ(UiDecimalSeparator(), '.');
    SetUiDecimalSeparator(DecimalSeparatorForLocale("German"));
    // Once ',' is set, %f, %e and %g all use it. %d has no fractional part, so 1000 is printed
    // unchanged.
    EXPECT_EQ(Format("%.2f V; %e; %g; %d", 1.5, 1.5, 0.25, 1000), "1,50 V; 1,500000e+00; 0,25; 1000");
    {
        // File output on this thread takes '.', other threads keep the user's separator.
        FileNumberScope fileNumbers;
        EXPECT_EQ(Format("%.1f", 2.5), "2.5");
        std::string other;
        // The thread starts while the scope is active and still sees ','. This shows the '.'
        // override belongs only to the thread that created FileNumberScope.
        std::thread([&] { other = Format("%.1f", 2.5); }).join();
        EXPECT_EQ(other, "2,5");
    }
    // When the scope ends, this thread returns to the user's ','.
    EXPECT_EQ(Format("%.1f", 2.5), "2,5");
    SetUiDecimalSeparator(DecimalSeparatorForLocale("English"));
    EXPECT_EQ(Format("%.2f", 1.5), "1.50");
}

TEST(Format, LocaleNameTable) {
    struct Case {
        const char* name;
        char separator;
        const char* code;
    };
    // Names match regardless of case. A language prefix before '_', '-' or '.' is enough for a
    // match. Japanese keeps '.' but has no code, and unknown or empty names fall back to '.' and
    // an empty code.
    const Case cases[] = {
        {"English", '.', "en"},     {"German", ',', "de"},      {"GERMAN", ',', "de"},
        {"German_Germany.1252", ',', "de"}, {"de_DE.UTF-8", ',', "de"}, {"de-DE", ',', "de"},
        {"fr", ',', "fr"},          {"en_US", '.', "en"},       {"Norwegian", ',', "nb"},
        {"Japanese", '.', ""},      {"", '.', ""},              {"Klingon", '.', ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecimalSeparatorForLocale(c.name), c.separator) << c.name;
        EXPECT_EQ(LanguageCodeForLocale(c.name), c.code) << c.name;
    }
}
