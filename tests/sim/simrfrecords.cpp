/*
 * Builds the RF byte records. Packed12 packs 12-bit values high nibble first, two values into
 * three bytes. The spectrum and channel-map records have a fixed size, start filled with a default
 * and are overwritten from the front with what is given; input past the record's size is dropped.
 */
#include "simrfrecords.h"

#include <algorithm>

namespace sim {

std::vector<uint8_t> Packed12(std::initializer_list<int> values, size_t bytes) {
    // At least bytes, and enough for all values: three values need (9 + 1) / 2 = 5 bytes.
    std::vector<uint8_t> out(std::max(bytes, (values.size() * 3 + 1) / 2), 0);
    unsigned k = 0;
    for (int v : values) {
        // Only the low 12 bits count, so -1 is packed as 0xFFF.
        const unsigned u = static_cast<unsigned>(v) & 0xFFF;
        uint8_t* p = out.data() + (3 * k) / 2;
        // Even values start on a byte and put their low nibble in the high half of the next byte;
        // odd values fill that byte's low half and the following byte. {0xABC, 0x123} packs as
        // 0xAB, 0xC1, 0x23.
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

std::vector<uint8_t> BuildSpectrumRecord(const std::vector<uint8_t>& bins) {
    std::vector<uint8_t> out(255, 128);
    std::copy_n(bins.begin(), std::min<size_t>(bins.size(), 255), out.begin());
    return out;
}

std::vector<uint8_t> FlatSpectrumRecord(uint8_t level) { return std::vector<uint8_t>(255, level); }

std::vector<uint8_t> BuildChannelMapRecord(const std::vector<uint8_t>& channels) {
    std::vector<uint8_t> out(85, 255);
    std::copy_n(channels.begin(), std::min<size_t>(channels.size(), 85), out.begin());
    return out;
}

}  // namespace sim
