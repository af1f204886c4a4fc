/*
 * Checks ReadTypedNumber and ReadTypedWholeNumber, which read a number typed under a given decimal
 * separator and either store it or return a TypedNumber saying why not, leaving the output
 * untouched on every refusal. Each refusal maps to a nonzero phrase number that
 * IsTypedNumberPhrase recognises.
 */
#include <gtest/gtest.h>

#include "platform/typednumber.h"

namespace {

// Short names for the results keep the case tables on few lines.
constexpr auto Taken = TypedNumber::Taken;
constexpr auto NotANumber = TypedNumber::NotANumber;
constexpr auto Ambiguous = TypedNumber::Ambiguous;
constexpr auto NotWhole = TypedNumber::NotWhole;
constexpr auto OutOfRange = TypedNumber::OutOfRange;
constexpr auto ThousandsGroup = TypedNumber::ThousandsGroup;

}  // namespace

// Either character is taken as the decimal point when the text holds only one of them, except
// where it could group thousands: any comma under '.' is Ambiguous, and under ',' a point followed
// by exactly three digits is ThousandsGroup, while two or four digits are taken. Mixed or repeated
// separators are Ambiguous. Surrounding spaces are allowed, but exponents, hex, inner spaces,
// trailing text and a separator with no digit before it are NotANumber.
TEST(TypedNumber, TextsInEachLanguage) {
    struct Case {
        const char* text;
        char separator;  // '.' English, ',' German
        TypedNumber read;
        double value;
    };
    // 400 nines overflow a double and give OutOfRange, while 23 nines are still finite and are
    // taken as 1e23.
    const std::string huge(400, '9');
    const Case cases[] = {
        {"12.5", '.', Taken, 12.5},        {"12,5", ',', Taken, 12.5},
        {"12.5", ',', Taken, 12.5},        {"12,5", '.', Ambiguous, 0},  // a thousands separator?
        {"12", '.', Taken, 12},            {"12", ',', Taken, 12},
        {"-3,25", ',', Taken, -3.25},      {"-3.25", '.', Taken, -3.25},
        {"-3,25", '.', Ambiguous, 0},      {"+7", ',', Taken, 7},
        {"1.234,5", ',', Ambiguous, 0},    {"1,234.5", '.', Ambiguous, 0},
        {"1,234", '.', Ambiguous, 0},      {"1.234", '.', Taken, 1.234},
        // A point before three digits is a thousands separator to a German reader.
        {"1.000", ',', ThousandsGroup, 0}, {"1.234", ',', ThousandsGroup, 0},
        {"-3.250", ',', ThousandsGroup, 0}, {"0.125", ',', ThousandsGroup, 0},
        {"12.50", ',', Taken, 12.5},       {"1.0000", ',', Taken, 1},
        {"1,000", ',', Taken, 1},          {"1.000", '.', Taken, 1},
        {"12,5,3", ',', Ambiguous, 0},     {"12.5.3", '.', Ambiguous, 0},
        {"abc", ',', NotANumber, 0},       {"abc", '.', NotANumber, 0},
        {"", ',', NotANumber, 0},          {"   ", '.', NotANumber, 0},
        {"  5. ", '.', Taken, 5},          {",5", ',', NotANumber, 0},
        {"12abc", ',', NotANumber, 0},     {"12 5", ',', NotANumber, 0},
        {"1e3", '.', NotANumber, 0},       {"-", '.', NotANumber, 0},
        {"- 5", '.', NotANumber, 0},       {"0x10", '.', NotANumber, 0},
        {"99999999999999999999999", ',', Taken, 1e23},
        {huge.c_str(), '.', OutOfRange, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text).substr(0, 20) + " with '" + c.separator + "'");
        // Starting at -99 shows whether a refusal wrote to the output.
        double value = -99;
        EXPECT_EQ(ReadTypedNumber(c.text, value, c.separator), c.read);
        EXPECT_DOUBLE_EQ(value, c.read == Taken ? c.value : -99);  // a refused text leaves it
    }
}

// A unit suffix is removed exactly as given, its leading space included, before the number is
// read; another unit, or the unit alone, leaves no number, and the thousands rule still applies
// before the unit.
TEST(TypedNumber, UnitsAndWholeNumbers) {
    double value = 0;
    EXPECT_EQ(ReadTypedNumber("4,70 V", value, ',', " V"), Taken);
    EXPECT_DOUBLE_EQ(value, 4.7);
    EXPECT_EQ(ReadTypedNumber("4.7V", value, ',', "V"), Taken);
    EXPECT_EQ(ReadTypedNumber("4.700 V", value, ',', " V"), ThousandsGroup);
    EXPECT_EQ(ReadTypedNumber("4.7 A", value, ',', "V"), NotANumber);
    EXPECT_EQ(ReadTypedNumber("V", value, ',', "V"), NotANumber);

    struct Case {
        const char* text;
        char separator;
        TypedNumber read;
        double value;
    };
    // NotWhole refuses a fractional value, yet "12,0" and "12.00" pass since their value is whole;
    // the other results match ReadTypedNumber's for the same text.
    const Case whole[] = {
        {"12", ',', Taken, 12},     {"12,0", ',', Taken, 12},      {"12.00", '.', Taken, 12},
        {"12,5", ',', NotWhole, 0}, {"12.5", ',', NotWhole, 0},    {"-4", '.', Taken, -4},
        {"1.234,5", ',', Ambiguous, 0}, {"x", '.', NotANumber, 0}, {"", ',', NotANumber, 0},
        {"1.000", ',', ThousandsGroup, 0}, {"1.000", '.', Taken, 1},
    };
    for (const Case& c : whole) {
        SCOPED_TRACE(c.text);
        value = -99;
        EXPECT_EQ(ReadTypedWholeNumber(c.text, value, c.separator), c.read);
        EXPECT_DOUBLE_EQ(value, c.read == Taken ? c.value : -99);
    }
    // Taken has phrase 0 and each refusal a nonzero phrase; kPhraseTypedNumberLimited belongs to
    // the same family while 0 does not.
    EXPECT_EQ(TypedNumberRefusalPhrase(Taken), 0);
    for (TypedNumber refused : {NotANumber, Ambiguous, NotWhole, OutOfRange, ThousandsGroup}) {
        EXPECT_NE(TypedNumberRefusalPhrase(refused), 0);
        EXPECT_TRUE(IsTypedNumberPhrase(TypedNumberRefusalPhrase(refused)));
    }
    EXPECT_TRUE(IsTypedNumberPhrase(kPhraseTypedNumberLimited));
    EXPECT_FALSE(IsTypedNumberPhrase(0));
}
