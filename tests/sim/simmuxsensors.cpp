/*
 * Fills a MuxBoard with one fixed sensor-board setup: the hardware identity with its checksum, the
 * port table, value options, three digital-output records and a UTF-16 name. BoardValueList builds
 * the value lists such a board sends, with each MEASID tagged by the board's instance.
 */
#include "simmuxsensors.h"

#include <cstring>
#include <string>

#include "setup/crc16.h"

namespace sim {

void MakeSensorBoard(MuxBoard& board) {
    board.Hardware.DeviceType = 0x300A;
    board.Hardware.DigitalOutputs = 3;
    // Both hardware fields are set before AppendCrc16 is given the block.
    AppendCrc16(reinterpret_cast<uint8_t*>(&board.Hardware), sizeof board.Hardware);
    SetupData& s = board.Setup;
    static const uint16_t kPorts[13] = {0x5003, 0x5103, 0x5203, 0x5303, 0x5403, 0x5C03, 0x6403,
                                        0x6C03, 0x7403, 0x7C01, 0x7D01, 0x7E02, 0xEB0C};
    s.MuxSensorList.Count = 13;
    for (int k = 0; k < 13; ++k) {
        s.MuxSensorList.Entry[k].MeasId = kPorts[k];
        s.MuxSensorList.Entry[k].Option = 0x00;
    }
    s.ValueOption_5203 = 0x11;
    s.ValueOption_7E02 = 0x0C;
    s.RPMDivide = 2;
    const uint8_t modes[3] = {1, 0xFF, 0};
    const uint16_t ids[3] = {0x5003, 0x5003, 0x5103};
    for (int k = 0; k < 3; ++k) {
        MuxDigitalOutRecord& out = s.MuxDigitalOut[k];
        out.Function = modes[k];
        out.MeasId = ids[k];
        out.Selection = static_cast<uint8_t>(k);
        std::memset(out.Parameters, 0, sizeof out.Parameters);
        // Read low byte first, 0x94 and 0x11 make 0x1194, which is 4500.
        out.Parameters[0] = 0x94;  // 4500 mV
        out.Parameters[1] = 0x11;
    }
    char16_t name[64] = {};
    const std::string text = "Sensor board";
    // Each ASCII byte is widened to one UTF-16 unit; the rest of name stays zero and is copied
    // with it.
    for (size_t i = 0; i < text.size(); ++i) name[i] = static_cast<char16_t>(text[i]);
    std::memcpy(s.DevName, name, sizeof name);
}

std::vector<uint8_t> BoardValueList(uint8_t index, std::initializer_list<ListValue> values) {
    std::vector<ListValue> list(values);
    // Bits 4 to 7 of each MEASID take the low nibble of index, so 0x5003 on board 2 becomes 0x5023
    // and an index above 15 keeps only its low four bits.
    for (ListValue& v : list) v.Id = static_cast<uint16_t>((v.Id & 0xFF0F) | (index & 0xF) << 4);
    return BuildValueList(list);
}

}  // namespace sim
