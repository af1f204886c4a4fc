// "Layout.xml" options: any bytes, read as the program reads the file, give a store, type
// tables and program options without reading or writing out of range.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/lang.h"
#include "app/optionsstore.h"
#include "app/programoptions.h"
#include "platform/textcodec.h"
#include "setup/devicetypes.h"

namespace {

void ReadAll(const void* data, size_t size, const CLang& lang) {
    COptionsStore options;
    options.LoadFromMemory(data, size, "options");
    DeviceTypeTables types;
    types.LoadDeviceTypes(options);
    ProgramOptions program;
    LoadProgramOptions(options, lang, 0x00F0F0F0, program);
    for (unsigned row : {0x400u, 0x500u, 0xEB0u}) {
        int32_t v;
        options.GetInt(MeasValueOptionKey(row, "name"), v);
    }
    // The type parsers also get every value, whatever its key.
    for (const OptionEntry& e : options.Entries()) {
        RxTypeRecord rx;
        DeviceTypeTables::ParseRxTypeOptions(&rx, e.value);
        TxTypeRecord tx;
        DeviceTypeTables::ParseTxTypeOptions(&tx, e.value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CLang lang;
    lang.LoadFromMemory("[LANGUAGES]\n1=English\n2=German\n");
    // As the file is: bytes taken as UTF-16LE.
    ReadAll(data, size, lang);
    // The same bytes as UTF-8 text turned into UTF-16, so that mutations reach the XML.
    const std::u16string text = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    ReadAll(text.data(), text.size() * sizeof(char16_t), lang);
    return 0;
}
