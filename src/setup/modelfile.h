// Model files ("kst"): text lines with the receiver and transmitter types, the serial number,
// picture path, description and dynamic data, then the two setup images as hex token records.
// A picture path that its Windows-1252 line cannot hold is also kept whole in a line of its own.
// These are the file halves of the application's Save and Open; the file dialogs and the
// error boxes are the shell's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <functional>

#include "setup/setupfilefault.h"

class CVorlantaApp;

enum class ModelFileStatus {
    Good = 0,
    BadFile = 1,      // a type, serial, picture, dynamic data or token line is wrong
    TypeDiffers = 2,  // the file's receiver type is not the connected receiver's
    CannotOpen = 3,
    CannotWrite = 4,
    CannotRead = 5,  // opened, but reading failed
};

// Writes the working copies to path through a temporary file in the same folder that is
// renamed over the target only when every write succeeded. A description, when given,
// becomes the model's once the file is written. On success the model is open, not
// modified, and the saved copies equal the working copies; on failure the model state and
// the copies are unchanged, the file that was there stays as it was, and fault, when given,
// says why.
ModelFileStatus WriteModelFile(CVorlantaApp& app, const std::string& path, const std::string* description = nullptr,
                               SetupFileFault* fault = nullptr);

// Reads path into the saved copies (and, with apply, into the working copies). The model
// counts as closed from the start; it is open again only on success. Lines longer than
// 65,534 bytes arrive in pieces, each read as a line. Unless Good, fault (when given) says why.
ModelFileStatus ReadModelFile(CVorlantaApp& app, const std::string& path, bool apply, SetupFileFault* fault = nullptr);

// What the shell tells the user when reading or writing the model file at path failed
// (phrases 20105, 20108, 20109, 20110, 20160); rxTypeName names the connected receiver's type.
std::string ModelFileMessage(ModelFileStatus status, const SetupFileFault& fault, const std::string& path,
                             const std::string& rxTypeName, const std::function<std::string(int)>& phrase);

// The first "*.kst" in folder whose serial line carries serial; its path, or empty.
std::string FindModelFileBySerial(const std::string& folder, int64_t serial);

// The description as the file stores it: each UTF-16 unit from 1 to 0xFF as two hex digits;
// a unit above 0xFF (and 0) as "00" and four hex digits, so that it survives the round trip. A
// line break ("\n", or "\r\n") is stored as its codes 0D0A, as model files have it, and 0D0A
// reads back as "\n".
std::string EncodeDescription(std::u16string_view text);
std::u16string DecodeDescription(std::string_view hex);
