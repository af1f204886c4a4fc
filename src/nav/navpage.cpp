/*
 * Builds the text of the log pages and keeps their settings. Event packets of samples are split
 * into dated rows, each described through the event table and numbered phrases of NavValueText.
 * Cell values, status bits and the start information of a log become display text, with dates in
 * local time through localtime_r and strftime. Column visibility changes by command or is restored
 * from the profile, a live device's data is written into a log header, and export settings are
 * read from and written to the profile's Setup section.
 */
#include "nav/navpage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "nav/navfile.h"
#include "nav/navnumbers.h"
#include "nav/navsamplelist.h"
#include "platform/bytes.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/scan.h"
#include "setup/devicerecords.h"
#include "setup/setupdata.h"

namespace {

const char kSetup[] = "Setup";

constexpr size_t kEventEntriesStart = 9;
constexpr size_t kEventMinLength = 11;

// Returns false for NaN or when localtime_r fails; other values are cut toward zero and clamped to
// the int64_t range before conversion.
bool LocalTm(double seconds, std::tm& tm) {
    if (std::isnan(seconds)) return false;
    const std::time_t t = NavTruncTo<int64_t>(seconds);
    return localtime_r(&t, &tm) != nullptr;
}

// Linear search; the first entry with the code wins, and an unknown code gives null.
const NavEventDescriptor* FindEvent(int code) {
    for (const NavEventDescriptor& d : NavEventTable)
        if (d.code == code) return &d;
    return nullptr;
}

}  // namespace

// Each entry is looked up by its code in FindEvent and gives the phrase number, the kind of
// detail, and the range of the first data byte used by kind 1.
const std::array<NavEventDescriptor, 24> NavEventTable = {{
    {1, 82000, 1, 1, 4},   {2, 82010, 1, 0, 3},   {16, 82020, 2, 0, 0},  {17, 82021, 0, 0, 0},
    {32, 82022, 0, 0, 0},  {33, 82023, 0, 0, 0},  {34, 82024, 2, 0, 0},  {35, 82025, 0, 0, 0},
    {36, 82026, 0, 0, 0},  {37, 82027, 0, 0, 0},  {38, 82028, 0, 0, 0},  {48, 82029, 0, 0, 0},
    {49, 82030, 0, 0, 0},  {64, 82031, 1, 0, 1},  {65, 82034, 0, 0, 0},  {66, 82035, 0, 0, 0},
    {96, 82036, 0, 0, 0},  {97, 82037, 0, 0, 0},  {80, 82038, 0, 0, 0},  {81, 82039, 0, 0, 0},
    {82, 82040, 0, 0, 0},  {67, 82041, 0, 0, 0},  {68, 82001, 0, 0, 0},  {69, 82042, 0, 0, 0},
}};

std::string NavWidestEventTime(const NavValueText& texts) {
    // Fills the event time phrase with large two-digit fields, a four-digit year and 1020, the
    // most that ticks * 4 can give for a one-byte tick count.
    return Format(texts.Phrase(80052), 28, 12, 2088, 23, 58, 58, 255 * 4);
}

void AppendEventRows(const NavSample& sample, const NavValueText& texts, std::vector<NavEventRow>& rows) {
    const uint8_t* p = sample.EventPacket();
    if (!p) return;
    const size_t length = GetU16LE(p + 2);
    // Shorter packets hold no entry; this check also keeps length - kEventMinLength below from
    // wrapping.
    if (length < kEventMinLength) return;
    const uint32_t time = GetU32LE(p + kNavPacketTimeOffset);
    std::tm tm{};
    const bool haveTime = LocalTm(time, tm);
    const std::string whenFormat = texts.Phrase(80052);

    // Each entry is a code, a tick count, a data length n and n data bytes, so the next entry
    // starts n + 3 bytes later. With length 14 only offset 0 is below 3, so only one entry is
    // read.
    for (size_t offset = 0; offset < length - kEventMinLength;) {
        const size_t at = kEventEntriesStart + offset;
        // Both bounds checks stop at the fixed packet size whatever the length field claims.
        if (at + 3 > kEventPacketSize) break;
        const uint8_t code = p[at], ticks = p[at + 1], n = p[at + 2];
        const size_t dataEnd = at + 3 + n;
        if (dataEnd > kEventPacketSize) break;
        const uint8_t* data = p + at + 3;

        NavEventRow row{sample.sequence, {}, {}};
        // Every row of the packet gets the packet's one timestamp, told apart only by ticks * 4;
        // with no valid time the row's time stays empty.
        if (haveTime)
            row.when = Format(whenFormat, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                              tm.tm_sec, ticks * 4);
        // An unknown code still adds a row, with an empty detail.
        if (const NavEventDescriptor* d = FindEvent(code)) {
            const std::string phrase = texts.Phrase(d->phrase);
            if (d->kind == 0) {
                row.detail = phrase;
            } else if (d->kind == 1) {
                std::string what = "-";
                // Kind 1 picks a sub-phrase from the first data byte: with first 1 and a byte of
                // 3, the phrase used is d->phrase + 3. A byte out of range or no data gives "-".
                if (n >= 1 && data[0] >= d->first && data[0] <= d->last)
                    what = texts.Phrase(d->phrase + data[0] - d->first + 1);
                row.detail = Format(phrase, what);
            } else if (n >= 8) {
                row.detail = Format(phrase, GetU32LE(data), GetU32LE(data + 4));
            } else {
                row.detail = "-";
            }
        }
        rows.push_back(std::move(row));
        offset += size_t{n} + 3;
    }
}

std::string FormatLocalTime(const std::string& pattern, double seconds) {
    std::tm tm{};
    if (pattern.empty() || !LocalTm(seconds, tm)) return {};
    char text[256];
    // strftime returns 0 when the text does not fit in 256 bytes, so that case also yields an
    // empty string.
    const size_t n = std::strftime(text, sizeof text, pattern.c_str(), &tm);
    return std::string(text, n);
}

std::string NavCellText(int index, double v, const std::string& format) {
    if (std::isnan(v)) return "-";
    // The UTC time column holds seconds and is shown as local time with the column's strftime
    // pattern; all other columns use it as a Format pattern for the value.
    if (index == kNavUtcTime) return FormatLocalTime(format, v);
    return Format(format, v);
}

std::string NavStatusTooltip(bool tx, const std::string& cellText, const NavValueText& texts) {
    int64_t value = 0;
    // A cell that is not an integer gets no tooltip.
    if (!ScanInt(cellText, value)) return {};
    const int first = tx ? 150101 : 150117;
    std::string tip;
    for (int bit = 0; bit < 8; ++bit) {
        // Each of the 8 bits has two phrases, the set one first: for a transmitter value of 5, bit
        // 0 uses 150101 and bit 1 uses 150104. Empty phrases are left out.
        const std::string line = texts.Phrase(first + 2 * bit + ((value >> bit) & 1 ? 0 : 1));
        if (line.empty()) continue;
        tip += line;
        tip += '\n';
    }
    return tip;
}

std::string NavStartInfo(const NavSampleList& list, const NavLogHeader& header, const NavValueText& texts,
                         const NavDeviceNames& names) {
    const NavSample* first = list.NavSampleHead();
    if (!first) return {};
    std::string info;
    // The start sample is used when there is one, otherwise the first sample of the list.
    const NavSample* start = list.NavStartSample() ? list.NavStartSample() : first;
    std::tm tm{};
    if (LocalTm(start->BundleTime(), tm))
        info += Format(texts.Phrase(80010), tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                       tm.tm_sec);
    // The line break follows even when the time cannot be shown, so the lines below keep their
    // place.
    info += "\r\n";
    if (const NavSample* fix = list.NavFirstFixSample(); fix && fix->HasGpsFix()) {
        const double lat = fix->latitude(), lon = fix->longitude();
        info += Format(texts.Phrase(80011), std::fabs(lat), lat < 0 ? 'S' : 'N', std::fabs(lon), lon < 0 ? 'W' : 'E');
        info += "\r\n";
    }
    auto name = [&](bool tx, uint16_t type) {
        const auto& fn = tx ? names.tx : names.rx;
        return Format("%s %s", texts.Phrase(tx ? 80012 : 80013), fn ? fn(type) : std::string());
    };
    // The version is written as major.minor with a two-digit minor, so 0x0105 gives ", 1.05";
    // without version data it is empty.
    auto version = [&](uint16_t v) { return header.Versions.Present ? Format(", %d.%02d", v >> 8, v & 0xFF) : ""; };
    bool txLog = false;
    if (header.Hardwaredata.Present) {
        const uint16_t type = GetU16LE(header.Hardwaredata.Data + 10);
        // A hardware type with high nibble 0xD marks a transmitter log; the dynamic data below
        // then names the other side of the link, and without hardware data it is named as a
        // transmitter.
        txLog = (type & 0xF000) == 0xD000;
        info += name(txLog, type) + version(GetU16LE(header.Versions.Data + 8)) + "\r\n";
    }
    if (header.DynamicData.Present) {
        const uint8_t* d = header.DynamicData.Data + 8;
        info += name(!txLog, GetU16LE(d + offsetof(DynamicData, ConDeviceType))) +
                version(GetU16LE(d + offsetof(DynamicData, ConFirmware))) + "\r\n";
    }
    return info;
}

bool ApplyColumnCommand(NavColumnFlags& visible, uint32_t command, const HardwareInfo* hw) {
    switch (command) {
    // Command 0, an unknown command, or a device command without hardware info changes nothing and
    // returns false.
    case 0:
        return false;
    case kColumnsAll:
        visible.fill(1);
        break;
    case kColumnsNone:
        visible.fill(0);
        break;
    case kColumnsOfDevice:
        if (!hw) return false;
        visible.fill(1);
        // Outside the 0xC000 device family three columns are hidden, among them receiver battery
        // and total current.
        if ((hw->DeviceType & 0xF000) != 0xC000)
            for (int i : {int(kNavRxBattery), 15, int(kNavTotalCurrent)}) visible[i] = 0;
        // Servo columns beyond the device's count are hidden: with 12 servos, the 13th to 30th are
        // off.
        for (int n = 1; n <= 30; ++n)
            if (n > hw->Servos) visible[kNavFirstServo + n - 1] = 0;
        for (int k = 0; k < 5; ++k)
            if (hw->GyroTypes[k] == 0) visible[kNavFirstGyro + k] = 0;
        if (!hw->Has_GPS)
            for (int i = kNavNorth; i <= kNavCourse; ++i) visible[i] = 0;
        break;
    case kColumnUtc:
        visible[kNavUtcTime] ^= 1;
        break;
    default: {
        const int r = FindNavValueByCommand(static_cast<int>(command));
        if (r < 0) return false;
        visible[r] = visible[r] ? 0 : 1;
        break;
    }
    }
    // The elapsed column stays visible whatever the command did.
    visible[kNavElapsed] = 1;
    return true;
}

NavColumnFlags ColumnFlagsFromProfile(const std::vector<uint8_t>& stored) {
    NavColumnFlags flags;
    flags.fill(1);
    // A stored list of another length is ignored and every column is shown.
    if (stored.size() == flags.size()) std::copy(stored.begin(), stored.end(), flags.begin());
    flags[kNavElapsed] = 1;
    return flags;
}

void FillLiveHeader(NavLogHeader& header, const HardwareInfo& hardware, const ProductionData& production,
                    const DynamicData& dynamic, const SetupData& setup) {
    // Clearing first leaves blocks not filled below, such as the versions, absent.
    header.ClearPresent();
    WriteHardwareInfo(hardware, header.Hardwaredata.Data + 8);
    header.Hardwaredata.Present = 1;
    WriteProductionData(production, header.ProductionData.Data + 8);
    header.ProductionData.Present = 1;
    std::memcpy(header.DynamicData.Data + 8, &dynamic, sizeof dynamic);
    header.DynamicData.Present = 1;

    size_t count = 0;
    auto label = [&](uint16_t id, const LabelRecord& record) {
        // Each token is zeroed, then only the name is copied, at the offset that Name has within a
        // LabelRecord.
        SetupToken& t = header.Tokens[count++];
        std::memset(&t, 0, sizeof t);
        t.ID = id;
        std::memcpy(t.Data + offsetof(LabelRecord, Name), record.Name, sizeof record.Name);
    };
    // 16 channel labels come first, then one per servo up to 30, so at most 46 tokens are written
    // and their count is stored at offset 8 of the setup block.
    for (int c = 0; c < 16; ++c) label(static_cast<uint16_t>(0x200 + c), setup.Channelname[c]);
    for (int s = 0; s < 30 && s < hardware.Servos; ++s) label(static_cast<uint16_t>(0x100 + s), setup.Servoname[s]);
    PutU16LE(header.SetupData.Data + 8, static_cast<uint16_t>(count));
    header.SetupData.Present = 1;
}

CsvExportSettings LoadCsvSettings(IProfile& profile) {
    CsvExportSettings s;
    s.MAX64K = profile.GetProfileInt(kSetup, "CSVExport_MAX64K", s.MAX64K) != 0;
    s.OnlyValidGPS = profile.GetProfileInt(kSetup, "CSVExport_OnlyValidGPS", s.OnlyValidGPS) != 0;
    // Units count as on only for a positive stored number, while the two flags above take any
    // nonzero number.
    s.OuputUnits = profile.GetProfileInt(kSetup, "CSVExport_OuputUnits", s.OuputUnits) > 0;
    s.Sample = profile.GetProfileInt(kSetup, "CSVExport_Sample", s.Sample);
    s.SeperationChar = profile.GetProfileString(kSetup, "CSVExport_SeperationChar", s.SeperationChar);
    return s;
}

void SaveCsvSettings(IProfile& profile, const CsvExportSettings& s) {
    profile.WriteProfileInt(kSetup, "CSVExport_MAX64K", s.MAX64K);
    profile.WriteProfileInt(kSetup, "CSVExport_OnlyValidGPS", s.OnlyValidGPS);
    profile.WriteProfileInt(kSetup, "CSVExport_OuputUnits", s.OuputUnits);
    profile.WriteProfileInt(kSetup, "CSVExport_Sample", s.Sample);
    profile.WriteProfileString(kSetup, "CSVExport_SeperationChar", s.SeperationChar);
}

IgcExportSettings LoadIgcSettings(IProfile& profile) {
    IgcExportSettings s;
    s.Timezone = DefaultIgcTimezone();
    s.Pilot = profile.GetProfileString(kSetup, "OLCExport_Pilot", s.Pilot);
    s.ModelType = profile.GetProfileString(kSetup, "OLCExport_ModelType", s.ModelType);
    s.Model = profile.GetProfileString(kSetup, "OLCExport_Model", s.Model);
    // The stored time zone, or the default, is clamped to -12 to 12 hours.
    s.Timezone = std::clamp(profile.GetProfileInt(kSetup, "OLCExport_Timezone", s.Timezone), -12, 12);
    s.Class = profile.GetProfileString(kSetup, "OLCExport_Class", s.Class);
    return s;
}

void SaveIgcSettings(IProfile& profile, const IgcExportSettings& s) {
    profile.WriteProfileString(kSetup, "OLCExport_Pilot", s.Pilot);
    profile.WriteProfileString(kSetup, "OLCExport_ModelType", s.ModelType);
    profile.WriteProfileString(kSetup, "OLCExport_Model", s.Model);
    profile.WriteProfileInt(kSetup, "OLCExport_Timezone", s.Timezone);
    profile.WriteProfileString(kSetup, "OLCExport_Class", s.Class);
}

int32_t ParseTimezoneText(const std::string& text, int32_t previous) {
    int64_t v = 0;
    // Text that does not scan as a decimal keeps the previous value, clamped the same way.
    if (!ScanDecimal(text, v)) return std::clamp(previous, -12, 12);
    return static_cast<int32_t>(std::clamp<int64_t>(v, -12, 12));
}

std::string NavStoreDefaultName(const NavSampleList& list) {
    const NavSample* start = list.NavStartSample();
    // The date is taken from the start sample, or from the current time when there is none; if it
    // cannot be formatted, the name starts with the dash.
    const double t = start ? static_cast<double>(start->BundleTime()) : static_cast<double>(std::time(nullptr));
    // The minor version always takes two digits after the major one.
    return Format("%s-XKV-%d%02d-01", FormatLocalTime("%Y-%m-%d", t), kProgramVersionMajor, kProgramVersionMinor);
}

std::string NavFileNameAfterLoad(const NavLoadResult& result, const std::string& path, const std::string& shown,
                                 bool samplesShown) {
    const bool read = result.status == NavFileStatus::Ok || result.status == NavFileStatus::Truncated;
    // Only a read that also loaded a log switches the shown name to the new path.
    if (read && result.loaded) return path;
    // A failed read changes nothing: the log shown before, header alone or not, is still the one in effect.
    if (!read) return shown;
    // A read that loaded nothing keeps the name only while samples are on screen, otherwise clears
    // it.
    return samplesShown ? shown : std::string();
}
