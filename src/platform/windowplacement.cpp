/*
 * Serialises a window placement as eleven little-endian 32-bit fields and fits a stored placement
 * back onto the current screens. ToBytes and FromBytes share one field order: length, flags,
 * showCmd, the minimised and maximised positions, then the normal frame. FitPlacement validates
 * the frame and keeps it unchanged when some screen contains it. Otherwise FitSpan shrinks and
 * moves it, one axis at a time, onto the screen it overlaps most. Sums and products are widened to
 * 64 bits so that edges near the limits do not overflow.
 */
#include "platform/windowplacement.h"

#include "platform/bytes.h"

#include <algorithm>

std::array<uint8_t, WindowPlacement::kSize> WindowPlacement::ToBytes() const {
    const int32_t fields[11] = {length, flags, showCmd, minX, minY, maxX, maxY, left, top, right, bottom};
    std::array<uint8_t, kSize> out{};
    // Negative fields are stored as their two's-complement pattern, so -1 becomes FF FF FF FF.
    for (size_t i = 0; i < 11; ++i) PutU32LE(out.data() + 4 * i, static_cast<uint32_t>(fields[i]));
    return out;
}

std::optional<WindowPlacement> WindowPlacement::FromBytes(const uint8_t* data, size_t size) {
    // The stored length field is taken as it stands and is not compared with kSize.
    if (size != kSize || !data) return std::nullopt;
    int32_t f[11];
    for (size_t i = 0; i < 11; ++i) f[i] = static_cast<int32_t>(GetU32LE(data + 4 * i));
    WindowPlacement p;
    p.length = f[0];
    p.flags = f[1];
    p.showCmd = f[2];
    p.minX = f[3];
    p.minY = f[4];
    p.maxX = f[5];
    p.maxY = f[6];
    p.left = f[7];
    p.top = f[8];
    p.right = f[9];
    p.bottom = f[10];
    return p;
}

namespace {

// The widest a window can be on any platform we run on.
constexpr int64_t kMaxWindowEdge = 16777215;

int64_t Overlap(const PlacementRect& a, const PlacementRect& b) {
    // A negative or zero width or height means the rectangles do not meet. Because right and
    // bottom are exclusive, rectangles that only touch overlap by 0.
    const int64_t w = std::min<int64_t>(a.right, b.right) - std::max<int64_t>(a.left, b.left);
    const int64_t h = std::min<int64_t>(a.bottom, b.bottom) - std::max<int64_t>(a.top, b.top);
    // The product is 64-bit because an overlap of 40000 by 60000 pixels already exceeds the range
    // of int32.
    return w > 0 && h > 0 ? w * h : 0;
}

bool Contains(const PlacementRect& outer, const PlacementRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// One axis of the frame: no longer than the screen (but at least the minimum), then inside it.
void FitSpan(int32_t& low, int32_t& high, int32_t screenLow, int32_t screenHigh, int32_t minimum) {
    const int64_t screen = int64_t(screenHigh) - screenLow;
    const int64_t length = std::max<int64_t>(std::min<int64_t>(int64_t(high) - low, screen), minimum);
    // For example, screen 0..1920 and frame 1800..2600 (length 800) give start = clamp(1800, 0,
    // 1120) = 1120, so the frame becomes 1120..1920. A frame 0..3000 is cut to length 1920 and
    // starts at 0. A minimum longer than the screen starts the frame at the screen's low edge and
    // lets it overhang.
    const int64_t start = std::clamp<int64_t>(low, screenLow, std::max<int64_t>(screenLow, screenHigh - length));
    low = int32_t(start);
    high = int32_t(start + length);
}

}  // namespace

std::optional<FittedPlacement> FitPlacement(const WindowPlacement& stored, const std::vector<PlacementRect>& screens,
                                            int32_t minWidth, int32_t minHeight) {
    const PlacementRect frame{stored.left, stored.top, stored.right, stored.bottom};
    for (int32_t edge : {frame.left, frame.top, frame.right, frame.bottom})
        if (edge < -kMaxWindowEdge || edge > kMaxWindowEdge) return std::nullopt;
    if (frame.right <= frame.left || frame.bottom <= frame.top || screens.empty()) return std::nullopt;

    FittedPlacement fitted;
    // A window closed while minimised comes back as it was before (not minimised).
    fitted.maximized = stored.showCmd == SW_SHOWMAXIMIZED ||
                       (stored.showCmd == SW_SHOWMINIMIZED && (stored.flags & WPF_RESTORETOMAXIMIZED));
    fitted.frame = frame;
    // The first screen is kept when no screen overlaps at all, because most starts at 0 and only a
    // larger overlap replaces it. On a tie, the earlier screen wins.
    const PlacementRect* target = &screens.front();
    int64_t most = 0;
    for (const PlacementRect& screen : screens) {
        // A frame wholly inside any screen is returned as stored, without fitting.
        if (Contains(screen, frame)) return fitted;
        if (const int64_t overlap = Overlap(screen, frame); overlap > most) {
            most = overlap;
            target = &screen;
        }
    }
    // Negative minimums count as zero.
    FitSpan(fitted.frame.left, fitted.frame.right, target->left, target->right, std::max(minWidth, 0));
    FitSpan(fitted.frame.top, fitted.frame.bottom, target->top, target->bottom, std::max(minHeight, 0));
    return fitted;
}
