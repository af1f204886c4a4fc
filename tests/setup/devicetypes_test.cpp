/*
 * Covers DeviceTypeTables, which parses comma-separated option strings into receiver, transmitter
 * and accessory hardware templates. It also loads the three type tables from an options store
 * whose keys DeviceTypeOptionKey builds. Receiver options are all or nothing: any failure leaves
 * an all-zero template. Table loading stops at the first row that has no name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/optionsstore.h"
#include "setup/devicetypes.h"

namespace {

// Pads a 16-character servo text out to the 30 positions a receiver's servo text needs.
const std::string kDashes14(14, '-');

RxTypeRecord ParseRx(const std::string& options) {
    RxTypeRecord row;
    row.Hardware.DeviceType = 0x1234;  // the parser clears the template first
    DeviceTypeTables::ParseRxTypeOptions(&row, options);
    return row;
}

}  // namespace

TEST(DeviceTypes, ReceiverOptions) {
    // Fields in order: type in hex, channels, channels per servo, one gyro digit per gyro, gyros
    // per servo, curves, GPS, SD, the 30-character servo text, voltage caps, current sensors. The
    // gyro text 11000 gives types 1, 1, 0, 0, 0.
    const RxTypeRecord row = ParseRx("C025,16,1,11000,2,96,1,1,0123456789ABCDEF" + kDashes14 + ",1,2");
    const HardwareInfo hw = row.Hardware;
    EXPECT_EQ(+hw.DeviceType, 0xC025);
    EXPECT_EQ(+hw.Channels, 16);
    EXPECT_EQ(+hw.ChannelsPerServo, 1);
    const uint8_t gyros[5] = {1, 1, 0, 0, 0};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(+hw.GyroTypes[k], gyros[k]) << k;
    EXPECT_EQ(+hw.GyrosPerServo, 2);
    EXPECT_EQ(+hw.ServoCurves, 96);
    EXPECT_EQ(+hw.Has_GPS, 1);
    EXPECT_EQ(+hw.Has_SD, 1);
    // Each servo-text character at position p names a servo index, 0 to F for 0 to 15; a dash
    // leaves 0xFF.
    for (int p = 0; p < 30; ++p) EXPECT_EQ(+hw.Servomapping[p], p < 16 ? p : 0xFF) << p;
    EXPECT_EQ(+hw.Servos, 16);
    EXPECT_EQ(+hw.ServoVoltageCaps, 1);
    EXPECT_EQ(+hw.CurrentSensors, 2);
    EXPECT_EQ(+hw.FirstWord, 0);
}

TEST(DeviceTypes, ReceiverServoTexts) {
    struct Case {
        std::string servoText;
        int servos;
        uint8_t first, last;  // mapping of positions 0 and 29
    };
    // In case 1, position 0 holds F, so 15. Case 2 uses G to T for 16 to 29. In case 3 only the
    // trailing digits 0 to 3 name servos, giving 4 servos and 3 at position 29.
    const Case cases[] = {
        {"FEDCBA9876543210" + kDashes14, 16, 15, 0xFF},
        {"0123456789ABCDEFGHIJKLMNOPQRST", 30, 0, 29},
        {"abcdefghijklmnopqrstuvwxyz0123", 4, 0xFF, 3},  // lower case names no servo
        {std::string(30, '-'), 0, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        // A 0x prefix on the type is accepted, and the fifth gyro digit, 2, lands in GyroTypes[4].
        const HardwareInfo hw = ParseRx("0xF016,16,3,0x11222,2,128,1,0," + c.servoText + ",0,0").Hardware;
        EXPECT_EQ(+hw.DeviceType, 0xF016) << c.servoText;
        EXPECT_EQ(+hw.Servos, c.servos) << c.servoText;
        EXPECT_EQ(+hw.Servomapping[0], c.first) << c.servoText;
        EXPECT_EQ(+hw.Servomapping[29], c.last) << c.servoText;
        EXPECT_EQ(+hw.GyroTypes[4], 2) << c.servoText;
    }
    // In the reversed text, position 15 holds 0.
    EXPECT_EQ(+ParseRx("C025,16,1,11000,2,96,1,1,FEDCBA9876543210" + kDashes14 + ",1,2").Hardware.Servomapping[15], 0);
}

TEST(DeviceTypes, IncompleteReceiverOptionsLeaveAZeroTemplate) {
    const std::string cases[] = {
        "C025,16,1,11000,2,96,1,1,0123456789ABCDEF,1,2",  // short servo text swallows the rest
        "C025,16,1,11000,2,96,1,1,0123456789ABCDEF" + kDashes14 + ",1",
        "C025;16",
        "",
        "C025,16,1,11000,2,96,1,1, 0123456789ABCDEF" + kDashes14 + " ,1,2",
    };
    for (const std::string& options : cases) {
        const HardwareInfo hw = ParseRx(options).Hardware;
        const HardwareInfo zero{};
        // The template comes back all zero, including the preset type 0x1234, for a missing field,
        // a wrong separator, an empty string or spaces around the servo text.
        EXPECT_EQ(std::memcmp(&hw, &zero, sizeof hw), 0) << options;
    }
}

TEST(DeviceTypes, TransmitterAndAccessoryOptions) {
    struct Case {
        const char* options;
        uint16_t type;
    };
    // Unlike the receiver type, these types are read as decimal unless prefixed with 0x. So D013
    // gives 0, 53267 is 0xD013 with the trailing text ignored, and 0x1D013 keeps its low 16 bits.
    const Case cases[] = {{"0xD013", 0xD013}, {"D013", 0}, {"53267 and more", 0xD013}, {"0x1D013", 0xD013}, {"", 0}};
    for (const Case& c : cases) {
        TxTypeRecord tx;
        DeviceTypeTables::ParseTxTypeOptions(&tx, c.options);
        EXPECT_EQ(+tx.Hardware.DeviceType, c.type) << c.options;
        AccessoryTypeRecord acc;
        DeviceTypeTables::ParseAccessoryTypeOptions(&acc, c.options);
        EXPECT_EQ(+acc.Hardware.DeviceType, c.type) << c.options;
    }
}

TEST(DeviceTypes, TablesEndAtTheFirstMissingName) {
    COptionsStore options;
    // Receiver names exist for rows 1 to 3 and 5; row 4 is missing, so loading stops there.
    for (int i : {1, 2, 3, 5}) options.AddEntry(DeviceTypeOptionKey("receivers", i, "name"), "Rx " + std::to_string(i));
    options.AddEntry("receivers_v002_options", "garbage");
    for (int i = 1; i <= 7; ++i) {
        options.AddEntry(DeviceTypeOptionKey("transmitters", i, "name"), "Tx " + std::to_string(i));
        options.AddEntry(DeviceTypeOptionKey("transmitters", i, "options"), std::to_string(0xD000 + i));
    }
    options.AddEntry("accessories_v001_name", "MUX");
    // Accessory names run from row 1 to row 51, yet only five rows come out valid.
    for (int i = 1; i <= 50; ++i) options.AddEntry(DeviceTypeOptionKey("accessories", i + 1, "name"), "more");

    DeviceTypeTables t;
    t.LoadDeviceTypes(options);
    EXPECT_EQ(t.m_RxTypes[0].Name, "Rx 1");
    EXPECT_EQ(t.m_RxTypes[1].Valid, 1);  // unreadable options: valid, zero template
    EXPECT_EQ(+t.m_RxTypes[1].Hardware.DeviceType, 0);
    EXPECT_EQ(t.m_RxTypes[2].Valid, 1);
    EXPECT_EQ(t.m_RxTypes[3].Valid, 0);
    EXPECT_EQ(t.m_RxTypes[4].Valid, 0);  // row 5 is never read
    // With three receiver rows there is no startup receiver type, while the full table in the next
    // test gives row index 4.
    EXPECT_EQ(t.StartupRxType(), nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(+t.m_TxTypes[i].Hardware.DeviceType, 0xD001 + i);
    EXPECT_EQ(t.StartupTxType(), &t.m_TxTypes[0]);
    int accessories = 0;
    for (const AccessoryTypeRecord& a : t.m_AccessoryTypes) accessories += a.Valid;
    EXPECT_EQ(accessories, 5);
    // A key is the table name, then _v, the row number in three digits, and the field.
    EXPECT_EQ(DeviceTypeOptionKey("receivers", 5, "options"), "receivers_v005_options");
}

TEST(DeviceTypes, AllFortyEightReceiverRows) {
    COptionsStore options;
    for (int i = 1; i <= 60; ++i) options.AddEntry(DeviceTypeOptionKey("receivers", i, "name"), "R");
    DeviceTypeTables t;
    t.LoadDeviceTypes(options);
    // Sixty names fill every receiver row.
    for (const RxTypeRecord& r : t.m_RxTypes) EXPECT_EQ(r.Valid, 1);
    EXPECT_EQ(t.StartupRxType(), &t.m_RxTypes[4]);
}
