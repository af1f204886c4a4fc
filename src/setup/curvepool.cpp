/*
 * Manages the pool of servo curves in a setup image and keeps the servo, multi-switch and gyro
 * settings consistent with it. Curves are slots of 33 points in m_image.Curve; a slot is free when
 * its Mask is 0, and each user refers to one by index. CheckSetupdata walks every servo and gyro
 * record, repairs its inputs and tracks every slot in a local table as free, allocated (Mask set,
 * no user seen yet) or claimed. AssignServoCurve claims, copies or allocates a curve for each
 * user, and slots still only allocated at the end are freed. SetServoCouplingState changes a
 * servo's group flags and calls the given check after each change.
 */
#include "setup/curvepool.h"

#include <algorithm>
#include <cstring>

#include "platform/trace.h"
#include "setup/defaultsetup.h"
#include "setup/devicerecords.h"
#include "setup/setupdata.h"

namespace {

// These are bits of ServoConfig::Flags: synchronised alone marks a group member, and synchronised
// together with kMaster marks the group's master.
constexpr uint8_t kSynchronised = 0x40;
constexpr uint8_t kMaster = 0x80;
// The group key is the synchronised bit plus the low four bits, so a master and its members
// compare equal under this mask.
constexpr uint8_t kGroupKeyMask = 0x4F;
// These are the states of a slot in the used table.
constexpr uint8_t kStateFree = 0, kStateAllocated = 1, kStateClaimed = 2;

// Key is the input channel without bit 0x20, the bit a multi-switch entry needs in order to stay
// in use. Keys below 16 are channels, Input 16 holds a value in Curve instead of a slot index, and
// 0xFF is unused (key 0xDF).
uint8_t Key(const InputCurve& slot) { return slot.Input & 0xDF; }
bool IsMaster(uint8_t flags) { return (flags & (kSynchronised | kMaster)) == (kSynchronised | kMaster); }
bool IsMember(uint8_t flags) { return (flags & (kSynchronised | kMaster)) == kSynchronised; }
// Kind 0xFF marks an unused multi-switch entry.
bool IsMsEntryInUse(const MSServoEntry& entry) { return entry.Kind != 0xFF; }

void ClampFixedValue(InputCurve& slot) {
    const int16_t value = slot.Curve;
    // For Input 16, Curve is a value rather than a slot, and one outside -2048..2048 is reset to
    // 0.
    if (value < -2048 || value > 2048) slot.Curve = 0;
}

// This object is value-initialised and used when the constructor gets no type hardware.
const HardwareInfo kNoHardware{};

}  // namespace

// Fills the points between set points with straight lines in 8.8 fixed point. Mask bit k marks
// point k as set, point 0 is forced set, and point 32, which has no bit, is the fixed right end.
// Walking from the right, each set point is joined to the one after it. For example, with points 0
// = 0 and 8 = 800 set, step = 800·256/8 = 25600, and points 1..7 become 100, 200, ..., 700.
void InterpolateCurve(ServoCurve& curve) {
    uint32_t mask = curve.Mask;
    // Mask 0 marks a free slot, which is left untouched.
    if (mask == 0) return;
    mask |= 1;
    curve.Mask = mask;
    int16_t points[33];
    std::memcpy(points, curve.Points, sizeof points);
    int right = 32;
    for (int left = 31; left >= 0; --left) {
        if (!(mask & (1u << left))) continue;
        // The division truncates. For a span of 3 rising by 800, step = 68266, and the points
        // become 266 and 533.
        const int step = ((points[right] - points[left]) * 256) / (right - left);
        int acc = points[left] * 256;
        for (int k = left + 1; k < right; ++k) {
            acc += step;
            points[k] = static_cast<int16_t>(acc / 256);
        }
        right = left;
    }
    std::memcpy(curve.Points, points, sizeof points);
}

CurvePool::CurvePool(SetupData& image, const HardwareInfo* typeHardware, const HardwareInfo& rxHardware,
                     unsigned servos)
    : m_image(image), m_type(typeHardware ? typeHardware : &kNoHardware), m_rx(rxHardware), m_servos(servos) {}

// Each count is capped so that the loops using it stay within 256 curves, 5 input slots and 32
// servo configurations.
unsigned CurvePool::PoolSize() const { return std::min<unsigned>(m_type->ServoCurves, 256); }
// These are the receiver's curves. They bound which existing indices AssignServoCurve accepts,
// while allocation searches the type's PoolSize.
unsigned CurvePool::HardwareCurves() const { return std::min<unsigned>(m_rx.ServoCurves, 256); }
// The receiver's outputs never exceed 30, whatever a hardware record or the sum signal claims.
unsigned CurvePool::ActiveServos() const { return std::min<unsigned>(m_servos, 30); }
unsigned CurvePool::SlotsPerServo() const { return std::min<unsigned>(m_type->ChannelsPerServo, 5); }
unsigned CurvePool::TypeServos() const { return std::min<unsigned>(m_type->Servos, 32); }

CheckCounts CurvePool::CheckSetupdata() {
    // C is the number of curves in the pool, N the servos in use, K the input slots per servo and
    // S the servos of the type.
    const unsigned C = PoolSize(), N = ActiveServos(), K = SlotsPerServo(), S = TypeServos();
    uint8_t used[256];
    // Slots beyond the pool start as free and are never counted. A slot with a Mask stays
    // allocated until some user claims it.
    for (unsigned c = 0; c < 256; ++c) used[c] = (c < C && m_image.Curve[c].Mask != 0) ? kStateAllocated : kStateFree;

    // All 30 servo records are repaired, not only the N active ones; those from N on lose every
    // input.
    for (unsigned s = 0; s < 30; ++s) {
        ServoConfig& servo = m_image.ServoConfig[s];
        MSServoRecord& ms = m_image.MSServoConfig[s];
        // Flags as they were before this pass, so the group handling below still sees the original
        // membership after line-level repairs clear Flags.
        const uint8_t snapshot = servo.Flags;

        // Input slots ordered by channel, their multi-switch entries moving with them.
        for (unsigned i = 0; i + 1 < K; ++i) {
            // This exchange sort of the first K slots by Key puts channels first, then the value
            // input 16, then unused slots.
            for (unsigned j = i + 1; j < K; ++j) {
                if (Key(servo.Input[j]) < Key(servo.Input[i])) {
                    std::swap(servo.Input[i], servo.Input[j]);
                    std::swap(ms.Entry[i], ms.Entry[j]);
                }
            }
        }
        // After sorting, slot 0 holds the smallest key. If even that is not a channel, the servo
        // has no channel input and its Flags are cleared.
        if (Key(servo.Input[0]) >= 16) servo.Flags = 0;
        if (s >= N) {
            for (InputCurve& slot : servo.Input) slot.Input = 0xFF;
        }
        for (unsigned e = K; e < 5; ++e) servo.Input[e].Input = 0xFF;
        for (unsigned e = 1; e < 5; ++e) {
            for (unsigned k = 0; k < e; ++k) {
                // A repeated Input keeps only its first slot. For example, inputs 3, 3 leave the
                // second as 0xFF.
                if (Key(servo.Input[e]) < 16 && servo.Input[e].Input == servo.Input[k].Input) servo.Input[e].Input = 0xFF;
            }
        }
        for (unsigned e = 0; e < 5; ++e) {
            // A multi-switch entry stays only on a channel slot with bit 0x20 set.
            if (Key(servo.Input[e]) >= 16 || !(servo.Input[e].Input & 0x20)) ms.Entry[e].Kind = 0xFF;
        }
        for (unsigned e = 0; e < 5; ++e) {
            if (!IsMsEntryInUse(ms.Entry[e])) continue;
            uint8_t& type = m_image.FailSafeType[Key(servo.Input[e])];
            // The channel's fail-safe type gets bit 0x20 set and bit 0x40 cleared. The 0x9F mask
            // keeps its other bits.
            type = static_cast<uint8_t>((type & 0x9F) | 0x20);
            // An entry whose Byte2 is 0xFF resets the servo's speed to 0.
            if (ms.Entry[e].Byte2 == 0xFF) m_image.ServoSpeed[s] = 0;
        }

        // A member takes its master's settings; a member without a master is released.
        if (IsMember(snapshot)) {
            bool found = false;
            for (unsigned t = 0; t < S; ++t) {
                if (t == s) continue;
                ServoConfig& other = m_image.ServoConfig[t];
                // Masters are sought among all S servos of the type, including those from N on.
                if (!IsMaster(other.Flags) || (other.Flags & kGroupKeyMask) != (snapshot & kGroupKeyMask)) continue;
                // The first matching master supplies frame rate, limits, inputs and speed. Any
                // later master with the same key has all its inputs cleared.
                if (!found) {
                    found = true;
                    servo.FrameRate = other.FrameRate;
                    servo.LimitLow = other.LimitLow;
                    servo.LimitHigh = other.LimitHigh;
                    for (unsigned e = 0; e < 5; ++e) servo.Input[e].Input = other.Input[e].Input;
                    // Speed is kept only for the first 30 servos, so a master beyond them gives
                    // speed 0.
                    m_image.ServoSpeed[s] = t < 30 ? m_image.ServoSpeed[t] : 0;
                } else {
                    for (InputCurve& slot : other.Input) slot.Input = 0xFF;
                }
            }
            if (!found) {
                // 0xB0 clears the synchronised bit and the key bits, keeping 0x80, 0x20 and 0x10.
                servo.Flags &= 0xB0;
                for (InputCurve& slot : servo.Input) slot.Input = 0xFF;
            }
        }

        for (unsigned e = 0; e < 5; ++e) {
            InputCurve& slot = servo.Input[e];
            // A member keeps only slot 0's curve; its other slots release theirs.
            if (IsMember(servo.Flags) && e >= 1) {
                const int16_t curve = slot.Curve;
                if (curve >= 0 && static_cast<unsigned>(curve) < C) {
                    // A slot not yet claimed by another user is freed in the image. A claimed one
                    // is shared, so it stays.
                    if (used[curve] != kStateClaimed) {
                        m_image.Curve[curve].Mask = 0;
                        used[curve] = kStateFree;
                    }
                    slot.Curve = kNoCurve;
                }
            } else if (Key(slot) < 16) {
                int16_t curve = slot.Curve;
                // The slot's curve is claimed, copied or newly allocated, and the resulting index
                // is written back; kPoolFull means no free slot was found.
                AssignServoCurve(&curve, static_cast<uint8_t>(s), used);
                slot.Curve = curve;
            } else if (slot.Input == 0xFF) {
                slot.Curve = kNoCurve;
            } else if (slot.Input == 16) {
                ClampFixedValue(slot);
            }
        }

        GyroLink* links[2] = {&servo.GyroA, &servo.GyroB};
        for (unsigned g = 0; g < 2; ++g) {
            GyroLink& link = *links[g];
            if (link.Gyro == 0xFF) continue;
            // Link B exists only where the receiver has two gyros per servo. A link to gyro 5 or
            // above, or to a gyro of type 0, is cut.
            if (g >= m_rx.GyrosPerServo || link.Gyro >= 5 || m_rx.GyroTypes[link.Gyro] == 0) {
                link.Gyro = 0xFF;
            } else if (link.Input < 16) {
                int16_t curve = link.Curve;
                // User 0 means a new curve gets servo 0's default, which is the sync curve when
                // servo 0 is a member.
                AssignServoCurve(&curve, 0, used);
                link.Curve = curve;
            }
        }
    }

    // Gyro records use users 30..34 for their A inputs and 35..37 for the B inputs of gyros 2..4.
    for (unsigned n = 0; n < 5; ++n) {
        GyroConfigRecord& gyro = m_image.GyroConfig[n];
        // B is not touched for a gyro the type hardware lacks.
        if (m_type->GyroTypes[n] == 0) {
            gyro.A.Input = 0xFF;
            continue;
        }
        if (gyro.A.Input < 16) {
            int16_t curve = gyro.A.Curve;
            AssignServoCurve(&curve, static_cast<uint8_t>(30 + n), used);
            gyro.A.Curve = curve;
        }
        if (gyro.A.Input == 16) {
            ClampFixedValue(gyro.A);
        } else {
            // A channel that drives a multi-switch cannot steer a gyro.
            for (unsigned t = 0; t < N; ++t) {
                for (unsigned e = 0; e < 5; ++e) {
                    if (!IsMsEntryInUse(m_image.MSServoConfig[t].Entry[e])) continue;
                    const uint8_t input = m_image.ServoConfig[t].Input[e].Input;
                    // Only the first N servos' multi-switch entries are compared, by full Input
                    // including bit 0x20.
                    if (gyro.A.Input == input) gyro.A.Input = 0xFF;
                    if (gyro.B.Input == input) {
                        gyro.B.Input = 0xFF;
                        gyro.B.Curve = kNoCurve;
                    }
                }
            }
        }
        // Only gyros 2..4 have a B input. For gyros 0 and 1, and for B inputs that are not
        // channels, B is cleared.
        if (n >= 2 && gyro.B.Input < 16) {
            int16_t curve = gyro.B.Curve;
            AssignServoCurve(&curve, static_cast<uint8_t>(33 + n), used);
            gyro.B.Curve = curve;
        } else {
            gyro.B.Input = 0xFF;
            gyro.B.Curve = kNoCurve;
        }
    }

    CheckCounts counts;
    // Slots still only allocated had no user in this pass and are freed, for example one
    // referenced only by an input cleared above.
    for (unsigned c = 0; c < C; ++c) {
        if (used[c] == kStateAllocated) {
            m_image.Curve[c].Mask = 0;
            ++counts.freed;
        } else if (used[c] == kStateClaimed) {
            ++counts.used;
        }
    }
    // The trace shows the totals of this pass.
    Trace("Check-Setupdata: %i curves used, %i curves freed\n", counts.used, counts.freed);
    return counts;
}

// Gives a user a curve of its own. An index below HardwareCurves that is allocated but not yet
// claimed is simply claimed. Otherwise a new slot is allocated and filled with a copy when the old
// index was already claimed, or else keeps its default. *curveIndex becomes kPoolFull when no slot
// is free. usedCurves must be CheckSetupdata's table of 256 entries.
void CurvePool::AssignServoCurve(int16_t* curveIndex, uint8_t user, uint8_t* usedCurves) {
    const int index = *curveIndex;
    const bool inRange = index >= 0 && static_cast<unsigned>(index) < HardwareCurves();
    if (inRange && usedCurves[index] == kStateAllocated) {
        usedCurves[index] = kStateClaimed;
        return;
    }
    const int16_t slot = AllocServoCurve(user);
    if (slot != kPoolFull) {
        // A shared slot is copied, so that each user ends up with a curve of its own.
        if (inRange && usedCurves[index] == kStateClaimed) m_image.Curve[slot] = m_image.Curve[index];
        usedCurves[slot] = kStateClaimed;
    }
    *curveIndex = slot;
}

int16_t CurvePool::AllocServoCurve(uint8_t user) {
    const unsigned C = PoolSize();
    for (unsigned c = 0; c < C; ++c) {
        ServoCurve& curve = m_image.Curve[c];
        if (curve.Mask != 0) continue;
        // The default follows the user: the sync curve for a member servo, the sensitivity curve
        // for 30..34, DefHLCurve for 35..37, and the servo curve for the rest.
        if (user < 30 && IsMember(m_image.ServoConfig[user].Flags)) curve = DefSyncCurve;
        else if (user >= 30 && user <= 34) curve = DefSensCurve;
        else if (user >= 35 && user <= 37) curve = DefHLCurve;
        else curve = DefServoCurve;
        // Mask 0x01010101 sets points 0, 8, 16 and 24, with 32 as the fixed end. The 35..37 curve
        // keeps the Mask of its default.
        if (!(user >= 35 && user <= 37)) curve.Mask = 0x01010101;
        InterpolateCurve(curve);
        return static_cast<int16_t>(c);
    }
    return kPoolFull;
}

void CurvePool::InterpolateServoCurve(int16_t slot) {
    // Only indices 0..255 are interpolated.
    if (slot < 0 || slot > 255) return;
    InterpolateCurve(m_image.Curve[slot]);
}

bool CurvePool::IsCurvePointSet(int16_t slot, int16_t point) const {
    // Both ends count as set whatever the slot or Mask, since point 32 has no mask bit and point 0
    // is always forced.
    if (point == 0 || point == 32) return true;
    if (point < 0 || point > 32 || slot < 0 || slot > 255) return false;
    return (m_image.Curve[slot].Mask >> point) & 1;
}

// Moves a servo between uncoupled, master and member. Flags are compared under 0xCF, which ignores
// bits 0x20 and 0x10. From 0, a master with a key just gets its flags, while a member also frees
// its slot-0 curve. Back to 0, a master first uncouples each of its members recursively, and a
// member takes a copy of its master's configuration. Both then keep only bit 0x20. check runs
// after every change, including recursive ones. Other transitions leave the servo unchanged.
void CurvePool::SetServoCouplingState(uint8_t servo, uint8_t newState, const std::function<void()>& check) {
    if (servo >= 32) return;
    ServoConfig& config = m_image.ServoConfig[servo];
    const uint8_t next = newState & 0xCF;
    const uint8_t old = config.Flags & 0xCF;
    Trace("change state %i, %i-->%i\n", servo, old, next);
    const unsigned S = TypeServos();

    // A move between groups passes through 0. For example, a member of key 0x41 set to 0x42 is
    // first uncoupled, then joined to 0x42.
    if ((next & kSynchronised) && (old & kSynchronised) && (next & kGroupKeyMask) != (old & kGroupKeyMask)) {
        SetServoCouplingState(servo, 0, check);
        SetServoCouplingState(servo, next, check);
        return;
    }
    if (old == 0) {
        // The key mask includes the synchronised bit, so any coupled state passes this test.
        if ((next & kMaster) && (next & kGroupKeyMask)) {
            config.Flags |= next;
            check();
        } else if (next & kGroupKeyMask) {
            config.Flags |= next;
            const int16_t curve = config.Input[0].Curve;
            // The member's own slot-0 curve goes back to the pool, while its index stays in
            // Input[0].Curve.
            if (curve >= 0 && curve <= 255) m_image.Curve[curve].Mask = 0;
            check();
        }
    } else if (next == 0) {
        const uint8_t key = old & kGroupKeyMask;
        if ((old & kMaster) && key) {
            for (unsigned t = 0; t < S; ++t) {
                const uint8_t flags = m_image.ServoConfig[t].Flags;
                // Members are uncoupled before the master, while its key can still be matched.
                if (t != servo && IsMember(flags) && (flags & kGroupKeyMask) == key)
                    SetServoCouplingState(static_cast<uint8_t>(t), 0, check);
            }
            // Of the flags, only bit 0x20 survives.
            config.Flags &= 0x20;
            check();
        } else if (key) {
            for (unsigned t = 0; t < S; ++t) {
                const uint8_t flags = m_image.ServoConfig[t].Flags;
                if (IsMaster(flags) && (flags & kGroupKeyMask) == key) {
                    // The whole configuration is copied, flags included, and the next line then
                    // reduces those flags.
                    config = m_image.ServoConfig[t];
                    break;
                }
            }
            config.Flags &= 0x20;
            check();
        }
    }
}

// Finds a member's master among the first N servos: same group key and the same full Input on slot
// 0. Returns -1 when the servo is inactive, is not a member, has no channel on slot 0, or no
// master matches.
int8_t CurvePool::FindGroupMaster(uint8_t servo) const {
    const unsigned N = ActiveServos();
    if (servo >= N) return -1;
    const ServoConfig& config = m_image.ServoConfig[servo];
    const uint8_t flags = config.Flags;
    if (!IsMember(flags) || config.Input[0].Input >= 16) return -1;
    for (unsigned t = 0; t < N; ++t) {
        if (t == servo) continue;
        const ServoConfig& other = m_image.ServoConfig[t];
        if (IsMaster(other.Flags) && (other.Flags & kGroupKeyMask) == (flags & kGroupKeyMask) &&
            other.Input[0].Input == config.Input[0].Input)
            return static_cast<int8_t>(t);
    }
    return -1;
}

uint8_t CurvePool::FindCurveUser(int16_t slot, uint8_t* input) const {
    if (slot < 0 || static_cast<unsigned>(slot) >= m_rx.ServoCurves) return kNoCurveUser;
    const unsigned N = ActiveServos();
    const unsigned slots = std::min<unsigned>(m_rx.ChannelsPerServo, 5);
    for (unsigned s = 0; s < N; ++s) {
        const ServoConfig& config = m_image.ServoConfig[s];
        const bool member = IsMember(config.Flags);
        for (unsigned e = 0; e < slots; ++e) {
            if (member && e >= 1) continue;
            if (Key(config.Input[e]) < 16 && config.Input[e].Curve == slot) {
                if (input) *input = Key(config.Input[e]);
                return static_cast<uint8_t>(s);
            }
        }
    }
    for (unsigned n = 0; n < 5; ++n) {
        const InputCurve& a = m_image.GyroConfig[n].A;
        // Gyros whose receiver type is 0xFF are skipped.
        if (m_rx.GyroTypes[n] != 0xFF && a.Input < 16 && a.Curve == slot) {
            if (input) *input = a.Input;
            return static_cast<uint8_t>(30 + n);
        }
    }
    for (unsigned n = 2; n < 5; ++n) {
        const InputCurve& b = m_image.GyroConfig[n].B;
        if (m_rx.GyroTypes[n] != 0xFF && b.Input < 16 && b.Curve == slot) {
            if (input) *input = b.Input;
            return static_cast<uint8_t>(33 + n);
        }
    }
    return kNoCurveUser;
}
