// The rules of the MUX board page without the display: the boards' sensor ports, the rows of
// the sensor and digital-output lists with their choices and looks, what each choice and edit
// does to the page's copy of the board, the column widths and when a status refreshes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/typednumber.h"

struct MuxBoardRecord;
struct MuxDigitalOutRecord;
struct SetupData;
class MeasValueTable;

// A port's variant: the code the board is told and the value it then delivers.
struct MuxPortVariant {
    uint32_t Code;
    uint32_t MeasId;
};

// A sensor port; fewer than 8 variants end with {kPortEnd, kPortEnd}. A table ends with a
// row whose port number is kPortEnd.
struct MuxSensorPort {
    uint32_t Port;
    uint32_t NamePhrase;
    MuxPortVariant Variants[8];
};
constexpr uint32_t kPortEnd = 0xFFFF;

// The port table of a board's device type (0x300A, 0x3014, any other).
const MuxSensorPort* MuxPortTable(uint16_t deviceType);
// The variants a port really has: up to its end mark.
int PortVariantCount(const MuxSensorPort& port);
// The first port that offers measId among its variants; code is that variant's code.
const MuxSensorPort* FindSensorPort(const MuxSensorPort* table, uint16_t measId, uint32_t& code);
uint32_t GetVariantPhrase(uint32_t code);

// The log rates a value may be given: offered when its bit is set in the value's Log mask.
struct MuxLogRate {
    uint32_t Bit;
    uint32_t Code;
    uint32_t Phrase;
};
extern const MuxLogRate kMuxLogRates[15];
constexpr uint8_t kLogRateNone = 0xFF;

// The measurement values a digital output can watch, in the order of its choices.
extern const uint16_t kDigitalOutMeasIds[19];
constexpr uint8_t kDigitalOutOff = 0xFF;
constexpr int kMaxDigitalOutputs = 3;
constexpr int kMaxSensorEntries = 13;

// The variant field of the nine values that have one.
bool GetValueOption(const SetupData& setup, uint16_t measId, uint16_t& value);
bool SetValueOption(SetupData& setup, uint16_t measId, uint16_t value);

// How a cell looks: read-only text, a cell without a value, an editable cell, or the
// measurement cell of an output whose value is not delivered.
enum class MuxCellLook { ReadOnly, NoValue, Editable, RangeError };

struct MuxListCell {
    std::string Text;
    std::vector<std::string> Choices;  // a combo box when not empty
    int Choice = 0;
    bool Edit = false;
    MuxCellLook Look = MuxCellLook::Editable;
};

// What a sensor-list row offers.
struct MuxSensorRowChoices {
    std::vector<std::string> VariantNames;
    uint32_t VariantCodes[8] = {};
    std::vector<std::string> RateNames;
    uint32_t RateCodes[32] = {};
};

struct MuxSensorRow {
    int Entry = 0;                       // the MuxSensorList entry the row shows
    const MuxSensorPort* Port = nullptr;  // the port row that offers it
    uint16_t ItemData = 0;               // the board's instance of the entry's MEASID
    MuxListCell Cells[5];
};

struct MuxDigitalRow {
    int Output = 0;
    MuxListCell Cells[5];
};

class MuxBoardModel {
public:
    using PhraseFn = std::function<std::string(int)>;

    MuxBoardModel(MeasValueTable& values, PhraseFn phrase);

    // The digital-output choice texts; the measurement names are those of board's instance.
    void BuildChoiceTexts(int board);
    // Rebuilds both lists from the copy (only a ready copy with its setup has rows); the copy
    // stays as it is, so that the next edit sends only what the user changed.
    void Fill(const MuxBoardRecord& record, int board);

    // The user's choices: text is the cell's text after the choice. True when the record
    // changed; false for a text that is no choice.
    bool ChooseSensorCell(MuxBoardRecord& record, int row, int column, const std::string& text);
    bool ChooseDigitalCell(MuxBoardRecord& record, int row, int column, const std::string& text);
    // A value typed into an output's value cell; false (value kept) when it is not taken, with
    // the reason in read.
    bool EditDigitalValue(MuxBoardRecord& record, int row, std::string text, TypedNumber* read = nullptr);

    // Live value of a sensor row: false for a row that shows none (not logged).
    bool LiveValue(const MuxBoardRecord& record, int row, std::string& text, bool& present);
    // A row's live value of several fields (a position, a list of cells) may be cut where the
    // list has no room for it, with its whole text in the cell's tooltip; any other value shows
    // whole.
    bool LiveValueMayBeCut(int row) const;
    // The texts a row shows, but the one of column and the live values: an entry made in that
    // cell still belongs to the row when a new read shows the same texts there. Empty for a
    // row that is not there.
    std::vector<std::string> ShownRow(bool sensorList, int row, int exceptColumn) const;

    const std::vector<MuxSensorRow>& SensorRows() const { return m_Rows; }
    const std::vector<MuxDigitalRow>& DigitalRows() const { return m_DigitalRows; }

    const MuxSensorPort* m_pPortTable;
    MuxSensorRowChoices m_SensorRows[kMaxSensorEntries];
    std::vector<std::string> m_SourceTexts, m_MeasTexts, m_ConditionTexts;

private:
    void FillSensorRows(const MuxBoardRecord& record, int board);
    void FillDigitalRows(const MuxBoardRecord& record, int board);

    MeasValueTable& m_Values;
    PhraseFn m_Phrase;
    std::vector<MuxSensorRow> m_Rows;
    std::vector<MuxDigitalRow> m_DigitalRows;
};

// Normalises the copy before it is handed to the link: the name ends within its 64
// characters, at most 13 sensor entries, and entries no port offers are not logged.
void PrepareBoardData(SetupData& setup, const MuxSensorPort* table);
// The name as typed (at most 64 characters); PrepareBoardData cuts it to 63.
void SetBoardName(SetupData& setup, const std::string& text);
std::string BoardName(const SetupData& setup);
// "%hu" of the RPM text; false for a text without a number.
bool ParseRpmDivider(const std::string& text, uint16_t& value);
// "2.03", with " (BL:1.16)" when the bootloader is shown.
std::string MuxFirmwareText(uint32_t firmware, uint32_t bootloader, bool showBootloader);

// Whether a board's new status refreshes the page's copy: when the link's status is ready or
// absent and the copy's says otherwise, or when the board is ready and was read since the copy
// was taken. The writes that follow the user's edits read nothing, so they leave the copy.
bool BoardRefreshes(const MuxBoardRecord& link, const MuxBoardRecord& copy);
// A refresh of a board that stays ready (a new read) may wait until the user's open list
// editor closes; a board that goes away or comes back is shown at once.
bool RefreshWaitsForEditor(const MuxBoardRecord& link, const MuxBoardRecord& copy);
// Edits are taken only into a ready copy that holds the setup read from the board: after
// restore defaults and until its read-back the copy holds the old setup, and an edit built on
// it would write that old setup back.
bool BoardEditable(const MuxBoardRecord& copy);

// Which board a page's copy came from: its tab, and its type and serial as far as read.
struct MuxBoardIdentity {
    uint32_t Board = 0;
    uint32_t Known = 0;  // MUXBLOCK_HARDWARE and MUXBLOCK_PRODUCTION of the copy's Valid
    uint16_t DeviceType = 0;
    uint64_t Serial = 0;
    bool Editable = false;
};
MuxBoardIdentity BoardIdentityOf(uint32_t board, const MuxBoardRecord& copy);
// Whether now is still the board of before: a type or serial known before must be the same,
// while one read only since (its first read failed) tells nothing of another board.
bool SameBoard(const MuxBoardIdentity& before, const MuxBoardIdentity& now);
// Whether another board is in the place of the one a question was asked about: another tab, or
// a type or serial read now that differs from the one known then. A board away, or not read
// again yet, is not another.
bool AnotherBoard(const MuxBoardIdentity& asked, const MuxBoardIdentity& now);

// Column widths of the lists from the stored profile values (empty: none stored).
constexpr int kMuxSensorColumns = 5;
constexpr int kMuxDigitalColumns = 5;
// Without a stored list the defaults share the list's whole width, and no column is narrower
// than minimum (what its heading and texts need); a stored list wins as it is. Where the
// minimums do not fit, the columns give up what they need beyond least (the texts that may be
// cut), so that the list does not scroll sideways; it does only where even least does not fit.
std::array<int, kMuxSensorColumns> SensorColumnWidths(int clientWidth, const std::vector<uint8_t>& stored,
                                                      const std::array<int, kMuxSensorColumns>& minimum,
                                                      const std::array<int, kMuxSensorColumns>& least);
inline std::array<int, kMuxSensorColumns> SensorColumnWidths(int clientWidth, const std::vector<uint8_t>& stored,
                                                             const std::array<int, kMuxSensorColumns>& minimum = {}) {
    return SensorColumnWidths(clientWidth, stored, minimum, minimum);
}
std::array<int, kMuxDigitalColumns> DigitalColumnWidths(const std::vector<uint8_t>& stored,
                                                        const std::array<int, kMuxDigitalColumns>& minimum = {});
// The stored forms: the sensor list's client width then its widths; the output widths.
std::vector<uint8_t> SensorColumnDetails(int clientWidth, const std::vector<int>& widths);
std::vector<uint8_t> DigitalColumnDetails(const std::vector<int>& widths);

// Once per interval: the live column's 200 ms.
class IntervalGate {
public:
    explicit IntervalGate(uint64_t intervalMs) : m_Interval(intervalMs) {}
    bool Due(uint64_t nowMs);

private:
    uint64_t m_Interval;
    uint64_t m_Last = 0;
    bool m_bStarted = false;
};
