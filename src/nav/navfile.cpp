/*
 * Reads and writes the device's .nav logs and turns their results into user messages. A .nav file
 * is a stream of packets: header sections (versions, hardware, production, dynamic, uptime, and
 * setup with its token records) are kept in NavLogHeader, while TX, RX, SCU and event packets are
 * grouped by time stamp into PacketBundles that NavSampleList appends as samples; older logs of
 * fixed records become RX bundles. LoadFile reads into a header copy and a separate list and
 * commits both only when the read ends Ok or Truncated. WriteNavFile writes packets back with
 * repaired type words, lengths and token CRCs, and StoreFile picks it or an exporter by extension.
 */
#include "nav/navfile.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

#include "nav/navexport.h"
#include "nav/navio.h"
#include "nav/navsamplelist.h"
#include "nav/navvalues.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/systemerror.h"
#include "platform/textcodec.h"
#include "platform/trace.h"
#include "platform/utf.h"
#include "setup/crc16.h"
#include "setup/devicerecords.h"
#include "setup/tokentable.h"

namespace {

// A packet's head is its type word and its length word; ReadPackets reads the type first and the
// remaining two bytes only for packet types that carry a length.
constexpr size_t kPacketHead = 4;
constexpr size_t kTokenHead = 6;       // Crc, ID, Length: enough to know the record's size
constexpr size_t kMinTimedPacket = 8;  // SCU and event packets carry their time at byte 4
// A setup packet must reach bytes 8..9, where its token count lies.
constexpr size_t kMinSetupPacket = 10;

// The cast to unsigned char keeps std::tolower defined for bytes above 127; this is used to
// compare file extensions without regard to case.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Little-endian words reinterpreted as two's-complement signed values.
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(GetU16LE(p)); }
int64_t I64(const uint8_t* p) { return static_cast<int64_t>(GetU64LE(p)); }

// The C library's asctime form of a local time, in English whatever the language; a time
// that cannot be converted is written as time 0.
std::string AscTime(uint32_t seconds) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t t = seconds;
    std::tm tm{};
    if (!localtime_r(&t, &tm)) {
        t = 0;
        localtime_r(&t, &tm);
    }
    char text[64];
    // Day and month names are cut to three letters, the day of the month is padded to width 3, and
    // the text ends with a newline, which Packet relies on because its own format has none. The %
    // 7 and % 12 keep the table index in range.
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[tm.tm_wday % 7], kMonths[tm.tm_mon % 12],
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 1900 + tm.tm_year);
    return text;
}

// The header text dump: a readable account of what the reader met, for diagnosis.
class HeaderDump {
public:
    // A missing or closed file leaves m_f null, and then every public method writes nothing. The
    // private printers are reached only through Section and Token, which check m_f first.
    explicit HeaderDump(NavOutFile* file) : m_f(file && file->IsOpen() ? file : nullptr) {}

    void HeaderHead(size_t length) {
        if (m_f) m_f->Print("Header Packet len: %d\n", static_cast<int>(length));
    }

    void Section(uint16_t type, const uint8_t* p) {
        if (!m_f) return;
        switch (type) {
        case kNavPacketVersions: Versions(p); break;
        case kNavPacketHardwaredata: Hardware(p); break;
        case kNavPacketProductionData:
            m_f->Print("ProductionData:\n");
            // The serial is a 64-bit little-endian value at byte 10. The power delta is a signed
            // byte counted in 2 dBm steps, so 0xFE prints as -4 dBm.
            m_f->Print("\tSerial          : %" PRId64 "\n", I64(p + 10));
            m_f->Print("\tTxPowerDelta    : %d dBm\n", static_cast<int8_t>(p[18]) * 2);
            break;
        case kNavPacketDynamicData: Dynamic(p); break;
        case kNavPacketUpTime: {
            const uint32_t s = GetU32LE(p + 8);
            m_f->Print("UpTime:\n");
            // The seconds are split into hours, minutes and seconds: 3725 prints as 1:02:05.
            m_f->Print("\tUpTime          : %d:%02d:%02d\n", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                       static_cast<int>(s % 60));
            m_f->Print("\tPowerUps        : %d\n", GetU16LE(p + 12));
            break;
        }
        // The count is the field at bytes 8..9 that ReadHeaderSection loops over.
        case kNavPacketSetupData: m_f->Print("SetupData: %d Token\n", GetU16LE(p + 8)); break;
        default: break;
        }
    }

    void Token(size_t number, const SetupToken& t) {
        if (!m_f) return;
        m_f->Print("\t%4d. Token ", static_cast<int>(number));
        m_f->Print("ID: %04X", t.ID);
        m_f->Print(", Length: %3d", t.Length);
        m_f->Print(", Data: ");
        // The data bytes after the record head are printed. Written as i + kTokenHeaderSize <
        // Length, a Length below the head size prints nothing instead of wrapping around.
        for (size_t i = 0; i + kTokenHeaderSize < t.Length; ++i) m_f->Print("%02X ", t.Data[i]);
        m_f->Print("\n");
        TokenLine(t);
    }

    void Packet(const char* kind, size_t length, uint32_t time) {
        if (m_f) m_f->Print("%s Packet len: %d, %s", kind, static_cast<int>(length), AscTime(time).c_str());
    }

    void EventHead(size_t length) {
        if (m_f) m_f->Print("Event Packet len: %d\n", static_cast<int>(length));
    }

    void Stop(const NavReadStop& stop) {
        if (!m_f) return;
        // Only an unknown-type stop carries a position, which Stop sets for that code alone.
        if (stop.code == kStopUnknownType)
            m_f->Print("Cancel %d, %08X\n", stop.code, static_cast<unsigned>(stop.position));
        else
            m_f->Print("Cancel %d\n", stop.code);
    }

private:
    void Versions(const uint8_t* p) {
        m_f->Print("Versions:\n");
        // The minor version is the lower byte, printed with two digits: bytes 9 = 3 and 8 = 5
        // print as 3.05.
        m_f->Print("\tFirmware        : %u.%02u\n", p[9], p[8]);
        m_f->Print("\tBootloader      : %u.%02u\n", p[11], p[10]);
        m_f->Print("\tWatchdog        : %u.%02u\n", p[13], p[12]);
        m_f->Print("\tOtherPCBSerial  : %" PRId64 "\n", I64(p + 14));
        m_f->Print("\tReset Source    : %d\n", p[22]);
    }

    void Hardware(const uint8_t* p) {
        m_f->Print("Hardwaredata:\n");
        m_f->Print("\tDeviceType      : %04X\n", GetU16LE(p + 10));
        m_f->Print("\tChannels        : %d\n", p[12]);
        m_f->Print("\tServos          : %d\n", p[13]);
        m_f->Print("\tChannelsPerServo: %d\n", p[14]);
        m_f->Print("\tGyrosPerServo   : %d\n", p[15]);
        m_f->Print("\tServoCurves     : %d\n", GetU16LE(p + 16));
        m_f->Print("\tGyroTypes       : ");
        // Five gyro-type bytes at 18..22, then the GPS and SD flags at 23 and 24.
        for (int i = 0; i < 5; ++i) m_f->Print("%d ", p[18 + i]);
        m_f->Print("\n\tHas_GPS         : %s\n", p[23] ? "yes" : "no");
        m_f->Print("\tHas_SD          : %s\n", p[24] ? "yes" : "no");
        m_f->Print("\tServoCurves     : %d\n", GetU16LE(p + 16));
        m_f->Print("\tServomapping    : ");
        // Thirty servo-mapping bytes at 25..54, followed by the voltage caps at 55.
        for (int i = 0; i < 30; ++i) m_f->Print("%d ", p[25 + i]);
        m_f->Print("\n\tServoVoltageCaps: %d\n", p[55]);
        m_f->Print("\tCurrentSensors  : %d\n", p[56]);
    }

    void Dynamic(const uint8_t* p) {
        m_f->Print("DynamicData:\n");
        m_f->Print("\tVersion         : %d\n", p[12]);
        m_f->Print("\tFilterWord      : %d\n", GetU16LE(p + 13));
        m_f->Print("\tFilterByte      : %d\n", GetU16LE(p + 15));
        m_f->Print("\tRxSerial        : %" PRId64 "\n", I64(p + 17));
        m_f->Print("\tTxSerial        : %" PRId64 "\n", I64(p + 25));
        m_f->Print("\tFailSafeValues  : ");
        // Sixteen signed 16-bit fail-safe values fill bytes 33..64, just before the country byte
        // at 65.
        for (int i = 0; i < 16; ++i) m_f->Print("%d ", I16(p + 33 + 2 * i));
        m_f->Print("\n\tCountry         : %d\n", p[65]);
        m_f->Print("\tCon. DeviceType : %04X\n", GetU16LE(p + 66));
        m_f->Print("\tCon. Firmware   : %u.%02u\n", p[69], p[68]);
    }

    void Label(const char* group, int n, const uint8_t* d) {
        // The name is a 16-unit UTF-16 field at data bytes 8..39. It is converted to Windows-1252
        // like the log path at the top of the dump.
        const std::string name = Utf8ToCp1252(Utf16FieldToUtf8(d + 8, 16));
        m_f->Print("\t      (%s %2d, Textcolor: %08X, Backgroundcolor: %08X, Name: '%s')\n", group, n,
                   GetU32LE(d), GetU32LE(d + 4), name.c_str());
    }

    // Data bytes past the record's length read as 0: the slot is cleared before each record.
    void TokenLine(const SetupToken& t) {
        const uint8_t* d = t.Data;
        const uint16_t id = t.ID;
        // Each id range maps to a 1-based number: 0x100 is servo name 1 and 0x11D is servo name
        // 30; 0x200..0x20B are channels 1..12.
        if (id >= 0x100 && id <= 0x11D) return Label("Servoname", id - 0xFF, d);
        if (id >= 0x200 && id <= 0x20B) return Label("Channelname", id - 0x1FF, d);
        if (id >= 0x300 && id <= 0x31D) return m_f->Print("\t      (ServoConfig %2d, TODO: decode)\n", id - 0x2FF);
        if (id >= 0x800 && id <= 0x81D) return m_f->Print("\t      (MSServoConfig %2d, TODO: decode)\n", id - 0x7FF);
        if (id >= 0x400 && id <= 0x404) return m_f->Print("\t      (GyroConfig %2d, TODO: decode)\n", id - 0x3FF);
        if (id >= 0x1000 && id <= 0x10FF) return m_f->Print("\t      (Curve %2d, TODO: decode)\n", id - 0xFFF);
        // The first four data bytes, little-endian, are shared by the cases that read a 32-bit
        // value.
        const uint32_t v = GetU32LE(d);
        switch (id) {
        case 0x01: m_f->Print("\t      (Country: %d)\n", d[0]); break;
        // The low three bits are the level and the rest is the mask: v = 0x2B gives mask 5 and
        // level 3.
        case 0x10: m_f->Print("\t      (Debugmask: %08X, Debuglevel: %d)\n", v >> 3, static_cast<int>(v & 7)); break;
        case 0x11: m_f->Print("\t      (Modulation: %d)\n", d[0]); break;
        case 0x12:
            // 1024 counts as full volume, so v = 512 prints 50 %. The 64-bit product keeps v * 100
            // from overflowing.
            m_f->Print("\t      (SoundVolume: %d (%d %%))\n", static_cast<int>(v),
                       static_cast<int>(static_cast<uint64_t>(v) * 100 >> 10));
            break;
        // The value is in millivolts: 7400 prints as 7.400 V.
        case 0x20: m_f->Print("\t      (WarningAccu: %.3f V)\n", GetU16LE(d) / 1000.0); break;
        case 0x21: m_f->Print("\t      (WarningRange: %d %%)\n", d[0]); break;
        // A signed byte, so 0xF6 prints as -10; the byte before C is the Windows-1252 degree sign.
        case 0x22: m_f->Print("\t      (WarningTemperature: %d \xB0" "C)\n", static_cast<int8_t>(d[0])); break;
        case 0x23: m_f->Print("\t      (ThresholdBattTest: %.3f V)\n", GetU16LE(d) / 1000.0); break;
        case 0x24:
            m_f->Print("\t      (ServoHiLo: %02X", v);
            // Bit i chooses bank i's voltage: v = 0x05 puts banks 0 and 2 at 6.0V and the rest at
            // 4.8V.
            for (int i = 0; i < 8; ++i) m_f->Print(", Bank %d: %s", i, (v >> i) & 1 ? "6.0V" : "4.8V");
            m_f->Print("\n");
            break;
        case 0x500: m_f->Print("\t      (FailsafeChannel: %d)\n", d[0]); break;
        case 0x501:
            m_f->Print("\t      (FailSafeType ");
            for (int i = 0; i < 16; ++i) m_f->Print("Ch %2d: %d ", i, d[i]);
            m_f->Print(")\n");
            break;
        case 0x502: m_f->Print("\t      (FailSafeTimeout: %d ms)\n", GetU16LE(d)); break;
        case 0x600: m_f->Print("\t      (Sync Currentlimit: %d mA)\n", GetU16LE(d)); break;
        case 0x601: m_f->Print("\t      (Sync Distancelimit: %d)\n", I16(d)); break;
        case 0x700: m_f->Print("\t      (AutoPowerOff: %d ms)%s\n", static_cast<int>(v), v == 0 ? " ->OFF" : ""); break;
        case 0x701: {
            const int32_t s = static_cast<int32_t>(v);
            // The hours keep the sign and the minutes are shown as an absolute value: -5400 s
            // prints as -1:30.
            m_f->Print("\t      (LocalTimeOffset: %+d s --> %+02d:%02d h)\n", s, s / 3600, std::abs((s % 3600) / 60));
            break;
        }
        default: break;
        }
    }

    NavOutFile* m_f;
};

// Reads exactly n bytes; false on a short read.
bool ReadExactly(NavByteSource& in, void* out, size_t n) { return in.Read(out, n) == n; }

// Reads one .nav byte stream in a single pass. ReadPackets stores header sections in m_header and
// passes timed packets to Join, which builds bundles for m_list. Run then flushes the last bundle,
// hands legacy logs to LoadLegacyLog and writes the stop line to the dump.
class NavStreamReader {
public:
    NavStreamReader(NavByteSource& in, NavLogHeader& header, NavSampleList& list, NavOutFile* dump)
        : m_in(in), m_header(header), m_list(list), m_dump(dump), m_pending(std::make_unique<PacketBundle>()) {
        // Zeroed so that BundleHasAnyPacket finds nothing before the first Join.
        std::memset(m_pending.get(), 0, sizeof(PacketBundle));
    }

    NavReadStop Run() {
        NavReadStop stop = ReadPackets();
        stop.sections = m_sections;
        // On meeting a legacy marker, LoadLegacyLog rereads the source from offset 0, and its
        // status and stop offset replace the reader's.
        if (stop.code == kStopLegacyLog) {
            const NavLoadResult legacy = m_header.LoadLegacyLog(m_in, m_list);
            stop.status = legacy.status;
            stop.offset = legacy.stopOffset;
        }
        // The last time stamp's bundle is still pending when reading stops, at the end or at a
        // cut, so it is appended here.
        if (BundleHasAnyPacket(*m_pending)) m_list.AppendBundle(*m_pending);
        // A failed source overrides the status: the short read came from an error, not from the
        // end of the data.
        if (m_in.Failed()) stop.status = NavFileStatus::ReadFailed;
        m_dump.Stop(stop);
        return stop;
    }

private:
    // An early stop at offset; the position of the dump's code-13 line is the packet's.
    NavReadStop Stop(int code, uint64_t offset) {
        NavReadStop stop;
        stop.code = code;
        stop.position = code == kStopUnknownType ? offset : 0;
        stop.offset = offset;
        // Every early stop counts as Truncated; LoadFile later turns a Truncated read that gave
        // nothing into Damaged.
        stop.status = NavFileStatus::Truncated;
        return stop;
    }

    NavReadStop ReadPackets() {
        uint8_t* p = m_packet;
        for (;;) {
            // The position is that of the packet's type word, so each stop offset points at the
            // start of the broken packet.
            const uint64_t position = m_in.Tell();
            const size_t got = m_in.Read(p, 2);
            // Zero bytes ends the stream with a default stop. A single byte means the file was cut
            // mid-word.
            if (got < 2) {
                NavReadStop stop;
                if (got == 1) {  // a stray byte: the file was cut
                    stop.status = NavFileStatus::Truncated;
                    stop.offset = position;
                }
                return stop;
            }
            const uint16_t type = GetU16LE(p);
            size_t length = 0;
            switch (type) {
            case kNavPacketHardwaredata:
            case kNavPacketProductionData:
            case kNavPacketDynamicData:
            case kNavPacketSetupData:
            case kNavPacketVersions:
            case kNavPacketUpTime:
                if (!ReadExactly(m_in, p + 2, kPacketHead - 2)) return Stop(kStopHeaderHead, position);
                length = GetU16LE(p + 2);
                // The length includes the 4-byte head and may not exceed kHeaderPacketSize; a
                // length of exactly 4 reads an empty body.
                if (length < kPacketHead || length > kHeaderPacketSize) return Stop(kStopHeaderHead, position);
                m_dump.HeaderHead(length);
                if (!ReadExactly(m_in, p + kPacketHead, length - kPacketHead)) return Stop(kStopHeaderBody, position);
                // A cut token record makes the section incomplete, so it is marked absent and the
                // token stop that ReadHeaderSection recorded is returned.
                if (!ReadHeaderSection(type, length)) {
                    // Its token records were cut: the section is not whole.
                    m_header.Section(type)->Present = 0;
                    return m_tokenStop;
                }
                // LoadFile uses this count to tell a header-only log from a damaged one.
                ++m_sections;
                // Header sections carry no sample time, so they skip Join.
                continue;
            case kNavPacketTx:
                // TX and RX packets have fixed sizes, so no length word is read or checked.
                if (!ReadExactly(m_in, p + 2, kTxPacketSize - 2)) return Stop(kStopTxPacket, position);
                length = kTxPacketSize;
                m_dump.Packet("TX", length, GetU32LE(p + 4));
                break;
            case kNavPacketRx:
                if (!ReadExactly(m_in, p + 2, kRxPacketSize - 2)) return Stop(kStopRxPacket, position);
                length = kRxPacketSize;
                m_dump.Packet("RX", length, GetU32LE(p + 4));
                break;
            case kNavPacketScu:
                if (!ReadExactly(m_in, p + 2, kPacketHead - 2)) return Stop(kStopScuHead, position);
                length = GetU16LE(p + 2);
                // At least 8 bytes are needed so that the time stamp at byte 4 is inside the
                // packet; the upper bound is the largest packet of that kind.
                if (length < kMinTimedPacket || length > kScuPacketSize) return Stop(kStopScuHead, position);
                if (!ReadExactly(m_in, p + kPacketHead, length - kPacketHead)) return Stop(kStopScuBody, position);
                m_dump.Packet("SCU", length, GetU32LE(p + 4));
                break;
            case kNavPacketEvent:
                if (!ReadExactly(m_in, p + 2, kPacketHead - 2)) return Stop(kStopEventHead, position);
                length = GetU16LE(p + 2);
                if (length < kMinTimedPacket || length > kEventPacketSize) return Stop(kStopEventHead, position);
                m_dump.EventHead(length);
                if (!ReadExactly(m_in, p + kPacketHead, length - kPacketHead)) return Stop(kStopEventBody, position);
                break;
            case kNavPacketLegacyRecord:
            case kNavPacketLegacyHeader: {
                NavReadStop stop;
                stop.code = kStopLegacyLog;
                return stop;
            }
            default: return Stop(kStopUnknownType, position);
            }
            Join(type, length);
        }
    }

    // The packet joins the pending second; a packet of another second first turns the
    // pending bundle into a sample.
    void Join(uint16_t type, size_t length) {
        // Every timed packet keeps its time at kNavPacketTimeOffset. TX and RX at time 100 share a
        // bundle; an SCU at 101 first appends the bundle for 100 and starts a new one. Any change
        // of time flushes, including a step back.
        PacketBundle& b = *m_pending;
        const uint32_t time = GetU32LE(m_packet + kNavPacketTimeOffset);
        if (BundleHasAnyPacket(b) && GetBundleTime(b) != time) {
            m_list.AppendBundle(b);
            std::memset(&b, 0, sizeof b);
        }
        // The slot is cleared first, so bytes past a short SCU or event packet read as zero. A
        // second packet of the same kind with the same time replaces the first.
        auto put = [&](uint8_t& has, uint8_t* slot, size_t size) {
            std::memset(slot, 0, size);
            std::memcpy(slot, m_packet, length);
            has = 1;
        };
        switch (type) {
        case kNavPacketTx: put(b.HasTx, b.TxPacket, sizeof b.TxPacket); break;
        case kNavPacketRx: put(b.HasRx, b.RxPacket, sizeof b.RxPacket); break;
        case kNavPacketScu: put(b.HasScu, b.ScuPacket, sizeof b.ScuPacket); break;
        case kNavPacketEvent: put(b.HasEvent, b.EventPacket, sizeof b.EventPacket); break;
        default: break;
        }
    }

    bool ReadHeaderSection(uint16_t type, size_t length) {
        HeaderPacket* section = m_header.Section(type);
        // The whole packet, head included, is copied to the start of Data, and the rest of Data is
        // zero.
        std::memset(section->Data, 0, sizeof section->Data);
        std::memcpy(section->Data, m_packet, length);
        section->Present = 1;
        m_dump.Section(type, section->Data);
        if (type != kNavPacketSetupData) return true;
        // Records beyond the slots are read past, so that the packets behind them are found.
        const size_t count = GetU16LE(section->Data + 8);
        for (size_t i = 0; i < count; ++i) {
            const uint64_t start = m_in.Tell();
            uint8_t head[kTokenHead];
            if (!ReadExactly(m_in, head, kTokenHead)) {
                m_tokenStop = Stop(kStopTokenHead, start);
                return false;
            }
            // The record length at bytes 4..5 includes the 6-byte head: a length of 20 reads 14
            // more bytes.
            const size_t recordLength = GetU16LE(head + 4);
            if (recordLength < kTokenHeaderSize || recordLength > kTokenSlotSize) {
                m_tokenStop = Stop(kStopTokenHead, start);
                return false;
            }
            SetupToken scratch;
            // Records past kMaxLogTokens are read into scratch, dumped and then dropped.
            SetupToken& slot = i < kMaxLogTokens ? m_header.Tokens[i] : scratch;
            // The slot is overwritten from this zeroed buffer, not merged with what it held.
            uint8_t record[kTokenSlotSize] = {};
            std::memcpy(record, head, kTokenHead);
            if (!ReadExactly(m_in, record + kTokenHead, recordLength - kTokenHead)) {
                m_tokenStop = Stop(kStopTokenBody, start);
                return false;
            }
            std::memcpy(&slot, record, sizeof record);
            m_dump.Token(i + 1, slot);
        }
        return true;
    }

    NavByteSource& m_in;
    NavLogHeader& m_header;
    NavSampleList& m_list;
    // Holds a possibly null output file; every write checks it.
    HeaderDump m_dump;
    std::unique_ptr<PacketBundle> m_pending;
    // ReadHeaderSection returns only a bool, so the stop it meets is kept here for ReadPackets to
    // return.
    NavReadStop m_tokenStop;
    size_t m_sections = 0;
    // Holds the packet being read; Join and ReadHeaderSection copy from it.
    uint8_t m_packet[kScuPacketSize] = {};
};

// Receiver packet fields that the GPX and older-log readers fill.
void PutRxPosition(uint8_t* rx, int32_t latitude, int32_t longitude, uint16_t speedWord, int16_t altitude,
                   uint16_t course) {
    // Little-endian fields at bytes 13..26 of an RX packet. A position unit is 1/60000 degree: 48°
    // 30' becomes 48 * 60000 + 30 * 1000 = 2910000.
    PutU32LE(rx + 13, static_cast<uint32_t>(latitude));
    PutU32LE(rx + 17, static_cast<uint32_t>(longitude));
    PutU16LE(rx + 21, speedWord);
    PutU16LE(rx + 23, static_cast<uint16_t>(altitude));
    PutU16LE(rx + 25, course);
}

// Length of a header section whose stored length cannot be right: its record from byte 8.
size_t SectionLength(uint16_t type) {
    // These lengths are used by WriteNavFile when the stored length is out of range. Setup gets
    // only its head and count (10 bytes).
    switch (type) {
    case kNavPacketVersions: return 23;
    case kNavPacketHardwaredata: return 8 + sizeof(HardwareInfo);
    case kNavPacketProductionData: return 8 + sizeof(ProductionData);
    case kNavPacketDynamicData: return 8 + 64;
    default: return kMinSetupPacket;
    }
}

}  // namespace

// Maps a status to its message phrase. Ok maps to 0 (no message), and a write failure and a
// cut-short file share one phrase; values outside the enumerators also give 0.
int NavFileStatusPhrase(NavFileStatus status) {
    switch (status) {
    case NavFileStatus::Ok: return 0;
    case NavFileStatus::Truncated: return 20155;
    case NavFileStatus::CreateFailed: return kNavCreateFailedPhrase;
    case NavFileStatus::OpenFailed: return 20150;
    case NavFileStatus::WriteFailed:
    case NavFileStatus::CutShort: return 20151;
    case NavFileStatus::UnknownExtension: return 20152;
    case NavFileStatus::Damaged: return 20153;
    case NavFileStatus::ReadFailed: return 20154;
    }
    return 0;
}

// The status picks the first line: a truncated read names the stop offset, in a header-only
// wording when no sample was read; open and read failures with a system error name its text; other
// failures get their plain phrase; and an Ok read without track points gets its own note. Skipped
// points are then added on a new line, in singular or plural wording. An empty string means there
// is nothing to report.
std::string NavLoadMessage(const NavLoadResult& result, const std::string& path,
                           const std::function<std::string(int)>& phrase) {
    std::string text;
    const bool unreadable = result.status == NavFileStatus::OpenFailed || result.status == NavFileStatus::ReadFailed;
    if (result.status == NavFileStatus::Truncated) {
        text = Format(phrase(result.noSamples ? kNavHeaderOnlyPhrase : 20155), path, result.stopOffset);
    } else if (unreadable && result.systemError != 0) {
        const int which = result.status == NavFileStatus::OpenFailed ? kNavOpenFailedPhrase : kNavReadFailedPhrase;
        text = Format(phrase(which), path, SystemErrorText(result.systemError, phrase));
    } else if (result.status != NavFileStatus::Ok) {
        text = Format(phrase(NavFileStatusPhrase(result.status)), path);
    } else if (result.noTrackPoints) {
        text = Format(phrase(kNavNoTrackPointsPhrase), path);
    }
    if (result.skippedPoints > 0) {
        if (!text.empty()) text += "\n";
        const int which = result.skippedPoints == 1 ? kNavSkippedPointPhrase : kNavSkippedPointsPhrase;
        // The count is capped at UINT32_MAX so that it fits the unsigned argument.
        text += Format(phrase(which), static_cast<unsigned>(std::min<size_t>(result.skippedPoints, UINT32_MAX)), path);
    }
    return text;
}

std::string NavStoreMessage(NavFileStatus status, const std::string& path,
                            const std::function<std::string(int)>& phrase, int systemError, bool kept) {
    // Ok returns an empty string, so the caller shows nothing.
    if (status == NavFileStatus::Ok) return std::string();
    const bool system = status == NavFileStatus::CreateFailed || status == NavFileStatus::WriteFailed ||
                        status == NavFileStatus::CutShort;
    // The system reason is given only for create, write and cut-short failures with a nonzero
    // error. Cut-short comes first, then a kept existing file, then the create or write wording.
    if (system && systemError != 0) {
        const int which = status == NavFileStatus::CutShort       ? kNavCutShortPhrase
                          : kept                                  ? kNavKeptPhrase
                          : status == NavFileStatus::CreateFailed ? kNavCreateFailedReasonPhrase
                                                                  : kNavWriteFailedReasonPhrase;
        return Format(phrase(which), path, SystemErrorText(systemError, phrase));
    }
    return Format(phrase(NavFileStatusPhrase(status)), path);
}

// Reports a failed create with the file's system error.
NavFileStatus NavCreateFailed(const NavOutFile& out, int* systemError) {
    if (systemError) *systemError = out.Error();
    return NavFileStatus::CreateFailed;
}

// Closing flushes the file, so failures seen here are write failures. When the file was being
// written in place, a failure leaves it cut short. systemError is 0 on success.
NavFileStatus NavFinish(NavOutFile& out, int* systemError) {
    const bool ok = out.Close();
    if (systemError) *systemError = ok ? 0 : out.Error();
    if (ok) return NavFileStatus::Ok;
    return out.WroteInPlace() ? NavFileStatus::CutShort : NavFileStatus::WriteFailed;
}

// Only '/' separates folders, and the name is cut at its first dot: "logs/flight.2.nav" gives
// "Header_flight_.txt".
std::string HeaderDumpName(const std::string& logPath) {
    const size_t slash = logPath.find_last_of('/');
    std::string name = slash == std::string::npos ? logPath : logPath.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    return "Header_" + name + "_.txt";
}

// Every section and every token slot starts zeroed, with Present 0.
NavLogHeader::NavLogHeader() {
    for (HeaderPacket* h : {&Versions, &Hardwaredata, &ProductionData, &DynamicData, &UpTime, &SetupData})
        std::memset(h, 0, sizeof *h);
    std::memset(Tokens, 0, sizeof Tokens);
}

// Only the flags are cleared; the section bytes stay.
void NavLogHeader::ClearPresent() {
    for (HeaderPacket* h : {&Versions, &Hardwaredata, &ProductionData, &DynamicData, &UpTime, &SetupData}) h->Present = 0;
}

// The count field is capped to the slots ReadHeaderSection fills; without a setup section the
// count is 0.
size_t NavLogHeader::TokenCount() const {
    if (!SetupData.Present) return 0;
    return std::min<size_t>(GetU16LE(SetupData.Data + 8), kMaxLogTokens);
}

// Returns null for any type that is not one of the six header sections. ReadPackets calls it only
// for those six.
const HeaderPacket* NavLogHeader::Section(uint16_t type) const {
    switch (type) {
    case kNavPacketHardwaredata: return &Hardwaredata;
    case kNavPacketProductionData: return &ProductionData;
    case kNavPacketDynamicData: return &DynamicData;
    case kNavPacketSetupData: return &SetupData;
    case kNavPacketVersions: return &Versions;
    case kNavPacketUpTime: return &UpTime;
    default: return nullptr;
    }
}

HeaderPacket* NavLogHeader::Section(uint16_t type) {
    return const_cast<HeaderPacket*>(static_cast<const NavLogHeader*>(this)->Section(type));
}

// out is cleared first, so an index with no table row yields an empty name. The first token whose
// ID is the row's nameToken gives the label; an empty label falls back to the phrase.
void NavLogHeader::GetValueName(std::string& out, int index, bool bShort, const NavValueText& texts) const {
    out.clear();
    const int r = FindNavValue(index);
    if (r < 0) return;
    const NavValueDescriptor& row = NavValueTable[r];
    if (row.nameToken != 0 && SetupData.Present) {
        const size_t count = TokenCount();
        for (size_t i = 0; i < count; ++i) {
            if (Tokens[i].ID != row.nameToken) continue;
            // The label's name lies at bytes 8..39 of the record's data, inside the slot.
            out = Utf16FieldToUtf8(Tokens[i].Data + 8, 16);
            if (!out.empty()) return;
            break;
        }
    }
    out = texts.Phrase(bShort ? row.shortTextId : row.longTextId);
}

// Uses the same token lookup as GetValueName, but adds the row's number to a stored label and
// falls back to texts.DefaultName.
std::string NavLogHeader::GetDisplayName(int index, bool bShort, const NavValueText& texts) const {
    const int r = FindNavValue(index);
    if (r < 0) return {};
    const NavValueDescriptor& row = NavValueTable[r];
    if (row.nameToken != 0 && SetupData.Present) {
        const size_t count = TokenCount();
        for (size_t i = 0; i < count; ++i) {
            if (Tokens[i].ID != row.nameToken) continue;
            const std::string label = Utf16FieldToUtf8(Tokens[i].Data + 8, 16);
            if (!label.empty()) return FormatNameWithNumber(label, row.number);
            break;
        }
    }
    return texts.DefaultName(index, bShort);
}

// The hardware type is looked up only with dynamic data present. The log counts as a receiver's
// when its own type's top nibble is C, or the partner's is F or C: 0xC123 & 0xF000 = 0xC000. Null
// rows are skipped, and the last matching row wins.
void NavLogHeader::FindTypeHardware(const std::vector<const HardwareInfo*>& receiverTypes) {
    TypeHardware = nullptr;
    if (!DynamicData.Present) return;
    const uint16_t deviceType = GetU16LE(Hardwaredata.Data + 10);
    const uint16_t partnerType = GetU16LE(DynamicData.Data + 66);
    const bool receiverLog = (deviceType & 0xF000) == 0xC000 || (partnerType & 0xF000) == 0xF000 ||
                             (partnerType & 0xF000) == 0xC000;
    if (!receiverLog) return;
    for (const HardwareInfo* hw : receiverTypes) {
        if (!hw) continue;
        const uint16_t rowType = hw->DeviceType;
        if (rowType == deviceType || rowType == partnerType) TypeHardware = hw;
    }
}

// Reads fixed-size records from offset 0, each starting with the record marker, after an optional
// file header at the start. Each record becomes one RX bundle with its time stamp and, when any
// position field is nonzero, its position.
NavLoadResult NavLogHeader::LoadLegacyLog(NavByteSource& file, NavSampleList& list) const {
    NavLoadResult result;
    auto stopAt = [&](NavFileStatus status, uint64_t offset) {
        result.status = status;
        result.stopOffset = offset;
        return result;
    };
    if (!file.Seek(0)) return stopAt(NavFileStatus::ReadFailed, 0);
    auto bundle = std::make_unique<PacketBundle>();
    uint8_t record[kLegacyRecordSize];
    uint64_t position = 0;
    for (;;) {
        const size_t got = file.Read(record, 2);
        // No bytes at a record boundary is a clean end unless the source failed.
        if (got == 0) return file.Failed() ? stopAt(NavFileStatus::ReadFailed, position) : result;
        if (got == 1) return stopAt(NavFileStatus::Truncated, position);
        // The file header is skipped at the start only: its marker anywhere else is damage.
        if (position == 0 && GetU16LE(record) == kNavPacketLegacyHeader) {
            // A file shorter than its header stops at offset 0 as truncated.
            if (file.Size() < kLegacyHeaderSize || !file.Seek(kLegacyHeaderSize))
                return stopAt(NavFileStatus::Truncated, 0);
            position = kLegacyHeaderSize;
            continue;
        }
        if (!ReadExactly(file, record + 2, kLegacyRecordSize - 2)) return stopAt(NavFileStatus::Truncated, position);
        if (GetU16LE(record) != kNavPacketLegacyRecord) {
            Trace("Header error at 0x%08x\n", static_cast<unsigned>(position));
            return stopAt(NavFileStatus::Truncated, position);
        }
        // The bundle is zeroed for each record, so a record without a position leaves the RX
        // position fields zero.
        std::memset(bundle.get(), 0, sizeof(PacketBundle));
        bundle->HasRx = 1;
        uint8_t* rx = bundle->RxPacket;
        PutU16LE(rx, kNavPacketRx);
        PutU32LE(rx + kNavPacketTimeOffset, GetU32LE(record + 2));
        const uint8_t lonDeg = record[7], latDeg = record[11];
        const uint16_t lonMin = GetU16LE(record + 8), latMin = GetU16LE(record + 12);
        if (lonDeg || lonMin || latDeg || latMin) {
            // Altitude is scaled by 10 and capped at INT16_MAX, so 4000 becomes 32767. Course is
            // scaled by 100 and capped at UINT16_MAX, so 700 becomes 65535. The speed byte is
            // scaled by 10 and has bit 15 set.
            const int32_t altitude = std::min<int32_t>(GetU16LE(record + 15) * 10, INT16_MAX);
            const int32_t course = std::min<int32_t>(GetU16LE(record + 17) * 100, UINT16_MAX);
            PutRxPosition(rx, latDeg * 60000 + latMin * 1000, lonDeg * 60000 + lonMin * 1000,
                          static_cast<uint16_t>(0x8000 | (record[14] * 10)), static_cast<int16_t>(altitude),
                          static_cast<uint16_t>(course));
        }
        list.AppendBundle(*bundle);
        position += kLegacyRecordSize;
    }
}

// A new reader per call; dump may be null or a closed file, and then nothing is dumped.
NavReadStop ReadNavStream(NavByteSource& in, NavLogHeader& header, NavSampleList& list, NavOutFile* dump) {
    return NavStreamReader(in, header, list, dump).Run();
}

namespace {

// Passes reads through and tells how far the read has come, throttled so that a long log
// does not spend its time repainting a progress bar.
class ProgressSource : public NavByteSource {
public:
    // m_last starts at construction, so the first report comes only after one interval. m_options
    // is held by reference and must outlive the source.
    ProgressSource(NavByteSource& in, const NavReadOptions& options)
        : m_in(in), m_options(options), m_last(MonotonicMs()) {}
    size_t Read(void* out, size_t n) override {
        const size_t got = m_in.Read(out, n);
        m_unchecked += got;
        // The clock is read once per stretch of bytes, not on each of the many small reads.
        if (m_options.progress && (m_unchecked >= kCheckBytes || m_options.progressIntervalMs == 0)) {
            m_unchecked = 0;
            const uint64_t now = MonotonicMs();
            // With 20-byte reads the clock is checked only after 3277 reads (65536 bytes), and a
            // report is made only if the interval has passed since the last one.
            if (now - m_last >= m_options.progressIntervalMs) {
                m_last = now;
                m_options.progress(m_in.Tell(), m_in.Size());
            }
        }
        return got;
    }
    bool Seek(uint64_t position) override { return m_in.Seek(position); }
    uint64_t Tell() const override { return m_in.Tell(); }
    uint64_t Size() const override { return m_in.Size(); }
    bool Failed() const override { return m_in.Failed(); }
    void Finish() {
        // The final report ignores the throttle, so the progress bar reaches the end.
        if (m_options.progress) m_options.progress(m_in.Tell(), m_in.Size());
    }

private:
    NavByteSource& m_in;
    const NavReadOptions& m_options;
    uint64_t m_last;
    static constexpr size_t kCheckBytes = 64 * 1024;
    size_t m_unchecked = 0;
};

}  // namespace

NavLoadResult NavLogHeader::LoadFile(const std::string& path, const std::string& extension, bool append,
                                     NavSampleList& list, const NavReadOptions& options) {
    NavLoadResult result;
    // Case is ignored, so "NAV" is read like "nav"; any other extension is rejected before the
    // file is opened.
    const std::string kind = Lower(extension);
    if (kind != "nav" && kind != "gpx") {
        result.status = NavFileStatus::UnknownExtension;
        return result;
    }
    NavFileSource file;
    if (!file.Open(path)) {
        result.status = NavFileStatus::OpenFailed;
        result.systemError = file.Error();
        return result;
    }
    ProgressSource in(file, options);

    NavSampleList read;
    // The read goes into a copy of this header and a separate list, so a failed read changes
    // neither this header nor the caller's list.
    std::unique_ptr<NavLogHeader> header;
    size_t sections = 0;
    if (kind == "nav") {
        header = std::make_unique<NavLogHeader>(*this);
        NavOutFile dump;
        // If the dump cannot be created, the reader gets a closed file and writes no dump.
        if (options.writeHeaderDump && dump.Create(options.dumpFolder + "/" + HeaderDumpName(path)))
            dump.Print("Logfile: %s\n", Utf8ToCp1252(path).c_str());
        const NavReadStop stop = ReadNavStream(in, *header, read, &dump);
        if (dump.IsOpen()) dump.Close();
        result.status = stop.status;
        result.stopOffset = stop.offset;
        sections = stop.sections;
    } else {
        result = ReadGpxStream(in, read);
    }
    in.Finish();
    if (result.status == NavFileStatus::ReadFailed) result.systemError = file.Error();
    // A log cut short keeps what came before the cut, if only its header (a configuration
    // that can still be imported); one that gives nothing whole before it is no log at all.
    if (result.status == NavFileStatus::Truncated && read.Size() == 0) {
        if (sections == 0) result.status = NavFileStatus::Damaged;
        else result.noSamples = true;
    }
    // Any other failure returns here, before this header or the caller's list is touched.
    if (result.status != NavFileStatus::Ok && result.status != NavFileStatus::Truncated) return result;
    result.loaded = read.Size() > 0 || sections > 0;

    // The hardware type is found before the copy is taken over; GPX reads have no header and leave
    // this one as it was.
    if (header) {
        header->FindTypeHardware(options.receiverTypes);
        *this = *header;
    }
    // Replacing clears the old samples and recomputes extents from scratch; appending keeps them
    // and extends the extents. Listeners are notified once either way.
    if (!append) list.ClearSamples();
    list.TakeSamples(read);
    if (append) list.RecalcExtentsAfterAppend();
    else list.RecalcExtents(nullptr);
    list.NotifyChange(NavSampleChange::Loaded);
    return result;
}

NavFileStatus WriteNavFile(const std::string& path, const NavLogHeader& header, const NavSampleList& list,
                           int* systemError) {
    NavOutFile out;
    if (!out.Create(path)) return NavCreateFailed(out, systemError);

    // Type words and lengths are set here, so that a section filled from a live device is
    // written as a well-formed packet whatever its bytes 0..3 hold.
    const std::pair<const HeaderPacket*, uint16_t> sections[] = {
        {&header.Versions, kNavPacketVersions},
        {&header.Hardwaredata, kNavPacketHardwaredata},
        {&header.ProductionData, kNavPacketProductionData},
        {&header.DynamicData, kNavPacketDynamicData},
        {&header.SetupData, kNavPacketSetupData},
    };
    // The sections are written in this order, each only when Present.
    for (const auto& [section, type] : sections) {
        if (!section->Present) continue;
        uint8_t packet[kHeaderPacketSize];
        std::memcpy(packet, section->Data, sizeof packet);
        // A setup section needs its count at bytes 8..9, the others their time at byte 4. A length
        // word outside the range, such as 0 in a section filled in memory, takes the fixed length
        // from SectionLength: 23 for versions.
        const size_t min = type == kNavPacketSetupData ? kMinSetupPacket : kMinTimedPacket;
        size_t length = GetU16LE(packet + 2);
        if (length < min || length > kHeaderPacketSize) length = SectionLength(type);
        PutU16LE(packet, type);
        PutU16LE(packet + 2, static_cast<uint16_t>(length));
        if (type != kNavPacketSetupData) {
            out.WriteBytes(packet, length);
            continue;
        }
        // Only the records the header holds are written, and the count says so.
        const size_t count = header.TokenCount();
        PutU16LE(packet + 8, static_cast<uint16_t>(count));
        out.WriteBytes(packet, length);
        for (size_t i = 0; i < count; ++i) {
            uint8_t bytes[kTokenSlotSize];
            std::memcpy(bytes, &header.Tokens[i], sizeof bytes);
            size_t recordLength = GetU16LE(bytes + 4);
            if (recordLength < kTokenHeaderSize || recordLength > kTokenSlotSize) {
                // A record filled in memory (ids and names only) gets its token's length and CRC.
                const size_t size = std::min<size_t>(GetTokenSize(GetU16LE(bytes + 2)), kMaxTokenSize);
                recordLength = kTokenHeaderSize + (size ? size : kMaxTokenSize);
                PutU16LE(bytes + 4, static_cast<uint16_t>(recordLength));
                PutU16LE(bytes, CalcCrc16(bytes + 2, static_cast<uint32_t>(recordLength - 2)));
            }
            out.WriteBytes(bytes, recordLength);
        }
    }

    auto packet = std::make_unique<uint8_t[]>(kScuPacketSize);
    // With maxLength 0 a packet is written whole at its fixed size (TX, RX). Otherwise its own
    // length word, clamped to 8..maxLength, is used and stored back. The type word is always
    // forced.
    auto write = [&](const uint8_t* slot, size_t size, uint16_t type, size_t maxLength) {
        std::memcpy(packet.get(), slot, size);
        size_t length = size;
        if (maxLength) {
            length = std::clamp<size_t>(GetU16LE(packet.get() + 2), kMinTimedPacket, maxLength);
            PutU16LE(packet.get() + 2, static_cast<uint16_t>(length));
        }
        PutU16LE(packet.get(), type);
        out.WriteBytes(packet.get(), length);
    };
    uint8_t wholeTx[kTxPacketSize], wholeRx[kRxPacketSize];
    // A null pointer skips that packet. Each sample's packets are written together, TX, RX, SCU
    // and event, so that Join groups them again by time stamp on reading.
    for (const NavSample* s = list.NavSampleHead(); s; s = s->next) {
        if (const uint8_t* p = s->WholeTxPacket(wholeTx)) write(p, kTxPacketSize, kNavPacketTx, 0);
        if (const uint8_t* p = s->WholeRxPacket(wholeRx)) write(p, kRxPacketSize, kNavPacketRx, 0);
        if (const uint8_t* p = s->ScuPacket()) write(p, s->ScuSize(), kNavPacketScu, kScuPacketSize);
        if (const uint8_t* p = s->EventPacket()) write(p, kEventPacketSize, kNavPacketEvent, kEventPacketSize);
    }
    return NavFinish(out, systemError);
}

NavFileStatus NavLogHeader::StoreFile(const std::string& path, const std::string& extension,
                                      const NavSampleList& list, const NavExportSettings& settings,
                                      const NavValueText& texts, int* systemError) const {
    // systemError is reset first, so it stays 0 unless a writer sets it.
    if (systemError) *systemError = 0;
    const std::string kind = Lower(extension);
    if (kind == "nav") return WriteNavFile(path, *this, list, systemError);
    if (kind == "kml") return WriteKmlFile(path, list, systemError);
    if (kind == "gpx") return WriteGpxFile(path, list, systemError);
    // The CSV writer gets this header for the column names, plus the visible columns and the
    // progress callback from the settings.
    if (kind == "csv")
        return WriteCsvFile(path, list, *this, texts, settings.csv, settings.columnVisible, settings.progress,
                            systemError);
    if (kind == "igc") return WriteIgcFile(path, list, settings.igc, systemError);
    return NavFileStatus::UnknownExtension;
}
