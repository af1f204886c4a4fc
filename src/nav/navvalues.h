// The 107 navigation values: how each is named, formatted, selected and grouped, and which
// of them keep sub-samples finer than a second. A value's row number is its index in every
// sample, range array, column flag and plot setting.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

constexpr int kNavValueCount = 107;
constexpr int kSubSampleSlots50ms = 86;
constexpr int kSubSamples50ms = 20;
constexpr int kSubSampleSlots1ms = 1;
constexpr int kSubSamples1ms = 1000;

// Value indices that other code names directly.
enum NavValueIndex : int {
    kNavElapsed = 0,
    kNavUtcTime = 1,
    kNavTxVoltage = 3,
    kNavTxSenderOk = 4,
    kNavTxStatus = 11,
    kNavRxBattery = 13,
    kNavFailsafe = 20,
    kNavTotalCurrent = 21,
    kNavRxStatus = 22,
    kNavFirstChannel = 23,
    kNavFirstServo = 39,
    kNavFirstGyro = 69,
    kNavNorth = 74,
    kNavEast = 75,
    kNavGpsAltitude = 76,
    kNavDistance = 77,
    kNavSpeed = 78,
    kNavCourse = 79,
    kNavBaroAltitude = 84,
};

struct NavValueDescriptor {
    int32_t index;
    int32_t shortTextId;   // 0 only in the end row
    int32_t formatTextId;  // printf-style, takes the value as one double
    int32_t width;         // default column width in pixels
    int32_t nameToken;     // setup token whose label replaces the phrase name, 0 = none
    int32_t longTextId;    // 0 = not plottable
    int32_t number;        // integer formatted into the name
    int32_t key;           // menu command id; the MEASID for the MUX rows
    int32_t unitGroup;     // 0 none, 1..6 rows that share a plot range
    int32_t symmetric;     // 1 = plot range symmetric about 0
};

// 107 rows and the end row (index 107, all else 0).
extern const std::array<NavValueDescriptor, kNavValueCount + 1> NavValueTable;
extern const std::array<int32_t, kSubSampleSlots50ms> SubSampleTable50ms;
extern const std::array<int32_t, kSubSampleSlots1ms> SubSampleTable1ms;

// Value index to 50-ms slot, -1 for the values without.
extern const std::array<int8_t, kNavValueCount> NavSubSampleSlots;

// Row position of a value index, -1 when absent. The rows lie in index order.
inline int FindNavValue(int index) { return (index >= 0 && index < kNavValueCount) ? index : -1; }
// First row whose key equals key, -1 when none.
int FindNavValueByCommand(int key);
// Slot of the value in SubSampleTable50ms, -1 when it has no 50-ms sub-samples.
inline int FindSubSampleSlot(int index) {
    return (index >= 0 && index < kNavValueCount) ? NavSubSampleSlots[index] : -1;
}
// 0 for the total current, -1 otherwise.
inline int FindSubSampleSlot1ms(int index) { return index == kNavTotalCurrent ? 0 : -1; }
// The row exists and can be plotted (rows 0 and 1 cannot).
bool IsNavValuePlottable(int index);

// A name that may carry one integer conversion, combined with its number through the checked
// formatter: a label or phrase is never trusted as a format.
std::string FormatNameWithNumber(const std::string& name, int number);

// Where the navigation values get their texts: the translation table, and optionally the
// display names of servo outputs and input channels that the servo matrix offers.
class NavValueText {
public:
    using PhraseFn = std::function<std::string(int id)>;
    // Name of a value that the log gives no label, already combined with its number.
    using NameFn = std::function<std::string(int index, bool shortName)>;

    void SetPhraseSource(PhraseFn phrase) { m_phrase = std::move(phrase); }
    void SetDefaultNameSource(NameFn name) { m_name = std::move(name); }

    std::string Phrase(int id) const;
    // The plugged-in name, else the short or long phrase combined with the row's number.
    std::string DefaultName(int index, bool shortName) const;
    // The row's format phrase applied to v; "" for a row that does not exist.
    std::string FormatValue(int index, double v) const;

private:
    PhraseFn m_phrase;
    NameFn m_name;
};
