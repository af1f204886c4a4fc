// CRC-16/KERMIT (reflected polynomial 0x8408, initial value 0, no final XOR), shared by
// model files, MUX blocks and files, log records and voice data.
#pragma once

#include <cstdint>

uint16_t CalcCrc16(const uint8_t* data, uint32_t length);

// Stores the CRC of the first length - 2 bytes little-endian in the last two bytes and
// returns it. CalcCrc16 over the whole buffer then gives 0.
uint16_t AppendCrc16(uint8_t* buffer, uint32_t length);
