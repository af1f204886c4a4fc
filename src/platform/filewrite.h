// Files written so that a failure never destroys what was there: the text goes to a new file
// beside the target, every write is checked and flushed to disk, and only then is the new
// file renamed over the target. And the line reader of the program's own text files.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// True when path now holds bytes; false leaves the file that was there unchanged and gives
// the system's error number in systemError. A symlinked target stays a link: the file it
// names is replaced, with its permissions.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, int* systemError = nullptr);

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
