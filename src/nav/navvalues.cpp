/*
 * Builds, at compile time, the descriptor table of the navigation values, the list of values that
 * keep 50-ms sub-samples, and its reverse map from value to slot. It also implements the lookups
 * and the text helpers declared with them. The table is fixed head rows, generated channel and
 * servo rows, fixed tail rows and an end row. Static asserts check that each row sits at its own
 * index and that the slot map agrees. NavValueText resolves phrases and default names through
 * optional callbacks, with built-in fallbacks.
 */
#include "nav/navvalues.h"

#include <array>

#include "platform/format.h"

namespace {

using Row = NavValueDescriptor;

// Element n-1 is the key of channel row 23 + (n-1), taken in order by BuildTable.
constexpr int32_t kChannelKeys[16] = {32821, 32823, 32825, 32827, 32829, 32831, 32833, 32835,
                                      32837, 32839, 32841, 32843, 32845, 32847, 32849, 32851};
// Element n-1 is the key of servo row 39 + (n-1). The order is not ascending, so the table is read
// by position only.
constexpr int32_t kServoKeys[30] = {32808, 32809, 32810, 32811, 32812, 32813, 32814, 32815, 32816, 32818,
                                    32820, 32822, 32824, 32826, 32828, 32830, 32832, 32834, 32836, 32838,
                                    32840, 32842, 32844, 32846, 32848, 32850, 32791, 32792, 32793, 32795};

// Rows with fixed contents; the channel and servo rows 23..68 are generated.
constexpr Row kHeadRows[] = {
    {0, 80100, 80200, 60, 0, 0, 0, 0, 0, 0},
    {1, 80190, 80290, 60, 0, 0, 0, 0, 0, 0},
    {2, 80120, 80220, 60, 0, 80320, 0, 32785, 2, 0},
    {3, 80121, 80221, 60, 0, 80321, 0, 32786, 3, 0},
    {4, 80126, 80226, 60, 0, 80326, 0, 32884, 0, 0},
    {5, 80122, 80222, 60, 0, 80322, 0, 32787, 0, 0},
    {6, 80123, 80223, 60, 0, 80323, 0, 32788, 0, 0},
    {7, 80128, 80228, 80, 0, 80328, 0, 32887, 5, 0},
    {8, 80129, 80228, 80, 0, 80329, 0, 32888, 5, 0},
    {9, 80124, 80224, 60, 0, 80324, 0, 32789, 4, 0},
    {10, 80125, 80224, 60, 0, 80325, 0, 32790, 4, 0},
    {11, 80127, 80227, 60, 0, 80327, 0, 32885, 0, 0},
    {12, 80140, 80220, 60, 0, 80340, 0, 32797, 2, 0},
    {13, 80141, 80241, 60, 0, 80341, 0, 32801, 0, 0},
    {14, 80142, 80221, 60, 0, 80342, 0, 32802, 3, 0},
    {15, 80143, 80221, 60, 0, 80343, 0, 32803, 3, 0},
    {16, 80144, 80244, 80, 0, 80344, 0, 32861, 5, 0},
    {17, 80145, 80244, 80, 0, 80345, 0, 32863, 5, 0},
    {18, 80146, 80224, 60, 0, 80346, 0, 32780, 4, 0},
    {19, 80147, 80224, 60, 0, 80347, 0, 32781, 4, 0},
    {20, 80148, 80248, 60, 0, 80348, 0, 32783, 0, 0},
    {21, 80149, 80249, 60, 0, 80349, 0, 32804, 0, 0},
    {22, 80150, 80227, 60, 0, 80350, 0, 32886, 0, 0},
};

constexpr Row kTailRows[] = {
    {69, 80170, 80270, 60, 0, 80370, 0, 32852, 6, 1},
    {70, 80171, 80270, 60, 0, 80371, 0, 32854, 6, 1},
    {71, 80172, 80270, 60, 0, 80372, 0, 32855, 6, 1},
    {72, 80173, 80270, 60, 0, 80373, 0, 32857, 6, 1},
    {73, 80174, 80270, 60, 0, 80374, 0, 32859, 6, 1},
    {74, 80101, 80201, 60, 0, 80301, 0, 32774, 1, 1},
    {75, 80102, 80201, 60, 0, 80302, 0, 32773, 1, 1},
    {76, 80103, 80203, 60, 0, 80303, 0, 32775, 0, 0},
    {77, 80104, 80204, 60, 0, 80304, 0, 32776, 0, 0},
    {78, 80105, 80205, 60, 0, 80305, 0, 32779, 0, 0},
    {79, 80106, 80206, 60, 0, 80306, 0, 32782, 0, 0},
    {80, 80180, 80280, 60, 0, 80380, 0, 32968, 0, 0},
    {81, 80181, 80281, 60, 0, 80381, 0, 32969, 0, 0},
    {82, 80182, 80282, 60, 0, 80382, 0, 32970, 0, 0},
    {83, 80183, 80283, 60, 0, 80383, 0, 32972, 0, 0},
    {84, 80184, 80284, 60, 0, 80384, 0, 32973, 0, 0},
    {85, 80185, 80285, 60, 0, 80385, 0, 32974, 0, 0},
    {86, 80186, 80286, 60, 0, 80386, 0, 32975, 0, 0},
    {87, 80187, 80287, 60, 0, 80387, 0, 32976, 0, 0},
    {88, 141280, 150001, 60, 0, 141280, 1, 0x5003, 3, 0},
    {89, 141296, 150001, 60, 0, 141296, 1, 0x5103, 3, 0},
    {90, 141312, 150002, 60, 0, 141312, 1, 0x5203, 0, 0},
    {91, 141328, 150003, 60, 0, 141328, 1, 0x5303, 0, 0},
    {92, 141344, 150030, 60, 0, 141344, 1, 0x5403, 3, 0},
    {93, 141360, 150004, 60, 0, 141360, 1, 0x5502, 2, 0},
    {94, 141456, 150005, 60, 0, 141456, 1, 0x5B03, 0, 0},
    {95, 141472, 150030, 60, 0, 141472, 1, 0x5C03, 3, 0},
    {96, 141488, 150004, 60, 0, 141488, 1, 0x5D02, 2, 0},
    {97, 141584, 150006, 60, 0, 141584, 1, 0x6305, 0, 0},
    {98, 141600, 150030, 60, 0, 141600, 1, 0x6403, 3, 0},
    {99, 141616, 150004, 60, 0, 141616, 1, 0x6502, 2, 0},
    {100, 141728, 150030, 60, 0, 141728, 1, 0x6C03, 3, 0},
    {101, 141744, 150004, 60, 0, 141744, 1, 0x6D02, 2, 0},
    {102, 141856, 150001, 60, 0, 141856, 1, 0x7403, 3, 0},
    {103, 141872, 150019, 60, 0, 141872, 1, 0x7502, 2, 0},
    {104, 141984, 150021, 60, 0, 141984, 1, 0x7C01, 0, 0},
    {105, 142000, 150021, 60, 0, 142000, 1, 0x7D01, 0, 0},
    {106, 142016, 150004, 60, 0, 142016, 1, 0x7E02, 2, 0},
};

// Fills rows 0..22 from kHeadRows, rows 23..38 with the 16 channels, 39..68 with the 30 servos,
// 69..106 from kTailRows, and writes the end row at 107. Each generated row gets its own index r
// and its 1-based number n. For example, servo 1 is row 39 with number 1, key kServoKeys[0] and
// name token 0x100. Channel and servo rows all use unit group 6 and a symmetric plot range.
constexpr std::array<Row, kNavValueCount + 1> BuildTable() {
    std::array<Row, kNavValueCount + 1> t{};
    int r = 0;
    for (const Row& row : kHeadRows) t[r++] = row;
    for (int n = 1; n <= 16; ++n, ++r) t[r] = {r, 80160, 80260, 60, 0x200 + n - 1, 80360, n, kChannelKeys[n - 1], 6, 1};
    for (int n = 1; n <= 30; ++n, ++r) t[r] = {r, 80161, 80261, 60, 0x100 + n - 1, 80361, n, kServoKeys[n - 1], 6, 1};
    for (const Row& row : kTailRows) t[r++] = row;
    t[r] = {kNavValueCount, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return t;
}

constexpr std::array<Row, kNavValueCount + 1> kTable = BuildTable();

// The end row is recognised by a zero shortTextId, so no real row may use 0 there.
constexpr bool RowsInPlace() {
    for (int i = 0; i <= kNavValueCount; ++i)
        if (kTable[i].index != i) return false;
    return kTable[kNavValueCount].shortTextId == 0;
}
static_assert(RowsInPlace());
// 23 + 16 + 30 + 38 = 107 rows, which leaves exactly the end-row slot unused before 108.
static_assert(std::size(kHeadRows) == 23 && std::size(kTailRows) == 38);

// Slots in order: 8 head values, 23..73 (51 values), 80..102 (23 values), then 104, 105, 106 and
// 103, which is 86 slots. Row 21, the total current, is left out because it has its own 1-ms
// table. Rows 74..79 have no sub-samples.
constexpr std::array<int32_t, kSubSampleSlots50ms> BuildSubSampleTable() {
    std::array<int32_t, kSubSampleSlots50ms> t{};
    int s = 0;
    for (int v : {3, 4, 11, 13, 14, 15, 20, 22}) t[s++] = v;
    for (int v = 23; v <= 73; ++v) t[s++] = v;
    for (int v = 80; v <= 102; ++v) t[s++] = v;
    for (int v : {104, 105, 106, 103}) t[s++] = v;
    return t;
}

constexpr std::array<int32_t, kSubSampleSlots50ms> kSubTable = BuildSubSampleTable();

// Reverse map, value index to 50-ms slot.
constexpr std::array<int8_t, kNavValueCount> BuildSlotOf() {
    std::array<int8_t, kNavValueCount> t{};
    for (auto& v : t) v = -1;
    // Every value not listed keeps -1. Because 103 is placed last, its slot is 85, which the
    // static_assert below checks.
    for (int s = 0; s < kSubSampleSlots50ms; ++s) t[kSubTable[s]] = static_cast<int8_t>(s);
    return t;
}

constexpr std::array<int8_t, kNavValueCount> kSlotOf = BuildSlotOf();
static_assert(kSlotOf[103] == 85 && kSlotOf[21] == -1);

}  // namespace

const std::array<NavValueDescriptor, kNavValueCount + 1> NavValueTable = kTable;
const std::array<int32_t, kSubSampleSlots50ms> SubSampleTable50ms = kSubTable;
const std::array<int32_t, kSubSampleSlots1ms> SubSampleTable1ms = {kNavTotalCurrent};
const std::array<int8_t, kNavValueCount> NavSubSampleSlots = kSlotOf;

int FindNavValueByCommand(int key) {
    // A linear scan that stops at the end row. When several rows share a key, the lowest row wins.
    for (int r = 0; NavValueTable[r].index != kNavValueCount; ++r)
        if (NavValueTable[r].key == key) return r;
    return -1;
}

bool IsNavValuePlottable(int index) {
    const int r = FindNavValue(index);
    // Plottability depends only on the long text id. Rows 0 and 1 have 0 there.
    return r >= 0 && NavValueTable[r].longTextId != 0;
}

std::string FormatNameWithNumber(const std::string& name, int number) { return Format(name, number); }

// Without a phrase source, every id gives the same placeholder text.
std::string NavValueText::Phrase(int id) const { return m_phrase ? m_phrase(id) : std::string("[no translation]"); }

// A plugged-in name source takes over completely, for every index including ones with no row. Only
// without it is the short or long phrase combined with the row's number, so a servo row's number
// appears in its name.
std::string NavValueText::DefaultName(int index, bool shortName) const {
    if (m_name) return m_name(index, shortName);
    const int r = FindNavValue(index);
    if (r < 0) return {};
    const NavValueDescriptor& row = NavValueTable[r];
    return FormatNameWithNumber(Phrase(shortName ? row.shortTextId : row.longTextId), row.number);
}

std::string NavValueText::FormatValue(int index, double v) const {
    const int r = FindNavValue(index);
    if (r < 0) return {};
    return Format(Phrase(NavValueTable[r].formatTextId), v);
}
