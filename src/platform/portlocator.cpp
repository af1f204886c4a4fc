/*
 * Finds the one tty device node whose USB ancestor has a given vendor id and one of up to three
 * product ids, by walking the sysfs tty class folder and reading hex id files. UsbPortLocator
 * caches the last result. It redoes the walk only when the shared TtyChangeWatch's generation has
 * changed, or, without inotify, once the cache is kUnwatchedSearchMs old. At most one
 * TtyChangeWatch per device folder is alive at a time, shared by the locators. A non-empty path in
 * the environment variable replaces the search.
 */
#include "platform/portlocator.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "platform/clock.h"
#include "platform/trace.h"

namespace fs = std::filesystem;

namespace {

std::optional<uint32_t> ReadHexFile(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    // Takes one whitespace-delimited word of 1 to 8 hex digits, so the value cannot overflow 32
    // bits.
    if (!(in >> text) || text.empty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        // "00ff" gives 255; any non-hex character gives nullopt.
        value = value * 16 + digit;
    }
    return value;
}

// The USB device above a terminal's device node: the nearest ancestor with both id files.
bool UsbIdsOf(const fs::path& ttyEntry, uint32_t& vendorId, uint32_t& productId) {
    std::error_code ec;
    // Most terminals are virtual and have no device: one look, not a walk of their path.
    if (!fs::exists(fs::symlink_status(ttyEntry / "device", ec))) return false;
    // Resolves the device link to its real sysfs path, so the parent walk climbs the physical
    // device tree.
    fs::path dir = fs::canonical(ttyEntry / "device", ec);
    if (ec) return false;
    // Checks the device folder and at most five of its parents, stopping at the root.
    for (int depth = 0; depth < 6 && dir.has_relative_path(); ++depth, dir = dir.parent_path()) {
        const auto vid = ReadHexFile(dir / "idVendor");
        const auto pid = ReadHexFile(dir / "idProduct");
        if (vid && pid) {
            vendorId = *vid;
            productId = *pid;
            return true;
        }
    }
    return false;
}

}  // namespace

// Under a static mutex, returns the live watch for devDir or makes a new one. The map holds weak
// pointers, so a watch dies with its last owner and a later call builds a fresh one.
std::shared_ptr<TtyChangeWatch> TtyChangeWatch::For(const std::string& devDir) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<TtyChangeWatch>> watches;
    std::lock_guard lock(mutex);
    std::shared_ptr<TtyChangeWatch> watch = watches[devDir].lock();
    if (!watch) {
        watch = std::make_shared<TtyChangeWatch>(devDir);
        watches[devDir] = watch;
    }
    return watch;
}

TtyChangeWatch::TtyChangeWatch(const std::string& devDir) {
    // Non-blocking, so Drain's read returns at once when nothing is queued.
    m_Fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Without inotify, m_Fd stays -1 and Find caches by time instead.
    if (m_Fd < 0) {
        Trace("port search: no inotify (errno %d)\n", errno);
        return;
    }
    // Only entries appearing, disappearing or being renamed count, plus the watched folder itself
    // going away.
    constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    if (::inotify_add_watch(m_Fd, devDir.c_str(), kMask) < 0) {
        Trace("port search: cannot watch %s (errno %d)\n", devDir.c_str(), errno);
        ::close(m_Fd);
        m_Fd = -1;
    }
}

TtyChangeWatch::~TtyChangeWatch() {
    if (m_Fd >= 0) ::close(m_Fd);
}

// Each non-empty read bumps the generation once, however many events it holds.
void TtyChangeWatch::Drain() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_Fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;  // nothing queued (EAGAIN)
        }
        ++m_Generation;
        // The events are walked only to spot IN_IGNORED. memcpy copies each header out so that it
        // is not read from an unaligned offset.
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            if (event.mask & IN_IGNORED) {
                // The folder itself went away: nothing more will be reported.
                ::close(m_Fd);
                m_Fd = -1;
                return;
            }
            // Each record is the fixed header followed by len bytes of name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
}

bool TtyChangeWatch::IsWatching() {
    std::lock_guard lock(m_Mutex);
    return m_Fd >= 0;
}

uint64_t TtyChangeWatch::Generation() {
    std::lock_guard lock(m_Mutex);
    // Drains under m_Mutex, so locators on several threads share one consistent count.
    if (m_Fd >= 0) Drain();
    return m_Generation;
}

UsbPortLocator::UsbPortLocator(const char* environmentVariable, std::string sysClassTty, std::string devDir,
                               std::function<uint64_t()> clockMs)
    : m_SysClassTty(std::move(sysClassTty)),
      m_DevDir(std::move(devDir)),
      m_ClockMs(clockMs ? std::move(clockMs) : std::function<uint64_t()>(MonotonicMs)) {
    if (environmentVariable) {
        if (const char* value = std::getenv(environmentVariable)) m_OverridePath = value;
    }
    // With an override there is no watch; Find returns before it would use m_pWatch.
    if (m_OverridePath.empty()) m_pWatch = TtyChangeWatch::For(m_DevDir);
}

PortSearchResult UsbPortLocator::Find(uint32_t vendorId, const std::array<uint32_t, 3>& productIds) {
    std::error_code ec;
    if (!m_OverridePath.empty()) {
        // The override is Found only while its path exists; otherwise the default result is
        // returned and no search runs.
        if (fs::exists(m_OverridePath, ec)) return {PortSearch::Found, m_OverridePath};
        return {};
    }
    const uint64_t now = m_ClockMs();
    // Read before the walk: a change during it brings another walk.
    const uint64_t generation = m_pWatch->Generation();
    // The cache matches only the same vendor and the same three product ids in the same order.
    if (m_bCached && m_CachedVendor == vendorId && m_CachedProducts == productIds) {
        // IsWatching is read after the drain in Generation, so a device folder that has just gone
        // away switches to the time rule at once.
        if (m_pWatch->IsWatching() ? generation == m_CachedGeneration : now - m_CachedAtMs < kUnwatchedSearchMs)
            return m_Cached;
    }
    m_Cached = Search(vendorId, productIds);
    ++m_SearchCount;
    m_bCached = true;
    m_CachedVendor = vendorId;
    m_CachedProducts = productIds;
    m_CachedGeneration = generation;
    m_CachedAtMs = now;
    return m_Cached;
}

PortSearchResult UsbPortLocator::Search(uint32_t vendorId, const std::array<uint32_t, 3>& productIds) const {
    std::error_code ec;
    PortSearchResult result;
    int matches = 0;
    // A read error ends the walk quietly, keeping whatever has been counted so far.
    for (fs::directory_iterator it(m_SysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
        uint32_t vid = 0, pid = 0;
        if (!UsbIdsOf(it->path(), vid, pid) || vid != vendorId) continue;
        bool wanted = false;
        // A product id of 0 marks an unused slot and never matches.
        for (uint32_t id : productIds) wanted |= id != 0 && id == pid;
        if (!wanted) continue;
        ++matches;
        // The device node is taken to have the same name as the sysfs entry, in the device folder.
        result.Path = (fs::path(m_DevDir) / it->path().filename()).string();
    }
    if (matches == 0) return {};
    // Two or more matching devices give Ambiguous with no path.
    if (matches > 1) return {PortSearch::Ambiguous, {}};
    result.Status = PortSearch::Found;
    return result;
}

std::string PortIdentity(const std::string& path) {
    std::error_code ec;
    const auto canonical = fs::canonical(path, ec);
    // Symlinks are resolved so that two paths to one node compare equal; when resolving fails, the
    // path is returned as given.
    return ec ? path : canonical.string();
}
