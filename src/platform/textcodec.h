// Windows-1252, the encoding of every 8-bit "ANSI" text, and small UTF-8 helpers. The UTF-16
// conversions are in platform/utf.h.
#pragma once

#include <string>
#include <string_view>

#include "platform/utf.h"

// Windows-1252 bytes to UTF-8. The five bytes the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as Windows converts them.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252; characters the code page lacks, and broken UTF-8, become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
// The same, appended to out.
void AppendUtf8AsCp1252(std::string& out, std::string_view utf8);

// Appends one code point as UTF-8 (U+FFFD for values outside Unicode or surrogates).
void AppendUtf8(std::string& out, char32_t cp);

// Decodes the code point at pos and advances pos past it; broken UTF-8 gives U+FFFD and
// advances by one byte. pos must be below text.size().
char32_t DecodeUtf8(std::string_view text, size_t& pos);

// Number of code points (each broken byte counts as one).
size_t Utf8Length(std::string_view text);
