// The stored placement of a window: eleven little-endian 32-bit values, 44 bytes, kept as a
// raw profile value ("WindowPos" and the like).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

constexpr int32_t SW_SHOWNORMAL = 1;
constexpr int32_t SW_SHOWMINIMIZED = 2;
constexpr int32_t SW_SHOWMAXIMIZED = 3;
constexpr int32_t WPF_RESTORETOMAXIMIZED = 2;

struct WindowPlacement {
    static constexpr size_t kSize = 44;

    int32_t length = kSize;
    int32_t flags = 0;
    int32_t showCmd = SW_SHOWNORMAL;
    int32_t minX = -1, minY = -1;  // iconic position: not used here
    int32_t maxX = -1, maxY = -1;
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // the restored (normal) frame

    std::array<uint8_t, kSize> ToBytes() const;
    // Only a value of exactly 44 bytes is a placement.
    static std::optional<WindowPlacement> FromBytes(const uint8_t* data, size_t size);

    bool operator==(const WindowPlacement&) const = default;
};

// A rectangle in screen pixels; right and bottom lie just outside it.
struct PlacementRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PlacementRect&) const = default;
};

// What a window restores of its stored placement.
struct FittedPlacement {
    PlacementRect frame;  // the normal frame
    bool maximized = false;
    bool operator==(const FittedPlacement&) const = default;
};

// The stored placement fitted to the screens there are now (their available rectangles, the
// primary first). A frame that cannot be a window (empty, inside out, an edge beyond what a
// window can span) is not used, nor is any without a screen. A frame that lies wholly on a
// screen is used as stored; any other is moved onto the screen it overlaps most (the primary
// when it overlaps none) and shrunk to that screen, never below the window's minimum size.
std::optional<FittedPlacement> FitPlacement(const WindowPlacement& stored, const std::vector<PlacementRect>& screens,
                                            int32_t minWidth = 0, int32_t minHeight = 0);
