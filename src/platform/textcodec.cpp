/*
 * Converts text between Windows-1252 bytes, UTF-8 and single code points. DecodeUtf8 and
 * AppendUtf8 are the primitives the rest build on. Cp1252ToUtf8 maps each byte to a code point,
 * through kCp1252High for 0x80..0x9F and as itself otherwise, then appends it as UTF-8.
 * AppendUtf8AsCp1252 decodes UTF-8 and maps back through the same table, giving '?' for anything
 * the table lacks. Utf8Length counts code points by decoding repeatedly, so a broken byte counts
 * as one because DecodeUtf8 then advances by one byte.
 */
#include "platform/textcodec.h"

#include <cstdint>

namespace {

// Code points of the bytes 0x80..0x9F; the undefined ones keep their own value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    // Values beyond U+10FFFF and lone surrogates cannot be encoded, so they are written as U+FFFD,
    // the three bytes EF BF BD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    // The byte count follows the range: one byte below 0x80, two below 0x800, three below 0x10000,
    // else four. For example, U+00E9 gives 0xC0|3 = C3, then 0x80|0x29 = A9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t DecodeUtf8(std::string_view text, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    size_t extra;
    char32_t cp;
    char32_t min;
    // Lead bytes C0 and C1 could only start overlong two-byte forms, and F5..FF would exceed
    // U+10FFFF. Both fall to the replacement branch, as do stray continuation bytes 80..BF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    for (size_t i = 1; i <= extra; ++i) {
        // A truncated or interrupted sequence consumes only its lead byte, so the byte that broke
        // it is decoded afresh on the next call.
        if (pos + i >= text.size() || (byte(pos + i) & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // This rejects overlong forms (E0 80 80 decodes to 0, below min 0x800), values above U+10FFFF
    // (F4 90 ...) and encoded surrogates (ED A0 ...).
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += extra + 1;
    return cp;
}

size_t Utf8Length(std::string_view text) {
    size_t n = 0;
    // pos is advanced only by DecodeUtf8, by one to four bytes per code point, and n counts the
    // calls.
    for (size_t pos = 0; pos < text.size(); ++n) DecodeUtf8(text, pos);
    return n;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const uint8_t b = static_cast<uint8_t>(c);
        if (b < 0x80)
            out += c;
        else if (b < 0xA0)
            AppendUtf8(out, kCp1252High[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

void AppendUtf8AsCp1252(std::string& out, std::string_view utf8) {
    for (size_t pos = 0; pos < utf8.size();) {
        // Runs of ASCII, nearly all of most texts, are copied whole.
        size_t end = pos;
        while (end < utf8.size() && static_cast<uint8_t>(utf8[end]) < 0x80) ++end;
        out.append(utf8.data() + pos, end - pos);
        pos = end;
        if (pos == utf8.size()) break;
        // pos is at a byte of 0x80 or more here. Broken UTF-8 comes back as U+FFFD, which is
        // absent from the table and so becomes '?'.
        const char32_t cp = DecodeUtf8(utf8, pos);
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        // This is a linear search of the 32 entries. The undefined bytes hold their own value in
        // the table, so U+0081 comes back as byte 0x81.
        char mapped = '?';
        for (int i = 0; i < 32; ++i) {
            if (kCp1252High[i] == cp) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out += mapped;
    }
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    // Each input byte yields at most one output byte: ASCII is copied 1:1 and every decoded code
    // point, or broken byte, gives one byte. The reserve is therefore enough.
    out.reserve(utf8.size());
    AppendUtf8AsCp1252(out, utf8);
    return out;
}
