// Why a model file or MUX board file could not be used: the system's reason when it could
// not be opened, read or written, else what in it was refused. The pages turn it into the
// user's phrase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

enum class SetupTokenRecordStatus : int;

enum class SetupFileReason {
    None,
    System,        // opening, reading or writing failed: systemError
    NoBoardType,   // no "DevType: " line
    NoRxType,      // no "RxType: " line
    NoTxType,      // no "TxType: " line
    UnknownType,   // a type line names a type not in the tables: name
    TypeDiffers,   // a known type, but not the device's: name
    RecordCut,     // the record on line holds fewer bytes than its Length: have of need
    RecordLength,  // the record's Length is outside its bounds: need
    RecordCrc,     // the record's CRC does not match its bytes
    BadLine,       // the serial, picture or dynamic-data line cannot be read
};

struct SetupFileFault {
    SetupFileFault() = default;
    SetupFileFault(SetupFileReason reason, int systemError = 0, size_t line = 0, size_t have = 0, size_t need = 0,
                   std::string name = {})
        : reason(reason), systemError(systemError), line(line), have(have), need(need), name(std::move(name)) {}

    SetupFileReason reason = SetupFileReason::None;
    int systemError = 0;
    size_t line = 0;  // 1-based, of the line that was refused
    size_t have = 0;  // RecordCut: the bytes the line holds
    size_t need = 0;  // RecordCut, RecordLength: the record's Length
    std::string name;  // UnknownType, TypeDiffers: the type the file names (UTF-8)
    bool cutShort = false;  // System on writing: the file was written in place and may be cut
};

// The fault of a failed replacing write (WriteFileReplacing's error and in-place flag).
inline SetupFileFault FailedWriteFault(int systemError, bool wroteInPlace) {
    SetupFileFault fault(SetupFileReason::System, systemError);
    fault.cutShort = wroteInPlace;
    return fault;
}

// The fault of a token record line (line) that ReadFileTokenRecord refused as BadLength or
// BadCrc: the n bytes read from it in slot.
SetupFileFault TokenRecordFault(const uint8_t* slot, size_t n, bool badCrc, size_t line);

// The reason as the clause that ends a message ("the record on line 7 fails its checksum"):
// the system's text for System, the named type for UnknownType and TypeDiffers, empty for None.
std::string SetupFileReasonText(const SetupFileFault& fault, const std::function<std::string(int)>& phrase);
