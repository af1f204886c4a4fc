// One logged second of a flight for the navigation benchmarks: every packet kind, channels,
// servos, a GPS track, an SCU packet with a 1-ms current and a few sensor values, an event now
// and then.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "nav/navsample.h"
#include "nav/navtestutil.h"
#include "platform/bytes.h"

inline void FillSecond(PacketBundle& b, uint32_t t, uint32_t second) {
    // Zeroing the whole bundle first leaves every byte not written below at zero and every Has
    // flag clear, so HasEvent stays 0 in seconds with no event.
    std::memset(&b, 0, sizeof b);
    uint8_t* tx = b.TxPacket;
    PutU16LE(tx, kNavPacketTx);
    PutU32LE(tx + 4, t);
    tx[8] = 28;
    tx[13] = 100;
    tx[14] = 50;
    tx[15] = 49;
    PutU16LE(tx + 18, 0x0C0C);
    tx[20] = static_cast<uint8_t>(-40);
    tx[21] = static_cast<uint8_t>(-42);
    uint8_t* rx = b.RxPacket;
    PutU16LE(rx, kNavPacketRx);
    PutU32LE(rx + 4, t);
    rx[8] = 31;
    const double angle = second * 0.002;
    // The track moves with angle = second × 0.002. Each coordinate is scaled by 60000 and cast
    // through int32_t. At second 0 this gives 2880000 for the first and (9.01 × 60000) = 540600
    // for the second.
    PutU32LE(rx + 13, static_cast<uint32_t>(static_cast<int32_t>((48.0 + 0.01 * std::sin(angle)) * 60000)));
    PutU32LE(rx + 17, static_cast<uint32_t>(static_cast<int32_t>((9.0 + 0.01 * std::cos(angle)) * 60000)));
    PutU16LE(rx + 21, 0x8000 | 300);
    PutU16LE(rx + 23, static_cast<uint16_t>(4000 + second % 1000));
    PutU16LE(rx + 25, static_cast<uint16_t>(second * 7 % 36000));
    rx[27] = 50;
    rx[28] = 48;
    PutU16LE(rx + 31, 0x0C0C);
    rx[33] = static_cast<uint8_t>(-50);
    rx[34] = static_cast<uint8_t>(-52);
    for (int k = 0; k < 20; ++k) {
        for (int c = 0; c < 16; ++c) {
            // The values run from -1000 to 999. For c = 3, k = 2 and second 5: (300 + 20 + 5) %
            // 2000 - 1000 = -675.
            navtest::Put12(tx + 22 + 24 * k, c, (c * 100 + k * 10 + static_cast<int>(second)) % 2000 - 1000);
            navtest::Put12(rx + 35 + 24 * k, c, (c * 100 + k * 10 + static_cast<int>(second)) % 2000 - 1000);
        }
        for (int s = 0; s < 32; ++s) navtest::Put12(rx + 595 + 48 * k, s, (s * 50 + k) % 1600 - 800);
        for (int g = 0; g < 5; ++g) PutU16LE(rx + 1555 + 10 * k + 2 * g, static_cast<uint16_t>(g * 10 + k));
        PutU16LE(tx + 502 + 2 * k, 7400);
        PutU16LE(rx + 515 + 4 * k, 7300);
        PutU16LE(rx + 517 + 4 * k, 7250);
        tx[542 + k] = 0x21;
        rx[3255 + k] = 0x10;
    }
    // Each step of two packs v and v + 5 into three bytes, the upper bits of both sharing the
    // middle byte. That makes 500 triples, 1500 bytes from rx + 1755. For v = 1000 the bytes are
    // 0xE8, 0x33, 0xED.
    for (int i = 0; i < 1000; i += 2) {
        const unsigned v = 1000 + (i + second) % 500;
        uint8_t* p = rx + 1755 + (3 * i) / 2;
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(((v >> 4) & 0xF0) | ((v + 5) >> 8));
        p[2] = static_cast<uint8_t>(v + 5);
    }
    b.HasTx = b.HasRx = 1;

    uint8_t* scu = b.ScuPacket;
    PutU16LE(scu, kNavPacketScu);
    PutU32LE(scu + 4, t);
    struct Entry {
        uint16_t id;
        uint8_t rate;
        int count, size;
    };
    const Entry entries[] = {{0xFD03, 19, 1000, 2}, {0x4003, 1, 20, 2}, {0x4304, 5, 1, 4}, {0x4402, 2, 10, 2},
                             {0x5003, 1, 20, 2},    {0xEB0A, 5, 1, 14}};
    // The header holds the entry count, then four bytes per entry (id, rate, a zero byte). The
    // data blocks follow in the same order.
    PutU16LE(scu + 8, static_cast<uint16_t>(std::size(entries)));
    size_t pos = 10;
    for (const Entry& e : entries) {
        PutU16LE(scu + pos, e.id);
        scu[pos + 2] = e.rate;
        pos += 4;
    }
    for (const Entry& e : entries) {
        for (int v = 0; v < e.count; ++v) {
            if (e.size == 2) PutU16LE(scu + pos + 2 * v, static_cast<uint16_t>(1200 + v % 300));
            // Entries of size 4 or 14 have a count of 1, so their value lands once at pos.
            if (e.size == 4) PutU32LE(scu + pos, 1234);
        }
        if (e.size == 14) {
            PutU32LE(scu + pos, static_cast<uint32_t>(48 * 6000000));
            PutU32LE(scu + pos + 4, static_cast<uint32_t>(9 * 6000000));
            PutU16LE(scu + pos + 8, 0x8000 | 300);
        }
        pos += static_cast<size_t>(e.count) * e.size;
    }
    // The packet length goes at offset 2: a 34-byte header plus 2118 bytes of data gives 2152.
    PutU16LE(scu + 2, static_cast<uint16_t>(pos));
    b.HasScu = 1;
    // An event is logged on second 0 and every 60th second after it.
    if (second % 60 == 0) {
        uint8_t* ev = b.EventPacket;
        PutU16LE(ev, kNavPacketEvent);
        PutU16LE(ev + 2, 20);
        PutU32LE(ev + 4, t);
        ev[9] = 16;
        b.HasEvent = 1;
    }
}
