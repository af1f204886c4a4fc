// The packets of one logged second and the decoded second built from them. Every packet
// field is little-endian; an absent value is NaN.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "nav/navvalues.h"

struct SceneVertex;

enum NavPacketType : uint16_t {
    kNavPacketTx = 1,
    kNavPacketRx = 2,
    kNavPacketEvent = 16,
    kNavPacketScu = 48,
    kNavPacketHardwaredata = 32,
    kNavPacketProductionData = 33,
    kNavPacketDynamicData = 34,
    kNavPacketSetupData = 35,
    kNavPacketVersions = 36,
    kNavPacketUpTime = 37,
    kNavPacketLegacyRecord = 0xA55A,
    kNavPacketLegacyHeader = 0xA77A,
};

constexpr size_t kTxPacketSize = 564;
constexpr size_t kRxPacketSize = 3277;
constexpr size_t kScuPacketSize = 6400;
constexpr size_t kEventPacketSlot = 146;
constexpr size_t kEventPacketSize = 139;  // the most an event packet carries
constexpr size_t kNavPacketTimeOffset = 4;

// The latest packet of each kind for one second. Zero-filled means empty; handled whole.
struct PacketBundle {
    uint8_t HasTx;
    uint8_t TxPacket[kTxPacketSize];
    uint8_t HasRx;
    uint8_t RxPacket[kRxPacketSize];
    uint8_t HasScu;
    uint8_t ScuPacket[kScuPacketSize];
    uint8_t HasEvent;
    uint8_t EventPacket[kEventPacketSlot];
};
static_assert(sizeof(PacketBundle) == 4 + kTxPacketSize + kRxPacketSize + kScuPacketSize + kEventPacketSlot);

// Time of the receiver packet, else the transmitter's, the event's, the SCU's; 0 when empty.
uint32_t GetBundleTime(const PacketBundle& bundle);
bool BundleHasAnyPacket(const PacketBundle& bundle);

// Two signed 12-bit values from each 3 bytes, written in pairs while the index is below count.
void Unpack12BitPairs(const uint8_t* source, int count, int16_t* destination);

// The values a sample holds for every second: one per row, and the position; also the type of
// the list-wide extremes.
struct NavSampleData {
    double value[kNavValueCount];
    double longitude;  // degrees east
    double latitude;   // degrees north
    double altitude;   // metres
};

// Folds n values into extremes that are NaN or numbers; absent values are passed over.
void FoldNavRun(double& min, double& max, const double* v, int n);

// Smallest and largest sub-sample of each value over some samples; NaN where none was present.
struct NavSubSampleExtremes {
    NavSubSampleExtremes() { Clear(); }
    void Clear();
    void Merge(const NavSubSampleExtremes& other);
    double min[kNavValueCount];
    double max[kNavValueCount];
};

// Every sub-sample of one second, for a reader that wants them all.
struct NavSubSamples {
    double sub50ms[kSubSampleSlots50ms][kSubSamples50ms];
    double sub1ms[kSubSampleSlots1ms][kSubSamples1ms];
};

struct NavColour {
    float r, g, b, a;
};

// Each value scaled to 0..1 over the list's range.
class NavNormValues {
public:
    NavNormValues();
    void Set(int index, float value) {
        if (index >= 0 && index < kNavValueCount) m_values[index] = value;
    }
    float Get(int index) const { return (index >= 0 && index < kNavValueCount) ? m_values[index] : 0.0f; }
    // The entry of the colouring value; red grows with it, green falls.
    float GetColourValue(int colourIndex) const { return Get(colourIndex); }
    NavColour GetColour(int colourIndex) const;

private:
    float m_values[kNavValueCount];
};

// One logged second, owned by the sample list. It keeps its packets as they came (with every
// packet's time set to the bundle time), without the zero tail of a fixed-size packet: the nav
// writer stores them back whole and the sub-samples are decoded from them when asked.
class NavSample {
public:
    // Decodes the bundle. head is the current list head (null for an empty list): the
    // first relative time is counted from it until the list re-bases it. extremes, when
    // given, takes the sample's sub-samples in.
    NavSample(const PacketBundle& bundle, const NavSample* head, NavSubSampleExtremes* extremes = nullptr);
    NavSample();
    NavSample(const NavSample&) = delete;
    NavSample& operator=(const NavSample&) = delete;

    double value(int index) const { return m_data.value[index]; }
    void SetValue(int index, double v) { m_data.value[index] = v; }
    double longitude() const { return m_data.longitude; }
    double latitude() const { return m_data.latitude; }
    double altitude() const { return m_data.altitude; }
    void SetPosition(double longitude, double latitude, double altitude);
    const NavSampleData& Values() const { return m_data; }

    // The 20 sub-samples of a 50-ms slot and the 1000 of the 1-ms slot, NaN where absent,
    // decoded from the packets. The array stays valid until the next sub-sample read on this
    // thread.
    const double* sub50ms(int slot) const;
    const double* sub1ms(int slot = 0) const;
    // Every sub-sample, or the first end50 of each 50-ms slot and the first end1ms of the
    // 1-ms slot (the others are then left undefined).
    void DecodeSubSamples(NavSubSamples& out, int end50 = kSubSamples50ms, int end1ms = kSubSamples1ms) const;
    // The smallest and largest 1-ms sub-sample, NaN without any: a plot's range over whole
    // seconds needs no decoding.
    double min1ms() const { return m_min1ms; }
    double max1ms() const { return m_max1ms; }
    // Folds every sub-sample into extremes.
    void FoldSubSamples(NavSubSampleExtremes& extremes) const;

    // The kept packets, null when the second had none of the kind. The transmitter and receiver
    // packets keep TxSize and RxSize bytes: without a long zero tail, they keep their bytes up
    // to the last one that is not zero (at least type, length and time), the rest of them is
    // zero; the SCU and event packets keep the bytes their writer stores.
    const uint8_t* TxPacket() const { return m_txSize ? m_packets.get() : nullptr; }
    const uint8_t* RxPacket() const { return m_rxSize ? m_packets.get() + m_txSize : nullptr; }
    size_t TxSize() const { return m_txSize; }
    size_t RxSize() const { return m_rxSize; }
    // The transmitter and receiver packets at their whole size: the kept bytes when they are
    // whole, else a copy in scratch with the zero tail put back. Null when absent.
    const uint8_t* WholeTxPacket(uint8_t (&scratch)[kTxPacketSize]) const;
    const uint8_t* WholeRxPacket(uint8_t (&scratch)[kRxPacketSize]) const;
    const uint8_t* ScuPacket() const { return m_scuSize ? m_packets.get() + m_txSize + m_rxSize : nullptr; }
    const uint8_t* EventPacket() const {
        return m_eventSize ? m_packets.get() + m_txSize + m_rxSize + m_scuSize : nullptr;
    }
    size_t ScuSize() const { return m_scuSize; }
    // The packets as a bundle again, zero past the kept bytes.
    PacketBundle bundle() const;

    bool HasGpsFix() const { return m_data.longitude == m_data.longitude && m_data.latitude == m_data.latitude; }
    // Value of one navigation value at offset (0..999 ms) inside this second; see the
    // sample list for how exact and next grid points are chosen.
    double GetValueAtOffset(int index, int32_t& offset, bool exact) const;
    uint32_t BundleTime() const;
    // Value 77: straight-line distance in metres (east, north and altitude) from the
    // reference sample; absent when either has no fix.
    void ComputeDistance(const NavSample* reference);
    // The 28 vertices of this sample's piece of the 3D path (see nav/navscene.h), coloured
    // by the value colourIndex; highlighted makes it the cursor's cone.
    void BuildGeometry(float ground, float distance, int32_t colourIndex, SceneVertex* out) const;
    // Made from the live link's packets rather than read from a file.
    bool ArrivedLive() const { return m_live; }

    uint32_t sequence = 0;
    NavSample* next = nullptr;
    NavSample* prev = nullptr;
    float x = 0, y = 0, z = 0;  // place in the 3D scene
    uint8_t highlighted = 0;
    NavNormValues normalised;

private:
    friend class NavSampleList;

    NavSampleData m_data;
    double m_min1ms, m_max1ms;
    uint64_t m_serial;  // names the sample in the decoded sub-samples kept per thread
    std::unique_ptr<uint8_t[]> m_packets;
    uint16_t m_txSize = 0, m_rxSize = 0, m_scuSize = 0, m_eventSize = 0;
    bool m_live = false;
};
