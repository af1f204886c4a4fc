/*
 * Turns a loaded voice-data image into sound. SayValue converts a raw value and hands its phrase
 * sequence to PlayVoiceSequence. That method spells number placeholders into phrase ids, collects
 * them in m_Sequence and passes each one to PlayVoiceSample, which synthesizes a beep or finds a
 * phrase record. Every sound goes through MakeVoiceWav to the blocking sink that VoiceSink
 * returns. The image holds a header, then the formula, voice-action and phrase tables in that
 * order, and At bounds every record and sample read.
 */
#include "voice/voicepool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/bytes.h"
#include "platform/trace.h"
#include "voice/voicedata.h"
#include "voice/voicesink.h"

namespace {
namespace H = VoiceDataHeader;

class SilentSink : public IVoiceSink {
public:
    void PlayWav(const uint8_t*, size_t) override {}
};

SilentSink g_Silent;
// Stored with release and read with acquire, so a sink set on one thread is seen by another; null
// means the silent sink answers.
std::atomic<IVoiceSink*> g_Sink{nullptr};

constexpr uint32_t kBeepRate = 44000;

// Beeps: a square wave of 880 Hz (4098: a sweep from 440 Hz up) of 0x40 and 0x00.
std::vector<uint8_t> BeepSamples(uint16_t id) {
    struct Beep {
        uint32_t total, tone;
    };
    // Sample counts in all and of tone, the rest silent: at 44000 Hz {8800, 4400} is 0.2 s with
    // 0.1 s of tone. The plain beeps use a 50-sample period, which gives 880 Hz.
    static constexpr Beep kBeeps[] = {{8800, 4400}, {26400, 22000}, {13200, 11000}, {8800, 2200}};
    const Beep& beep = kBeeps[id - VOICE_BEEP_FIRST];
    std::vector<uint8_t> samples(beep.total, 0);
    for (uint32_t n = 0; n < beep.tone; ++n) {
        if (id == 4098) {
            // Over its 11000 tone samples the pitch rises from 440 Hz at n = 0 (period 100, high
            // for 50) to 720 Hz at n = 5500 (period 61, high for 30).
            const uint32_t f = 440 + 560 * n / 11000;
            const uint32_t p = kBeepRate / f;
            samples[n] = n % p < kBeepRate / (2 * f) ? 0x40 : 0x00;
        } else {
            samples[n] = n % 50 < 25 ? 0x40 : 0x00;
        }
    }
    return samples;
}

void Play(uint32_t rate, const uint8_t* samples, uint32_t count) {
    const std::vector<uint8_t> wav = MakeVoiceWav(rate, samples, count);
    VoiceSink().PlayWav(wav.data(), wav.size());
}
}  // namespace

IVoiceSink& VoiceSink() {
    IVoiceSink* sink = g_Sink.load(std::memory_order_acquire);
    return sink ? *sink : g_Silent;
}

void SetVoiceSink(IVoiceSink* sink) { g_Sink.store(sink, std::memory_order_release); }

std::vector<uint8_t> MakeVoiceWav(uint32_t sampleRate, const uint8_t* samples, uint32_t count) {
    // The RIFF size is the file size less 8; the byte rate equals the sample rate and block align
    // is 1, because each sample is one byte.
    std::vector<uint8_t> wav(44 + size_t(count));
    uint8_t* h = wav.data();
    std::memcpy(h, "RIFF", 4);
    PutU32LE(h + 4, count + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutU32LE(h + 16, 16);
    PutU16LE(h + 20, 1);  // PCM
    PutU16LE(h + 22, 1);  // mono
    PutU32LE(h + 24, sampleRate);
    PutU32LE(h + 28, sampleRate);  // bytes per second
    PutU16LE(h + 32, 1);
    PutU16LE(h + 34, 8);
    std::memcpy(h + 36, "data", 4);
    PutU32LE(h + 40, count);
    if (count) std::memcpy(h + 44, samples, count);
    return wav;
}

VoiceImageCheck CheckVoiceImage(const uint8_t* image, size_t size) {
    VoiceImageCheck check;
    // A null image counts as zero bytes and fails as Short. The tables are summed in 64 bits so
    // that large counts cannot wrap, and only the first matching fault below is reported.
    check.size = image ? size : 0;
    if (check.size < kVoiceMinImage) {
        check.fault = VoiceImageFault::Short;
        return check;
    }
    check.total = GetU32LE(image + H::TotalLength);
    check.formulas = GetU32LE(image + H::FormulaCount);
    check.actions = GetU32LE(image + H::VoiceActionCount);
    check.phrases = GetU32LE(image + H::PhraseCount);
    check.tables = uint64_t(H::Size) + uint64_t(kVoiceFormulaSize) * check.formulas +
                   uint64_t(kVoiceActionSize) * check.actions + uint64_t(kVoicePhraseSize) * check.phrases;
    // The capacity first: a file longer than the pool arrives cut at the capacity.
    if (check.total < kVoiceMinImage) check.fault = VoiceImageFault::TotalTooSmall;
    else if (check.total > kVoicePoolCapacity) check.fault = VoiceImageFault::TotalTooLarge;
    else if (check.total > size) check.fault = VoiceImageFault::Cut;
    else if (check.tables > check.total) check.fault = VoiceImageFault::CountsTooLarge;
    return check;
}

bool CVoicePool::Load(const uint8_t* image, size_t size) {
    Trace("CVoicePool::Load: capacity %u, data %u\n", kVoicePoolCapacity, kVoicePoolData);
    // The pool is emptied and the revision bumped before the check, so a refused image also leaves
    // the pool empty and still counts as a change.
    m_bLoaded = false;
    ++m_Revision;
    m_Image.clear();
    const VoiceImageCheck check = CheckVoiceImage(image, size);
    if (check.fault != VoiceImageFault::None) return false;
    // Bytes given after TotalLength are dropped.
    m_Image.assign(image, image + check.total);
    m_bLoaded = true;
    return true;
}

const uint8_t* CVoicePool::At(uint64_t offset, uint64_t size) const {
    // Compares without adding offset and size, so the check itself cannot overflow.
    if (offset > m_Image.size() || size > m_Image.size() - offset) return nullptr;
    return m_Image.data() + offset;
}

uint32_t CVoicePool::PhraseCount() const { return m_bLoaded ? GetU32LE(&m_Image[H::PhraseCount]) : 0; }

uint32_t CVoicePool::VoiceActionCount() const { return m_bLoaded ? GetU32LE(&m_Image[H::VoiceActionCount]) : 0; }

uint16_t CVoicePool::PhraseId(uint32_t i) const {
    const uint64_t at = H::Size + uint64_t(kVoiceFormulaSize) * GetU32LE(&m_Image[H::FormulaCount]) +
                        uint64_t(kVoiceActionSize) * VoiceActionCount() + uint64_t(kVoicePhraseSize) * i;
    const uint8_t* r = At(at, kVoicePhraseSize);
    return r ? GetU16LE(r) : 0;
}

uint16_t CVoicePool::VoiceActionId(uint32_t i) const {
    const uint64_t at = H::Size + uint64_t(kVoiceFormulaSize) * GetU32LE(&m_Image[H::FormulaCount]) +
                        uint64_t(kVoiceActionSize) * i;
    const uint8_t* r = At(at, kVoiceActionSize);
    return r ? GetU16LE(r) : 0;
}

void CVoicePool::PlayVoiceSample(uint16_t id) {
    if (!m_bLoaded) return;
    if (id >= VOICE_BEEP_FIRST && id <= VOICE_BEEP_LAST) {
        const std::vector<uint8_t> samples = BeepSamples(id);
        Play(kBeepRate, samples.data(), uint32_t(samples.size()));
        return;
    }
    const uint32_t phrases = PhraseCount();
    const uint64_t table = H::Size + uint64_t(kVoiceFormulaSize) * GetU32LE(&m_Image[H::FormulaCount]) +
                           uint64_t(kVoiceActionSize) * VoiceActionCount();
    for (uint32_t i = 0; i < phrases; ++i) {
        const uint8_t* r = At(table + uint64_t(kVoicePhraseSize) * i, kVoicePhraseSize);
        // Phrase record: id at 0, sample rate at 2, sample count at 6, sample offset at 10.
        if (!r || GetU16LE(r) != id) continue;
        const uint32_t samples = GetU32LE(r + 6);
        // Only the first record with the id is tried, even when its samples lie outside the image.
        if (const uint8_t* data = At(GetU32LE(r + 10), samples)) Play(GetU32LE(r + 2), data, samples);
        return;
    }
}

int32_t CVoicePool::ActionValue(uint32_t raw, uint16_t param, bool scaled, double m, double n) {
    double v;
    // Param's low four bits choose how raw is read: raw 0xFF is -1 as type 0 and 255 as type 1.
    // Type 6 reinterprets raw's bits as a float, and types above 6 give 0.
    switch (param & 15) {
    case 0: v = int8_t(raw); break;
    case 1: v = uint8_t(raw); break;
    case 2: v = int16_t(raw); break;
    case 3: v = uint16_t(raw); break;
    case 4: v = int32_t(raw); break;
    case 5: v = raw; break;
    case 6: {
        float f;
        std::memcpy(&f, &raw, 4);
        v = f;
        break;
    }
    default: v = 0.0; break;
    }
    if (scaled) v = v * m + n;
    // Outside the 64-bit range (and NaN) the conversion gives 0, as x86's low 32 bits of its
    // "indefinite" result do.
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return 0;
    // Keeps the low 32 bits of the truncated value: 3e9 gives -1294967296, and -2.7 gives -2.
    return int32_t(uint32_t(uint64_t(int64_t(v))));
}

void CVoicePool::SayValue(uint16_t actionId, uint32_t raw) {
    if (!m_bLoaded) return;
    const uint32_t formulas = GetU32LE(&m_Image[H::FormulaCount]);
    const uint32_t actions = VoiceActionCount();
    // Every action record with the id plays, not just the first.
    for (uint32_t i = 0; i < actions; ++i) {
        const uint8_t* r = At(H::Size + uint64_t(kVoiceFormulaSize) * formulas + uint64_t(kVoiceActionSize) * i,
                              kVoiceActionSize);
        if (!r || GetU16LE(r) != actionId) continue;
        int32_t value = 0;
        // Action record: id at 0, a flag at 2 (1 asks for a computed value, anything else speaks
        // 0), entry count at 3, Param at 4, formula id at 6, sequence offset at 8.
        if (r[2] == 1) {
            const uint16_t formulaId = GetU16LE(r + 6);
            bool scaled = false;
            double m = 0, n = 0;
            // An id from kVoiceNoFormula up, or one with no formula record, leaves the value
            // unscaled; a formula record holds m at 2 and n at 10.
            if (formulaId < kVoiceNoFormula) {
                for (uint32_t k = 0; k < formulas; ++k) {
                    const uint8_t* f = At(H::Size + uint64_t(kVoiceFormulaSize) * k, kVoiceFormulaSize);
                    if (f && GetU16LE(f) == formulaId) {
                        scaled = true;
                        m = GetSwappedDouble(f + 2);
                        n = GetSwappedDouble(f + 10);
                        break;
                    }
                }
            }
            value = ActionValue(raw, GetU16LE(r + 4), scaled, m, n);
        }
        const uint32_t count = r[3];
        const uint8_t* seq = At(GetU32LE(r + 8), 2ull * count);
        if (!seq) continue;
        uint16_t entries[kMaxVoiceSequence];
        for (uint32_t k = 0; k < count; ++k) entries[k] = GetU16LE(seq + 2 * k);
        PlayVoiceSequence(entries, count, value);
    }
}

void CVoicePool::PlayVoiceSequence(const uint16_t* entries, uint32_t count, int32_t value) {
    // Collection stops at kMaxVoiceCollected ids; the collected ids then play in order, each one
    // blocking.
    m_nSequenceCount = 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < count && n < kMaxVoiceCollected; ++i) {
        const uint16_t e = entries[i];
        const uint16_t kind = e & 0xFFF0, d = e & 0x000F;
        // The top twelve bits give the number kind and the low four the decimals; anything else,
        // such as 0x4005, is kept as a plain phrase id.
        if (d > 3 || (kind != VOICE_NUMBER && kind != VOICE_NUMBER_SIGNED && kind != VOICE_NUMBER_UNSIGNED)) {
            m_Sequence[n++] = e;
            continue;
        }
        if (kind == VOICE_NUMBER_SIGNED && value > 0) m_Sequence[n++] = PHRASE_PLUS;
        if (kind != VOICE_NUMBER_UNSIGNED && value < 0) {
            if (n < kMaxVoiceCollected) m_Sequence[n++] = PHRASE_MINUS;
            value = int32_t(0u - uint32_t(value));  // INT32_MIN stays itself: 2,147,483,648 unsigned
        }
        const uint32_t u = uint32_t(value);
        static constexpr uint32_t kPowers[] = {1, 10, 100, 1000};
        const uint32_t D = kPowers[d];
        // For value -1234 and entry 0x4002 the ids are minus, 12, the separator, 3 and 4.
        n += SpellInteger(m_Sequence + n, u / D, kMaxVoiceCollected - n);
        if (d > 0) {
            if (n < kMaxVoiceCollected - 1) m_Sequence[n++] = PHRASE_DECIMAL_SEPARATOR;
            n += SpellFraction(m_Sequence + n, u % D, d, uint8_t(std::min<uint32_t>(kMaxVoiceCollected - n, 255)));
        }
    }
    m_nSequenceCount = uint16_t(n);
    for (uint32_t i = 0; i < n; ++i) PlayVoiceSample(m_Sequence[i]);
}

// Writes the six lowest decimal digits as at most 11 ids, and nothing when room is below 12. For
// example, 21501 gives 1, and, 20, thousand, 5, hundred, one-alone.
uint32_t CVoicePool::SpellInteger(uint16_t* out, uint32_t value, uint32_t room) {
    if (room < 12) return 0;
    uint32_t n = 0;
    auto tens = [&](uint32_t v) {  // 20..99, units first
        if (v % 10 != 0) {
            out[n++] = uint16_t(v % 10);
            out[n++] = PHRASE_AND;
        }
        out[n++] = uint16_t(v / 10 + 18);
    };
    const uint32_t h = (value / 100000) % 10;
    if (h != 0) {
        out[n++] = uint16_t(h);
        out[n++] = PHRASE_HUNDRED;
    }
    const bool hundredsSpoke = n > 0;
    const uint32_t t = (value % 100000) / 1000;
    // A one in the thousands after spoken hundreds of thousands becomes the lone one: 101000 gives
    // 1, hundred, one-alone, thousand.
    if (t >= 20)
        tens(t);
    else if (t != 0)
        out[n++] = uint16_t(t == 1 && hundredsSpoke ? uint32_t(PHRASE_ONE_ALONE) : t);
    if (n > 0) out[n++] = PHRASE_THOUSAND;
    const uint32_t c = (value % 1000) / 100;
    if (c != 0) {
        out[n++] = uint16_t(c);
        out[n++] = PHRASE_HUNDRED;
    }
    const uint32_t r = value % 100;
    // A zero remainder is written only when nothing came before it, so 0 gives the single id 0.
    if (r >= 20)
        tens(r);
    else if (!(r == 0 && n > 0))
        out[n++] = uint16_t(r == 1 ? uint32_t(PHRASE_ONE_ALONE) : r);
    return n;
}

// Writes the most significant digit first and uses the lone one for 1. A zero followed only by
// zeros is skipped unless it is the last digit, so 5 with two digits gives 0, 5, and 0 gives a
// single 0.
uint32_t CVoicePool::SpellFraction(uint16_t* out, uint32_t fraction, uint32_t digits, uint8_t room) {
    digits = std::clamp<uint32_t>(digits, 1, 10);
    uint64_t rest = fraction;
    uint32_t n = 0;
    for (int i = int(digits) - 1; i >= 0; --i) {
        uint64_t p = 1;
        for (int k = 0; k < i; ++k) p *= 10;
        const uint64_t digit = rest / p;
        rest -= digit * p;
        if (digit == 0 && rest == 0 && i != 0) continue;
        if (n >= room) break;
        out[n++] = uint16_t(digit == 1 ? uint64_t(PHRASE_ONE_ALONE) : digit);
    }
    return n;
}
