// Fixtures of the app tests: texts as the program's files hold them.
#pragma once

#include <string>
#include <string_view>

#include "platform/textcodec.h"

// UTF-16LE bytes with the byte-order mark, as the build writes "Lang.txt" and "Layout.xml".
inline std::string Utf16FileBytes(std::string_view utf8, bool bom = true) {
    std::string bytes = bom ? std::string("\xFF\xFE") : std::string();
    for (char16_t u : Utf8ToUtf16(utf8)) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}
