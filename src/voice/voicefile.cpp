/*
 * Loads the current language's voice-data file into the voice pool and turns the outcome into a
 * VoiceFileStatus, or builds that status from what the generator left. VoiceFileStatusText then
 * renders any status as the page's text. LoadVoiceFile empties the pool before anything else, so
 * every failure leaves it empty. It records just enough for the text to name the reason: errno
 * when the file cannot be opened or read, the image check when the pool refuses the bytes.
 */
#include "voice/voicefile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/format.h"
#include "platform/systemerror.h"
#include "voice/voicedata.h"
#include "voice/voicepool.h"

namespace {
namespace fs = std::filesystem;

// Deleter for unique_ptr, so every return path closes the file; unique_ptr never calls it for a
// null pointer.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// One formatted phrase per fault, each filled with the sizes and limits it compares; None gives an
// empty reason.
std::string RefusalReason(const VoiceImageCheck& c, const std::function<std::string(int)>& phrase) {
    switch (c.fault) {
    case VoiceImageFault::None: break;
    case VoiceImageFault::Short: return Format(phrase(170110), unsigned(c.size), kVoiceMinImage);
    case VoiceImageFault::TotalTooSmall: return Format(phrase(170111), c.total, kVoiceMinImage);
    case VoiceImageFault::Cut: return Format(phrase(170112), unsigned(c.size), c.total);
    case VoiceImageFault::TotalTooLarge: return Format(phrase(170113), c.total, kVoicePoolCapacity);
    case VoiceImageFault::CountsTooLarge:
        return Format(phrase(170114), c.formulas, c.actions, c.phrases, c.tables, c.total);
    }
    return {};
}

std::string Resolve(const std::string& name, const std::string& layoutFile) {
    const fs::path p(name);
    // A layout file without a folder has an empty parent, and the empty path joined with the name
    // leaves it relative to the working directory.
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
    // A name written with backslashes is retried with slashes only when the first spelling cannot
    // be opened; status.path then holds the retried spelling.
    if (!f && files[language].find('\\') != std::string::npos) {
        std::string slashes = files[language];
        for (char& c : slashes)
            if (c == '\\') c = '/';
        status.path = Resolve(slashes, layoutFile);
        f.reset(std::fopen(status.path.c_str(), "rb"));
    }
    if (!f) {
        status.state = VoiceFileState::NotFound;
        // errno may be 0 here; that case is reported as ENOENT, which VoiceFileStatusText shows as
        // the plain not-found phrase.
        status.systemError = errno ? errno : ENOENT;
        return status;
    }
    std::vector<uint8_t> buffer(kVoicePoolCapacity);
    // At most kVoicePoolCapacity bytes are read; the pool and the check judge only those bytes.
    const size_t read = std::fread(buffer.data(), 1, buffer.size(), f.get());
    if (std::ferror(f.get())) {
        // A folder opens but cannot be read.
        status.state = VoiceFileState::NotFound;
        status.systemError = errno ? errno : EIO;
        return status;
    }
    f.reset();
    status.state = pool.Load(buffer.data(), read) ? VoiceFileState::Loaded : VoiceFileState::Refused;
    // The check runs only on refusal, over the same bytes, to give RefusalReason its fault and
    // numbers.
    if (status.state == VoiceFileState::Refused) status.check = CheckVoiceImage(buffer.data(), read);
    return status;
}

VoiceFileStatus GeneratedPoolStatus(const CVoicePool& pool, const std::string& vocPath, VoiceFileWrite voc) {
    if (!pool.IsLoaded()) return {VoiceFileState::Emptied, std::string(), 0, {}};
    // Aggregate order is state, path, systemError, check, write; only NotWritten carries the write
    // outcome.
    if (voc != VoiceFileWrite::Written) return {VoiceFileState::NotWritten, vocPath, 0, {}, voc};
    return {VoiceFileState::Loaded, vocPath, 0, {}};
}

std::string VoiceFileStatusText(const VoiceFileStatus& status, const CVoicePool& pool,
                                const std::function<std::string(int)>& phrase) {
    switch (status.state) {
    case VoiceFileState::NoneNamed: return phrase(170103);
    case VoiceFileState::NotFound:
        if (status.systemError != ENOENT) return status.path + "\n" + Format(phrase(170107), SystemErrorText(status.systemError, phrase));
        return status.path + "\n" + phrase(170104);
    case VoiceFileState::Refused: return status.path + "\n" + Format(phrase(170105), RefusalReason(status.check, phrase));
    case VoiceFileState::Emptied: return phrase(170106);
    case VoiceFileState::NotWritten: {
        // Kept and Cut have phrases of their own; any other outcome, Failed included, takes 56503.
        const int which = status.write == VoiceFileWrite::Kept  ? 56501
                          : status.write == VoiceFileWrite::Cut ? 56502
                                                                : 56503;
        return status.path + "\n" + Format(phrase(which), pool.PhraseCount(), pool.VoiceActionCount());
    }
    case VoiceFileState::Loaded: break;
    }
    return status.path + "\n" + Format(phrase(170102), pool.PhraseCount(), pool.VoiceActionCount());
}
