/*
 * Parses a number the user typed into a field and classifies why a text was refused.
 * ReadTypedNumber strips space and an optional unit, then copies sign, digits and marks into a
 * plain string with '.' as the only mark. It refuses anything ambiguous and only then converts
 * with std::from_chars. ReadTypedWholeNumber adds a whole-number check on top, and
 * TypedNumberRefusalPhrase maps each outcome to the phrase number of its message.
 */
#include "platform/typednumber.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/scan.h"

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsScanSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsScanSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TypedNumber ReadTypedNumber(std::string_view text, double& out, char separator, std::string_view unit) {
    text = Trimmed(text);
    unit = Trimmed(unit);
    // text.size() > unit.size() keeps a text that is only the unit from being emptied. For
    // example, "12 mm" with unit "mm" leaves "12".
    if (!unit.empty() && text.size() > unit.size() && text.ends_with(unit)) {
        text.remove_suffix(unit.size());
        text = Trimmed(text);
    }
    std::string number;  // sign, digits and '.' for from_chars
    size_t i = 0;
    // A plus sign is accepted but not copied, since from_chars does not take one.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') number += '-';
        ++i;
    }
    // A text that starts with a mark or has no digit, such as ".5", "-" or "", is not a number.
    if (i >= text.size() || !IsDigit(text[i])) return TypedNumber::NotANumber;
    int marks = 0;
    bool foreignComma = false;
    size_t point = std::string_view::npos;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            number += c;
        } else if (c == '.' || c == ',') {
            // A point is a decimal mark in every language of ours; a comma only where it is the mark.
            if (c == ',' && separator != ',') foreignComma = true;
            if (c == '.') point = i;
            ++marks;
            // Either mark becomes '.', the only decimal mark from_chars reads, whatever the
            // locale.
            number += '.';
        } else {
            return TypedNumber::NotANumber;
        }
    }
    // With separator ',', "1,5" has one mark and is read as 1.5. With '.', the same text sets
    // foreignComma and is Ambiguous. "1.2,3" has two marks and is Ambiguous under either
    // separator.
    if (marks > 1 || foreignComma) return TypedNumber::Ambiguous;
    // Where the mark is a comma, "1.000" reads as a thousand; "12.5" and "12.50" cannot.
    if (separator == ',' && point != std::string_view::npos && text.size() - point - 1 == 3)
        return TypedNumber::ThousandsGroup;
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A value beyond the range of double is reported apart from a malformed text.
    if (ec == std::errc::result_out_of_range) return TypedNumber::OutOfRange;
    // end must reach the end of number, so nothing is taken only part way.
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        return TypedNumber::NotANumber;
    out = value;
    return TypedNumber::Taken;
}

TypedNumber ReadTypedWholeNumber(std::string_view text, double& out, char separator) {
    double value = 0;
    const TypedNumber read = ReadTypedNumber(text, value, separator);
    if (read != TypedNumber::Taken) return read;
    // "12,0" reads as 12.0 and passes, while "12,5" reads as 12.5 and fails here. out stays
    // untouched on every refusal.
    if (std::trunc(value) != value) return TypedNumber::NotWhole;
    out = value;
    return TypedNumber::Taken;
}

int TypedNumberRefusalPhrase(TypedNumber result) {
    switch (result) {
    case TypedNumber::Taken: return 0;
    case TypedNumber::NotANumber: return 1020;
    case TypedNumber::Ambiguous: return 1021;
    case TypedNumber::NotWhole: return 1022;
    case TypedNumber::OutOfRange: return 1023;
    case TypedNumber::ThousandsGroup: return 1024;
    }
    // This is reached only for a value outside the enumerators, which is treated as not a number.
    return 1020;
}

bool IsTypedNumberPhrase(int phrase) {
    // The five refusal phrases occupy 1020..1024, and the limited-range phrase is counted with
    // them.
    return (phrase >= 1020 && phrase <= 1024) || phrase == kPhraseTypedNumberLimited;
}
