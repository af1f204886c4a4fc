/*
 * Supplies the items of the 3D view's mode, highlight, raster and colouring lists, checks stored
 * list indexes against a list's size, and computes the legend colour of each pixel row.
 */
#include "nav/navview3dlists.h"

#include "nav/navvalues.h"
#include "platform/format.h"

std::vector<View3dItem> View3dModeItems(const View3dPhraseFn& phrase) { return {{phrase(81030), 1}}; }

// The unit words are looked up once and put into each item's text; the data is the half-width in
// seconds.
std::vector<View3dItem> View3dHighlightItems(const View3dPhraseFn& phrase) {
    const std::string seconds = phrase(81040), minutes = phrase(81041);
    return {
        {phrase(81042), -1},
        {Format("+/- 5 %s", seconds), 5},
        {Format("+/- 10 %s", seconds), 10},
        {Format("+/- 30 %s", seconds), 30},
        {Format("+/- 1 %s", minutes), 60},
        {Format("+/- 2 %s", minutes), 120},
        {Format("+/- 5 %s", minutes), 300},
        {Format("+/- 10 %s", minutes), 600},
        {phrase(81043), 604800},
    };
}

std::vector<View3dItem> View3dRasterItems() {
    return {{"1 m", 1},       {"2 m", 2},       {"5 m", 5},       {"10 m", 10},   {"20 m", 20},   {"50 m", 50},
            {"100 m", 100},   {"200 m", 200},   {"500 m", 500},   {"1 km", 1000}, {"2 km", 2000}, {"5 km", 5000},
            {"10 km", 10000}, {"20 km", 20000}, {"50 km", 50000}, {"100 km", 100000}};
}

std::vector<View3dItem> View3dColouringItems(const View3dPhraseFn& phrase) {
    std::vector<View3dItem> items;
    for (int r = 0; r < kNavValueCount; ++r) {
        const NavValueDescriptor& row = NavValueTable[r];
        // Values without a long name are left out, so list positions need not match table rows.
        if (row.longTextId == 0) continue;
        items.push_back({FormatNameWithNumber(phrase(row.longTextId), row.number), row.index});
    }
    return items;
}

int View3dSelection(int stored, size_t count, int fallback) {
    // Stored 20 with 16 items and fallback 6 gives 6; stored -1 always gives the fallback.
    return (stored >= 0 && static_cast<size_t>(stored) < count) ? stored : fallback;
}

uint32_t View3dLegendColour(int y, int height) {
    // An empty legend gives pure red.
    if (height <= 0) return 0x00FF0000;
    // Red falls as green rises: with height 110, y = 55 gives t = 127, red 128 and green 127,
    // 0x00807F00.
    const uint32_t t = static_cast<uint32_t>(y * 255 / height) & 0xFF;
    return (255 - t) << 16 | t << 8;
}
