// A model file of another receiver than the one connected, for the tests of opening it there.
#pragma once

#include <string>

#include "app/vorlantaapp.h"
#include "setup/modelfile.h"

// The receiver with this serial tells it as 0x5555 in its dynamic data.
inline constexpr int64_t kOtherModelSerial = int64_t{0x5555} * 0x10001;
inline constexpr uint16_t kOtherModelFailSafeTimeout = 1500;
inline constexpr int16_t kOtherModelFailSafeValue5 = 777;

// Writes the program's receiver data as another receiver's model, with other settings; the
// program's data is left as it was, with no model open. True when the file was written.
inline bool WriteOtherReceiversModel(CVorlantaApp& app, const std::string& path) {
    const ProductionData production = app.m_RxProductionData;
    const DynamicData dynamic = app.m_RxDynamicData;
    const SetupData setup = app.m_RxSetupData;
    app.m_RxProductionData.Serial = kOtherModelSerial;
    app.m_RxDynamicData.RxSerial = 0x5555;
    app.m_RxDynamicData.FailSafeValues[5] = kOtherModelFailSafeValue5;
    app.m_RxSetupData.FailSafeTimeout = kOtherModelFailSafeTimeout;
    const bool written = WriteModelFile(app, path) == ModelFileStatus::Good;
    app.m_RxProductionData = production;
    app.m_RxDynamicData = dynamic;
    app.m_RxSetupData = setup;
    app.CloseModel();
    return written;
}
