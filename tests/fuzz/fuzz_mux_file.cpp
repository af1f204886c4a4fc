// MUX board files: whatever the bytes, reading gives a status, leaves the image untouched
// unless the file is good, and a good file written again reads back to the same image.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "fuzzfolder.h"
#include "pages/device/muxfile.h"
#include "setup/devicetypes.h"
#include "setup/setupdata.h"

namespace {

std::string FileText(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AccessoryTypeRecord types[5];
    static const bool once = [] {
        types[0].Name = "MUX sensor board";
        types[0].Valid = 1;
        types[0].Hardware.DeviceType = 0x300A;
        types[1].Name = "MUX cell monitor";
        types[1].Valid = 1;
        types[1].Hardware.DeviceType = 0x3014;
        return true;
    }();
    (void)once;
    static const std::string path = FuzzFolder::File("board.mux"), again = FuzzFolder::File("again.mux");
    if (!FuzzFolder::Write(path, data, size)) return 0;
    auto image = std::make_unique<SetupData>();
    std::memset(image.get(), 0x5A, sizeof(SetupData));
    const auto before = std::make_unique<SetupData>(*image);
    const MuxFileStatus status = ReadMuxFile(path, types, 5, 0x300A, *image);
    if (status != MuxFileStatus::Good) {
        if (std::memcmp(image.get(), before.get(), sizeof(SetupData)) != 0) __builtin_trap();
        return 0;
    }
    if (WriteMuxFile(again, "MUX sensor board", 1, *image) != MuxFileStatus::Good) return 0;
    // The file holds the MUX tokens only: written again from what it reads, it is the same.
    static const std::string third = FuzzFolder::File("third.mux");
    auto read = std::make_unique<SetupData>();
    if (ReadMuxFile(again, types, 5, 0x300A, *read) != MuxFileStatus::Good) __builtin_trap();
    if (WriteMuxFile(third, "MUX sensor board", 1, *read) != MuxFileStatus::Good) return 0;
    if (FileText(again) != FileText(third)) __builtin_trap();
    return 0;
}
