// The translation table: every user-visible text is a phrase number looked up in "Lang.txt"
// in the current language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kNoTranslation = "[no translation]";

// One phrase. Only the languages the file gives a text for are held; every other language
// reads kNoTranslation.
struct LangPhrase {
    struct Text {
        int32_t language;  // language index
        std::string text;
    };
    int32_t id = 0;
    std::vector<Text> texts;  // ascending language index, each index once

    // The text of a language index, or null when the file gave none.
    const std::string* Find(int32_t language) const;
    void Set(int32_t language, std::string text);
};

// A dialog's list of {control id, phrase number} pairs for translating its controls; a list
// ends with a control id of 0.
struct ID_Match {
    int controlId;
    int phraseId;
};

class CLang {
public:
    CLang() = default;

    // Reads the translation file: UTF-16LE with byte-order mark, else 8-bit Windows-1252.
    // False when the file cannot be opened (the table stays as it was); otherwise true and
    // the table is replaced, whatever the file holds. A file without a language list gives
    // one unnamed language (number 0) in which every phrase reads kNoTranslation.
    bool Load(const std::string& path);
    // The same reading on file contents already in memory.
    void LoadFromMemory(std::string_view bytes);

    // The text of phrase id in the current language; kNoTranslation when there is none.
    std::string GetPhrase(int id) const;
    // The same, also written into out.
    std::string LookupPhrase(int id, std::string& out) const;
    const LangPhrase* FindPhrase(int id) const;

    // An index outside the list is ignored.
    void SetLanguage(int index);
    // Selects the first language with that number (index 0 when none has it); returns the index.
    int SetLanguageByNumber(int number);
    int GetLanguage() const { return m_nCurrentLanguage; }
    int GetLanguageNumber() const;
    int GetLanguageCount() const { return static_cast<int>(m_pLanguageNames.size()); }
    // Empty for an index outside the list.
    void GetLanguageName(int index, std::string& out) const;
    std::string GetLanguageName(int index) const;
    // Index of the first language with that number; 0 when none has it.
    int IndexOfLanguageNumber(int number) const;

    // The phrase lookup of a dialog's ID_Match list, for the GUI's translation of controls:
    // calls apply(controlId, text) for each pair up to the closing control id 0.
    template <typename Apply>
    void ForEachMatch(const ID_Match* list, Apply apply) const {
        for (; list && list->controlId != 0; ++list) apply(list->controlId, GetPhrase(list->phraseId));
    }

    // Sets the text of each listed control that the dialog has; a missing control is
    // skipped. Dialog is the GUI's dialog base (GetDlgItem, SetDlgItemText by control id).
    template <typename Dialog>
    void TranslateDialog(Dialog* dialog, const ID_Match* list) const {
        ForEachMatch(list, [dialog](int id, const std::string& text) {
            if (dialog->GetDlgItem(id)) dialog->SetDlgItemText(id, text);
        });
    }

private:
    void ReadLanguages(const std::vector<std::string>& lines);
    void ReadPhrases(const std::vector<std::string>& lines);
    void CheckTranslations(const LangPhrase& phrase) const;

    std::vector<std::string> m_pLanguageNames;  // in file order
    std::vector<int32_t> m_pLanguageNumbers;    // parallel to the names
    std::vector<LangPhrase> m_pPhrases;         // ascending id, each id once
    int m_nCurrentLanguage = 0;
};
