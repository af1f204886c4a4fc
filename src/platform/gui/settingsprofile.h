// The program's profile as an INI file of the user's configuration folder
// (~/.config/Kestrova/TARVO family.ini): sections are groups, binary values are kept byte
// for byte.
#pragma once

#include <QSettings>

#include "platform/profile.h"

class SettingsProfile : public IProfile {
public:
    SettingsProfile();
    // A profile in the given INI file (tests).
    explicit SettingsProfile(const QString& iniPath);

    int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) override;
    bool WriteProfileInt(const std::string& section, const std::string& entry, int value) override;
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue) override;
    bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) override;
    bool GetProfileBinary(const std::string& section, const std::string& entry, std::vector<uint8_t>& out) override;
    bool WriteProfileBinary(const std::string& section, const std::string& entry, const void* data,
                            size_t size) override;

    QSettings& Settings() { return m_Settings; }

private:
    QSettings m_Settings;
};
