// Byte sources for the log readers (a file, or memory for tests and fuzzing) and the output
// file of the writers and exports. Text written through NavOutFile gets CR LF line ends, as
// the files of this program have always had; numbers in it are the callers' business and are
// always written with "." as the decimal separator. An output file replaces its target whole
// when it is closed, or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/filewrite.h"

class NavByteSource {
public:
    virtual ~NavByteSource() = default;
    // Reads up to n bytes; fewer at the end of the data or after a read error.
    virtual size_t Read(void* out, size_t n) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Tell() const = 0;
    virtual uint64_t Size() const = 0;
    // A read failed for another reason than the end of the data.
    virtual bool Failed() const { return false; }
    // The system's error number of a failed open or read, else 0.
    virtual int Error() const { return 0; }
};

class NavFileSource : public NavByteSource {
public:
    NavFileSource() = default;
    ~NavFileSource() override;
    NavFileSource(const NavFileSource&) = delete;
    NavFileSource& operator=(const NavFileSource&) = delete;

    bool Open(const std::string& path);
    size_t Read(void* out, size_t n) override;
    bool Seek(uint64_t position) override;
    uint64_t Tell() const override { return m_position; }
    uint64_t Size() const override { return m_size; }
    bool Failed() const override { return m_failed; }
    int Error() const override { return m_error; }

private:
    std::FILE* m_file = nullptr;
    uint64_t m_position = 0;
    uint64_t m_size = 0;
    bool m_failed = false;
    int m_error = 0;
};

class NavMemorySource : public NavByteSource {
public:
    NavMemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t Read(void* out, size_t n) override;
    bool Seek(uint64_t position) override;
    uint64_t Tell() const override { return m_position; }
    uint64_t Size() const override { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

class NavOutFile {
public:
    // Creates the new file beside the target; the target stays as it was until Close.
    bool Create(const std::string& path);
    bool IsOpen() const { return m_file.IsOpen(); }
    void WriteBytes(const void* data, size_t n) { m_file.Write(data, n); }
    // Each "\n" becomes CR LF.
    void WriteText(std::string_view text);
    // printf-style with a literal format of the program; the output goes through WriteText.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Replaces the target with what was written; false, with the target as it was, when any
    // write or the replacing failed. A file destroyed before Close replaces nothing.
    bool Close() { return m_file.Commit(); }
    // The system's error number of the first failed create, write or close; 0 when none failed.
    int Error() const { return m_file.Error(); }
    // The target was written in place, or a pipe or device took part of it: after a failure
    // it may be cut.
    bool WroteInPlace() const { return m_file.WroteInPlace() || m_file.BytesOut() > 0; }

private:
    ReplacingFile m_file;
};
