/*
 * Fills the transmitter, receiver and MUX board type tables from option strings. LoadDeviceTypes
 * walks each table through LoadTable, which looks up the name and options keys for rows 1, 2, and
 * so on, and hands each options value to that table's parser. Transmitter and accessory rows take
 * only a device type, while receiver rows get a complete hardware template. Rows after the first
 * missing name are not touched.
 */
#include "setup/devicetypes.h"

#include "app/optionsstore.h"
#include "platform/format.h"
#include "platform/scan.h"

namespace {

// The first "%i" integer of an options value, as a device type.
void ParseFirstInt(uint16_t& deviceType, const std::string& options) {
    // deviceType stays as it was when no integer is scanned. Otherwise only the low 16 bits are
    // kept, so 70000 becomes 4464.
    int64_t value;
    if (ScanInt(options, value)) deviceType = static_cast<uint16_t>(value);
}

template <typename Row, typename Parse>
void LoadTable(const COptionsStore& options, std::string_view table, Row* rows, int count, Parse parse) {
    // Table row i uses option row i + 1. A row becomes Valid as soon as its name is found, even
    // when it has no options key.
    for (int i = 0; i < count; ++i) {
        std::string name;
        if (!options.GetString(DeviceTypeOptionKey(table, i + 1, "name"), name)) break;
        rows[i].Name = std::move(name);
        rows[i].Valid = 1;
        std::string value;
        if (options.GetString(DeviceTypeOptionKey(table, i + 1, "options"), value)) parse(&rows[i], value);
    }
}

}  // namespace

std::string DeviceTypeOptionKey(std::string_view table, int row, std::string_view field) {
    return Format("%s_v%03i_%s", table, row, field);
}

// Starts from the row's current type, so an options value without an integer leaves the type
// unchanged.
void DeviceTypeTables::ParseTxTypeOptions(TxTypeRecord* row, const std::string& options) {
    uint16_t type = row->Hardware.DeviceType;
    ParseFirstInt(type, options);
    row->Hardware.DeviceType = type;
}

void DeviceTypeTables::ParseAccessoryTypeOptions(AccessoryTypeRecord* row, const std::string& options) {
    uint16_t type = row->Hardware.DeviceType;
    ParseFirstInt(type, options);
    row->Hardware.DeviceType = type;
}

void DeviceTypeTables::ParseRxTypeOptions(RxTypeRecord* row, const std::string& options) {
    // Cleared first, so an incomplete options value leaves an all-zero template instead of the
    // previous one.
    row->Hardware = HardwareInfo{};
    TextScanner scan(options);
    uint64_t deviceType, gyroTypes;
    int64_t channels, channelsPerServo, gyrosPerServo, curves, gps, sd, voltageCaps, currentSensors;
    std::string servoText;
    // The && chain stops at the first field that fails to scan, and complete is then false.
    const bool complete = scan.Hex(deviceType) && scan.Literal(',') && scan.Int(channels) && scan.Literal(',') &&
                          scan.Int(channelsPerServo) && scan.Literal(',') && scan.Hex(gyroTypes) && scan.Literal(',') &&
                          scan.Int(gyrosPerServo) && scan.Literal(',') && scan.Int(curves) && scan.Literal(',') &&
                          scan.Int(gps) && scan.Literal(',') && scan.Int(sd) && scan.Literal(',') &&
                          scan.Word(30, servoText) && scan.Literal(',') && scan.Int(voltageCaps) && scan.Literal(',') &&
                          scan.Int(currentSensors);
    if (!complete) return;
    HardwareInfo hw{};
    hw.DeviceType = static_cast<uint16_t>(deviceType);
    hw.Channels = static_cast<uint8_t>(channels);
    hw.ChannelsPerServo = static_cast<uint8_t>(channelsPerServo);
    // The five lowest hexadecimal digits, most significant first, are gyros 0 to 4.
    for (int k = 0; k < 5; ++k) hw.GyroTypes[k] = static_cast<uint8_t>((gyroTypes >> (4 * (4 - k))) & 0xF);
    hw.GyrosPerServo = static_cast<uint8_t>(gyrosPerServo);
    hw.ServoCurves = static_cast<uint16_t>(curves);
    hw.Has_GPS = static_cast<uint8_t>(gps);
    hw.Has_SD = static_cast<uint8_t>(sd);
    uint8_t servos = 0;
    // A position past the end of the text, or holding a character outside the alphabet, maps to
    // 0xFF. Servos counts only the mapped positions, so "01Z3" gives mapping 0, 1, 0xFF, 3 with
    // 0xFF after that, and Servos = 3.
    for (size_t p = 0; p < 30; ++p) {
        uint8_t mapped = 0xFF;
        if (p < servoText.size()) {
            const size_t index = kServoMappingAlphabet.find(servoText[p]);
            if (index != std::string_view::npos) mapped = static_cast<uint8_t>(index);
        }
        hw.Servomapping[p] = mapped;
        if (mapped != 0xFF) ++servos;
    }
    hw.Servos = servos;
    hw.ServoVoltageCaps = static_cast<uint8_t>(voltageCaps);
    hw.CurrentSensors = static_cast<uint8_t>(currentSensors);
    row->Hardware = hw;
}

void DeviceTypeTables::LoadDeviceTypes(const COptionsStore& options) {
    LoadTable(options, "transmitters", m_TxTypes, kTxTypeCount, ParseTxTypeOptions);
    LoadTable(options, "receivers", m_RxTypes, kRxTypeCount, ParseRxTypeOptions);
    LoadTable(options, "accessories", m_AccessoryTypes, kAccessoryTypeCount, ParseAccessoryTypeOptions);
}

// Null when option row 1 was never loaded.
TxTypeRecord* DeviceTypeTables::StartupTxType() { return m_TxTypes[0].Valid ? &m_TxTypes[0] : nullptr; }

// Array index 4 is option row 5. The result is null when that row was never loaded.
RxTypeRecord* DeviceTypeTables::StartupRxType() { return m_RxTypes[4].Valid ? &m_RxTypes[4] : nullptr; }
