// Helpers of the live views' tests: packed 12-bit value arrays and a test data model.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "app/testapp.h"

// Values packed two to three bytes, as the devices send servo, channel and gyro arrays.
inline std::vector<uint8_t> Packed12(std::initializer_list<int> values, size_t bytes) {
    std::vector<uint8_t> out(bytes, 0);
    unsigned k = 0;
    for (int v : values) {
        const unsigned u = static_cast<unsigned>(v) & 0xFFF;
        uint8_t* p = out.data() + (3 * k) / 2;
        if (k % 2 == 0) {
            p[0] = static_cast<uint8_t>(u >> 4);
            p[1] = static_cast<uint8_t>((p[1] & 0x0F) | ((u & 0x0F) << 4));
        } else {
            p[0] = static_cast<uint8_t>((p[0] & 0xF0) | (u >> 8));
            p[1] = static_cast<uint8_t>(u & 0xFF);
        }
        ++k;
    }
    return out;
}

inline MeasValueTable::OptionIntFn NoMeasOptions() {
    return [](const std::string&, int&) { return false; };
}
