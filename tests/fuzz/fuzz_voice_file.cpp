// Voice files: whatever the bytes, the pool loads them or refuses them, and playing every
// phrase, beep, action and number reads nothing outside the image.
#include <cstddef>
#include <cstdint>

#include "voice/voicepool.h"
#include "voicefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CountingSink sink;
    SetVoiceSink(&sink);
    static CVoicePool pool;
    if (!pool.Load(data, size)) return 0;
    const uint32_t phrases = pool.PhraseCount(), actions = pool.VoiceActionCount();
    for (uint32_t i = 0; i < phrases && i < 64; ++i) pool.PlayVoiceSample(pool.PhraseId(i));
    for (uint32_t i = 0; i < actions && i < 64; ++i) {
        pool.SayValue(pool.VoiceActionId(i), 0x80000000u);
        pool.SayValue(pool.VoiceActionId(i), 123);
    }
    const uint16_t numbers[] = {0x4000, 0x4013, 0x4022, 4096, 4098, 63};
    pool.PlayVoiceSequence(numbers, 6, -12345);
    return 0;
}
