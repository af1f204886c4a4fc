// Finds the serial port of a USB device by its vendor and product ids.
#pragma once

#include <array>
#include <cstdint>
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

// Looks at the terminals of sysfs whose USB parent carries the ids. An environment variable,
// named by the caller, takes precedence: when it is set, its path is the port (found while
// the path exists) and sysfs is not looked at. That reaches devices behind other adapters and
// lets tests point the link at a pseudo-terminal.
class UsbPortLocator : public PortLocator {
public:
    // The variable is read once, here. sysClassTty and devDir are replaceable for tests.
    explicit UsbPortLocator(const char* environmentVariable, std::string sysClassTty = "/sys/class/tty",
                            std::string devDir = "/dev");
    PortSearchResult Find(uint32_t vendorId, const std::array<uint32_t, 3>& productIds) override;

private:
    std::string m_OverridePath;
    std::string m_SysClassTty;
    std::string m_DevDir;
};

// What a port path stands for now: the terminal it resolves to, so that a symlink pointed
// elsewhere (a device unplugged and another plugged in) counts as another port.
std::string PortIdentity(const std::string& path);
