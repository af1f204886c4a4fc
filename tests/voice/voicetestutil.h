// Fixtures of the voice tests, made in code: 8-bit WAV files, a small phrase list with its
// aliases, a sink that keeps every WAV and a collector of messages.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "voice/voicelist.h"
#include "voice/voicemessages.h"
#include "voice/voicesink.h"

namespace voicetest {
namespace fs = std::filesystem;

struct Messages : IVoiceMessages {
    void Error(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// Keeps each WAV it is handed; active while it lives.
struct CaptureSink : IVoiceSink {
    CaptureSink() { SetVoiceSink(this); }
    ~CaptureSink() override { SetVoiceSink(nullptr); }
    void PlayWav(const uint8_t* wav, size_t size) override { wavs.emplace_back(wav, wav + size); }
    // The first sample of each WAV (the fixture's phrases are filled with their id).
    std::vector<int> Firsts() const {
        std::vector<int> out;
        for (const auto& w : wavs) out.push_back(w.size() > 44 ? w[44] : -1);
        return out;
    }
    std::vector<std::vector<uint8_t>> wavs;
};

struct WavFormat {
    uint16_t format = 1, channels = 1, align = 1, bits = 8;
    uint32_t rate = 8000;
};

inline std::string WavBytes(const std::vector<uint8_t>& samples, const WavFormat& f = {}, int64_t dataSize = -1) {
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const uint32_t size = dataSize < 0 ? uint32_t(samples.size()) : uint32_t(dataSize);
    std::string s = "RIFF" + u32(size + 36) + "WAVEfmt " + u32(16) + u16(f.format) + u16(f.channels) + u32(f.rate) +
                    u32(f.rate * f.align) + u16(f.align) + u16(f.bits) + "data" + u32(size);
    s.append(samples.begin(), samples.end());
    return s;
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct TempDir {
    fs::path dir;
    explicit TempDir(const std::string& name, const fs::path& folder = fs::temp_directory_path()) {
        dir = folder / ("vorlanta_voice_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempDir() { fs::remove_all(dir); }
};

// A phrase list of the digits 0..9, the decimal separator 33, "one" 63 and the word 100, each
// a WAV of 8 samples with its id's low byte; action 7 says a 16-bit value scaled by 0.1 with
// one decimal after the word 100; action 9 plays the beep 4096.
inline VoicePaths MakeFixture(const fs::path& dir, const std::string& extraList = "") {
    std::string phrases;
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 33, 63, 100}) {
        const std::string file = "sounds/p" + std::to_string(id) + ".wav";
        WriteFile(dir / "list" / file, WavBytes(std::vector<uint8_t>(8, uint8_t(id))));
        phrases += "  <phrase><comment>phrase " + std::to_string(id) + "</comment><id>" + std::to_string(id) +
                   "</id><file>" + file + "</file></phrase>\n";
    }
    WriteFile(dir / "aliases.txt", "# test aliases\nFormula_Tenth 3\nPhraseID_Akku 100\nAction_Volt 7\nshort\n");
    WriteFile(dir / "list" / "VoiceList.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<voicelist version=\"1.2\" language=\"0\" fwversion=\"2.5\" device=\"1\">\n"
              "  <formula><comment>tenth */ of it</comment><id>Formula_Tenth</id><m>0.1</m><n>0</n></formula>\n"
              "  <VoiceAction><comment>voltage \xC3\xA4 */</comment><id>Action_Volt</id>"
              "<sequenz>PhraseID_Akku, 0x4001</sequenz><flag>1</flag><param>3</param>"
              "<formulaindex>Formula_Tenth</formulaindex></VoiceAction>\n"
              "  <VoiceAction><comment>beep</comment><id>9</id><sequenz>4096</sequenz><flag>0</flag>"
              "<param>0</param></VoiceAction>\n" +
                  phrases + extraList + "</voicelist>\n");
    return {(dir / "aliases.txt").string(), (dir / "list" / "VoiceList.xml").string(), (dir / "VoiceData.voc").string(),
            (dir / "VoiceData.h").string()};
}
}  // namespace voicetest
