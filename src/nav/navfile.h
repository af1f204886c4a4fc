// The navigation file ("nav"): the raw stream of the device's log packets, first the header
// packets that describe the receiver, then the packets of every logged second. The log
// header keeps those header packets and the setup tokens while a log is shown; its file
// operations read and write the sample list in every supported format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "setup/tokens.h"

class NavByteSource;
class NavOutFile;
class NavSampleList;
class NavValueText;
struct HardwareInfo;
struct NavExportSettings;

constexpr size_t kHeaderPacketSize = 118;  // the largest header packet kept
constexpr size_t kMaxLogTokens = 1000;
constexpr size_t kLegacyRecordSize = 1333;
constexpr size_t kLegacyHeaderSize = 4484;

// One header section: the packet as in the file, from its type word on. A section filled
// from a live device carries its record from byte 8 like one read from a file. The writer
// sets the type word itself, and a length outside 8..118 (10..118 for SetupData) becomes
// the length of the section's record from byte 8.
struct HeaderPacket {
    uint8_t Present;
    uint8_t Data[kHeaderPacketSize];
};

enum class NavFileStatus {
    Ok,
    Truncated,         // the read stopped early (cut, damaged or unknown data); what came before is kept
    OpenFailed,        // the file could not be opened for reading
    CreateFailed,      // the file could not be created
    WriteFailed,       // a write or the close failed
    CutShort,          // a write to a file written in place failed: what it held may be cut
    ReadFailed,        // reading failed for another reason than the end of the file
    Damaged,           // stopped before any whole sample: nothing was loaded
    UnknownExtension,  // nothing to read or write in that format
};

// Phrase of the message for a failed file operation (0 for Ok), and its caption.
int NavFileStatusPhrase(NavFileStatus status);
constexpr int kNavFileErrorCaption = 1002;
constexpr int kNavSkippedPointsPhrase = 20156;
constexpr int kNavSkippedPointPhrase = 20157;  // the same for one point
constexpr int kNavHeaderOnlyPhrase = 20158;    // Truncated with header sections and no samples
constexpr int kNavOpenFailedPhrase = 20159;    // OpenFailed with the file's name and the system's reason
constexpr int kNavReadFailedPhrase = 20160;    // ReadFailed the same way
constexpr int kNavNoTrackPointsPhrase = 20161;  // a GPX file without a track point
constexpr int kNavCreateFailedPhrase = 20162;   // CreateFailed: an export's file
constexpr int kNavWriteFailedReasonPhrase = 20163;   // WriteFailed with the system's reason
constexpr int kNavCreateFailedReasonPhrase = 20164;  // CreateFailed with the system's reason
constexpr int kNavKeptPhrase = 20165;  // CreateFailed or WriteFailed over a file that is kept, with the reason
constexpr int kNavCutShortPhrase = 56100;  // CutShort, and the same of other files, with the reason

// Why a navigation-file read stopped (the codes the header dump writes).
enum NavReadStopCode : int {
    kStopEndOfFile = 1,
    kStopLegacyLog = 2,
    kStopHeaderHead = 3,
    kStopHeaderBody = 4,
    kStopTokenHead = 5,
    kStopTokenBody = 6,
    kStopTxPacket = 7,
    kStopRxPacket = 8,
    kStopScuHead = 9,
    kStopScuBody = 10,
    kStopEventHead = 11,
    kStopEventBody = 12,
    kStopUnknownType = 13,
};

// Ok, Truncated or ReadFailed.
struct NavReadStop {
    int code = kStopEndOfFile;
    uint64_t position = 0;  // of the type word that stopped the read (code 13)
    uint64_t offset = 0;    // where an early stop happened: the start of the piece that was incomplete
    NavFileStatus status = NavFileStatus::Ok;
    size_t sections = 0;  // header sections read whole
};

// The outcome of reading a log.
struct NavLoadResult {
    NavFileStatus status = NavFileStatus::Ok;
    uint64_t stopOffset = 0;   // Truncated or Damaged: the byte where reading stopped
    size_t skippedPoints = 0;  // GPX track points whose values were refused
    bool noSamples = false;    // Truncated before any whole sample: only header sections were read
    bool noTrackPoints = false;  // a GPX file read whole that holds no track point
    int systemError = 0;         // OpenFailed or ReadFailed: the system's error number
    bool loaded = false;         // samples or header sections of the file were taken
};

// What to tell the user about a read of the file at path, in the phrases that phrase gives;
// empty for a complete read with nothing skipped.
std::string NavLoadMessage(const NavLoadResult& result, const std::string& path,
                           const std::function<std::string(int)>& phrase);

// What to tell the user about a failed export to the file at path, with the system's reason
// when systemError is not 0. kept: a file of that name was there before, and a failed export
// leaves it as it was (CutShort says it may be cut).
std::string NavStoreMessage(NavFileStatus status, const std::string& path,
                            const std::function<std::string(int)>& phrase, int systemError = 0, bool kept = false);

// The end of a writer: the file's create failure, or its close, as the status; the system's
// reason of a failure goes to systemError when given.
NavFileStatus NavCreateFailed(const NavOutFile& out, int* systemError);
NavFileStatus NavFinish(NavOutFile& out, int* systemError);

struct NavReadOptions {
    // Option "enablewritelogheaderinfo_value": write the header text dump while reading.
    bool writeHeaderDump = false;
    // Folder of the dump; the current directory by default.
    std::string dumpFolder = ".";
    // Hardware templates of the valid receiver type rows, in table order.
    std::vector<const HardwareInfo*> receiverTypes;
    // Bytes read so far of the file's size, at most every progressIntervalMs while reading
    // and once at the end; none when empty.
    std::function<void(uint64_t read, uint64_t size)> progress;
    uint64_t progressIntervalMs = 100;
};

class NavLogHeader {
public:
    NavLogHeader();

    // Clears the six Present flags (the page's Open does so before a file is read).
    void ClearPresent();
    // Token records that the SetupData section names and the header holds; 0 without it.
    size_t TokenCount() const;
    // The section of a header packet type (32..37), else null.
    HeaderPacket* Section(uint16_t type);
    const HeaderPacket* Section(uint16_t type) const;

    // The log's label for the value when its row has a name token and the log a SetupData
    // section with that label, else the short or long phrase.
    void GetValueName(std::string& out, int index, bool bShort, const NavValueText& texts) const;
    // The name as shown: a label from the log combined with the row's number through the
    // checked formatter, else the default name of texts.
    std::string GetDisplayName(int index, bool bShort, const NavValueText& texts) const;

    // Reads a "nav" or "gpx" file (extension case ignored) and, for "nav", its header. Without
    // append the list is emptied first, then the file's samples follow; the extremes are
    // recomputed and the listener told. A read that stops early (Truncated) keeps the samples
    // and header sections before the stop, also when only header sections came before it
    // (noSamples). A file that cannot be opened or read, or that stops before anything whole
    // (Damaged), leaves the list and the header as they were.
    NavLoadResult LoadFile(const std::string& path, const std::string& extension, bool append, NavSampleList& list,
                           const NavReadOptions& options);
    // Writes the whole list as "nav", "gpx", "kml", "csv" or "igc" (case ignored). The
    // settings are those the user confirmed: the file is created only here. The file replaces
    // one of that name whole, or not at all: a failed create or write leaves what was there as
    // it was and gives the system's reason in systemError when given. Only a file whose folder
    // takes no new file is written in place; a failed write there is CutShort.
    NavFileStatus StoreFile(const std::string& path, const std::string& extension, const NavSampleList& list,
                            const NavExportSettings& settings, const NavValueText& texts,
                            int* systemError = nullptr) const;

    // Reads an older-layout log from the beginning of the source and appends its records; a
    // short or unmarked record ends it (Truncated, at that record).
    NavLoadResult LoadLegacyLog(NavByteSource& file, NavSampleList& list) const;
    // The receiver type whose template matches the log's device (the last matching row).
    void FindTypeHardware(const std::vector<const HardwareInfo*>& receiverTypes);

    HeaderPacket Versions;
    HeaderPacket Hardwaredata;
    HeaderPacket ProductionData;
    HeaderPacket DynamicData;
    HeaderPacket UpTime;
    HeaderPacket SetupData;  // bytes 8..9: the number of token records of the log
    SetupToken Tokens[kMaxLogTokens];
    const HardwareInfo* TypeHardware = nullptr;
};

// Reads a navigation file's packets into the header and appends its samples to list (a list
// of its own, so that a failed read can be thrown away). dump, when open, gets the header
// text dump. The whole file is read as an older-layout log when its marker words turn up.
NavReadStop ReadNavStream(NavByteSource& in, NavLogHeader& header, NavSampleList& list, NavOutFile* dump);
// Reads a GPX 1.0 or 1.1 track as XML, its elements unprefixed or with a prefix bound to a GPX
// namespace. A point without a readable position, with a time that cannot be read, or with a
// position, time or number out of range, gives no sample and is counted. Numbers are rounded to
// the packet's units. The XML ending early or broken stops the
// read there (Truncated): at the "<trkpt" of a point still open, else where the error is.
NavLoadResult ReadGpxStream(NavByteSource& in, NavSampleList& list);
// Writes the header sections and every sample's packets.
NavFileStatus WriteNavFile(const std::string& path, const NavLogHeader& header, const NavSampleList& list,
                           int* systemError = nullptr);
// Name of the header dump of a log: the file name without folders, cut before its first '.'.
std::string HeaderDumpName(const std::string& logPath);
