// Files written so that a failure never destroys what was there: the bytes go to a new file
// beside the target, every write is checked and flushed to disk, and only then is the new
// file renamed over the target. And the line reader of the program's own text files.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// How long a write waits for a pipe or device to take bytes: a reader that takes none for so
// long fails the write (EAGAIN). One that keeps taking bytes, however slowly, is waited for
// (a long model to a slow device), as long as the wait is not cancelled.
constexpr int kStalledWriteMs = 2000;
// How often a write waiting for a pipe or device looks at its reader and tells the wait.
constexpr int kWriteWaitStepMs = 100;

// The bounds of a write to a pipe or device: the program keeps the defaults, tests shorten them
// and may measure them on a clock of their own.
struct DeviceWriteTiming {
    int stalledMs = kStalledWriteMs;
    int stepMs = kWriteWaitStepMs;
    std::function<std::chrono::steady_clock::time_point()> now;  // empty: the steady clock
};
void SetDeviceWriteTiming(const DeviceWriteTiming& timing);

// Told while a write waits for a pipe or device to take its bytes, so that the window doing
// the write can offer a way out.
class IWriteWait {
public:
    virtual ~IWriteWait() = default;
    // About every kWriteWaitStepMs: the write to target has gone on for waitedMs and its reader
    // has taken taken of total bytes. False cancels the write (ECANCELED).
    virtual bool Waiting(const std::string& target, uint64_t taken, uint64_t total, int waitedMs) = 0;
    // The write that Waiting was told of has ended.
    virtual void Ended() = 0;
};

// The wait that every write to a pipe or device tells, null for none; returns the one before.
// Only the GUI thread writes files.
IWriteWait* SetWriteWait(IWriteWait* wait);

// What a file is besides its bytes: owner, group, mode and extended attributes.
struct FileLikeness {
    unsigned uid = 0, gid = 0, mode = 0;
    std::vector<std::pair<std::string, std::string>> attributes;  // name, value
};

// A file written whole or not at all. Open creates a new file beside the target; Write
// gathers the bytes in a buffer; Commit writes the rest, flushes the file to disk and renames
// it over the target. A failed write, open or commit, or an object destroyed before Commit,
// removes the new file and leaves the target as it was. A symlinked target stays a link: the
// file it names (through a chain of links, and whether or not it exists yet) is replaced. The
// new file is readable by its maker alone until its last byte is written; only then does it
// get the replaced one's owner and group, extended attributes (its ACL among them) and mode,
// set-id bits included, or, where nothing was there, what a new file of that name gets. A
// target the user may not write is refused as writing it would be.
// Targets that cannot be replaced are written in place: one that is no regular file (a device,
// a pipe: one without a reader fails at once; its bytes are gathered and go out at Commit,
// while the reader keeps taking them), a file of several hard links, a file whose owner, group or
// attributes a new file cannot be given, a file whose folder takes no new file of the user's
// while the file itself may be written, and a file whose path leaves no room for a new name
// beside it; a failed write can cut such a file. A file written in place keeps the set-id
// bits that the system clears on a write, where the user may set them. A new file of such a
// path is made in place and removed again when writing it fails.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool Open(const std::string& path);
    // Open and not yet committed or discarded.
    bool IsOpen() const { return m_fd >= 0; }
    // False once a write has failed; later writes are dropped.
    bool Write(const void* data, size_t n);
    // True when the target now holds every byte written; the file is closed either way.
    bool Commit();
    // Closes without replacing the target.
    void Discard();
    // Marks the writing failed for a reason of the caller's: Commit replaces nothing.
    void Fail(int error);
    // The system's error number of the first failed open, write or commit; 0 when none failed.
    int Error() const { return m_error; }
    // True once a file written in place has given up what it held: after a failed write it
    // may be cut. Kept until the next Open.
    bool WroteInPlace() const { return m_cut; }
    // The bytes that went out to a pipe or device, whether or not its reader took them. Kept
    // until the next Open.
    uint64_t BytesOut() const { return m_out; }

private:
    bool Flush();
    bool WriteOut(const char* data, size_t n);
    bool WaitForRoom();
    uint64_t BytesTaken() const;
    void EndWait();
    bool OpenInPlace(bool regular);
    bool CreateInPlace();
    int LikeReplaced();
    int LikeNewFile();
    void KeepSetIdBits();

    int m_fd = -1;
    std::string m_target;
    std::string m_temp;  // empty when the target is written in place
    // What the new file takes on at Commit: the replaced file's, or a new file's. For a regular
    // file written in place, what it was when opened (no attributes).
    FileLikeness m_likeness;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    int m_error = 0;
    bool m_inPlaceFile = false;  // a regular file written in place: flushed to disk as a new one is
    bool m_created = false;  // a new file made in place: removed unless committed
    bool m_cut = false;
    // A pipe or device: everything written is gathered in m_stream until Commit.
    bool m_isStream = false;
    bool m_isFifo = false;
    std::string m_stream;
    uint64_t m_out = 0;
    // While a pipe or device is written: when the first bytes went out, when its reader last
    // took some and how many it had taken then, and whether the wait was told of it.
    std::chrono::steady_clock::time_point m_started, m_takenAt;
    uint64_t m_taken = 0;
    bool m_toldWait = false;
};

// After a failed replacing write to path: whether a file is there, kept as it was (a failed
// write that did not cut a file written in place leaves the target untouched, so what is
// there now was there before).
bool ReplacedFileKept(const std::string& path);

// True when path now holds bytes; false leaves the file that was there unchanged and gives
// the system's error number in systemError, unless wroteInPlace is set: then the file was
// written in place and may be cut, or a pipe or device took part of the bytes. Written as
// ReplacingFile writes.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, int* systemError = nullptr,
                        bool* wroteInPlace = nullptr);

// Lets a write beyond the file-size limit fail with EFBIG, and one to a pipe whose reader
// went away with EPIPE, where the signals would end the program. Called once at start; no
// program is started from ours, so no child inherits the ignored signals.
void LetWritesFailInsteadOfSignals();

// Reads a file line by line in pieces of at most kMaxLinePiece bytes; a longer line arrives
// as several pieces, each handled as a line. The line end (LF, or CR LF) is not part of the
// text; bytes counts what was consumed.
class FileLineReader {
public:
    static constexpr size_t kMaxLinePiece = 65534;

    explicit FileLineReader(const std::string& path);
    ~FileLineReader();
    FileLineReader(const FileLineReader&) = delete;
    FileLineReader& operator=(const FileLineReader&) = delete;

    bool IsOpen() const { return m_File != nullptr; }
    bool Rewind();
    // False at the end of the file and when reading failed (then Error() tells why).
    bool Next(std::string& line, size_t& bytes);
    // The system's error number of a failed open, rewind or read; 0 when none failed.
    int Error() const { return m_Error; }

private:
    std::FILE* m_File;
    int m_Error = 0;
};
