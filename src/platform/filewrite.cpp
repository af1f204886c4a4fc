#include "platform/filewrite.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Deeper chains of links are refused as the system refuses them.
constexpr int kMaxLinkDepth = 40;

// The file that path names once its links are followed: itself when it is no link or does not
// exist. Relative links count from the folder of the link. 0, or the system's error number.
int FollowLinks(const std::string& path, std::string& target) {
    target = path;
    for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
        struct stat st{};
        if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode)) return 0;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), buffer, sizeof buffer);
        if (n < 0) return errno;
        if (size_t(n) >= sizeof buffer) return ENAMETOOLONG;
        std::string next(buffer, size_t(n));
        const size_t slash = target.rfind('/');
        if (next.empty() || next[0] != '/')
            next = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + next;
        target = std::move(next);
    }
    return ELOOP;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside target no longer than the folder and the system allow: as long as the
// target's own name may be, and its path no longer than a path may be; the target's name is
// cut to fit (never inside a UTF-8 character). Empty when not even the suffix fits.
std::string TempName(const std::string& target, unsigned number) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = target.substr(folder.size());
    const std::string suffix = ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(number);
    long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    // PATH_MAX counts the terminating zero.
    if (folder.size() + suffix.size() >= size_t(PATH_MAX)) return {};
    limit = std::min<long>(limit, long(size_t(PATH_MAX) - 1 - folder.size()));
    size_t keep = name.size();
    if (keep + suffix.size() > size_t(limit)) {
        keep = size_t(limit) > suffix.size() ? size_t(limit) - suffix.size() : 0;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    }
    return folder + name.substr(0, keep) + suffix;
}

// A file of a new name beside target, created with mode (as the umask and the folder narrow it).
int CreateTempBeside(const std::string& target, std::string& name, mode_t mode) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TempName(target, counter++);
        if (name.empty()) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A file of another user in a sticky folder of another user: the system lets us write it but
// not rename over it.
bool RenameRefused(const std::string& target, const struct stat& file) {
    const uid_t user = ::geteuid();
    struct stat folder{};
    return user != 0 && file.st_uid != user && ::stat(FolderOf(target).c_str(), &folder) == 0 &&
           (folder.st_mode & S_ISVTX) && folder.st_uid != user;
}

// The names of the extended attributes that list gives (flistxattr or listxattr); none where
// the file system keeps none. Empty optional when they cannot be listed (also when they
// changed meanwhile: the file is then written in place).
template <typename List>
std::optional<std::vector<std::string>> AttributeNames(List list) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? std::optional(std::vector<std::string>{}) : std::nullopt;
    std::string all(size_t(size), '\0');
    if (size && list(all.data(), all.size()) != size) return std::nullopt;
    std::vector<std::string> names;
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\0', at);
        names.push_back(all.substr(at, end - at));
        at = end == std::string::npos ? all.size() : end + 1;
    }
    return names;
}

// The value of an extended attribute, read as get (fgetxattr or getxattr) reads it.
template <typename Get>
std::optional<std::string> AttributeValue(Get get, const std::string& name) {
    const ssize_t size = get(name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(size_t(size), '\0');
    if (size && get(name.c_str(), value.data(), value.size()) != size) return std::nullopt;
    return value;
}

// The extended attributes that list and get give (flistxattr and fgetxattr, or listxattr and
// getxattr) with their values. False when they cannot be read.
template <typename List, typename Get>
bool ReadAttributes(List list, Get get, std::vector<std::pair<std::string, std::string>>& attributes) {
    const auto names = AttributeNames(list);
    if (!names) return false;
    attributes.clear();
    for (const std::string& name : *names) {
        auto value = AttributeValue(get, name);
        if (!value) return false;
        attributes.emplace_back(name, std::move(*value));
    }
    return true;
}

std::optional<std::vector<std::string>> AttributeNamesOf(int fd) {
    return AttributeNames([fd](char* list, size_t size) { return ::flistxattr(fd, list, size); });
}

// Gives the file fd the owner and group of like, every extended attribute of like (its ACL
// among them) and no other, and its mode. False where the file cannot have them: another
// user's file, an attribute that does not copy.
bool GiveLikeness(int fd, const FileLikeness& like) {
    struct stat now{};
    if (::fstat(fd, &now) != 0) return false;
    if ((now.st_uid != like.uid || now.st_gid != like.gid) && ::fchown(fd, like.uid, like.gid) != 0) return false;
    const auto getNew = [fd](const char* name, void* value, size_t size) {
        return ::fgetxattr(fd, name, value, size);
    };
    const auto newNames = AttributeNamesOf(fd);
    if (!newNames) return false;
    for (const auto& [name, value] : like.attributes) {
        // One the system gave the file already (a security label) need not be set again.
        if (AttributeValue(getNew, name) == value) continue;
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    // What the folder hands every new file (a default ACL) that like does not have.
    for (const std::string& name : *newNames)
        if (std::none_of(like.attributes.begin(), like.attributes.end(),
                         [&](const auto& attribute) { return attribute.first == name; }) &&
            ::fremovexattr(fd, name.c_str()) != 0)
            return false;
    // Last: a change of owner clears the set-id bits, and the ACL set above agrees with it.
    return ::fchmod(fd, like.mode & 07777) == 0;
}

// The buffer of a replacing file: large enough that a long export goes out in few writes.
constexpr size_t kReplacingBuffer = 1 << 20;

IWriteWait* writeWait = nullptr;
DeviceWriteTiming deviceTiming;

std::chrono::steady_clock::time_point Now() {
    return deviceTiming.now ? deviceTiming.now() : std::chrono::steady_clock::now();
}

int64_t MillisecondsSince(std::chrono::steady_clock::time_point then) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Now() - then).count();
}

}  // namespace

IWriteWait* SetWriteWait(IWriteWait* wait) { return std::exchange(writeWait, wait); }

void SetDeviceWriteTiming(const DeviceWriteTiming& timing) { deviceTiming = timing; }

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Fail(int error) {
    if (!m_error) m_error = error ? error : EIO;
}

bool ReplacingFile::OpenInPlace(bool regular) {
    // Not blocking: a pipe without a reader fails at once (ENXIO) rather than waiting for one,
    // and a write waits for room only as long as WriteOut allows.
    m_fd = ::open(m_target.c_str(), O_WRONLY | (regular ? 0 : O_NONBLOCK) | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) return false;
    m_inPlaceFile = regular;
    m_isStream = !regular;
    struct stat st{};
    m_isFifo = !regular && ::fstat(m_fd, &st) == 0 && S_ISFIFO(st.st_mode);
    if (regular) {
        if (::fstat(m_fd, &st) != 0) {
            const int error = errno;
            ::close(m_fd);
            m_fd = -1;
            errno = error;
            return false;
        }
        m_likeness = {unsigned(st.st_uid), unsigned(st.st_gid), unsigned(st.st_mode), {}};
    }
    return true;
}

bool ReplacingFile::CreateInPlace() {
    m_fd = ::open(m_target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (m_fd < 0) return false;
    m_inPlaceFile = true;
    m_created = true;
    return true;
}

// Reads what the replaced file has besides its bytes (m_likeness holds its owner, group and
// mode already) and tries it on an empty file beside it, where the new file could not simply
// take it at Commit. 0 when it can, -1 when it cannot, else the system's error number.
int ReplacingFile::LikeReplaced() {
    const auto listOld = [&](char* list, size_t size) { return ::listxattr(m_target.c_str(), list, size); };
    const auto getOld = [&](const char* name, void* value, size_t size) {
        return ::getxattr(m_target.c_str(), name, value, size);
    };
    if (!ReadAttributes(listOld, getOld, m_likeness.attributes)) return -1;
    struct stat now{};
    if (::fstat(m_fd, &now) != 0) return errno;
    const auto newNames = AttributeNamesOf(m_fd);
    if (!newNames) return -1;
    // Only the mode to set, which the owner always may.
    if (now.st_uid == m_likeness.uid && now.st_gid == m_likeness.gid && m_likeness.attributes.empty() &&
        newNames->empty())
        return 0;
    // Never the new file itself: one that others may open before its bytes are in would let
    // them read those bytes later.
    std::string name;
    const int probe = CreateTempBeside(m_target, name, 0600);
    if (probe < 0) return errno;
    const bool can = GiveLikeness(probe, m_likeness);
    ::close(probe);
    ::unlink(name.c_str());
    return can ? 0 : -1;
}

// What a new file of the target's name gets (the umask, the folder's default ACL and group),
// learned from an empty one. 0, or the system's error number.
int ReplacingFile::LikeNewFile() {
    std::string name;
    const int fd = CreateTempBeside(m_target, name, 0666);
    if (fd < 0) return errno;
    struct stat st{};
    const bool ok = ::fstat(fd, &st) == 0 &&
                    ReadAttributes([fd](char* list, size_t size) { return ::flistxattr(fd, list, size); },
                                   [fd](const char* attribute, void* value, size_t size) {
                                       return ::fgetxattr(fd, attribute, value, size);
                                   },
                                   m_likeness.attributes);
    const int error = ok ? 0 : (errno ? errno : EIO);
    ::close(fd);
    ::unlink(name.c_str());
    if (error) return error;
    m_likeness.uid = st.st_uid;
    m_likeness.gid = st.st_gid;
    m_likeness.mode = st.st_mode;
    return 0;
}

// A write by a user other than root clears the set-id bits of the file written: the file's
// owner sets them again.
void ReplacingFile::KeepSetIdBits() {
    struct stat now{};
    if (m_fd < 0 || !m_inPlaceFile || m_created || !m_cut || ::fstat(m_fd, &now) != 0) return;
    const unsigned had = m_likeness.mode & 07777, has = now.st_mode & 07777;
    const bool onlyCleared = has != had && (has & ~had) == 0 && (had & ~has & ~06000u) == 0;
    // Fails, and changes nothing, where the user may not.
    if (onlyCleared && now.st_uid == m_likeness.uid && now.st_gid == m_likeness.gid) ::fchmod(m_fd, had);
}

bool ReplacingFile::Open(const std::string& path) {
    Discard();
    m_error = 0;
    m_likeness = {};
    m_inPlaceFile = false;
    m_created = false;
    m_cut = false;
    m_isStream = false;
    m_isFifo = false;
    m_stream.clear();
    m_out = 0;
    m_taken = 0;
    auto failed = [this](int error) {
        Fail(error);
        m_temp.clear();
        return false;
    };
    if (const int error = FollowLinks(path, m_target)) return failed(error);
    struct stat old{};
    const bool exists = ::stat(m_target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return failed(errno);
    if (exists && !S_ISREG(old.st_mode)) {
        if (!OpenInPlace(false)) return failed(errno);
    } else {
        // Refused as writing the file itself would be: the folder's permissions do not decide.
        if (exists && ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) return failed(errno);
        // A file of several hard links is one file: a new one would leave the other names
        // on the old bytes.
        if (exists && (old.st_nlink > 1 || RenameRefused(m_target, old))) {
            if (!OpenInPlace(true)) return failed(errno);
        } else {
            // Its maker's alone until Commit gives it what the target has.
            m_fd = CreateTempBeside(m_target, m_temp, 0600);
            if (m_fd < 0) {
                const int error = errno;
                m_temp.clear();
                if (error == ENAMETOOLONG) {
                    // No new name beside a path this long: written where it is.
                    if (!(exists ? OpenInPlace(true) : CreateInPlace())) return failed(errno);
                } else {
                    // A folder that takes no new file of ours, holding a file we may write.
                    if (!exists || (error != EACCES && error != EPERM)) return failed(error);
                    if (!OpenInPlace(true)) return failed(errno);
                }
            } else {
                if (exists) m_likeness = {unsigned(old.st_uid), unsigned(old.st_gid), unsigned(old.st_mode), {}};
                if (const int like = exists ? LikeReplaced() : LikeNewFile()) {
                    ::close(m_fd);
                    m_fd = -1;
                    ::unlink(m_temp.c_str());
                    m_temp.clear();
                    if (like > 0) return failed(like);
                    // The new file cannot be what the old one was: the old one is written instead.
                    if (!OpenInPlace(true)) return failed(errno);
                }
            }
        }
    }
    if (!m_buffer) m_buffer = std::make_unique_for_overwrite<char[]>(kReplacingBuffer);
    m_used = 0;
    return true;
}

bool ReplacingFile::WriteOut(const char* data, size_t n) {
    // A file written in place keeps what it held until the first bytes go out.
    if (m_inPlaceFile && !m_created && !m_cut) {
        m_cut = true;
        if (::ftruncate(m_fd, 0) != 0) {
            Fail(errno);
            return false;
        }
    }
    // A pipe or device gets all its bytes in this one call.
    if (m_isStream) m_started = m_takenAt = Now();
    while (n > 0) {
        const ssize_t done = ::write(m_fd, data, n);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitForRoom()) return false;
            continue;  // room, or an end that the next write reports
        }
        if (done <= 0) {
            Fail(done == 0 ? ENOSPC : errno);
            return false;
        }
        data += done;
        n -= static_cast<size_t>(done);
        if (m_isStream) m_out += static_cast<size_t>(done);
    }
    return true;
}

uint64_t ReplacingFile::BytesTaken() const {
    // What a pipe still holds has not reached its reader; a device takes what it is given.
    int queued = 0;
    if (m_isFifo && ::ioctl(m_fd, FIONREAD, &queued) == 0 && queued > 0)
        return m_out - std::min<uint64_t>(m_out, unsigned(queued));
    return m_out;
}

// A full pipe or device: waits for room as long as the reader keeps taking bytes, in short
// steps that look at the reader and let the wait offer a way out.
bool ReplacingFile::WaitForRoom() {
    for (;;) {
        const uint64_t taken = BytesTaken();
        if (taken != m_taken) {
            m_taken = taken;
            m_takenAt = Now();
        }
        const int64_t idle = MillisecondsSince(m_takenAt);
        int error = 0;
        if (idle >= deviceTiming.stalledMs)
            error = EAGAIN;
        else if (writeWait) {
            m_toldWait = true;
            const int64_t waited = MillisecondsSince(m_started);
            if (!writeWait->Waiting(m_target, taken, m_stream.size(), int(std::min<int64_t>(waited, INT_MAX))))
                error = ECANCELED;
        }
        const int step = int(std::clamp<int64_t>(deviceTiming.stalledMs - idle, 1, std::max(1, deviceTiming.stepMs)));
        pollfd room{m_fd, POLLOUT, 0};
        const int ready = error ? 0 : ::poll(&room, 1, step);
        if (ready < 0 && errno != EINTR) error = errno;
        if (error) {
            Fail(error);
            return false;
        }
        if (ready > 0) return true;
    }
}

void ReplacingFile::EndWait() {
    if (m_toldWait && writeWait) writeWait->Ended();
    m_toldWait = false;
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
    if (m_isStream) {
        // Out at Commit, when the caller's work is done, so that a wait for the reader can let
        // the window's events in.
        m_stream.append(bytes, n);
        return true;
    }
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
    if (ok && m_isStream) {
        ok = WriteOut(m_stream.data(), m_stream.size());
        EndWait();
        std::string().swap(m_stream);
    }
    // After the last byte, as a write by a user other than root clears the set-id bits.
    if (ok && !m_temp.empty() && !GiveLikeness(m_fd, m_likeness)) {
        Fail(errno);
        ok = false;
    }
    KeepSetIdBits();
    // A device or pipe written in place has nothing to flush to a disk.
    if (ok && (!m_temp.empty() || m_inPlaceFile) && ::fsync(m_fd) != 0) {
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
    // A file made in place goes again, as a new one beside it would.
    if (!ok && m_created) ::unlink(m_target.c_str());
    m_temp.clear();
    m_created = false;
    return ok;
}

void ReplacingFile::Discard() {
    if (m_fd >= 0) {
        KeepSetIdBits();
        ::close(m_fd);
        if (m_created) ::unlink(m_target.c_str());
    }
    m_fd = -1;
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
    m_created = false;
    m_used = 0;
    std::string().swap(m_stream);
    EndWait();
}

bool ReplacedFileKept(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes, int* systemError, bool* wroteInPlace) {
    ReplacingFile file;
    const bool ok = file.Open(path) && file.Write(bytes.data(), bytes.size()) && file.Commit();
    if (systemError) *systemError = ok ? 0 : file.Error();
    // What a pipe or device took of it is gone, as what a file written in place gave up is.
    if (wroteInPlace) *wroteInPlace = file.WroteInPlace() || file.BytesOut() > 0;
    return ok;
}

void LetWritesFailInsteadOfSignals() {
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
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
