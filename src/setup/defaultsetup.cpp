/*
 * Builds the default setup image and default dynamic data block once, on first request, and
 * defines the four servo-curve presets. BuildDefault zeroes the whole image first, so any field
 * not named here starts at zero, including every curve slot. It then sets scalar settings, the
 * per-gyro, per-servo and MUX records and the MUX sensor list. DefSetupdata and DefaultDynamicData
 * keep their results in function-local statics, so all callers share one const copy. FillAllCurves
 * is how a preset reaches the curve slots, since the default image leaves them zero.
 */
#include "setup/defaultsetup.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// Point i is start + step * i for all 33 points, with no mask bits. DefServoCurve (-1024, 64)
// therefore runs from -1024 at point 0 through 0 at point 16 to 1024 at point 32.
constexpr ServoCurve LinearCurve(int start, int step) {
    ServoCurve c{};
    for (int i = 0; i < 33; ++i) c.Points[i] = static_cast<int16_t>(start + step * i);
    c.Mask = 0;
    return c;
}

// The points are symmetric about point 16. They sit at -2048 for points 0..5, stay flat at 0 for
// points 15..17 and sit at 2048 for points 27..32. The mask is fixed here together with the points
// and is not derived from them.
constexpr ServoCurve HeadingLockCurve() {
    constexpr int16_t points[33] = {-2048, -2048, -2048, -2048, -2048, -2048, -1779, -1510, -1241, -972, -703,
                                    -435,  -250,  -123,  -42,   0,     0,     0,     42,    123,   250,  435,
                                    703,   972,   1241,  1510,  1779,  2048,  2048,  2048,  2048,  2048, 2048};
    ServoCurve c{};
    for (int i = 0; i < 33; ++i) c.Points[i] = points[i];
    c.Mask = 0x083FF821;
    return c;
}

// Clears the whole field, then copies at most room - 1 characters. The name is therefore always
// zero-terminated, and longer text is cut. room must be at least 1.
void SetName8(char* dst, size_t room, const char* text) {
    std::memset(dst, 0, room);
    std::memcpy(dst, text, std::min(std::strlen(text), room - 1));
}

// The memset comes before any assignment, so every field of SetupData that is not assigned below
// stays zero.
SetupData BuildDefault() {
    SetupData d;
    std::memset(&d, 0, sizeof d);
    d.Magic = 0xAA55;
    d.Version = 0x0100;
    d.SoundVolume = 205;
    d.Setting0014 = 1024;
    d.WarningAccu = 4600;
    d.WarningRange = 1;
    d.WarningTemperature = 60;
    d.ThresholdBattTest = 500;
    d.FailsafeChannel = 0xFF;
    // Channels 0..11 get failsafe type 0x20 and channels 12..15 keep 0.
    for (int ch = 0; ch < 16; ++ch) d.FailSafeType[ch] = ch < 12 ? 0x20 : 0;
    d.FailSafeTimeout = 300;
    d.SyncCurrentlimit = 100;
    d.SyncDistancelimit = 512;
    d.AutoPowerOff = 3600000;
    d.ValueOption_5203 = 4;
    d.ValueOption_6305 = 7;
    d.RPMDivide = 1;
    d.ValueOption_5B03 = 10;
    d.ValueOption_5502 = d.ValueOption_5D02 = d.ValueOption_6502 = d.ValueOption_6D02 = d.ValueOption_7502 = 2;
    d.ValueOption_7E02 = 12;

    d.BTModule.Protocol = 1;
    d.BTModule.LogChannel2 = 1;
    SetName8(d.BTModule.DeviceName, sizeof d.BTModule.DeviceName, "Kestrova RZ5BT");
    d.BTModule.Initialise = 1;

    for (GyroSettings& g : d.GyroSettings) {
        g.KpHigh = 128;
        g.KiHigh = 48;
        g.KdHigh = 16;
        g.AccGain = 5243;
        g.AccGain2 = 5243;
    }

    ClimbsenseConfigRecord& cs = d.ClimbsenseConfig;
    cs.Flags = 0x010B0080;
    cs.CtrlChannel = 8;
    cs.IntervalPosAlt = 60;
    cs.IntervalNegAlt = 20;
    cs.IntervalIntegral = 20;
    cs.RxAccuAlarm = 4700;
    cs.TempAlarm = 70;
    cs.MotBattAlarm = 7500;
    cs.CurrDelay = 3;
    cs.MotorBattCap = 4000;
    cs.MotorBattCapAlm = 4000;
    cs.CurrThreshold = 50;

    SensorConfigRecord& sc = d.SensorConfig;
    sc.Flags = 0x1069;
    sc.Row0Number = 20;
    sc.Row0Limit1 = 108;
    sc.Row0Limit2 = 970;
    sc.Row1Number = 25;
    sc.Row1Limit1 = 500;
    sc.Row1Limit2 = 25000;
    sc.Row2Number = 60;
    sc.Row3Limit2 = 25000;
    sc.Row4Number = 60;

    SumServoConfigRecord& sum = d.SumServoConfig;
    sum.OutputServo = 7;
    sum.Value4 = 6000;
    sum.Value8 = 400;
    sum.Value12 = 2000;
    sum.Value16 = 1000;

    for (LabelRecord& l : d.Servoname) l.Backgroundcolor = 0xFFFFFF;
    for (LabelRecord& l : d.Channelname) l.Backgroundcolor = 0xFFFFFF;

    // Each of the 32 servo records starts with five empty inputs (input 0xFF, curve kNoCurve). The
    // first twelve servos then read input s through curve slot s, so servo 3 uses channel 3 and
    // curve 3. Those curve slots are still zero in this image until a preset is filled in.
    for (int s = 0; s < 32; ++s) {
        ServoConfig& sv = d.ServoConfig[s];
        for (int e = 0; e < 5; ++e) {
            sv.Input[e].Input = 0xFF;
            sv.Input[e].Curve = kNoCurve;
        }
        if (s < 12) {
            sv.Input[0].Input = static_cast<uint8_t>(s);
            sv.Input[0].Curve = static_cast<int16_t>(s);
        }
        // Both gyro links of every servo get gyro and input 0xFF, mode 1 and no curve.
        for (GyroLink* g : {&sv.GyroA, &sv.GyroB}) {
            g->Gyro = 0xFF;
            g->Mode = 1;
            g->Input = 0xFF;
            g->Flags = 0;
            g->Curve = kNoCurve;
        }
        sv.FrameRate = 5;
        sv.LimitLow = -1536;
        sv.LimitHigh = 1536;
    }

    for (GyroConfigRecord& g : d.GyroConfig) {
        g.A = {0xFF, kNoCurve};
        g.B = {0xFF, kNoCurve};
    }

    // Every entry of every MS servo record gets kind 0xFF, with positions 2048 and -2047.
    for (MSServoRecord& r : d.MSServoConfig) {
        for (MSServoEntry& e : r.Entry) {
            e.Kind = 0xFF;
            e.Position1 = 2048;
            e.Position2 = -2047;
        }
    }

    // Only the first measured-value configuration record is filled; the others stay zero.
    MeasValueConfigRecord& mv = d.MeasValueConfig[0];
    mv.MeasId = 0xF005;
    mv.Byte2 = 4;
    mv.Byte3 = 0xFF;
    mv.Value4 = 0x4000;
    mv.Value8 = 0xFFFF;
    mv.Byte10 = 0xFF;
    mv.Byte11 = 20;
    mv.Byte23 = 2;

    static constexpr MuxSensorEntry kSensors[13] = {
        {0x5003, 3}, {0x5103, 3}, {0x5203, 3}, {0x5303, 5}, {0x5403, 3}, {0x5C03, 3}, {0x6403, 3},
        {0x6C03, 3}, {0x7403, 3}, {0x7C01, 3}, {0x7D01, 3}, {0x7E02, 5}, {0xEB0C, 6}};
    // Count must match the 13 rows copied from kSensors just below.
    d.MuxSensorList.Count = 13;
    for (int i = 0; i < 13; ++i) {
        d.MuxSensorList.Entry[i].MeasId = kSensors[i].MeasId;
        d.MuxSensorList.Entry[i].Option = kSensors[i].Option;
    }

    for (MuxDigitalOutRecord& o : d.MuxDigitalOut) {
        o.Function = 0xFF;
        o.MeasId = 0xFFFF;
    }
    return d;
}

// Zeroed first like the setup image; only signature, size, version and the last word are set.
DynamicData BuildDefaultDynamic() {
    DynamicData d;
    std::memset(&d, 0, sizeof d);
    d.Signature = 0xA55A;
    d.Size = 64;
    d.Version = 1;
    d.Word62 = 0xFFFF;
    return d;
}

}  // namespace

const ServoCurve DefServoCurve = LinearCurve(-1024, 64);
const ServoCurve DefSyncCurve = LinearCurve(0, 0);
const ServoCurve DefSensCurve = LinearCurve(-2048, 128);
const ServoCurve DefHLCurve = HeadingLockCurve();

// Built on the first call and kept for the program's lifetime. The language guarantees the
// initialisation runs once, even when first calls happen at the same time.
const SetupData& DefSetupdata() {
    static const SetupData image = BuildDefault();
    return image;
}

const DynamicData& DefaultDynamicData() {
    static const DynamicData data = BuildDefaultDynamic();
    return data;
}

// Copies the points and the mask into every slot of image.Curve, overwriting whatever the slots
// held.
void FillAllCurves(SetupData& image, const ServoCurve& curve) {
    for (ServoCurve& slot : image.Curve) slot = curve;
}
