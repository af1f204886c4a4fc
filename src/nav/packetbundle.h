// The navigation packets of one logged second: the latest packet of each kind, each with its
// present flag. A zero-filled bundle is empty.
#pragma once

#include <cstdint>

#include "platform/bytes.h"

struct PacketBundle {
    uint8_t HasTx;
    uint8_t TxPacket[564];
    uint8_t HasRx;
    uint8_t RxPacket[3277];
    uint8_t HasScu;
    uint8_t ScuPacket[6400];
    uint8_t HasEvent;
    uint8_t EventPacket[146];  // 139 bytes are carried
};

constexpr uint32_t kTxPacketSize = 564, kRxPacketSize = 3277, kScuPacketSize = 6400, kEventPacketSize = 139;

// The UTC second of a bundle: that of its receiver packet, else its transmitter, event or SCU
// packet (u32 at byte 4); 0 when the bundle is empty.
inline uint32_t GetBundleTime(const PacketBundle& b) {
    if (b.HasRx) return GetU32LE(b.RxPacket + 4);
    if (b.HasTx) return GetU32LE(b.TxPacket + 4);
    if (b.HasEvent) return GetU32LE(b.EventPacket + 4);
    if (b.HasScu) return GetU32LE(b.ScuPacket + 4);
    return 0;
}
