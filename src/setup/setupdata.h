// The setup image of a transmitter, receiver or MUX board: one 25,076-byte layout for all
// three. Records inside the image are packed, so their 16- and 32-bit fields may sit at odd
// offsets: read and write them by value, never through a pointer or reference to the field.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the device images are little-endian");

#pragma pack(push, 1)

// Servo or channel label.
struct LabelRecord {
    uint32_t Textcolor;        // 0x00BBGGRR
    uint32_t Backgroundcolor;  // 0x00BBGGRR
    char16_t Name[16];         // NUL-terminated, at most 15 characters
};

struct GyroSettings {
    int32_t KpLow, KpHigh, KiLow, KiHigh, KdLow, KdHigh;
    uint16_t AccGain;
    uint16_t AccGain2;  // holds the same value as AccGain
};

struct BTModuleRecord {
    uint8_t Protocol;
    int8_t TxPower;        // dB
    uint16_t Pin;          // four decimal digits, 0 = none
    uint8_t LogChannel1;
    uint8_t LogChannel2;
    char DeviceName[16];   // 8-bit characters, NUL-terminated
    uint8_t Byte22;
    uint8_t Initialise;    // 1 or 0
    uint8_t Reserved24[9];
};

struct ClimbsenseConfigRecord {
    uint32_t Flags;
    uint8_t CtrlChannel;       // input channel 0..15
    uint8_t IntervalPosAlt;
    uint8_t IntervalNegAlt;
    uint8_t IntervalIntegral;
    uint16_t RxAccuAlarm;      // mV
    int8_t SinkThreshold;      // 0.1 m/s
    int8_t TempAlarm;          // degrees C
    uint16_t MotBattAlarm;     // mV
    uint8_t IntegralModeCount; // 0 = off
    uint8_t CurrDelay;
    uint16_t MotorBattCap;     // mAh
    uint16_t MotorBattCapAlm;  // mAh
    uint16_t CurrThreshold;
};

// Sensor settings: six rows of a list; Flags holds the choices and check boxes of every row.
struct SensorConfigRecord {
    uint32_t Flags;
    uint8_t Row0Number;
    uint16_t Row0Limit1;  // raw, shown in row 0's unit
    uint16_t Row0Limit2;
    uint8_t Row1Number;
    uint16_t Row1Limit1;  // raw, shown in row 1's unit
    uint16_t Row1Limit2;
    uint8_t Row2Number;
    uint16_t Row3Limit2;  // raw, shown in row 1's unit
    uint8_t Row4Number;
    uint8_t Reserved18[6];
};

struct SumServoConfigRecord {
    uint8_t Enabled;
    uint8_t OutputServo;
    uint8_t ServoCount;  // 8 or 12 while enabled, 0 when off
    uint8_t Byte3;
    uint32_t Value4;
    uint32_t Value8;
    uint32_t Value12;
    uint32_t Value16;
    uint8_t OffInFailsafe;
};

// Input channel 0..15, 16 = fixed value (Curve then holds the value), 0xFF = none;
// bit 5 of a servo slot's Input marks a multi-switch input.
struct InputCurve {
    uint8_t Input;
    int16_t Curve;  // curve slot 0..255, 0x7FFF = none
};

struct GyroLink {
    uint8_t Gyro;   // 0..4, 0xFF = none
    uint8_t Mode;
    uint8_t Input;  // alternate configuration's channel, 0xFF = none
    uint8_t Flags;  // bit 0 = reverse
    int16_t Curve;  // 0x7FFF = none
};

struct ServoConfig {
    InputCurve Input[5];
    GyroLink GyroA;
    GyroLink GyroB;
    uint8_t Flags;      // coupling state: bit 6 synchronised, bit 7 master, bits 0..3 group
    uint8_t FrameRate;
    int16_t LimitLow;
    int16_t LimitHigh;
    int16_t Failsafe;
};

struct GyroConfigRecord {
    InputCurve A;  // sensitivity
    InputCurve B;  // heading lock, gyros 2 to 4 only
};

struct MSServoEntry {
    uint8_t Kind;   // 0xFF = empty
    uint8_t Byte1;
    uint8_t Byte2;
    uint8_t Flags;  // bit 0 = the two positions are in use
    uint8_t Byte4;
    int16_t Position1;
    int16_t Position2;
};

struct MSServoRecord {
    MSServoEntry Entry[5];
};

struct ServoCurve {
    int16_t Points[33];  // output at input 128 * i - 2048
    uint32_t Mask;       // bit i = point i set by the user; 0 = slot free
};

struct MeasValueConfigRecord {
    uint16_t MeasId;
    uint8_t Byte2;
    uint8_t Byte3;
    uint32_t Value4;
    uint16_t Value8;
    uint8_t Byte10;
    uint8_t Byte11;
    uint32_t Value12;
    uint32_t Value16;
    uint16_t Value20;
    uint8_t Byte22;
    uint8_t Byte23;
    uint8_t Byte24;
    uint32_t Value25;
    uint16_t Value29;
    uint8_t Byte31;
};

struct MuxSensorEntry {
    uint16_t MeasId;
    uint8_t Option;  // 0xFF = not in use
};

struct MuxSensorListRecord {
    uint16_t Count;  // at most 13 entries are used
    MuxSensorEntry Entry[13];
};

struct MuxDigitalOutRecord {
    uint8_t Function;  // 0xFF = off
    uint16_t MeasId;   // 0xFFFF = none
    uint8_t Selection;
    uint8_t Parameters[24];
};

struct SetupData {
    uint16_t Magic;    // 0xAA55
    uint16_t Version;  // 0x0100
    uint8_t Byte4;
    uint8_t Country;
    uint8_t Setting0002;
    uint8_t Gap0007;
    char16_t DevName[64];
    BTModuleRecord BTModule;
    uint16_t Untokened00A9;
    uint8_t Untokened00AB;
    uint32_t Debugmask;
    uint8_t Modulation;
    uint8_t Gap00B1[3];
    uint32_t SoundVolume;  // 1024 = 100 %
    uint32_t Setting0013;
    uint32_t Setting0014;
    ::GyroSettings GyroSettings[3];
    uint16_t WarningAccu;        // mV
    uint8_t WarningRange;        // %
    int8_t WarningTemperature;   // degrees C
    uint16_t ThresholdBattTest;  // mV
    uint8_t Gap011A[2];
    uint32_t ServoHiLo;
    ClimbsenseConfigRecord ClimbsenseConfig;
    SensorConfigRecord SensorConfig;
    uint8_t SlaveMode;
    SumServoConfigRecord SumServoConfig;
    uint8_t ServoSync;
    LabelRecord Servoname[32];
    LabelRecord Channelname[16];
    ::ServoConfig ServoConfig[32];
    GyroConfigRecord GyroConfig[5];
    uint8_t FailsafeChannel;  // 0xFF = none
    uint8_t FailSafeType[16];
    uint16_t FailSafeTimeout;
    uint16_t ServoSpeed[30];
    uint16_t SyncCurrentlimit;
    int16_t SyncDistancelimit;
    uint8_t Gap0DB6[2];
    uint32_t AutoPowerOff;     // ms, 0 = off
    int32_t LocalTimeOffset;   // seconds added to UTC
    MSServoRecord MSServoConfig[32];
    ServoCurve Curve[256];
    MeasValueConfigRecord MeasValueConfig[64];
    MuxSensorListRecord MuxSensorList;
    uint8_t Untokened6189;
    uint16_t ValueOption_5203;
    uint16_t ValueOption_6305;
    uint16_t RPMDivide;
    uint16_t ValueOption_5B03;
    MuxDigitalOutRecord MuxDigitalOut[3];
    uint16_t ValueOption_5502;
    uint16_t ValueOption_5D02;
    uint16_t ValueOption_6502;
    uint16_t ValueOption_6D02;
    uint16_t ValueOption_7502;
    uint16_t ValueOption_7E02;
    uint8_t Gap61F2[2];
};

// 64-byte dynamic data block of a transmitter or receiver, moved as a whole.
struct DynamicData {
    uint16_t Signature;  // 0xA55A
    uint16_t Size;       // 64
    uint8_t Version;
    uint16_t FilterWord;
    uint16_t FilterByte;
    int64_t RxSerial;
    int64_t TxSerial;
    int16_t FailSafeValues[16];
    uint8_t Country;
    uint16_t ConDeviceType;
    uint16_t ConFirmware;  // major in the high byte
    uint16_t Word62;
};

#pragma pack(pop)

static_assert(sizeof(LabelRecord) == 40);
static_assert(sizeof(GyroSettings) == 28);
static_assert(sizeof(BTModuleRecord) == 33);
static_assert(sizeof(ClimbsenseConfigRecord) == 22);
static_assert(offsetof(ClimbsenseConfigRecord, SinkThreshold) == 10);
static_assert(offsetof(ClimbsenseConfigRecord, CurrThreshold) == 20);
static_assert(offsetof(ClimbsenseConfigRecord, IntegralModeCount) == 14);
static_assert(sizeof(SensorConfigRecord) == 24);
static_assert(offsetof(SensorConfigRecord, Row4Number) == 17);
static_assert(offsetof(SensorConfigRecord, Row3Limit2) == 15);
static_assert(sizeof(SumServoConfigRecord) == 21);
static_assert(offsetof(SumServoConfigRecord, OffInFailsafe) == 20);
static_assert(sizeof(InputCurve) == 3);
static_assert(sizeof(GyroLink) == 6);
static_assert(sizeof(ServoConfig) == 35);
static_assert(offsetof(ServoConfig, GyroA) == 15);
static_assert(offsetof(ServoConfig, GyroB) == 21);
static_assert(offsetof(ServoConfig, Flags) == 27);
static_assert(offsetof(ServoConfig, Failsafe) == 33);
static_assert(sizeof(GyroConfigRecord) == 6);
static_assert(sizeof(MSServoEntry) == 9);
static_assert(sizeof(MSServoRecord) == 45);
static_assert(sizeof(ServoCurve) == 70);
static_assert(offsetof(ServoCurve, Mask) == 66);
static_assert(sizeof(MeasValueConfigRecord) == 32);
static_assert(offsetof(MeasValueConfigRecord, Value25) == 25);
static_assert(sizeof(MuxSensorListRecord) == 41);
static_assert(sizeof(MuxDigitalOutRecord) == 28);

static_assert(offsetof(SetupData, Country) == 0x0005);
static_assert(offsetof(SetupData, Setting0002) == 0x0006);
static_assert(offsetof(SetupData, DevName) == 0x0008);
static_assert(offsetof(SetupData, BTModule) == 0x0088);
static_assert(offsetof(SetupData, Untokened00A9) == 0x00A9);
static_assert(offsetof(SetupData, Debugmask) == 0x00AC);
static_assert(offsetof(SetupData, Modulation) == 0x00B0);
static_assert(offsetof(SetupData, SoundVolume) == 0x00B4);
static_assert(offsetof(SetupData, Setting0013) == 0x00B8);
static_assert(offsetof(SetupData, Setting0014) == 0x00BC);
static_assert(offsetof(SetupData, GyroSettings) == 0x00C0);
static_assert(offsetof(SetupData, WarningAccu) == 0x0114);
static_assert(offsetof(SetupData, WarningRange) == 0x0116);
static_assert(offsetof(SetupData, WarningTemperature) == 0x0117);
static_assert(offsetof(SetupData, ThresholdBattTest) == 0x0118);
static_assert(offsetof(SetupData, ServoHiLo) == 0x011C);
static_assert(offsetof(SetupData, ClimbsenseConfig) == 0x0120);
static_assert(offsetof(SetupData, SensorConfig) == 0x0136);
static_assert(offsetof(SetupData, SlaveMode) == 0x014E);
static_assert(offsetof(SetupData, SumServoConfig) == 0x014F);
static_assert(offsetof(SetupData, ServoSync) == 0x0164);
static_assert(offsetof(SetupData, Servoname) == 0x0165);
static_assert(offsetof(SetupData, Channelname) == 0x0665);
static_assert(offsetof(SetupData, ServoConfig) == 0x08E5);
static_assert(offsetof(SetupData, GyroConfig) == 0x0D45);
static_assert(offsetof(SetupData, FailsafeChannel) == 0x0D63);
static_assert(offsetof(SetupData, FailSafeType) == 0x0D64);
static_assert(offsetof(SetupData, FailSafeTimeout) == 0x0D74);
static_assert(offsetof(SetupData, ServoSpeed) == 0x0D76);
static_assert(offsetof(SetupData, SyncCurrentlimit) == 0x0DB2);
static_assert(offsetof(SetupData, SyncDistancelimit) == 0x0DB4);
static_assert(offsetof(SetupData, AutoPowerOff) == 0x0DB8);
static_assert(offsetof(SetupData, LocalTimeOffset) == 0x0DBC);
static_assert(offsetof(SetupData, MSServoConfig) == 0x0DC0);
static_assert(offsetof(SetupData, Curve) == 0x1360);
static_assert(offsetof(SetupData, MeasValueConfig) == 0x5960);
static_assert(offsetof(SetupData, MuxSensorList) == 0x6160);
static_assert(offsetof(SetupData, Untokened6189) == 0x6189);
static_assert(offsetof(SetupData, ValueOption_5203) == 0x618A);
static_assert(offsetof(SetupData, ValueOption_6305) == 0x618C);
static_assert(offsetof(SetupData, RPMDivide) == 0x618E);
static_assert(offsetof(SetupData, ValueOption_5B03) == 0x6190);
static_assert(offsetof(SetupData, MuxDigitalOut) == 0x6192);
static_assert(offsetof(SetupData, ValueOption_5502) == 0x61E6);
static_assert(offsetof(SetupData, ValueOption_7E02) == 0x61F0);
static_assert(offsetof(SetupData, Gap61F2) == 0x61F2);
static_assert(sizeof(SetupData) == 25076);

static_assert(sizeof(DynamicData) == 64);
static_assert(offsetof(DynamicData, RxSerial) == 9);
static_assert(offsetof(DynamicData, TxSerial) == 17);
static_assert(offsetof(DynamicData, FailSafeValues) == 25);
static_assert(offsetof(DynamicData, Country) == 57);
static_assert(offsetof(DynamicData, ConDeviceType) == 58);
static_assert(offsetof(DynamicData, ConFirmware) == 60);

constexpr size_t kSetupDataSize = sizeof(SetupData);
constexpr int16_t kNoCurve = 0x7FFF;
