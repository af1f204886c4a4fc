// The RF-usage page's rules without a display: levels and frequencies of the spectrum bytes,
// the plot's scale and margins, the channel bands, the curve points and the readout under the
// mouse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pages/device/liverect.h"

class CVorlantaApp;

constexpr int kSpectrumBins = 255;
constexpr int kUsedBins = 247;
constexpr int kMapEntries = 85;
constexpr int kUsedChannels = 82;
constexpr double kBandStartHz = 2400999000.0;
constexpr double kBandWidthHz = 82313232.4157;
constexpr double kScaleTopDbm = -5.0;
constexpr double kScaleBottomDbm = -135.0;
constexpr uint8_t kChannelProhibited = 255;
constexpr uint8_t kChannelFree = 0;

// Elements of CVorlantaApp::m_SpectrumStyle, in the order of kSpectrumStyleKeys.
enum SpectrumStyleIndex {
    SPEC_DIVS_Y,
    SPEC_DIVS_X,
    SPEC_COLORS_BACKGROUND,
    SPEC_COLORS_BACKGROUNDDIS,
    SPEC_COLORS_PROHIBITED,
    SPEC_COLORS_GRID,
    SPEC_COLORS_LEVEL_0,
    SPEC_COLORS_RSSI = SPEC_COLORS_LEVEL_0 + 6,
    SPEC_COLORS_MAXRSSI,
    SPEC_LEGEND_SPACING,
    SPEC_LEGEND_RECTSIZE,
};

// dBm of a spectrum byte (signed, half-dB steps from −72 dBm).
inline double SpectrumLevel(uint8_t b) { return static_cast<int8_t>(b) / 2.0 - 72.0; }

// Grid divisions of an option; values below 1 count as 1.
inline int Divisions(int32_t option) { return option < 1 ? 1 : option; }

// How a channel-map entry is filled: a level brush 0..5, the prohibited brush, or the
// fallback of the values that name no level.
enum class BandFill { Level, Prohibited, Unknown };
inline BandFill ChannelBandFill(uint8_t v) {
    return v == kChannelProhibited ? BandFill::Prohibited : (v <= 5 ? BandFill::Level : BandFill::Unknown);
}
// Colour of channel-map values 6..254: a neutral grey (0x00BBGGRR).
constexpr uint32_t kUnknownBandColor = 0x00A0A0A0;

// The level curves run over bands of every colour, dark and light, which no single colour
// stands out from: each is drawn over a wider stroke of black or white, whichever differs
// more from the curve (0x00BBGGRR), so that either the curve or its outline shows on a band.
constexpr int kCurveOutline = 1;  // pixels of outline on each side of a curve
uint32_t SpectrumCurveOutline(uint32_t curve);
// How well a curve with its outline stands out from a band: the better of the two contrasts.
double SpectrumCurveContrast(uint32_t curve, uint32_t band);
// A lost transmitter's curves are greyed, and the level and maximum colours can come out as
// much the same grey: the maximum curve is dashed then, in the plot and in the legend, over
// its solid outline. Dash and gap in pixels; a dash of 0 is a solid line.
struct CurveDash {
    int dash = 0, gap = 0;
};
CurveDash SpectrumCurveDash(bool maximum, bool live);

// The plot inside an area: margins from the font height and the width of "+888".
struct SpectrumPlot {
    LiveRect Margins;  // left, top, right, bottom margins
    int Width = 0, Height = 0;  // of the plot
    double ChannelWidth = 0, BinWidth = 0;
    int Left() const { return Margins.left; }
    int Top() const { return Margins.top; }
};
SpectrumPlot ComputeSpectrumPlot(int areaWidth, int areaHeight, int fontHeight, int scaleTextWidth);

// x range of channel c's band.
int BandLeft(const SpectrumPlot& plot, int channel);
// y of a level in the plot.
int LevelY(const SpectrumPlot& plot, double level);
// Scale labels: the level of line j of divsY, the frequency in GHz of line k of divsX.
double ScaleLevel(int j, int divsY);
double ScaleGHz(int k, int divsX);

// Points of the current and maximum curves: every bin in scan mode, else three points per
// channel in use (map value neither free nor prohibited) at the largest level of its bins.
void SpectrumCurves(const SpectrumPlot& plot, bool scanMode, const uint8_t* map, const uint8_t* spectrum,
                    const uint8_t* maxSpectrum, std::vector<LivePoint>& current, std::vector<LivePoint>& maximum);

// Frequency, channel and bin at x pixels from the plot's left edge.
struct SpectrumPosition {
    double Hz = 0;
    int Channel = 0;
    int Bin = 0;
};
SpectrumPosition PositionAt(int x, int plotWidth);
// The status-bar readout of a position in area index's data.
std::string SpectrumReadout(const CVorlantaApp& app, const SpectrumPosition& pos, uint8_t mapValue, uint8_t level,
                            uint8_t maxLevel);
