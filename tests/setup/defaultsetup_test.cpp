/*
 * Pins down the default setup image and the default dynamic data. It checks header and gap bytes,
 * a sample of field defaults and the raw bytes of token 0x2000. It also checks how many tokens
 * hold anything non-zero and the values of the three curve presets.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "setup/defaultsetup.h"
#include "setup/tokentable.h"

namespace {
// Raw byte view of an image, so that header and gap checks can use plain offsets.
const uint8_t* Bytes(const SetupData& d) { return reinterpret_cast<const uint8_t*>(&d); }
}  // namespace

TEST(DefaultSetup, HeaderGapsAndKnownFields) {
    const SetupData& d = DefSetupdata();
    const uint8_t* b = Bytes(d);
    const uint8_t header[5] = {0x55, 0xAA, 0x00, 0x01, 0x00};
    EXPECT_EQ(std::memcmp(b, header, 5), 0);
    for (int off : {0x0007, 0x00A9, 0x00AA, 0x00AB, 0x00B1, 0x00B2, 0x00B3, 0x011A, 0x011B, 0x0DB6, 0x0DB7, 0x6189,
                    0x61F2, 0x61F3})
        EXPECT_EQ(b[off], 0) << std::hex << off;

    // Servos 0 to 11 default to their own input and curve; from servo 12 on, the input is 0xFF and
    // the curve is 0x7FFF.
    EXPECT_EQ(+d.ServoConfig[11].Input[0].Input, 11);
    EXPECT_EQ(+d.ServoConfig[11].Input[0].Curve, 11);
    EXPECT_EQ(+d.ServoConfig[12].Input[0].Input, 0xFF);
    EXPECT_EQ(+d.ServoConfig[12].Input[0].Curve, 0x7FFF);
    EXPECT_EQ(+d.FailSafeType[11], 0x20);
    EXPECT_EQ(+d.FailSafeType[12], 0);
    EXPECT_STREQ(d.BTModule.DeviceName, "Kestrova RZ5BT");
    EXPECT_EQ(+d.ClimbsenseConfig.Flags, 0x010B0080u);
    EXPECT_EQ(+d.SensorConfig.Row3Limit2, 25000);
    EXPECT_EQ(+d.MSServoConfig[31].Entry[4].Position2, -2047);
    EXPECT_EQ(+d.MeasValueConfig[0].MeasId, 0xF005);

    uint8_t mux[41];
    // TakeTokenData copies the token's bytes out of the image, 41 of them for this token.
    ASSERT_TRUE(TakeTokenData(d, 0x2000, mux));
    const uint8_t expected[41] = {0x0D, 0x00, 0x03, 0x50, 0x03, 0x03, 0x51, 0x03, 0x03, 0x52, 0x03, 0x03, 0x53, 0x05,
                                  0x03, 0x54, 0x03, 0x03, 0x5C, 0x03, 0x03, 0x64, 0x03, 0x03, 0x6C, 0x03, 0x03, 0x74,
                                  0x03, 0x01, 0x7C, 0x03, 0x01, 0x7D, 0x03, 0x02, 0x7E, 0x05, 0x0C, 0xEB, 0x06};
    EXPECT_EQ(std::memcmp(mux, expected, 41), 0);
}

TEST(DefaultSetup, NonZeroTokenCountAndZeroCurves) {
    const SetupData& d = DefSetupdata();
    int nonZero = 0;
    for (const SetupTokenDescriptor& row : SetupTokenRows()) {
        const uint8_t* p = Bytes(d) + row.Offset;
        bool any = false;
        // A row counts as non-zero when any of its Size bytes at Offset is set; rows 0x1000 to
        // 0x10FF must all be zero by default.
        for (int i = 0; i < row.Size; ++i) any |= p[i] != 0;
        nonZero += any;
        if (row.Id >= 0x1000 && row.Id <= 0x10FF) {
            EXPECT_FALSE(any) << std::hex << row.Id;
        }
    }
    EXPECT_EQ(nonZero, 149);
}

TEST(DefaultSetup, DynamicDataAndCurvePresets) {
    const DynamicData& dd = DefaultDynamicData();
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&dd);
    EXPECT_EQ(+b[0], 0x5A);
    EXPECT_EQ(+b[1], 0xA5);
    EXPECT_EQ(+b[2], 64);
    EXPECT_EQ(+b[4], 1);
    EXPECT_EQ(+b[62], 0xFF);
    EXPECT_EQ(+b[63], 0xFF);
    // Every byte from 5 up to the two 0xFF bytes at 62 and 63 is zero.
    for (int i = 5; i < 62; ++i) EXPECT_EQ(b[i], 0) << i;

    EXPECT_EQ(+DefServoCurve.Points[0], -1024);
    EXPECT_EQ(+DefServoCurve.Points[32], 1024);
    EXPECT_EQ(+DefSensCurve.Points[16], 0);
    EXPECT_EQ(+DefSensCurve.Points[32], 2048);
    EXPECT_EQ(+DefHLCurve.Points[14], -42);
    EXPECT_EQ(+DefHLCurve.Points[18], 42);
    EXPECT_EQ(+DefHLCurve.Mask, 0x083FF821u);

    SetupData image = DefSetupdata();
    // FillAllCurves fills the points of every slot up to 255 but leaves each Mask at 0.
    FillAllCurves(image, DefServoCurve);
    EXPECT_EQ(+image.Curve[255].Points[32], 1024);
    EXPECT_EQ(+image.Curve[0].Mask, 0u);
}
