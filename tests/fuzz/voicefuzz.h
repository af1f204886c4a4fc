// What the voice fuzz targets play into and report to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "voice/voicemessages.h"
#include "voice/voicesink.h"

// Reads every byte it is given to play, so that the sanitizer sees each read.
struct CountingSink : IVoiceSink {
    void PlayWav(const uint8_t* wav, size_t size) override {
        for (size_t i = 0; i < size; ++i) sum += wav[i];
    }
    unsigned sum = 0;
};

struct CountingMessages : IVoiceMessages {
    void Error(const std::string&) override { ++count; }
    int count = 0;
};
