// Where the voice-data reader, builder and writers report their messages (the generator shows
// each in a message box with the caption "Error"; tests collect them).
#pragma once

#include <string>

class IVoiceMessages {
public:
    virtual ~IVoiceMessages() = default;
    virtual void Error(const std::string& text) = 0;
};
