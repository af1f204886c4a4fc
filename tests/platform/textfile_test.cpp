/*
 * Checks the conversions between Windows-1252, UTF-16 and UTF-8, and SplitTextLines, which picks
 * the encoding from a leading little-endian byte order mark and splits the decoded text into UTF-8
 * lines. ReadTextFileLines does the same for a file read from disk and reports failure to read it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/textcodec.h"
#include "platform/textfile.h"

namespace {

using Lines = std::vector<std::string>;

// Builds UTF-16LE bytes, low byte first, behind the FF FE mark unless told otherwise, so tests can
// feed SplitTextLines without a file.
std::string Utf16File(std::u16string_view text, bool bom = true) {
    std::string bytes = bom ? std::string("\xFF\xFE") : std::string();
    for (char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

}  // namespace

TEST(TextCodec, Windows1252) {
    // Bytes above 0x7F map through the Windows-1252 table, and a byte the table leaves unassigned
    // passes through as the code point of the same value.
    EXPECT_EQ(Cp1252ToUtf8("a\x80\xE4\x9F\x81"), "a\u20ac\u00e4\u0178\u0081");
    // A character with no Windows-1252 byte and a malformed UTF-8 sequence each become '?'.
    EXPECT_EQ(Utf8ToCp1252("a\u20ac\u00e4\u03b1"), "a\x80\xE4?");
    EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");  // broken UTF-8
}

TEST(TextCodec, Utf16) {
    EXPECT_EQ(Utf16ToUtf8(u"a\u00e4\U0001F600"), "a\u00e4\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\uFFFDx");  // lone surrogate
    EXPECT_EQ(Utf8ToUtf16("a\u00e4\U0001F600"), u"a\u00e4\U0001F600");
    EXPECT_EQ(Utf8ToUtf16("\xFF" "b"), u"\uFFFDb");
    // Utf8Length counts code points and counts an invalid byte as one, so three characters plus
    // 0xFF give 4.
    EXPECT_EQ(Utf8Length("a\u00e4\u20ac\xFF"), 4u);
}

// Both encodings must decode to the same UTF-8 lines, and the reported encoding shows which path
// was taken; a CR inside a line is kept while the CR of CRLF is not.
TEST(TextFile, Utf16AndAnsiGiveTheSameLines) {
    const Lines want = {"[LANGUAGES]", "1=Gr\u00fc\u00dfe \u20ac", "", "x\ry"};
    TextEncoding enc;
    EXPECT_EQ(SplitTextLines(Utf16File(u"[LANGUAGES]\r\n1=Gr\u00fc\u00dfe \u20ac\n\r\nx\ry\r\n"), &enc), want);
    EXPECT_EQ(enc, TextEncoding::Utf16LE);
    EXPECT_EQ(SplitTextLines("[LANGUAGES]\r\n1=Gr\xFC\xDF" "e \x80\n\r\nx\ry\r\n", &enc), want);
    EXPECT_EQ(enc, TextEncoding::Ansi);
}

TEST(TextFile, LineEnds) {
    struct Case {
        std::string bytes;
        Lines want;
    };
    // An empty input has no lines while a lone newline gives one empty line; a mark with nothing
    // after it counts as empty, and a single 0xFF is no mark, reading as one Windows-1252
    // character.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {Utf16File(u""), {}},
        {Utf16File(u"a\nb") + "\x41", {"a", "b"}},  // odd last byte dropped
        {"\xFF\xFE", {}},
        {"\xFF", {"\u00ff"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitTextLines(c.bytes), c.want);
}

TEST(TextFile, Utf16WithoutMarkIsReadAsAnsi) {
    TextEncoding enc;
    // Without the mark the bytes are read as Windows-1252, so the zero high bytes stay in the text
    // and the zero after the newline forms a second line.
    const Lines lines = SplitTextLines(Utf16File(u"ab\n", false), &enc);
    EXPECT_EQ(enc, TextEncoding::Ansi);
    EXPECT_EQ(lines, Lines({std::string("a\0b\0", 4), std::string("\0", 1)}));
}

TEST(TextFile, LongAnsiLinesArriveInPieces) {
    // An ANSI line longer than kMaxAnsiLineBytes is cut into a full piece and the remainder, so
    // with the "z" after the newline there are three lines.
    const std::string line(kMaxAnsiLineBytes + 10, 'x');
    const Lines lines = SplitTextLines(line + "\nz");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), kMaxAnsiLineBytes);
    EXPECT_EQ(lines[1], std::string(10, 'x'));
    // UTF-16 lines are never cut.
    EXPECT_EQ(SplitTextLines(Utf16File(std::u16string(kMaxAnsiLineBytes + 10, u'x'))).size(), 1u);
}

TEST(TextFile, ReadsFiles) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("vorlanta_textfile_" + std::to_string(::getpid()));
    {
        // Written in binary mode inside its own scope so the stream is closed and flushed before
        // the read.
        std::ofstream out(path, std::ios::binary);
        out << Utf16File(u"one\r\ntwo");
    }
    Lines lines;
    ASSERT_TRUE(ReadTextFileLines(path.string(), lines));
    EXPECT_EQ(lines, Lines({"one", "two"}));
    std::filesystem::remove(path);
    // False for a file that no longer exists and for a directory.
    EXPECT_FALSE(ReadTextFileLines(path.string(), lines));
    EXPECT_FALSE(ReadTextFileLines(std::filesystem::temp_directory_path().string(), lines));
}
