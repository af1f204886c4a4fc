/*
 * Writes and reads model files, which are CRLF text lines: type names, serial, picture path,
 * description and both dynamic data blocks as hex, then "RxConfig:" and "TxConfig:" sections of
 * hex token records. WriteModelFile builds the whole text first, snapshots the data it describes,
 * writes it, and only on success marks that snapshot as the saved state. ReadModelFile reads the
 * file twice: the first pass settles both device types and checks them against a connected
 * receiver, then it rewinds and the second pass fills the saved copies and some app fields
 * directly. Working data takes the saved copies only when the read is good and apply is set.
 * ModelFileMessage turns a status and fault into text, and FindModelFileBySerial picks the first
 * ".kst" file, in name order, whose Serial line matches.
 */
#include "setup/modelfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "app/vorlantaapp.h"
#include "platform/filewrite.h"
#include "platform/format.h"
#include "platform/scan.h"
#include "platform/textcodec.h"
#include "platform/trace.h"
#include "setup/defaultsetup.h"
#include "setup/tokens.h"
#include "setup/tokentable.h"

namespace {

// Uppercase digits, so AppendHex writes 0x3C as "3C", high nibble first.
constexpr char kHex[] = "0123456789ABCDEF";

void AppendHex(std::string& out, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0xF];
    }
}

// Returns -1 for anything that is not a hex digit, which ReadHexBytes takes as its stop.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads consecutive pairs of hex digits into out (at most max bytes); returns the count.
size_t ReadHexBytes(std::string_view text, uint8_t* out, size_t max) {
    size_t n = 0;
    // Stops at the first pair holding a non-hex character, at an odd trailing digit, or after max
    // bytes; for example "3C4Z" gives one byte.
    for (size_t i = 0; n < max && i + 1 < text.size(); i += 2) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) break;
        out[n++] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return n;
}

std::string TrimSpace(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsScanSpace(s[b])) ++b;
    while (e > b && IsScanSpace(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// substr clamps to the line's length, so a line shorter than the key compares unequal.
bool StartsWith(std::string_view line, std::string_view key) { return line.substr(0, key.size()) == key; }

// Picture paths from a file name a local file: a path with an optional drive letter. A
// network share ("//host", "\\\\host"), a URL or any other "scheme:" location is dropped, so
// that opening a model never reaches out.
bool IsLocalPath(std::string_view path) {
    if (path.size() >= 2 && (path[0] == '/' || path[0] == '\\') && (path[1] == '/' || path[1] == '\\')) return false;
    const size_t colon = path.find(':');
    if (colon == std::string_view::npos) return true;
    const bool driveLetter = colon == 1 && std::isalpha(static_cast<unsigned char>(path[0]));
    return driveLetter;
}

// The picture path's line holds Windows-1252 between double quotes, as every reader of model
// files takes it. A path it cannot hold (a character outside the code page, a double quote or
// a line break) is written there with '?' in those places, and also whole, as the hex of its
// UTF-8 bytes, in a line of its own that those readers skip.
constexpr std::string_view kImageKey = "Image: \"";
constexpr std::string_view kWholeImageKey = "ImageUtf8: ";

// The '?' replacement runs after the code page conversion, so a quote or line break in the path
// never ends or splits the line.
std::string ImageLineText(std::string_view path) {
    std::string text = Utf8ToCp1252(path);
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '"' || c == '\r' || c == '\n'; }, '?');
    return text;
}

// The round trip differs whenever the conversion lost a character or a '?' replaced one, and that
// is when the extra ImageUtf8 line is written.
bool ImageLineHolds(std::string_view path, std::string_view lineText) { return Cp1252ToUtf8(lineText) == path; }

using LineReader = FileLineReader;

// Progress is only shown when the app has a shell.
void SetProgress(CVorlantaApp& app, int percent) {
    if (app.Shell()) app.Shell()->SetProgress(percent);
}

// Invalid rows are skipped and names are compared trimmed; the first match wins, and -1 means
// none.
template <typename Row, size_t N>
int FindTypeRow(const Row (&rows)[N], std::string_view name) {
    const std::string wanted = TrimSpace(name);
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].Valid && TrimSpace(rows[i].Name) == wanted) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// Each UTF-16 unit from 1 to 0xFF becomes one hex pair; any other unit becomes "00" plus its two
// bytes, high first, so U+20AC gives "0020AC". A lone "\n" gets "0D" before it, so "a\nb" gives
// "610D0A62".
std::string EncodeDescription(std::u16string_view text) {
    std::string out;
    char16_t previous = 0;
    for (char16_t unit : text) {
        if (unit == u'\n' && previous != u'\r') out += "0D";
        previous = unit;
        // A unit of 0 would read as the mark of a wide unit, so it takes the wide form too.
        if (unit != 0 && unit <= 0xFF) {
            const uint8_t b = static_cast<uint8_t>(unit);
            AppendHex(out, &b, 1);
        } else {
            const uint8_t bytes[3] = {0, static_cast<uint8_t>(unit >> 8), static_cast<uint8_t>(unit)};
            AppendHex(out, bytes, 3);
        }
    }
    return out;
}

// Characters that do not start a hex pair are skipped one at a time, so stray spaces do no harm.
std::u16string DecodeDescription(std::string_view hex) {
    std::u16string out;
    size_t i = 0;
    while (i < hex.size()) {
        uint8_t pair = 0;
        if (ReadHexBytes(hex.substr(i), &pair, 1) != 1) {
            ++i;  // no hex value here
            continue;
        }
        i += 2;
        if (pair == 0) {
            uint8_t wide[2];
            // A "00" without four hex digits after it yields nothing, and only the two digits of
            // the mark are consumed.
            if (ReadHexBytes(hex.substr(i), wide, 2) == 2) {
                out += static_cast<char16_t>((wide[0] << 8) | wide[1]);
                i += 4;
            }
            continue;
        }
        // A line break stored as its codes is one line break, as the receiver page's text has it.
        if (pair == 0x0A && !out.empty() && out.back() == u'\r') out.pop_back();
        out += Utf8ToUtf16(Cp1252ToUtf8(std::string(1, static_cast<char>(pair))));
    }
    return out;
}

ModelFileStatus WriteModelFile(CVorlantaApp& app, const std::string& path, const std::string* description,
                               SetupFileFault* fault) {
    // A copy, because the app's description is only replaced once the file is written.
    const std::string described = description ? *description : app.m_strDescription;

    std::string text;
    auto line = [&](const std::string& l) { text += l + "\r\n"; };
    line("RxType: " + Utf8ToCp1252(app.GetRxTypeName(app.m_RxHardwareInfo.DeviceType)));
    line("TxType: " + Utf8ToCp1252(app.GetTxTypeName(app.m_TxHardwareInfo.DeviceType)));
    // The serial is widened to int64_t so that to_string always prints it as a plain signed
    // integer.
    line("Serial: " + std::to_string(static_cast<int64_t>(app.m_RxProductionData.Serial)));
    const std::string imageText = ImageLineText(app.m_strModelImagePath);
    line(std::string(kImageKey) + imageText + "\"");
    if (!ImageLineHolds(app.m_strModelImagePath, imageText)) {
        std::string whole(kWholeImageKey);
        const std::string& path = app.m_strModelImagePath;
        AppendHex(whole, reinterpret_cast<const uint8_t*>(path.data()), path.size());
        line(whole);
    }
    line("Description: " + EncodeDescription(Utf8ToUtf16(described)));
    std::string hex;
    // The struct's raw bytes, two digits each; ReadModelFile refuses a line with fewer than
    // sizeof(DynamicData) bytes.
    AppendHex(hex, reinterpret_cast<const uint8_t*>(&app.m_RxDynamicData), sizeof(DynamicData));
    line("RxDData: " + hex);
    hex.clear();
    AppendHex(hex, reinterpret_cast<const uint8_t*>(&app.m_TxDynamicData), sizeof(DynamicData));
    line("TxDData: " + hex);

    SetProgress(app, 0);
    // Progress runs from 0 up to 99 percent over each section's tokens, for example i = 3 of 4
    // gives 75.
    auto section = [&](const char* header, const std::vector<uint16_t>& ids, const SetupData& image) {
        line(header);
        uint8_t record[kTokenSlotSize];
        for (size_t i = 0; i < ids.size(); ++i) {
            SetProgress(app, static_cast<int>(i * 100 / ids.size()));
            // Each token becomes one line holding the hex of the record's length bytes.
            const size_t length = BuildFileTokenRecord(image, ids[i], record);
            std::string l;
            AppendHex(l, record, length);
            line(l);
        }
    };
    section("RxConfig:", BuildRxTokenList(app.m_RxHardwareInfo), app.m_RxSetupData);
    section("TxConfig:", BuildTxTokenList(app.m_TxHardwareInfo), app.m_TxSetupData);

    // What the file holds: a wait for a slow pipe lets the window's events in, and a device
    // read meanwhile may change the working data.
    const auto written = std::make_unique<const std::tuple<DynamicData, DynamicData, SetupData, SetupData>>(
        app.m_RxDynamicData, app.m_TxDynamicData, app.m_RxSetupData, app.m_TxSetupData);
    // Written beside the target and renamed over it, so that a failed write never destroys
    // the file that was there; only a file its folder takes no new one beside is written in
    // place, and the message then says it may be cut.
    int error = 0;
    // WriteFileReplacing reports whether it had to write in place, and FailedWriteFault uses that
    // to pick the message.
    bool inPlace = false;
    const bool ok = WriteFileReplacing(path, text, &error, &inPlace);
    SetProgress(app, 0);
    // The fault is cleared on success, so callers can pass one in without resetting it.
    if (fault) *fault = ok ? SetupFileFault{} : FailedWriteFault(error, inPlace);
    if (!ok) return ModelFileStatus::CannotWrite;

    app.m_strDescription = described;
    app.m_bModelOpen = 1;
    app.m_bModified = 0;
    // The saved copies come from the snapshot, not the live data, so a device read during the
    // write cannot mark unwritten data as saved.
    std::tie(app.m_RxDynamicDataSaved, app.m_TxDynamicDataSaved, app.m_RxSetupDataSaved, app.m_TxSetupDataSaved) =
        *written;
    app.UpdateTitle();
    return ModelFileStatus::Good;
}

namespace {

// An empty line counts as blank, since all_of holds over no characters.
bool IsBlank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return IsScanSpace(c); });
}

}  // namespace

ModelFileStatus ReadModelFile(CVorlantaApp& app, const std::string& path, bool apply, SetupFileFault* faultOut) {
    // Cleared before anything is read, so a failed read leaves no model marked open.
    app.m_bModelOpen = 0;
    app.m_bModified = 0;
    app.UpdateTitle();
    SetupFileFault fault;
    LineReader file(path);
    if (!file.IsOpen()) {
        app.UpdateTitle();
        if (faultOut) *faultOut = {SetupFileReason::System, file.Error()};
        return ModelFileStatus::CannotOpen;
    }
    // The saved copies start from defaults, so a token the file lacks keeps its default value.
    app.m_RxSetupDataSaved = DefSetupdata();
    app.m_TxSetupDataSaved = DefSetupdata();
    app.m_RxDynamicDataSaved = DefaultDynamicData();
    app.m_TxDynamicDataSaved = DefaultDynamicData();
    SetProgress(app, 0);
    ModelFileStatus status = ModelFileStatus::Good;
    std::string l;
    size_t bytes = 0;

    // Pass 1: the types.
    size_t totalBytes = 0;
    size_t lineNumber = 0;
    bool rxSeen = false, txSeen = false;
    // A type line naming no known type.
    auto unknownType = [&](std::string_view name) {
        status = ModelFileStatus::BadFile;
        fault = {SetupFileReason::UnknownType, 0, lineNumber};
        fault.name = TrimSpace(Cp1252ToUtf8(name));
    };
    while (status == ModelFileStatus::Good && file.Next(l, bytes)) {
        totalBytes += bytes;
        ++lineNumber;
        if (StartsWith(l, "RxType: ")) {
            const int row = FindTypeRow(app.m_RxTypes, Cp1252ToUtf8(l.substr(8)));
            if (row < 0) {
                unknownType(std::string_view(l).substr(8));
                break;
            }
            rxSeen = true;
            const HardwareInfo& hw = app.m_RxTypes[row].Hardware;
            // With a receiver connected, the file's type must match it or reading stops with
            // TypeDiffers; otherwise the file's type and hardware info are adopted.
            if (app.m_bRxConnected) {
                if (app.m_RxHardwareInfo.DeviceType != hw.DeviceType) {
                    status = ModelFileStatus::TypeDiffers;
                    fault = {SetupFileReason::TypeDiffers, 0, lineNumber};
                    fault.name = TrimSpace(app.m_RxTypes[row].Name);
                }
            } else {
                app.m_pRxType = &app.m_RxTypes[row];
                app.m_RxHardwareInfo = hw;
                app.UpdateRxHardwareFlags();
            }
        } else if (StartsWith(l, "TxType: ")) {
            const int row = FindTypeRow(app.m_TxTypes, Cp1252ToUtf8(l.substr(8)));
            if (row < 0) {
                unknownType(std::string_view(l).substr(8));
                break;
            }
            txSeen = true;
            // Only the transmitter's device type is taken, and only when none is connected; a
            // differing connected transmitter is not reported.
            if (!app.m_bTxConnected) app.m_TxHardwareInfo.DeviceType = app.m_TxTypes[row].Hardware.DeviceType;
        }
    }
    if (status == ModelFileStatus::Good && file.Error()) {
        status = ModelFileStatus::CannotRead;
        fault = {SetupFileReason::System, file.Error()};
    }
    // Both types are required; when neither is present, NoRxType is reported.
    if (status == ModelFileStatus::Good && (!rxSeen || !txSeen)) {
        status = ModelFileStatus::BadFile;
        fault = {rxSeen ? SetupFileReason::NoTxType : SetupFileReason::NoRxType};
    }
    // The second pass needs the file from its start, so a failed rewind ends the read.
    if (status == ModelFileStatus::Good && !file.Rewind()) {
        status = ModelFileStatus::CannotRead;
        fault = {SetupFileReason::System, file.Error()};
    }

    // Pass 2: the contents.
    SetupData* section = nullptr;
    // Both forms of the picture path are kept until the end, since the whole path counts only when
    // it matches the Image line.
    std::optional<std::string> imageText, wholeImage;
    size_t bytesSoFar = 0;
    lineNumber = 0;
    auto badLine = [&] {
        status = ModelFileStatus::BadFile;
        fault = {SetupFileReason::BadLine, 0, lineNumber};
    };
    while (status == ModelFileStatus::Good && file.Next(l, bytes)) {
        bytesSoFar += bytes;
        ++lineNumber;
        // Progress goes by bytes read against the first pass's total, and is skipped for an empty
        // file to avoid dividing by zero.
        if (totalBytes) SetProgress(app, static_cast<int>(bytesSoFar * 100 / totalBytes));
        // A serial that is not a number makes the file bad; a valid one is ignored while a
        // receiver is connected.
        if (StartsWith(l, "Serial: ")) {
            TextScanner scan(std::string_view(l).substr(8));
            int64_t serial = 0;
            if (!scan.Int(serial)) badLine();
            else if (!app.m_bRxConnected) app.m_RxProductionData.Serial = serial;
        } else if (StartsWith(l, kImageKey)) {
            // The path ends at the first quote after the key; any text after it is ignored.
            const size_t close = l.find('"', kImageKey.size());
            if (close == std::string::npos) {
                badLine();
            } else {
                imageText = l.substr(kImageKey.size(), close - kImageKey.size());
                const std::string picture = Cp1252ToUtf8(*imageText);
                // A path that is not local is cleared, so no earlier picture stays in place.
                app.m_strModelImagePath = IsLocalPath(picture) ? picture : std::string();
            }
        } else if (StartsWith(l, kWholeImageKey)) {
            // A line that is not whole hex is not the path: the Image line stands.
            const std::string hexText = TrimSpace(std::string_view(l).substr(kWholeImageKey.size()));
            // The line counts only with an even digit count and every pair hex; otherwise it is
            // ignored without a fault.
            std::string path(hexText.size() / 2, '\0');
            if (hexText.size() % 2 == 0 &&
                ReadHexBytes(hexText, reinterpret_cast<uint8_t*>(path.data()), path.size()) == path.size())
                wholeImage = std::move(path);
        } else if (StartsWith(l, "Description: ")) {
            // 13 is the length of "Description: ".
            app.m_strDescription = Utf16ToUtf8(DecodeDescription(std::string_view(l).substr(13)));
        } else if (StartsWith(l, "RxDData: ") || StartsWith(l, "TxDData: ")) {
            uint8_t data[sizeof(DynamicData)];
            // Exactly sizeof(DynamicData) bytes must parse; hex beyond that is ignored, and the
            // first letter picks the receiver or transmitter copy.
            if (ReadHexBytes(std::string_view(l).substr(9), data, sizeof data) != sizeof data) {
                badLine();
            } else {
                std::memcpy(l[0] == 'R' ? &app.m_RxDynamicDataSaved : &app.m_TxDynamicDataSaved, data, sizeof data);
            }
        } else if (l == "RxConfig:") {
            // Token lines before any section header are ignored, since section is still null.
            section = &app.m_RxSetupDataSaved;
        } else if (l == "TxConfig:") {
            section = &app.m_TxSetupDataSaved;
        } else if (section && !IsBlank(l)) {
            // The record's Length must cover the token and stay within the slot and the line.
            uint8_t slot[kTokenSlotSize] = {};
            // The slot is zeroed and n counts the bytes parsed up to the first non-hex pair.
            const size_t n = ReadHexBytes(l, slot, sizeof slot);
            const TokenRecordStatus rec = ReadFileTokenRecord(slot, n, *section);
            // Only a bad length or CRC stops the read; any other status leaves the line without
            // effect.
            if (rec == TokenRecordStatus::BadLength || rec == TokenRecordStatus::BadCrc) {
                status = ModelFileStatus::BadFile;
                fault = TokenRecordFault(slot, n, rec == TokenRecordStatus::BadCrc, lineNumber);
            } else if (rec == TokenRecordStatus::Placed) {
                // The token id is little-endian in bytes 2 and 3: 0x34 and 0x12 give 0x1234.
                const SetupTokenDescriptor* row = FindSetupToken(static_cast<uint16_t>(slot[2] | (slot[3] << 8)));
                Trace("got token 0x%04x, offset=0x%04x, size=%i\n", row->Id, row->Offset, row->Size);
            }
        }
    }

    // The whole path counts only beside the Image line it was written with: a program that
    // knows only that line may have changed it since.
    if (wholeImage && imageText && ImageLineText(*wholeImage) == *imageText)
        app.m_strModelImagePath = IsLocalPath(*wholeImage) ? *wholeImage : std::string();

    // A read error in the second pass replaces Good, but never an earlier fault.
    if (status == ModelFileStatus::Good && file.Error()) {
        status = ModelFileStatus::CannotRead;
        fault = {SetupFileReason::System, file.Error()};
    }
    // Status and fault are decided by now, so on a fault the caller gets the first one recorded.
    if (faultOut) *faultOut = status == ModelFileStatus::Good ? SetupFileFault{} : fault;
    if (status == ModelFileStatus::Good) {
        app.m_bModelOpen = 1;
        app.m_bModified = 0;
        // Without apply only the saved copies and the fields set directly from the file's lines
        // change; the working data stays as it was.
        if (apply) {
            app.m_RxDynamicData = app.m_RxDynamicDataSaved;
            app.m_TxDynamicData = app.m_TxDynamicDataSaved;
            app.m_RxSetupData = app.m_RxSetupDataSaved;
            app.m_TxSetupData = app.m_TxSetupDataSaved;
            app.UpdateRxHardwareFlags();
        }
    }
    SetProgress(app, 0);
    app.UpdateTitle();
    return status;
}

// Each failure status has its own phrase, filled with the path and reason; BadFile falls through
// to phrase 20109. TypeDiffers shows the file's type name and the given receiver type name instead
// of a reason.
std::string ModelFileMessage(ModelFileStatus status, const SetupFileFault& fault, const std::string& path,
                             const std::string& rxTypeName, const std::function<std::string(int)>& phrase) {
    const std::string reason = SetupFileReasonText(fault, phrase);
    switch (status) {
    case ModelFileStatus::Good: return {};
    case ModelFileStatus::CannotOpen: return Format(phrase(20108), path, reason);
    case ModelFileStatus::CannotRead: return Format(phrase(20160), path, reason);
    case ModelFileStatus::CannotWrite: return Format(phrase(fault.cutShort ? 56100 : 20105), path, reason);
    case ModelFileStatus::TypeDiffers: return Format(phrase(20110), path, fault.name, rxTypeName);
    case ModelFileStatus::BadFile: break;
    }
    return Format(phrase(20109), path, reason);
}

// An empty folder means the current directory, and iteration errors go to ec, so an unreadable
// folder simply yields no file.
std::string FindModelFileBySerial(const std::string& folder, int64_t serial) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
        if (entry.is_regular_file(ec) && entry.path().extension() == ".kst") files.push_back(entry.path());
    }
    // Sorting makes the result the first match in name order, not in directory order.
    std::sort(files.begin(), files.end());
    const std::string wanted = "Serial: " + std::to_string(serial);
    for (const auto& path : files) {
        LineReader file(path.string());
        std::string l;
        size_t bytes = 0;
        while (file.IsOpen() && file.Next(l, bytes)) {
            // Only each file's first Serial line is checked, and the whole line must match, so
            // trailing spaces fail.
            if (StartsWith(l, "Serial: ")) {
                if (l == wanted) return path.string();
                break;
            }
        }
    }
    return std::string();
}

// The model path is changed only when a file was found.
bool CVorlantaApp::FindModelFileBySerial(int64_t serial) {
    std::string found = ::FindModelFileBySerial(m_strConfigPath, serial);
    if (found.empty()) return false;
    m_strModelPath = std::move(found);
    return true;
}
