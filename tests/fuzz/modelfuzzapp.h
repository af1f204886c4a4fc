// The device types that the model-file target reads with, shared with the seed writer so
// that its seeds match them.
#pragma once

#include <cstdint>
#include <string>

#include "app/vorlantaapp.h"

// Three receiver rows (8, 16 and 24 servos) and one transmitter row; the data model set up
// in folder.
inline void SetUpModelFuzzTypes(CVorlantaApp& app, const std::string& folder) {
    const char* names[] = {"Rx A", "Rx B", "Rx C"};
    const uint16_t types[] = {0xC012, 0x2006, 0xF016};
    for (int i = 0; i < 3; ++i) {
        app.m_RxTypes[i].Valid = 1;
        app.m_RxTypes[i].Name = names[i];
        HardwareInfo& hw = app.m_RxTypes[i].Hardware;
        hw.DeviceType = types[i];
        hw.Channels = 16;
        hw.Servos = static_cast<uint8_t>(8 + 8 * i);
        hw.ChannelsPerServo = static_cast<uint8_t>(1 + i);
        hw.GyrosPerServo = 2;
        hw.ServoCurves = static_cast<uint16_t>(64 << i);
    }
    app.m_TxTypes[0].Valid = 1;
    app.m_TxTypes[0].Name = "Tx A";
    app.m_TxTypes[0].Hardware.DeviceType = 0xD013;
    app.InitDataModel(folder);
}
