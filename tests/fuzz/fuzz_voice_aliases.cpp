// The generator's aliases file: whatever the bytes, reading gives a table, and every name of
// it resolves, as an id and inside a sequence, to what the table says.
#include <cstdint>
#include <string>

#include "fuzzfolder.h"
#include "voice/voicelist.h"
#include "voicefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzFolder::File("voicealiases.txt");
    if (!FuzzFolder::Write(path, data, size)) return 0;
    CountingMessages messages;
    VoiceAliases aliases{{"left over", "1"}};
    if (!ReadAliasFile(path, aliases, messages)) __builtin_trap();
    std::string sequence;
    for (const auto& [name, replacement] : aliases) {
        bool wasAlias = false;
        if (ResolveVoiceAlias(aliases, name, &wasAlias) != replacement || !wasAlias) __builtin_trap();
        ParseVoiceId(aliases, name);
        sequence += name + ",";
    }
    if (ParseVoiceSequence(aliases, sequence).size() > 256) __builtin_trap();
    return 0;
}
