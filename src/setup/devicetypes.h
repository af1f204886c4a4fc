// The device types the program knows, from the options of "Layout.xml": transmitters,
// receivers and MUX boards, each row with a display name and a hardware template.
#pragma once

#include <string>
#include <string_view>

#include "setup/devicerecords.h"

class COptionsStore;

struct TxTypeRecord {
    std::string Name;
    uint8_t Valid = 0;  // 1 once the row's name option was found
    HardwareInfo Hardware{};
};

struct RxTypeRecord {
    std::string Name;
    uint8_t Valid = 0;
    HardwareInfo Hardware{};
};

struct AccessoryTypeRecord {
    std::string Name;
    uint8_t Valid = 0;
    MuxHardwareInfo Hardware{};  // only DeviceType is set and read
};

// The characters of a receiver's servo text: position p of the text names the servo output
// at the character's index here; any other character marks a position without a servo.
inline constexpr std::string_view kServoMappingAlphabet = "0123456789ABCDEFGHIJKLMNOPQRST";

// The three tables. The application object inherits them, so they are its members.
struct DeviceTypeTables {
    static constexpr int kTxTypeCount = 5;
    static constexpr int kRxTypeCount = 48;
    static constexpr int kAccessoryTypeCount = 5;

    TxTypeRecord m_TxTypes[kTxTypeCount];
    RxTypeRecord m_RxTypes[kRxTypeCount];
    AccessoryTypeRecord m_AccessoryTypes[kAccessoryTypeCount];

    // Options value parsers. Transmitters and MUX boards: the first "%i" integer, when there
    // is one, gives the device type (low 16 bits). Receivers: the template is cleared, then
    // "%x,%i,%i,%x,%i,%i,%i,%i,%30s,%i,%i" fills it only when all eleven fields are read.
    static void ParseTxTypeOptions(TxTypeRecord* row, const std::string& options);
    static void ParseRxTypeOptions(RxTypeRecord* row, const std::string& options);
    static void ParseAccessoryTypeOptions(AccessoryTypeRecord* row, const std::string& options);

    // Fills the three tables from "transmitters_v%03i_name"/"_options" and the receiver and
    // accessory keys of the same form, rows from 1 up: a missing name ends its table.
    void LoadDeviceTypes(const COptionsStore& options);

    // The types current after start-up: transmitter row 1 and receiver row 5, when valid.
    TxTypeRecord* StartupTxType();
    RxTypeRecord* StartupRxType();
};

// The option keys of a type row (row counts from 1): "transmitters_v001_name" and so on.
std::string DeviceTypeOptionKey(std::string_view table, int row, std::string_view field);
