#include "platform/filewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// A file of a new name beside target, created with the permissions a new file gets.
int CreateTempBeside(const std::string& target, std::string& name) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The buffer of a replacing file: large enough that a long export goes out in few writes.
constexpr size_t kReplacingBuffer = 1 << 20;

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Fail(int error) {
    if (!m_error) m_error = error ? error : EIO;
}

bool ReplacingFile::Open(const std::string& path) {
    Discard();
    m_error = 0;
    m_target = path;
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
        if (!ec) m_target = resolved.string();
    }
    struct stat old{};
    const bool exists = ::stat(m_target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
    } else {
        m_fd = CreateTempBeside(m_target, m_temp);
        if (m_fd >= 0 && exists) ::fchmod(m_fd, old.st_mode & 07777);
    }
    if (m_fd < 0) {
        Fail(errno);
        m_temp.clear();
        return false;
    }
    if (!m_buffer) m_buffer = std::make_unique_for_overwrite<char[]>(kReplacingBuffer);
    m_used = 0;
    return true;
}

bool ReplacingFile::WriteOut(const char* data, size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(m_fd, data, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            Fail(done == 0 ? ENOSPC : errno);
            return false;
        }
        data += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

bool ReplacingFile::Flush() {
    const size_t used = m_used;
    m_used = 0;
    return WriteOut(m_buffer.get(), used);
}

bool ReplacingFile::Write(const void* data, size_t n) {
    if (m_fd < 0) {
        Fail(EBADF);
        return false;
    }
    if (m_error) return false;
    const char* bytes = static_cast<const char*>(data);
    if (n <= kReplacingBuffer - m_used) {
        std::memcpy(m_buffer.get() + m_used, bytes, n);
        m_used += n;
        return true;
    }
    // What does not fit goes out at once, after what was gathered before it.
    return Flush() && WriteOut(bytes, n);
}

bool ReplacingFile::Commit() {
    if (m_fd < 0) {
        Fail(EBADF);
        return false;
    }
    bool ok = !m_error && Flush();
    // A device or pipe written in place has nothing to flush to a disk.
    if (ok && !m_temp.empty() && ::fsync(m_fd) != 0) {
        Fail(errno);
        ok = false;
    }
    if (::close(m_fd) != 0 && ok) {
        Fail(errno);
        ok = false;
    }
    m_fd = -1;
    if (ok && !m_temp.empty() && std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        Fail(errno);
        ok = false;
    }
    if (!ok && !m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
    return ok;
}

void ReplacingFile::Discard() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
    m_used = 0;
}

bool ReplacedFileKept(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes, int* systemError) {
    ReplacingFile file;
    const bool ok = file.Open(path) && file.Write(bytes.data(), bytes.size()) && file.Commit();
    if (systemError) *systemError = ok ? 0 : file.Error();
    return ok;
}

FileLineReader::FileLineReader(const std::string& path) : m_File(std::fopen(path.c_str(), "rb")) {
    if (!m_File) m_Error = errno ? errno : EIO;
}

FileLineReader::~FileLineReader() {
    if (m_File) std::fclose(m_File);
}

bool FileLineReader::Rewind() {
    if (!m_File) return false;
    if (std::fseek(m_File, 0, SEEK_SET) == 0) return true;
    if (!m_Error) m_Error = errno ? errno : EIO;
    return false;
}

bool FileLineReader::Next(std::string& line, size_t& bytes) {
    line.clear();
    bytes = 0;
    if (!m_File) return false;
    int c;
    while (line.size() < kMaxLinePiece && (c = std::getc(m_File)) != EOF) {
        ++bytes;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (std::ferror(m_File)) {
        // A failed read is no end of the file: what came before it is no whole line.
        if (!m_Error) m_Error = errno ? errno : EIO;
        return false;
    }
    if (bytes == 0) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}
