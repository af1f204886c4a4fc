// Column widths read back from the profile, and fitted to a list. A stored width is only ever
// one the user dragged, but the profile can hold anything: a column of 0 pixels (or a negative
// one) leaves no heading edge to drag it back by, and one of millions leaves the list without
// its other columns.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr int kMinStoredColumnWidth = 16;
constexpr int kMaxStoredColumnWidth = 2048;

// A stored width (the 32-bit word as written, or a width computed from one) as a list takes it.
constexpr int StoredColumnWidth(int64_t stored, int most = kMaxStoredColumnWidth) {
    return static_cast<int>(std::clamp<int64_t>(stored, kMinStoredColumnWidth, std::max(most, kMinStoredColumnWidth)));
}

// The widths of a list's columns in `room` pixels. Every column but `shrinking` gets the width
// its heading and cells need; `shrinking` (a column of names the user gave) takes what is left
// up to its own need, never less than `least`, and is cut where that is less. Room still over
// brings each column back toward its preferred width (stored, dragged or default), left to
// right, so that a list as wide as its columns never needs a horizontal scroll bar.
inline std::vector<int> FitColumnWidths(std::span<const int> needed, std::span<const int> preferred, int room,
                                        size_t shrinking, int least) {
    std::vector<int> widths(needed.begin(), needed.end());
    int others = 0;
    for (size_t c = 0; c < widths.size(); ++c)
        if (c != shrinking) others += widths[c];
    if (shrinking < widths.size())
        widths[shrinking] = std::max(std::min(needed[shrinking], room - others), std::min(least, needed[shrinking]));
    int left = room - others - (shrinking < widths.size() ? widths[shrinking] : 0);
    for (size_t c = 0; c < widths.size() && c < preferred.size() && left > 0; ++c) {
        const int grow = std::clamp(preferred[c] - widths[c], 0, left);
        widths[c] += grow;
        left -= grow;
    }
    return widths;
}
