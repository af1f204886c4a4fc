/*
 * Splits raw file contents into UTF-8 lines, choosing between UTF-16LE and Windows-1252 by a
 * leading FF FE. SplitTextLines tests the mark and dispatches to one of two splitters. SplitUtf16
 * builds little-endian code units and converts each line with Utf16ToUtf8. SplitAnsi cuts at line
 * feeds and converts pieces of at most kMaxAnsiLineBytes with Cp1252ToUtf8. ReadTextFileLines
 * chains ReadFileBytes, which loads the whole file, with SplitTextLines.
 */
#include "platform/textfile.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/textcodec.h"

namespace {

void DropTrailingCr(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

std::vector<std::string> SplitUtf16(std::string_view bytes) {
    std::vector<std::string> lines;
    std::u16string line;
    bool open = false;  // characters seen since the last line feed
    // Starting at 2 skips the byte-order mark, and i + 1 < size stops before an odd last byte,
    // which is never read.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const char16_t u = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
        if (u == u'\n') {
            // The carriage return is removed while the line is still UTF-16, before conversion.
            if (!line.empty() && line.back() == u'\r') line.pop_back();
            lines.push_back(Utf16ToUtf8(line));
            line.clear();
            open = false;
        } else {
            line += u;
            open = true;
        }
    }
    // open tells an unterminated last line apart from a file that ends in a line feed. For
    // example, "a\nb" gives two lines, while "a\n" gives one.
    if (open) {
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        lines.push_back(Utf16ToUtf8(line));
    }
    return lines;
}

std::vector<std::string> SplitAnsi(std::string_view bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        const bool terminated = end != std::string_view::npos;
        if (!terminated) end = bytes.size();
        std::string_view raw = bytes.substr(start, end - start);
        // Only one carriage return directly before the line feed, or at the end of the file, is
        // removed here.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        // Long lines come in pieces.
        do {
            // For example, a 9000-byte line gives pieces of 4095, 4095 and 810 bytes. An empty
            // line still yields one empty string because the do loop runs once.
            const std::string_view piece = raw.substr(0, kMaxAnsiLineBytes);
            std::string line = Cp1252ToUtf8(piece);
            // This drops a carriage return left at the end of a piece, as when a cut falls right
            // after one.
            DropTrailingCr(line);
            lines.push_back(std::move(line));
            raw.remove_prefix(piece.size());
        } while (!raw.empty());
        // end + 1 steps past the line feed. For an unterminated last line end is size, so start
        // passes size and the loop ends.
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view bytes, TextEncoding* encoding) {
    const bool utf16 = bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE;
    if (encoding) *encoding = utf16 ? TextEncoding::Utf16LE : TextEncoding::Ansi;
    return utf16 ? SplitUtf16(bytes) : SplitAnsi(bytes);
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
    std::error_code ec;
    // A directory can be opened as a stream on some systems, so it is refused first. The
    // error_code keeps is_directory from throwing; on an error there, the open below decides.
    if (std::filesystem::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // In blocks, not character by character: logs and the layout file are large.
    std::string data;
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0) data.append(block, static_cast<size_t>(in.gcount()));
    // bad() marks a read error rather than end of file. bytes is left unchanged on every failure
    // path.
    if (in.bad()) return false;
    bytes = std::move(data);
    return true;
}

bool ReadTextFileLines(const std::string& path, std::vector<std::string>& lines) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return false;
    lines = SplitTextLines(bytes);
    return true;
}
