// "Lang.txt": any bytes give a table whose lookups stay in range, and every line, used as a
// format the way phrases are, formats without reaching undefined behaviour.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/lang.h"
#include "platform/format.h"
#include "platform/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CLang lang;
    lang.LoadFromMemory(bytes);
    for (int language = -1; language <= lang.GetLanguageCount(); ++language) {
        lang.SetLanguage(language);
        for (int id : {0, 1, 2, 3, 7, 10, 1002, -1}) lang.GetPhrase(id);
        lang.GetLanguageName(language);
    }
    lang.SetLanguageByNumber(1);
    lang.GetLanguageNumber();

    size_t lines = 0;
    for (const std::string& line : SplitTextLines(bytes)) {
        if (++lines > 64) break;
        Format(line, 42, 2.5, "text", u"wide", 'c', -7);
        Format(line);
    }
    return 0;
}
