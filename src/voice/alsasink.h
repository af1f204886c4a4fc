// The program's voice sink: plays a WAV of 8-bit mono PCM through ALSA, blocking until the
// sound has ended. ALSA's own messages go to the trace. The ALSA library is loaded at the
// first sound, not at start-up; without it nothing plays.
#pragma once

#include <string>

#include "voice/voicesink.h"

// Environment variable that names the ALSA device; "default" when it is not set.
inline constexpr const char* kSoundDeviceEnv = "VORLANTA_SOUND_DEVICE";
// The ALSA library, found where the system keeps its libraries.
inline constexpr const char* kAlsaLibrary = "libasound.so.2";

class AlsaVoiceSink : public IVoiceSink {
public:
    // library: tests name one that does not exist.
    explicit AlsaVoiceSink(std::string device, std::string library = kAlsaLibrary);
    const std::string& Device() const { return m_Device; }

    void PlayWav(const uint8_t* wav, size_t size) override { Play(wav, size); }
    // False at once, with nothing played, when the WAV is not 8-bit mono PCM, its rate is
    // outside 1,000 to 192,000 Hz, the ALSA library cannot be loaded or the device cannot be
    // opened.
    bool Play(const uint8_t* wav, size_t size);

private:
    std::string m_Device;
    std::string m_Library;
};

std::string SoundDeviceFromEnvironment();
