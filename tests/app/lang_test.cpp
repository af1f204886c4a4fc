/*
 * Tests CLang, which builds a language table from file bytes (UTF-16 with a byte-order mark, or
 * 8-bit text) holding a language list and numbered phrase sections, then selects a language and
 * looks phrases up in it. FromText feeds UTF-8 test text in as UTF-16 file bytes. In selects a
 * language on a copy, so one const table can answer for every language.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/lang.h"
#include "platform/textcodec.h"
#include "test_util.h"

namespace {

// The text GetPhrase gives for an id with no entry, and for an empty table.
const char* const kNo = "[no translation]";

CLang FromText(std::string_view utf8) {
    CLang lang;
    lang.LoadFromMemory(Utf16FileBytes(utf8));
    return lang;
}

// Selecting on a copy leaves the caller's table and its selected language untouched.
std::string In(const CLang& lang, int language, int id) {
    CLang copy = lang;
    copy.SetLanguage(language);
    return copy.GetPhrase(id);
}

// Covers the parser's edge cases: lines before the list, text after a header, a number written in
// octal, an unclosed bracket, a blank versus a tab before a line, a repeated section, an unlisted
// language number and backslash escapes.
const char kBasic[] =
    "# comment\n"
    "text before the list\n"
    "[Languages] trailing text\n"
    "1=English\n"
    "\n"
    "# not a language\n"
    "no equals sign\n"
    " 010=Deutsch = German\n"
    "x=no number\n"
    "[20]\n"
    "1=twenty\n"
    "8=zwanzig\n"
    "[10\n"
    "1=ten\n"
    "\t8=zehn\n"
    " 1=skipped: leading blank\n"
    "[20] again\n"
    "8=ZWANZIG\n"
    "5=unlisted lands in the first language\n"
    "[30]\n"
    "1=a\\nb\\tc\\\\d\\x=e\n"
    "8=\n";

}  // namespace

TEST(Lang, ReadsLanguagesAndPhrases) {
    const CLang lang = FromText(kBasic);
    ASSERT_EQ(lang.GetLanguageCount(), 2);
    EXPECT_EQ(lang.GetLanguageName(0), "English");
    EXPECT_EQ(lang.GetLanguageName(1), "Deutsch = German");  // all after the first "=", untrimmed
    // 010 is read as octal, so 8 matches Deutsch; the unlisted number 3 falls back to index 0.
    EXPECT_EQ(lang.IndexOfLanguageNumber(8), 1);             // written 010: octal
    EXPECT_EQ(lang.IndexOfLanguageNumber(3), 0);

    struct Case {
        int language, id;
        const char* text;
    };
    const Case cases[] = {
        {0, 10, "ten"},
        {1, 10, "zehn"},  // a leading tab does not skip the line
        {0, 20, "unlisted lands in the first language"},
        {1, 20, "ZWANZIG"},  // sections merge; the later line wins
        {0, 30, "a\nb\tc\\\\d\\x=e"},
        {1, 30, ""},  // an empty text is a text
        {0, 99, kNo},
        {1, 99, kNo},
    };
    // Streaming the id and language names the failing case.
    for (const Case& c : cases) EXPECT_EQ(In(lang, c.language, c.id), c.text) << c.id << "/" << c.language;

    ASSERT_NE(lang.FindPhrase(10), nullptr);
    EXPECT_EQ(lang.FindPhrase(10)->id, 10);
    EXPECT_EQ(lang.FindPhrase(11), nullptr);
    std::string out;
    // LookupPhrase fills out and returns the same text.
    EXPECT_EQ(lang.LookupPhrase(10, out), "ten");
    EXPECT_EQ(out, "ten");
}

TEST(Lang, AnsiAndUtf16FilesGiveTheSameTable) {
    const std::string utf8 = "[LANGUAGES]\r\n1=Fran\u00e7ais\r\n2=Deutsch\r\n[5]\r\n1=\u20ac \u00e9t\u00e9\r\n2=Gr\u00fc\u00dfe\r\n";
    CLang ansi;
    ansi.LoadFromMemory(Utf8ToCp1252(utf8));
    const CLang utf16 = FromText(utf8);
    // The cast gives both list entries one pointer type, so the initializer list can be deduced.
    for (const CLang* lang : {static_cast<const CLang*>(&ansi), &utf16}) {
        EXPECT_EQ(lang->GetLanguageName(0), "Fran\u00e7ais");
        EXPECT_EQ(In(*lang, 0, 5), "\u20ac \u00e9t\u00e9");
        EXPECT_EQ(In(*lang, 1, 5), "Gr\u00fc\u00dfe");
    }
    // UTF-16 without the mark is 8-bit text: nothing is recognised.
    CLang unmarked;
    unmarked.LoadFromMemory(Utf16FileBytes(utf8, false));
    // Without the mark nothing is recognised, so the table falls back to one unnamed language.
    EXPECT_EQ(unmarked.GetLanguageCount(), 1);
    EXPECT_EQ(unmarked.GetPhrase(5), kNo);
}

TEST(Lang, HeaderMustStartTheLine) {
    const CLang lang = FromText(" [LANGUAGES]\n1=English\n[1]\n1=one\n");
    // No list: one unnamed language in which every phrase is missing.
    ASSERT_EQ(lang.GetLanguageCount(), 1);
    EXPECT_EQ(lang.GetLanguageName(0), "");
    EXPECT_EQ(lang.GetLanguageNumber(), 0);
    EXPECT_EQ(lang.GetPhrase(1), kNo);
}

TEST(Lang, PhraseOrderInTheFileDoesNotMatter) {
    // Ids are signed and may be hex: -5 and 0x10 (16) both resolve.
    const CLang lang = FromText("[LANGUAGES]\n1=E\n[300]\n1=c\n[100]\n1=a\n[200]\n1=b\n[-5]\n1=minus\n[0x10]\n1=hex\n");
    EXPECT_EQ(lang.GetPhrase(100), "a");
    EXPECT_EQ(lang.GetPhrase(200), "b");
    EXPECT_EQ(lang.GetPhrase(300), "c");
    EXPECT_EQ(lang.GetPhrase(-5), "minus");
    EXPECT_EQ(lang.GetPhrase(16), "hex");
}

TEST(Lang, LanguageLinesAfterPhrasesAreTexts) {
    // A second list header after phrases does not restart the list; its line overwrites language
    // 2's text for section 7.
    const CLang lang = FromText("[LANGUAGES]\n1=E\n2=D\n[7]\n1=seven\n[LANGUAGES]\n2=overwritten\n");
    EXPECT_EQ(lang.GetLanguageCount(), 2);
    EXPECT_EQ(In(lang, 1, 7), "overwritten");
}

TEST(Lang, SelectingLanguages) {
    CLang lang = FromText("[LANGUAGES]\n1=English\n2=German\n2=Again\n");
    EXPECT_EQ(lang.GetLanguage(), 0);
    lang.SetLanguage(1);
    EXPECT_EQ(lang.GetLanguage(), 1);
    EXPECT_EQ(lang.GetLanguageNumber(), 2);
    lang.SetLanguage(3);
    // Both indices are out of range, so the selection stays at 1.
    lang.SetLanguage(-1);
    EXPECT_EQ(lang.GetLanguage(), 1);
    EXPECT_EQ(lang.SetLanguageByNumber(2), 1);  // the first of two with that number
    // An unknown number selects index 0 and returns it.
    EXPECT_EQ(lang.SetLanguageByNumber(9), 0);
    std::string name = "x";
    // An out-of-range index clears the name rather than keeping "x".
    lang.GetLanguageName(3, name);
    EXPECT_EQ(name, "");
}

TEST(Lang, LoadFailureKeepsTheTable) {
    CLang lang = FromText("[LANGUAGES]\n1=E\n[1]\n1=one\n");
    // A failed load leaves the earlier table in place.
    EXPECT_FALSE(lang.Load("/nonexistent/Lang.txt"));
    EXPECT_EQ(lang.GetPhrase(1), "one");

    const CLang empty;
    EXPECT_EQ(empty.GetLanguageCount(), 0);
    EXPECT_EQ(empty.GetPhrase(1), kNo);
    EXPECT_EQ(empty.GetLanguageNumber(), 0);
}

TEST(Lang, DialogMatchListGivesTexts) {
    const CLang lang = FromText("[LANGUAGES]\n1=E\n[5]\n1=five\n");
    // Id 0 ends the list, so 1003 is never reached; id 6 has no phrase and gives kNo.
    const ID_Match list[] = {{1001, 5}, {1002, 6}, {0, 5}, {1003, 5}};
    std::vector<std::pair<int, std::string>> got;
    lang.ForEachMatch(list, [&](int control, const std::string& text) { got.emplace_back(control, text); });
    EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{1001, "five"}, {1002, kNo}}));
}
