// Finds the serial port of a USB device by its vendor and product ids.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

enum class PortSearch { None, Found, Ambiguous };

struct PortSearchResult {
    PortSearch Status = PortSearch::None;
    std::string Path;  // set when Found
};

class PortLocator {
public:
    virtual ~PortLocator() = default;
    // A product id of 0 matches no device.
    virtual PortSearchResult Find(uint32_t vendorId, const std::array<uint32_t, 3>& productIds) = 0;
};

// Tells whether the device nodes of a folder may have changed: an inotify watch on the
// folder, shared by every locator of the process that looks at it.
class TtyChangeWatch {
public:
    // The one watch of devDir while anyone holds it.
    static std::shared_ptr<TtyChangeWatch> For(const std::string& devDir);

    explicit TtyChangeWatch(const std::string& devDir);
    ~TtyChangeWatch();
    TtyChangeWatch(const TtyChangeWatch&) = delete;
    TtyChangeWatch& operator=(const TtyChangeWatch&) = delete;

    // False when the folder cannot be watched (or the watch ended, as Generation found):
    // callers search by time.
    bool IsWatching();
    // Counts the changes seen so far (a node added, removed or renamed); takes in what the
    // kernel has queued without waiting. Any thread.
    uint64_t Generation();

private:
    void Drain();  // under m_Mutex

    std::mutex m_Mutex;
    int m_Fd = -1;
    uint64_t m_Generation = 0;
};

// Looks at the terminals of sysfs whose USB parent carries the ids. An environment variable,
// named by the caller, takes precedence: when it is set, its path is the port (found while
// the path exists) and sysfs is not looked at. That reaches devices behind other adapters and
// lets tests point the link at a pseudo-terminal.
//
// The links ask every cycle; sysfs is walked again only when the device folder changed (or,
// where it cannot be watched, at most once a second), else the last answer is given.
class UsbPortLocator : public PortLocator {
public:
    static constexpr uint64_t kUnwatchedSearchMs = 1000;

    // The variable is read once, here. sysClassTty, devDir and the clock are replaceable for
    // tests.
    explicit UsbPortLocator(const char* environmentVariable, std::string sysClassTty = "/sys/class/tty",
                            std::string devDir = "/dev", std::function<uint64_t()> clockMs = nullptr);
    PortSearchResult Find(uint32_t vendorId, const std::array<uint32_t, 3>& productIds) override;
    // Full walks of sysfs so far.
    uint64_t SearchCount() const { return m_SearchCount; }

private:
    PortSearchResult Search(uint32_t vendorId, const std::array<uint32_t, 3>& productIds) const;

    std::string m_OverridePath;
    std::string m_SysClassTty;
    std::string m_DevDir;
    std::function<uint64_t()> m_ClockMs;
    std::shared_ptr<TtyChangeWatch> m_pWatch;  // null with the override
    // The last answer, for the query it answered.
    bool m_bCached = false;
    uint32_t m_CachedVendor = 0;
    std::array<uint32_t, 3> m_CachedProducts{};
    PortSearchResult m_Cached;
    uint64_t m_CachedGeneration = 0;
    uint64_t m_CachedAtMs = 0;
    uint64_t m_SearchCount = 0;
};

// What a port path stands for now: the terminal it resolves to, so that a symlink pointed
// elsewhere (a device unplugged and another plugged in) counts as another port.
std::string PortIdentity(const std::string& path);
