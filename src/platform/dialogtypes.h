// Buttons, icons and answers of message boxes and modal dialogs, with the values the program
// has always used, and the conversion of "Description|patterns|" file filters.
#pragma once

#include <string>
#include <vector>

// Buttons (low four bits) and icons of a message box.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_OKCANCEL = 0x01;
constexpr unsigned MB_YESNOCANCEL = 0x03;
constexpr unsigned MB_YESNO = 0x04;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr unsigned MB_ICONINFORMATION = 0x40;

// Answers of message boxes and end codes of dialogs.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
// A question that ended unanswered: what it asked about is no longer there.
constexpr int IDENDED = -2;

struct FileFilter {
    std::string description;            // "Models (*.kst)"
    std::vector<std::string> patterns;  // {"*.kst"}
};

// "Models (*.kst)|*.kst|All files (*.*)|*.*||": pairs of description and ';'-separated
// patterns, ended by an empty field. A description without its patterns is dropped.
std::vector<FileFilter> ParseFileFilter(const std::string& filter);

// The same filter as a file dialog shows it: "Models (*.kst);;All files (*)". Each entry
// names its own patterns in parentheses; "*.*" is written as "*" so that files without an
// extension are listed as well.
std::string FileDialogFilter(const std::string& filter);

// The extension a save dialog gives a name typed without one: that of the filter the user
// chose (index into ParseFileFilter, from its first "*.ext" pattern), else defaultExtension
// (a filter such as "*.*" names none).
std::string SaveExtensionForFilter(const std::string& filter, int chosenFilter, const std::string& defaultExtension);

// The name a save dialog gives back, as the file dialog forms it before it asks whether to
// replace a file: a file name without a dot takes SaveExtensionForFilter's extension.
std::string SavePathForFilter(const std::string& path, const std::string& filter, int chosenFilter,
                              const std::string& defaultExtension);
