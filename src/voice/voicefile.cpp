#include "voice/voicefile.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/format.h"
#include "voice/voicepool.h"

namespace {
namespace fs = std::filesystem;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

std::string Resolve(const std::string& name, const std::string& layoutFile) {
    const fs::path p(name);
    return (p.is_absolute() ? p : fs::path(layoutFile).parent_path() / p).string();
}
}  // namespace

VoiceFileStatus LoadVoiceFile(CVoicePool& pool, const std::string* files, int count, int language,
                              const std::string& layoutFile) {
    pool.Reset();
    VoiceFileStatus status;
    if (language < 0 || language >= count || files[language].empty()) return status;
    status.path = Resolve(files[language], layoutFile);
    std::unique_ptr<FILE, FileCloser> f(std::fopen(status.path.c_str(), "rb"));
    if (!f && files[language].find('\\') != std::string::npos) {
        std::string slashes = files[language];
        for (char& c : slashes)
            if (c == '\\') c = '/';
        status.path = Resolve(slashes, layoutFile);
        f.reset(std::fopen(status.path.c_str(), "rb"));
    }
    if (!f) {
        status.state = VoiceFileState::NotFound;
        return status;
    }
    std::vector<uint8_t> buffer(kVoicePoolCapacity);
    const size_t read = std::fread(buffer.data(), 1, buffer.size(), f.get());
    f.reset();
    status.state = pool.Load(buffer.data(), read) ? VoiceFileState::Loaded : VoiceFileState::Refused;
    return status;
}

VoiceFileStatus GeneratedPoolStatus(const CVoicePool& pool, const std::string& vocPath) {
    if (!pool.IsLoaded()) return {VoiceFileState::Emptied, std::string()};
    return {VoiceFileState::Loaded, vocPath};
}

std::string VoiceFileStatusText(const VoiceFileStatus& status, const CVoicePool& pool,
                                const std::function<std::string(int)>& phrase) {
    switch (status.state) {
    case VoiceFileState::NoneNamed: return phrase(170103);
    case VoiceFileState::NotFound: return status.path + "\n" + phrase(170104);
    case VoiceFileState::Refused: return status.path + "\n" + phrase(170105);
    case VoiceFileState::Emptied: return phrase(170106);
    case VoiceFileState::Loaded: break;
    }
    return status.path + "\n" + Format(phrase(170102), pool.PhraseCount(), pool.VoiceActionCount());
}
