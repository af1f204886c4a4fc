/*
 * Turns one second of a navigation log into a NavSample and decodes it again on demand. The
 * constructor copies the bundle's transmitter, receiver, SCU and event packets into one buffer,
 * trimming long zero tails and stamping each packet with the bundle time. It then runs a full
 * Decoder to fill the per-second values, the position and the 1-ms extremes. Sub-samples are not
 * kept: sub50ms and sub1ms decode only the slot asked for and cache the result per thread, keyed
 * by the sample's serial. Every decode walks the packets in the same order, so a later partial
 * decode gives the sub-samples a full decode summarised.
 */
#include "nav/navsample.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "nav/navnumbers.h"
#include "platform/bytes.h"
#include "setup/measvalues.h"

namespace {

// NaN marks an absent value everywhere here; the fold and mean helpers pass over it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Values per second of an SCU block by rate code.
constexpr int kScuRateCount[24] = {50, 20, 10, 5, 2, 1, 4, 1, 1, 1, 1000, 500,
                                   200, 100, 20, 50, 100, 200, 500, 1000, 250, 2000, 5000, 10000};

// A raw 12-bit channel of 1024 reads 50 percent and one of 2048 would read 100.
constexpr double kChannelScale = 100.0 / 2048;  // channels, in percent
// A raw servo or gyro value of 512 reads 50 percent.
constexpr double kServoScale = 100.0 / 1024;    // servos and gyros, in percent
// Applied to the 15-bit speed field: raw 100 gives 18.5539787.
constexpr double kKnotsTenths = 1.85539787 / 10;
// The lowest signed 12-bit value, which Unpack12BitPairs returns for raw 0x800; channels, servos
// and gyros holding it are skipped.
constexpr int16_t kAbsent12 = -2048;
// A 50-ms status byte equal to this is not stored.
constexpr uint8_t kStatusAbsent = 13;

// Signed readers: the little-endian unsigned fields are reinterpreted in place.
int8_t I8(const uint8_t* p) { return static_cast<int8_t>(p[0]); }
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(GetU16LE(p)); }
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(GetU32LE(p)); }

// Counter bytes of 0xFF or 0x80 are absent.
bool CounterAbsent(uint8_t v) { return v == 0xFF || v == 0x80; }
bool RssiAbsent(int8_t v) { return v == -128 || v == -1; }
// Raw -20 gives -20 / 2 - 72 = -82.
double Rssi(int8_t v) { return v / 2.0 - 72; }
// All ones, or only the low byte all ones, counts as absent.
bool UsedChannelsAbsent(uint16_t v) { return v == 0xFFFF || (v & 0xFF) == 0xFF; }

// Unsigned 12-bit values 2k and 2k + 1 of the 1-ms current array (its own nibble order), from
// the three bytes at p.
unsigned CurrentRawEven(const uint8_t* p) { return p[0] + (p[1] & 0xF0u) * 16u; }
// The low nibble of the middle byte is the odd value's high nibble. For bytes 0x12, 0x34, 0x56,
// the even value is 0x12 + 0x30 * 16 = 0x312 and the odd one is 4 * 256 + 0x56 = 0x456.
unsigned CurrentRawOdd(const uint8_t* p) { return (p[1] & 0x0Fu) * 256u + p[2]; }

// raw / 100 of every 12-bit reading, so that a second's thousand readings need no division.
constexpr std::array<double, 4096> kAmpsOfRaw = [] {
    std::array<double, 4096> t{};
    for (unsigned i = 0; i < t.size(); ++i) t[i] = i / 100.0;
    return t;
}();

// A short field equals another; the sizes here are a few bytes, too short for a call.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Stores the present 1-ms values in order; a lone reading with at least 14 absent before and
// 15 after it is spread over its gap, so that a slow current sensor still draws a line.
class CurrentFiller {
public:
    // SCU currents are 16-bit, so raw values past 4095 fall back to the division.
    static double Amps(unsigned raw) { return raw < kAmpsOfRaw.size() ? kAmpsOfRaw[raw] : raw / 100.0; }

    // The step at i spreads a reading over [i - 16, i + 14]: values below n come out whole
    // from the steps below n + kReach.
    static constexpr int kReach = 16;

    // sub must hold 1000 values that are already NaN where nothing is present; absent steps are
    // never written.
    explicit CurrentFiller(double* sub) : m_sub(sub) {}
    // Bit b of m_valid tells whether step i - b was present. After the shift-in at i, the mask
    // keeps steps i - 29 .. i. 0x8000 means only step i - 15 is present among them. The bounds
    // keep i - 16 and i + 14 inside 0..999. Later present readings overwrite the spread values.
    void Put(int i, bool present, double v) {
        if (present) {
            m_sub[i] = v;
            m_valid |= 1;
        }
        if (i >= 16 && i < 985 && (m_valid & 0x3FFFFFFFu) == 0x8000u) {
            const double lone = m_sub[i - 15];
            for (int p = i - 16; p <= i + 14; ++p) m_sub[p] = lone;
        }
        m_valid <<= 1;
    }

private:
    // The caller's array of a second's 1-ms values.
    double* m_sub;
    // Presence history, shifted once per step.
    uint32_t m_valid = 0;
};

using RowSet = std::bitset<kNavValueCount>;

RowSet Rows(int first, int count) {
    RowSet r;
    for (int i = 0; i < count; ++i) r.set(static_cast<size_t>(first + i));
    return r;
}

// Row groups, so a packet section that no wanted row needs is never unpacked.
const RowSet kChannelRows = Rows(kNavFirstChannel, 12);
const RowSet kServoRows = Rows(kNavFirstServo, 30);
const RowSet kServoRowsLow = Rows(kNavFirstServo, 16);
const RowSet kServoRowsHigh = Rows(kNavFirstServo + 16, 14);
const RowSet kGyroRows = Rows(kNavFirstGyro, 5);
const RowSet kTxStatusRows = Rows(kNavTxStatus, 1) | Rows(kNavTxSenderOk, 1);
const RowSet kRxStatusRows = Rows(kNavRxStatus, 1) | Rows(kNavRxBattery, 1) | Rows(kNavFailsafe, 1);

// Decodes a second's packets: everything (the values, the position and every sub-sample, for
// a new sample), or only the sub-samples of the slots asked for. The packets are walked in the
// same order either way, so that a sub-sample read later is the one the values were made of.
class Decoder {
public:
    // Every value and sub-sample: values is filled, the sub-samples go to scratch.
    explicit Decoder(NavSampleData& values) : m_v(&values), m_want(RowSet().set()), m_want1ms(true) {
        // Full decode: every row is wanted and all steps are decoded into the decoder's own
        // scratch arrays.
        for (int s = 0; s < kSubSampleSlots50ms; ++s) m_sub50[s] = m_scratch50[s];
        m_sub1 = m_scratch1;
    }
    // Every sub-sample into out, those of each 50-ms slot below end50 and of the 1-ms slot
    // below end1ms.
    Decoder(NavSubSamples& out, int end50, int end1ms)
        : m_v(nullptr), m_want(RowSet().set()), m_want1ms(true), m_end50(end50),
          m_end1(std::min(end1ms + CurrentFiller::kReach, kSubSamples1ms)) {
        // m_end1 reaches kReach past end1ms so that the filler's spreads into steps below end1ms
        // still happen: end1ms 100 decodes steps below 116. m_v is null, so per-second values are
        // skipped.
        for (int s = 0; s < kSubSampleSlots50ms; ++s) m_sub50[s] = out.sub50ms[s];
        m_sub1 = out.sub1ms[0];
    }
    // One 50-ms slot into out (20 values).
    Decoder(int slot, double* out) : m_v(nullptr) {
        // Only this slot has an array, so Sub drops every other row. No 1-ms currents are decoded.
        m_sub50[slot] = out;
        m_want.set(static_cast<size_t>(SubSampleTable50ms[static_cast<size_t>(slot)]));
    }
    // The 1-ms slot into out (1000 values).
    explicit Decoder(double* out1ms) : m_v(nullptr), m_want1ms(true) { m_sub1 = out1ms; }

    // Later packets overwrite earlier ones for the same step. A transmitter channel replaces the
    // receiver's, and an SCU entry replaces both. The transmitter's used-channel count also
    // replaces the receiver's.
    void Run(const NavSample& s) {
        if (const uint8_t* rx = s.WholeRxPacket(m_wholeRx)) Receiver(rx);
        if (const uint8_t* tx = s.WholeTxPacket(m_wholeTx)) Transmitter(tx);
        if (const uint8_t* scu = s.ScuPacket()) Scu(scu);
    }

    // Slots asked for that no packet wrote read NaN.
    void FillUntouched() {
        // Partial decodes call this so that the caller's arrays never keep an older second's
        // values.
        for (int s = 0; s < kSubSampleSlots50ms; ++s)
            if (m_sub50[s] && !m_touched[static_cast<size_t>(s)]) std::fill_n(m_sub50[s], kSubSamples50ms, kNaN);
        if (m_sub1 && !m_touched1) std::fill_n(m_sub1, kSubSamples1ms, kNaN);
    }

    // Sub-samples become the value of the second.
    void Summarise() {
        // Status rows OR the bits of their steps and read 0 when no packet wrote them. Other rows
        // take the mean of their present steps and keep their per-second value when none is
        // present.
        for (int s = 0; s < kSubSampleSlots50ms; ++s) {
            const int row = SubSampleTable50ms[static_cast<size_t>(s)];
            const bool touched = m_touched[static_cast<size_t>(s)];
            if (row == kNavTxStatus || row == kNavRxStatus) {
                int bits = 0;
                if (touched)
                    for (int k = 0; k < kSubSamples50ms; ++k) bits |= NavToInt(m_sub50[s][k]);
                m_v->value[row] = bits;
            } else if (touched) {
                MeanInto(m_sub50[s], kSubSamples50ms, m_v->value[row]);
            }
        }
        // The mean includes the values the filler spread over gaps.
        if (m_touched1) MeanInto(m_sub1, kSubSamples1ms, m_v->value[kNavTotalCurrent]);
    }

    void Extremes1ms(double& min, double& max) const {
        // Both stay NaN when no packet brought currents.
        min = max = kNaN;
        if (m_touched1) FoldNavRun(min, max, m_sub1, kSubSamples1ms);
    }

    void FoldInto(NavSubSampleExtremes& e) const {
        for (int s = 0; s < kSubSampleSlots50ms; ++s) {
            const int row = SubSampleTable50ms[static_cast<size_t>(s)];
            // Only the slot that Sub fills for a row is folded, so each row is folded once.
            if (m_touched[static_cast<size_t>(s)] && FindSubSampleSlot(row) == s)
                FoldNavRun(e.min[row], e.max[row], m_sub50[s], kSubSamples50ms);
        }
        if (m_touched1) FoldNavRun(e.min[kNavTotalCurrent], e.max[kNavTotalCurrent], m_sub1, kSubSamples1ms);
    }

private:
    bool Wants(const RowSet& rows) const { return (m_want & rows).any(); }
    bool Wants(int row) const { return m_want.test(static_cast<size_t>(row)); }

    // A row with no 50-ms slot, or whose slot has no array in this decode, is dropped. The first
    // write to a slot sets all its steps to NaN, so steps no packet wrote read as absent.
    void Sub(int index, int k, double v) {
        const int slot = FindSubSampleSlot(index);
        if (slot < 0 || !m_sub50[slot]) return;
        if (!m_touched[static_cast<size_t>(slot)]) {
            std::fill_n(m_sub50[slot], kSubSamples50ms, kNaN);
            m_touched.set(static_cast<size_t>(slot));
        }
        m_sub50[slot][k] = v;
    }

    // The 1-ms array starts absent the first time a packet brings currents.
    double* Current() {
        if (!m_touched1) std::fill_n(m_sub1, kSubSamples1ms, kNaN);
        m_touched1 = true;
        return m_sub1;
    }

    // Per-second fields come only in a full decode. The receiver packet has a fixed layout, read
    // at fixed offsets.
    void Receiver(const uint8_t* p) {
        if (m_v) {
            NavSampleData& d = *m_v;
            if (I8(p + 8) != -128) d.value[12] = I8(p + 8);
            const uint16_t speed = GetU16LE(p + 21);
            // The speed's top bit flags a fix. Only then are position, speed and course taken;
            // latitude raw 3000000 gives 50.0.
            if (speed & 0x8000) {
                d.latitude = I32(p + 13) / 60000.0;
                d.longitude = I32(p + 17) / 60000.0;
                d.altitude = I16(p + 23) / 10.0;
                d.value[kNavGpsAltitude] = d.altitude;
                d.value[kNavSpeed] = (speed & 0x7FFF) * kKnotsTenths;
                d.value[kNavCourse] = GetU16LE(p + 25) / 100.0;
            }
            if (!CounterAbsent(p[27])) d.value[16] = p[27];
            if (!CounterAbsent(p[28])) d.value[17] = p[28];
            if (!UsedChannelsAbsent(GetU16LE(p + 31))) d.value[6] = GetU16LE(p + 31);
            if (!RssiAbsent(I8(p + 33))) d.value[18] = Rssi(I8(p + 33));
            if (!RssiAbsent(I8(p + 34))) d.value[19] = Rssi(I8(p + 34));
        }
        // Each group is checked once per packet rather than once per step.
        const bool channels = Wants(kChannelRows), servos = Wants(kServoRows), gyros = Wants(kGyroRows);
        const bool bat1 = Wants(14), bat2 = Wants(15), status = Wants(kRxStatusRows);
        // For step k, the sections lie at strides of 24 bytes (channels), 4 (the two batteries),
        // 48 (servos) and 10 (gyros), and one byte for status.
        for (int k = 0; k < m_end50; ++k) {
            if (channels) Channels(p + 35 + 24 * k, k);
            const uint16_t b1 = GetU16LE(p + 515 + 4 * k), b2 = GetU16LE(p + 517 + 4 * k);
            if (bat1 && b1 != 0xFFFF) Sub(14, k, b1 / 1000.0);
            if (bat2 && b2 != 0xFFFF) Sub(15, k, b2 / 1000.0);
            if (servos) {
                int16_t servo[32];
                // 48 bytes unpack into 32 values; only the first 30 are servos.
                Unpack12BitPairs(p + 595 + 48 * k, 32, servo);
                for (int s = 0; s < 30; ++s)
                    if (servo[s] != kAbsent12) Sub(kNavFirstServo + s, k, servo[s] * kServoScale);
            }
            if (gyros) {
                for (int g = 0; g < 5; ++g) {
                    const int16_t v = I16(p + 1555 + 10 * k + 2 * g);
                    if (v != kAbsent12) Sub(kNavFirstGyro + g, k, v * kServoScale);
                }
            }
            const uint8_t st = p[3255 + k];
            if (status && st != kStatusAbsent) RxStatus(k, st);
        }
        if (m_want1ms) {
            CurrentFiller filler(Current());
            const uint8_t* packed = p + 1755;
            // Two currents per 3 bytes from offset 1755. A reading of 0 or 0xFFF is absent.
            for (int i = 0; i < m_end1; i += 2, packed += 3) {
                const unsigned even = CurrentRawEven(packed), odd = CurrentRawOdd(packed);
                filler.Put(i, even != 0 && even != 0xFFF, CurrentFiller::Amps(even));
                filler.Put(i + 1, odd != 0 && odd != 0xFFF, CurrentFiller::Amps(odd));
            }
        }
    }

    // Same scheme as Receiver for the transmitter's layout.
    void Transmitter(const uint8_t* p) {
        if (m_v) {
            NavSampleData& d = *m_v;
            if (I8(p + 8) != -128) d.value[2] = I8(p + 8);
            if (p[13] != 0xFF) d.value[5] = p[13];
            if (!CounterAbsent(p[14])) d.value[7] = p[14];
            if (!CounterAbsent(p[15])) d.value[8] = p[15];
            if (!UsedChannelsAbsent(GetU16LE(p + 18))) d.value[6] = GetU16LE(p + 18);
            if (!RssiAbsent(I8(p + 20))) d.value[9] = Rssi(I8(p + 20));
            if (!RssiAbsent(I8(p + 21))) d.value[10] = Rssi(I8(p + 21));
        }
        // Voltage and status steps are read only when a wanted row needs them.
        const bool channels = Wants(kChannelRows), volt = Wants(kNavTxVoltage), status = Wants(kTxStatusRows);
        for (int k = 0; k < m_end50; ++k) {
            if (channels) Channels(p + 22 + 24 * k, k);
            const uint16_t v = GetU16LE(p + 502 + 2 * k);
            if (volt && v != 0xFFFF) Sub(kNavTxVoltage, k, v / 1000.0);
            const uint8_t st = p[542 + k];
            if (status && st != kStatusAbsent) TxStatus(k, st);
        }
    }

    // The directory is walked only as far as the packet's own length (and the buffer) holds
    // whole blocks: a damaged count or rate code must not read past the packet.
    void Scu(const uint8_t* p) {
        // The length field is capped at the buffer size. Blocks follow the directory in entry
        // order: count 2 puts the first block at 10 + 8 = 18. A bad rate code or an overrun ends
        // the walk and drops the later entries.
        const size_t length = std::min<size_t>(GetU16LE(p + 2), kScuPacketSize);
        if (length < 10) return;
        const size_t count = GetU16LE(p + 8);
        size_t data = 10 + 4 * count;
        for (size_t e = 0; e < count; ++e) {
            const uint8_t* dir = p + 10 + 4 * e;
            if (data > length) return;  // also keeps dir inside the packet
            const uint16_t measId = GetU16LE(dir);
            const uint8_t rate = dir[2];
            if (rate >= std::size(kScuRateCount)) return;
            const int n = kScuRateCount[rate];
            const size_t size = MeasTypeSize(measId);
            const size_t block = static_cast<size_t>(n) * size;
            if (data + block > length) return;
            ScuEntry(measId, n, size, p + data);
            data += block;
        }
    }

    // Writes nothing when every value is NaN. Values 1.0, NaN and 3.0 give 2.0.
    static void MeanInto(const double* sub, int n, double& out) {
        double sum = 0;
        int present = 0;
        for (int i = 0; i < n; ++i) {
            if (!std::isnan(sub[i])) {
                sum += sub[i];
                ++present;
            }
        }
        if (present) out = sum / present;
    }

    // 24 bytes unpack into 16 values; the first 12 are channels.
    void Channels(const uint8_t* packed, int k) {
        int16_t ch[16];
        Unpack12BitPairs(packed, 16, ch);
        for (int c = 0; c < 12; ++c)
            if (ch[c] != kAbsent12) Sub(kNavFirstChannel + c, k, ch[c] * kChannelScale);
    }

    // Bit 0x20 sets the sender-ok row to 1.
    void TxStatus(int k, int status) {
        Sub(kNavTxStatus, k, status);
        Sub(kNavTxSenderOk, k, (status & 0x20) ? 1 : 0);
    }

    // Bit 0x10 makes the battery row 2 rather than 1, and bit 0x20 sets failsafe.
    void RxStatus(int k, int status) {
        Sub(kNavRxStatus, k, status);
        Sub(kNavRxBattery, k, (status & 0x10) ? 2 : 1);
        Sub(kNavFailsafe, k, (status & 0x20) ? 1 : 0);
    }

    // Always unpacks 16 values (24 bytes) and keeps the first count.
    void Packed(const uint8_t* raw, int first, int count, double scale, int k) {
        int16_t v[16];
        Unpack12BitPairs(raw, 16, v);
        for (int i = 0; i < count; ++i)
            if (v[i] != kAbsent12) Sub(first + i, k, v[i] * scale);
    }

    // Whether the entry can give anything that is asked for.
    bool EntryWanted(uint16_t measId, int once, int perK) const {
        // Once-per-second and position entries write per-second values, so only a full decode (m_v
        // set) wants them.
        if (once >= 0) return m_v != nullptr;
        if (perK >= 0) return Wants(perK);
        switch (measId) {
        case 0xEB0A:
        case 0xEB0C: return m_v != nullptr;
        case 0xF101: return Wants(kTxStatusRows);
        case 0xF301: return Wants(kRxStatusRows);
        case 0xF70D: return Wants(kChannelRows);
        case 0xF50E: return Wants(kServoRowsLow);
        case 0xF40E: return Wants(kServoRowsHigh);
        case 0xE80B: return Wants(kGyroRows);
        default: return false;
        }
    }

    void ScuEntry(uint16_t measId, int n, size_t size, const uint8_t* block) {
        // The current block is stretched over 1000 steps by index n * j / 1000: with n = 100,
        // steps 0..9 all read value 0. Raw 0, 0xFFF and 0xFFFF are absent.
        if (measId == 0xFD03) {
            if (!m_want1ms) return;
            CurrentFiller filler(Current());
            for (int j = 0; j < m_end1; ++j) {
                const uint16_t raw = GetU16LE(block + static_cast<size_t>(n * j / 1000) * size);
                filler.Put(j, raw != 0 && raw != 0xFFFF && raw != 0xFFF, CurrentFiller::Amps(raw));
            }
            return;
        }
        const int once = OnceRow(measId);
        const int perK = PerKRow(measId);
        if (!EntryWanted(measId, once, perK)) return;
        uint8_t noValue[24];
        FillMeasNoValue(measId, noValue);
        for (int k = 0; k < m_end50; ++k) {
            // Step k reads value n * k / 20. With n = 5, steps 0..3 read value 0 and steps 4..7
            // read value 1.
            const uint8_t* raw = block + static_cast<size_t>(n * k / kSubSamples50ms) * size;
            // Values equal to the type's no-value pattern are skipped for that step.
            if (SameBytes(raw, noValue, size)) continue;
            const double d = MeasValueAsDouble(measId, raw);
            // The first present step sets the row and ends the entry.
            if (once >= 0) {
                m_v->value[once] = d;
                return;
            }
            if (perK >= 0) {
                Sub(perK, k, measId == 0x4603 ? d * 3.6 : d);
                continue;
            }
            switch (measId) {
            // Each present step overwrites the position, so the last present one of the second
            // stays.
            case 0xEB0A:
            case 0xEB0C: {
                NavSampleData& v = *m_v;
                v.latitude = I32(raw) / 6000000.0;
                v.longitude = I32(raw + 4) / 6000000.0;
                v.altitude = I16(raw + 10) / 10.0;
                v.value[kNavGpsAltitude] = v.altitude;
                v.value[kNavSpeed] = (GetU16LE(raw + 8) & 0x7FFF) * kKnotsTenths;
                v.value[kNavCourse] = GetU16LE(raw + 12) / 100.0;
                break;
            }
            case 0xF101: TxStatus(k, NavToInt(d)); break;
            case 0xF301:
                Sub(kNavRxStatus, k, d);
                Sub(kNavRxBattery, k, (BitsOf(d) & 0x10) ? 2 : 1);
                Sub(kNavFailsafe, k, (BitsOf(d) & 0x20) ? 1 : 0);
                break;
            case 0xF70D: Packed(raw, kNavFirstChannel, 12, kChannelScale, k); break;
            case 0xF50E: Packed(raw, kNavFirstServo, 16, kServoScale, k); break;
            case 0xF40E: Packed(raw, kNavFirstServo + 16, 14, kServoScale, k); break;
            case 0xE80B:
                for (int g = 0; g < 5; ++g) {
                    const int16_t v = I16(raw + 2 * g);
                    if (v != kAbsent12) Sub(kNavFirstGyro + g, k, v * kServoScale);
                }
                break;
            default: break;
            }
        }
    }

    // Status bits of a receiver status value; below 1 counts as none.
    static int BitsOf(double d) { return d < 1 ? 0 : NavToInt(d); }

    static bool IsSpecialScu(uint16_t measId) {
        switch (measId) {
        case 0xEB0A: case 0xEB0C: case 0xF101: case 0xF301: case 0xF70D: case 0xF50E: case 0xF40E: case 0xE80B:
            return true;
        default: return false;
        }
    }

    // Rows stored once per second from the first present value.
    static int OnceRow(uint16_t measId) {
        switch (measId) {
        case 0xEF00: return 12;
        case 0xEE00: return 2;
        case 0xED01: return 5;
        case 0xEC01: return 6;
        case 0xF800: return 7;
        case 0xF810: return 8;
        case 0xFA01: return 9;
        case 0xFA11: return 10;
        case 0xF900: return 16;
        case 0xF910: return 17;
        case 0xFB01: return 18;
        case 0xFB11: return 19;
        default: return -1;
        }
    }

    // Rows whose 50-ms slot k takes the converted value.
    static int PerKRow(uint16_t measId) {
        switch (measId) {
        case 0xFE03: return kNavTxVoltage;
        case 0xFF03: return 14;
        case 0xFF13: return 15;
        case 0xE802: return 69;
        case 0xE812: return 70;
        case 0xE822: return 71;
        case 0xE832: return 72;
        case 0xE842: return 73;
        case 0x4003: return 80;
        case 0x4013: return 81;
        case 0x4103: return 82;
        case 0x4203: return 83;
        case 0x4304: return 84;
        case 0x4402: return 85;
        case 0x4502: return 86;
        case 0x4603: return 87;
        default: break;
        }
        // Rows from 88 on are found by their table key; the first match wins.
        for (int row = 88; row < kNavValueCount; ++row)
            if (NavValueTable[row].key == measId) return row;
        return -1;
    }

    // Null for every decode that does not fill per-second values.
    NavSampleData* m_v;
    // Rows whose sub-samples this decode writes.
    RowSet m_want;
    bool m_want1ms = false;
    // The 50-ms sub-samples and the 1-ms steps decoded; the others are not wanted.
    int m_end50 = kSubSamples50ms;
    int m_end1 = kSubSamples1ms;
    // Null slots are not wanted; Sub drops their values.
    double* m_sub50[kSubSampleSlots50ms] = {};
    double* m_sub1 = nullptr;
    // Slots some packet wrote; FillUntouched and Summarise read it.
    std::bitset<kSubSampleSlots50ms> m_touched;
    bool m_touched1 = false;
    // Only a full decode uses these; they stay uninitialised until a packet touches a slot.
    double m_scratch50[kSubSampleSlots50ms][kSubSamples50ms];
    double m_scratch1[kSubSamples1ms];
    // A packet kept without its zero tail is decoded from a whole copy.
    uint8_t m_wholeTx[kTxPacketSize];
    uint8_t m_wholeRx[kRxPacketSize];
};

}  // namespace

// The time of the first present packet, in the order receiver, transmitter, event, SCU; 0 when
// there is none.
uint32_t GetBundleTime(const PacketBundle& b) {
    if (b.HasRx) return GetU32LE(b.RxPacket + kNavPacketTimeOffset);
    if (b.HasTx) return GetU32LE(b.TxPacket + kNavPacketTimeOffset);
    if (b.HasEvent) return GetU32LE(b.EventPacket + kNavPacketTimeOffset);
    if (b.HasScu) return GetU32LE(b.ScuPacket + kNavPacketTimeOffset);
    return 0;
}

bool BundleHasAnyPacket(const PacketBundle& b) { return b.HasTx || b.HasRx || b.HasScu || b.HasEvent; }

// Big-endian nibble order, sign-extended from 12 bits. Bytes 0x80, 0x0F, 0xFF give 0x800 → -2048
// (absent) and 0xFFF → -1.
void Unpack12BitPairs(const uint8_t* source, int count, int16_t* destination) {
    for (int i = 0; i < count; i += 2, source += 3) {
        const int first = source[0] * 16 + (source[1] >> 4);
        const int second = (source[1] & 0x0F) * 256 + source[2];
        destination[i] = static_cast<int16_t>(first >= 0x800 ? first - 0x1000 : first);
        destination[i + 1] = static_cast<int16_t>(second >= 0x800 ? second - 0x1000 : second);
    }
}

// NaN fails both comparisons and is passed over.
void FoldNavRun(double& min, double& max, const double* v, int n) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // NaN in min or max means nothing folded yet. A run of only NaN leaves both as they were.
    double lo = std::isnan(min) ? kInf : min, hi = std::isnan(max) ? -kInf : max;
    for (int i = 0; i < n; ++i) {
        lo = v[i] < lo ? v[i] : lo;
        hi = v[i] > hi ? v[i] : hi;
    }
    if (lo != kInf) min = lo;
    if (hi != -kInf) max = hi;
}

NavNormValues::NavNormValues() { std::fill(std::begin(m_values), std::end(m_values), 0.0f); }

// The first two components are f and 1 - f, the third 0 and the fourth 1: f = 0.25 gives (0.25,
// 0.75, 0, 1).
NavColour NavNormValues::GetColour(int colourIndex) const {
    const float f = GetColourValue(colourIndex);
    return {f, 1.0f - f, 0.0f, 1.0f};
}

namespace {

// Serials start at 1, so a cache entry's initial serial of 0 never matches a sample.
std::atomic<uint64_t> g_nextSerial{1};

// The bytes of a fixed-size packet up to the last one that is not zero, and at least its type,
// length and time: a track read from GPX fills a few bytes of a receiver packet of 3277. A short
// zero tail (a log's packets end in a few unused bytes) is kept, so that such a packet is
// decoded and written where it lies rather than from a copy.
size_t CarriedSize(const uint8_t* packet, size_t size) {
    // The trim never cuts into the type, length and time. A 3277-byte packet whose last 3000 bytes
    // are zero keeps 277 bytes; one ending in 10 zero bytes keeps all 3277.
    constexpr size_t kHead = kNavPacketTimeOffset + 4;
    constexpr size_t kShortTail = 256;
    size_t carried = size;
    while (carried > kHead && packet[carried - 1] == 0) --carried;
    return size - carried < kShortTail ? size : carried;
}

const uint8_t* WholePacket(const uint8_t* kept, size_t keptSize, size_t size, uint8_t* scratch) {
    // A missing packet or one stored whole is returned in place. Otherwise the stored bytes are
    // copied into scratch and padded with zeros to the full size.
    if (!kept || keptSize == size) return kept;
    std::memcpy(scratch, kept, keptSize);
    std::memset(scratch + keptSize, 0, size - keptSize);
    return scratch;
}

void ClearValues(NavSampleData& d) {
    std::fill(std::begin(d.value), std::end(d.value), kNaN);
    d.longitude = d.latitude = d.altitude = kNaN;
}

// The sub-samples decoded last on this thread, so that reading a second's values at every
// instant decodes its packets once.
struct DecodedSubSamples {
    // Keyed by sample serial and slot.
    struct Slot50 {
        uint64_t serial = 0;
        int slot = -1;
        double v[kSubSamples50ms];
    };
    struct Slot1 {
        uint64_t serial = 0;
        double v[kSubSamples1ms];
    };
    // Eight 50-ms and two 1-ms entries, each replaced round-robin. A returned pointer stays valid
    // on its thread until that many other decodes of its kind follow.
    Slot50 slots50[8];
    Slot1 slots1[2];
    size_t next50 = 0, next1 = 0;
};

DecodedSubSamples& Decoded() {
    // Each thread has its own cache, so lookups share nothing between threads.
    thread_local DecodedSubSamples decoded;
    return decoded;
}

}  // namespace

void NavSubSampleExtremes::Clear() {
    // NaN marks a row with nothing folded.
    std::fill(std::begin(min), std::end(min), kNaN);
    std::fill(std::begin(max), std::end(max), kNaN);
}

void NavSubSampleExtremes::Merge(const NavSubSampleExtremes& other) {
    for (int i = 0; i < kNavValueCount; ++i) {
        // A NaN on either side never replaces a number.
        if (!std::isnan(other.min[i]) && (std::isnan(min[i]) || other.min[i] < min[i])) min[i] = other.min[i];
        if (!std::isnan(other.max[i]) && (std::isnan(max[i]) || other.max[i] > max[i])) max[i] = other.max[i];
    }
}

// A sample without packets: every value NaN.
NavSample::NavSample()
    : m_min1ms(kNaN), m_max1ms(kNaN), m_serial(g_nextSerial.fetch_add(1, std::memory_order_relaxed)) {
    ClearValues(m_data);
}

NavSample::NavSample(const PacketBundle& bundle, const NavSample* head, NavSubSampleExtremes* extremes)
    : m_serial(g_nextSerial.fetch_add(1, std::memory_order_relaxed)) {
    ClearValues(m_data);
    const uint32_t t = GetBundleTime(bundle);
    // Receiver and transmitter packets lose a long zero tail. The SCU packet keeps its own length
    // field, clamped to 8..kScuPacketSize, and the event packet always takes its full slot.
    m_txSize = bundle.HasTx ? static_cast<uint16_t>(CarriedSize(bundle.TxPacket, kTxPacketSize)) : 0;
    m_rxSize = bundle.HasRx ? static_cast<uint16_t>(CarriedSize(bundle.RxPacket, kRxPacketSize)) : 0;
    m_scuSize = bundle.HasScu ? std::clamp<uint16_t>(GetU16LE(bundle.ScuPacket + 2), 8, kScuPacketSize) : 0;
    m_eventSize = bundle.HasEvent ? kEventPacketSlot : 0;
    const size_t total = size_t{m_txSize} + m_rxSize + m_scuSize + m_eventSize;
    // One buffer holds all kept packets. The loop below writes each of its bytes, so no zeroing is
    // needed.
    if (total) m_packets = std::make_unique_for_overwrite<uint8_t[]>(total);
    uint8_t* at = m_packets.get();
    // Packets are laid out in the order transmitter, receiver, SCU, event; absent ones take no
    // room.
    for (const auto& [size, packet] : {std::pair{m_txSize, bundle.TxPacket}, std::pair{m_rxSize, bundle.RxPacket},
                                       std::pair{m_scuSize, bundle.ScuPacket}, std::pair{m_eventSize, bundle.EventPacket}}) {
        if (!size) continue;
        std::memcpy(at, packet, size);
        // Every copy carries the bundle time, so BundleTime can read it from whichever packet
        // comes first.
        PutU32LE(at + kNavPacketTimeOffset, t);
        at += size;
    }
    const uint32_t headTime = head ? head->BundleTime() : t;
    // Unsigned difference: a head at 100 and t at 160 give 60. Without a head the elapsed time is
    // 0.
    m_data.value[kNavElapsed] = static_cast<uint32_t>(t - headTime);
    m_data.value[kNavUtcTime] = t;

    // Summarise needs the sub-samples Run decoded into the decoder's scratch, so the decoder lives
    // until the extremes are folded.
    Decoder decoder(m_data);
    decoder.Run(*this);
    decoder.Summarise();
    decoder.Extremes1ms(m_min1ms, m_max1ms);
    if (extremes) decoder.FoldInto(*extremes);
}

void NavSample::SetPosition(double longitude, double latitude, double altitude) {
    m_data.longitude = longitude;
    m_data.latitude = latitude;
    m_data.altitude = altitude;
}

// A hit needs both the serial and the slot to match. A miss decodes only this slot into the next
// round-robin entry.
const double* NavSample::sub50ms(int slot) const {
    DecodedSubSamples& d = Decoded();
    for (DecodedSubSamples::Slot50& c : d.slots50)
        if (c.serial == m_serial && c.slot == slot) return c.v;
    DecodedSubSamples::Slot50& c = d.slots50[d.next50];
    d.next50 = (d.next50 + 1) % std::size(d.slots50);
    Decoder decoder(slot, c.v);
    decoder.Run(*this);
    decoder.FillUntouched();
    c.serial = m_serial;
    c.slot = slot;
    return c.v;
}

// There is one 1-ms slot, so the argument is ignored.
const double* NavSample::sub1ms(int) const {
    DecodedSubSamples& d = Decoded();
    for (DecodedSubSamples::Slot1& c : d.slots1)
        if (c.serial == m_serial) return c.v;
    DecodedSubSamples::Slot1& c = d.slots1[d.next1];
    d.next1 = (d.next1 + 1) % std::size(d.slots1);
    Decoder decoder(c.v);
    decoder.Run(*this);
    decoder.FillUntouched();
    c.serial = m_serial;
    return c.v;
}

void NavSample::DecodeSubSamples(NavSubSamples& out, int end50, int end1ms) const {
    // The ends are clamped to the arrays' sizes; steps past them keep whatever the caller's arrays
    // held.
    Decoder decoder(out, std::clamp(end50, 0, kSubSamples50ms), std::clamp(end1ms, 0, kSubSamples1ms));
    decoder.Run(*this);
    decoder.FillUntouched();
}

void NavSample::FoldSubSamples(NavSubSampleExtremes& extremes) const {
    // FoldInto needs a full decode; the per-second values it fills here are thrown away.
    NavSampleData scratch;
    ClearValues(scratch);
    Decoder decoder(scratch);
    decoder.Run(*this);
    decoder.FoldInto(extremes);
}

const uint8_t* NavSample::WholeTxPacket(uint8_t (&scratch)[kTxPacketSize]) const {
    return WholePacket(TxPacket(), m_txSize, kTxPacketSize, scratch);
}

const uint8_t* NavSample::WholeRxPacket(uint8_t (&scratch)[kRxPacketSize]) const {
    return WholePacket(RxPacket(), m_rxSize, kRxPacketSize, scratch);
}

PacketBundle NavSample::bundle() const {
    // The bundle is zeroed first, so trimmed packets come back with their zero tails. Their time
    // fields hold the bundle time.
    PacketBundle b;
    std::memset(&b, 0, sizeof b);
    if (const uint8_t* p = TxPacket()) std::memcpy(b.TxPacket, p, m_txSize), b.HasTx = 1;
    if (const uint8_t* p = RxPacket()) std::memcpy(b.RxPacket, p, m_rxSize), b.HasRx = 1;
    if (const uint8_t* p = ScuPacket()) std::memcpy(b.ScuPacket, p, m_scuSize), b.HasScu = 1;
    if (const uint8_t* p = EventPacket()) std::memcpy(b.EventPacket, p, m_eventSize), b.HasEvent = 1;
    return b;
}

void NavSample::ComputeDistance(const NavSample* reference) {
    double& distance = m_data.value[kNavDistance];
    // NaN unless both this sample and the reference have a fix.
    if (!reference || !HasGpsFix() || !reference->HasGpsFix()) {
        distance = kNaN;
        return;
    }
    const double* v = m_data.value;
    const double* r = reference->m_data.value;
    const double de = v[kNavEast] - r[kNavEast], dn = v[kNavNorth] - r[kNavNorth];
    const double dh = v[kNavGpsAltitude] - r[kNavGpsAltitude];
    // Straight-line distance over east, north and altitude: differences of 3, 4 and 0 give 5.
    distance = std::sqrt(de * de + dn * dn + dh * dh);
}

// Every kept packet carries the bundle time.
uint32_t NavSample::BundleTime() const { return m_packets ? GetU32LE(m_packets.get() + kNavPacketTimeOffset) : 0; }

// offset is in ms within the second. exact returns the value at offset. Otherwise it returns the
// next point after offset and moves offset to that point, where 1000 means the start of the
// following sample. Non-plottable values give 0 at offset 0.
double NavSample::GetValueAtOffset(int index, int32_t& offset, bool exact) const {
    if (!IsNavValuePlottable(index)) {
        offset = 0;
        return 0.0;
    }
    offset = std::clamp(offset, 0, 999);
    if (FindSubSampleSlot1ms(index) >= 0) {
        const double* sub = sub1ms();
        if (exact) return sub[offset];
        // Offset 999 steps to 1000, and the following sample's first value is used when there is
        // one.
        if (++offset < kSubSamples1ms) return sub[offset];
        if (next) return next->sub1ms()[0];
        // Without a following sample the last value is returned, with offset left at 1000.
        return sub1ms()[kSubSamples1ms - 1];
    }
    const int slot = FindSubSampleSlot(index);
    if (slot >= 0) {
        // Offset 137 falls to 100, step 2. Not exact, offset 150 returns step 3; offset 970
        // becomes 1000 and reads the following sample's step 0.
        offset = offset / 50 * 50;
        const int i = offset / 50;
        const double* sub = sub50ms(slot);
        if (exact) return sub[i];
        offset += 50;
        if (offset < 1000) return sub[i + 1];
        return next ? next->sub50ms(slot)[0] : sub[i];
    }
    if (exact) {
        offset = 0;
        return m_data.value[index];
    }
    // Per-second values change only at the next second.
    offset = 1000;
    return next ? next->m_data.value[index] : m_data.value[index];
}
