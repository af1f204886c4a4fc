// The program's own data files as the build ships them, for tests that start the program.
#pragma once

#include <QString>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The readable source of a data file.
inline std::string ReadSource(const char* name) {
    std::ifstream in(std::string(VORLANTA_SOURCE_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// As the build ships the data files: UTF-16LE with a byte-order mark.
inline void Ship(const std::filesystem::path& path, const std::string& utf8) {
    const std::u16string text = QString::fromStdString(utf8).toStdU16String();
    std::ofstream out(path, std::ios::binary);
    out << "\xFF\xFE";
    for (char16_t c : text) out << char(c & 0xFF) << char(c >> 8);
}
