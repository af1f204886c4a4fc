/*
 * Builds the rows and choices of the MUX board page from a board record's setup image and writes
 * the user's picks back into that record. Static port tables, one per device type, tell which port
 * and variant code deliver each measurement value; Fill picks the table by the record's device
 * type and then builds the sensor rows, the choice texts and the digital-output rows, in that
 * order. The Choose and Edit methods look the cell's text up in the lists that Fill built, so they
 * rely on the last Fill having been given the same record. The free functions normalise the setup
 * before it is sent, convert the name, and decide refreshes and board identity. The rest compute
 * and store column widths, and IntervalGate limits how often the live column updates.
 */
#include "pages/device/muxboardmodel.h"

#include <algorithm>
#include <cstring>

#include "link/muxpccomm.h"
#include "platform/bytes.h"
#include "platform/columnwidth.h"
#include "platform/format.h"
#include "platform/utf.h"
#include "setup/measvalues.h"
#include "setup/setupdata.h"

namespace {

// A port row with its variants and the end mark behind them.
struct PortDef {
    // Port number, and the phrase id of the port's name.
    uint32_t Port, Phrase;
    std::vector<MuxPortVariant> Variants;
};

// Copies at most 8 variants; when there are fewer, the end mark goes into the slot after the last
// one, so port 5 with six variants gets the mark in slot 6, while a port with eight variants has
// no mark and PortVariantCount stops at 8.
MuxSensorPort MakePort(const PortDef& def) {
    MuxSensorPort port{def.Port, def.Phrase, {}};
    size_t i = 0;
    for (; i < def.Variants.size() && i < 8; ++i) port.Variants[i] = def.Variants[i];
    if (i < 8) port.Variants[i] = {kPortEnd, kPortEnd};
    return port;
}

// The closing row with Port kPortEnd is what stops FindSensorPort's pointer walk; callers keep the
// vector static because its data() is handed out as a raw pointer.
std::vector<MuxSensorPort> MakeTable(const std::vector<PortDef>& defs) {
    std::vector<MuxSensorPort> table;
    for (const PortDef& d : defs) table.push_back(MakePort(d));
    table.push_back(MuxSensorPort{kPortEnd, 0, {}});
    return table;
}

// Built once; TableOther copies its first rows, so the order of these definitions matters there.
const std::vector<PortDef>& Ports300A() {
    static const std::vector<PortDef> ports = {
        {0, 130101, {{0x00, 0x5003}}},
        {1, 130102, {{0x00, 0x5103}}},
        {2, 130102, {{0x11, 0x5203}, {0x03, 0x5203}, {0x04, 0x5203}, {0x05, 0x5203}, {0x06, 0x5203}}},
        {3, 130102, {{0x0E, 0x5303}}},
        {4, 130103, {{0x01, 0x5403}, {0x02, 0x5502}, {0x13, 0x5502}, {0x0A, 0x5B03}, {0x0B, 0x5B03}}},
        {5, 130104, {{0x01, 0x5C03}, {0x02, 0x5D02}, {0x13, 0x5D02}, {0x07, 0x6305}, {0x08, 0x6305}, {0x09, 0x6305}}},
        {6, 130105, {{0x01, 0x6403}, {0x02, 0x6502}, {0x13, 0x6502}, {0x12, 0x6603}}},
        {7, 130106, {{0x01, 0x6C03}, {0x02, 0x6D02}, {0x13, 0x6D02}}},
        {8, 130107, {{0x01, 0x7403}, {0x02, 0x7502}, {0x13, 0x7502}}},
        {10, 130108, {{0x10, 0x7C01}}},
        {11, 130109, {{0x0E, 0x7D01}}},
        {9, 130110, {{0x0C, 0x7E02}, {0x13, 0x7E02}}},
        {12, 130111, {{0x0F, 0xEB0C}}},
    };
    return ports;
}

const std::vector<MuxSensorPort>& Table300A() {
    static const std::vector<MuxSensorPort> table = MakeTable(Ports300A());
    return table;
}

// The three rows share port 14 and its phrase, but each has one variant with its own measurement,
// so each measurement finds a row of its own.
const std::vector<MuxSensorPort>& Table3014() {
    static const std::vector<MuxSensorPort> table = MakeTable({
        {0, 130101, {{0x00, 0x5003}}},
        {14, 130112, {{0x0D, 0x7909}}},
        {14, 130112, {{0x0D, 0x7A09}}},
        {14, 130112, {{0x0D, 0x7B09}}},
    });
    return table;
}

const std::vector<MuxSensorPort>& TableOther() {
    static const std::vector<MuxSensorPort> table = [] {
        // The first six definitions are ports 0 to 5; ports 10 and 12 are appended after them.
        std::vector<PortDef> defs(Ports300A().begin(), Ports300A().begin() + 6);
        defs.push_back({10, 130108, {{0x10, 0x7C01}}});
        defs.push_back({12, 130111, {{0x0F, 0xEB0C}}});
        return MakeTable(defs);
    }();
    return table;
}

// Where each of the nine variant fields lies in the image.
struct ValueOptionField {
    // The measurement value that owns the field.
    uint16_t MeasId;
    // Byte offset of the field within SetupData.
    size_t Offset;
};
// Only these nine measurements have a stored variant field; for any other, FindValueOption returns
// null and Get/SetValueOption return false.
const ValueOptionField kValueOptions[] = {
    {0x5203, offsetof(SetupData, ValueOption_5203)}, {0x5502, offsetof(SetupData, ValueOption_5502)},
    {0x5B03, offsetof(SetupData, ValueOption_5B03)}, {0x5D02, offsetof(SetupData, ValueOption_5D02)},
    {0x6305, offsetof(SetupData, ValueOption_6305)}, {0x6502, offsetof(SetupData, ValueOption_6502)},
    {0x6D02, offsetof(SetupData, ValueOption_6D02)}, {0x7502, offsetof(SetupData, ValueOption_7502)},
    {0x7E02, offsetof(SetupData, ValueOption_7E02)},
};

const ValueOptionField* FindValueOption(uint16_t measId) {
    for (const ValueOptionField& f : kValueOptions) {
        if (f.MeasId == measId) return &f;
    }
    return nullptr;
}

// Returns the index of the first equal text, or -1 when none matches.
int IndexOf(const std::vector<std::string>& choices, const std::string& text) {
    const auto it = std::find(choices.begin(), choices.end(), text);
    return it == choices.end() ? -1 : static_cast<int>(it - choices.begin());
}

MuxListCell TextCell(std::string text, MuxCellLook look) {
    MuxListCell cell;
    cell.Text = std::move(text);
    cell.Look = look;
    return cell;
}

// A combo of the choices, or their single text read-only.
MuxListCell ChoiceCell(const std::vector<std::string>& choices, int choice) {
    // With fewer than two choices the cell is read-only text, and an empty list gives empty text;
    // with two or more, choice must be a valid index, since the cell text is read from
    // choices[choice].
    if (choices.size() < 2) return TextCell(choices.empty() ? std::string() : choices[0], MuxCellLook::ReadOnly);
    MuxListCell cell;
    cell.Choices = choices;
    cell.Choice = choice;
    cell.Text = choices[static_cast<size_t>(choice)];
    return cell;
}

// Caps the count at 13, so a larger count in the image never indexes past the entries.
int SensorCount(const SetupData& setup) { return std::min<int>(setup.MuxSensorList.Count, kMaxSensorEntries); }

// Reads four bytes as a little-endian value.
uint32_t LittleU32(const uint8_t* p) { return GetU32LE(p); }

}  // namespace

// Each row is the bit in a value's Log mask, the code stored in an entry's Option, and the phrase
// id. The first row's code equals kLogRateNone, so "not logged" is itself a choice, offered
// through bit 31.
const MuxLogRate kMuxLogRates[15] = {
    {31, 0xFF, 130300}, {0, 0x0A, 130301}, {1, 0x0B, 130302},  {2, 0x0C, 130303},  {3, 0x0D, 130304},
    {4, 0x00, 130305},  {5, 0x01, 130306}, {6, 0x02, 130307},  {7, 0x03, 130308},  {8, 0x06, 130309},
    {9, 0x04, 130310},  {10, 0x05, 130311}, {11, 0x07, 130312}, {12, 0x08, 130313}, {13, 0x09, 130314},
};

// The order of the measurement column's choices: BuildChoiceTexts names them in this order, and
// ChooseDigitalCell maps a picked index back through this array.
const uint16_t kDigitalOutMeasIds[19] = {0x5003, 0x5103, 0x5203, 0x5303, 0x5403, 0x5502, 0x5B03,
                                         0x5C03, 0x5D02, 0x6305, 0x6403, 0x6502, 0x6C03, 0x6D02,
                                         0x7502, 0x7403, 0x7C01, 0x7D01, 0x7E02};

// Types 0x300A and 0x3014 have their own tables; every other type gets the reduced table.
const MuxSensorPort* MuxPortTable(uint16_t deviceType) {
    if (deviceType == 0x300A) return Table300A().data();
    if (deviceType == 0x3014) return Table3014().data();
    return TableOther().data();
}

// Counts slots up to the end mark, at most 8.
int PortVariantCount(const MuxSensorPort& port) {
    int n = 0;
    while (n < 8 && !(port.Variants[n].Code == kPortEnd && port.Variants[n].MeasId == kPortEnd)) ++n;
    return n;
}

// Searches ports in table order and their variants in order, returning the first match. code is
// written only on a match, and a null table gives null.
const MuxSensorPort* FindSensorPort(const MuxSensorPort* table, uint16_t measId, uint32_t& code) {
    if (!table) return nullptr;
    for (const MuxSensorPort* port = table; port->Port != kPortEnd; ++port) {
        const int n = PortVariantCount(*port);
        for (int v = 0; v < n; ++v) {
            if (port->Variants[v].MeasId == measId) {
                code = port->Variants[v].Code;
                return port;
            }
        }
    }
    return nullptr;
}

// Codes 0 to 19 map to consecutive phrases from 130200, so code 0x13 gives 130219; every larger
// code shares 130299.
uint32_t GetVariantPhrase(uint32_t code) { return code <= 19 ? 130200 + code : 130299; }

// Reads the two little-endian bytes at the field's offset in the setup image.
bool GetValueOption(const SetupData& setup, uint16_t measId, uint16_t& value) {
    const ValueOptionField* f = FindValueOption(measId);
    if (!f) return false;
    value = GetU16LE(reinterpret_cast<const uint8_t*>(&setup) + f->Offset);
    return true;
}

bool SetValueOption(SetupData& setup, uint16_t measId, uint16_t value) {
    const ValueOptionField* f = FindValueOption(measId);
    if (!f) return false;
    PutU16LE(reinterpret_cast<uint8_t*>(&setup) + f->Offset, value);
    return true;
}

// Uses the 0x300A table until Fill picks one by the record's device type.
MuxBoardModel::MuxBoardModel(MeasValueTable& values, PhraseFn phrase)
    : m_pPortTable(MuxPortTable(0x300A)), m_Values(values), m_Phrase(std::move(phrase)) {}

// Names come from the board's instance: the board's low nibble goes into bits 4 to 7, so board 2
// and 0x5203 give 0x5223. Index i of m_MeasTexts matches kDigitalOutMeasIds[i].
void MuxBoardModel::BuildChoiceTexts(int board) {
    m_SourceTexts = {m_Phrase(150015), m_Phrase(150016), m_Phrase(150017)};
    m_ConditionTexts = {m_Phrase(150050), m_Phrase(150051), m_Phrase(150052), m_Phrase(150053)};
    m_MeasTexts.clear();
    for (uint16_t id : kDigitalOutMeasIds) {
        std::string name;
        m_Values.GetMeasValueName(static_cast<uint16_t>(id | (board & 0xF) << 4), name);
        m_MeasTexts.push_back(name);
    }
}

// The table is switched and the lists are cleared before the checks, so a copy that is not ready
// or has no setup shows empty lists. The choice texts are built before the digital rows because
// those rows read them, and output rows need the hardware block for their count.
void MuxBoardModel::Fill(const MuxBoardRecord& record, int board) {
    m_pPortTable = MuxPortTable(record.HardwareInfo.DeviceType);
    m_Rows.clear();
    m_DigitalRows.clear();
    if (!(record.Valid & MUXBLOCK_SETUP) || record.Status != BOARD_READY) return;
    FillSensorRows(record, board);
    BuildChoiceTexts(board);
    if (record.Valid & MUXBLOCK_HARDWARE) FillDigitalRows(record, board);
}

// Entries whose measurement no port offers get no row, so row index and entry index can differ;
// the row keeps its entry in Entry. m_SensorRows is indexed by row, and there are never more than
// 13 rows.
void MuxBoardModel::FillSensorRows(const MuxBoardRecord& record, int board) {
    const SetupData& setup = record.SetupData;
    for (int k = 0; k < SensorCount(setup); ++k) {
        const uint16_t measId = setup.MuxSensorList.Entry[k].MeasId;
        uint32_t foundCode = 0;
        const MuxSensorPort* port = FindSensorPort(m_pPortTable, measId, foundCode);
        if (!port) continue;
        const size_t r = m_Rows.size();
        MuxSensorRowChoices& choices = m_SensorRows[r];
        choices = MuxSensorRowChoices{};
        MuxSensorRow row;
        row.Entry = k;
        row.Port = port;
        // Keeps the high byte and low nibble of the measurement and puts the board's nibble in
        // bits 4 to 7: 0x5203 on board 3 gives 0x5233.
        row.ItemData = static_cast<uint16_t>((measId & 0xFF0F) | (board & 0xF) << 4);
        row.Cells[0] = TextCell(m_Phrase(static_cast<int>(port->NamePhrase)), MuxCellLook::ReadOnly);
        std::string name;
        m_Values.GetMeasValueName(row.ItemData, name);
        row.Cells[1] = TextCell(name, MuxCellLook::ReadOnly);

        // Variants: the stored variant field decides, else the code the port gave.
        uint16_t option = 0;
        // The stored field wins for the nine values that have one; otherwise the code the port
        // gave decides. When no variant has the wanted code, the first variant is shown.
        const uint32_t wanted = GetValueOption(setup, measId, option) ? option : foundCode;
        int variantChoice = 0;
        const int variants = PortVariantCount(*port);
        for (int v = 0; v < variants; ++v) {
            choices.VariantNames.push_back(m_Phrase(static_cast<int>(GetVariantPhrase(port->Variants[v].Code))));
            choices.VariantCodes[v] = port->Variants[v].Code;
            if (port->Variants[v].Code == wanted) variantChoice = v;
        }
        row.Cells[2] = ChoiceCell(choices.VariantNames, variantChoice);

        // Log rates offered by the value's mask, and the stored rate among them even when the
        // mask leaves it out: the list shows what the board holds and never changes it.
        const uint32_t mask = m_Values.Row(measId)->Log;
        const uint8_t rate = setup.MuxSensorList.Entry[k].Option;
        int rateChoice = -1;
        int n = 0;
        for (const MuxLogRate& lr : kMuxLogRates) {
            // For example, the row {4, 0x00} is listed only when bit 4 is set or the entry's
            // stored Option is 0x00.
            if (!(mask & (1u << lr.Bit)) && lr.Code != rate) continue;
            choices.RateNames.push_back(m_Phrase(static_cast<int>(lr.Phrase)));
            choices.RateCodes[n] = lr.Code;
            if (lr.Code == rate) rateChoice = n;
            ++n;
        }
        // A stored code that no row knows is appended as hex text, so choosing it again writes the
        // same code back.
        if (rateChoice < 0) {  // a code no rate row knows
            choices.RateNames.push_back(Format("0x%02X", unsigned{rate}));
            choices.RateCodes[n] = rate;
            rateChoice = n;
        }
        row.Cells[3] = ChoiceCell(choices.RateNames, rateChoice);
        // Left empty here; LiveValue supplies the live text.
        row.Cells[4] = TextCell(std::string(), MuxCellLook::NoValue);
        m_Rows.push_back(std::move(row));
    }
}

void MuxBoardModel::FillDigitalRows(const MuxBoardRecord& record, int) {
    const SetupData& setup = record.SetupData;
    // The image holds three outputs; a board reporting more shows three.
    const int outputs = std::min<int>(record.HardwareInfo.DigitalOutputs, kMaxDigitalOutputs);
    // Maps a choice index to a Function code in the order of m_SourceTexts: 0 gives 1, 1 gives 0,
    // and 2 gives off. A Function outside these three shows as choice 0.
    static const uint8_t kModes[3] = {1, 0, kDigitalOutOff};
    for (int k = 0; k < outputs; ++k) {
        const MuxDigitalOutRecord& out = setup.MuxDigitalOut[k];
        const uint8_t mode = out.Function;
        const uint16_t measId = out.MeasId;
        MuxDigitalRow row;
        row.Output = k;
        row.Cells[0] = TextCell(Format("%d", k + 1), MuxCellLook::ReadOnly);
        int modeChoice = 0;
        for (int i = 0; i < 3; ++i) {
            if (kModes[i] == mode) modeChoice = i;
        }
        row.Cells[1] = ChoiceCell(m_SourceTexts, modeChoice);
        // An output that is off shows no measurement, condition or value.
        if (kModes[modeChoice] == kDigitalOutOff) {
            for (int c = 2; c < 5; ++c) row.Cells[c] = TextCell(std::string(), MuxCellLook::NoValue);
        } else {
            int measChoice = -1;
            for (int i = 0; i < 19; ++i) {
                if (kDigitalOutMeasIds[i] == measId) {
                    measChoice = i;
                    break;
                }
            }
            // An unknown measurement shows as the first choice, but the record keeps its own
            // measurement until the user picks one.
            const bool knownMeas = measChoice >= 0;
            if (!knownMeas) measChoice = 0;
            row.Cells[2] = ChoiceCell(m_MeasTexts, measChoice);
            // Not delivered: no sensor entry has the value, or the first that has is not logged.
            bool delivered = false;
            for (int e = 0; e < SensorCount(setup); ++e) {
                if (setup.MuxSensorList.Entry[e].MeasId == measId) {
                    // Only the first entry with the measurement counts.
                    delivered = setup.MuxSensorList.Entry[e].Option != kLogRateNone;
                    break;
                }
            }
            if (!delivered) row.Cells[2].Look = MuxCellLook::RangeError;
            const uint8_t condition = out.Selection;
            // A selection beyond the condition texts shows as the first condition.
            row.Cells[3] = ChoiceCell(m_ConditionTexts, condition < m_ConditionTexts.size() ? condition : 0);
            if (knownMeas) {
                std::string text;
                // The parameter bytes are read as the measurement's type.
                m_Values.FormatMeasValue(measId, out.Parameters, text);
                row.Cells[4] = TextCell(text, MuxCellLook::Editable);
                row.Cells[4].Edit = true;
            } else {
                // A measurement that none of the choices names has no known type to read the
                // value as; choosing a measurement gives it one.
                row.Cells[4] = TextCell(std::string(), MuxCellLook::NoValue);
            }
        }
        m_DigitalRows.push_back(std::move(row));
    }
}

// row indexes the rows from the last Fill, and r.Entry indexes this record's entries, so record
// must be the copy that was filled.
bool MuxBoardModel::ChooseSensorCell(MuxBoardRecord& record, int row, int column, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(m_Rows.size())) return false;
    const MuxSensorRow& r = m_Rows[static_cast<size_t>(row)];
    const MuxSensorRowChoices& choices = m_SensorRows[row];
    SetupData& setup = record.SetupData;
    if (column == 2) {
        // The text is matched against the names Fill built; VariantCodes is parallel to
        // VariantNames.
        const int i = IndexOf(choices.VariantNames, text);
        if (i < 0) return false;
        const uint32_t code = choices.VariantCodes[i];
        const int n = PortVariantCount(*r.Port);
        for (int v = 0; v < n; ++v) {
            // The first variant with that code sets the entry's measurement. For the nine values
            // with a variant field the code is stored as well; for the others SetValueOption
            // returns false, which is ignored.
            if (r.Port->Variants[v].Code != code) continue;
            const uint16_t measId = static_cast<uint16_t>(r.Port->Variants[v].MeasId);
            setup.MuxSensorList.Entry[r.Entry].MeasId = measId;
            SetValueOption(setup, measId, static_cast<uint16_t>(code));
            return true;
        }
        return false;
    }
    if (column == 3) {
        const int i = IndexOf(choices.RateNames, text);
        if (i < 0) return false;
        // RateCodes also holds the hex fallback, so picking it rewrites the same code.
        setup.MuxSensorList.Entry[r.Entry].Option = static_cast<uint8_t>(choices.RateCodes[i]);
        return true;
    }
    return false;
}

bool MuxBoardModel::ChooseDigitalCell(MuxBoardRecord& record, int row, int column, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(m_DigitalRows.size())) return false;
    MuxDigitalOutRecord& out = record.SetupData.MuxDigitalOut[m_DigitalRows[static_cast<size_t>(row)].Output];
    if (column == 1) {
        const int i = IndexOf(m_SourceTexts, text);
        if (i < 0) return false;
        static const uint8_t kModes[3] = {1, 0, kDigitalOutOff};
        const uint8_t mode = kModes[i];
        // Turning an output on from off resets it to the first measurement, condition 0 and zeroed
        // parameters, so the values of an earlier use do not return; switching between the two on
        // modes keeps them.
        if (out.Function == kDigitalOutOff && mode != kDigitalOutOff) {
            out.MeasId = 0x5003;
            out.Selection = 0;
            std::memset(out.Parameters, 0, sizeof out.Parameters);
        }
        out.Function = mode;
        return true;
    }
    if (column == 2) {
        const int i = IndexOf(m_MeasTexts, text);
        if (i < 0) return false;
        // Parameters are zeroed because they were typed for the previous measurement.
        std::memset(out.Parameters, 0, sizeof out.Parameters);
        out.MeasId = kDigitalOutMeasIds[i];
        return true;
    }
    if (column == 3) {
        const int i = IndexOf(m_ConditionTexts, text);
        if (i < 0) return false;
        // The condition's index is stored as the Selection byte.
        out.Selection = static_cast<uint8_t>(i);
        return true;
    }
    return false;
}

// Parses into a zeroed 24-byte buffer and copies it only on success, so a rejected text leaves
// Parameters as they were.
bool MuxBoardModel::EditDigitalValue(MuxBoardRecord& record, int row, std::string text, TypedNumber* read) {
    if (row < 0 || row >= static_cast<int>(m_DigitalRows.size())) return false;
    MuxDigitalOutRecord& out = record.SetupData.MuxDigitalOut[m_DigitalRows[static_cast<size_t>(row)].Output];
    uint8_t value[24] = {};
    if (!m_Values.ParseMeasValue(out.MeasId, text, value, read)) return false;
    std::memcpy(out.Parameters, value, sizeof value);
    return true;
}

// False for an entry that is not logged; present carries the table's answer on whether a value
// text exists.
bool MuxBoardModel::LiveValue(const MuxBoardRecord& record, int row, std::string& text, bool& present) {
    if (row < 0 || row >= static_cast<int>(m_Rows.size())) return false;
    const MuxSensorRow& r = m_Rows[static_cast<size_t>(row)];
    if (record.SetupData.MuxSensorList.Entry[r.Entry].Option == kLogRateNone) return false;
    present = m_Values.GetMeasValueText(r.ItemData, text);
    return true;
}

bool MuxBoardModel::LiveValueMayBeCut(int row) const {
    if (row < 0 || row >= static_cast<int>(m_Rows.size())) return false;
    // Decided by the kind of the row's board instance value.
    switch (MeasValueKind(m_Rows[static_cast<size_t>(row)].ItemData)) {
    case 0xEB0A: case 0xEB0C:                // position, height, speed and course
    case 0x7909: case 0x7A09: case 0x7B09:  // the pack and up to 14 cells
        return true;
    default: return false;
    }
}

// Sensor rows give their first four cells and digital rows five. An exceptColumn outside those
// skips none, and a row that is not there gives an empty list.
std::vector<std::string> MuxBoardModel::ShownRow(bool sensorList, int row, int exceptColumn) const {
    const MuxListCell* cells = nullptr;
    int count = 0;
    if (sensorList && row >= 0 && row < static_cast<int>(m_Rows.size())) {
        cells = m_Rows[static_cast<size_t>(row)].Cells;
        count = 4;  // the fifth column shows live values
    } else if (!sensorList && row >= 0 && row < static_cast<int>(m_DigitalRows.size())) {
        cells = m_DigitalRows[static_cast<size_t>(row)].Cells;
        count = 5;
    }
    std::vector<std::string> texts;
    for (int c = 0; c < count; ++c)
        if (c != exceptColumn) texts.push_back(cells[c].Text);
    return texts;
}

// table should be the board's own, since entries with no port in it are set to not logged.
void PrepareBoardData(SetupData& setup, const MuxSensorPort* table) {
    // Forcing a zero at index 63 cuts a 64-character name to 63.
    setup.DevName[63] = 0;
    setup.MuxSensorList.Count = static_cast<uint16_t>(SensorCount(setup));
    for (int k = 0; k < setup.MuxSensorList.Count; ++k) {
        uint32_t code = 0;
        if (!FindSensorPort(table, setup.MuxSensorList.Entry[k].MeasId, code))
            setup.MuxSensorList.Entry[k].Option = kLogRateNone;
    }
}

// Copies at most 64 UTF-16 units into a zeroed buffer, so a shorter name is zero-filled and a
// 64-unit name has no terminator until PrepareBoardData.
void SetBoardName(SetupData& setup, const std::string& text) {
    const std::u16string wide = Utf8ToUtf16(text);
    char16_t name[64] = {};
    std::copy_n(wide.begin(), std::min<size_t>(wide.size(), 64), name);
    std::memcpy(setup.DevName, name, sizeof name);
}

std::string BoardName(const SetupData& setup) { return Utf16FieldToUtf8(setup.DevName, 64); }

// Skips spaces and tabs, then an optional '+', then reads decimal digits up to the first other
// character, so "12x" gives 12. With no digits it returns false and leaves value unchanged. Only
// the low 16 bits are kept: 70000 gives 4464.
bool ParseRpmDivider(const std::string& text, uint16_t& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    uint32_t n = 0;
    const size_t first = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + static_cast<uint32_t>(text[i] - '0');
    if (i == first) return false;
    value = static_cast<uint16_t>(n);
    return true;
}

// The high byte is the major number and the low byte the two-digit minor: 0x0203 gives "2.03".
std::string MuxFirmwareText(uint32_t firmware, uint32_t bootloader, bool showBootloader) {
    std::string text = Format("%d.%02d", static_cast<int>((firmware >> 8) & 0xFF), static_cast<int>(firmware & 0xFF));
    if (showBootloader)
        text += Format(" (BL:%d.%02d)", static_cast<int>((bootloader >> 8) & 0xFF), static_cast<int>(bootloader & 0xFF));
    return text;
}

// Any link status other than ready or absent never refreshes. Otherwise the copy refreshes on a
// status change, or on a new ReadCount while the board stays ready.
bool BoardRefreshes(const MuxBoardRecord& link, const MuxBoardRecord& copy) {
    if (link.Status != BOARD_READY && link.Status != BOARD_ABSENT) return false;
    return link.Status != copy.Status || (link.Status == BOARD_READY && link.ReadCount != copy.ReadCount);
}

bool RefreshWaitsForEditor(const MuxBoardRecord& link, const MuxBoardRecord& copy) {
    return link.Status == BOARD_READY && copy.Status == BOARD_READY;
}

bool BoardEditable(const MuxBoardRecord& copy) { return copy.Status == BOARD_READY && (copy.Valid & MUXBLOCK_SETUP); }

// Known keeps only the hardware and production bits; DeviceType and Serial stay 0 unless their bit
// is set.
MuxBoardIdentity BoardIdentityOf(uint32_t board, const MuxBoardRecord& copy) {
    MuxBoardIdentity id;
    id.Board = board;
    id.Known = copy.Valid & (MUXBLOCK_HARDWARE | MUXBLOCK_PRODUCTION);
    if (id.Known & MUXBLOCK_HARDWARE) id.DeviceType = copy.HardwareInfo.DeviceType;
    if (id.Known & MUXBLOCK_PRODUCTION) id.Serial = copy.ProductionData.Serial;
    id.Editable = BoardEditable(copy);
    return id;
}

// now must know at least every block that before knew.
bool SameBoard(const MuxBoardIdentity& before, const MuxBoardIdentity& now) {
    if (before.Board != now.Board || before.Editable != now.Editable) return false;
    if ((now.Known & before.Known) != before.Known) return false;
    if ((before.Known & MUXBLOCK_HARDWARE) && before.DeviceType != now.DeviceType) return false;
    return !(before.Known & MUXBLOCK_PRODUCTION) || before.Serial == now.Serial;
}

// Only blocks known to both are compared, so an unread type or serial never counts as different.
bool AnotherBoard(const MuxBoardIdentity& asked, const MuxBoardIdentity& now) {
    if (asked.Board != now.Board) return true;
    const uint32_t both = asked.Known & now.Known;
    if ((both & MUXBLOCK_HARDWARE) && asked.DeviceType != now.DeviceType) return true;
    return (both & MUXBLOCK_PRODUCTION) && asked.Serial != now.Serial;
}

std::array<int, kMuxSensorColumns> SensorColumnWidths(int clientWidth, const std::vector<uint8_t>& stored,
                                                      const std::array<int, kMuxSensorColumns>& minimum,
                                                      const std::array<int, kMuxSensorColumns>& least) {
    static const int kDefaults[kMuxSensorColumns] = {60, 200, 120, 120, 120};
    constexpr int64_t kDefaultsSum = 620;
    std::array<int, kMuxSensorColumns> widths{};
    // The stored layout is a 4-byte client width followed by one 4-byte width per column, 24 bytes
    // in all; a stored client width of 0 makes the list unusable, which keeps the divisor
    // non-zero.
    const bool usable = stored.size() == 4 * (kMuxSensorColumns + 1) && LittleU32(stored.data()) != 0;
    const int64_t base = usable ? LittleU32(stored.data()) : kDefaultsSum;
    for (int c = 0; c < kMuxSensorColumns; ++c) {
        const int64_t w = usable ? static_cast<int32_t>(LittleU32(stored.data() + 4 * (c + 1))) : kDefaults[c];
        // Scales each width by clientWidth over base: the defaults at a client width of 310 give
        // 30, 100, 60, 60 and 60.
        const int64_t scaled = int64_t{clientWidth} * w / base;
        widths[c] = usable ? StoredColumnWidth(scaled) : static_cast<int>(std::clamp<int64_t>(scaled, 0, 100000));
    }
    // Stored widths are used as they are, without the minimums.
    if (usable) return widths;
    // Columns that must grow to their texts take the room from those that have some to spare,
    // so that the columns still fill the list rather than scroll.
    int64_t excess = 0, slack = 0;
    // Raises each column below its minimum, adds up how much was added, and counts the room the
    // other columns have above theirs.
    for (int c = 0; c < kMuxSensorColumns; ++c) {
        const int least = std::clamp(minimum[c], 0, 100000);
        if (widths[c] < least) {
            excess += least - widths[c];
            widths[c] = least;
        } else {
            slack += widths[c] - least;
        }
    }
    // Worked case with default widths and a minimum of 100 for column 0 only: excess 40 and slack
    // 560. Column 1 gives ceil(200*40/560)=15 and columns 2 to 4 give 9 each, so the sum is 618
    // and the last column later takes the 2 pixels left over. Since taken never exceeds slack, no
    // column drops below its minimum.
    if (excess > 0 && slack > 0) {
        const int64_t taken = std::min(excess, slack);
        for (int c = 0; c < kMuxSensorColumns; ++c) {
            const int least = std::clamp(minimum[c], 0, 100000);
            // Rounded up, so that the columns never end up wider than the list.
            if (widths[c] > least) widths[c] -= static_cast<int>(((widths[c] - least) * taken + slack - 1) / slack);
        }
    }
    int64_t sum = 0;
    for (int w : widths) sum += w;
    // Still wider than the list: the texts that may be cut give way, in proportion to what each
    // column needs beyond its least.
    if (sum > clientWidth) {
        // The room each column has above least, summed; taken never exceeds it, so no column goes
        // below least.
        int64_t spare = 0;
        for (int c = 0; c < kMuxSensorColumns; ++c) spare += std::max(0, widths[c] - std::clamp(least[c], 0, 100000));
        const int64_t taken = std::min(sum - clientWidth, spare);
        for (int c = 0; c < kMuxSensorColumns && taken > 0; ++c) {
            const int room = std::max(0, widths[c] - std::clamp(least[c], 0, 100000));
            const int give = static_cast<int>((room * taken + spare - 1) / spare);
            widths[c] -= give;
            sum -= give;
        }
    }
    // The pixels that rounding left over go to the last column, so that the columns end where
    // the list does.
    if (sum < clientWidth) widths[kMuxSensorColumns - 1] += static_cast<int>(clientWidth - sum);
    return widths;
}

std::array<int, kMuxDigitalColumns> DigitalColumnWidths(const std::vector<uint8_t>& stored,
                                                        const std::array<int, kMuxDigitalColumns>& minimum) {
    // Without exactly 20 stored bytes, the unscaled defaults are raised to the minimums; stored
    // widths are used as they are.
    std::array<int, kMuxDigitalColumns> widths = {80, 60, 200, 80, 120};
    if (stored.size() != 4 * kMuxDigitalColumns) {
        for (int c = 0; c < kMuxDigitalColumns; ++c) widths[c] = std::max(widths[c], std::clamp(minimum[c], 0, 100000));
        return widths;
    }
    for (int c = 0; c < kMuxDigitalColumns; ++c)
        widths[c] = StoredColumnWidth(static_cast<int32_t>(LittleU32(stored.data() + 4 * c)));
    return widths;
}

// Writes the layout SensorColumnWidths reads: five widths give 24 bytes.
std::vector<uint8_t> SensorColumnDetails(int clientWidth, const std::vector<int>& widths) {
    std::vector<uint8_t> out(4 * (widths.size() + 1));
    PutU32LE(out.data(), static_cast<uint32_t>(clientWidth));
    for (size_t c = 0; c < widths.size(); ++c) PutU32LE(out.data() + 4 * (c + 1), static_cast<uint32_t>(widths[c]));
    return out;
}

// Four little-endian bytes per width, with no client width, matching DigitalColumnWidths.
std::vector<uint8_t> DigitalColumnDetails(const std::vector<int>& widths) {
    std::vector<uint8_t> out(4 * widths.size());
    for (size_t c = 0; c < widths.size(); ++c) PutU32LE(out.data() + 4 * c, static_cast<uint32_t>(widths[c]));
    return out;
}

// The first call is always due; after that, a call is due only once the interval has passed since
// the last due call. A clock that goes back makes the unsigned difference huge, so it counts as
// due.
bool IntervalGate::Due(uint64_t nowMs) {
    if (m_bStarted && nowMs - m_Last < m_Interval) return false;
    m_bStarted = true;
    m_Last = nowMs;
    return true;
}
