/*
 * Holds the big display's rules, which need no display. ReadReadoutValue copies a MEASID's bytes
 * out of the measurement table and judges whether they are valid. MinMaxTracker::Update keeps the
 * extremes by comparing raw bytes in a type taken from the MEASID's low four bits.
 * ComputeReadoutRects splits a readout by the style's percentages, and FitFontHeight searches for
 * a font height through a measuring callback.
 */
#include "pages/device/bigdisplayview.h"

#include <algorithm>
#include <cstring>

#include "setup/measvalues.h"

namespace {

// memcpy reads bytes at any alignment without breaking aliasing rules.
template <typename T>
T Read(const uint8_t* bytes) {
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

// -1, 0, 1 as a compares with b in type t (0..5).
template <typename T>
int Compare(const uint8_t* a, const uint8_t* b) {
    const T x = Read<T>(a), y = Read<T>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Types 0 to 5 are signed and unsigned 8, 16 and 32 bits, in that order; any other type is
// compared as unsigned 32-bit.
int CompareAsType(unsigned type, const uint8_t* a, const uint8_t* b) {
    switch (type) {
        case 0: return Compare<int8_t>(a, b);
        case 1: return Compare<uint8_t>(a, b);
        case 2: return Compare<int16_t>(a, b);
        case 3: return Compare<uint16_t>(a, b);
        case 4: return Compare<int32_t>(a, b);
        default: return Compare<uint32_t>(a, b);
    }
}

}  // namespace

bool HasReadoutStorage(const MeasValueTable& table, uint32_t measId) {
    return measId <= 0xFFFF && table.Row(static_cast<uint16_t>(measId))->Value != nullptr;
}

ReadoutValue ReadReadoutValue(const MeasValueTable& table, uint32_t measId) {
    ReadoutValue v;
    if (!HasReadoutStorage(table, measId)) return v;
    const uint16_t id = static_cast<uint16_t>(measId);
    const MeasValueRow* row = table.Row(id);
    // Only the type's size is copied, capped at kReadoutValueBytes, and the rest of Bytes stays
    // zero.
    const size_t size = std::min(MeasTypeSize(id), kReadoutValueBytes);
    std::memcpy(v.Bytes, row->Value, size);
    uint8_t noValue[kReadoutValueBytes] = {};
    FillMeasNoValue(id, noValue);
    // A present value that equals the type's no-value pattern over those bytes counts as invalid.
    v.Valid = row->Present && std::memcmp(v.Bytes, noValue, size) != 0;
    v.Received = row->Received != 0;
    return v;
}

void MinMaxTracker::Update(uint32_t measId, const ReadoutValue& value) {
    // The extremes are those of the sender's present connection.
    if (!value.Received) m_bReset = true;
    if (!value.Valid) return;
    const unsigned type = measId & 0xF;
    // Types above 5 have no comparison here, so each valid value replaces both extremes.
    if (m_bReset || type > 5) {
        std::memcpy(m_Min, value.Bytes, sizeof m_Min);
        std::memcpy(m_Max, value.Bytes, sizeof m_Max);
        m_bReset = false;
        return;
    }
    if (CompareAsType(type, value.Bytes, m_Min) < 0) std::memcpy(m_Min, value.Bytes, sizeof m_Min);
    if (CompareAsType(type, value.Bytes, m_Max) > 0) std::memcpy(m_Max, value.Bytes, sizeof m_Max);
}

ReadoutRects ComputeReadoutRects(const LiveRect& c, const int32_t* style, bool fitting) {
    const int W = c.Width(), H = c.Height();
    // Percentages are truncated: with H 55 and a title share of 30, part gives 16.
    auto part = [](int extent, int percent) { return static_cast<int>(extent * double(percent) / 100.0); };
    ReadoutRects r;
    r.Title = {c.left, c.top, c.right, c.top + part(H, style[BIG_SIZE_TITLEHEIGHT])};
    r.X = c.right - part(W, style[BIG_SIZE_MINMAXWIDTH]);
    // Example: with W 300 and a min/max share of 30, X is right minus 90, and the value text ends
    // there unless fitting is set.
    r.Text = {c.left, r.Title.bottom, fitting ? c.right : r.X, c.bottom};
    // The column splits the text area's height in two. With a text height of 39, hh is 19, so the
    // minimum half is 19 high and the maximum half gets the remaining 20.
    const int hh = r.Text.Height() / 2;
    const int titleH = part(hh, style[BIG_SIZE_MINMAXTITLEHEIGHT]);
    r.MinTitle = {r.X, r.Text.top, c.right, r.Text.top + titleH};
    r.Min = {r.X, r.MinTitle.bottom, c.right, r.Text.top + hh};
    r.MaxTitle = {r.X, r.Min.bottom, c.right, r.Min.bottom + titleH};
    r.Max = {r.X, r.MaxTitle.bottom, c.right, c.bottom};
    return r;
}

int FitFontHeight(const MeasureText& measure, const LiveRect& rect) {
    // Text grows with the font: the first height that reaches the rectangle is found by
    // halving, in a handful of measurements rather than one per pixel.
    const int limit = rect.Height();
    if (limit <= 0) return 0;
    auto reaches = [&](int h) {
        const TextSize s = measure(h);
        return s.cy >= rect.Height() || s.cx >= rect.Width();
    };
    // A text that does not reach the rectangle even at the full height gets the full height.
    if (!reaches(limit)) return limit;
    int lo = 1, hi = limit;  // the first height that reaches lies in [lo, hi]
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (reaches(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    // Example: with limit 20 and a text that first reaches at height 14, the search ends with lo
    // 14 and returns 13. A text that reaches already at height 1 returns 0.
    return lo - 1;
}
