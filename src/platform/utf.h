// UTF-8 (the core's strings) to and from UTF-16 (device records, wide text in files).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Invalid sequences become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// A NUL-terminated UTF-16 field of at most n units (device records, labels). The field may
// sit at any byte offset in a packed record: pass the address of its first byte.
std::string Utf16FieldToUtf8(const void* field, size_t n);
// Writes text into a field of n units, cut to n - 1 units and zero-filled.
void Utf8ToUtf16Field(std::string_view text, void* field, size_t n);
void Utf16ToUtf16Field(std::u16string_view text, void* field, size_t n);
