// The program's stored settings: integer, text and raw binary values by section and name.
// The GUI keeps them in an INI file; tests use the in-memory profile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class IProfile {
public:
    virtual ~IProfile() = default;
    virtual int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) = 0;
    virtual bool WriteProfileInt(const std::string& section, const std::string& entry, int value) = 0;
    virtual std::string GetProfileString(const std::string& section, const std::string& entry,
                                         const std::string& defaultValue) = 0;
    virtual bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) = 0;
    // False (and out empty) when the value is missing.
    virtual bool GetProfileBinary(const std::string& section, const std::string& entry, std::vector<uint8_t>& out) = 0;
    virtual bool WriteProfileBinary(const std::string& section, const std::string& entry, const void* data,
                                    size_t size) = 0;
};

class MemoryProfile : public IProfile {
public:
    int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) override;
    bool WriteProfileInt(const std::string& section, const std::string& entry, int value) override;
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue) override;
    bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) override;
    bool GetProfileBinary(const std::string& section, const std::string& entry, std::vector<uint8_t>& out) override;
    bool WriteProfileBinary(const std::string& section, const std::string& entry, const void* data,
                            size_t size) override;

    bool Has(const std::string& section, const std::string& entry) const;
    void Clear() { m_Values.clear(); }

private:
    // Every value is kept as bytes; integers as their decimal text, as an INI file holds them.
    std::map<std::pair<std::string, std::string>, std::string> m_Values;
};

// The profile of the running program (or of a test). Without one set, a process-wide
// in-memory profile answers, so that nothing is ever written by accident.
IProfile& AppProfile();
void SetAppProfile(IProfile* profile);
