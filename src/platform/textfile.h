// Reader for the program's text files: UTF-16LE when the file starts with the byte-order
// mark FF FE, otherwise 8-bit text in Windows-1252. Lines are returned as UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class TextEncoding { Utf16LE, Ansi };

// An 8-bit line longer than this arrives as several lines of at most this many bytes, as the
// line reader the translation file was written for delivered it.
constexpr size_t kMaxAnsiLineBytes = 4095;

// Splits file contents into lines. Lines end at a line feed; one carriage return before it
// (or at the very end of the file) is dropped. The byte-order mark is not part of the text;
// an odd last byte of a UTF-16 file is ignored. A last line without a line feed counts; an
// empty file, or one that ends with a line feed, gives no empty line after it.
std::vector<std::string> SplitTextLines(std::string_view bytes, TextEncoding* encoding = nullptr);

// Reads a whole file into bytes; false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string& bytes);

// ReadFileBytes, then SplitTextLines.
bool ReadTextFileLines(const std::string& path, std::vector<std::string>& lines);
