/*
 * Converts between UTF-16 and UTF-8 and moves text in and out of fixed-size UTF-16 fields of
 * packed records. Both string conversions pass through code points using AppendUtf8 and
 * DecodeUtf8. As a result, invalid input becomes U+FFFD in either direction. The field functions
 * copy with memcpy, so the field's address needs no alignment.
 */
#include "platform/utf.h"

#include <cstring>

#include "platform/textcodec.h"

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both
            // units are consumed.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = DecodeUtf8(text, i);
        if (cp >= 0x10000) {
            // For example, 0x1F600 - 0x10000 = 0xF600; 0xF600 >> 10 = 0x3D gives D83D, and 0xF600
            // & 0x3FF = 0x200 gives DE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            // DecodeUtf8 never returns a surrogate, so a single unit here is a character of the
            // basic plane or U+FFFD.
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16FieldToUtf8(const void* field, size_t n) {
    const char* bytes = static_cast<const char*>(field);
    // Fields may sit at odd offsets in packed records: read the units by value.
    size_t len = 0;
    // The scan stops at the first zero unit or after n units, so a full field without a terminator
    // is read whole.
    for (char16_t unit; len < n; ++len) {
        std::memcpy(&unit, bytes + len * sizeof unit, sizeof unit);
        if (unit == 0) break;
    }
    std::u16string buffer;
    buffer.resize(len);
    std::memcpy(buffer.data(), bytes, len * sizeof(char16_t));
    return Utf16ToUtf8(buffer);
}

void Utf8ToUtf16Field(std::string_view text, void* field, size_t n) { Utf16ToUtf16Field(Utf8ToUtf16(text), field, n); }

void Utf16ToUtf16Field(std::u16string_view text, void* field, size_t n) {
    if (n == 0) return;
    std::u16string wide(text);
    // This keeps room for the terminating zero: with n = 4, at most 3 units are written.
    if (wide.size() > n - 1) wide.resize(n - 1);
    // The whole field is built zero-filled and copied in one go, so no earlier content remains
    // past the new text.
    std::u16string padded(n, u'\0');
    std::memcpy(padded.data(), wide.data(), wide.size() * sizeof(char16_t));
    std::memcpy(field, padded.data(), n * sizeof(char16_t));
}
