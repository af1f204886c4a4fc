#include "platform/portlocator.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

std::optional<uint32_t> ReadHexFile(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    if (!(in >> text) || text.empty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

// The USB device above a terminal's device node: the nearest ancestor with both id files.
bool UsbIdsOf(const fs::path& ttyEntry, uint32_t& vendorId, uint32_t& productId) {
    std::error_code ec;
    fs::path dir = fs::canonical(ttyEntry / "device", ec);
    if (ec) return false;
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

UsbPortLocator::UsbPortLocator(const char* environmentVariable, std::string sysClassTty, std::string devDir)
    : m_SysClassTty(std::move(sysClassTty)), m_DevDir(std::move(devDir)) {
    if (environmentVariable) {
        if (const char* value = std::getenv(environmentVariable)) m_OverridePath = value;
    }
}

PortSearchResult UsbPortLocator::Find(uint32_t vendorId, const std::array<uint32_t, 3>& productIds) {
    std::error_code ec;
    if (!m_OverridePath.empty()) {
        if (fs::exists(m_OverridePath, ec)) return {PortSearch::Found, m_OverridePath};
        return {};
    }
    PortSearchResult result;
    int matches = 0;
    for (fs::directory_iterator it(m_SysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
        uint32_t vid = 0, pid = 0;
        if (!UsbIdsOf(it->path(), vid, pid) || vid != vendorId) continue;
        bool wanted = false;
        for (uint32_t id : productIds) wanted |= id != 0 && id == pid;
        if (!wanted) continue;
        ++matches;
        result.Path = (fs::path(m_DevDir) / it->path().filename()).string();
    }
    if (matches == 0) return {};
    if (matches > 1) return {PortSearch::Ambiguous, {}};
    result.Status = PortSearch::Found;
    return result;
}

std::string PortIdentity(const std::string& path) {
    std::error_code ec;
    const auto canonical = fs::canonical(path, ec);
    return ec ? path : canonical.string();
}
