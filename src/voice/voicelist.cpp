/*
 * Reads the aliases file and the phrase list into a VoiceSettings model, runs one whole
 * generation, and parses play-test ids and payloads. Every number in the list passes through
 * ResolveVoiceAlias first, so an alias name can stand wherever a number is expected. ReadVoiceList
 * reports bad attributes and elements and keeps going with defaults. GenerateVoiceFiles chains the
 * steps: check the list parses, empty the pool, read aliases and list, build the image, write both
 * files, load the image back into the pool.
 */
#include "voice/voicelist.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "link/commframe.h"
#include "platform/bytes.h"
#include "platform/scan.h"
#include "platform/textcodec.h"
#include "platform/textfile.h"
#include "voice/voicemessages.h"
#include "voice/voicepool.h"

// kMaxDeviceTestIds must be the largest count that fits: 6 + 2 * 131 = 268 bytes must fit in
// MAX_FRAME_DATA - 2 while 270 must not, so that limit is 268 or 269.
static_assert(6 + 2 * kMaxDeviceTestIds <= MAX_FRAME_DATA - 2 && 6 + 2 * (kMaxDeviceTestIds + 1) > MAX_FRAME_DATA - 2);

namespace {
namespace fs = std::filesystem;

constexpr size_t kMaxCommentChars = 127;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsScanSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsScanSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string Comment(const pugi::xml_node& node) {
    const std::string text = node.child("comment").text().get();
    size_t pos = 0, chars = 0;
    // Each DecodeUtf8 call moves pos past one character, so the cut counts characters and falls
    // between them; a 200-character ASCII comment keeps its first 127 bytes.
    while (pos < text.size() && chars < kMaxCommentChars) {
        DecodeUtf8(text, pos);
        ++chars;
    }
    return text.substr(0, pos);
}

// "%hu.%hu"
bool ScanVersion(std::string_view text, uint32_t& major, uint32_t& minor) {
    TextScanner s(text);
    int64_t a = 0, b = 0;
    // Only the leading "a.b" is scanned; the parts are then cut to 16 bits.
    if (!s.Decimal(a) || !s.Literal('.') || !s.Decimal(b)) return false;
    major = uint16_t(a);
    minor = uint16_t(b);
    return true;
}

// A sound-file path of the list: relative to the list's folder; one written on Windows is
// tried with "/" when nothing exists under its own spelling.
std::string SoundPath(const fs::path& listDir, const std::string& file) {
    auto resolve = [&](const std::string& name) {
        const fs::path p(name);
        return (p.is_absolute() ? p : listDir / p).string();
    };
    std::string path = resolve(file);
    std::error_code ec;
    // The slash spelling is tried only when the name holds a backslash and the first path does not
    // exist, and it is returned even if it does not exist either; for example "snd\a.wav" becomes
    // listDir/"snd/a.wav". The error_code overload keeps exists from throwing.
    if (file.find('\\') != std::string::npos && !fs::exists(path, ec)) {
        std::string slashes = file;
        for (char& c : slashes)
            if (c == '\\') c = '/';
        path = resolve(slashes);
    }
    return path;
}

class ListReader {
public:
    ListReader(const VoiceAliases& aliases, IVoiceMessages& messages) : m_Aliases(aliases), m_Messages(messages) {}

    // "%hi" of the aliased element text; false (after the message) when it holds no number,
    // out unchanged. A missing element leaves out unchanged without a message.
    bool Int(const pugi::xml_node& parent, const char* name, const char* message, uint16_t& out) {
        const pugi::xml_node node = parent.child(name);
        if (!node) return false;
        int64_t v = 0;
        // The lookup trims the text; the result wraps to 16 bits, so "65535" and "-1" both give
        // 65535.
        if (!ScanInt(ResolveVoiceAlias(m_Aliases, node.text().get()), v)) {
            m_Messages.Error(message + std::string(node.text().get()));
            return false;
        }
        out = uint16_t(v);
        return true;
    }
    void Double(const pugi::xml_node& parent, const char* name, const char* message, double& out) {
        const pugi::xml_node node = parent.child(name);
        if (!node) return;
        if (!ScanDouble(ResolveVoiceAlias(m_Aliases, node.text().get()), out, '.'))
            m_Messages.Error(message + std::string(node.text().get()));
    }
    void Sequence(const pugi::xml_node& parent, std::vector<uint16_t>& out) {
        const pugi::xml_node node = parent.child("sequenz");
        const std::string_view text = node.text().get();
        // An empty or all-space sequence adds nothing and reports nothing; otherwise every
        // comma-separated entry becomes one id.
        if (Trim(text).empty()) return;
        size_t start = 0;
        bool cut = false;
        for (;;) {
            const size_t comma = text.find(',', start);
            const std::string_view entry = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
            // The limit is checked before each entry is scanned, so cut is set only when a 256th
            // entry exists; exactly 255 entries end at the npos break with no message.
            if (out.size() == kMaxVoiceSequence) {
                cut = true;
                break;
            }
            int64_t v = 0;
            if (!ScanInt(ResolveVoiceAlias(m_Aliases, entry), v)) {
                m_Messages.Error("Error parsing VoiceAction sequenz: " + std::string(text));
                // A bad entry still takes its place as 0, so later ids keep their positions.
                v = 0;
            }
            out.push_back(uint16_t(v));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        if (cut)
            m_Messages.Error("Error parsing VoiceAction sequenz: " + std::string(text) + " (only the first " +
                             std::to_string(kMaxVoiceSequence) + " entries are kept)");
    }

private:
    const VoiceAliases& m_Aliases;
    IVoiceMessages& m_Messages;
};

void ReadAttributes(const pugi::xml_node& list, VoiceSettings& s, IVoiceMessages& messages) {
    uint32_t major = 0, minor = 0;
    if (ScanVersion(list.attribute("version").value(), major, minor)) {
        // The major part goes in the high byte: "1.2" gives 0x0102.
        s.Version = uint16_t((major << 8) + minor);
    } else {
        s.Version = 0x100;
        messages.Error("Error parsing version, set to default (0x0100)!");
    }
    int64_t v = 0;
    s.Language = 0;
    // Language is always 0; the attribute is only checked, and any other value or a missing number
    // is reported.
    if (!ScanDecimal(list.attribute("language").value(), v) || uint32_t(v) != 0)
        messages.Error("Error parsing language, set to default (0)!");
    // Both parts must be 0 to 99: "2.15" gives 0x020F, "1.100" the default 0.
    if (ScanVersion(list.attribute("fwversion").value(), major, minor) && major <= 99 && minor <= 99) {
        s.FwVersion = (major << 8) + minor;
    } else {
        s.FwVersion = 0;
        messages.Error("Error parsing FW-Version, set to default (V0.00)!");
    }
    if (ScanDecimal(list.attribute("device").value(), v) && uint32_t(v) <= 1) {
        s.Device = uint32_t(v);
    } else {
        s.Device = 0;
        messages.Error("Error parsing device, set to default (0)!");
    }
}

// The system's reason why path could not be read; errno was cleared before the attempt.
std::string FileErrorText(const std::string& path) {
    // errno is read first because is_directory may change it; a directory gives EISDIR whatever
    // errno says, and an errno of 0 gives EIO.
    const int error = errno;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return std::strerror(EISDIR);
    return std::strerror(error ? error : EIO);
}

// Parses the phrase list; a failure tells the path and why.
bool LoadListDocument(pugi::xml_document& doc, const std::string& path, IVoiceMessages& messages) {
    // Cleared so that FileErrorText sees only what load_file set.
    errno = 0;
    const pugi::xml_parse_result result = doc.load_file(path.c_str());
    if (result) return true;
    std::string why;
    // Not-found and read errors take the system's reason; syntax errors take pugixml's description
    // and the byte offset.
    if (result.status == pugi::status_file_not_found || result.status == pugi::status_io_error)
        why = FileErrorText(path);
    else
        why = std::string(result.description()) + " at byte " + std::to_string(result.offset);
    messages.Error("Error parsing: " + path + " (" + why + ")");
    return false;
}

}  // namespace

bool ReadAliasFile(const std::string& path, VoiceAliases& aliases, IVoiceMessages& messages) {
    aliases.clear();
    std::vector<std::string> lines;
    errno = 0;
    if (!ReadTextFileLines(path, lines)) {
        messages.Error("Can't open aliasfile: " + path + " (" + FileErrorText(path) + ")!");
        return false;
    }
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '#') continue;
        TextScanner s(line);
        std::string name, replacement;
        // Lines with fewer than two words are skipped and words after the second are ignored;
        // assignment lets a later name replace an earlier one.
        if (s.Word(kMaxAnsiLineBytes, name) && s.Word(kMaxAnsiLineBytes, replacement))
            aliases[name] = replacement;
    }
    return true;
}

std::string ResolveVoiceAlias(const VoiceAliases& aliases, std::string_view text, bool* wasAlias) {
    const auto it = aliases.find(std::string(Trim(text)));
    if (wasAlias) *wasAlias = it != aliases.end();
    // The lookup uses the trimmed text, but a miss returns text untrimmed.
    return it != aliases.end() ? it->second : std::string(text);
}

bool ReadVoiceList(const std::string& path, const VoiceAliases& aliases, VoiceSettings& settings,
                   IVoiceMessages& messages) {
    // Reset first, so even a failure leaves the default model.
    settings = VoiceSettings{};
    pugi::xml_document doc;
    if (!LoadListDocument(doc, path, messages)) return false;
    const pugi::xml_node list = doc.child("voicelist");
    if (!list) {
        messages.Error("Error parsing: " + path + " (no voicelist element)");
        return false;
    }
    ReadAttributes(list, settings, messages);

    const fs::path listDir = fs::path(path).parent_path();
    ListReader r(aliases, messages);
    // Depth-first walk: a node with children descends, text nodes included (the type check skips
    // them); a leaf climbs until an ancestor has a next sibling, stopping at list so nothing
    // outside voicelist is visited. Elements nested at any depth are therefore read, and those
    // past a kind's limit are skipped without a message.
    for (pugi::xml_node node = list.first_child(); node;) {
        const std::string_view name = node.name();
        if (node.type() == pugi::node_element) {
            if (name == "formula" && settings.formulas.size() < kMaxVoiceFormulas) {
                VoiceFormula& f = settings.formulas.emplace_back();
                f.comment = Comment(node);
                uint16_t id = 0;
                // The id is read as 16 bits and stored signed, so "65535" becomes -1; a missing or
                // bad id stays 0.
                if (r.Int(node, "id", "Error parsing formula id: ", id)) f.ID = int16_t(id);
                r.Double(node, "m", "Error parsing formula m: ", f.m);
                r.Double(node, "n", "Error parsing formula n: ", f.n);
            } else if (name == "VoiceAction" && settings.actions.size() < kMaxVoiceActions) {
                VoiceAction& a = settings.actions.emplace_back();
                a.comment = Comment(node);
                uint16_t id = 0, flag = 0;
                if (r.Int(node, "id", "Error parsing VoiceAction id: ", id)) a.ID = int16_t(id);
                r.Sequence(node, a.sequence);
                // A missing or bad flag gives 0; param and formulaindex keep their defaults, so an
                // action without formulaindex keeps kVoiceNoFormula.
                a.Flag = r.Int(node, "flag", "Error parsing VoiceAction flag: ", flag) ? uint8_t(flag) : 0;
                r.Int(node, "param", "Error parsing VoiceAction parameter: ", a.Param);
                r.Int(node, "formulaindex", "Error parsing VoiceAction formulaindex: ", a.Formula);
            } else if (name == "phrase" && settings.phrases.size() < kMaxVoicePhrases) {
                VoicePhrase& p = settings.phrases.emplace_back();
                p.comment = Comment(node);
                uint16_t id = 0;
                if (r.Int(node, "id", "Error parsing voicetoken id: ", id)) p.ID = int16_t(id);
                p.file = SoundPath(listDir, std::string(Trim(node.child("file").text().get())));
            }
        }
        // Document order through the whole subtree of "voicelist".
        if (node.first_child()) {
            node = node.first_child();
        } else {
            while (node && !node.next_sibling() && node != list) node = node.parent();
            if (!node || node == list) break;
            node = node.next_sibling();
        }
    }
    return true;
}

bool GenerateVoiceFiles(const VoicePaths& paths, VoiceAliases& aliases, CVoicePool& pool, IVoiceMessages& messages,
                        VoiceFileWrite* voc) {
    // Preset so that every early return reports that nothing was written.
    if (voc) *voc = VoiceFileWrite::Failed;
    {
        // The list is parsed once before the pool is emptied, so an unparseable list leaves the
        // loaded pool as it was; ReadVoiceList parses it again below.
        pugi::xml_document doc;
        if (!LoadListDocument(doc, paths.list, messages)) return false;
    }
    pool.Reset();
    // The result is not checked: an unreadable aliases file leaves an empty table after its
    // message, and generation goes on.
    ReadAliasFile(paths.aliases, aliases, messages);
    VoiceSettings settings;
    if (!ReadVoiceList(paths.list, aliases, settings, messages)) return false;
    std::vector<uint8_t> image;
    if (BuildVoiceData(settings, image, messages) == 0) return false;
    // Neither write stops the generation; the voice file's outcome reaches the caller only through
    // voc, the header's only through messages.
    WriteVoiceFile(paths.voc, image, messages, voc);
    WriteVoiceHeaderFile(paths.header, image, settings, messages);
    // The files are already written here, so voc can report Written while the result is false and
    // the pool is empty.
    if (!pool.Load(image.data(), image.size())) {
        messages.Error("The voice data (" + std::to_string(image.size()) + " bytes) is larger than the " +
                       std::to_string(kVoicePoolCapacity) + " bytes that the PC tests can hold: it was written, "
                       "but it cannot be played on the PC.");
        return false;
    }
    return true;
}

uint16_t ParseVoiceId(const VoiceAliases& aliases, std::string_view text, bool* wasAlias) {
    int64_t v = 0;
    if (!ScanInt(ResolveVoiceAlias(aliases, text, wasAlias), v)) return 0;
    return uint16_t(v);
}

std::vector<uint16_t> ParseVoiceSequence(const VoiceAliases& aliases, std::string_view text) {
    std::vector<uint16_t> ids;
    size_t start = 0;
    // start <= size lets a trailing empty entry be seen and end the loop: "1,,2" gives {1}, "1,2,"
    // gives {1, 2}, and "" gives none.
    while (ids.size() < kMaxVoiceCollected && start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string_view entry = Trim(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (entry.empty()) break;
        ids.push_back(ParseVoiceId(aliases, entry));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return ids;
}

std::vector<uint8_t> VoiceTestData(uint32_t param, const std::vector<uint16_t>& ids) {
    // Param 5 with ids {3, 7} gives 10 bytes: 05 00 00 00 02 00 03 00 07 00. The count is not
    // limited here; one frame holds at most kMaxDeviceTestIds ids.
    std::vector<uint8_t> data(6 + 2 * ids.size());
    PutU32LE(data.data(), param);
    PutU16LE(data.data() + 4, uint16_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) PutU16LE(data.data() + 6 + 2 * i, ids[i]);
    return data;
}
