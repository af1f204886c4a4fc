// Where the voice pool's sounds go: a blocking player of in-memory WAV files (44-byte header,
// 8-bit mono PCM). The program sets its sound-card sink at start-up; without one a silent sink
// answers, so that nothing ever sounds by accident (tests capture instead).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class IVoiceSink {
public:
    virtual ~IVoiceSink() = default;
    // Plays the WAV file and returns when it has ended.
    virtual void PlayWav(const uint8_t* wav, size_t size) = 0;
};

IVoiceSink& VoiceSink();
void SetVoiceSink(IVoiceSink* sink);

// The 44-byte header of an 8-bit mono PCM WAV file, followed by the samples.
std::vector<uint8_t> MakeVoiceWav(uint32_t sampleRate, const uint8_t* samples, uint32_t count);
