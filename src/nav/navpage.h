// The rules of the navigation page that need no display: the texts of table cells, event
// rows, start info and status tooltips, the column commands, the live header, the export
// settings kept in the profile and the default name of a stored log.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nav/navexport.h"
#include "nav/navvalues.h"

class IProfile;
class NavLogHeader;
class NavSample;
class NavSampleList;
struct NavLoadResult;
struct DynamicData;
struct HardwareInfo;
struct ProductionData;
struct SetupData;

using NavColumnFlags = std::array<uint8_t, kNavValueCount>;

// One row of the event list.
struct NavEventRow {
    uint32_t sequence;   // of the sample that holds the event
    std::string when;    // local date and time with milliseconds
    std::string detail;  // the event's text; empty for an unknown code
};

// How the event list names an event code: kind 0 the phrase, kind 1 the phrase with the text
// of phrase + d - first + 1 for the first data byte d in first..last, kind 2 the phrase with
// the two u32 of data bytes 0 and 4.
struct NavEventDescriptor {
    int code, phrase, kind, first, last;
};
extern const std::array<NavEventDescriptor, 24> NavEventTable;

// Appends the rows of the sample's event packet. The walk keeps within the packet: it ends
// at a length below 11 and at an entry that would run past the 139 carried bytes, and a
// detail that its entry does not carry reads "-".
void AppendEventRows(const NavSample& sample, const NavValueText& texts, std::vector<NavEventRow>& rows);
// The widest time an event row can show: every field at its most digits (an entry's 4-ms
// steps reach 1020 ms).
std::string NavWidestEventTime(const NavValueText& texts);

// A time in seconds since 1970 as local time through a strftime pattern; "" when it cannot
// be shown.
std::string FormatLocalTime(const std::string& pattern, double seconds);

// The text of a data-table cell: "-" for an absent value, the UTC second as local time for
// value 1, else the value's format phrase. format is the row's format phrase.
std::string NavCellText(int index, double v, const std::string& format);

// The status bits of a transmitter (tx) or receiver status cell, one line per bit; "" when
// the text is no integer.
std::string NavStatusTooltip(bool tx, const std::string& cellText, const NavValueText& texts);

// Type names of the main program, for the start info.
struct NavDeviceNames {
    std::function<std::string(uint16_t)> tx, rx;
};
// The start info: local time of the stretch's start (the second the times count from), first
// fix, the log's device and its partner.
std::string NavStartInfo(const NavSampleList& list, const NavLogHeader& header, const NavValueText& texts,
                         const NavDeviceNames& names);

// Commands of the column menu.
constexpr uint32_t kColumnsAll = 57642;
constexpr uint32_t kColumnsNone = 57633;
constexpr uint32_t kColumnsOfDevice = 104;
constexpr uint32_t kColumnUtc = 59653;
// Applies a command of the column menu; value 0 stays shown. Command 0 (menu dismissed)
// changes nothing; false when nothing was done.
bool ApplyColumnCommand(NavColumnFlags& visible, uint32_t command, const HardwareInfo* typeHardware);
// "NavViewHeaderShow": exactly 107 bytes, else every column.
NavColumnFlags ColumnFlagsFromProfile(const std::vector<uint8_t>& stored);
constexpr int kMaxColumnWidth = 180;  // the widest a stored column comes back

// Fills the header from a connected device for a live log: its records from byte 8 of their
// sections, and label records of the channels and servos (ids and names only; the writer
// gives them lengths and CRCs).
void FillLiveHeader(NavLogHeader& header, const HardwareInfo& hardware, const ProductionData& production,
                    const DynamicData& dynamic, const SetupData& setup);

// Export settings in the profile (section "Setup"); the defaults where nothing is stored.
CsvExportSettings LoadCsvSettings(IProfile& profile);
void SaveCsvSettings(IProfile& profile, const CsvExportSettings& settings);
// The security key is not a profile value: the caller sets it from the option.
IgcExportSettings LoadIgcSettings(IProfile& profile);
void SaveIgcSettings(IProfile& profile, const IgcExportSettings& settings);
// The time-zone text of the IGC dialog: "%d" read and clamped to -12..12; a text that does
// not start with a number keeps previous.
int32_t ParseTimezoneText(const std::string& text, int32_t previous);

// The store dialog's default name: "<start date>-XKV-259-01", the date local of the start
// sample's time (now without one).
std::string NavStoreDefaultName(const NavSampleList& list);

// The file name box after a load of path: that file when something of it was taken; the name
// shown before when the read failed (its samples and header stay in effect); nothing when a read
// that took nothing left no samples shown.
std::string NavFileNameAfterLoad(const NavLoadResult& result, const std::string& path, const std::string& shown,
                                 bool samplesShown);
