// MUX board files ("mux"): the board's device type and serial number, then its MUX setup
// tokens as hex records, one line each. Text with CR LF line ends; LF alone is read too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "setup/setupfilefault.h"

struct AccessoryTypeRecord;
struct SetupData;

enum class MuxFileStatus {
    Good = 0,
    BadFile = 1,      // no known type named, a record's CRC or Length wrong
    TypeDiffers = 2,  // a known type, but not the board's
    CannotOpen = 3,
    CannotWrite = 4,
    CannotRead = 5,  // opened, but reading failed
};

using MuxFileProgress = std::function<void(int percent)>;

// Writes the tokens of image, typeName (UTF-8, stored in Windows-1252) and serial to path.
// A failed write leaves the file that was there as it was; fault, when given, says why.
MuxFileStatus WriteMuxFile(const std::string& path, const std::string& typeName, int64_t serial,
                           const SetupData& image, const MuxFileProgress& progress = {},
                           SetupFileFault* fault = nullptr);

// Reads path against the board's device type. On Good, out = the default image with the
// file's tokens laid over it; on any other status out is unchanged and fault, when given,
// says why.
MuxFileStatus ReadMuxFile(const std::string& path, const AccessoryTypeRecord* types, size_t typeCount,
                          uint16_t boardType, SetupData& out, const MuxFileProgress& progress = {},
                          SetupFileFault* fault = nullptr);

// What the page tells the user when reading or writing the file at path failed (phrases
// 20105, 20159, 20160, 130082, 130083); boardTypeName names the shown board's type.
std::string MuxFileMessage(MuxFileStatus status, const SetupFileFault& fault, const std::string& path,
                           const std::string& boardTypeName, const std::function<std::string(int)>& phrase);
