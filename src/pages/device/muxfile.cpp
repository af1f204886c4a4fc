/*
 * Writes and reads the MUX board file, and turns a failed read or write into the page's message.
 * WriteMuxFile builds the whole text in memory: the type and serial header, the "Config:" line,
 * then one line of uppercase hex per token record. It then hands the text to WriteFileReplacing in
 * one call. ReadMuxFile reads the file twice. The first pass finds and checks the type line and
 * totals the bytes; the second rewinds and lays each record over a copy of the default image, so
 * the caller's image changes only when every record was read.
 */
#include "pages/device/muxfile.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "link/muxpccomm.h"
#include "platform/filewrite.h"
#include "platform/format.h"
#include "platform/scan.h"
#include "platform/textcodec.h"
#include "platform/trace.h"
#include "setup/defaultsetup.h"
#include "setup/devicetypes.h"
#include "setup/setupdata.h"
#include "setup/tokens.h"
#include "setup/tokentable.h"

namespace {

constexpr uint16_t kFileReserved = 0xCCCC;
constexpr char kHex[] = "0123456789ABCDEF";

// Strips blanks, as IsScanSpace judges them, from both ends; an all-blank line becomes empty,
// which is what IsBlank tests.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsScanSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsScanSpace(s.back())) s.remove_suffix(1);
    return s;
}

// substr clips to the line's length, so a line shorter than key compares unequal.
bool StartsWith(std::string_view line, std::string_view key) { return line.substr(0, key.size()) == key; }

// One hex digit of either case, or -1 for any other character, which ReadRecordBytes takes as no
// byte starting there.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A record line: at each position a hex number of one or two digits (blanks before it
// skipped) is the next byte and the reading moves two characters on; elsewhere one.
size_t ReadRecordBytes(std::string_view line, uint8_t* out, size_t max) {
    size_t n = 0;
    size_t i = 0;
    // Stops at max bytes or at the line's end, so extra digits are dropped. Example: "A5 3" gives
    // 0xA5 from position 0; from position 2 the blank is skipped and the lone 3 gives 0x03, so n =
    // 2.
    while (n < max && i < line.size()) {
        size_t j = i;
        while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
        const int hi = j < line.size() ? HexDigit(line[j]) : -1;
        if (hi < 0) {
            // A character that starts no hex number is passed over one at a time.
            ++i;
            continue;
        }
        const int lo = j + 1 < line.size() ? HexDigit(line[j + 1]) : -1;
        out[n++] = static_cast<uint8_t>(lo < 0 ? hi : hi * 16 + lo);
        i += 2;
    }
    return n;
}

bool IsBlank(std::string_view line) { return Trim(line).empty(); }

}  // namespace

MuxFileStatus WriteMuxFile(const std::string& path, const std::string& typeName, int64_t serial,
                           const SetupData& image, const MuxFileProgress& progress, SetupFileFault* fault) {
    auto report = [&](int percent) {
        if (progress) progress(percent);
    };
    report(0);
    std::string text;
    // The name is stored in Windows-1252; ReadMuxFile converts it back with Cp1252ToUtf8 before
    // comparing names.
    text += "DevType: " + Utf8ToCp1252(typeName) + "\r\n";
    text += "Serial: " + std::to_string(serial) + "\r\n";
    text += "Config:\r\n";
    const std::vector<uint16_t> ids = CMUXPCComm::BuildTokenList(nullptr);
    uint8_t record[kTokenSlotSize];
    for (size_t i = 0; i < ids.size(); ++i) {
        // Progress runs from 0 to just below 100: with 200 ids, the record at i = 50 reports 25.
        report(static_cast<int>(i * 100 / ids.size()));
        const size_t length = BuildFileTokenRecord(image, ids[i], record, kFileReserved);
        for (size_t b = 0; b < length; ++b) {
            // Each byte becomes two uppercase digits, high nibble first, so 0x3C is written as
            // "3C", which ReadRecordBytes reads back as one byte.
            text += kHex[record[b] >> 4];
            text += kHex[record[b] & 0xF];
        }
        text += "\r\n";
    }
    int error = 0;
    bool inPlace = false;
    const bool ok = WriteFileReplacing(path, text, &error, &inPlace);
    report(0);
    // On success a given fault is reset to empty, so no fault from an earlier call is left in it.
    if (fault) *fault = ok ? SetupFileFault{} : FailedWriteFault(error, inPlace);
    return ok ? MuxFileStatus::Good : MuxFileStatus::CannotWrite;
}

MuxFileStatus ReadMuxFile(const std::string& path, const AccessoryTypeRecord* types, size_t typeCount,
                          uint16_t boardType, SetupData& out, const MuxFileProgress& progress,
                          SetupFileFault* faultOut) {
    auto report = [&](int percent) {
        if (progress) progress(percent);
    };
    SetupFileFault fault;
    // Every return goes through done, so faultOut is cleared on Good and otherwise gets the fault
    // set last.
    auto done = [&](MuxFileStatus status) {
        if (faultOut) *faultOut = status == MuxFileStatus::Good ? SetupFileFault{} : fault;
        return status;
    };
    FileLineReader file(path);
    if (!file.IsOpen()) {
        fault = {SetupFileReason::System, file.Error()};
        return done(MuxFileStatus::CannotOpen);
    }
    report(0);
    std::string line;
    size_t bytes = 0;

    // Pass 1: the type.
    MuxFileStatus status = MuxFileStatus::Good;
    bool known = false;
    size_t totalBytes = 0;
    size_t lineNumber = 0;
    // While status stays Good the loop goes on past a matching line, so a later "DevType: " line
    // is checked too. The loop also totals the bytes that drive pass 2's progress.
    while (status == MuxFileStatus::Good && file.Next(line, bytes)) {
        totalBytes += bytes;
        ++lineNumber;
        if (!StartsWith(line, "DevType: ")) continue;
        // A type line counts as BadFile with UnknownType until a valid entry of types with the
        // same trimmed name turns up.
        status = MuxFileStatus::BadFile;
        // substr(8) keeps the blank after the colon, which Trim removes along with any trailing
        // blanks.
        const std::string name = Cp1252ToUtf8(Trim(std::string_view(line).substr(8)));
        fault = {SetupFileReason::UnknownType, 0, lineNumber};
        fault.name = name;
        for (size_t t = 0; t < typeCount; ++t) {
            if (!types[t].Valid || Trim(types[t].Name) != name) continue;
            known = true;
            status = types[t].Hardware.DeviceType == boardType ? MuxFileStatus::Good : MuxFileStatus::TypeDiffers;
            // On a match the reason is TypeDiffers even when the types agree; it reaches the
            // caller only if status is not Good.
            fault.reason = SetupFileReason::TypeDiffers;
            break;
        }
    }
    if (file.Error()) {
        fault = {SetupFileReason::System, file.Error()};
        return done(MuxFileStatus::CannotRead);
    }
    // A file with no "DevType: " line ends pass 1 Good but unknown, and is refused as NoBoardType.
    if (!known && status == MuxFileStatus::Good) {
        status = MuxFileStatus::BadFile;
        fault = {SetupFileReason::NoBoardType};
    }
    if (status != MuxFileStatus::Good) {
        report(0);
        return done(status);
    }
    if (!file.Rewind()) {
        fault = {SetupFileReason::System, file.Error()};
        return done(MuxFileStatus::CannotRead);
    }

    // Pass 2: the records, laid over the default image; tokens the file lacks keep defaults.
    auto image = std::make_unique<SetupData>(DefSetupdata());
    bool inRecords = false;
    size_t readBytes = 0;
    lineNumber = 0;
    while (status == MuxFileStatus::Good && file.Next(line, bytes)) {
        readBytes += bytes;
        ++lineNumber;
        // A percentage of pass 1's byte total: 500 of 2000 bytes reports 25. An empty file skips
        // the report rather than divide by zero.
        if (totalBytes) report(static_cast<int>(readBytes * 100 / totalBytes));
        if (!inRecords) {
            // Lines before the exact "Config:" line are header; the type line was already handled
            // in pass 1.
            if (StartsWith(line, "Serial: ")) continue;
            if (line == "Config:") inRecords = true;
            continue;
        }
        if (IsBlank(line)) continue;
        uint8_t slot[kTokenSlotSize] = {};
        const size_t n = ReadRecordBytes(line, slot, sizeof slot);
        // Only BadLength and BadCrc stop the read; any other result moves on to the next line.
        const TokenRecordStatus record = ReadFileTokenRecord(slot, n, *image);
        if (record == TokenRecordStatus::BadLength || record == TokenRecordStatus::BadCrc) {
            status = MuxFileStatus::BadFile;
            fault = TokenRecordFault(slot, n, record == TokenRecordStatus::BadCrc, lineNumber);
        } else if (record == TokenRecordStatus::Placed) {
            // The token id is the little-endian pair at slot[2] and slot[3]: 0x34 then 0x12 gives
            // 0x1234.
            const SetupTokenDescriptor* row = FindSetupToken(static_cast<uint16_t>(slot[2] | (slot[3] << 8)));
            Trace("got token 0x%04x, offset=0x%04x, size=%i\n", row->Id, row->Offset, row->Size);
        }
    }
    // A read error only replaces a Good status, so a bad record's fault is not overwritten.
    if (status == MuxFileStatus::Good && file.Error()) {
        status = MuxFileStatus::CannotRead;
        fault = {SetupFileReason::System, file.Error()};
    }
    if (status == MuxFileStatus::Good) out = *image;
    report(0);
    return done(status);
}

std::string MuxFileMessage(MuxFileStatus status, const SetupFileFault& fault, const std::string& path,
                           const std::string& boardTypeName, const std::function<std::string(int)>& phrase) {
    const std::string reason = SetupFileReasonText(fault, phrase);
    switch (status) {
    case MuxFileStatus::Good: return {};
    case MuxFileStatus::CannotOpen: return Format(phrase(20159), path, reason);
    case MuxFileStatus::CannotRead: return Format(phrase(20160), path, reason);
    // A write cut short picks phrase 56100 instead of 20105.
    case MuxFileStatus::CannotWrite: return Format(phrase(fault.cutShort ? 56100 : 20105), path, reason);
    // The type named in the file, kept in fault.name by pass 1, is shown beside the board's own
    // type name, with no reason text.
    case MuxFileStatus::TypeDiffers: return Format(phrase(130083), path, fault.name, boardTypeName);
    case MuxFileStatus::BadFile: break;
    }
    // BadFile, and any status value the switch does not name, use phrase 130082.
    return Format(phrase(130082), path, reason);
}
