/*
 * Backs AppProfile with a settable pointer and a built-in fallback, and implements MemoryProfile
 * on one map keyed by section and entry. Integers are stored as decimal text and read back with
 * from_chars, so a stored text counts as an int only when the whole of it is decimal digits with
 * an optional '-'; binary values are the stored bytes as they are.
 */
#include "platform/profile.h"

#include <charconv>

namespace {
// Not owned: SetAppProfile only stores the pointer, and null goes back to the fallback.
IProfile* g_profile = nullptr;
}

IProfile& AppProfile() {
    // A function-local static, built on first use and shared by every caller that has set no
    // profile.
    static MemoryProfile fallback;
    return g_profile ? *g_profile : fallback;
}

void SetAppProfile(IProfile* profile) { g_profile = profile; }

int MemoryProfile::GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) {
    auto it = m_Values.find({section, entry});
    if (it == m_Values.end()) return defaultValue;
    int value = 0;
    const std::string& text = it->second;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse and fit in an int: "12 ", "+5", "0x10" and "99999999999" all give
    // defaultValue.
    return ec == std::errc() && end == text.data() + text.size() ? value : defaultValue;
}

bool MemoryProfile::WriteProfileInt(const std::string& section, const std::string& entry, int value) {
    m_Values[{section, entry}] = std::to_string(value);
    return true;
}

std::string MemoryProfile::GetProfileString(const std::string& section, const std::string& entry,
                                            const std::string& defaultValue) {
    auto it = m_Values.find({section, entry});
    return it == m_Values.end() ? defaultValue : it->second;
}

bool MemoryProfile::WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) {
    m_Values[{section, entry}] = value;
    return true;
}

bool MemoryProfile::GetProfileBinary(const std::string& section, const std::string& entry, std::vector<uint8_t>& out) {
    // Cleared first, so a missing value leaves out empty.
    out.clear();
    auto it = m_Values.find({section, entry});
    if (it == m_Values.end()) return false;
    out.assign(it->second.begin(), it->second.end());
    return true;
}

bool MemoryProfile::WriteProfileBinary(const std::string& section, const std::string& entry, const void* data,
                                       size_t size) {
    const char* bytes = static_cast<const char*>(data);
    // Built from a pointer and a length, so zero bytes are kept; a size of 0 still stores a value
    // that Has and GetProfileBinary report as present.
    m_Values[{section, entry}] = std::string(bytes, bytes + size);
    return true;
}

bool MemoryProfile::Has(const std::string& section, const std::string& entry) const {
    return m_Values.count({section, entry}) != 0;
}
