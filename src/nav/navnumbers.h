// Conversions of decoded values (doubles that may be NaN or out of range) to integers. A C++
// conversion of NaN or of a value outside the target's range is undefined: these give 0 for
// NaN and the nearest end of the range otherwise. NavTruncTo cuts toward zero, NavRoundTo
// takes the nearest integer (halves away from zero).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

template <typename T>
T NavClampTo(double whole) {
    if (std::isnan(whole)) return 0;
    if (whole <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (whole >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(whole);
}

template <typename T>
T NavTruncTo(double v) {
    return NavClampTo<T>(std::trunc(v));
}

template <typename T>
T NavRoundTo(double v) {
    return NavClampTo<T>(std::round(v));
}

inline int NavToInt(double v) { return NavTruncTo<int32_t>(v); }
