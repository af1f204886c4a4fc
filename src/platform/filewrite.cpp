#include "platform/filewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteFileReplacing(const std::string& path, const std::string& bytes, int* systemError) {
    int error = 0;
    auto fail = [&](int e) {
        if (!error) error = e ? e : EIO;
    };
    std::string target = path;
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
        if (!ec) target = resolved.string();
    }
    std::string temp;
    const int fd = CreateTempBeside(target, temp);
    if (fd < 0) {
        if (systemError) *systemError = errno ? errno : EIO;
        return false;
    }
    struct stat old{};
    if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok) fail(errno);
    if (::close(fd) != 0) {
        fail(errno);
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        fail(errno);
        ok = false;
    }
    if (!ok) std::remove(temp.c_str());
    if (systemError) *systemError = ok ? 0 : error;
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
