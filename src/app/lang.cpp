/*
 * Parses a translation file into a list of languages and a table of phrases, and answers phrase
 * lookups in the selected language. LoadFromMemory clears everything and splits the bytes into
 * lines. It reads the language list before the phrases, because each phrase line's language number
 * is turned into an index of that list. Phrases are gathered in reading order, merged by id, and
 * sorted by id once at the end; FindPhrase and the lookups depend on that order for their binary
 * search. Changing the language only moves the current index and never reloads anything.
 */
#include "app/lang.h"

#include <algorithm>
#include <unordered_map>

#include "platform/scan.h"
#include "platform/textfile.h"
#include "platform/trace.h"

namespace {

// "%i=": the number at the start of the line; the "=" itself is not checked by it.
bool ReadLineNumber(std::string_view line, int32_t& number) {
    int64_t value;
    if (!ScanInt(line, value)) return false;
    // Only the low 32 bits of the number read are kept, so 4294967295 becomes -1, the same as
    // writing -1.
    number = static_cast<int32_t>(static_cast<uint32_t>(value));
    return true;
}

bool StartsWithLanguagesHeader(std::string_view line) {
    constexpr std::string_view header = "[LANGUAGES]";
    // Matches the header only as a prefix of the line and folds ASCII lower case to upper first.
    // So "[languages]" and "[Languages] extra" both count.
    if (line.size() < header.size()) return false;
    for (size_t i = 0; i < header.size(); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != header[i]) return false;
    }
    return true;
}

// "\n" gives a line feed and "\t" a tab; any other backslash stands for itself.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Example: the text a\nb (a backslash followed by n) becomes a, a line feed, b. A
        // backslash at the very end has no next character and is kept as it is.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 't')) {
            out += text[i + 1] == 'n' ? '\n' : '\t';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

const std::string* LangPhrase::Find(int32_t language) const {
    // The binary search works because texts stays sorted by language index. The equality check
    // rejects the neighbouring entry that lower_bound lands on when the language is absent.
    const auto it = std::lower_bound(texts.begin(), texts.end(), language, [](const Text& t, int32_t l) { return t.language < l; });
    return it != texts.end() && it->language == language ? &it->text : nullptr;
}

void LangPhrase::Set(int32_t language, std::string text) {
    // A second text for the same language replaces the first, so the last such line in the file
    // wins. A new language is inserted at the place that keeps texts sorted.
    const auto it = std::lower_bound(texts.begin(), texts.end(), language, [](const Text& t, int32_t l) { return t.language < l; });
    if (it != texts.end() && it->language == language)
        it->text = std::move(text);
    else
        texts.insert(it, Text{language, std::move(text)});
}

bool CLang::Load(const std::string& path) {
    std::string bytes;
    // The table is cleared only after the read succeeds, so an unreadable file leaves the old
    // table and the current language in place.
    if (!ReadFileBytes(path, bytes)) return false;
    LoadFromMemory(bytes);
    return true;
}

void CLang::LoadFromMemory(std::string_view bytes) {
    m_pLanguageNames.clear();
    m_pLanguageNumbers.clear();
    m_pPhrases.clear();
    // The index goes back to 0 because the old index may not exist in the new list.
    m_nCurrentLanguage = 0;
    const std::vector<std::string> lines = SplitTextLines(bytes);
    ReadLanguages(lines);
    if (m_pLanguageNames.empty()) {
        // No language list: one unnamed language without phrases, so every lookup is missing.
        m_pLanguageNames.emplace_back();
        m_pLanguageNumbers.push_back(0);
        return;
    }
    // Phrases are read only once a language list is in place, since every text line's language
    // number is mapped to an index of that list.
    ReadPhrases(lines);
}

void CLang::ReadLanguages(const std::vector<std::string>& lines) {
    size_t i = 0;
    while (i < lines.size() && !StartsWithLanguagesHeader(lines[i])) ++i;
    // Without the header the list stays empty, and LoadFromMemory then falls back to the single
    // unnamed language.
    if (i == lines.size()) return;
    for (++i; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // The list ends at the next section, meaning any line that starts with '['. Blank lines
        // and lines starting with '#' are skipped inside it.
        if (!line.empty() && line[0] == '[') break;
        if (line.empty() || line[0] == '#') continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        int32_t number;
        // A line without a leading number is dropped. The name is everything after the first '=',
        // so "1=English" gives number 1 and the name English. Two entries with the same number are
        // both kept, but a lookup by number finds only the first.
        if (!ReadLineNumber(line, number)) continue;
        m_pLanguageNumbers.push_back(number);
        m_pLanguageNames.push_back(line.substr(equals + 1));
        Trace("Lang: %i, %s\n", number, m_pLanguageNames.back().c_str());
    }
}

void CLang::ReadPhrases(const std::vector<std::string>& lines) {
    // kNone means no phrase header has been read yet, so text lines before the first header are
    // ignored.
    constexpr size_t kNone = static_cast<size_t>(-1);
    // The file is not in id order: phrases are kept in reading order and sorted once at the end,
    // not each inserted at its place (which moved the rest of the table every time).
    std::unordered_map<int32_t, size_t> placeOfId;
    size_t current = kNone;
    for (const std::string& line : lines) {
        if (line.empty() || line[0] == '\n' || line[0] == '\r' || line[0] == '#' || line[0] == ' ') continue;
        if (line[0] == '[') {
            // A line of '[' followed by a number opens the phrase with that id. A '[' line without
            // a number, such as the language header, changes nothing here and then fails the
            // number test below.
            TextScanner scan(std::string_view(line).substr(1));
            int64_t id;
            if (scan.Int(id)) {
                // The phrase being left is checked before the switch, because only now are its
                // texts complete.
                if (current != kNone) CheckTranslations(m_pPhrases[current]);
                const int32_t phraseId = static_cast<int32_t>(static_cast<uint32_t>(id));
                // A repeated id reopens the existing entry, so the texts of both sections merge
                // into one phrase, with later lines overriding per language.
                const auto [place, added] = placeOfId.try_emplace(phraseId, m_pPhrases.size());
                if (added) m_pPhrases.emplace_back().id = phraseId;
                current = place->second;
                continue;
            }
        }
        if (current == kNone) continue;
        int32_t number;
        if (!ReadLineNumber(line, number)) continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;  // a number but no text: nothing to store
        // The language number becomes its index in the list, and a number the list lacks lands on
        // index 0. Example: with languages numbered 1 and 7, "7=Hallo" is stored at index 1.
        m_pPhrases[current].Set(IndexOfLanguageNumber(number), Unescape(std::string_view(line).substr(equals + 1)));
    }
    if (current != kNone) CheckTranslations(m_pPhrases[current]);
    // Ids are unique by now, so this unstable sort still gives a single order, which the binary
    // search in FindPhrase needs.
    std::sort(m_pPhrases.begin(), m_pPhrases.end(), [](const LangPhrase& a, const LangPhrase& b) { return a.id < b.id; });
}

void CLang::CheckTranslations(const LangPhrase& phrase) const {
    // The check only writes traces, so it is skipped entirely when tracing is off.
    if (!TraceEnabled()) return;
    for (int language = 0; language < GetLanguageCount(); ++language) {
        const std::string* text = phrase.Find(language);
        // A text that is literally the missing-translation marker counts as missing as well.
        if (!text || *text == kNoTranslation)
            Trace("WARNING!!! No translation phrase: %d, language: %d.\n", phrase.id, language);
    }
}

const LangPhrase* CLang::FindPhrase(int id) const {
    // A binary search on ids; it is valid only because ReadPhrases leaves the table sorted and
    // free of duplicates.
    const auto it = std::lower_bound(m_pPhrases.begin(), m_pPhrases.end(), id, [](const LangPhrase& p, int v) { return p.id < v; });
    return it != m_pPhrases.end() && it->id == id ? &*it : nullptr;
}

std::string CLang::LookupPhrase(int id, std::string& out) const {
    const LangPhrase* phrase = FindPhrase(id);
    const std::string* text = phrase ? phrase->Find(m_nCurrentLanguage) : nullptr;
    // Both a missing phrase and a phrase without the current language give the marker text.
    out = text ? *text : std::string(kNoTranslation);
    return out;
}

std::string CLang::GetPhrase(int id) const {
    std::string text;
    LookupPhrase(id, text);
    return text;
}

void CLang::SetLanguage(int index) {
    // An index out of range leaves the current language unchanged.
    if (index >= 0 && index < GetLanguageCount()) m_nCurrentLanguage = index;
}

int CLang::SetLanguageByNumber(int number) {
    m_nCurrentLanguage = IndexOfLanguageNumber(number);
    return m_nCurrentLanguage;
}

int CLang::GetLanguageNumber() const {
    // This guard gives 0 whenever the current index lies outside the list.
    return m_nCurrentLanguage < GetLanguageCount() ? m_pLanguageNumbers[m_nCurrentLanguage] : 0;
}

void CLang::GetLanguageName(int index, std::string& out) const {
    out = index >= 0 && index < GetLanguageCount() ? m_pLanguageNames[index] : std::string();
}

std::string CLang::GetLanguageName(int index) const {
    std::string name;
    GetLanguageName(index, name);
    return name;
}

int CLang::IndexOfLanguageNumber(int number) const {
    const auto it = std::find(m_pLanguageNumbers.begin(), m_pLanguageNumbers.end(), number);
    // std::find stops at the first match, so of two languages that share a number only the earlier
    // one is ever selected by number.
    return it == m_pLanguageNumbers.end() ? 0 : static_cast<int>(it - m_pLanguageNumbers.begin());
}
