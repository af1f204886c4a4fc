// The packets of one logged second and the decoded second built from them. Every packet
// field is little-endian; an absent value is NaN.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The decoded part of a sample; also the type of the list-wide extremes.
struct NavSampleData {
    double value[kNavValueCount];
    double sub50ms[kSubSampleSlots50ms][kSubSamples50ms];
    double sub1ms[kSubSampleSlots1ms][kSubSamples1ms];
    double longitude;  // degrees east
    double latitude;   // degrees north
    double altitude;   // metres
    PacketBundle bundle;  // every packet's time set to the bundle time
};

struct NavColour {
    float r, g, b, a;
};

// Each value scaled to 0..1 over the list's range.
class NavNormValues {
public:
    NavNormValues();
    void Set(int index, float value);
    float Get(int index) const { return (index >= 0 && index < kNavValueCount) ? m_values[index] : 0.0f; }
    // The entry of the colouring value; red grows with it, green falls.
    float GetColourValue(int colourIndex) const { return Get(colourIndex); }
    NavColour GetColour(int colourIndex) const;

private:
    float m_values[kNavValueCount];
};

// One logged second, owned by the sample list.
class NavSample {
public:
    // Decodes the bundle. head is the current list head (null for an empty list): the
    // first relative time is counted from it until the list re-bases it.
    NavSample(const PacketBundle& bundle, const NavSample* head);
    NavSample();
    NavSample(const NavSample&) = delete;
    NavSample& operator=(const NavSample&) = delete;

    // Header fields and data to zero, every value, sub-sample and position to NaN.
    void Reset();
    bool HasGpsFix() const;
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

    uint32_t sequence = 0;
    NavSample* next = nullptr;
    NavSample* prev = nullptr;
    float x = 0, y = 0, z = 0;  // place in the 3D scene
    NavSampleData data;
    uint8_t highlighted = 0;
    NavNormValues normalised;
};
