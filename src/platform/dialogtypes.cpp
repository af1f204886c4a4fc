/*
 * Parses "Description|patterns|" filter strings into description and pattern pairs, and derives
 * from them the string a file dialog shows and the extension given to a saved name.
 * ParseFileFilter is the common step: FileDialogFilter, SaveExtensionForFilter and
 * SavePathForFilter each parse the filter again and share no state.
 */
#include "platform/dialogtypes.h"

namespace {
// Every separator ends a field, so "a||" gives {"a", "", ""} and an empty text gives one empty
// field.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// Only spaces and tabs are removed, and only at both ends; an all-blank text gives an empty
// string.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}
}  // namespace

std::vector<FileFilter> ParseFileFilter(const std::string& filter) {
    std::vector<FileFilter> result;
    std::vector<std::string> fields = Split(filter, '|');
    // Only whole pairs are read. For "Models (*.kst)|*.kst||" the split gives four fields: i=0
    // takes the pair, and i=2 meets the empty field.
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].empty()) break;  // the empty field ends the list
        FileFilter f;
        f.description = fields[i];
        for (const std::string& p : Split(fields[i + 1], ';')) {
            std::string pattern = Trim(p);
            if (!pattern.empty()) f.patterns.push_back(pattern);
        }
        // A pair whose patterns are all blank is skipped, but the list goes on.
        if (!f.patterns.empty()) result.push_back(std::move(f));
    }
    return result;
}

std::string FileDialogFilter(const std::string& filter) {
    std::string out;
    for (const FileFilter& f : ParseFileFilter(filter)) {
        // Drop a pattern list that the description already shows at its end; the dialog
        // reads the patterns from the last parentheses.
        std::string description = f.description;
        if (!description.empty() && description.back() == ')') {
            size_t open = description.rfind('(');
            if (open != std::string::npos) description = Trim(description.substr(0, open));
        }
        std::string patterns;
        for (const std::string& p : f.patterns) {
            if (!patterns.empty()) patterns += ' ';
            patterns += p == "*.*" ? "*" : p;
        }
        if (!out.empty()) out += ";;";
        out += description.empty() ? "(" + patterns + ")" : description + " (" + patterns + ")";
    }
    return out;
}

std::string SaveExtensionForFilter(const std::string& filter, int chosenFilter, const std::string& defaultExtension) {
    const std::vector<FileFilter> filters = ParseFileFilter(filter);
    // A negative or out-of-range index falls back to defaultExtension. The first pattern of the
    // form "*.ext" with no further '*' or '?' wins, so "*.*" and "*.k?t" are passed over.
    if (chosenFilter >= 0 && size_t(chosenFilter) < filters.size())
        for (const std::string& pattern : filters[size_t(chosenFilter)].patterns)
            if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 &&
                pattern.find_first_of("*?", 2) == std::string::npos)
                return pattern.substr(2);
    return defaultExtension;
}

std::string SavePathForFilter(const std::string& path, const std::string& filter, int chosenFilter,
                              const std::string& defaultExtension) {
    // Only the part after the last '/' is checked, so a dot in a folder name does not count. A
    // path ending in '/' has an empty name and is returned unchanged.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A name with a dot anywhere is taken as typed, as the file dialog takes it.
    if (name.empty() || name.find('.') != std::string::npos) return path;
    const std::string extension = SaveExtensionForFilter(filter, chosenFilter, defaultExtension);
    // "/tmp/model" with "*.kst" chosen gives "/tmp/model.kst"; an empty extension leaves the path
    // as it is.
    return extension.empty() ? path : path + "." + extension;
}
