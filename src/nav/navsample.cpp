#include "nav/navsample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "nav/navnumbers.h"
#include "platform/bytes.h"
#include "setup/measvalues.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Values per second of an SCU block by rate code.
constexpr int kScuRateCount[24] = {50, 20, 10, 5, 2, 1, 4, 1, 1, 1, 1000, 500,
                                   200, 100, 20, 50, 100, 200, 500, 1000, 250, 2000, 5000, 10000};

constexpr double kChannelScale = 100.0 / 2048;  // channels, in percent
constexpr double kServoScale = 100.0 / 1024;    // servos and gyros, in percent
constexpr double kKnotsTenths = 1.85539787 / 10;
constexpr int16_t kAbsent12 = -2048;
constexpr uint8_t kStatusAbsent = 13;

int8_t I8(const uint8_t* p) { return static_cast<int8_t>(p[0]); }
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(GetU16LE(p)); }
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(GetU32LE(p)); }

bool CounterAbsent(uint8_t v) { return v == 0xFF || v == 0x80; }
bool RssiAbsent(int8_t v) { return v == -128 || v == -1; }
double Rssi(int8_t v) { return v / 2.0 - 72; }
bool UsedChannelsAbsent(uint16_t v) { return v == 0xFFFF || (v & 0xFF) == 0xFF; }

// Unsigned 12-bit value i of the 1-ms current array (its own nibble order).
unsigned CurrentRaw(const uint8_t* base, int i) {
    const uint8_t* p = base + (3 * i) / 2;
    return (i % 2 == 0) ? (p[0] + (p[1] & 0xF0u) * 16u) : ((p[0] & 0x0Fu) * 256u + p[1]);
}

// Stores the present 1-ms values in order; a lone reading with at least 14 absent before and
// 15 after it is spread over its gap, so that a slow current sensor still draws a line.
class CurrentFiller {
public:
    // raw / 100 of every 12-bit reading, so that a second's thousand readings need no division.
    static double Amps(unsigned raw) {
        static const std::array<double, 4096> table = [] {
            std::array<double, 4096> t{};
            for (unsigned i = 0; i < t.size(); ++i) t[i] = i / 100.0;
            return t;
        }();
        return raw < table.size() ? table[raw] : raw / 100.0;
    }

    explicit CurrentFiller(double* sub) : m_sub(sub) {}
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
    double* m_sub;
    uint32_t m_valid = 0;
};

class Decoder {
public:
    explicit Decoder(NavSampleData& d) : m_d(d) {}

    void Sub(int index, int k, double v) { m_d.sub50ms[FindSubSampleSlot(index)][k] = v; }

    void Receiver(const uint8_t* p) {
        if (I8(p + 8) != -128) m_d.value[12] = I8(p + 8);
        const uint16_t speed = GetU16LE(p + 21);
        if (speed & 0x8000) {
            m_d.latitude = I32(p + 13) / 60000.0;
            m_d.longitude = I32(p + 17) / 60000.0;
            m_d.altitude = I16(p + 23) / 10.0;
            m_d.value[kNavGpsAltitude] = m_d.altitude;
            m_d.value[kNavSpeed] = (speed & 0x7FFF) * kKnotsTenths;
            m_d.value[kNavCourse] = GetU16LE(p + 25) / 100.0;
        }
        if (!CounterAbsent(p[27])) m_d.value[16] = p[27];
        if (!CounterAbsent(p[28])) m_d.value[17] = p[28];
        if (!UsedChannelsAbsent(GetU16LE(p + 31))) m_d.value[6] = GetU16LE(p + 31);
        if (!RssiAbsent(I8(p + 33))) m_d.value[18] = Rssi(I8(p + 33));
        if (!RssiAbsent(I8(p + 34))) m_d.value[19] = Rssi(I8(p + 34));
        for (int k = 0; k < kSubSamples50ms; ++k) {
            Channels(p + 35 + 24 * k, k);
            const uint16_t bat1 = GetU16LE(p + 515 + 4 * k), bat2 = GetU16LE(p + 517 + 4 * k);
            if (bat1 != 0xFFFF) Sub(14, k, bat1 / 1000.0);
            if (bat2 != 0xFFFF) Sub(15, k, bat2 / 1000.0);
            int16_t servo[32];
            Unpack12BitPairs(p + 595 + 48 * k, 32, servo);
            for (int s = 0; s < 30; ++s)
                if (servo[s] != kAbsent12) Sub(kNavFirstServo + s, k, servo[s] * kServoScale);
            for (int g = 0; g < 5; ++g) {
                const int16_t v = I16(p + 1555 + 10 * k + 2 * g);
                if (v != kAbsent12) Sub(kNavFirstGyro + g, k, v * kServoScale);
            }
            const uint8_t st = p[3255 + k];
            if (st != kStatusAbsent) RxStatus(k, st);
        }
        CurrentFiller filler(m_d.sub1ms[0]);
        for (int i = 0; i < kSubSamples1ms; ++i) {
            const unsigned raw = CurrentRaw(p + 1755, i);
            filler.Put(i, raw != 0 && raw != 0xFFF, CurrentFiller::Amps(raw));
        }
    }

    void Transmitter(const uint8_t* p) {
        if (I8(p + 8) != -128) m_d.value[2] = I8(p + 8);
        if (p[13] != 0xFF) m_d.value[5] = p[13];
        if (!CounterAbsent(p[14])) m_d.value[7] = p[14];
        if (!CounterAbsent(p[15])) m_d.value[8] = p[15];
        if (!UsedChannelsAbsent(GetU16LE(p + 18))) m_d.value[6] = GetU16LE(p + 18);
        if (!RssiAbsent(I8(p + 20))) m_d.value[9] = Rssi(I8(p + 20));
        if (!RssiAbsent(I8(p + 21))) m_d.value[10] = Rssi(I8(p + 21));
        for (int k = 0; k < kSubSamples50ms; ++k) {
            Channels(p + 22 + 24 * k, k);
            const uint16_t volt = GetU16LE(p + 502 + 2 * k);
            if (volt != 0xFFFF) Sub(kNavTxVoltage, k, volt / 1000.0);
            const uint8_t st = p[542 + k];
            if (st != kStatusAbsent) TxStatus(k, st);
        }
    }

    // The directory is walked only as far as the packet's own length (and the buffer) holds
    // whole blocks: a damaged count or rate code must not read past the packet.
    void Scu(const uint8_t* p) {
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

    // Sub-samples become the value of the second.
    void Summarise() {
        for (int s = 0; s < kSubSampleSlots50ms; ++s) {
            const int row = SubSampleTable50ms[s];
            const double* sub = m_d.sub50ms[s];
            if (row == kNavTxStatus || row == kNavRxStatus) {
                int bits = 0;
                for (int k = 0; k < kSubSamples50ms; ++k) bits |= NavToInt(sub[k]);
                m_d.value[row] = bits;
            } else {
                MeanInto(sub, kSubSamples50ms, m_d.value[row]);
            }
        }
        MeanInto(m_d.sub1ms[0], kSubSamples1ms, m_d.value[kNavTotalCurrent]);
    }

private:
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

    void Channels(const uint8_t* packed, int k) {
        int16_t ch[16];
        Unpack12BitPairs(packed, 16, ch);
        for (int c = 0; c < 12; ++c)
            if (ch[c] != kAbsent12) Sub(kNavFirstChannel + c, k, ch[c] * kChannelScale);
    }

    void TxStatus(int k, int status) {
        Sub(kNavTxStatus, k, status);
        Sub(kNavTxSenderOk, k, (status & 0x20) ? 1 : 0);
    }

    void RxStatus(int k, int status) {
        Sub(kNavRxStatus, k, status);
        Sub(kNavRxBattery, k, (status & 0x10) ? 2 : 1);
        Sub(kNavFailsafe, k, (status & 0x20) ? 1 : 0);
    }

    void Packed(const uint8_t* raw, int first, int count, double scale, int k) {
        int16_t v[16];
        Unpack12BitPairs(raw, 16, v);
        for (int i = 0; i < count; ++i)
            if (v[i] != kAbsent12) Sub(first + i, k, v[i] * scale);
    }

    void ScuEntry(uint16_t measId, int n, size_t size, const uint8_t* block) {
        if (measId == 0xFD03) {
            CurrentFiller filler(m_d.sub1ms[0]);
            for (int j = 0; j < kSubSamples1ms; ++j) {
                const uint16_t raw = GetU16LE(block + static_cast<size_t>(n * j / 1000) * size);
                filler.Put(j, raw != 0 && raw != 0xFFFF && raw != 0xFFF, CurrentFiller::Amps(raw));
            }
            return;
        }
        const int once = OnceRow(measId);
        const int perK = PerKRow(measId);
        if (once < 0 && perK < 0 && !IsSpecialScu(measId)) return;
        uint8_t noValue[24];
        FillMeasNoValue(measId, noValue);
        for (int k = 0; k < kSubSamples50ms; ++k) {
            const uint8_t* raw = block + static_cast<size_t>(n * k / kSubSamples50ms) * size;
            if (std::memcmp(raw, noValue, size) == 0) continue;
            const double d = MeasValueAsDouble(measId, raw);
            if (once >= 0) {
                m_d.value[once] = d;
                return;
            }
            if (perK >= 0) {
                Sub(perK, k, measId == 0x4603 ? d * 3.6 : d);
                continue;
            }
            switch (measId) {
            case 0xEB0A:
            case 0xEB0C:
                m_d.latitude = I32(raw) / 6000000.0;
                m_d.longitude = I32(raw + 4) / 6000000.0;
                m_d.altitude = I16(raw + 10) / 10.0;
                m_d.value[kNavGpsAltitude] = m_d.altitude;
                m_d.value[kNavSpeed] = (GetU16LE(raw + 8) & 0x7FFF) * kKnotsTenths;
                m_d.value[kNavCourse] = GetU16LE(raw + 12) / 100.0;
                break;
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
        for (int row = 88; row < kNavValueCount; ++row)
            if (NavValueTable[row].key == measId) return row;
        return -1;
    }

    NavSampleData& m_d;
};

}  // namespace

uint32_t GetBundleTime(const PacketBundle& b) {
    if (b.HasRx) return GetU32LE(b.RxPacket + kNavPacketTimeOffset);
    if (b.HasTx) return GetU32LE(b.TxPacket + kNavPacketTimeOffset);
    if (b.HasEvent) return GetU32LE(b.EventPacket + kNavPacketTimeOffset);
    if (b.HasScu) return GetU32LE(b.ScuPacket + kNavPacketTimeOffset);
    return 0;
}

bool BundleHasAnyPacket(const PacketBundle& b) { return b.HasTx || b.HasRx || b.HasScu || b.HasEvent; }

void Unpack12BitPairs(const uint8_t* source, int count, int16_t* destination) {
    for (int i = 0; i < count; i += 2, source += 3) {
        const int first = source[0] * 16 + (source[1] >> 4);
        const int second = (source[1] & 0x0F) * 256 + source[2];
        destination[i] = static_cast<int16_t>(first >= 0x800 ? first - 0x1000 : first);
        destination[i + 1] = static_cast<int16_t>(second >= 0x800 ? second - 0x1000 : second);
    }
}

NavNormValues::NavNormValues() { std::fill(std::begin(m_values), std::end(m_values), 0.0f); }

void NavNormValues::Set(int index, float value) {
    if (index >= 0 && index < kNavValueCount) m_values[index] = value;
}

NavColour NavNormValues::GetColour(int colourIndex) const {
    const float f = GetColourValue(colourIndex);
    return {f, 1.0f - f, 0.0f, 1.0f};
}

NavSample::NavSample() { Reset(); }

NavSample::NavSample(const PacketBundle& bundle, const NavSample* head) {
    Reset();
    const uint32_t t = GetBundleTime(bundle);
    data.bundle = bundle;
    PutU32LE(data.bundle.TxPacket + kNavPacketTimeOffset, t);
    PutU32LE(data.bundle.RxPacket + kNavPacketTimeOffset, t);
    PutU32LE(data.bundle.ScuPacket + kNavPacketTimeOffset, t);
    PutU32LE(data.bundle.EventPacket + kNavPacketTimeOffset, t);
    const uint32_t headTime = head ? head->BundleTime() : t;
    data.value[kNavElapsed] = static_cast<uint32_t>(t - headTime);
    data.value[kNavUtcTime] = t;

    Decoder decoder(data);
    const PacketBundle& b = data.bundle;
    if (b.HasRx) decoder.Receiver(b.RxPacket);
    if (b.HasTx) decoder.Transmitter(b.TxPacket);
    if (b.HasScu) decoder.Scu(b.ScuPacket);
    decoder.Summarise();
}

void NavSample::Reset() {
    sequence = 0;
    next = prev = nullptr;
    x = y = z = 0;
    std::memset(&data.bundle, 0, sizeof data.bundle);
    std::fill(std::begin(data.value), std::end(data.value), kNaN);
    std::fill(&data.sub50ms[0][0], &data.sub50ms[0][0] + kSubSampleSlots50ms * kSubSamples50ms, kNaN);
    std::fill(&data.sub1ms[0][0], &data.sub1ms[0][0] + kSubSampleSlots1ms * kSubSamples1ms, kNaN);
    data.longitude = data.latitude = data.altitude = kNaN;
    highlighted = 0;
}

bool NavSample::HasGpsFix() const { return !std::isnan(data.longitude) && !std::isnan(data.latitude); }

void NavSample::ComputeDistance(const NavSample* reference) {
    double& distance = data.value[kNavDistance];
    if (!reference || !HasGpsFix() || !reference->HasGpsFix()) {
        distance = kNaN;
        return;
    }
    const double* v = data.value;
    const double* r = reference->data.value;
    const double de = v[kNavEast] - r[kNavEast], dn = v[kNavNorth] - r[kNavNorth];
    const double dh = v[kNavGpsAltitude] - r[kNavGpsAltitude];
    distance = std::sqrt(de * de + dn * dn + dh * dh);
}

uint32_t NavSample::BundleTime() const { return GetU32LE(data.bundle.TxPacket + kNavPacketTimeOffset); }

double NavSample::GetValueAtOffset(int index, int32_t& offset, bool exact) const {
    if (!IsNavValuePlottable(index)) {
        offset = 0;
        return 0.0;
    }
    offset = std::clamp(offset, 0, 999);
    if (FindSubSampleSlot1ms(index) >= 0) {
        const double* sub = data.sub1ms[0];
        if (exact) return sub[offset];
        if (++offset < kSubSamples1ms) return sub[offset];
        return next ? next->data.sub1ms[0][0] : sub[kSubSamples1ms - 1];
    }
    const int slot = FindSubSampleSlot(index);
    if (slot >= 0) {
        offset = offset / 50 * 50;
        const int i = offset / 50;
        const double* sub = data.sub50ms[slot];
        if (exact) return sub[i];
        offset += 50;
        if (offset < 1000) return sub[i + 1];
        return next ? next->data.sub50ms[slot][0] : sub[i];
    }
    if (exact) {
        offset = 0;
        return data.value[index];
    }
    offset = 1000;
    return next ? next->data.value[index] : data.value[index];
}
