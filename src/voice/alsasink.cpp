#include "voice/alsasink.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <algorithm>

#include "platform/bytes.h"
#include "platform/trace.h"

namespace {
constexpr uint32_t kMinRate = 1000, kMaxRate = 192000;
constexpr unsigned kLatencyUs = 100000;

void AlsaErrorToTrace(const char* file, int line, const char* function, int err, const char* format, ...) {
    if (!TraceEnabled()) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Trace("ALSA %s:%d %s: %s%s%s\n", file ? file : "", line, function ? function : "", text, err ? ": " : "",
          err ? snd_strerror(err) : "");
}

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
}  // namespace

AlsaVoiceSink::AlsaVoiceSink(std::string device) : m_Device(std::move(device)) {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(AlsaErrorToTrace); });
}

std::string SoundDeviceFromEnvironment() {
    const char* device = std::getenv(kSoundDeviceEnv);
    return device && *device ? device : "default";
}

bool AlsaVoiceSink::Play(const uint8_t* wav, size_t size) {
    if (!wav || size < 44 || std::memcmp(wav, "RIFF", 4) != 0 || std::memcmp(wav + 36, "data", 4) != 0 ||
        GetU16LE(wav + 20) != 1 || GetU16LE(wav + 22) != 1 || GetU16LE(wav + 34) != 8)
        return false;
    const uint32_t rate = GetU32LE(wav + 24);
    if (rate < kMinRate || rate > kMaxRate) {
        Trace("AlsaVoiceSink: rate %u Hz not played\n", rate);
        return false;
    }
    const size_t frames = std::min<size_t>(GetU32LE(wav + 40), size - 44);

    snd_pcm_t* raw = nullptr;
    if (const int err = snd_pcm_open(&raw, m_Device.c_str(), SND_PCM_STREAM_PLAYBACK, 0); err < 0) {
        Trace("AlsaVoiceSink: cannot open \"%s\": %s\n", m_Device.c_str(), snd_strerror(err));
        return false;
    }
    std::unique_ptr<snd_pcm_t, PcmCloser> pcm(raw);
    if (const int err = snd_pcm_set_params(raw, SND_PCM_FORMAT_U8, SND_PCM_ACCESS_RW_INTERLEAVED, 1, rate, 1,
                                           kLatencyUs);
        err < 0) {
        Trace("AlsaVoiceSink: cannot set %u Hz on \"%s\": %s\n", rate, m_Device.c_str(), snd_strerror(err));
        return false;
    }
    const uint8_t* samples = wav + 44;
    size_t done = 0;
    while (done < frames) {
        snd_pcm_sframes_t n = snd_pcm_writei(raw, samples + done, frames - done);
        if (n < 0) n = snd_pcm_recover(raw, int(n), 1);
        if (n < 0) {
            Trace("AlsaVoiceSink: write failed: %s\n", snd_strerror(int(n)));
            return false;
        }
        done += size_t(n);
    }
    snd_pcm_drain(raw);
    return true;
}
