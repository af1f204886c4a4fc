#include "platform/windowplacement.h"

#include "platform/bytes.h"

std::array<uint8_t, WindowPlacement::kSize> WindowPlacement::ToBytes() const {
    const int32_t fields[11] = {length, flags, showCmd, minX, minY, maxX, maxY, left, top, right, bottom};
    std::array<uint8_t, kSize> out{};
    for (size_t i = 0; i < 11; ++i) PutU32LE(out.data() + 4 * i, static_cast<uint32_t>(fields[i]));
    return out;
}

std::optional<WindowPlacement> WindowPlacement::FromBytes(const uint8_t* data, size_t size) {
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
