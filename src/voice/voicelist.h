// What the voice-data generator reads and runs: the aliases file (alias name to replacement),
// the phrase list "VoiceList.xml" that becomes the model of an image, one whole generation,
// and the ids and payloads of its play tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "voice/voicedata.h"

class CVoicePool;
class IVoiceMessages;

using VoiceAliases = std::map<std::string, std::string>;

// Empties the table, then reads the file's "name replacement" lines ("#" starts a comment
// line; a later name replaces an earlier one). False after a message when it cannot be opened.
bool ReadAliasFile(const std::string& path, VoiceAliases& aliases, IVoiceMessages& messages);
// The replacement when text (trimmed) is an alias name, else text; wasAlias says which.
std::string ResolveVoiceAlias(const VoiceAliases& aliases, std::string_view text, bool* wasAlias = nullptr);

// Reads the phrase list into a fresh model. Relative sound-file paths count from the list's
// folder. False after "Error parsing: " when the file is no XML document or has no element
// "voicelist"; attribute and element errors are reported and reading goes on.
bool ReadVoiceList(const std::string& path, const VoiceAliases& aliases, VoiceSettings& settings,
                   IVoiceMessages& messages);

struct VoicePaths {
    std::string aliases, list, voc, header;
};

// One generation: aliases and phrase list read, image built, both files written and the
// image loaded into the pool (emptied first). True when the pool holds the new image; voc,
// when given, says what the voice file's path holds (Failed when nothing was built).
bool GenerateVoiceFiles(const VoicePaths& paths, VoiceAliases& aliases, CVoicePool& pool, IVoiceMessages& messages,
                        VoiceFileWrite* voc = nullptr);

// "%hi" of the text after the alias lookup; 0 when it holds no number.
uint16_t ParseVoiceId(const VoiceAliases& aliases, std::string_view text, bool* wasAlias = nullptr);
// The entries of a play-test sequence: split at ",", each trimmed and looked up, at most 256,
// ending at the first empty one; an entry without a number gives 0.
std::vector<uint16_t> ParseVoiceSequence(const VoiceAliases& aliases, std::string_view text);

// The payload of the device's play-sequence action: u32 param, u16 count, the u16 ids.
std::vector<uint8_t> VoiceTestData(uint32_t param, const std::vector<uint16_t>& ids);
// Ids that fit one frame of the device link with the action code and the 6 bytes before them.
constexpr uint32_t kMaxDeviceTestIds = 131;
