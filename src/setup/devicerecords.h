// The records by which the devices describe themselves. Each travels on the wire exactly
// as laid out here; Read* take the bytes received (checked against the record's size),
// Write* produce the bytes to send.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct HardwareInfo {
    uint16_t FirstWord;  // moved as received
    uint16_t DeviceType;
    uint8_t Channels;
    uint8_t Servos;
    uint8_t ChannelsPerServo;
    uint8_t GyrosPerServo;
    uint16_t ServoCurves;
    uint8_t GyroTypes[5];  // 0 = no such gyro
    uint8_t Has_GPS;
    uint8_t Has_SD;
    uint8_t Servomapping[30];
    uint8_t ServoVoltageCaps;
    uint8_t CurrentSensors;
};

struct ProductionData {
    uint16_t FirstWord;  // moved as received
    int64_t Serial;
    int8_t TxPowerDelta;
    uint8_t Rest[97];  // moved as received
};

struct SystemInfo {
    uint8_t UsbDevice;  // device address on USB: 2 receiver, 3 transmitter
    uint8_t Byte1;
    uint8_t RadioLink;  // 5 = transmitter and receiver reachable over the radio link
    uint64_t RxIdent;
    uint64_t TxIdent;
    uint8_t Country;
};

struct MuxHardwareInfo {
    uint8_t Head[4];
    uint16_t DeviceType;
    uint8_t DigitalOutputs;  // number of digital outputs of the board
    uint8_t Body[55];
    uint16_t Crc;  // CRC-16 of bytes 0..61
};

struct MuxProductionData {
    uint8_t Head[4];
    uint64_t Serial;
    uint8_t Body[60];
    uint16_t Crc;  // CRC-16 of bytes 0..71
};

#pragma pack(pop)

static_assert(sizeof(HardwareInfo) == 49);
static_assert(offsetof(HardwareInfo, ServoCurves) == 8);
static_assert(offsetof(HardwareInfo, GyroTypes) == 10);
static_assert(offsetof(HardwareInfo, Servomapping) == 17);
static_assert(offsetof(HardwareInfo, ServoVoltageCaps) == 47);
static_assert(sizeof(ProductionData) == 108);
static_assert(offsetof(ProductionData, TxPowerDelta) == 10);
static_assert(sizeof(SystemInfo) == 20);
static_assert(offsetof(SystemInfo, TxIdent) == 11);
static_assert(offsetof(SystemInfo, Country) == 19);
static_assert(sizeof(MuxHardwareInfo) == 64);
static_assert(offsetof(MuxHardwareInfo, DigitalOutputs) == 6);
static_assert(offsetof(MuxHardwareInfo, Crc) == 62);
static_assert(sizeof(MuxProductionData) == 74);
static_assert(offsetof(MuxProductionData, Crc) == 72);

// Firmware and bootloader as the device reports them (high byte major, low byte minor),
// and this program's own version.
struct VersionInfo {
    uint32_t FW;
    uint32_t BL;
    uint32_t SW;
};

constexpr uint32_t kProgramVersion = 571;  // shown as 2.59
constexpr int kProgramVersionMajor = 2;
constexpr int kProgramVersionMinor = 59;

// The transmitter's extension module, each field in a naturally aligned member.
struct TxExtInfo {
    uint8_t Present;
    uint32_t Value1;
    uint16_t Value2;
    uint8_t Kind;
    uint32_t Value3;
    uint16_t Firmware;  // high byte major
};

constexpr size_t kTxExtInfoWireSize = 14;
constexpr size_t kVersionWireSize = 4;

// Each Read* returns false, leaving the record untouched, when fewer bytes than the
// record's wire size are given.
bool ReadHardwareInfo(const uint8_t* data, size_t len, HardwareInfo& out);
bool ReadProductionData(const uint8_t* data, size_t len, ProductionData& out);
bool ReadSystemInfo(const uint8_t* data, size_t len, SystemInfo& out);
bool ReadMuxHardwareInfo(const uint8_t* data, size_t len, MuxHardwareInfo& out);
bool ReadMuxProductionData(const uint8_t* data, size_t len, MuxProductionData& out);
bool ReadTxExtInfo(const uint8_t* data, size_t len, TxExtInfo& out);
// The version reply: u16 FW, u16 BL; SW becomes the program's own version.
bool ReadVersionInfo(const uint8_t* data, size_t len, VersionInfo& out);

void WriteHardwareInfo(const HardwareInfo& in, uint8_t* out);          // 49 bytes
void WriteProductionData(const ProductionData& in, uint8_t* out);      // 108 bytes
void WriteSystemInfo(const SystemInfo& in, uint8_t* out);              // 20 bytes
void WriteMuxHardwareInfo(const MuxHardwareInfo& in, uint8_t* out);    // 64 bytes
void WriteMuxProductionData(const MuxProductionData& in, uint8_t* out);  // 74 bytes
void WriteTxExtInfo(const TxExtInfo& in, uint8_t* out);                // 14 bytes
void WriteVersionInfo(const VersionInfo& in, uint8_t* out);            // 4 bytes

inline bool IsRxPresent(const SystemInfo& info) { return info.UsbDevice == 2 || info.RadioLink == 5; }
inline bool IsTxPresent(const SystemInfo& info) { return info.UsbDevice == 3 || info.RadioLink == 5; }
