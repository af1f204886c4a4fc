// The voice pool: holds one voice-data image and speaks from it - single phrases, four
// synthesized beeps, phrase sequences whose number placeholders become spoken digits, and
// voice actions that turn a raw measured value into such a sequence. Each sound blocks the
// caller until it has been played (through VoiceSink()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Phrase ids with a fixed meaning: 0..19 the numbers, 20..27 the tens twenty to ninety.
enum NumberWordPhrase : uint16_t {
    PHRASE_HUNDRED = 28,
    PHRASE_THOUSAND = 29,
    PHRASE_DECIMAL_SEPARATOR = 33,
    PHRASE_MINUS = 34,
    PHRASE_PLUS = 38,
    PHRASE_AND = 39,       // joins units and tens
    PHRASE_ONE_ALONE = 63, // "one" alone, at the end of a number and as a fraction digit
};

// Synthesized, never looked up in the image.
enum VoiceBeepId : uint16_t { VOICE_BEEP_FIRST = 4096, VOICE_BEEP_LAST = 4099 };

// Number placeholders in sequences: base + d decimals, d = 0..3.
enum VoiceNumberId : uint16_t {
    VOICE_NUMBER = 0x4000,           // with "minus" when negative
    VOICE_NUMBER_SIGNED = 0x4010,    // with "plus" or "minus"
    VOICE_NUMBER_UNSIGNED = 0x4020,  // taken as unsigned 32-bit
};

// 2,096,128 bytes of data plus the 64-byte header and the final CRC.
constexpr uint32_t kVoicePoolData = 2096128;
constexpr uint32_t kVoicePoolCapacity = kVoicePoolData + 66;
constexpr uint32_t kMaxVoiceCollected = 256;

// Why the pool refuses an image.
enum class VoiceImageFault {
    None,
    Short,           // fewer bytes than a header and the final CRC
    TotalTooSmall,   // TotalLength below a header and the final CRC
    TotalTooLarge,   // TotalLength above the pool's capacity
    Cut,             // TotalLength above the bytes there are
    CountsTooLarge,  // the record tables the counts give end past TotalLength
};

struct VoiceImageCheck {
    VoiceImageFault fault = VoiceImageFault::None;
    size_t size = 0;      // bytes given
    uint32_t total = 0;   // TotalLength
    uint32_t formulas = 0, actions = 0, phrases = 0;
    uint64_t tables = 0;  // header and record tables, as the counts give them
};

// The check that Load makes of size bytes of image.
VoiceImageCheck CheckVoiceImage(const uint8_t* image, size_t size);

class CVoicePool {
public:
    CVoicePool() = default;

    void Reset() {
        m_bLoaded = false;
        ++m_Revision;
    }
    // Takes a copy of the image of size bytes. Refuses (and stays empty) when fewer than 66
    // bytes are given, TotalLength is below 66, above size or above the capacity, or the
    // record tables end past TotalLength.
    bool Load(const uint8_t* image, size_t size);
    bool IsLoaded() const { return m_bLoaded; }
    // Counts every Reset and Load, so that what shows the pool can tell that it changed.
    uint32_t Revision() const { return m_Revision; }
    const std::vector<uint8_t>& Image() const { return m_Image; }

    // Counts of the loaded image (0 when empty).
    uint32_t PhraseCount() const;
    uint32_t VoiceActionCount() const;
    // Ids of the phrase or voice-action record i (i below the count).
    uint16_t PhraseId(uint32_t i) const;
    uint16_t VoiceActionId(uint32_t i) const;

    void PlayVoiceSample(uint16_t id);
    void SayValue(uint16_t actionId, uint32_t raw);
    void PlayVoiceSequence(const uint16_t* entries, uint32_t count, int32_t value);

    // The ids that the last PlayVoiceSequence collected.
    const uint16_t* Sequence() const { return m_Sequence; }
    uint16_t SequenceCount() const { return m_nSequenceCount; }

    static uint32_t SpellInteger(uint16_t* out, uint32_t value, uint32_t room);
    static uint32_t SpellFraction(uint16_t* out, uint32_t fraction, uint32_t digits, uint8_t room);
    // The value a voice action announces: raw read by type (Param & 15), scaled by m and n
    // when scaled, truncated towards zero; 0 when that is not a number within 64 bits.
    static int32_t ActionValue(uint32_t raw, uint16_t param, bool scaled, double m, double n);

private:
    // The bytes [offset, offset + size) of the image, or null when they lie outside it.
    const uint8_t* At(uint64_t offset, uint64_t size) const;

    std::vector<uint8_t> m_Image;  // exactly TotalLength bytes while loaded
    bool m_bLoaded = false;
    uint32_t m_Revision = 0;
    uint16_t m_Sequence[kMaxVoiceCollected + 10] = {};
    uint16_t m_nSequenceCount = 0;
};
