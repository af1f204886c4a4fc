/*
 * Implements the scanf-like conversions on a string_view cursor that each successful conversion
 * moves forward. The integer conversions share ScanInteger, which picks the base, reads digits
 * with wrapping 64-bit arithmetic and negates by unsigned subtraction. Double builds a normalised
 * copy of the number for from_chars and decides for itself whether an out-of-range result
 * overflowed or underflowed. The free Scan functions run one conversion on a temporary scanner.
 */
#include "platform/scan.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Any other character gives a value above every base up to 36, so the caller's "< base" test
    // rejects it.
    return 99;
}

// Reads digits of base from text at pos; returns how many.
size_t ReadDigits(std::string_view text, size_t pos, int base, uint64_t& value) {
    size_t n = 0;
    while (pos + n < text.size() && DigitValue(text[pos + n]) < base) {
        // No overflow check: the value wraps modulo 2^64.
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(text[pos + n]));
        ++n;
    }
    return n;
}

bool IsHexPrefix(std::string_view text, size_t pos) {
    // A hexadecimal digit must follow the 0x, so for "0xg" the prefix is not taken: the "0" is
    // read as the number and "xg" is left.
    return pos + 2 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
           DigitValue(text[pos + 2]) < 16;
}

}  // namespace

bool IsScanSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void TextScanner::SkipSpace() {
    while (!m_Rest.empty() && IsScanSpace(m_Rest.front())) m_Rest.remove_prefix(1);
}

bool TextScanner::Literal(char c) {
    if (m_Rest.empty() || m_Rest.front() != c) return false;
    m_Rest.remove_prefix(1);
    return true;
}

namespace {

// The common body of the integer conversions; base 0 picks the base like "%i".
bool ScanInteger(std::string_view& rest, int base, uint64_t& out) {
    size_t pos = 0;
    while (pos < rest.size() && IsScanSpace(rest[pos])) ++pos;
    bool negative = false;
    if (pos < rest.size() && (rest[pos] == '+' || rest[pos] == '-')) {
        negative = rest[pos] == '-';
        ++pos;
    }
    if (base == 0 || base == 16) {
        if (IsHexPrefix(rest, pos)) {
            base = 16;
            pos += 2;
        } else if (base == 0) {
            // "017" is read as octal 15; "09" reads only the "0" and leaves "9".
            base = pos < rest.size() && rest[pos] == '0' ? 8 : 10;
        }
    }
    uint64_t value = 0;
    const size_t n = ReadDigits(rest, pos, base, value);
    // On failure rest is untouched, so skipped white space and a lone sign stay unconsumed.
    if (n == 0) return false;
    // Negation wraps: "-1" gives 2^64-1, which Int and Decimal turn back into -1, while Hex
    // returns it as it is.
    out = negative ? 0 - value : value;
    // The leading white space and the sign are consumed along with the digits.
    rest.remove_prefix(pos + n);
    return true;
}

}  // namespace

bool TextScanner::Int(int64_t& out) {
    uint64_t v;
    if (!ScanInteger(m_Rest, 0, v)) return false;
    out = static_cast<int64_t>(v);
    return true;
}

bool TextScanner::Decimal(int64_t& out) {
    uint64_t v;
    if (!ScanInteger(m_Rest, 10, v)) return false;
    out = static_cast<int64_t>(v);
    return true;
}

bool TextScanner::Hex(uint64_t& out) { return ScanInteger(m_Rest, 16, out); }

bool TextScanner::Double(double& out, char separator) {
    const std::string_view text = m_Rest;
    size_t pos = 0;
    while (pos < text.size() && IsScanSpace(text[pos])) ++pos;
    std::string number;  // normalised for from_chars: no '+', '.' as separator
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        if (text[pos] == '-') number += '-';
        ++pos;
    }
    size_t intDigits = 0, fracDigits = 0;
    long firstNonZero = 0;  // decimal exponent of the leading digit, for out-of-range results
    bool seenNonZero = false;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (text[pos] != '0' && !seenNonZero) seenNonZero = true;
        // Counts the integer digits from the first nonzero one on: "0123" gives 3, and the leading
        // digit's exponent is one less.
        if (seenNonZero) ++firstNonZero;
        number += text[pos++];
        ++intDigits;
    }
    if (pos < text.size() && text[pos] == separator) {
        size_t p = pos + 1;
        std::string frac;
        long leadingZeros = 0;
        // Starts true when the integer part had a nonzero digit, so leading zeros are counted only
        // for numbers like "0.005".
        bool fracNonZero = seenNonZero;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            if (!fracNonZero) {
                if (text[p] == '0')
                    ++leadingZeros;
                else
                    fracNonZero = true;
            }
            frac += text[p++];
        }
        // A separator with digits on neither side is not part of a number; "5." takes the
        // separator without adding a fraction.
        if (intDigits > 0 || !frac.empty()) {
            if (!frac.empty()) {
                number += '.';
                number += frac;
            }
            fracDigits = frac.size();
            pos = p;
            // "0.0005" gives -3, consistent with 3 for "123": the leading digit's exponent plus
            // one.
            if (!seenNonZero && fracNonZero) firstNonZero = -leadingZeros;
            seenNonZero = seenNonZero || fracNonZero;
        }
    }
    if (intDigits == 0 && fracDigits == 0) return false;
    long exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        size_t p = pos + 1;
        bool negativeExp = false;
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) negativeExp = text[p++] == '-';
        // An 'e' without digits, as in "1e" or "1e+", is left unconsumed and the number ends
        // before it.
        if (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            number += 'e';
            if (negativeExp) number += '-';
            while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
                // Stops growing past 100000 so that a long exponent cannot overflow; that size is
                // enough to decide overflow against underflow.
                if (exponent < 100000) exponent = exponent * 10 + (text[p] - '0');
                number += text[p++];
            }
            if (negativeExp) exponent = -exponent;
            pos = p;
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        const bool negative = !number.empty() && number[0] == '-';
        // 1e400: 1 + 400 > 0, so HUGE_VAL; 1e-400: 1 - 400 < 0, so 0. All-zero digits never count
        // as huge.
        const bool huge = seenNonZero && firstNonZero + exponent > 0;
        value = huge ? HUGE_VAL : 0.0;
        if (negative) value = -value;
    } else if (result.ec != std::errc()) {
        return false;
    }
    out = value;
    // pos includes skipped white space and the sign; on any failure above, nothing is consumed.
    m_Rest.remove_prefix(pos);
    return true;
}

bool TextScanner::Word(size_t maxChars, std::string& out) {
    SkipSpace();
    size_t n = 0;
    while (n < m_Rest.size() && n < maxChars && !IsScanSpace(m_Rest[n])) ++n;
    // maxChars of 0, or white space alone, is a failure with nothing consumed beyond the skipped
    // white space.
    if (n == 0) return false;
    out.assign(m_Rest.substr(0, n));
    m_Rest.remove_prefix(n);
    return true;
}

bool ScanInt(std::string_view text, int64_t& out) { return TextScanner(text).Int(out); }
bool ScanDecimal(std::string_view text, int64_t& out) { return TextScanner(text).Decimal(out); }
bool ScanHex(std::string_view text, uint64_t& out) { return TextScanner(text).Hex(out); }
bool ScanDouble(std::string_view text, double& out, char separator) { return TextScanner(text).Double(out, separator); }
