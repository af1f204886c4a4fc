// The big display's rules without a display: which value a readout shows and whether it is
// valid, its minimum and maximum, the rectangles of a readout and the search for a font that
// fits a text (the page measures through a callback).
#pragma once

#include <cstdint>
#include <functional>

#include "pages/device/liverect.h"

class MeasValueTable;

constexpr int kBigDisplayReadouts = 3;
constexpr int kBigDisplayFirstId = 16384;
constexpr uint32_t kBigDisplayDefaultIds[kBigDisplayReadouts] = {0xE905, 0xEE00, 0xFE03};
constexpr unsigned kBigDisplayRepaintMs = 40;
constexpr size_t kReadoutValueBytes = 24;

// Elements of CVorlantaApp::m_BigDisplayStyle, in the order of kBigDisplayStyleKeys.
enum BigDisplayStyleIndex {
    BIG_SIZE_TITLEHEIGHT,
    BIG_SIZE_MINMAXWIDTH,
    BIG_SIZE_MINMAXTITLEHEIGHT,
    BIG_COLORS_BACKGROUND,
    BIG_COLORS_BACKGROUNDDIS,
    BIG_COLORS_TEXT,
    BIG_COLORS_TEXTDIS,
    BIG_COLORS_TITLEBG,
    BIG_COLORS_TITLETEXT,
    BIG_WIDTH_MINMAXDIVIDER,
    BIG_COLORS_MINMAXDIVIDER,
};

// The value of a MEASID as a readout sees it: a copy of the type's bytes (the rest zero) and
// whether it is valid (present and not the type's no-value pattern). A MEASID above 0xFFFF or
// one whose row has no storage is never valid.
struct ReadoutValue {
    bool Valid = false;
    bool Received = false;  // a value of the sender's present connection came (MeasValueRow::Received)
    uint8_t Bytes[kReadoutValueBytes] = {};
};
ReadoutValue ReadReadoutValue(const MeasValueTable& table, uint32_t measId);
// A MEASID that names a row with storage.
bool HasReadoutStorage(const MeasValueTable& table, uint32_t measId);

// Smallest and largest valid value since the last reset and the start of the sender's
// connection, in the value's own type.
class MinMaxTracker {
public:
    // An invalid value leaves everything as it is.
    void Update(uint32_t measId, const ReadoutValue& value);
    void Reset() { m_bReset = true; }
    bool IsReset() const { return m_bReset; }
    const uint8_t* Min() const { return m_Min; }
    const uint8_t* Max() const { return m_Max; }

private:
    bool m_bReset = true;
    uint8_t m_Min[kReadoutValueBytes] = {};
    uint8_t m_Max[kReadoutValueBytes] = {};
};

struct ReadoutRects {
    LiveRect Title, Text, MinTitle, Min, MaxTitle, Max;
    int X = 0;  // left edge of the minimum/maximum column
};
// fitting: the value's rectangle spans the whole width, as when the fonts are fitted.
ReadoutRects ComputeReadoutRects(const LiveRect& client, const int32_t* style, bool fitting);

// Size of a text in a font of a pixel height.
struct TextSize {
    int cx = 0, cy = 0;
};
using MeasureText = std::function<TextSize(int height)>;
// The largest height whose text stays smaller than the rectangle in both directions: the
// first height that reaches either side, less one (0: the default height). A text that
// measures nothing stops at the rectangle's height.
int FitFontHeight(const MeasureText& measure, const LiveRect& rect);
// True when the text in a font is as tall or as wide as the rectangle, or more.
inline bool TextOverflows(const TextSize& size, const LiveRect& rect) {
    return size.cy > rect.Height() || size.cx > rect.Width();
}
