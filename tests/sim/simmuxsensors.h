// A MUX sensor board for the simulated boards: type 0x300A with its 13 sensor ports in use
// and three digital outputs, and the value lists such a board sends.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "simmux.h"
#include "simrecords.h"

namespace sim {

// Makes board a sensor board: its ports in table order, each logged at 50/s; output 1 on
// mode 1 watching the supply voltage, output 2 off, output 3 on mode 0; a name and an RPM
// divider of 2.
void MakeSensorBoard(MuxBoard& board);

// A value list of board index: each value's MEASID carries the board's instance.
std::vector<uint8_t> BoardValueList(uint8_t index, std::initializer_list<ListValue> values);

}  // namespace sim
