// The sound card's sink: ALSA's "null" device plays at once; a device that cannot be opened or
// a rate out of range plays nothing and returns at once.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "voice/alsasink.h"

namespace {
std::vector<uint8_t> Wav(uint32_t rate, uint32_t samples) {
    std::vector<uint8_t> s(samples, 0x80);
    return MakeVoiceWav(rate, s.data(), samples);
}
}  // namespace

TEST(AlsaVoiceSink, NullDevicePlaysAndReturns) {
    AlsaVoiceSink sink("null");
    for (uint32_t rate : {1000u, 8000u, 44000u, 192000u}) {
        const std::vector<uint8_t> wav = Wav(rate, 2000);
        EXPECT_TRUE(sink.Play(wav.data(), wav.size())) << rate;
    }
    const std::vector<uint8_t> empty = Wav(8000, 0);
    EXPECT_TRUE(sink.Play(empty.data(), empty.size()));
}

TEST(AlsaVoiceSink, RefusesAtOnce) {
    const std::vector<uint8_t> wav = Wav(8000, 800);
    EXPECT_FALSE(AlsaVoiceSink("vorlanta_no_such_device").Play(wav.data(), wav.size()));
    AlsaVoiceSink null("null");
    for (uint32_t rate : {999u, 192001u, 0u}) {
        const std::vector<uint8_t> bad = Wav(rate, 100);
        EXPECT_FALSE(null.Play(bad.data(), bad.size())) << rate;
    }
    std::vector<uint8_t> stereo = wav;
    stereo[22] = 2;
    EXPECT_FALSE(null.Play(stereo.data(), stereo.size()));
    EXPECT_FALSE(null.Play(wav.data(), 43));
}

TEST(AlsaVoiceSink, DeviceFromTheEnvironment) {
    unsetenv(kSoundDeviceEnv);
    EXPECT_EQ(SoundDeviceFromEnvironment(), "default");
    setenv(kSoundDeviceEnv, "null", 1);
    EXPECT_EQ(SoundDeviceFromEnvironment(), "null");
    unsetenv(kSoundDeviceEnv);
}

TEST(AlsaVoiceSink, WithoutTheLibraryNothingPlays) {
    // The library is loaded at the first sound; when it cannot be, the sink refuses at once.
    const std::vector<uint8_t> wav = Wav(8000, 800);
    AlsaVoiceSink missing("null", "libvorlanta_no_such_sound_library.so.2");
    EXPECT_FALSE(missing.Play(wav.data(), wav.size()));
    EXPECT_FALSE(missing.Play(wav.data(), wav.size()));
    EXPECT_TRUE(AlsaVoiceSink("null").Play(wav.data(), wav.size()));
}
