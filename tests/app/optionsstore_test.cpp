/*
 * Tests COptionsStore, which reads UTF-16 XML and turns the attributes found below each element
 * named exactly "options" into a flat, ordered list of key/value entries, together with the
 * helpers OptionIntValue and OptionDoubleValue that read numbers from those values. LoadXml
 * encodes XML text with Utf16FileBytes and loads it from memory, and Entries copies the stored
 * entries into pairs so whole lists can be compared. Lookups by key ignore case and return the
 * first matching entry.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/optionsstore.h"
#include "test_util.h"

namespace {

// A failed load is recorded by EXPECT_TRUE, but the store is still returned, so the caller's own
// checks also run; bom chooses whether Utf16FileBytes writes a byte-order mark.
COptionsStore LoadXml(std::string_view xml, bool bom = true) {
    COptionsStore store;
    const std::string bytes = Utf16FileBytes(xml, bom);
    EXPECT_TRUE(store.LoadFromMemory(bytes.data(), bytes.size(), "options"));
    return store;
}

std::vector<std::pair<std::string, std::string>> Entries(const COptionsStore& store) {
    std::vector<std::pair<std::string, std::string>> list;
    for (const OptionEntry& e : store.Entries()) list.emplace_back(e.key, e.value);
    return list;
}

using KV = std::vector<std::pair<std::string, std::string>>;

}  // namespace

// The integer and floating readers differ: "0x1F" gives 31 but 0.0, and "010" gives 8 (octal) but
// 10.0. "0xFFFFFFFF" wraps to -1 in int32_t, surrounding spaces are accepted, and "2,5" stops at
// the comma, giving 2 and 2.0.
TEST(OptionsStore, DerivedNumbers) {
    struct Case {
        const char* value;
        int32_t i;
        double d;
    };
    const Case cases[] = {
        {"0x1F", 31, 0.0},  {"0X1F", 31, 0.0},  {"12.5", 12, 12.5},     {"-3", -3, -3.0},
        {"010", 8, 10.0},   {"0", 0, 0.0},      {"", 0, 0.0},           {"abc", 0, 0.0},
        {"0xFFFFFFFF", -1, 0.0}, {" 7 ", 7, 7.0}, {"2,5", 2, 2.0},      {"0x 1f", 31, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OptionIntValue(c.value), c.i) << c.value;
        EXPECT_DOUBLE_EQ(OptionDoubleValue(c.value), c.d) << c.value;
    }
}

// Only elements named exactly "options" at the top level count: the one inside Main and the one
// named "Options" add nothing. Text and comments are skipped, and the path of element names is
// joined with underscores.
TEST(OptionsStore, FlattensAttributesDepthFirst) {
    const COptionsStore store = LoadXml(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
        "<Main a=\"1\"><options x=\"nested\"/></Main>\n"
        "<options ignored=\"section attributes are not stored\">\n"
        "  <tabs order=\"servo,txbase\">text is ignored</tabs>\n"
        "  <servocurve w=\"1\"><grid v=\"2\" h=\"3\"/><!-- comment --></servocurve>\n"
        "  <a><b c=\"first\"/></a><a_b c=\"second\"/>\n"
        "</options>\n"
        "<Options lower=\"case counts\"/>\n"
        "<options later=\"0x10\"/>\n");
    // Order is depth first, with an element's attributes before its children. "a/b c" and "a_b c"
    // both flatten to a_b_c and are kept as two entries in document order.
    EXPECT_EQ(Entries(store), (KV{{"tabs_order", "servo,txbase"},
                                  {"servocurve_w", "1"},
                                  {"servocurve_grid_v", "2"},
                                  {"servocurve_grid_h", "3"},
                                  {"a_b_c", "first"},
                                  {"a_b_c", "second"}}));
    // "later" is an attribute of the second section element itself, so it is not stored either.
    EXPECT_FALSE(store.Has("later"));
}

TEST(OptionsStore, LookupIgnoresCaseAndTakesTheFirst) {
    const COptionsStore store = LoadXml(
        "<options><tabs order=\"servo\"/><a><b c=\"0x1F\"/></a><a_b c=\"12.5\"/><deep><er><still v=\"x\"/></er></deep></options>");
    std::string s = "untouched";
    int32_t i = -5;
    double d = -5;
    EXPECT_TRUE(store.GetString("TABS_ORDER", s));
    EXPECT_EQ(s, "servo");
    EXPECT_TRUE(store.GetInt("A_b_C", i));
    EXPECT_EQ(i, 31);
    EXPECT_TRUE(store.GetDouble("a_b_c", d));
    // The first a_b_c entry is "0x1F" rather than "12.5", and OptionDoubleValue reads a hex value
    // as 0.0.
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(store.Has("deep_er_still_v"));

    s = "untouched";
    // "tabs" is only a prefix of the stored key "tabs_order", so it does not match.
    EXPECT_FALSE(store.GetString("tabs", s));
    EXPECT_FALSE(store.GetInt("missing", i));
    EXPECT_FALSE(store.GetDouble("missing", d));
    // Failed lookups leave their output arguments as they were.
    EXPECT_EQ(s, "untouched");
    EXPECT_EQ(i, 31);
    EXPECT_EQ(d, 0.0);
}

TEST(OptionsStore, BadFilesGiveWhatWasRead) {
    const std::string xml = "<options><a v=\"1\"/><b v=\"2\"/><c v=\"3\"/></options>";
    EXPECT_EQ(LoadXml(xml).Count(), 3);
    EXPECT_EQ(LoadXml(xml, false).Count(), 3);  // no byte-order mark: still UTF-16LE

    // Cut in the middle of the third element: what came before stays.
    std::string bytes = Utf16FileBytes(xml);
    COptionsStore cut;
    // Cutting at half the byte count plus seven ends inside the third element; the return value is
    // not checked here, only what was kept.
    cut.LoadFromMemory(bytes.data(), bytes.size() / 2 + 7, "options");
    EXPECT_LE(cut.Count(), 2);
    EXPECT_TRUE(cut.Has("a_v"));

    // UTF-8 bytes read as UTF-16 are no XML at all.
    COptionsStore utf8;
    // Loading still reports success; it only finds no entries.
    EXPECT_TRUE(utf8.LoadFromMemory(xml.data(), xml.size(), "options"));
    EXPECT_EQ(utf8.Count(), 0);

    COptionsStore missing;
    // A file that cannot be opened also counts as a successful load of nothing.
    EXPECT_TRUE(missing.Load("/nonexistent/Layout.xml", "options"));
    EXPECT_EQ(missing.Count(), 0);
    COptionsStore empty;
    EXPECT_TRUE(empty.LoadFromMemory("", 0, "options"));
    EXPECT_EQ(empty.Count(), 0);
}

TEST(OptionsStore, DeepNestingIsWalkedWithoutRecursion) {
    std::string xml = "<options>";
    for (int i = 0; i < 20000; ++i) xml += "<n>";
    xml += "<leaf v=\"1\"/>";
    for (int i = 0; i < 20000; ++i) xml += "</n>";
    xml += "<after v=\"2\"/></options>";
    const COptionsStore store = LoadXml(xml);
    // 20000 levels of nesting still give exactly the leaf's entry and the entry that follows.
    ASSERT_EQ(store.Count(), 2);
    EXPECT_TRUE(store.Has("after_v"));
}

TEST(OptionsStore, AddEntryAndClear) {
    COptionsStore store;
    // Keys are stored with their casing as given, and a duplicate that differs only in case is
    // appended, not merged; lookup returns the first, so "0x10" gives 16.
    store.AddEntry("Key_One", "0x10");
    store.AddEntry("key_one", "5");
    int32_t v;
    ASSERT_TRUE(store.GetInt("KEY_ONE", v));
    EXPECT_EQ(v, 16);
    EXPECT_EQ(store.Entries()[0].key, "Key_One");
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_FALSE(store.Has("key_one"));
}
