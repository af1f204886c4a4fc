/*
 * Exercises CurvePool's check pass over a default setup image whose curve slots hold the default
 * servo curve but are not yet allocated. Each test builds a pool through Pool(), which wraps the
 * fixture's image and hardware, and most call Check() first so that servos 0 to 11 own slots 0 to
 * 11 before their edits. The tests then change inputs, curve numbers, masks or group flags
 * directly in the image and run the check again. They watch how slots are copied, freed, sorted,
 * grouped and kept within bounds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "setup/curvepool.h"
#include "setup/defaultsetup.h"
#include "setup/devicerecords.h"

namespace {

// A small receiver: 12 servos, 5 input slots each, 96 curves, gyros 0..2, two gyro links.
struct PoolFixture : ::testing::Test {
    // Default image; SetUp then copies DefServoCurve into every slot and leaves their masks at
    // zero, so no slot starts out allocated.
    SetupData image = DefSetupdata();
    HardwareInfo hw{};
    void SetUp() override {
        FillAllCurves(image, DefServoCurve);
        hw.DeviceType = 0xC001;
        hw.Servos = 12;
        hw.ChannelsPerServo = 5;
        hw.GyrosPerServo = 2;
        hw.ServoCurves = 96;
        hw.GyroTypes[0] = hw.GyroTypes[1] = hw.GyroTypes[2] = 1;
    }
    // The hardware is passed both by pointer and by value; the last test passes a null pointer to
    // get a pool with no device type.
    CurvePool Pool(unsigned servos = 12) { return CurvePool(image, &hw, hw, servos); }
    CheckCounts Check() { return Pool().CheckSetupdata(); }
    // Writes the given input numbers into servo s's slots starting at slot 0; slots past the end
    // of the list keep what they held.
    void SetInputs(int s, std::initializer_list<uint8_t> inputs) {
        int e = 0;
        for (uint8_t in : inputs) image.ServoConfig[s].Input[e++].Input = in;
    }
};

}  // namespace

TEST_F(PoolFixture, EveryUserGetsASlotOfItsOwn) {
    const CheckCounts counts = Check();
    EXPECT_EQ(counts.used, 12);
    EXPECT_EQ(counts.freed, 0);
    for (int s = 0; s < 12; ++s) {
        EXPECT_EQ(+image.ServoConfig[s].Input[0].Curve, s);
        // Every slot a user holds gets this same non-zero mask; slot 12, which nobody uses, stays
        // at 0.
        EXPECT_EQ(+image.Curve[s].Mask, 0x01010101u);
    }
    EXPECT_EQ(+image.Curve[12].Mask, 0u);

    // Run again: nothing moves.
    SetupData before = image;
    EXPECT_EQ(Check().used, 12);
    EXPECT_EQ(std::memcmp(&before, &image, sizeof image), 0);
}

TEST_F(PoolFixture, SharedSlotIsCopiedAndOrphansAreFreed) {
    Check();
    image.Curve[5].Points[3] = 777;
    image.ServoConfig[6].Input[0].Curve = 5;  // servo 6 now shares servo 5's slot
    image.Curve[50].Mask = 0x3;               // allocated, nobody's
    // Servo 5 keeps slot 5 and servo 6 moves to a fresh slot holding a copy of slot 5, so used
    // stays 12 while slots 6 and 50 are freed.
    const CheckCounts counts = Check();
    EXPECT_EQ(counts.used, 12);
    EXPECT_EQ(counts.freed, 2);  // slot 6 (left by servo 6) and slot 50
    EXPECT_EQ(+image.ServoConfig[5].Input[0].Curve, 5);
    const int copy = image.ServoConfig[6].Input[0].Curve;
    EXPECT_NE(copy, 5);
    // The copy also carries the edited point 777, because the whole slot is compared.
    EXPECT_EQ(std::memcmp(&image.Curve[copy], &image.Curve[5], sizeof(ServoCurve)), 0);
    EXPECT_EQ(+image.Curve[50].Mask, 0u);
}

TEST_F(PoolFixture, InputSlotsAreSortedAndNormalised) {
    // Tags 10 to 14 in servo 0's entries show which input slot each entry follows after sorting.
    for (int e = 0; e < 5; ++e) {
        image.MSServoConfig[0].Entry[e].Kind = 1;
        image.MSServoConfig[0].Entry[e].Byte4 = static_cast<uint8_t>(10 + e);
    }
    // Inputs are sorted by value with empty 0xFF slots last: 2 (from slot 2), 0x23 (from slot 3),
    // then 5 (from slot 0). That order gives tags 12, 13 and 10 in the first three entries.
    SetInputs(0, {5, 0xFF, 2, 0x23, 0xFF});
    // The second 3 is cleared to 0xFF in place, which leaves a gap at slot 1 ahead of 0x23 instead
    // of moving it to the end.
    SetInputs(1, {3, 3, 0x23, 0xFF, 0xFF});
    SetInputs(2, {16, 0xFF, 0xFF, 0xFF, 0xFF});
    // 3000 lies past the 96-slot pool and is expected back as 0, while -2048 on servo 3 is
    // expected to stay unchanged.
    image.ServoConfig[2].Input[0].Curve = 3000;
    SetInputs(3, {16, 0xFF, 0xFF, 0xFF, 0xFF});
    image.ServoConfig[3].Input[0].Curve = -2048;
    image.MSServoConfig[1].Entry[2].Kind = 1;
    image.MSServoConfig[1].Entry[2].Byte2 = 0xFF;
    // With entry 2 of servo 1 given kind 1 and Byte2 0xFF, the check is expected to reset this
    // speed to 0.
    image.ServoSpeed[1] = 500;
    Check();

    const ServoConfig& s0 = image.ServoConfig[0];
    const uint8_t expected[5] = {2, 0x23, 5, 0xFF, 0xFF};
    const uint8_t movedTags[3] = {12, 13, 10};  // entries moved with their slots
    for (int e = 0; e < 5; ++e) EXPECT_EQ(s0.Input[e].Input, expected[e]) << e;
    for (int e = 0; e < 3; ++e) EXPECT_EQ(image.MSServoConfig[0].Entry[e].Byte4, movedTags[e]) << e;
    EXPECT_EQ(image.MSServoConfig[0].Entry[0].Kind, 0xFF);  // no bit 5: entry not in use
    EXPECT_EQ(image.MSServoConfig[0].Entry[1].Kind, 1);
    EXPECT_EQ(image.FailSafeType[3], 0x20);
    // A slot left without an input also loses its curve.
    EXPECT_EQ(+s0.Input[3].Curve, kNoCurve);

    const ServoConfig& s1 = image.ServoConfig[1];
    EXPECT_EQ(s1.Input[0].Input, 3);
    EXPECT_EQ(s1.Input[1].Input, 0xFF);  // duplicate channel
    EXPECT_EQ(+s1.Input[1].Curve, kNoCurve);
    EXPECT_EQ(s1.Input[2].Input, 0x23);  // same channel with bit 5 stays
    EXPECT_EQ(+image.ServoSpeed[1], 0);

    EXPECT_EQ(+image.ServoConfig[2].Input[0].Curve, 0);
    EXPECT_EQ(+image.ServoConfig[3].Input[0].Curve, -2048);
}

TEST_F(PoolFixture, SynchronisedGroups) {
    Check();
    // Flags 0xC1 make servo 0 the master of group 1; members carry 0x41 and take the master's
    // frame rate, lower limit and speed.
    ServoConfig& master = image.ServoConfig[0];
    master.Flags = 0xC1;
    master.FrameRate = 3;
    master.LimitLow = -1000;
    image.ServoSpeed[0] = 250;
    image.ServoConfig[4].Flags = 0x41;  // member of the same group
    SetInputs(4, {9, 7, 0xFF, 0xFF, 0xFF});
    image.ServoConfig[5].Flags = 0x42;  // member of a group without master
    Check();

    const ServoConfig& member = image.ServoConfig[4];
    // A member's first input is rewritten to its master's servo number, 0 here, and its other
    // inputs lose their curves.
    EXPECT_EQ(member.Input[0].Input, 0);
    EXPECT_EQ(member.FrameRate, 3);
    EXPECT_EQ(+member.LimitLow, -1000);
    EXPECT_EQ(+image.ServoSpeed[4], 250);
    EXPECT_EQ(+member.Input[1].Curve, kNoCurve);
    EXPECT_EQ(Pool().FindGroupMaster(4), 0);
    // The master itself has no master, so the call returns -1.
    EXPECT_EQ(Pool().FindGroupMaster(0), -1);

    const ServoConfig& orphan = image.ServoConfig[5];
    // Group 2 has no master, so only the 0xB0 bits of the flags survive: 0x42 & 0xB0 is 0. The
    // first input is also cleared to 0xFF.
    EXPECT_EQ(orphan.Flags, 0x42 & 0xB0);
    EXPECT_EQ(orphan.Input[0].Input, 0xFF);
    EXPECT_EQ(Pool().FindGroupMaster(5), -1);
}

TEST_F(PoolFixture, CouplingStateChanges) {
    Check();
    CurvePool pool = Pool();
    // Each state change is given this callback, which runs a full check through a fresh pool; the
    // pool built once above is used for every call.
    auto check = [&] { Pool().CheckSetupdata(); };
    pool.SetServoCouplingState(0, 0xC1, check);  // master of group 1
    pool.SetServoCouplingState(3, 0x41, check);  // member of group 1
    EXPECT_EQ(image.ServoConfig[3].Flags, 0x41);
    EXPECT_EQ(image.ServoConfig[3].Input[0].Input, 0);
    const int memberSlot = image.ServoConfig[3].Input[0].Curve;
    EXPECT_EQ(+image.Curve[memberSlot].Points[32], 0);  // synchronised members start flat

    pool.SetServoCouplingState(0, 0x41, check);  // master to member of its own group: nothing
    EXPECT_EQ(image.ServoConfig[0].Flags, 0xC1);

    image.ServoConfig[1].Flags = 0xC2;  // master of group 2
    check();
    pool.SetServoCouplingState(3, 0x42, check);  // leaves group 1 (taking its master's record), joins group 2
    EXPECT_EQ(image.ServoConfig[3].Flags, 0x42);
    // Joining group 2 points the first input at that group's master, servo 1.
    EXPECT_EQ(image.ServoConfig[3].Input[0].Input, 1);

    pool.SetServoCouplingState(1, 0, check);  // the master leaves: its members are released first
    EXPECT_EQ(image.ServoConfig[1].Flags, 0);
    // Only the group bits 0xC0 are checked on the former member.
    EXPECT_EQ(image.ServoConfig[3].Flags & 0xC0, 0);
}

TEST(CurveInterpolation, TruncatesTowardZeroAndKeepsPresets) {
    ServoCurve c{};
    // Interpolating from point 0 (value 0) to point 32 (value -100) gives -3.125 at point 1 and
    // -6.25 at point 2. Truncation toward zero turns these into -3 and -6, not -4 and -7.
    c.Points[32] = -100;
    c.Mask = 1;
    InterpolateCurve(c);
    EXPECT_EQ(c.Points[1], -3);
    EXPECT_EQ(c.Points[2], -6);

    for (const ServoCurve* preset : {&DefServoCurve, &DefSensCurve, &DefHLCurve}) {
        ServoCurve copy = *preset;
        // A zero mask makes InterpolateCurve leave the curve alone, so a preset with one is given
        // a mask for the run. Each preset must then come back point for point.
        if (copy.Mask == 0) copy.Mask = 0x01010101;
        InterpolateCurve(copy);
        EXPECT_EQ(std::memcmp(copy.Points, preset->Points, sizeof copy.Points), 0);
    }
    ServoCurve untouched = DefSensCurve;
    untouched.Points[5] = 1;
    InterpolateCurve(untouched);  // mask 0: nothing happens
    EXPECT_EQ(untouched.Points[5], 1);
}

TEST_F(PoolFixture, PointsUsersAndLimits) {
    CurvePool pool = Pool();
    // Slot 200 lies past the pool and is unallocated, yet points 0 and 32 still count as set;
    // point 33 is past the last point.
    EXPECT_TRUE(pool.IsCurvePointSet(200, 0));
    EXPECT_TRUE(pool.IsCurvePointSet(200, 32));
    EXPECT_FALSE(pool.IsCurvePointSet(200, 33));
    EXPECT_FALSE(pool.IsCurvePointSet(200, 8));

    // Gyro 2's B link has no curve and gyro 0's A link shares slot 0 with servo 0; the check gives
    // each of them its own slot.
    image.GyroConfig[2].B = {4, kNoCurve};
    image.GyroConfig[0].A = {6, 0};
    Check();
    EXPECT_TRUE(pool.IsCurvePointSet(3, 8));
    uint8_t input = 0;
    // A servo's slot reports the servo number, and through the pointer the input at that slot; for
    // servo 7 that input is 7.
    EXPECT_EQ(pool.FindCurveUser(7, &input), 7);
    EXPECT_EQ(input, 7);
    // Gyro links report user numbers above those of the servos: 30 for gyro 0's A link and 35 for
    // gyro 2's B link.
    EXPECT_EQ(pool.FindCurveUser(image.GyroConfig[0].A.Curve, &input), 30);
    EXPECT_EQ(pool.FindCurveUser(image.GyroConfig[2].B.Curve, nullptr), 35);
    // A newly allocated gyro slot takes DefHLCurve's mask.
    EXPECT_EQ(+image.Curve[image.GyroConfig[2].B.Curve].Mask, +DefHLCurve.Mask);
    // Slot 90 is free and slot 96 is past the pool, so both report kNoCurveUser.
    EXPECT_EQ(pool.FindCurveUser(90, nullptr), kNoCurveUser);
    EXPECT_EQ(pool.FindCurveUser(96, nullptr), kNoCurveUser);
}

TEST_F(PoolFixture, FullPoolAndBadCountsStayInBounds) {
    // With only four slots, servos 0 to 3 keep theirs and servo 4 gets kPoolFull in place of a
    // slot number.
    hw.ServoCurves = 4;
    Check();
    EXPECT_EQ(+image.ServoConfig[3].Input[0].Curve, 3);
    EXPECT_EQ(+image.ServoConfig[4].Input[0].Curve, kPoolFull);

    // Counts far beyond the records, and no type at all: nothing is touched outside the image.
    hw.Servos = 255;
    hw.ChannelsPerServo = 200;
    hw.GyrosPerServo = 9;
    hw.ServoCurves = 9999;
    // Both runs, with the pointer and without it, must keep every write inside the image.
    CurvePool(image, &hw, hw, 255).CheckSetupdata();
    CurvePool(image, nullptr, hw, 255).CheckSetupdata();
    EXPECT_EQ(image.ServoConfig[0].Input[0].Input, 0xFF);  // no type: no usable input slot
}
