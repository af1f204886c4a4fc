// Exports of the sample list for other programs: KML (a 3D path), GPX 1.0 (a track), CSV (a
// table of the shown values) and IGC (a flight recorder file with its security record). The
// settings are the ones the user confirmed in the export dialogs; a file is created only
// when its writer runs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "nav/navfile.h"
#include "nav/navvalues.h"

class NavSampleList;
class NavLogHeader;
class NavValueText;

struct CsvExportSettings {
    uint8_t MAX64K = 0;        // stop after 65535 lines, the header line included
    uint8_t OnlyValidGPS = 0;  // only samples with a GPS fix
    uint8_t OuputUnits = 1;    // keep the unit text in the cells
    int32_t Sample = 1000;     // row interval in ms: 1000, 100, 20 or 1 (anything else counts as 1000)
    std::string SeperationChar = ",";  // its first character separates the cells; "," when empty
};

// Option of "Layout.xml" that holds the IGC security key.
inline constexpr const char* kIgcSecurityKeyOption = "igcexport_securitykey";

struct IgcExportSettings {
    std::string Pilot = "Pilot";
    std::string ModelType = "SPW 5000mm";
    std::string Model = "ASH-26";
    int32_t Timezone = 0;  // hours east of UTC, -12..12
    std::string Class = "OLC";
    // The key fed to the digest before the file's lines (kIgcSecurityKeyOption).
    std::string SecurityKey;
};

// The PC's offset from UTC in whole hours, east positive, without daylight saving.
int32_t DefaultIgcTimezone();

struct NavExportSettings {
    CsvExportSettings csv;
    IgcExportSettings igc;
    // Columns the data table shows; the CSV export writes those (value 0 always).
    std::array<uint8_t, kNavValueCount> columnVisible = AllColumns();
    // Progress of the CSV export in percent (the main window's progress bar).
    std::function<void(int)> progress;

    static std::array<uint8_t, kNavValueCount> AllColumns() {
        std::array<uint8_t, kNavValueCount> all{};
        all.fill(1);
        return all;
    }
};

// Each writer gives the system's reason of a failed create or write in systemError when given.
NavFileStatus WriteKmlFile(const std::string& path, const NavSampleList& list, int* systemError = nullptr);
NavFileStatus WriteGpxFile(const std::string& path, const NavSampleList& list, int* systemError = nullptr);
NavFileStatus WriteCsvFile(const std::string& path, const NavSampleList& list, const NavLogHeader& header,
                           const NavValueText& texts, const CsvExportSettings& settings,
                           const std::array<uint8_t, kNavValueCount>& columns,
                           const std::function<void(int)>& progress, int* systemError = nullptr);
NavFileStatus WriteIgcFile(const std::string& path, const NavSampleList& list, const IgcExportSettings& settings,
                           int* systemError = nullptr);
