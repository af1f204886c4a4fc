// What the 3D view page offers in its lists and keeps in the profile: the items of the mode,
// highlight, raster and colouring lists, the stored settings with their defaults, and the
// colours of the legend.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct View3dItem {
    std::string text;
    int32_t data;
};

using View3dPhraseFn = std::function<std::string(int id)>;

std::vector<View3dItem> View3dModeItems(const View3dPhraseFn& phrase);
// Half-widths of the highlighted stretch in samples (seconds); -1 highlights nothing.
std::vector<View3dItem> View3dHighlightItems(const View3dPhraseFn& phrase);
// Ground raster sizes in metres.
std::vector<View3dItem> View3dRasterItems();
// Every navigation value with a long name, in row order; the data is the value index.
std::vector<View3dItem> View3dColouringItems(const View3dPhraseFn& phrase);

// Integers in profile section "Setup".
struct View3dSetting {
    const char* key;
    int defaultValue;
};
inline constexpr View3dSetting kView3dZoom{"3DZoom", 100};
inline constexpr View3dSetting kView3dViewAngle{"3DViewAngle", 45};
inline constexpr View3dSetting kView3dRotation{"3DRotation", 0};
inline constexpr View3dSetting kView3dMode{"3DViewMode", 0};
inline constexpr View3dSetting kView3dArea{"3DViewArea", 2};
inline constexpr View3dSetting kView3dRaster{"3DRasterSize", 6};
inline constexpr View3dSetting kView3dElement{"3DViewElement", 0};
inline constexpr View3dSetting kView3dTopLine{"3DDrawTopLine", 1};
inline constexpr View3dSetting kView3dVerticalLine{"3DDrawVerticalLine", 1};
inline constexpr View3dSetting kView3dGroundLine{"3DDrawGroundLine", 1};
inline constexpr const char* kView3dSection = "Setup";

// The stored position when the list has it, else fallback (-1 for none).
int View3dSelection(int stored, size_t count, int fallback);

// Row y of a legend of height rows: red at the top (the maximum) to green at the bottom, as
// 0x00RRGGBB.
uint32_t View3dLegendColour(int y, int height);
