/*
 * Checks the fixed-size device records. Each Read function refuses a buffer one byte short of its
 * record, and the matching Write puts back the exact bytes it read. Counting fills a buffer with
 * 1, 2, 3 and so on, so a field's value reveals its offset.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "setup/devicerecords.h"

namespace {
std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), uint8_t{1});
    return bytes;
}
}  // namespace

TEST(DeviceRecords, RecordsRoundTripByteForByte) {
    auto check = [](size_t size, auto read, auto write, auto record) {
        auto bytes = Counting(size);
        // A buffer one byte short of the record must fail before the full read is tried.
        EXPECT_FALSE(read(bytes.data(), size - 1, record)) << size;
        ASSERT_TRUE(read(bytes.data(), size, record));
        std::vector<uint8_t> out(size);
        write(record, out.data());
        EXPECT_EQ(out, bytes) << size;
    };
    check(49, ReadHardwareInfo, WriteHardwareInfo, HardwareInfo{});
    check(108, ReadProductionData, WriteProductionData, ProductionData{});
    check(20, ReadSystemInfo, WriteSystemInfo, SystemInfo{});
    check(64, ReadMuxHardwareInfo, WriteMuxHardwareInfo, MuxHardwareInfo{});
    check(74, ReadMuxProductionData, WriteMuxProductionData, MuxProductionData{});
    check(14, ReadTxExtInfo, WriteTxExtInfo, TxExtInfo{});
}

TEST(DeviceRecords, FieldsSitAtTheirOffsets) {
    auto bytes = Counting(49);
    HardwareInfo hw{};
    ASSERT_TRUE(ReadHardwareInfo(bytes.data(), bytes.size(), hw));
    // 0x0403 comes from bytes 3 and 4, so DeviceType is read little-endian from offset 2. By the
    // same rule Servos is at offset 5 and ServoCurves (0x0A09) at offset 8.
    EXPECT_EQ(+hw.DeviceType, 0x0403);
    EXPECT_EQ(+hw.Servos, 6);
    EXPECT_EQ(+hw.ServoCurves, 0x0A09);
    EXPECT_EQ(+hw.GyroTypes[4], 15);
    EXPECT_EQ(+hw.CurrentSensors, 49);

    auto ext = Counting(14);
    TxExtInfo info{};
    ASSERT_TRUE(ReadTxExtInfo(ext.data(), ext.size(), info));
    EXPECT_EQ(+info.Present, 1);
    EXPECT_EQ(+info.Kind, 8);
    EXPECT_EQ(+info.Firmware, 0x0E0D);

    auto sys = Counting(20);
    SystemInfo si{};
    ASSERT_TRUE(ReadSystemInfo(sys.data(), sys.size(), si));
    EXPECT_EQ(+si.RxIdent, 0x0B0A090807060504ull);
    EXPECT_EQ(+si.Country, 20);
}

TEST(DeviceRecords, VersionWordsAndPresence) {
    const uint8_t reply[4] = {0x06, 0x01, 0x1E, 0x02};
    VersionInfo v{};
    ASSERT_TRUE(ReadVersionInfo(reply, 4, v));
    // FW is the first two bytes read little-endian, 0x0106 or 262; BL is the next two, 0x021E or
    // 542.
    EXPECT_EQ(+v.FW, 262u);
    EXPECT_EQ(+v.BL, 542u);
    EXPECT_EQ(+v.SW, 571u);

    struct Case {
        uint8_t usb, radio;
        bool rx, tx;
    };
    // In these cases UsbDevice 2 alone means a receiver and 3 a transmitter; UsbDevice 2 with
    // RadioLink 5 means both, and all zeros means neither.
    for (const Case& c : {Case{2, 5, true, true}, Case{3, 0, false, true}, Case{2, 0, true, false}, Case{0, 0, false, false}}) {
        SystemInfo si{};
        si.UsbDevice = c.usb;
        si.RadioLink = c.radio;
        EXPECT_EQ(IsRxPresent(si), c.rx);
        EXPECT_EQ(IsTxPresent(si), c.tx);
    }
}
