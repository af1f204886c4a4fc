// Column widths read back from the profile. A stored width is only ever one the user dragged,
// but the profile can hold anything: a column of 0 pixels (or a negative one) leaves no heading
// edge to drag it back by, and one of millions leaves the list without its other columns.
#pragma once

#include <algorithm>
#include <cstdint>

constexpr int kMinStoredColumnWidth = 16;
constexpr int kMaxStoredColumnWidth = 2048;

// A stored width (the 32-bit word as written, or a width computed from one) as a list takes it.
constexpr int StoredColumnWidth(int64_t stored, int most = kMaxStoredColumnWidth) {
    return static_cast<int>(std::clamp<int64_t>(stored, kMinStoredColumnWidth, std::max(most, kMinStoredColumnWidth)));
}
