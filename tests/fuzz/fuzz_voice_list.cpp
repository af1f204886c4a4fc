// The generator's phrase list: whatever the bytes, reading gives a model within its limits or
// a refusal, and a model whose sound files are sound builds an image that the pool loads and
// that the header text describes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzfolder.h"
#include "voice/voicedata.h"
#include "voice/voicelist.h"
#include "voice/voicepool.h"
#include "voicefuzz.h"

namespace {
// A sound file the phrases can all point at: 8-bit mono PCM, 16 samples.
std::string SoundFile() {
    std::vector<uint8_t> wav(44 + 16, 0x80);
    const auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav[at + i] = uint8_t(v >> (8 * i));
    };
    const auto tag = [&](size_t at, const char* t) { std::copy(t, t + 4, wav.begin() + at); };
    tag(0, "RIFF"), put(4, 36 + 16, 4), tag(8, "WAVE"), tag(12, "fmt "), put(16, 16, 4), put(20, 1, 2);
    put(22, 1, 2), put(24, 8000, 4), put(28, 8000, 4), put(32, 1, 2), put(34, 8, 2), tag(36, "data"), put(40, 16, 4);
    const std::string path = FuzzFolder::File("sound.wav");
    if (!FuzzFolder::Write(path, wav.data(), wav.size())) __builtin_trap();
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzFolder::File("VoiceList.xml"), sound = SoundFile();
    static const VoiceAliases aliases{{"PhraseID_One", "1"}, {"Two", "0x2"}, {"Action_Warn", "17"}};
    if (!FuzzFolder::Write(path, data, size)) return 0;
    CountingMessages messages;
    VoiceSettings settings;
    if (!ReadVoiceList(path, aliases, settings, messages)) return 0;
    if (settings.formulas.size() > kMaxVoiceFormulas || settings.actions.size() > kMaxVoiceActions ||
        settings.phrases.size() > kMaxVoicePhrases)
        __builtin_trap();
    // The sound files named in the list are not ours to open.
    for (VoicePhrase& phrase : settings.phrases) phrase.file = sound;
    std::vector<uint8_t> image;
    const uint32_t total = BuildVoiceData(settings, image, messages);
    if (total == 0) return 0;
    static CVoicePool pool;
    if (total != image.size() || !pool.Load(image.data(), image.size())) __builtin_trap();
    VoiceHeaderText(image, settings);
    return 0;
}
