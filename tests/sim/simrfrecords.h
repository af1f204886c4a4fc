// Records of the transmitter's RF view and the packed value arrays of the live views. Send
// them with Device::SendFrame(kTx, code, bytes.data(), bytes.size()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace sim {

// 12-bit values packed two to three bytes (servo, channel and gyro arrays), zero-padded to
// bytes (24 by default: sixteen values).
std::vector<uint8_t> Packed12(std::initializer_list<int> values, size_t bytes = 24);

// A spectrum record of one radio path: 0x1001 / 0x1002 (current, path 1 / 2), 0x1003 / 0x1004
// (maximum): 255 bins, each a level in half dB from −72 dBm, signed; bins not given are 128.
std::vector<uint8_t> BuildSpectrumRecord(const std::vector<uint8_t>& bins);
// The same byte in every bin.
std::vector<uint8_t> FlatSpectrumRecord(uint8_t level);
// A channel-map record (0x1005): 85 entries, 0 free, 1..5 in use, 255 prohibited.
std::vector<uint8_t> BuildChannelMapRecord(const std::vector<uint8_t>& channels);

}  // namespace sim
