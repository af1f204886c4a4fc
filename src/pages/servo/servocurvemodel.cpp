/*
 * Backs the servo curve dialog with a model over the receiver setup image and dynamic data held by
 * the app: it builds the option tables, the servo list rows, the curve list, the gyro link
 * controls and the synchronisation box, and writes the user's choices back. SetServoAndChannel
 * picks the output and channel and clears the selection, BuildCurveList offers the items for them,
 * and SelectCurve fixes the item the editor works on and derives the curve kind and its channel.
 * FillServoList copies the multi-switch and rate tables into rows and the combo handlers search
 * them by text, so those tables must be built before the list. Each handler that writes the image
 * checks CanWrite first.
 */
#include "pages/servo/servocurvemodel.h"

#include <algorithm>
#include <cmath>

#include "app/vorlantaapp.h"
#include "platform/format.h"

// For groups 0..9 the code with bits 0xC0, which IsMaster counts as a master, comes before the
// code with 0x40 alone, a member; 0 ends the table as the no-group choice. FillServoList emits its
// rows in this order.
const GroupOption kGroupOptions[21] = {
    {0xC0, 50401}, {0x40, 50402}, {0xC1, 50403}, {0x41, 50404}, {0xC2, 50405}, {0x42, 50406}, {0xC3, 50407},
    {0x43, 50408}, {0xC4, 50409}, {0x44, 50410}, {0xC5, 50411}, {0x45, 50412}, {0xC6, 50413}, {0x46, 50414},
    {0xC7, 50415}, {0x47, 50416}, {0xC8, 50417}, {0x48, 50418}, {0xC9, 50419}, {0x49, 50420}, {0x00, 50200},
};

namespace {

// Kind of an MSServoEntry that has no multi-switch, also the kind of the none option.
constexpr uint8_t kNoMultiSwitch = 0xFF;
// Status flag bit that the sync box treats as a synchronisation in progress.
constexpr uint32_t kSyncRunning = 0x800000;
constexpr uint32_t kSyncResetMask = 0x01010101;

struct GyroName {
    uint8_t gyro;
    int phrase;
};
// 0xFF is the no-gyro entry; the rest are gyro indexes in display order.
constexpr GyroName kGyroNames[] = {{0xFF, 50240}, {2, 50241}, {3, 50242}, {4, 50243}, {0, 50244}, {1, 50245}};
// Modes in display order; GetGyroControls lists those up to the gyro type's highest mode.
constexpr GyroName kGyroModes[] = {{1, 50246}, {2, 50247}, {3, 50248}};

// Modes 1 and 3 allow an alternate input on a gyro link.
bool ModeAllowsAlternate(uint8_t mode) { return mode == 1 || mode == 3; }

}  // namespace

ServoCurveModel::ServoCurveModel(CVorlantaApp& app) : m_app(app), m_names(app) {}

std::string ServoCurveModel::Phrase(int id) const { return m_app.Phrase(id); }

int ServoCurveModel::ServoCount() const { return m_names.ActiveServos(); }
int ServoCurveModel::SlotsPerServo() const { return m_names.SlotsPerServo(); }
int ServoCurveModel::CurveCount() const {
    // Comes from the receiver type, capped at 256, and is 0 while no receiver type is known.
    return m_app.m_pRxType ? std::min<int>(m_app.m_pRxType->Hardware.ServoCurves, 256) : 0;
}

ServoConfig* ServoCurveModel::Servo(int output) const {
    // Any index outside 0..31 yields null; callers that must exclude gyro outputs also test output
    // < 30 themselves.
    return output >= 0 && output < 32 ? &m_app.m_RxSetupData.ServoConfig[output] : nullptr;
}

bool ServoCurveModel::IsMember(int output) const {
    const ServoConfig* s = output < 30 ? Servo(output) : nullptr;
    // A member has bit 0x40 without 0x80; IsMaster below tests only 0x80.
    return s && (s->Flags & 0xC0) == 0x40;
}

bool ServoCurveModel::IsMaster(int output) const {
    const ServoConfig* s = output < 30 ? Servo(output) : nullptr;
    return s && (s->Flags & 0x80);
}

int ServoCurveModel::FindInputSlot(int output, int channel) const { return m_names.FindInputSlot(output, channel); }

// Starts on a new output and channel with nothing selected or dragged and the curve channel equal
// to the channel; channels 0..15 on outputs below 38 count as channel input, channel 16 as the
// fixed-value input.
void ServoCurveModel::SetServoAndChannel(int output, int channel) {
    m_nOutput = output;
    m_nChannel = channel;
    m_nCurveChannel = channel;
    m_bMoveCurve = false;
    m_bDragging = false;
    m_nCurveItem = -1;
    m_bChannelInput = output < 38 && channel < 16;
    m_bFixedValueInput = channel == 16;
}

bool ServoCurveModel::ShowsLiveValues() const { return m_app.m_bRxConnected != 0; }

// Announces both the setup image and the dynamic data, for edits that may touch either.
void ServoCurveModel::CommitBoth() {
    m_app.OnRxSetupChanged();
    m_app.OnRxDynamicDataChanged();
}

// Option tables -----------------------------------------------------------------------------

void ServoCurveModel::BuildMultiSwitchOptions() {
    // Option 0 is always the none choice. Each packed entry holds kind in bits 16..23, sub in
    // 8..15 and index in 0..7; the table ends at kMultiSwitchEnd or after 255 entries. Subs above
    // 1 are skipped, kind 0 gives one generic option with index 255, and kinds 1, 10 and 11 give
    // an all-switches option for index 255 or a numbered one for 0..7, shown as index+1, their
    // phrase offset by sub.
    m_MsOptions.clear();
    m_MsOptions.push_back({Phrase(50501), kNoMultiSwitch, 0, 0});
    for (int e = 0; e < 255 && m_app.m_MultiSwitches[e] != kMultiSwitchEnd; ++e) {
        const uint32_t v = m_app.m_MultiSwitches[e];
        const uint8_t kind = (v >> 16) & 0xFF, sub = (v >> 8) & 0xFF, index = v & 0xFF;
        if (sub > 1) continue;
        int allPhrase = 0, numberedPhrase = 0;
        switch (kind) {
        case 0: m_MsOptions.push_back({Phrase(50502), 0, 0, 255}); continue;
        case 1: allPhrase = 50510; numberedPhrase = 50512; break;
        case 10: allPhrase = 50514; numberedPhrase = 50516; break;
        case 11: allPhrase = 50518; numberedPhrase = 50520; break;
        default: continue;
        }
        if (index == 255)
            m_MsOptions.push_back({Phrase(allPhrase + sub), kind, sub, index});
        else if (index < 8)
            m_MsOptions.push_back({Format(Phrase(numberedPhrase + sub), index + 1), kind, sub, index});
    }
}

// Frame rate code r reads (r+1)*3 ms, so 6 reads 21 ms. Speed 0 has its own phrase; any other
// speed s is formatted from 786432/s truncated to thousandths, so 1024 gives 0.768. Both lists
// stop at their end markers, keeping their indexes equal to those of m_FrameRates and
// m_SpeedRates, which OnComboSelection relies on.
void ServoCurveModel::BuildRateTexts() {
    m_FrameRateTexts.clear();
    for (uint8_t r : m_app.m_FrameRates) {
        if (r == kFrameRateEnd) break;
        m_FrameRateTexts.push_back(Format("%i ms", (r + 1) * 3));
    }
    m_SpeedTexts.clear();
    for (uint16_t s : m_app.m_SpeedRates) {
        if (s == kSpeedRateEnd) break;
        m_SpeedTexts.push_back(s == 0 ? Phrase(50217) : Format(Phrase(50218), std::floor(786432.0 / s) / 1000.0));
    }
}

// The servo list ----------------------------------------------------------------------------

bool ServoCurveModel::OptionInUse(const MultiSwitchOption& option) const {
    // An option counts as taken when an entry on another channel already uses its sub, or when an
    // entry on the curve's channel has a different sub or kind; entries without a multi-switch are
    // ignored, and bit 0x20 is masked off the input before comparing channels.
    const int slots = SlotsPerServo();
    for (int s = 0; s < ServoCount(); ++s) {
        const ServoConfig& config = m_app.m_RxSetupData.ServoConfig[s];
        for (int j = 0; j < slots; ++j) {
            const MSServoEntry& entry = m_app.m_RxSetupData.MSServoConfig[s].Entry[j];
            if (entry.Kind == kNoMultiSwitch) continue;
            const int channel = config.Input[j].Input & ~0x20;
            if (channel != m_nCurveChannel && entry.Byte1 == option.sub) return true;
            if (channel == m_nCurveChannel && (entry.Byte1 != option.sub || entry.Kind != option.kind)) return true;
        }
    }
    return false;
}

// Rebuilds m_Rows for input c and returns the index of the first row for the current output, or
// -1. Channel inputs list every servo slot fed by c in kGroupOptions order, then gyro A inputs as
// outputs 30..34 and gyro B inputs of gyros 2..4 as outputs 35..37. The fixed-value input lists
// servos whose first slot is fixed and present gyros whose A input is fixed.
int ServoCurveModel::FillServoList(int c) {
    m_Rows.clear();
    int outputRow = -1;
    const SetupData& image = m_app.m_RxSetupData;
    const int servos = ServoCount(), slots = SlotsPerServo();
    // Position of value in a table that ends at the end marker or its size, or -1; callers turn -1
    // into entry 0.
    auto indexOf = [](const auto& list, auto value, auto end) {
        for (size_t i = 0; i < std::size(list) && list[i] != end; ++i)
            if (list[i] == value) return int(i);
        return -1;
    };
    auto textAt = [](const std::vector<std::string>& texts, int i) {
        return i >= 0 && i < int(texts.size()) ? texts[i] : std::string();
    };
    // Option whose kind, sub and index match the entry, falling back to 0, the none option.
    auto entryOption = [&](const MSServoEntry& entry) {
        for (size_t i = 0; i < m_MsOptions.size(); ++i)
            if (m_MsOptions[i].kind == entry.Kind && m_MsOptions[i].sub == entry.Byte1 &&
                m_MsOptions[i].index == entry.Byte2)
                return int(i);
        return 0;
    };

    if (m_bChannelInput) {
        // For each group 0..9: whether its master has an input on c, and whether it has one on
        // another channel; masters with a group number above 9 are left out.
        bool masterOnC[10] = {}, masterElsewhere[10] = {};
        for (int s = 0; s < servos; ++s) {
            const ServoConfig& config = image.ServoConfig[s];
            if ((config.Flags & 0xC0) != 0xC0 || (config.Flags & 0x0F) > 9) continue;
            for (int j = 0; j < slots; ++j) {
                const int input = config.Input[j].Input & ~0x20;
                if (input == c) masterOnC[config.Flags & 0x0F] = true;
                else if (input < 16) masterElsewhere[config.Flags & 0x0F] = true;
            }
        }
        for (const GroupOption& k : kGroupOptions) {
            for (int s = 0; s < servos; ++s) {
                const ServoConfig& config = image.ServoConfig[s];
                if ((config.Flags & 0xCF) != k.code) continue;
                for (int j = 0; j < slots; ++j) {
                    if ((config.Input[j].Input & ~0x20) != c) continue;
                    ServoListRow row;
                    row.output = s;
                    row.slot = j;
                    const bool member = (config.Flags & 0xC0) == 0x40;
                    const bool master = (config.Flags & 0x80) != 0;
                    const MSServoEntry& entry = image.MSServoConfig[s].Entry[j];
                    const bool multi = entry.Kind != kNoMultiSwitch;
                    const bool allSwitches = multi && entry.Byte2 == 255;
                    row.cells[0] = ServoListCell::MakeText(m_names.GetServoName(s, true, true));

                    ServoListCell& group = row.cells[1];
                    group.kind = ServoListCell::Combo;
                    // The group combo offers the current code, no group, a master code for any
                    // group whose master is not on another channel, and, for non-masters, a member
                    // code for groups whose master is on c. groupCodes holds the code of each
                    // offered text in the same order.
                    for (const GroupOption& o : kGroupOptions) {
                        const int g = o.code & 0x0F;
                        bool offer = o.code == k.code || o.code == 0;
                        if ((o.code & 0xC0) == 0xC0 && !masterElsewhere[g]) offer = true;
                        if ((o.code & 0xC0) == 0x40 && !master && masterOnC[g]) offer = true;
                        if (!offer) continue;
                        if (o.code == k.code) group.choice = int(group.choices.size());
                        group.choices.push_back(Phrase(o.phrase));
                        row.groupCodes.push_back(o.code);
                    }
                    group.text = group.choices[group.choice];

                    const int frame = std::max(0, indexOf(m_app.m_FrameRates, config.FrameRate, kFrameRateEnd));
                    const int speed =
                        std::max(0, indexOf(m_app.m_SpeedRates, m_app.m_RxSetupData.ServoSpeed[s], kSpeedRateEnd));
                    // Columns: 0 name, 1 group, 2 member check, 3 multi-switch, 4 its check, 5
                    // frame rate, 6 servo failsafe check, 7 speed. Members show frame and speed as
                    // text and get the 0x10 check; others get editable combos, without failsafe
                    // check and speed when the slot drives all switches.
                    if (!member) {
                        row.cells[5] = ServoListCell::MakeCombo(m_FrameRateTexts, frame);
                        if (!allSwitches) {
                            row.cells[6] = ServoListCell::MakeCheck(config.Flags & 0x20);
                            row.cells[7] = ServoListCell::MakeCombo(m_SpeedTexts, speed);
                        }
                    } else {
                        row.cells[5] = ServoListCell::MakeText(textAt(m_FrameRateTexts, frame));
                        row.cells[2] = ServoListCell::MakeCheck(config.Flags & 0x10);
                        row.cells[7] = ServoListCell::MakeText(textAt(m_SpeedTexts, speed));
                    }

                    // Multi-switch cells appear only for the curve's own channel, and only the
                    // current non-member output gets a combo; its list drops options that are
                    // empty, use a sub above 1 or are in use, but always keeps none and the
                    // current option.
                    if (c == m_nCurveChannel) {
                        if (s == m_nOutput && !member) {
                            ServoListCell& ms = row.cells[3];
                            ms.kind = ServoListCell::Combo;
                            const int current = multi ? entryOption(entry) : 0;
                            for (size_t i = 0; i < m_MsOptions.size(); ++i) {
                                const MultiSwitchOption& o = m_MsOptions[i];
                                if (i != 0 && (o.kind == kNoMultiSwitch || o.sub > 1 || OptionInUse(o)) &&
                                    int(i) != current)
                                    continue;
                                if (int(i) == current) ms.choice = int(ms.choices.size());
                                ms.choices.push_back(o.text);
                            }
                            ms.text = ms.choices[ms.choice];
                        } else {
                            row.cells[3] = ServoListCell::MakeText(m_MsOptions.empty() ? std::string()
                                                                                     : m_MsOptions[multi ? entryOption(entry) : 0].text);
                        }
                        // The entry's flag check appears only for single-switch entries.
                        if (multi && entry.Byte2 != 255)
                            row.cells[4] = ServoListCell::MakeCheck(entry.Flags & 1);
                    }
                    if (s == m_nOutput && outputRow < 0) outputRow = int(m_Rows.size());
                    m_Rows.push_back(std::move(row));
                }
            }
        }
        for (int n = 0; n < 5; ++n) {
            if (image.GyroConfig[n].A.Input == c) {
                ServoListRow row;
                row.output = 30 + n;
                row.cells[0] = ServoListCell::MakeText(m_names.GetServoName(30 + n, true, true));
                if (row.output == m_nOutput && outputRow < 0) outputRow = int(m_Rows.size());
                m_Rows.push_back(std::move(row));
            }
        }
        for (int n = 2; n < 5; ++n) {
            if (image.GyroConfig[n].B.Input == c) {
                ServoListRow row;
                // Gyro B links of gyros 2..4 become outputs 35..37, matching BuildCurveList's
                // o-33.
                row.output = 33 + n;
                row.cells[0] = ServoListCell::MakeText(m_names.GetServoName(33 + n, true, true));
                if (row.output == m_nOutput && outputRow < 0) outputRow = int(m_Rows.size());
                m_Rows.push_back(std::move(row));
            }
        }
    } else if (m_bFixedValueInput) {
        for (int s = 0; s < servos; ++s) {
            const ServoConfig& config = image.ServoConfig[s];
            if (config.Input[0].Input != kFixedValueInput) continue;
            ServoListRow row;
            row.output = s;
            row.slot = 0;
            row.cells[0] = ServoListCell::MakeText(m_names.GetServoName(s, true, true));
            const int frame = std::max(0, indexOf(m_app.m_FrameRates, config.FrameRate, kFrameRateEnd));
            row.cells[5] = ServoListCell::MakeCombo(m_FrameRateTexts, frame);
            if (s == m_nOutput && outputRow < 0) outputRow = int(m_Rows.size());
            m_Rows.push_back(std::move(row));
        }
        for (int n = 0; n < 5; ++n) {
            if (m_app.m_RxHardwareInfo.GyroTypes[n] == 0xFF || image.GyroConfig[n].A.Input != kFixedValueInput) continue;
            ServoListRow row;
            row.output = 30 + n;
            row.cells[0] = ServoListCell::MakeText(m_names.GetServoName(30 + n, true, true));
            if (row.output == m_nOutput && outputRow < 0) outputRow = int(m_Rows.size());
            m_Rows.push_back(std::move(row));
        }
    }
    return outputRow;
}

// Column 2 sets servo flag 0x10, column 6 flag 0x20, and column 4 the flag of the entry in the
// slot fed by the curve channel. Gyro rows have no ServoConfig and are refused. Nothing is
// announced here.
bool ServoCurveModel::OnCheckboxClicked(int row, int column, bool checked) {
    if (!CanWrite() || row < 0 || row >= int(m_Rows.size())) return false;
    ServoConfig* config = m_Rows[row].output < 30 ? Servo(m_Rows[row].output) : nullptr;
    if (!config) return false;
    auto setBit = [checked](uint8_t& byte, uint8_t bit) { byte = checked ? (byte | bit) : (byte & ~bit); };
    switch (column) {
    case 2: setBit(config->Flags, 0x10); return true;
    case 6: setBit(config->Flags, 0x20); return true;
    case 4: {
        const int slot = FindInputSlot(m_Rows[row].output, m_nCurveChannel);
        if (slot < 0) return false;
        setBit(m_app.m_RxSetupData.MSServoConfig[m_Rows[row].output].Entry[slot].Flags, 0x01);
        return true;
    }
    default: return false;
    }
}

// The combo reports its text, looked up in the lists the row was built from. Column 1 changes the
// coupling only when the code differs. Column 3 with a real option marks the slot input with 0x20,
// copies kind, sub and index into the entry, clears servo flag 0x20 and sets the channel's
// FailSafeType bits 0x60 to 0x20, which hides the channel failsafe marker; the none option clears
// that input bit and the entry kind.
bool ServoCurveModel::OnComboSelection(int row, int column, const std::string& text) {
    if (!CanWrite() || row < 0 || row >= int(m_Rows.size())) return false;
    const ServoListRow& r = m_Rows[row];
    const int s = r.output;
    ServoConfig* config = s < 30 ? Servo(s) : nullptr;
    if (!config) return false;
    auto find = [&text](const std::vector<std::string>& texts) {
        const auto it = std::find(texts.begin(), texts.end(), text);
        return it == texts.end() ? -1 : int(it - texts.begin());
    };
    switch (column) {
    case 1: {
        const int i = find(r.cells[1].choices);
        if (i < 0 || i >= int(r.groupCodes.size())) return false;
        if (r.groupCodes[i] != (config->Flags & 0xCF)) m_app.SetServoCouplingState(uint8_t(s), r.groupCodes[i]);
        return true;
    }
    case 3: {
        int i = -1;
        for (size_t k = 0; k < m_MsOptions.size() && i < 0; ++k)
            if (m_MsOptions[k].text == text) i = int(k);
        const int slot = FindInputSlot(s, m_nCurveChannel);
        if (i < 0 || slot < 0 || m_nCurveChannel > 15) return false;
        const MultiSwitchOption& o = m_MsOptions[i];
        MSServoEntry& entry = m_app.m_RxSetupData.MSServoConfig[s].Entry[slot];
        if (o.kind < kNoMultiSwitch) {
            config->Input[slot].Input = uint8_t((m_nCurveChannel & 15) | 0x20);
            entry.Kind = o.kind;
            entry.Byte1 = o.sub;
            entry.Byte2 = o.index;
            config->Flags &= ~0x20;
            uint8_t& type = m_app.m_RxSetupData.FailSafeType[m_nCurveChannel & 15];
            type = uint8_t((type & 0x9F) | 0x20);
        } else {
            config->Input[slot].Input &= ~0x20;
            entry.Kind = kNoMultiSwitch;
        }
        return true;
    }
    case 5: {
        const int i = find(m_FrameRateTexts);
        if (i < 0) return false;
        // The text's index in m_FrameRateTexts is also its index in m_FrameRates.
        config->FrameRate = m_app.m_FrameRates[i];
        return true;
    }
    case 7: {
        const int i = find(m_SpeedTexts);
        if (i < 0 || s >= 30) return false;
        m_app.m_RxSetupData.ServoSpeed[s] = m_app.m_SpeedRates[i];
        return true;
    }
    default: return false;
    }
}

// Curve list and selection ------------------------------------------------------------------

int ServoCurveModel::BuildCurveList(std::vector<CurveListEntry>& entries) const {
    // Lists what the output can edit and returns the index of the entry for the current channel,
    // or -1. Members show only their first slot's curve, gyro outputs their one input if it is a
    // channel, servos each channel slot and then the gyro links, where an alternate input of 16
    // yields a value item instead of a curve. Servos that are not members add the limits; the
    // fixed-value input adds its item and selects it.
    entries.clear();
    int selected = -1;
    const SetupData& image = m_app.m_RxSetupData;
    const int o = m_nOutput;
    const bool gyroA = o >= 30 && o <= 34, gyroB = o >= 35 && o <= 37;
    const bool member = m_bChannelInput && IsMember(o);
    if (m_bChannelInput) {
        if (member) {
            selected = int(entries.size());
            entries.push_back({Phrase(50302), image.ServoConfig[o].Input[0].Curve});
        } else if (gyroA || gyroB) {
            const InputCurve& in = gyroA ? image.GyroConfig[o - 30].A : image.GyroConfig[o - 33].B;
            if (in.Input < 16) {
                if (in.Input == m_nChannel) selected = int(entries.size());
                entries.push_back({m_names.GetChannelName(in.Input, true, true), in.Curve});
            }
        } else if (o < 30) {
            const ServoConfig& config = image.ServoConfig[o];
            for (int j = 0; j < SlotsPerServo(); ++j) {
                const int ch = config.Input[j].Input & ~0x20;
                if (ch >= 16) continue;
                if (ch == m_nChannel) selected = int(entries.size());
                entries.push_back({m_names.GetChannelName(ch, true, true), config.Input[j].Curve});
            }
            if (config.GyroA.Input == 16) entries.push_back({Phrase(50306), kItemGyroAAlt});
            else if (config.GyroA.Input < 16) entries.push_back({Phrase(50306), config.GyroA.Curve});
            if (config.GyroB.Input == 16) entries.push_back({Phrase(50307), kItemGyroBAlt});
            else if (config.GyroB.Input < 16) entries.push_back({Phrase(50307), config.GyroB.Curve});
        }
    }
    if (!member && !gyroA && !gyroB && !m_bFixedValueInput && o < 30) {
        entries.push_back({Phrase(50301), kItemUpperLimit});
        entries.push_back({Phrase(50300), kItemLowerLimit});
    }
    if (m_bFixedValueInput) {
        selected = int(entries.size());
        entries.push_back({Phrase(50303), kItemFixedValue});
    }
    return selected;
}

void ServoCurveModel::SelectCurve(int item) {
    // Records the item, the channel FindCurveUser reports (255 when none) and the curve kind: sync
    // for member servos, HL for outputs 35..37, sensitivity for 30..34. The selected point then
    // moves to the nearest set point, trying above before below at each distance: from 5 with
    // points 4 and 6 set it picks 6.
    m_nCurveItem = item;
    uint8_t channel = 255;
    const uint8_t user = IsCurveSlot(item) ? m_app.FindCurveUser(int16_t(item), &channel) : kNoCurveUser;
    m_nCurveChannel = user != kNoCurveUser ? channel : 255;
    const bool slot = IsCurveSlot(item);
    m_bSyncCurve = slot && m_nOutput < 30 && IsMember(m_nOutput);
    m_bHLCurve = slot && m_nOutput >= 35 && m_nOutput <= 37;
    m_bSensCurve = slot && m_nOutput >= 30 && m_nOutput <= 34;
    if (slot) {
        for (int d = 0; d <= 32; ++d) {
            if (m_nSelPoint + d <= 32 && m_app.IsCurvePointSet(int16_t(item), int16_t(m_nSelPoint + d))) {
                m_nSelPoint += d;
                break;
            }
            if (m_nSelPoint - d >= 0 && m_app.IsCurvePointSet(int16_t(item), int16_t(m_nSelPoint - d))) {
                m_nSelPoint -= d;
                break;
            }
        }
    }
    m_bMoveCurve = false;
}

bool ServoCurveModel::CanEditCurve() const { return IsCurveSelected() && CanWrite(); }

bool ServoCurveModel::CanTakeFailsafe() const {
    // Follows OnTakeFailsafe's choice: needs a connection and a curve channel, then either a servo
    // with flag 0x20 or an editable channel failsafe.
    if (!m_app.m_bRxConnected || m_nCurveChannel == 255) return false;
    const ServoConfig* config = m_nOutput < ServoCount() ? Servo(m_nOutput) : nullptr;
    if (config && (config->Flags & 0x20)) return true;
    return m_nCurveChannel < 16 && (m_app.m_RxSetupData.FailSafeType[m_nCurveChannel] & 0x60) != 0x20;
}

// Gyro links ------------------------------------------------------------------------------

GyroControls ServoCurveModel::GetGyroControls(int link) const {
    // Link 0 needs at least one gyro per servo and link 1 two. Gyro type 1 offers mode 1 only,
    // type 2 modes up to 3, any other type none. Members and the fixed-value item get only the
    // reverse and alternate states, with every control disabled.
    GyroControls g;
    const int perServo = std::min<int>(m_app.m_RxHardwareInfo.GyrosPerServo, 2);
    const bool available = perServo >= link + 1 && m_nOutput < ServoCount();
    if (!available) return g;
    const ServoConfig& config = m_app.m_RxSetupData.ServoConfig[m_nOutput];
    const GyroLink& l = link == 0 ? config.GyroA : config.GyroB;
    const GyroLink& other = link == 0 ? config.GyroB : config.GyroA;
    const bool used = l.Gyro != 0xFF;
    const uint8_t type = l.Gyro <= 4 ? m_app.m_RxHardwareInfo.GyroTypes[l.Gyro] : 0;
    const uint8_t maxMode = type == 1 ? 1 : type == 2 ? 3 : 0;
    const bool modeAlt = ModeAllowsAlternate(l.Mode);
    g.reverse = l.Flags & 1;
    g.alt = l.Input != 0xFF;
    if (IsMember(m_nOutput) || m_nCurveItem == kItemFixedValue) return g;
    const bool editable = CanWrite();
    g.gyroEnabled = editable;
    g.modeEnabled = g.reverseEnabled = editable && used;
    g.altEnabled = editable && used && modeAlt;
    g.altSourceEnabled = editable && g.alt && modeAlt;
    for (const GyroName& n : kGyroNames) {
        // The no-gyro entry is always offered; a gyro is skipped when the hardware reports type 0
        // for it or the other link already uses it.
        if (n.gyro != 0xFF && (m_app.m_RxHardwareInfo.GyroTypes[n.gyro] == 0 || other.Gyro == n.gyro)) continue;
        if (n.gyro == l.Gyro) g.gyroSel = int(g.gyros.size());
        g.gyros.push_back({Phrase(n.phrase), n.gyro});
    }
    if (used) {
        for (const GyroName& m : kGyroModes) {
            if (m.gyro > maxMode) continue;
            if (m.gyro == l.Mode) g.modeSel = int(g.modes.size());
            g.modes.push_back({Phrase(m.phrase), m.gyro});
        }
    }
    if (g.alt) {
        // Alternate sources are channels 0..16 except the failsafe channel.
        for (int ch = 0; ch <= 16; ++ch) {
            if (ch == m_app.m_RxSetupData.FailsafeChannel) continue;
            if (ch == l.Input) g.altSourceSel = int(g.altSources.size());
            g.altSources.push_back({m_names.GetChannelName(ch, true, true), uint32_t(ch)});
        }
    }
    return g;
}

namespace {
GyroLink* LinkOf(ServoConfig* config, int link) {
    if (!config) return nullptr;
    return link == 0 ? &config->GyroA : &config->GyroB;
}
}  // namespace

GyroLink* ServoCurveModel::EditedGyroLink(int link) const {
    // Null when writing is not allowed or the output is not a servo, which each gyro handler
    // treats as nothing to do.
    return CanWrite() ? LinkOf(m_nOutput < 30 ? Servo(m_nOutput) : nullptr, link) : nullptr;
}

void ServoCurveModel::OnGyroSelected(int link, uint32_t gyro) {
    GyroLink* l = EditedGyroLink(link);
    if (!l) return;
    // Choosing a gyro resets the link to mode 1, no alternate input and no flags.
    l->Gyro = uint8_t(gyro);
    l->Mode = 1;
    l->Input = 0xFF;
    l->Flags = 0;
    CommitBoth();
}

void ServoCurveModel::OnGyroMode(int link, uint32_t mode) {
    if (GyroLink* l = EditedGyroLink(link)) {
        l->Mode = uint8_t(mode);
        CommitBoth();
    }
}

void ServoCurveModel::OnGyroReverse(int link, bool on) {
    if (GyroLink* l = EditedGyroLink(link)) {
        l->Flags = on ? (l->Flags | 1) : (l->Flags & ~1);
        CommitBoth();
    }
}

void ServoCurveModel::OnGyroAlternate(int link, bool on) {
    GyroLink* l = EditedGyroLink(link);
    if (!l) return;
    if (on) {
        // Turning the alternate on borrows the gyro's own A input, or falls back to the fixed
        // value with curve 0 when that input is 0xFF.
        const uint8_t input = l->Gyro <= 4 ? m_app.m_RxSetupData.GyroConfig[l->Gyro].A.Input : 0xFF;
        if (input == 0xFF) {
            l->Input = kFixedValueInput;
            l->Curve = 0;
        } else {
            l->Input = input;
        }
    } else {
        l->Input = 0xFF;
    }
    CommitBoth();
}

void ServoCurveModel::OnGyroAltSource(int link, uint32_t source) {
    GyroLink* l = EditedGyroLink(link);
    if (!l) return;
    // Switching between fixed value and a channel resets Curve, to 0 for fixed and 32767
    // otherwise; switching between two channels keeps it.
    if ((source == kFixedValueInput) != (l->Input == kFixedValueInput))
        l->Curve = source == kFixedValueInput ? 0 : 32767;
    l->Input = uint8_t(source);
    CommitBoth();
}

// Synchronisation ---------------------------------------------------------------------------

bool ServoCurveModel::SyncPossible() const {
    return m_app.m_pRxType && m_app.m_pRxType->Hardware.CurrentSensors != 0;
}

bool ServoCurveModel::SyncBoxShowsGroup() const {
    // The group part shows for members on a channel input with current sensors, and not while a
    // sync runs.
    return m_bChannelInput && IsMember(m_nOutput) && SyncPossible() && !(m_app.m_RxStatusFlags & kSyncRunning);
}

bool ServoCurveModel::SyncBoxActive() const { return SyncBoxShowsGroup() && CanWrite(); }

// Current positions read times 10, so slider 250 reads 2500; distance positions use a 200 per 2048
// scale, so 256 reads 25.
std::string ServoCurveModel::CurrentLimitText(int position) const { return Format(Phrase(50272), position * 10.0); }
std::string ServoCurveModel::DistanceLimitText(int position) const {
    return Format(Phrase(50274), position * 200.0 / 2048.0);
}

SyncControls ServoCurveModel::InitSync() {
    SyncControls c;
    c.possible = SyncPossible();
    const SetupData& image = m_app.m_RxSetupData;
    // The sliders reach 0..500 and 0..256. A limit beyond (the default image's travel limit is
    // 512) is shown at the end the slider reaches, and the box says that the receiver holds
    // more; the limit stays as it is until the user moves its slider or picks a preset.
    const int current = image.SyncCurrentlimit, distance = image.SyncDistancelimit;
    c.currentPos = std::clamp(current, 0, kSyncCurrentMax);
    c.distancePos = std::clamp(distance, 0, kSyncDistanceMax);
    if (c.possible) {
        c.currentText = CurrentLimitText(c.currentPos);
        c.distanceText = DistanceLimitText(c.distancePos);
    }
    // Row 0 is always offered; rows 1..9 only when marked valid, each carrying its table index as
    // data.
    c.presets.push_back({Phrase(m_app.m_SyncSettings[0].NamePhrase), 0});
    for (uint32_t i = 1; i < 10; ++i)
        if (m_app.m_SyncSettings[i].Valid) c.presets.push_back({Phrase(m_app.m_SyncSettings[i].NamePhrase), i});
    // The preset that matches the limits the receiver holds; limits of none show row 0, the
    // user's own values.
    for (size_t k = 0; k < c.presets.size(); ++k) {
        const SyncSetting& s = m_app.m_SyncSettings[c.presets[k].data];
        // Presets are compared in slider units, e.g. a current of 2500 and a distance of 25 give
        // 250 and 256; when several match, the last one wins.
        if (int(s.Current / 10) == current && int(s.Distance * 2048 / 200) == distance) c.presetSel = int(k);
    }
    return c;
}

std::string ServoCurveModel::SyncBeyondText() const {
    if (!SyncPossible()) return {};
    const SetupData& image = m_app.m_RxSetupData;
    // The note wraps in its box; a limit keeps its unit on its line.
    std::string held;
    // Each limit above its slider's end is named, joined by a comma, inside one phrase.
    if (image.SyncCurrentlimit > kSyncCurrentMax) held = NoBreakSpaces(CurrentLimitText(image.SyncCurrentlimit));
    if (image.SyncDistancelimit > kSyncDistanceMax)
        held += (held.empty() ? "" : ", ") + NoBreakSpaces(DistanceLimitText(image.SyncDistancelimit));
    if (!held.empty()) held = Format(Phrase(50277), held);
    // A travel limit below 0 shows at the slider's start.
    if (image.SyncDistancelimit < 0)
        held += (held.empty() ? "" : "\n") +
                Format(Phrase(56400), NoBreakSpaces(DistanceLimitText(image.SyncDistancelimit)));
    return held;
}

void ServoCurveModel::OnSyncPreset(uint32_t row, int& currentPos, int& distancePos) {
    // Row indexes the settings table itself, matching the data InitSync stores with each preset.
    // Both values are clamped to the slider ranges before writing, so a preset replaces any held
    // limit beyond them.
    if (row >= 10 || !CanWrite()) return;
    const SyncSetting& s = m_app.m_SyncSettings[row];
    currentPos = std::clamp(int(s.Current / 10), 0, kSyncCurrentMax);
    distancePos = std::clamp(int(s.Distance * 2048 / 200), 0, kSyncDistanceMax);
    m_app.m_RxSetupData.SyncCurrentlimit = uint16_t(currentPos);
    m_app.m_RxSetupData.SyncDistancelimit = int16_t(distancePos);
    m_app.OnRxSetupChanged();
}

void ServoCurveModel::OnCurrentLimit(int position) {
    if (!CanWrite()) return;
    m_app.m_RxSetupData.SyncCurrentlimit = uint16_t(position);
    m_app.OnRxSetupChanged();
}

void ServoCurveModel::OnDistanceLimit(int position) {
    if (!CanWrite()) return;
    m_app.m_RxSetupData.SyncDistancelimit = int16_t(position);
    m_app.OnRxSetupChanged();
}

std::string ServoCurveModel::SyncTitle() const {
    std::string title = Phrase(50270);
    if (!SyncBoxShowsGroup()) return title;
    title += " " + Phrase(50211) + " ";
    const uint8_t code = m_app.m_RxSetupData.ServoConfig[m_nOutput].Flags & 0xCF;
    // Only member codes 0x40..0x49 map to a group phrase, group n at 50061+n; any other shows a
    // question mark.
    if (code >= 0x40 && code <= 0x49)
        title += Phrase(50061 + (code - 0x40));
    else
        title += " ?";
    return title;
}

int ServoCurveModel::SyncType() const {
    // -1 means no sync type: gyro outputs, masters, or a sync in progress; otherwise the group
    // number from the low four bits.
    if (m_nOutput >= 30 || IsMaster(m_nOutput) || (m_app.m_RxStatusFlags & kSyncRunning)) return -1;
    return m_app.m_RxSetupData.ServoConfig[m_nOutput].Flags & 0x0F;
}

bool ServoCurveModel::SyncEnded(uint64_t nowMs, uint64_t startMs) const {
    if (!m_app.m_bRxConnected) return true;
    // While connected, a sync never counts as ended before 1500 ms, even with the running flag
    // clear.
    return nowMs - startMs >= 1500 && !(m_app.m_RxStatusFlags & kSyncRunning);
}

void ServoCurveModel::OnSyncReset() {
    if (!CanWrite() || !m_bChannelInput || !IsMember(m_nOutput)) return;
    // Servos match by member bit and group number; masters are skipped, and each remaining servo's
    // first-slot curve is zeroed, given the reset mask and reinterpolated.
    const uint8_t group = m_app.m_RxSetupData.ServoConfig[m_nOutput].Flags & 0x4F;
    for (int s = 0; s < 30; ++s) {
        const ServoConfig& config = m_app.m_RxSetupData.ServoConfig[s];
        if ((config.Flags & 0x4F) != group || (config.Flags & 0x80)) continue;
        const int16_t curve = config.Input[0].Curve;
        if (!IsCurveSlot(curve)) continue;
        ServoCurve& c = m_app.m_RxSetupData.Curve[curve];
        std::memset(c.Points, 0, sizeof c.Points);
        c.Mask = kSyncResetMask;
        m_app.InterpolateServoCurve(curve);
    }
    m_app.OnRxSetupChanged();
}

// Splits at the space or hyphen nearest the middle, never at the first or last character; a hyphen
// stays on the first line, a space is dropped. "Servo speed", middle 5.5, breaks at index 5. On a
// tie the earlier break wins; with no break the heading comes back whole.
std::string TwoLineHeading(const std::string& heading) {
    size_t best = std::string::npos;
    const double middle = heading.size() / 2.0;
    for (size_t i = 1; i + 1 < heading.size(); ++i)
        if ((heading[i] == ' ' || heading[i] == '-') &&
            (best == std::string::npos || std::abs(i - middle) < std::abs(best - middle)))
            best = i;
    if (best == std::string::npos) return heading;
    if (heading[best] == '-') return heading.substr(0, best + 1) + "\n" + heading.substr(best + 1);
    return heading.substr(0, best) + "\n" + heading.substr(best + 1);
}
