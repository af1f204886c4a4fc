/*
 * Plays mono 8-bit PCM WAV sounds through ALSA, loading the ALSA library by name at run time
 * instead of linking it. LoadAlsa opens each library name once, resolves the needed functions into
 * an AlsaApi kept for the life of the process, and routes ALSA's error messages into the trace
 * through the first library loaded. Play checks the WAV header, opens the sink's device, sets
 * unsigned 8-bit single-channel playback at the file's rate and writes the samples until all are
 * played, closing the device on every path.
 */
#include "voice/alsasink.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/bytes.h"
#include "platform/trace.h"

namespace {
constexpr uint32_t kMinRate = 1000, kMaxRate = 192000;
constexpr unsigned kLatencyUs = 100000;

// The functions of the ALSA library that playing takes.
struct AlsaApi {
    decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
    decltype(&snd_strerror) strerror = nullptr;
    decltype(&snd_pcm_open) open = nullptr;
    decltype(&snd_pcm_set_params) setParams = nullptr;
    decltype(&snd_pcm_writei) writei = nullptr;
    decltype(&snd_pcm_recover) recover = nullptr;
    decltype(&snd_pcm_drain) drain = nullptr;
    decltype(&snd_pcm_close) close = nullptr;
};

// The ALSA library in use, for its error handler (set once, for the first library loaded).
const AlsaApi* g_pErrorApi = nullptr;

// Has the shape of ALSA's error handler; the message is cut at 511 characters and, when err is
// nonzero, followed by ALSA's text for it.
void AlsaErrorToTrace(const char* file, int line, const char* function, int err, const char* format, ...) {
    if (!TraceEnabled()) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Trace("ALSA %s:%d %s: %s%s%s\n", file ? file : "", line, function ? function : "", text, err ? ": " : "",
          err ? g_pErrorApi->strerror(err) : "");
}

template <class F>
bool Resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// The library's functions, loaded at the first sound and kept until the process ends; null
// when it cannot be loaded (tried once).
const AlsaApi* LoadAlsa(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<AlsaApi>> loaded;
    // The lock serializes loading, so two first sounds cannot load the same name twice.
    std::lock_guard lock(mutex);
    if (auto it = loaded.find(name); it != loaded.end()) return it->second.get();
    // The entry is made before dlopen, so a name that fails stays null and later calls return null
    // without trying again.
    std::unique_ptr<AlsaApi>& api = loaded[name];
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        Trace("AlsaVoiceSink: cannot load %s: %s\n", name.c_str(), why ? why : "");
        return nullptr;
    }
    auto functions = std::make_unique<AlsaApi>();
    if (!Resolve(library, "snd_lib_error_set_handler", functions->setErrorHandler) ||
        !Resolve(library, "snd_strerror", functions->strerror) || !Resolve(library, "snd_pcm_open", functions->open) ||
        !Resolve(library, "snd_pcm_set_params", functions->setParams) ||
        !Resolve(library, "snd_pcm_writei", functions->writei) ||
        !Resolve(library, "snd_pcm_recover", functions->recover) ||
        !Resolve(library, "snd_pcm_drain", functions->drain) || !Resolve(library, "snd_pcm_close", functions->close)) {
        Trace("AlsaVoiceSink: %s lacks a function it needs\n", name.c_str());
        // A library that lacks any of the functions is unloaded, and its name stays null.
        dlclose(library);
        return nullptr;
    }
    if (!g_pErrorApi) {
        g_pErrorApi = functions.get();
        functions->setErrorHandler(AlsaErrorToTrace);
    }
    api = std::move(functions);
    return api.get();
}
}  // namespace

AlsaVoiceSink::AlsaVoiceSink(std::string device, std::string library)
    : m_Device(std::move(device)), m_Library(std::move(library)) {}

std::string SoundDeviceFromEnvironment() {
    const char* device = std::getenv(kSoundDeviceEnv);
    // An unset or empty variable selects the ALSA device named default.
    return device && *device ? device : "default";
}

bool AlsaVoiceSink::Play(const uint8_t* wav, size_t size) {
    // Only a RIFF file whose data chunk starts at byte 36, in PCM format 1, with one channel and 8
    // bits per sample is played.
    if (!wav || size < 44 || std::memcmp(wav, "RIFF", 4) != 0 || std::memcmp(wav + 36, "data", 4) != 0 ||
        GetU16LE(wav + 20) != 1 || GetU16LE(wav + 22) != 1 || GetU16LE(wav + 34) != 8)
        return false;
    const uint32_t rate = GetU32LE(wav + 24);
    if (rate < kMinRate || rate > kMaxRate) {
        Trace("AlsaVoiceSink: rate %u Hz not played\n", rate);
        return false;
    }
    // In mono 8-bit one byte is one frame, and the count is cut to the bytes the buffer holds
    // after the 44-byte header.
    const size_t frames = std::min<size_t>(GetU32LE(wav + 40), size - 44);
    const AlsaApi* alsa = LoadAlsa(m_Library);
    if (!alsa) return false;

    snd_pcm_t* raw = nullptr;
    if (const int err = alsa->open(&raw, m_Device.c_str(), SND_PCM_STREAM_PLAYBACK, 0); err < 0) {
        Trace("AlsaVoiceSink: cannot open \"%s\": %s\n", m_Device.c_str(), alsa->strerror(err));
        return false;
    }
    const auto closer = [alsa](snd_pcm_t* pcm) { alsa->close(pcm); };
    // From here on the handle closes itself on every return.
    std::unique_ptr<snd_pcm_t, decltype(closer)> pcm(raw, closer);
    // Resampling is allowed and the latency is 100 ms.
    if (const int err = alsa->setParams(raw, SND_PCM_FORMAT_U8, SND_PCM_ACCESS_RW_INTERLEAVED, 1, rate, 1, kLatencyUs);
        err < 0) {
        Trace("AlsaVoiceSink: cannot set %u Hz on \"%s\": %s\n", rate, m_Device.c_str(), alsa->strerror(err));
        return false;
    }
    const uint8_t* samples = wav + 44;
    size_t done = 0;
    while (done < frames) {
        snd_pcm_sframes_t n = alsa->writei(raw, samples + done, frames - done);
        // A failed write is handed to recover, silently; a recovered stream gives 0, and the loop
        // retries the same frames.
        if (n < 0) n = alsa->recover(raw, int(n), 1);
        if (n < 0) {
            Trace("AlsaVoiceSink: write failed: %s\n", alsa->strerror(int(n)));
            return false;
        }
        done += size_t(n);
    }
    // drain waits until the queued samples have played before the closer closes the device.
    alsa->drain(raw);
    return true;
}
