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
#include "modelfuzzapp.h"
#include "setup/defaultsetup.h"
#include "setup/modelfile.h"
#include "setup/tokens.h"

namespace {

CVorlantaApp& App() {
    static CVorlantaApp* app = [] {
        auto* a = new CVorlantaApp;
        SetUpModelFuzzTypes(*a, FuzzFolder::Path().string());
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
