// The generator's sound files: whatever the bytes, building from them fails with a message or
// gives an image that holds their samples and that the pool loads and plays.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzfolder.h"
#include "voice/voicedata.h"
#include "voice/voicepool.h"
#include "voicefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzFolder::File("sound.wav");
    if (!FuzzFolder::Write(path, data, size)) return 0;
    VoiceSettings settings;
    for (int16_t id : {1, 2}) settings.phrases.push_back({id, path, "sound"});
    settings.actions.push_back({7, 0, 0, kVoiceNoFormula, {1, 2, 1}, "action"});
    CountingMessages messages;
    std::vector<uint8_t> image;
    const uint32_t total = BuildVoiceData(settings, image, messages);
    if (total == 0) {
        if (messages.count == 0 || !image.empty()) __builtin_trap();
        return 0;
    }
    static CountingSink sink;
    SetVoiceSink(&sink);
    static CVoicePool pool;
    if (total != image.size() || size < 44 || !pool.Load(image.data(), image.size()))
        __builtin_trap();
    pool.PlayVoiceSample(1);
    pool.SayValue(7, 42);
    return 0;
}
