// Conversions of decoded values (doubles that may be NaN or out of range) to integers. A C++
// conversion of NaN or of a value outside the target's range is undefined: these give 0 for
// NaN and the nearest end of the range otherwise.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

template <typename T>
T NavTruncTo(double v) {
    if (std::isnan(v)) return 0;
    const double t = std::trunc(v);
    if (t <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (t >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(t);
}

inline int NavToInt(double v) { return NavTruncTo<int32_t>(v); }
