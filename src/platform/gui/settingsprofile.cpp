/*
 * Implements the profile interface on a QSettings INI store, either the per-user file named by
 * organization and application or a given path. Each section and entry pair becomes one key, so
 * sections become INI groups. Reads return the caller's default when the key is absent; writes
 * report the settings' status after the value is set.
 */
#include "platform/gui/settingsprofile.h"

#include <QByteArray>

namespace {
// Section "Settings" with entry "WindowPos" gives "Settings/WindowPos", stored under [Settings]; a
// slash inside either name nests one group deeper.
QString Key(const std::string& section, const std::string& entry) {
    return QString::fromStdString(section) + "/" + QString::fromStdString(entry);
}
}  // namespace

SettingsProfile::SettingsProfile()
    : m_Settings(QSettings::IniFormat, QSettings::UserScope, "Kestrova", "TARVO family") {}

SettingsProfile::SettingsProfile(const QString& iniPath) : m_Settings(iniPath, QSettings::IniFormat) {}

int SettingsProfile::GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) {
    QVariant value = m_Settings.value(Key(section, entry));
    // Only an absent key gives the default here; the next check covers a present but non-numeric
    // value.
    if (!value.isValid()) return defaultValue;
    bool ok = false;
    int number = value.toInt(&ok);
    // A stored "abc" fails the conversion and yields defaultValue rather than 0.
    return ok ? number : defaultValue;
}

bool SettingsProfile::WriteProfileInt(const std::string& section, const std::string& entry, int value) {
    m_Settings.setValue(Key(section, entry), value);
    return m_Settings.status() == QSettings::NoError;
}

std::string SettingsProfile::GetProfileString(const std::string& section, const std::string& entry,
                                              const std::string& defaultValue) {
    QVariant value = m_Settings.value(Key(section, entry));
    // A present but empty value returns an empty string, not defaultValue.
    return value.isValid() ? value.toString().toStdString() : defaultValue;
}

bool SettingsProfile::WriteProfileString(const std::string& section, const std::string& entry,
                                         const std::string& value) {
    m_Settings.setValue(Key(section, entry), QString::fromStdString(value));
    return m_Settings.status() == QSettings::NoError;
}

bool SettingsProfile::GetProfileBinary(const std::string& section, const std::string& entry,
                                       std::vector<uint8_t>& out) {
    // Cleared first, so an absent key leaves out empty alongside the false result.
    out.clear();
    QVariant value = m_Settings.value(Key(section, entry));
    if (!value.isValid()) return false;
    const QByteArray bytes = value.toByteArray();
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool SettingsProfile::WriteProfileBinary(const std::string& section, const std::string& entry, const void* data,
                                         size_t size) {
    // The bytes are copied into a QByteArray as they are; size is cast to Qt's signed size type.
    m_Settings.setValue(Key(section, entry), QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
    return m_Settings.status() == QSettings::NoError;
}
