/*
 * Turns the receiver's spectrum and channel-map bytes into plot geometry and text without drawing
 * anything. ComputeSpectrumPlot fixes the margins and the pixel width of each channel and bin.
 * BandLeft, LevelY and SpectrumCurves use that plot to place bands and curve points. PositionAt
 * maps a mouse x back to frequency, channel and bin for SpectrumReadout, and the plot value is the
 * only state these calls share.
 */
#include "pages/device/rfusageview.h"

#include <algorithm>
#include <cmath>

#include "app/vorlantaapp.h"
#include "platform/contrast.h"
#include "platform/format.h"

SpectrumPlot ComputeSpectrumPlot(int areaWidth, int areaHeight, int fontHeight, int scaleTextWidth) {
    SpectrumPlot p;
    // With fontHeight 16 and scaleTextWidth 40 in an 800×600 area, the margins are left 56, top
    // and right 8, bottom 32. That leaves a 736×560 plot with channels about 8.98 and bins about
    // 2.98 pixels wide.
    p.Margins.right = p.Margins.top = fontHeight / 2;
    p.Margins.bottom = 2 * fontHeight;
    p.Margins.left = fontHeight + scaleTextWidth;
    p.Height = areaHeight - p.Margins.top - p.Margins.bottom;
    p.Width = areaWidth - p.Margins.left - p.Margins.right;
    p.ChannelWidth = p.Width / double(kUsedChannels);
    p.BinWidth = p.Width / double(kUsedBins);
    return p;
}

uint32_t SpectrumCurveOutline(uint32_t curve) { return ReadableTextColour(curve); }

double SpectrumCurveContrast(uint32_t curve, uint32_t band) {
    return std::max(ContrastRatio(curve, band), ContrastRatio(SpectrumCurveOutline(curve), band));
}

CurveDash SpectrumCurveDash(bool maximum, bool live) {
    // Short enough that a legend sample of 12 pixels shows two dashes with a gap between.
    if (maximum && !live) return {4, 3};
    return {};
}

int BandLeft(const SpectrumPlot& p, int c) { return static_cast<int>(c * p.ChannelWidth + p.Left()); }

int LevelY(const SpectrumPlot& p, double level) {
    const double range = kScaleTopDbm - kScaleBottomDbm;
    // Linear over the 130 dB scale with no clamping: −70 dBm in a plot 560 high with top 8 gives 8
    // + 560 − 280 = 288, and levels outside −135..−5 fall outside the plot.
    return p.Top() + p.Height - static_cast<int>(p.Height * (level - kScaleBottomDbm) / range);
}

double ScaleLevel(int j, int divsY) { return kScaleTopDbm - j * (kScaleTopDbm - kScaleBottomDbm) / Divisions(divsY); }

double ScaleGHz(int k, int divsX) { return (k * kBandWidthHz / Divisions(divsX) + kBandStartHz) / 1e9; }

void SpectrumCurves(const SpectrumPlot& p, bool scanMode, const uint8_t* map, const uint8_t* spectrum,
                    const uint8_t* maxSpectrum, std::vector<LivePoint>& current, std::vector<LivePoint>& maximum) {
    current.clear();
    maximum.clear();
    if (scanMode) {
        for (int b = 0; b < kUsedBins; ++b) {
            const int x = static_cast<int>(p.Left() + p.BinWidth / 2 + b * p.BinWidth);
            current.push_back({x, LevelY(p, SpectrumLevel(spectrum[b]))});
            maximum.push_back({x, LevelY(p, SpectrumLevel(maxSpectrum[b]))});
        }
        return;
    }
    for (int c = 0; c < kUsedChannels; ++c) {
        if (map[c] == kChannelFree || map[c] == kChannelProhibited) continue;
        // Channel c takes the loudest of bins 3c..3c+2. The −1e9 starts are always replaced,
        // because the loop runs three times.
        double lc = -1e9, lm = -1e9;
        for (int b = 3 * c; b < 3 * c + 3; ++b) {
            lc = std::max(lc, SpectrumLevel(spectrum[b]));
            lm = std::max(lm, SpectrumLevel(maxSpectrum[b]));
        }
        const int x0 = BandLeft(p, c);
        const int x1 = static_cast<int>(c * p.ChannelWidth + std::trunc(p.Left() + p.ChannelWidth));
        // Each channel adds its left edge twice and its right edge once, all three at the
        // channel's level.
        for (int x : {x0, x0, x1}) {
            current.push_back({x, LevelY(p, lc)});
            maximum.push_back({x, LevelY(p, lm)});
        }
    }
}

SpectrumPosition PositionAt(int x, int plotWidth) {
    SpectrumPosition pos;
    pos.Hz = plotWidth > 0 ? x * kBandWidthHz / plotWidth + kBandStartHz : kBandStartHz;
    // With x at half of plotWidth, Hz is the band start plus half the band width, the channel is
    // 41 and the bin is 123 (123.5 truncated). A plotWidth of 0 or less gives the band start.
    pos.Channel = static_cast<int>((pos.Hz - kBandStartHz) * kUsedChannels / kBandWidthHz);
    pos.Bin = static_cast<int>((pos.Hz - kBandStartHz) * kUsedBins / kBandWidthHz);
    // The bytes behind the last used channel and bin are the most a position may name.
    pos.Channel = std::clamp(pos.Channel, 0, kMapEntries - 1);
    pos.Bin = std::clamp(pos.Bin, 0, kSpectrumBins - 1);
    return pos;
}

std::string SpectrumReadout(const CVorlantaApp& app, const SpectrumPosition& pos, uint8_t mapValue, uint8_t level,
                            uint8_t maxLevel) {
    std::string text = Format("%s:%8.2f MHz", app.Phrase(70100), pos.Hz / 1e6);
    text += Format(" %s: %3d", app.Phrase(70101), pos.Channel);
    // Free and prohibited channels show the frequency, the channel and one phrase, with no map
    // value and no levels.
    if (mapValue == kChannelFree || mapValue == kChannelProhibited) {
        text += Format(" %s", app.Phrase(70102));
    } else {
        text += Format(" %s: %1d", app.Phrase(70103), int(mapValue));
        text += Format(" %s: %+6.1f dBm", app.Phrase(70104), SpectrumLevel(level));
        text += Format(" %s: %+6.1f dBm", app.Phrase(70105), SpectrumLevel(maxLevel));
    }
    return text;
}
