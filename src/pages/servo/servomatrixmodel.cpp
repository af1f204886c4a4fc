/*
 * Works out the state of each cell of the 17 by 40 matrix from the application's receiver image,
 * and changes that image when a cell is clicked or the assignments are reset. ComputeCellStates
 * must run before ClickCell, because a click acts on the cell's stored state: a free cell assigns,
 * an assigned cell removes or cycles a failsafe type, and any other cell does nothing. Cell states
 * only rise through RaiseCell, so the order FREE, BLOCKED, ASSIGNED, UNAVAILABLE decides which
 * mark wins. Names are written to both the receiver and the transmitter image, so the two stay
 * equal.
 */
#include "pages/servo/servomatrixmodel.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "app/vorlantaapp.h"
#include "platform/format.h"
#include "platform/utf.h"

namespace {

// The address of a label's name field, found by byte offset from the record, as the untyped field
// pointer that the UTF helpers take.
void* LabelName(LabelRecord& rec) { return reinterpret_cast<char*>(&rec) + offsetof(LabelRecord, Name); }

// A gyro link with no gyro, no input (0xFF) and no curve; ClearGyroLinks writes it whenever a
// servo loses a channel.
void SetDefaultGyroLink(GyroLink& link) {
    link.Gyro = 0xFF;
    link.Mode = 1;
    link.Input = 0xFF;
    link.Flags = 0;
    link.Curve = kNoCurve;
}

// Empties every entry of a servo's multiswitch record: each entry is zeroed, marked unused with
// kind 0xFF and given the positions 2048 and -2047.
void SetDefaultMsServo(MSServoRecord& record) {
    for (MSServoEntry& e : record.Entry) {
        e = MSServoEntry{};
        e.Kind = 0xFF;
        e.Position1 = 2048;
        e.Position2 = -2047;
    }
}

// A servo is a sync member when bit 0x40 is set and bit 0x80 is clear; such a servo gives up its
// inputs all together (see RemoveInput) and gets its whole column blocked in ComputeCellStates.
bool IsSyncMember(uint8_t flags) { return (flags & 0x40) && !(flags & 0x80); }

}  // namespace

std::string ServoMatrixModel::Phrase(int id) const { return m_app.Phrase(id); }

// Without a receiver type there are no slots; otherwise the type's count is capped at 5, so the
// slot loops never pass that bound.
int ServoMatrixModel::SlotsPerServo() const {
    return m_app.m_pRxType ? std::min<int>(m_app.m_pRxType->Hardware.ChannelsPerServo, 5) : 0;
}
int ServoMatrixModel::GyroLinksPerServo() const {
    return m_app.m_pRxType ? std::min<int>(m_app.m_pRxType->Hardware.GyrosPerServo, 2) : 0;
}
int ServoMatrixModel::TypeServos() const {
    return m_app.m_pRxType ? std::min<int>(m_app.m_pRxType->Hardware.Servos, 30) : 0;
}
// Unlike TypeServos, this reads the connected hardware flags rather than the receiver type, and it
// needs no type to be set.
int ServoMatrixModel::ActiveServos() const { return std::min<int>(m_app.m_RxHardwareFlags.Servos, 30); }
bool ServoMatrixModel::IsActive() const { return m_app.m_bRxConnected || m_app.m_bModelOpen; }

bool ServoMatrixModel::IsValidOutputColumn(int column) { return column >= -1 && column <= 39; }
// Accepts −1, 16, and 0..15 with or without bit 0x20, so rows 32..47 also pass; FindInputSlot
// compares channels with that bit masked off.
bool ServoMatrixModel::IsValidInputRow(int row) { return row == -1 || row == 16 || (row >= 0 && (row & ~0x20) < 16); }

bool ServoMatrixModel::IsInputAvailable(int input) const {
    if (!IsValidInputRow(input) || input == -1 || !IsActive()) return false;
    return input == 16 || (input & ~0x20) < 16;
}

// Servo outputs count only below ActiveServos; outputs 30..34 need a non-zero gyro type at index
// 0..4, and outputs 35..37 one at index 2..4; outputs 38 and 39 are available whenever the matrix
// is active.
bool ServoMatrixModel::IsOutputAvailable(int output) const {
    if (!IsValidOutputColumn(output) || output == -1 || !IsActive()) return false;
    if (output < 30) return output < ActiveServos();
    if (output < 35) return m_app.m_RxHardwareInfo.GyroTypes[output - 30] != 0;
    if (output < 38) return m_app.m_RxHardwareInfo.GyroTypes[output - 33] != 0;
    return true;
}

// The slot of a servo that holds the channel, ignoring bit 0x20 of the stored input; −1 for a
// servo outside 0..29 or when nothing matches. Only the first SlotsPerServo slots are searched.
int ServoMatrixModel::FindInputSlot(int servo, int channel) const {
    if (servo < 0 || servo >= 30) return -1;
    const ServoConfig& config = m_app.m_RxSetupData.ServoConfig[servo];
    for (int k = 0; k < SlotsPerServo(); ++k) {
        if ((config.Input[k].Input & ~0x20) == channel) return k;
    }
    return -1;
}

// A slot that holds 0xFF is free; the first such slot is returned.
int ServoMatrixModel::FindFreeInputSlot(int servo) const {
    if (servo < 0 || servo >= 30) return -1;
    const ServoConfig& config = m_app.m_RxSetupData.ServoConfig[servo];
    for (int k = 0; k < SlotsPerServo(); ++k) {
        if (config.Input[k].Input == 0xFF) return k;
    }
    return -1;
}

// Returns the slot written, or −1 when the servo has no free slot, in which case the image is not
// changed.
int ServoMatrixModel::AssignInput(int servo, int channel) {
    const int slot = FindFreeInputSlot(servo);
    if (slot >= 0) m_app.m_RxSetupData.ServoConfig[servo].Input[slot].Input = static_cast<uint8_t>(channel);
    return slot;
}

void ServoMatrixModel::ClearGyroLinks(int servo) {
    ServoConfig& config = m_app.m_RxSetupData.ServoConfig[servo];
    const int links = GyroLinksPerServo();
    if (links > 0) SetDefaultGyroLink(config.GyroA);
    if (links > 1) SetDefaultGyroLink(config.GyroB);
}

// Returns the slot that held the channel, or −1 with nothing changed; in both the sync and the
// plain case the servo's gyro links go back to their defaults.
int ServoMatrixModel::RemoveInput(int servo, int channel) {
    const int slot = FindInputSlot(servo, channel);
    if (slot < 0) return -1;
    SetupData& d = m_app.m_RxSetupData;
    ServoConfig& config = d.ServoConfig[servo];
    // A sync member gives up every slot and every multiswitch entry at once, not only the one that
    // held the channel.
    if (IsSyncMember(config.Flags)) {
        for (int k = 0; k < SlotsPerServo(); ++k) {
            config.Input[k].Input = 0xFF;
            d.MSServoConfig[servo].Entry[k].Kind = 0xFF;
        }
        // Masking with 0xB0 clears bit 0x40 and the low four bits and keeps 0x80, 0x20 and 0x10,
        // so the servo stops being a sync member.
        config.Flags &= 0xB0;
    } else {
        config.Input[slot].Input = 0xFF;
        d.MSServoConfig[servo].Entry[slot].Kind = 0xFF;
    }
    ClearGyroLinks(servo);
    return slot;
}

// Raises a cell to the given state but never lowers it; indices outside the matrix are ignored.
void ServoMatrixModel::RaiseCell(int input, int output, uint32_t state) {
    if (input < 0 || input >= kMatrixInputs || output < 0 || output >= kMatrixOutputs) return;
    uint32_t& cell = m_CellState[input][output];
    if (cell < state) cell = state;
}

// With raiseOnly each cell is only raised; otherwise every cell of the column is overwritten,
// which can also lower it.
void ServoMatrixModel::SetColumnState(int output, uint32_t state, bool raiseOnly) {
    for (int r = 0; r < kMatrixInputs; ++r) {
        if (raiseOnly) RaiseCell(r, output, state);
        else if (output >= 0 && output < kMatrixOutputs) m_CellState[r][output] = state;
    }
}

void ServoMatrixModel::SetRowState(int input, uint32_t state, bool raiseOnly) {
    for (int c = 0; c < kMatrixOutputs; ++c) {
        if (raiseOnly) RaiseCell(input, c, state);
        else if (input >= 0 && input < kMatrixInputs) m_CellState[input][c] = state;
    }
}

// Does nothing without a receiver type, so the previous states remain. Otherwise it checks the
// image, clears all cells to free, and sets the unavailable marks first so that later raises
// cannot cover them.
void ServoMatrixModel::ComputeCellStates() {
    if (!m_app.m_pRxType) return;
    m_app.CheckSetupdata();
    const HardwareInfo& type = m_app.m_pRxType->Hardware;
    const SetupData& d = m_app.m_RxSetupData;

    for (auto& row : m_CellState) std::fill(std::begin(row), std::end(row), CELL_FREE);
    // Servo columns from ActiveServos up to 29 are unavailable; with 12 active servos, for
    // example, columns 12..29 are.
    for (int s = ActiveServos(); s < 30; ++s) SetColumnState(s, CELL_UNAVAILABLE, false);
    for (int n = 0; n < 5; ++n) {
        if (type.GyroTypes[n] == 0) SetColumnState(30 + n, CELL_UNAVAILABLE, false);
    }
    // Gyro B columns 35..37 need a gyro type of at least 2 at index 2..4; a type of 1 leaves input
    // A available but not input B.
    for (int n = 2; n < 5; ++n) {
        if (type.GyroTypes[n] < 2) SetColumnState(33 + n, CELL_UNAVAILABLE, false);
    }
    // The fixed value can be neither the failsafe channel nor given a failsafe type.
    RaiseCell(16, 38, CELL_UNAVAILABLE);
    RaiseCell(16, 39, CELL_UNAVAILABLE);
    // Every failsafe type cell shows as assigned, since each channel always has a type. Row 16
    // keeps UNAVAILABLE here, because a raise cannot lower it.
    SetColumnState(39, CELL_ASSIGNED, true);

    const int spacing = type.CurrentSensors;
    for (int c = 0; c < kMatrixOutputs; ++c) {
        for (int r = 0; r < kMatrixInputs; ++r) {
            if (r < 16 && c < 30) {
                const int slot = FindInputSlot(c, r);
                if (slot >= 0) {
                    // An assigned channel keeps the fixed value off this servo, and keeps the
                    // channel from becoming the failsafe channel.
                    RaiseCell(r, c, CELL_ASSIGNED);
                    RaiseCell(16, c, CELL_BLOCKED);
                    RaiseCell(r, 38, CELL_BLOCKED);
                    // A sync member's column takes no further inputs; its own assigned cells stay
                    // ASSIGNED because that state is higher.
                    if (IsSyncMember(d.ServoConfig[c].Flags)) SetColumnState(c, CELL_BLOCKED, true);
                    // With a spacing of 4 and servo 5, the channel is blocked on servos 1, 9, 13,
                    // 17, 21, 25 and 29. The loop stops once k times the spacing reaches 32, and
                    // results outside 0..29 are skipped.
                    if (spacing != 0) {
                        // One channel may not drive servos that share a current sensor.
                        for (int k = 1; k * spacing < 32; ++k) {
                            for (int other : {c + k * spacing, c - k * spacing}) {
                                if (other >= 0 && other < 30) RaiseCell(r, other, CELL_BLOCKED);
                            }
                        }
                    }
                    // A channel used by a multiswitch entry can be neither the failsafe channel
                    // nor the input of any gyro.
                    if (d.MSServoConfig[c].Entry[slot].Kind != 0xFF) {
                        RaiseCell(r, 38, CELL_BLOCKED);
                        for (int g = 30; g <= 37; ++g) RaiseCell(r, g, CELL_BLOCKED);
                    }
                } else if (FindFreeInputSlot(c) < 0) {
                    RaiseCell(r, c, CELL_BLOCKED);
                }
            } else if (r < 16 && c >= 30 && c <= 37) {
                // Columns 30..34 are input A of gyros 0..4, and columns 35..37 are input B of
                // gyros 2..4. A gyro input takes one channel, so once it has one the rest of its
                // column is blocked.
                const uint8_t in = c <= 34 ? d.GyroConfig[c - 30].A.Input : d.GyroConfig[c - 33].B.Input;
                if (in == r) {
                    RaiseCell(r, c, CELL_ASSIGNED);
                    SetColumnState(c, CELL_BLOCKED, true);
                    RaiseCell(r, 38, CELL_BLOCKED);
                }
            } else if (r == 16 && c < 30) {
                // The fixed value sits only in slot 0 and then fills the servo, so the column is
                // blocked for every channel.
                if (d.ServoConfig[c].Input[0].Input == 16) {
                    RaiseCell(16, c, CELL_ASSIGNED);
                    SetColumnState(c, CELL_BLOCKED, true);
                }
            } else if (r == 16 && c >= 30 && c <= 34) {
                if (d.GyroConfig[c - 30].A.Input == 16) {
                    RaiseCell(16, c, CELL_ASSIGNED);
                    SetColumnState(c, CELL_BLOCKED, true);
                }
            } else if (c == kFailsafeChannelOutput) {
                // Column 38 is blocked for the other channels, and the failsafe channel's row is
                // blocked everywhere else. Its failsafe type cell is set straight to BLOCKED,
                // because a raise could not lower the ASSIGNED set above.
                if (d.FailsafeChannel == r) {
                    RaiseCell(r, 38, CELL_ASSIGNED);
                    SetColumnState(38, CELL_BLOCKED, true);
                    SetRowState(r, CELL_BLOCKED, true);
                    m_CellState[r][39] = CELL_BLOCKED;
                }
            } else if (c == kFailsafeTypeOutput) {
                // shown, never chosen
            } else {
                // Reached only for the fixed value on the gyro B columns 35..37.
                RaiseCell(r, c, CELL_UNAVAILABLE);
            }
        }
    }

    const bool active = IsActive();
    const uint16_t deviceType = m_app.m_RxHardwareInfo.DeviceType;
    m_ButtonEnabled[BTN_RESET] = active;
    m_ButtonEnabled[BTN_SERVO_COPY] = active;
    // Gyro settings need a gyro type at index 2..4. The sum signal is offered only for device
    // types whose high nibble is 0x2 or whose high byte is 0x10 or 0x11.
    m_ButtonEnabled[BTN_SERVO_VOLTAGES] = active && type.ServoVoltageCaps != 0;
    m_ButtonEnabled[BTN_GYRO_SETTINGS] = active && (type.GyroTypes[2] || type.GyroTypes[3] || type.GyroTypes[4]);
    m_ButtonEnabled[BTN_SUM_SIGNAL] = active && ((deviceType & 0xF000) == 0x2000 || (deviceType & 0xFF00) == 0x1000 ||
                                                 (deviceType & 0xFF00) == 0x1100);
}

// Cycles bits 0x60 through 0x00, 0x40, 0x20 and back to 0x00, and turns 0x60 into 0x20; all other
// bits are kept. For example, 0x25 has type 0x20 and becomes 0x05.
uint8_t ServoMatrixModel::NextFailsafeType(uint8_t value) {
    const uint8_t t = value & 0x60;
    const uint8_t next = t == 0x00 ? 0x40 : (t == 0x20 ? 0x00 : 0x20);
    return static_cast<uint8_t>((value & 0x9F) | next);
}

// The types 0x00, 0x20 and 0x40 give the phrases 50040, 50041 and 50042.
int ServoMatrixModel::FailsafeTypePhrase(uint8_t value) {
    const uint8_t t = value & 0x60;
    return t == 0x60 ? 0 : 50040 + t / 0x20;
}

// Indices outside the matrix change nothing and return false.
bool ServoMatrixModel::ClickCell(int input, int output) {
    if (input < 0 || input >= kMatrixInputs || output < 0 || output >= kMatrixOutputs) return false;
    SetupData& d = m_app.m_RxSetupData;
    const uint32_t state = m_CellState[input][output];
    // A free cell assigns. A channel goes into the servo's first free slot (false when there is
    // none), the fixed value goes into slot 0 with curve 0, and gyro cells and the failsafe
    // channel cell store the input.
    if (state == CELL_FREE) {
        if (output < 30 && input < 16) return AssignInput(output, input) >= 0;
        if (output < 30) {
            d.ServoConfig[output].Input[0].Input = 16;
            d.ServoConfig[output].Input[0].Curve = 0;
        } else if (output <= 34) {
            d.GyroConfig[output - 30].A.Input = static_cast<uint8_t>(input);
        } else if (output <= 37) {
            d.GyroConfig[output - 33].B.Input = static_cast<uint8_t>(input);
        } else if (output == kFailsafeChannelOutput) {
            d.FailsafeChannel = static_cast<uint8_t>(input);
        } else {
            return false;
        }
        return true;
    }
    // An assigned cell removes its input again, except in the failsafe type column, where a
    // channel row steps to the next type on each click.
    if (state == CELL_ASSIGNED) {
        if (output < 30 && input < 16) return RemoveInput(output, input) >= 0;
        if (output < 30) d.ServoConfig[output].Input[0].Input = 0xFF;
        else if (output <= 34) d.GyroConfig[output - 30].A.Input = 0xFF;
        else if (output <= 37) d.GyroConfig[output - 33].B.Input = 0xFF;
        else if (output == kFailsafeChannelOutput) d.FailsafeChannel = 0xFF;
        else if (input < 16) d.FailSafeType[input] = NextFailsafeType(d.FailSafeType[input]);
        else return false;
        return true;
    }
    // Blocked and unavailable cells ignore clicks.
    return false;
}

// Empties every servo slot, gyro link, multiswitch record and gyro input, clears the failsafe
// channel, sets every failsafe type to 0x20 (hold) and rewrites all names to their defaults. All
// 30 servos are reset, whatever the receiver type.
void ServoMatrixModel::ResetAssignments() {
    SetupData& d = m_app.m_RxSetupData;
    for (int s = 0; s < 30; ++s) {
        for (InputCurve& slot : d.ServoConfig[s].Input) slot.Input = 0xFF;
        ClearGyroLinks(s);
        SetDefaultMsServo(d.MSServoConfig[s]);
    }
    for (GyroConfigRecord& g : d.GyroConfig) {
        g.A = {0xFF, kNoCurve};
        g.B = {0xFF, kNoCurve};
    }
    d.FailsafeChannel = 0xFF;
    std::fill(std::begin(d.FailSafeType), std::end(d.FailSafeType), uint8_t{0x20});
    ResetNames();
}

std::string ServoMatrixModel::DefaultServoName(int output, bool bLong) const {
    // Servos are numbered from 1, so output 0 gets the servo phrase followed by 1.
    if (output >= 0 && output < 30) return Format("%s %i", Phrase(50000), output + 1);
    if (output >= 30 && output < 35) {
        const int n = output - 30;
        if (!bLong) return Phrase(50004 + n);
        return Format("%s %s %s", Phrase(50003), Phrase(n < 2 ? 50009 : 50010), Phrase(50015 + n));
    }
    if (output >= 35 && output < 38) {
        // Columns 35..37 map to gyros 2..4, matching the GyroConfig[output - 33] index used for
        // input B.
        const int n = output - 33;
        if (!bLong) return Phrase(50009 + n);
        return Format("%s %s %s", Phrase(50014), Phrase(50010), Phrase(50015 + n));
    }
    if (output == 38) return Phrase(50001);
    if (output == 39) return Phrase(50002);
    return std::string();
}

std::string ServoMatrixModel::DefaultChannelName(int input) const {
    if (input >= 0 && input < 16) return Format("%s %i", Phrase(50020), input + 1);
    if (input == 16) return Phrase(50021);
    return std::string();
}

std::string ServoMatrixModel::GetServoName(int output, bool bLong, bool bUseUserName) const {
    // A user name applies only to servos below the type's servo count. An empty name falls back to
    // the long default, even when a short name was asked for.
    if (bUseUserName && output >= 0 && output < 30 && m_app.m_pRxType && output < m_app.m_pRxType->Hardware.Servos) {
        const std::string name = Utf16FieldToUtf8(LabelName(m_app.m_RxSetupData.Servoname[output]), 16);
        return name.empty() ? DefaultServoName(output, true) : name;
    }
    return DefaultServoName(output, bLong);
}

std::string ServoMatrixModel::GetChannelName(int input, bool bLong, bool bUseUserName) const {
    // An empty user name falls back to the default name, which has no short form.
    if (bUseUserName && input >= 0 && input < 16) {
        const std::string name = Utf16FieldToUtf8(LabelName(m_app.m_RxSetupData.Channelname[input]), 16);
        return name.empty() ? DefaultChannelName(input) : name;
    }
    return DefaultChannelName(input);
}

void ServoMatrixModel::SetName(bool isChannel, int index, const std::u16string& text, uint32_t textColour,
                               uint32_t backgroundColour) {
    // Channels take indices 0..15 and servos 0..29; any other index is ignored.
    if (index < 0 || index >= (isChannel ? 16 : 30)) return;
    LabelRecord& rx = isChannel ? m_app.m_RxSetupData.Channelname[index] : m_app.m_RxSetupData.Servoname[index];
    LabelRecord& tx = isChannel ? m_app.m_TxSetupData.Channelname[index] : m_app.m_TxSetupData.Servoname[index];
    // At most 15 UTF-16 units go into the 16-unit field. The colours are stored with them, and the
    // whole record is then copied to the transmitter image.
    Utf16ToUtf16Field(std::u16string_view(text).substr(0, 15), LabelName(rx), 16);
    rx.Textcolor = textColour;
    rx.Backgroundcolor = backgroundColour;
    tx = rx;
}

// Every channel and servo name goes back to its short default, in black on white, in both images.
void ServoMatrixModel::ResetNames() {
    auto reset = [](LabelRecord& rx, LabelRecord& tx, const std::string& name) {
        Utf8ToUtf16Field(name, LabelName(rx), 16);
        rx.Textcolor = 0x000000;
        rx.Backgroundcolor = 0xFFFFFF;
        tx = rx;
    };
    for (int i = 0; i < 16; ++i)
        reset(m_app.m_RxSetupData.Channelname[i], m_app.m_TxSetupData.Channelname[i], GetChannelName(i, false, false));
    for (int i = 0; i < 30; ++i)
        reset(m_app.m_RxSetupData.Servoname[i], m_app.m_TxSetupData.Servoname[i], GetServoName(i, false, false));
}
