// The voice-data image: a 64-byte header, number formulas, voice actions, phrase records,
// the actions' phrase-id sequences and 8-bit mono samples, closed by a CRC-16. The generator
// builds it from a phrase list and stores it as a ".voc" file and as the initializer of the
// firmware's VOICE_DATA macro; the voice pool plays from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IVoiceMessages;

// Byte offsets of the header (all values little-endian, records packed).
namespace VoiceDataHeader {
constexpr uint32_t TotalLength = 0;       // u32, the whole image with its final CRC
constexpr uint32_t Version = 4;           // u16, (major << 8) + minor
constexpr uint32_t Language = 6;          // u8, always 0
constexpr uint32_t Flags = 7;             // u8, 0
constexpr uint32_t FormulaCount = 8;      // u32
constexpr uint32_t VoiceActionCount = 12; // u32
constexpr uint32_t PhraseCount = 16;      // u32
constexpr uint32_t DataCRC = 20;          // u16 over bytes 64 .. TotalLength - 3
constexpr uint32_t Reserved = 22;         // 40 bytes 0xFF
constexpr uint32_t HeaderCRC = 62;        // u16 over bytes 0 .. 61
constexpr uint32_t Size = 64;
}  // namespace VoiceDataHeader

constexpr uint32_t kVoiceReservedBytes = 40;
constexpr uint32_t kVoiceFormulaSize = 18;   // i16 ID, f64 m, f64 n (halves exchanged)
constexpr uint32_t kVoiceActionSize = 12;    // i16 ID, u8 Flag, u8 SequenceCount, u16 Param, u16 Formula, u32 SequenceOffset
constexpr uint32_t kVoicePhraseSize = 14;    // i16 ID, u32 FSample, u32 Samples, u32 Offset
constexpr uint32_t kVoiceMinImage = VoiceDataHeader::Size + 2;  // no records at all
constexpr uint32_t kMaxVoiceFormulas = 128;
constexpr uint32_t kMaxVoiceActions = 128;
constexpr uint32_t kMaxVoicePhrases = 512;
constexpr uint32_t kMaxVoiceSequence = 255;  // the count is one byte
constexpr uint16_t kVoiceNoFormula = 65535;
// The generator's working buffer; nothing is written beyond it.
constexpr uint32_t kVoiceBuildBuffer = 4 * 1024 * 1024;

// A double as the image holds it: the two 32-bit halves of its little-endian bytes exchanged.
void PutSwappedDouble(uint8_t* p, double v);
double GetSwappedDouble(const uint8_t* p);

// The phrase-list model that an image is built from (texts UTF-8).
struct VoiceFormula {
    int16_t ID = 0;
    double m = 0, n = 0;
    std::string comment;
};
struct VoiceAction {
    int16_t ID = 0;
    uint8_t Flag = 0;
    uint16_t Param = 0;
    uint16_t Formula = kVoiceNoFormula;
    std::vector<uint16_t> sequence;  // at most kMaxVoiceSequence
    std::string comment;
};
struct VoicePhrase {
    int16_t ID = 0;
    std::string file;  // path of the sound file, as found
    std::string comment;
};
struct VoiceSettings {
    uint32_t Language = 0, Version = 0x100, FwVersion = 0, Device = 0, Flags = 0;
    std::vector<VoiceFormula> formulas;  // at most kMaxVoiceFormulas
    std::vector<VoiceAction> actions;    // at most kMaxVoiceActions
    std::vector<VoicePhrase> phrases;    // at most kMaxVoicePhrases
};

// Builds the image into image; returns TotalLength, or 0 (image empty) after a message when
// a sound file is missing, short, of the wrong format or does not fit the build buffer.
uint32_t BuildVoiceData(const VoiceSettings& settings, std::vector<uint8_t>& image, IVoiceMessages& messages);

// What a write left at a voice file's path.
enum class VoiceFileWrite {
    Written,
    Kept,    // failed; the file there before is kept as it was
    Cut,     // failed while written in place; the file there before may be cut short
    Failed,  // failed; no file there before, or a device or pipe
};

// The ".voc" file: exactly TotalLength bytes, replacing a file of that name whole or not at
// all. False after a message when the file cannot be opened, written or closed; a file that
// was there is then kept as it was, unless it had to be written in place (the message says so).
// outcome, when given, says which.
bool WriteVoiceFile(const std::string& path, const std::vector<uint8_t>& image, IVoiceMessages& messages,
                    VoiceFileWrite* outcome = nullptr);

// The C header text of an image with the comments and m, n of its model (Windows-1252, CR LF).
std::string VoiceHeaderText(const std::vector<uint8_t>& image, const VoiceSettings& settings);
// Writes VoiceHeaderText; the same failures as WriteVoiceFile.
bool WriteVoiceHeaderFile(const std::string& path, const std::vector<uint8_t>& image, const VoiceSettings& settings,
                          IVoiceMessages& messages);
