// Model files: whatever the bytes, reading gives a status and leaves the model as documented:
// a failed read leaves no model open and the working copies untouched; a good read can be
// written and read back to the same tokens.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/vorlantaapp.h"
#include "fuzzfolder.h"
#include "setup/defaultsetup.h"
#include "setup/modelfile.h"
#include "setup/tokens.h"

namespace {

CVorlantaApp& App() {
    static CVorlantaApp* app = [] {
        auto* a = new CVorlantaApp;
        const char* names[] = {"Rx A", "Rx B", "Rx C"};
        const uint16_t types[] = {0xC012, 0x2006, 0xF016};
        for (int i = 0; i < 3; ++i) {
            a->m_RxTypes[i].Valid = 1;
            a->m_RxTypes[i].Name = names[i];
            HardwareInfo& hw = a->m_RxTypes[i].Hardware;
            hw.DeviceType = types[i];
            hw.Channels = 16;
            hw.Servos = static_cast<uint8_t>(8 + 8 * i);
            hw.ChannelsPerServo = static_cast<uint8_t>(1 + i);
            hw.GyrosPerServo = 2;
            hw.ServoCurves = static_cast<uint16_t>(64 << i);
        }
        a->m_TxTypes[0].Valid = 1;
        a->m_TxTypes[0].Name = "Tx A";
        a->m_TxTypes[0].Hardware.DeviceType = 0xD013;
        a->InitDataModel(FuzzFolder::Path().string());
        return a;
    }();
    return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CVorlantaApp& app = App();
    static const std::string path = FuzzFolder::File("model.kst"), again = FuzzFolder::File("again.kst");
    if (!FuzzFolder::Write(path, data, size)) return 0;
    // With and without a connected receiver: its type must then match the file's.
    app.m_bRxConnected = size % 3 == 0;
    const auto working = std::make_unique<SetupData>(app.m_RxSetupData);
    const DynamicData dynamic = app.m_RxDynamicData;

    const ModelFileStatus status = ReadModelFile(app, path, true);
    if (status != ModelFileStatus::Good) {
        if (app.m_bModelOpen || std::memcmp(working.get(), &app.m_RxSetupData, sizeof(SetupData)) != 0 ||
            std::memcmp(&dynamic, &app.m_RxDynamicData, sizeof dynamic) != 0)
            __builtin_trap();
        return 0;
    }
    if (!app.m_bModelOpen) __builtin_trap();
    const auto read = std::make_unique<SetupData>(app.m_RxSetupData);
    if (WriteModelFile(app, again) != ModelFileStatus::Good) return 0;
    app.m_bRxConnected = 0;
    if (ReadModelFile(app, again, true) != ModelFileStatus::Good ||
        !CompareSetupImages(app.m_RxHardwareInfo, app.m_RxSetupData, *read, SetupRole::Receiver))
        __builtin_trap();
    return 0;
}
