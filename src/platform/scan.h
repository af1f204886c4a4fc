// Number scanning with the rules of the C library's scanf conversions, without the C locale:
// texts of files and options always use '.', texts the user typed use the separator given.
// Each scanner skips leading white space, consumes what it reads and returns false (leaving
// its output alone) when no number is there. Integers wrap to 64 bits like the C library's
// unchecked conversions; callers keep the low bits that fit their field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TextScanner {
public:
    explicit TextScanner(std::string_view text) : m_Rest(text) {}

    // "%i": optional sign; hexadecimal after 0x or 0X, octal after a leading 0, else decimal.
    bool Int(int64_t& out);
    // "%d" and "%u": optional sign, decimal digits.
    bool Decimal(int64_t& out);
    // "%x" and "%X": optional sign, optional 0x or 0X, hexadecimal digits.
    bool Hex(uint64_t& out);
    // "%lf" with the given decimal separator: sign, digits, separator, digits, exponent.
    // No hexadecimal, infinity or NaN forms; a value beyond the range of double gives
    // +-HUGE_VAL, one below it 0.
    bool Double(double& out, char separator = '.');
    // "%Ns": a run of at most maxChars bytes without white space.
    bool Word(size_t maxChars, std::string& out);
    // A literal character of a format: must be the very next character (no skipping).
    bool Literal(char c);
    void SkipSpace();

    std::string_view Rest() const { return m_Rest; }
    bool AtEnd() const { return m_Rest.empty(); }

private:
    std::string_view m_Rest;
};

// Single conversions on a whole text; the same rules, the rest of the text ignored.
bool ScanInt(std::string_view text, int64_t& out);
bool ScanDecimal(std::string_view text, int64_t& out);
bool ScanHex(std::string_view text, uint64_t& out);
bool ScanDouble(std::string_view text, double& out, char separator = '.');

bool IsScanSpace(char c);
