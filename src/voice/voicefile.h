// The voice page's loading of the current language's voice-data file, and what the page
// tells the user about it.
#pragma once

#include <functional>
#include <string>

#include "voice/voicedata.h"
#include "voice/voicepool.h"

enum class VoiceFileState {
    NoneNamed,  // the language has no voice-data file
    NotFound,   // it cannot be opened
    Refused,    // the pool refused its bytes
    Loaded,
    Emptied,    // a failed generation emptied the pool
    NotWritten, // the pool holds a generation that its file does not
};

struct VoiceFileStatus {
    VoiceFileState state = VoiceFileState::NoneNamed;
    std::string path;      // as opened
    int systemError = 0;   // NotFound: why it could not be opened
    VoiceImageCheck check;  // Refused: why
    VoiceFileWrite write = VoiceFileWrite::Written;  // NotWritten: what the file holds instead
};

// Empties the pool, then loads the file of the language index from files (count entries; any
// other index names none). A relative name counts from the folder of layoutFile.
VoiceFileStatus LoadVoiceFile(CVoicePool& pool, const std::string* files, int count, int language,
                              const std::string& layoutFile);

// The pool as the generator left it: loaded from the voice file it wrote, loaded with an image
// that the file does not hold (voc says what it holds), or emptied by a failed build.
VoiceFileStatus GeneratedPoolStatus(const CVoicePool& pool, const std::string& vocPath, VoiceFileWrite voc);

// The page's text: the path on one line, the state below it with its reason (phrases
// 170102 to 170114, 56501 to 56503).
std::string VoiceFileStatusText(const VoiceFileStatus& status, const CVoicePool& pool,
                                const std::function<std::string(int)>& phrase);
