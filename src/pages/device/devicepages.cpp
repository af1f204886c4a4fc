/*
 * Turns device records and raw receiver payloads into page texts and flags, and parses the few
 * texts the pages accept back. Most functions are pure: they format numbers, read bit fields of a
 * device type or status word, or unpack little-endian bytes at fixed offsets. PartnerAsk and
 * BtmModuleState keep a flag between calls, so what they return depends on the calls made before.
 */
#include "pages/device/devicepages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/bytes.h"
#include "platform/format.h"
#include "platform/textcodec.h"
#include "setup/measvalues.h"

std::string WarningAccuText(int position) { return Format("%.2lf V", position / 10.0); }
std::string PercentText(int position) { return Format("%3d %%", position); }
std::string TemperatureText(int position) { return Format("%+4d \u00B0C", position); }
// Scales 0..1023 to 0..100 with integer division: 512 gives 50.
std::string VolumeText(int position) { return Format("%3d %%", position * 100 / 1023); }
std::string TxPowerText(int position) { return Format("%+d dB", position); }
std::string FormatNumber(const std::string& format, double value) { return Format(format, value); }

std::string SerialText(int64_t serial) { return serial != 0 ? Format("%I64d", serial) : std::string(); }

// The high byte is the major and the low byte the minor, printed as two decimal digits: 0x0105
// gives "1.05" and 0x010A gives "1.10".
std::string VersionText(uint32_t version) { return Format("%d.%02d", int((version >> 8) & 0xFF), int(version & 0xFF)); }

std::string FirmwareText(const VersionInfo& version, const TxExtInfo* ext, bool showBootloader, const PhraseLookup& phrase) {
    std::string text = VersionText(version.FW);
    if (showBootloader) text += " (BL:" + VersionText(version.BL) + ")";
    if (!ext) return text;
    if (!ext->Present) return text + Format(" (%s%s)", phrase(60400), phrase(60401));
    const int kindPhrase = ext->Kind == 0 ? 60411 : ext->Kind == 1 ? 60412 : 60410;
    return text + Format(" (%s%s, %d.%02d)", phrase(60400), phrase(kindPhrase), int((ext->Firmware >> 8) & 0xFF),
                         int(ext->Firmware & 0xFF));
}

RxFamily RxFamilyOf(uint16_t deviceType) {
    // nibble is the top four bits and byte the top eight: 0x1012 gives nibble 1 and byte 0x10, so
    // no battery test, no temperature and no live temperature.
    const unsigned nibble = deviceType >> 12, byte = deviceType >> 8;
    RxFamily f;
    f.NoBatteryTest = nibble == 0xF || nibble == 0x2 || byte == 0x10 || byte == 0x11;
    f.NoTemperature = byte == 0x10 || byte == 0x11;
    f.SecondBattery = nibble == 0xC;
    f.NoLiveTemperature = nibble == 0x1;
    return f;
}

RxHighlights DecodeRxStatus(uint32_t word, uint16_t deviceType) {
    RxHighlights h;
    h.Akku1 = (word & 0x40) != 0;
    // Both battery highlights come from bit 6; the second is set only for a family with a second
    // battery.
    h.Akku2 = h.Akku1 && RxFamilyOf(deviceType).SecondBattery;
    h.Lqi = (word & 0x2000) != 0;
    h.Temp = (word & 0x4000) != 0;
    h.BatTest = (word & 0x100000) != 0;
    return h;
}

// p must hold at least 48 bytes; section A fills bytes 0 to 24, and section B's flag is byte 25,
// while bytes 26 to 35 and 46 are not read.
LiveStatusView ReadLiveStatus(const uint8_t* p) {
    LiveStatusView v;
    v.HasA = p[0] != 0;
    v.Clock = GetU32LE(p + 1);
    v.Status = GetU32LE(p + 5);
    v.Latitude = static_cast<int32_t>(GetU32LE(p + 9));
    v.Longitude = static_cast<int32_t>(GetU32LE(p + 13));
    v.Speed = GetU16LE(p + 17);
    v.Altitude = static_cast<int16_t>(GetU16LE(p + 19));
    v.Course = GetU16LE(p + 21);
    v.Rssi[0] = static_cast<int8_t>(p[23]);
    v.Rssi[1] = static_cast<int8_t>(p[24]);
    v.HasB = p[25] != 0;
    v.TotalCurrent = GetU16LE(p + 36);
    v.Battery1 = GetU16LE(p + 38);
    v.Battery2 = GetU16LE(p + 40);
    v.Usb = GetU16LE(p + 42);
    v.Lqi[0] = p[44];
    v.Lqi[1] = p[45];
    v.Temperature = static_cast<int8_t>(p[47]);
    return v;
}

namespace {

constexpr char kWordJoiner[] = "\u2060";

// The fields of a formatted position, kept apart by ";", each made one unbreakable piece: a
// wrapped line may end only between two fields, never inside a number with its unit ("km/h")
// or between a coordinate and its hemisphere.
std::string KeepFieldsWhole(const std::string& text) {
    std::string out;
    size_t start = 0;
    // The bound is <= so that an empty text, or one ending in ';', still yields its last, empty
    // field and ends at the break below.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        // Blanks at a field's edges stay breakable: they are where the lines may end.
        size_t first = start, last = end;
        while (first < last && text[first] == ' ') ++first;
        while (last > first && text[last - 1] == ' ') --last;
        out.append(text, start, first - start);
        for (size_t i = first; i < last; ++i) {
            const char c = text[i];
            if (c == ' ') {
                out += kNoBreakSpace;
                continue;
            }
            out += c;
            // No joiner follows a '/' or '-' that ends the field.
            if ((c == '/' || c == '-') && i + 1 < last) out += kWordJoiner;
        }
        out.append(text, last, end - last);
        if (end == text.size()) break;
        out += ';';
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string PositionText(int32_t latitude, int32_t longitude, uint16_t speedWord, int16_t altitude, uint16_t course,
                         double unitsPerDegree, const PhraseLookup& phrase) {
    // Bit 15 of the speed word marks a valid position; the low 15 bits are the speed.
    if (!(speedWord & 0x8000)) return "   ---   ";
    // The hemisphere phrases follow the signs; altitude is divided by 10 and course by 100.
    std::string text = Format(phrase(20045), std::fabs(latitude / unitsPerDegree), phrase(latitude >= 0 ? 20040 : 20041),
                              std::fabs(longitude / unitsPerDegree), phrase(longitude >= 0 ? 20042 : 20043),
                              altitude / 10.0, (speedWord & 0x7FFF) * 1.85539787 / 10.0, course / 100.0);
    return ListPositionFields(KeepFieldsWhole(text));
}

std::string PositionTextOfValue(const uint8_t* value, const PhraseLookup& phrase) {
    // Latitude is read at byte 0, longitude at 4, the speed word at 8, altitude at 10 and course
    // at 12, all little-endian.
    return PositionText(static_cast<int32_t>(GetU32LE(value)), static_cast<int32_t>(GetU32LE(value + 4)),
                        GetU16LE(value + 8), static_cast<int16_t>(GetU16LE(value + 10)), GetU16LE(value + 12),
                        kLiveValueUnitsPerDegree, phrase);
}

PictureRect FitPictureRect(int W, int H, int w, int h) {
    const double frame = double(W) / double(H), picture = double(w) / double(h);
    // NaN arises when both sides of the frame or of the picture are 0; then, as for equal ratios,
    // the whole frame is used.
    if (std::isnan(frame) || std::isnan(picture) || frame == picture) return {0, 0, W, H};
    // A relatively wider picture fills the width and is centred vertically: frame 200 x 100 and
    // picture 400 x 100 give height 50 and top 25, so {0, 25, 200, 75}.
    if (picture > frame) {
        const int hp = static_cast<int>(double(W) / double(w) * double(h));
        const int t = (H - hp) / 2;
        return {0, t, W, t + hp};
    }
    const int wp = static_cast<int>(double(H) / double(h) * double(w));
    const int l = (W - wp) / 2;
    return {l, 0, l + wp, H};
}

int32_t LocalTimeOffset(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int32_t>(local.tm_gmtoff);
}

std::string FormatLocalTime(uint32_t utcSeconds, const std::string& format) {
    const std::time_t t = utcSeconds;
    std::tm local{};
    if (!localtime_r(&t, &local) || format.empty()) return {};
    char buffer[256];
    // strftime returns 0 when the result does not fit 256 bytes, which gives an empty string.
    const size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
    return std::string(buffer, n);
}

bool ParsePartnerSerial(const std::string& text, int64_t& serial) {
    if (text.empty()) return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const int digit = c - '0';
        // Rejects before the multiplication could overflow: after 922337203685477580, a digit 7 is
        // accepted and a digit 8 rejected.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
    }
    serial = value;
    return true;
}

std::string BtmName(const BTModuleRecord& record) {
    // One byte more than the 17-byte field keeps a terminating NUL even when all 17 bytes are
    // used.
    char field[kBtmNameField + 1] = {};
    std::memcpy(field, record.DeviceName, sizeof record.DeviceName);
    field[16] = static_cast<char>(record.Byte22);
    return Cp1252ToUtf8(std::string_view(field, strnlen(field, kBtmNameField)));
}

void SetBtmName(BTModuleRecord& record, const std::string& text) {
    std::string bytes = Utf8ToCp1252(text);
    // At most 16 bytes are kept, so field[16], and with it Byte22, is always written as 0.
    if (bytes.size() > kBtmNameField - 1) bytes.resize(kBtmNameField - 1);
    char field[kBtmNameField] = {};
    std::memcpy(field, bytes.data(), bytes.size());
    std::memcpy(record.DeviceName, field, sizeof record.DeviceName);
    record.Byte22 = static_cast<uint8_t>(field[16]);
}

std::string BtmPinText(const BTModuleRecord& record) { return Format("%04d", int(record.Pin)); }

bool SetBtmPin(BTModuleRecord& record, const std::string& text) {
    // As "%hd" reads: blanks, a sign, then at least one digit.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    long value = 0;
    // The cap at 100000 keeps the sum from overflowing; the clamp below then gives 9999 for
    // "12345", 0 for "-5" and 42 for " 42x".
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = std::min(value * 10 + (text[i] - '0'), 100000L);
    if (negative) value = -value;
    record.Pin = static_cast<uint16_t>(std::clamp(value, 0L, 9999L));
    return true;
}

bool PartnerAsk::OnRefresh(bool reported, bool linkFree) {
    // A refresh while the link is busy leaves m_bAsked false, so the next live values that report
    // a partner ask once.
    m_bAsked = reported && linkFree;
    return m_bAsked;
}

bool PartnerAsk::OnLiveValues(bool reported, bool linkIdle) {
    // Losing the report resets the flag, so a partner that is reported again is asked for again.
    if (!reported) m_bAsked = false;
    if (!reported || m_bAsked || !linkIdle) return false;
    m_bAsked = true;
    return true;
}

std::string BtmModuleState::Update(std::optional<bool> present, bool linkIdle,
                                   const std::function<bool(std::string&, std::string&)>& fetch,
                                   const PhraseLookup& phrase) {
    // Unknown presence gives an empty state and known absence phrase 62010; either one clears the
    // texts and m_bRead so that they are fetched again.
    if (!present.value_or(false)) {
        m_Info[0].clear();
        m_Info[1].clear();
        m_bRead = false;
        return present ? phrase(62010) : std::string();
    }
    // m_bRead is set even when fetch fails, so a failed read is not retried until the module goes
    // away.
    if (!m_bRead && linkIdle) {
        std::string first, second;
        if (fetch(first, second)) {
            m_Info[0] = Format("(%s%s)", phrase(62012), first);
            m_Info[1] = second;
        }
        m_bRead = true;
    }
    return phrase(62011) + m_Info[0];
}
