/*
 * Keeps one process per lock file by holding a non-blocking exclusive flock on a descriptor kept
 * in m_Fd, which Release or the destructor closes. DefaultPath picks the runtime folder or a
 * private per-user folder under the temp folder.
 */
#include "platform/instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

SingleInstanceLock::~SingleInstanceLock() { Release(); }

SingleInstanceLock::Result SingleInstanceLock::Acquire(const std::string& path) {
    // Once held, Acquire returns Acquired without opening anything, even for a different path.
    if (m_Fd >= 0) return Result::Acquired;
    if (path.empty()) return Result::Unavailable;
    // O_NOFOLLOW refuses a symlink as the final path part. Mode 0600 applies only when the file is
    // created.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Result::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close, which could change it.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::HeldElsewhere : Result::Unavailable;
    }
    m_Fd = fd;
    return Result::Acquired;
}

void SingleInstanceLock::Release() {
    if (m_Fd < 0) return;
    ::close(m_Fd);  // closing the only descriptor drops the lock
    m_Fd = -1;
}

std::string SingleInstanceLock::DefaultPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && std::filesystem::is_directory(runtime))
        return std::string(runtime) + "/vorlanta.lock";
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    // For uid 1000 the folder is vorlanta-1000 under the temp folder.
    std::string folder = (temp / ("vorlanta-" + std::to_string(::getuid()))).string();
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    // A folder that someone else made (or a symlink planted in its place) is not used.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    // The empty string returned by the check above makes Acquire return Unavailable.
    return folder + "/vorlanta.lock";
}
