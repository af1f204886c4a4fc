// The receiver's servo-curve pool, the setup check that keeps its rules, curve interpolation
// and the coupling of servos into synchronised groups. All of it acts on one receiver image;
// the application object owns the image and forwards its documented operations here.
#pragma once

#include <cstdint>
#include <functional>

struct SetupData;
struct HardwareInfo;
struct ServoCurve;

// Curve users: servo outputs 0..29, gyro entries A (30 + n) and B (33 + n).
constexpr uint8_t kNoCurveUser = 255;
constexpr int16_t kPoolFull = 32767;

struct CheckCounts {
    int used = 0;
    int freed = 0;
};

class CurvePool {
public:
    // typeHardware: the current receiver type's template (null counts as all zero);
    // rxHardware: the receiver's hardware info; servos: the effective servo count.
    CurvePool(SetupData& image, const HardwareInfo* typeHardware, const HardwareInfo& rxHardware, unsigned servos);

    CheckCounts CheckSetupdata();
    void AssignServoCurve(int16_t* curveIndex, uint8_t user, uint8_t* usedCurves);
    int16_t AllocServoCurve(uint8_t user);
    void InterpolateServoCurve(int16_t slot);
    bool IsCurvePointSet(int16_t slot, int16_t point) const;
    // check runs the application's full setup check (status text included).
    void SetServoCouplingState(uint8_t servo, uint8_t newState, const std::function<void()>& check);
    int8_t FindGroupMaster(uint8_t servo) const;
    uint8_t FindCurveUser(int16_t slot, uint8_t* input) const;

    // Limits, clamped to the image's arrays whatever the hardware records say.
    unsigned PoolSize() const;          // C: usable slots of the type
    unsigned HardwareCurves() const;    // B: slots of the receiver's hardware info
    unsigned ActiveServos() const;      // N
    unsigned SlotsPerServo() const;     // K
    unsigned TypeServos() const;        // S

private:
    SetupData& m_image;
    const HardwareInfo* m_type;
    const HardwareInfo& m_rx;
    unsigned m_servos;
};

// Recomputes the unset points of a curve from its set ones (8.8 fixed point).
void InterpolateCurve(ServoCurve& curve);
