#include <gtest/gtest.h>

#include <cmath>

#include "nav/navsample.h"
#include "navtestutil.h"
#include "setup/measvalues.h"

using namespace navtest;

namespace {

int Slot(int index) { return FindSubSampleSlot(index); }

TEST(NavSampleDecoding, ReceiverPacket) {
    auto b = EmptyBundle();
    FillRx(*b, 1000);
    uint8_t* p = b->RxPacket;
    p[8] = 25;                       // temperature
    p[27] = 0x80;                    // packet counter A: 0x80 is absent
    p[28] = 90;                      // packet counter B
    PutU16LE(p + 31, 0x0C08);        // used channels
    p[33] = 0xFF;                    // RSSI 1 of -1 is absent
    p[34] = static_cast<uint8_t>(-40);
    Put12(p + 35 + 24 * 3, 0, 1024);   // channel 1, slot 3
    Put12(p + 35 + 24 * 3, 11, -1024); // channel 12
    PutU16LE(p + 515 + 4 * 2, 7400);   // battery 1, slot 2
    Put12(p + 595 + 48 * 5, 29, 512);  // servo 30, slot 5
    PutU16LE(p + 1555 + 10 * 19 + 8, static_cast<uint16_t>(-512)); // gyro 5, slot 19
    p[3255 + 4] = 0x30;                // status: battery 2, failsafe
    // Position bytes without the flag are not read.
    PutU32LE(p + 13, 3000000);
    NavSample noFix(*b, nullptr);
    EXPECT_FALSE(noFix.HasGpsFix());
    EXPECT_TRUE(std::isnan(noFix.value(kNavGpsAltitude)));
    EXPECT_TRUE(std::isnan(noFix.value(kNavSpeed)));
    EXPECT_TRUE(std::isnan(noFix.value(kNavCourse)));

    SetRxPosition(*b, 50.5, -7.25, 123.4, 36.0, 270.5);
    NavSample s(*b, nullptr);
    const NavSampleData& d = s.Values();
    EXPECT_EQ(d.value[kNavElapsed], 0);
    EXPECT_EQ(d.value[kNavUtcTime], 1000);
    EXPECT_EQ(d.value[12], 25);
    EXPECT_TRUE(std::isnan(d.value[16]));
    EXPECT_EQ(d.value[17], 90);
    EXPECT_EQ(d.value[6], 0x0C08);
    EXPECT_TRUE(std::isnan(d.value[18]));
    EXPECT_EQ(d.value[19], -92);
    EXPECT_DOUBLE_EQ(s.sub50ms(Slot(23))[3], 50);
    EXPECT_DOUBLE_EQ(s.sub50ms(Slot(34))[3], -50);
    EXPECT_DOUBLE_EQ(d.value[23], 50);  // mean of the one present sub-sample
    EXPECT_TRUE(std::isnan(s.sub50ms(Slot(23))[4]));
    EXPECT_DOUBLE_EQ(s.sub50ms(Slot(14))[2], 7.4);
    EXPECT_DOUBLE_EQ(s.sub50ms(Slot(68))[5], 50);
    EXPECT_DOUBLE_EQ(s.sub50ms(Slot(73))[19], -50);
    EXPECT_EQ(s.sub50ms(Slot(22))[4], 0x30);
    EXPECT_EQ(s.sub50ms(Slot(13))[4], 2);
    EXPECT_EQ(s.sub50ms(Slot(20))[4], 1);
    EXPECT_TRUE(std::isnan(s.sub50ms(Slot(22))[5]));  // status 13 is absent
    EXPECT_EQ(d.value[kNavRxStatus], 0x30);
    EXPECT_EQ(d.value[kNavTxStatus], 0);  // no transmitter packet: 0, never absent
    EXPECT_TRUE(s.HasGpsFix());
    EXPECT_NEAR(d.latitude, 50.5, 1e-9);
    EXPECT_NEAR(d.longitude, -7.25, 1e-9);
    EXPECT_NEAR(d.altitude, 123.4, 1e-9);
    EXPECT_NEAR(d.value[kNavSpeed], 36.0, 0.2);
    EXPECT_DOUBLE_EQ(d.value[kNavCourse], 270.5);
}

TEST(NavSampleDecoding, OneMillisecondCurrentAndItsGapFiller) {
    auto b = EmptyBundle();
    FillRx(*b, 5);
    uint8_t* cur = b->RxPacket + 1755;
    PutCurrent(cur, 100, 1234);  // isolated: spread over 99..129
    PutCurrent(cur, 0, 500);     // at 0: never spread
    PutCurrent(cur, 975, 700);   // at 970 and above: never spread
    PutCurrent(cur, 501, 0xFFF); // absent
    PutCurrent(cur, 600, 300);   // two close readings: not isolated
    PutCurrent(cur, 610, 301);
    NavSample s(*b, nullptr);
    const double* sub = s.sub1ms();
    EXPECT_TRUE(std::isnan(sub[98]));
    for (int i = 99; i <= 129; ++i) EXPECT_DOUBLE_EQ(sub[i], 12.34) << i;
    EXPECT_TRUE(std::isnan(sub[130]));
    EXPECT_DOUBLE_EQ(sub[0], 5.0);
    EXPECT_TRUE(std::isnan(sub[1]));
    EXPECT_DOUBLE_EQ(sub[975], 7.0);
    EXPECT_TRUE(std::isnan(sub[974]) && std::isnan(sub[976]));
    EXPECT_TRUE(std::isnan(sub[501]));
    EXPECT_TRUE(std::isnan(sub[601]) && std::isnan(sub[609]));
    EXPECT_DOUBLE_EQ(s.value(kNavTotalCurrent), (31 * 12.34 + 5 + 7 + 3 + 3.01) / 35);
}

TEST(NavSampleDecoding, TransmitterWinsOverReceiver) {
    auto b = EmptyBundle();
    FillRx(*b, 77);
    FillTx(*b, 77);
    Put12(b->RxPacket + 35, 0, 100);   // channel 1 slot 0 from both
    Put12(b->TxPacket + 22, 0, 200);
    Put12(b->RxPacket + 35, 1, 300);   // channel 2 slot 0 only from the receiver
    PutU16LE(b->RxPacket + 31, 0x0505);
    PutU16LE(b->TxPacket + 18, 0x0606);
    b->TxPacket[8] = static_cast<uint8_t>(-5);
    b->TxPacket[13] = 50;
    b->TxPacket[14] = 0xFF;
    b->TxPacket[20] = static_cast<uint8_t>(-128);
    b->TxPacket[21] = 10;
    PutU16LE(b->TxPacket + 502 + 2 * 7, 8200);
    b->TxPacket[542 + 1] = 0x21;
    NavSample s(*b, nullptr);
    const NavSampleData& d = s.Values();
    EXPECT_DOUBLE_EQ(s.sub50ms(Slot(23))[0], 200 * 100.0 / 2048);
    EXPECT_DOUBLE_EQ(s.sub50ms(Slot(24))[0], 300 * 100.0 / 2048);
    EXPECT_EQ(d.value[6], 0x0606);
    EXPECT_EQ(d.value[2], -5);
    EXPECT_EQ(d.value[5], 50);
    EXPECT_TRUE(std::isnan(d.value[7]));
    EXPECT_TRUE(std::isnan(d.value[9]));
    EXPECT_EQ(d.value[10], -67);
    EXPECT_DOUBLE_EQ(s.sub50ms(Slot(3))[7], 8.2);
    EXPECT_EQ(s.sub50ms(Slot(11))[1], 0x21);
    EXPECT_EQ(s.sub50ms(Slot(4))[1], 1);
    EXPECT_EQ(d.value[kNavTxStatus], 0x21);
    EXPECT_EQ(d.value[kNavTxSenderOk], 1);
}

std::vector<uint8_t> U16Values(std::initializer_list<uint16_t> values) {
    std::vector<uint8_t> out;
    for (uint16_t v : values) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    return out;
}

TEST(NavSampleDecoding, ScuBlocks) {
    auto b = EmptyBundle();
    // Rate code 5: one value for all 20 slots. Rate code 0: 50 values, slot k takes 50k/20.
    std::vector<uint8_t> fifty;
    for (int i = 0; i < 50; ++i) {
        const auto two = U16Values({static_cast<uint16_t>(1000 + i)});
        fifty.insert(fifty.end(), two.begin(), two.end());
    }
    std::vector<uint8_t> temperatures;  // 0x7502: 20 values, i16 tenths of a degree
    for (int i = 0; i < 20; ++i) {
        const auto two = U16Values({static_cast<uint16_t>(200 + i)});
        temperatures.insert(temperatures.end(), two.begin(), two.end());
    }
    std::vector<uint8_t> position(14);
    PutU32LE(position.data(), static_cast<uint32_t>(-201000000));  // -33.5 degrees
    PutU32LE(position.data() + 4, 43500000);                       // 7.25 degrees
    PutU16LE(position.data() + 8, 0x8000 | 100);
    PutU16LE(position.data() + 10, 1234);
    PutU16LE(position.data() + 12, 9000);
    FillScu(*b, 300, {
        {0xFE03, 5, U16Values({12000})},       // transmitter voltage, one value
        {0xFF03, 0, fifty},                    // battery 1, fifty values
        {0x7502, 1, temperatures},             // MUX A5 temperature, twenty values
        {0xEF00, 2, {0x80, 0x80, 21, 0, 0, 0, 0, 0, 0, 0}},  // receiver temperature: first present one, once
        {0xEB0A, 5, position},
        {0xF301, 5, {0x10}},                   // receiver status
        {0x4007, 5, {}},                       // type size 0: never decoded, no bytes
        {0x1234, 5, {1, 2, 3, 4}},             // not in the table: skipped, its block passed over
        {0xFA11, 5, {20}},                     // RSSI 2 of the transmitter: 20 / 2 - 72
    });
    NavSample s(*b, nullptr);
    const NavSampleData& d = s.Values();
    for (int k = 0; k < 20; ++k) {
        EXPECT_DOUBLE_EQ(s.sub50ms(Slot(3))[k], 12.0) << k;
        EXPECT_DOUBLE_EQ(s.sub50ms(Slot(14))[k], (1000 + 50 * k / 20) / 1000.0) << k;
        EXPECT_DOUBLE_EQ(s.sub50ms(85)[k], (200 + k) / 10.0) << k;
    }
    EXPECT_DOUBLE_EQ(d.value[103], 20.95);
    EXPECT_TRUE(std::isnan(d.value[102]));
    EXPECT_EQ(d.value[12], 21);
    EXPECT_NEAR(d.latitude, -33.5, 1e-9);
    EXPECT_NEAR(d.longitude, 7.25, 1e-9);
    EXPECT_DOUBLE_EQ(d.altitude, 123.4);
    EXPECT_DOUBLE_EQ(d.value[kNavCourse], 90);
    EXPECT_EQ(s.sub50ms(Slot(13))[0], 2);
    EXPECT_EQ(s.sub50ms(Slot(20))[0], 0);
    EXPECT_EQ(d.value[10], -62);
}

// A reader that wants the first sub-samples only gets exactly those of a whole decode, also
// where a lone current reading is spread across where it stops.
TEST(NavSampleDecoding, TheFirstSubSamplesAloneAreThoseOfAWholeDecode) {
    auto b = EmptyBundle();
    FillRx(*b, 9);
    FillTx(*b, 9);
    uint8_t* cur = b->RxPacket + 1755;
    PutCurrent(cur, 240, 1234);  // spread over 239..269
    PutCurrent(cur, 499, 800);   // found at the step 514, spread back to 498
    for (int k = 0; k < 20; ++k) {
        Put12(b->RxPacket + 35 + 24 * k, 2, 10 * k);
        PutU16LE(b->TxPacket + 502 + 2 * k, static_cast<uint16_t>(7000 + k));
    }
    std::vector<uint8_t> voltages(100), currents(2000);  // 50 and 1000 values
    for (int j = 0; j < 50; ++j) PutU16LE(voltages.data() + 2 * j, static_cast<uint16_t>(11000 + j));
    for (int j : {120, 495}) PutU16LE(currents.data() + 2 * j, 900);  // the SCU's lone readings
    FillScu(*b, 9, {{0xFE03, 0, voltages}, {0xFD03, 19, currents}});
    NavSample s(*b, nullptr);
    auto whole = std::make_unique<NavSubSamples>();
    s.DecodeSubSamples(*whole);
    for (const auto& [end50, end1] : {std::pair{10, 500}, std::pair{1, 250}, std::pair{20, 1000}}) {
        auto part = std::make_unique<NavSubSamples>();
        s.DecodeSubSamples(*part, end50, end1);
        const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
        for (int slot = 0; slot < kSubSampleSlots50ms; ++slot)
            for (int k = 0; k < end50; ++k)
                EXPECT_TRUE(same(part->sub50ms[slot][k], whole->sub50ms[slot][k])) << slot << " " << k;
        for (int i = 0; i < end1; ++i) EXPECT_TRUE(same(part->sub1ms[0][i], whole->sub1ms[0][i])) << i;
    }
    EXPECT_EQ(whole->sub1ms[0][498], 9.0);  // the SCU's reading at 495, spread
    EXPECT_EQ(whole->sub1ms[0][240], 12.34);
}

TEST(NavSampleDecoding, ScuDirectoryThatRunsPastThePacket) {
    auto b = EmptyBundle();
    FillScu(*b, 1, {{0xFE03, 5, U16Values({5000})}, {0xFF13, 5, U16Values({6000})}, {0xFF03, 5, U16Values({7000})}});
    // The second entry claims rate code 23 (10000 values): decoding stops there.
    b->ScuPacket[10 + 4 + 2] = 23;
    NavSample s(*b, nullptr);
    EXPECT_DOUBLE_EQ(s.value(kNavTxVoltage), 5.0);
    EXPECT_TRUE(std::isnan(s.value(15)));
    EXPECT_TRUE(std::isnan(s.value(14)));

    // A rate code past the table, and a count whose directory alone outgrows the packet.
    b->ScuPacket[10 + 4 + 2] = 24;
    NavSample t(*b, nullptr);
    EXPECT_TRUE(std::isnan(t.value(15)));
    PutU16LE(b->ScuPacket + 8, 0xFFFF);
    NavSample u(*b, nullptr);
    EXPECT_TRUE(std::isnan(u.value(kNavTxVoltage)));
    // A length field beyond the buffer is held to the buffer.
    PutU16LE(b->ScuPacket + 2, 0xFFFF);
    NavSample v(*b, nullptr);
    EXPECT_TRUE(std::isnan(v.value(kNavTxVoltage)));
}

TEST(NavSampleDecoding, BundleTimeAndRelativeTime) {
    auto b = EmptyBundle();
    EXPECT_EQ(GetBundleTime(*b), 0u);
    FillEvent(*b, 40, 20);
    FillScu(*b, 50, {});
    EXPECT_EQ(GetBundleTime(*b), 40u);
    FillTx(*b, 30);
    EXPECT_EQ(GetBundleTime(*b), 30u);
    FillRx(*b, 20);
    EXPECT_EQ(GetBundleTime(*b), 20u);

    NavSample head(*b, nullptr);
    // Every packet of the copy carries the bundle time.
    EXPECT_EQ(GetU32LE(head.ScuPacket() + 4), 20u);
    EXPECT_EQ(GetU32LE(head.EventPacket() + 4), 20u);
    FillRx(*b, 25);
    NavSample later(*b, &head);
    EXPECT_EQ(later.value(kNavElapsed), 5);
    EXPECT_EQ(later.value(kNavUtcTime), 25);

    auto empty = EmptyBundle();
    NavSample none(*empty, nullptr);
    EXPECT_EQ(none.value(kNavUtcTime), 0);
}

// A fixed-size packet with a long zero tail is kept up to its last byte that is not zero, its
// head at least; what it gives back and decodes to is that of the whole packet.
TEST(NavSampleDecoding, PacketsKeepTheBytesThatCarryData) {
    struct Case {
        size_t lastTx, lastRx;  // offsets of the last byte that is not zero; 0 for none past the head
        size_t txSize, rxSize;
    };
    const Case cases[] = {
        {0, 26, 8, 27},  // a GPX point: position, speed, altitude and course
        {kTxPacketSize - 1, kRxPacketSize - 1, kTxPacketSize, kRxPacketSize},
        {561, 3274, kTxPacketSize, kRxPacketSize},  // a log's: the status bytes end them
        {307, 3020, 308, 3021},                     // a zero tail of 256 bytes goes
        {308, 3021, kTxPacketSize, kRxPacketSize},  // one of 255 stays
    };
    for (const Case& c : cases) {
        auto b = EmptyBundle();
        b->HasTx = b->HasRx = 1;
        PutU16LE(b->TxPacket, kNavPacketTx);
        PutU16LE(b->RxPacket, kNavPacketRx);
        PutU32LE(b->TxPacket + 4, 1000);
        PutU32LE(b->RxPacket + 4, 1000);
        if (c.lastTx) b->TxPacket[c.lastTx] = 0x21;
        if (c.lastRx) b->RxPacket[c.lastRx] = 0x21;
        const NavSample s(*b, nullptr);
        EXPECT_EQ(s.TxSize(), c.txSize);
        EXPECT_EQ(s.RxSize(), c.rxSize);
        const PacketBundle back = s.bundle();
        EXPECT_EQ(std::memcmp(&back, b.get(), sizeof back), 0) << c.rxSize;
        // Zero bytes past the kept ones decode as zero bytes: battery and servos read 0.
        const double* battery = s.sub50ms(FindSubSampleSlot(14));
        const double* servo = s.sub50ms(FindSubSampleSlot(kNavFirstServo + 29));
        for (int k = 0; k < kSubSamples50ms; ++k) {
            EXPECT_EQ(battery[k], 0.0);
            EXPECT_EQ(servo[k], 0.0);
        }
        EXPECT_EQ(s.value(kNavRxStatus), c.lastRx >= 3255 && c.lastRx < 3275 ? 0x21 : 0);
        EXPECT_EQ(s.value(kNavTxStatus), c.lastTx >= 542 && c.lastTx < 562 ? 0x21 : 0);
    }
}

TEST(NavSampleDecoding, Unpack12BitPairs) {
    const uint8_t bytes[] = {0x7F, 0xF8, 0x00, 0x00, 0x1F, 0xFF};
    int16_t v[4];
    Unpack12BitPairs(bytes, 4, v);
    EXPECT_EQ(v[0], 2047);
    EXPECT_EQ(v[1], -2048);
    EXPECT_EQ(v[2], 1);
    EXPECT_EQ(v[3], -1);
}

TEST(NavSampleValues, ValueAtOffset) {
    auto a = EmptyBundle(), b = EmptyBundle();
    FillRx(*a, 1);
    FillTx(*a, 1);
    FillRx(*b, 1);
    FillTx(*b, 1);
    PutU16LE(a->TxPacket + 502 + 2 * 19, 4000);  // transmitter voltage
    PutU16LE(b->TxPacket + 502, 6000);
    PutCurrent(a->RxPacket + 1755, 999, 150);
    PutCurrent(b->RxPacket + 1755, 999, 350);
    PutCurrent(b->RxPacket + 1755, 0, 250);
    NavSample first(*a, nullptr), second(*b, nullptr);
    first.next = &second;
    first.SetValue(12, 10);
    second.SetValue(12, 20);
    int32_t offset = 980;
    EXPECT_EQ(first.GetValueAtOffset(3, offset, true), 4);
    EXPECT_EQ(offset, 950);
    offset = 980;
    EXPECT_EQ(first.GetValueAtOffset(3, offset, false), 6);
    EXPECT_EQ(offset, 1000);
    offset = 999;
    EXPECT_EQ(first.GetValueAtOffset(21, offset, false), 2.5);
    offset = 999;
    EXPECT_EQ(second.GetValueAtOffset(21, offset, false), 3.5);
    offset = 400;
    EXPECT_EQ(first.GetValueAtOffset(12, offset, true), 10);
    EXPECT_EQ(offset, 0);
    offset = 400;
    EXPECT_EQ(first.GetValueAtOffset(12, offset, false), 20);
    EXPECT_EQ(offset, 1000);
    offset = 400;
    EXPECT_EQ(first.GetValueAtOffset(kNavUtcTime, offset, true), 0.0);  // not plottable
    EXPECT_EQ(offset, 0);
}

}  // namespace
