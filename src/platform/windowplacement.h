// The stored placement of a window: eleven little-endian 32-bit values, 44 bytes, kept as a
// raw profile value ("WindowPos" and the like).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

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
