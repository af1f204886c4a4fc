// The rules of the transmitter and receiver pages that need no display: slider readouts,
// firmware text, the receiver families, the live-status payload, the GPS position text, the
// picture frame's fitting, the local time, the partner serial and the Bluetooth module
// record with its state.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "setup/devicerecords.h"
#include "setup/setupdata.h"

using PhraseLookup = std::function<std::string(int)>;

// ---- slider readouts ----
std::string WarningAccuText(int position);    // "%.2lf V" of position / 10
std::string PercentText(int position);        // "%3d %%"
std::string TemperatureText(int position);    // "%+4d °C"
std::string VolumeText(int position);         // percent of 1023, "%3d %%"
std::string TxPowerText(int position);        // "%+d dB"
// A phrase used as the format of one number.
std::string FormatNumber(const std::string& format, double value);
constexpr int AutoPowerOffPhrase(int position) { return position != 0 ? 20256 : 20257; }
constexpr int ThresholdBatTestPhrase(int position) { return position != 0 ? 20307 : 20308; }
constexpr int kPhraseFailSafeTimeout = 20259;
constexpr int AutoPowerOffPosition(uint32_t ms) { return static_cast<int>(ms / 60000); }

// A device's serial number as the identity fields show it: nothing for 0, the serial of a
// device not yet known.
std::string SerialText(int64_t serial);
// "%d.%02d" of a u16 version, high byte major.
std::string VersionText(uint32_t version);
// The firmware readout: version, optionally the bootloader, and for a transmitter (ext not
// null) its extension module.
std::string FirmwareText(const VersionInfo& version, const TxExtInfo* ext, bool showBootloader, const PhraseLookup& phrase);
// Major x 256 + minor outside min..max.
inline bool FirmwareOutOfRange(uint32_t version, uint16_t min, uint16_t max) {
    const uint16_t v = static_cast<uint16_t>(version);
    return v < min || v > max;
}

// ---- receivers ----
struct RxFamily {
    bool NoBatteryTest = false;  // no battery test, no automatic power-off
    bool NoTemperature = false;  // no temperature readout or warning
    bool SecondBattery = false;  // battery 2, USB voltage and current readouts (0xC...)
    bool NoLiveTemperature = false;  // the live status's temperature is not shown (0x1...)
};
RxFamily RxFamilyOf(uint16_t deviceType);

struct RxHighlights {
    bool Lqi = false, Temp = false, Akku1 = false, Akku2 = false, BatTest = false;
};
RxHighlights DecodeRxStatus(uint32_t word, uint16_t deviceType);

// The live-status payload's sections A and B as the receiver page reads them.
struct LiveStatusView {
    bool HasA = false;
    uint32_t Clock = 0, Status = 0;
    int32_t Latitude = 0, Longitude = 0;
    uint16_t Speed = 0;
    int16_t Altitude = 0;
    uint16_t Course = 0;
    int8_t Rssi[2] = {};
    bool HasB = false;
    uint16_t TotalCurrent = 0, Battery1 = 0, Battery2 = 0, Usb = 0;
    uint8_t Lqi[2] = {};
    int8_t Temperature = 0;
};
LiveStatusView ReadLiveStatus(const uint8_t* payload);

// dBm of a raw signal strength.
inline double RssiDbm(int8_t raw) { return raw / 2.0 - 72.0; }

constexpr double kLiveStatusUnitsPerDegree = 60000.0;
constexpr double kLiveValueUnitsPerDegree = 6000000.0;
// The GPS position readout; "   ---   " without a valid position. Inside each field the
// blanks do not break (U+00A0) and neither does a "/" or "-" (U+2060 after it), so that a
// wrapped readout breaks only between the fields.
std::string PositionText(int32_t latitude, int32_t longitude, uint16_t speedWord, int16_t altitude, uint16_t course,
                         double unitsPerDegree, const PhraseLookup& phrase);
// The same from the 18-byte value of 0xEB0C.
std::string PositionTextOfValue(const uint8_t* value, const PhraseLookup& phrase);

// ---- model picture ----
struct PictureRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PictureRect&) const = default;
};
// The picture w x h fitted into a frame W x H, centred, keeping its proportions.
PictureRect FitPictureRect(int W, int H, int w, int h);

// ---- time ----
// Seconds east of UTC of the PC's local time zone now, daylight saving included.
int32_t LocalTimeOffset(std::time_t now);
// A UTC time as local time in the strftime format.
std::string FormatLocalTime(uint32_t utcSeconds, const std::string& format);

// A decimal serial number that fits an i64; false for anything else (sign, letters, empty,
// overflow).
bool ParsePartnerSerial(const std::string& text, int64_t& serial);

// ---- Bluetooth module ----
constexpr uint16_t kBluetoothTxType = 0xD013;
constexpr size_t kBtmNameField = 17;  // DeviceName and Byte22
constexpr int kBtmNameChars = 16;
constexpr int kBtmPinChars = 4;

std::string BtmName(const BTModuleRecord& record);
// Clears the name field and writes the text in Windows-1252, at most 16 bytes and its NUL.
void SetBtmName(BTModuleRecord& record, const std::string& text);
std::string BtmPinText(const BTModuleRecord& record);  // "%04d"
// Reads a number as "%hd" would; bounded to 0..9999. False, and the PIN unchanged, without one.
bool SetBtmPin(BTModuleRecord& record, const std::string& text);

// When the partner transmitter's serial is asked for: by every refresh that finds a partner
// reported, and once by the live values when the status reports one after a refresh that
// found none (a transmitter read again before its first status arrived, as on a reconnect).
// A refresh while the link reads the devices leaves it to the live values: the ask would wait
// for the link, and the window with it.
class PartnerAsk {
public:
    // reported: the transmitter is connected and its status has bit 19. True: ask now.
    bool OnRefresh(bool reported, bool linkFree);
    bool OnLiveValues(bool reported, bool linkIdle);

private:
    bool m_bAsked = false;
};

// What the page shows of the module and whether its texts are read.
class BtmModuleState {
public:
    // One live-value update: present is bit 20 of the status word, none while no status of a
    // connected transmitter is known (before its first status, or the transmitter away): then
    // the state is empty, as nothing is known of the module, and its texts are read anew once
    // a status reports it. fetch reads the module's texts (only while the link is idle).
    // Returns the state text.
    std::string Update(std::optional<bool> present, bool linkIdle,
                       const std::function<bool(std::string&, std::string&)>& fetch, const PhraseLookup& phrase);
    bool InfoRead() const { return m_bRead; }
    const std::string& Info(int i) const { return m_Info[i & 1]; }

private:
    std::string m_Info[2];
    bool m_bRead = false;
};
