/*
 * Builds a binary voice image from a VoiceSettings model, writes it to a voice file and renders it
 * as a C header. BuildVoiceData lays out a fixed header, then formula, action and phrase records,
 * then the action sequences and the phrase samples read from 8-bit mono PCM WAV files, and ends
 * with CRCs. Each record's offset is patched in once its data is placed. WriteVoiceFile writes the
 * image up to its stored length. VoiceHeaderText takes the same image together with the model that
 * built it and prints every byte into a VOICE_DATA macro with CRLF line ends. Both writers go
 * through WriteFile, which replaces the target whole and reports how a failed write left it.
 */
#include "voice/voicedata.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/bytes.h"
#include "platform/filewrite.h"
#include "platform/textcodec.h"
#include "setup/crc16.h"
#include "voice/voicemessages.h"

namespace {
namespace H = VoiceDataHeader;

// Deleter that closes each phrase file on every return from BuildVoiceData, the fail paths
// included.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Reads up to count bytes; the number read.
size_t ReadBytes(FILE* f, uint8_t* out, size_t count) { return std::fread(out, 1, count, f); }

// Compares exactly four bytes with no terminator, so p need not be a C string.
bool Tag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// What keeps a 44-byte header from being that of an 8-bit mono PCM WAV file; null when it is.
const char* VoiceWavFault(const uint8_t* h) {
    // Offsets follow the canonical 44-byte header: "RIFF" at 0, "WAVE" at 8, the "fmt " chunk at
    // 12 with its size 16 at byte 16, and the "data" chunk id at 36.
    if (!Tag(h, "RIFF") || !Tag(h + 8, "WAVE")) return "no RIFF WAVE file";
    if (!Tag(h + 12, "fmt ") || GetU32LE(h + 16) != 16 || !Tag(h + 36, "data"))
        return "no plain 44-byte WAV header";
    // Byte 20 holds the format tag (1 is PCM), 22 the channel count, 32 the block align and 34 the
    // bits per sample, so only one byte per sample passes.
    if (GetU16LE(h + 20) != 1) return "not PCM";
    if (GetU16LE(h + 22) != 1) return "not mono";
    if (GetU16LE(h + 32) != 1 || GetU16LE(h + 34) != 8) return "not 8 bits per sample";
    return nullptr;
}

// " (reason)" for a message of the generator.
std::string Because(const std::string& reason) { return " (" + reason + ")"; }

std::string SystemReason(int error) {
    // The writer's own reasons for a pipe or device that took the bytes too slowly.
    if (error == EAGAIN)
        return Because("the program reading the pipe, or the device, took no bytes for " +
                       std::to_string(kStalledWriteMs / 1000) + " seconds");
    if (error == ECANCELED) return Because("the write was cancelled");
    // Error 0 is mapped to EIO, so the message always carries some reason.
    return Because(std::strerror(error ? error : EIO));
}

void Appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a 512-byte buffer, so output longer than 511 characters is cut to 511. An empty
// result or a formatting error appends nothing.
void Appendf(std::string& out, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0) out.append(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1));
}

// "%lf" with '.', whatever the process locale says.
std::string FixedDouble(double v) {
    char buffer[400];
    // to_chars ignores the locale, so 1.5 gives "1.500000". The 400 characters hold any double in
    // fixed form with 6 decimals; a failure still yields "0.000000".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0.000000");
}

// A list comment inside the header's C comments: Windows-1252, and a "*/" in it must not end
// the comment early.
std::string CommentText(const std::string& utf8) {
    std::string text = Utf8ToCp1252(utf8);
    for (size_t pos = 0; (pos = text.find("*/", pos)) != std::string::npos; pos += 3) text.replace(pos, 2, "* /");
    return text;
}

void AppendBytes(std::string& out, const uint8_t* p, size_t count) {
    // Each byte is written as "0x%02X, ", so 10 gives "0x0A, "; the trailing comma fits the
    // header's initializer lists.
    for (size_t i = 0; i < count; ++i) Appendf(out, "0x%02X, ", p[i]);
}

// Replaces the file at path whole, or leaves it as it was.
VoiceFileWrite WriteFile(const std::string& path, const char* data, size_t size, IVoiceMessages& messages) {
    ReplacingFile file;
    const bool opened = file.Open(path);
    // Success needs Open, Write and Commit all to succeed; any failure falls through to the report
    // below.
    if (opened && file.Write(data, size) && file.Commit()) return VoiceFileWrite::Written;
    std::string text = (opened ? "Can't write file:" : "Can't open file:") + path;
    VoiceFileWrite outcome = VoiceFileWrite::Failed;
    // The cases are checked in order. A file written in place may be cut short (Cut), and a kept
    // old file gives Kept. Bytes already sent to a pipe or device, or nothing written at all,
    // leave Failed.
    if (file.WroteInPlace()) {
        text += ", the file there before may be cut short";
        outcome = VoiceFileWrite::Cut;
    } else if (ReplacedFileKept(path)) {
        text += ", the file there before is kept as it was";
        outcome = VoiceFileWrite::Kept;
    } else if (file.BytesOut() > 0) {
        // A pipe or device: what went out is gone, whatever its reader did with it.
        text += ", " + std::to_string(file.BytesOut()) + " of " + std::to_string(size) + " bytes went out";
    } else if (opened) {
        text += ", nothing was written";
    }
    messages.Error(text + SystemReason(file.Error()));
    return outcome;
}
}  // namespace

void PutSwappedDouble(uint8_t* p, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutU32LE(p, uint32_t(bits >> 32));
    PutU32LE(p + 4, uint32_t(bits));
}

// Inverse of PutSwappedDouble: the first word read is the high half.
double GetSwappedDouble(const uint8_t* p) {
    const uint64_t bits = uint64_t(GetU32LE(p)) << 32 | GetU32LE(p + 4);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

uint32_t BuildVoiceData(const VoiceSettings& s, std::vector<uint8_t>& image, IVoiceMessages& messages) {
    // image is cleared first, so on any failure the caller gets an empty image and 0.
    image.clear();
    // Header bytes start at zero. DataCRC holds 0xFFFF until the end and Reserved stays all 0xFF.
    std::vector<uint8_t> out(VoiceDataHeader::Size, 0);
    PutU16LE(&out[H::Version], uint16_t(s.Version));
    out[H::Language] = uint8_t(s.Language);
    out[H::Flags] = uint8_t(s.Flags);
    PutU32LE(&out[H::FormulaCount], uint32_t(s.formulas.size()));
    PutU32LE(&out[H::VoiceActionCount], uint32_t(s.actions.size()));
    PutU32LE(&out[H::PhraseCount], uint32_t(s.phrases.size()));
    PutU16LE(&out[H::DataCRC], 0xFFFF);
    std::memset(&out[H::Reserved], 0xFF, kVoiceReservedBytes);

    // One scratch record serves all three tables; each table fills and copies only its own record
    // size.
    uint8_t rec[kVoiceFormulaSize];
    for (const VoiceFormula& f : s.formulas) {
        // Formula record: ID at byte 0, then m at 2 and n at 10, both as swapped doubles.
        PutU16LE(rec, uint16_t(f.ID));
        PutSwappedDouble(rec + 2, f.m);
        PutSwappedDouble(rec + 10, f.n);
        out.insert(out.end(), rec, rec + kVoiceFormulaSize);
    }
    // Start of the action table, kept so that each record's sequence offset can be patched once
    // the sequences are placed.
    const size_t actionTable = out.size();
    for (const VoiceAction& a : s.actions) {
        PutU16LE(rec, uint16_t(a.ID));
        rec[2] = a.Flag;
        // The count at byte 3 is capped at kMaxVoiceSequence, and ids past the cap are not written
        // either.
        rec[3] = uint8_t(std::min<size_t>(a.sequence.size(), kMaxVoiceSequence));
        PutU16LE(rec + 4, a.Param);
        PutU16LE(rec + 6, a.Formula);
        PutU32LE(rec + 8, 0);
        out.insert(out.end(), rec, rec + kVoiceActionSize);
    }

    // Reports the text, clears image and returns 0, the failure value of BuildVoiceData.
    auto fail = [&](const std::string& text) {
        messages.Error(text);
        image.clear();
        return 0u;
    };

    const size_t phraseTable = out.size();
    // The first pass reads only each WAV header to fill the records; the samples are read in a
    // later pass, after the sequences.
    for (const VoicePhrase& p : s.phrases) {
        File f(std::fopen(p.file.c_str(), "rb"));
        if (!f) return fail("Can't open soundfile: " + p.file + SystemReason(errno) + "! Abort!");
        uint8_t h[44];
        const size_t got = ReadBytes(f.get(), h, sizeof h);
        // A short read is told apart: a stream error gives errno's reason, while a short file
        // gives the count, e.g. "only 20 of 44 header bytes".
        if (got < sizeof h) {
            const std::string why = std::ferror(f.get()) ? SystemReason(errno)
                                                         : Because("only " + std::to_string(got) + " of 44 header bytes");
            return fail("Can't read soundfile: " + p.file + why + "! Skipped!");
        }
        if (const char* fault = VoiceWavFault(h)) return fail("Soundfile has wrong format: " + p.file + Because(fault) + "! Skipped!");
        PutU16LE(rec, uint16_t(p.ID));
        // FSample and Samples are the WAV's sample rate (byte 24) and data-chunk length (byte 40),
        // copied as stored, little-endian. With one byte per sample, that length is the sample
        // count.
        std::memcpy(rec + 2, h + 24, 4);  // FSample
        std::memcpy(rec + 6, h + 40, 4);  // Samples
        // The data offset stays 0 until the sample pass.
        PutU32LE(rec + 10, 0);
        out.insert(out.end(), rec, rec + kVoicePhraseSize);
    }

    for (size_t i = 0; i < s.actions.size(); ++i) {
        // Each action's sequence offset is the image size just before its ids are appended.
        PutU32LE(&out[actionTable + i * kVoiceActionSize + 8], uint32_t(out.size()));
        const size_t count = std::min<size_t>(s.actions[i].sequence.size(), kMaxVoiceSequence);
        for (size_t k = 0; k < count; ++k) {
            // Each id is written as two bytes, low byte first.
            out.push_back(uint8_t(s.actions[i].sequence[k]));
            out.push_back(uint8_t(s.actions[i].sequence[k] >> 8));
        }
    }

    for (size_t i = 0; i < s.phrases.size(); ++i) {
        const std::string& path = s.phrases[i].file;
        uint8_t* record = &out[phraseTable + i * kVoicePhraseSize];
        const uint32_t samples = GetU32LE(record + 6);
        // The phrase's data offset is where its samples will start.
        PutU32LE(record + 10, uint32_t(out.size()));
        // The samples and the final CRC must fit the build buffer.
        if (uint64_t(out.size()) + samples + 2 > kVoiceBuildBuffer)
            return fail("Sound data does not fit into the voice data buffer: " + path + "! Abort!");
        File f(std::fopen(path.c_str(), "rb"));
        if (!f) return fail("Can't open soundfile: " + path + SystemReason(errno) + "! Abort!");
        // Samples start right after the 44-byte header checked in the first pass.
        if (std::fseek(f.get(), 44, SEEK_SET) != 0)
            return fail("Can't read sounddata: " + path + SystemReason(errno) + "! Skipped!");
        const size_t at = out.size();
        // The image grows by the sample count before the read; a short read still fails the whole
        // build.
        out.resize(at + samples);
        const size_t got = ReadBytes(f.get(), out.data() + at, samples);
        if (got < samples) {
            const std::string why = std::ferror(f.get()) ? SystemReason(errno)
                                                         : Because("only " + std::to_string(got) + " of " +
                                                                   std::to_string(samples) + " sample bytes");
            return fail("Can't read sounddata: " + path + why + "! Skipped!");
        }
    }

    // Two more bytes are added for the final CRC, so an empty model gives an image of H::Size + 2
    // bytes.
    const uint32_t total = uint32_t(out.size() + 2);
    out.resize(total);
    PutU32LE(&out[H::TotalLength], total);
    // DataCRC is set before HeaderCRC, which is computed over the header bytes before its own
    // field. AppendCrc16 comes last, after both header CRCs are in place.
    PutU16LE(&out[H::DataCRC], CalcCrc16(out.data() + H::Size, total - kVoiceMinImage));
    PutU16LE(&out[H::HeaderCRC], CalcCrc16(out.data(), H::HeaderCRC));
    AppendCrc16(out.data(), total);
    image = std::move(out);
    return total;
}

bool WriteVoiceFile(const std::string& path, const std::vector<uint8_t>& image, IVoiceMessages& messages,
                    VoiceFileWrite* outcome) {
    // Only the length stored in the image's first four bytes is written, capped at the vector's
    // size. An image under 4 bytes, such as the cleared one of a failed build, gives 0 bytes.
    const size_t size = image.size() >= 4 ? std::min<size_t>(GetU32LE(image.data()), image.size()) : 0;
    const VoiceFileWrite written = WriteFile(path, reinterpret_cast<const char*>(image.data()), size, messages);
    // outcome may be null; when given, it receives WriteFile's result.
    if (outcome) *outcome = written;
    return written == VoiceFileWrite::Written;
}

std::string VoiceHeaderText(const std::vector<uint8_t>& image, const VoiceSettings& s) {
    std::string t;
    const uint8_t* img = image.data();
    // Only the image built from this model: its counts and offsets are the model's.
    if (image.size() < kVoiceMinImage || GetU32LE(img + H::TotalLength) != image.size() ||
        GetU32LE(img + H::FormulaCount) != s.formulas.size() ||
        GetU32LE(img + H::VoiceActionCount) != s.actions.size() || GetU32LE(img + H::PhraseCount) != s.phrases.size())
        return t;
    // Every line of the macro below ends in a backslash, so VOICE_DATA stays a single preprocessor
    // line.
    const std::string stars(77, '*');
    t += "/" + stars + "\n";
    t += "    Kestrova\n";
    t += "    Voice data of the TARVO family\n";
    t += "    Written by the voice data generator of Vorlanta\n";
    t += "\n";
    t += "      !!! This file is generated automatically, changes will be lost !!!\n";
    t += stars + "/\n";
    t += "#include \"types.h\"\n\n";
    t += "#define VOICE_DATA { \\\n";

    const char* const fieldTail = ",\t\t\t\t\t\t\t/* ";
    // Prints a value, then its C type and name inside a comment on the same line.
    auto field = [&](const char* number, const char* type, const char* name) {
        t += number;
        t += fieldTail;
        Appendf(t, "%s\t\t%s; */ \\\n", type, name);
    };
    char number[32];
    // Counts and lengths are right-aligned in ten columns, while the 16-bit fields are shown as
    // 0x%04X.
    std::snprintf(number, sizeof number, "%10lu", (unsigned long)GetU32LE(img + H::TotalLength));
    field(number, "UINT32", "TotalLength");
    std::snprintf(number, sizeof number, "\t0x%04X", GetU16LE(img + H::Version));
    field(number, "UINT16", "Version");
    std::snprintf(number, sizeof number, "%10u", img[H::Language]);
    field(number, "UINT8", "Language");
    std::snprintf(number, sizeof number, "%10u", img[H::Flags]);
    field(number, "UINT8", "Flags");
    std::snprintf(number, sizeof number, "%10lu", (unsigned long)GetU32LE(img + H::FormulaCount));
    field(number, "UINT32", "FormulaCount");
    std::snprintf(number, sizeof number, "%10lu", (unsigned long)GetU32LE(img + H::VoiceActionCount));
    field(number, "UINT32", "VoiceActionCount");
    std::snprintf(number, sizeof number, "%10lu", (unsigned long)GetU32LE(img + H::PhraseCount));
    field(number, "UINT32", "PhraseCount");
    std::snprintf(number, sizeof number, "\t0x%04X", GetU16LE(img + H::DataCRC));
    field(number, "UINT16", "DataCRC");

    t += "\t{";
    AppendBytes(t, img + H::Reserved, kVoiceReservedBytes);
    Appendf(t, "},\t\t\t\t\t\t/* UINT8\t\tReserved[%u]; */ \\\n\t0x%04X,\t\t\t\t\t\t\t/* UINT16\t\tHeaderCRC; */ \\\n\t{ \\\n",
            kVoiceReservedBytes, GetU16LE(img + H::HeaderCRC));

    // The records as built from this model.
    size_t pos = H::Size;
    // pos walks the record tables in image order: formulas from H::Size, then actions, then
    // phrases.
    for (size_t i = 0; i < s.formulas.size(); ++i, pos += kVoiceFormulaSize) {
        const VoiceFormula& f = s.formulas[i];
        // Formula IDs are printed unsigned, action and phrase IDs below as signed 16-bit, so
        // 0xFFFF reads 65535 here and -1 there.
        Appendf(t, "\\\n\t\t/******* Formula %3d, ID:%5d, m: %s, n: %s, ", int(i), int(uint16_t(f.ID)),
                FixedDouble(f.m).c_str(), FixedDouble(f.n).c_str());
        t += CommentText(f.comment) + " ******/\\\n\t\t";
        AppendBytes(t, img + pos, kVoiceFormulaSize);
    }
    t += "\\\n\\\n";
    // The start of the action table is kept for the sequence section.
    const size_t actions = pos;
    for (size_t i = 0; i < s.actions.size(); ++i, pos += kVoiceActionSize) {
        const uint8_t* r = img + pos;
        Appendf(t,
                "\\\n\t\t/******* VoiceAction %3d, ID:%5d, Flag: %3d, SequenceCount: %3d,  Param: 0x%04X, Formula: %5d, "
                "SequenceOffset: 0x%08X, ",
                int(i), int(int16_t(GetU16LE(r))), r[2], r[3], GetU16LE(r + 4), GetU16LE(r + 6), GetU32LE(r + 8));
        t += CommentText(s.actions[i].comment) + " ******/\\\n\t\t";
        AppendBytes(t, r, kVoiceActionSize);
    }
    t += "\\\n\\\n";
    const size_t phrases = pos;
    // The same comment line heads each phrase record and, later, that phrase's samples.
    auto phraseLine = [&](size_t i) {
        const uint8_t* r = img + phrases + i * kVoicePhraseSize;
        Appendf(t, "\\\n\t\t/******* Phrase %3d, ID:%5d, FSample: %5u, Samples: %6u, Offset: 0x%08X, ", int(i),
                int(int16_t(GetU16LE(r))), GetU32LE(r + 2), GetU32LE(r + 6), GetU32LE(r + 10));
        t += CommentText(s.phrases[i].comment) + " ******/\\\n\t\t";
    };
    for (size_t i = 0; i < s.phrases.size(); ++i) {
        phraseLine(i);
        AppendBytes(t, img + phrases + i * kVoicePhraseSize, kVoicePhraseSize);
    }
    t += "\\\n\\\n";
    for (size_t i = 0; i < s.actions.size(); ++i) {
        const uint8_t* r = img + actions + i * kVoiceActionSize;
        // The sequence offset and count are read back from the action record in the image.
        const uint32_t offset = GetU32LE(r + 8), count = r[3];
        Appendf(t, "\\\n\t\t/******* Sequence %3d, SequenceOffset: 0x%08X, Sequence: ", int(i), offset);
        for (uint32_t k = 0; k < count; ++k) Appendf(t, "%5d, ", GetU16LE(img + offset + 2 * k));
        t += CommentText(s.actions[i].comment) + " ******/\\\n\t\t";
        AppendBytes(t, img + offset, 2 * count);
    }
    t += "\\\n\\\n";
    for (size_t i = 0; i < s.phrases.size(); ++i) {
        phraseLine(i);
        const uint8_t* r = img + phrases + i * kVoicePhraseSize;
        const uint32_t samples = GetU32LE(r + 6), offset = GetU32LE(r + 10);
        // Samples are printed 32 to a line: a break follows when k + 1 reaches 32, 64 and so on.
        for (uint32_t k = 0; k < samples; ++k) {
            Appendf(t, "0x%02X,", img[offset + k]);
            if ((k + 1) % 32 == 0) t += " \\\n\t\t";
        }
        t += "\\\n";
    }
    t += "\\\n\\\n";
    const uint32_t total = GetU32LE(img + H::TotalLength);
    // The final CRC sits in the image's last two bytes and is printed low byte first, as stored.
    const uint16_t crc = GetU16LE(img + total - 2);
    Appendf(t, "\t\t0x%02X, 0x%02X,\t\t\t\t\t/*     0x%04X, UINT16\tcrc; */ \\\n", crc & 0xFF, crc >> 8, crc);
    t += "\t\t}, \\\n";
    t += "\t}, \n\n";

    // Text-mode line ends, also for line breaks inside comments.
    std::string crlf;
    // Reserves room for about one CR per 16 characters, which only saves reallocations.
    crlf.reserve(t.size() + t.size() / 16);
    for (char c : t) {
        // Each LF becomes CR LF, including those inside comment texts.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

bool WriteVoiceHeaderFile(const std::string& path, const std::vector<uint8_t>& image, const VoiceSettings& settings,
                          IVoiceMessages& messages) {
    // A mismatched image gives empty text, which WriteFile is still asked to write.
    const std::string text = VoiceHeaderText(image, settings);
    return WriteFile(path, text.data(), text.size(), messages) == VoiceFileWrite::Written;
}
