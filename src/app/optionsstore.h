// The program's options: the attributes under the top-level element "options" of
// "Layout.xml", flattened into keys of element and attribute names joined with "_".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}

// One flattened attribute; the numbers are derived from the text once, when it is added.
struct OptionEntry {
    std::string key;    // as built from the file, letter case kept
    std::string value;  // the attribute's text
    int32_t intValue = 0;
    double dblValue = 0.0;
};

class COptionsStore {
public:
    // Parses the file (UTF-16LE, several top-level elements) and adds the entries of every
    // top-level element named section (letter case counts). A file that is missing, not
    // UTF-16 or not well-formed adds what the reader delivered, possibly nothing. Always true;
    // a second call appends.
    bool Load(const std::string& path, const std::string& section);
    // The same on file contents already in memory.
    bool LoadFromMemory(const void* data, size_t size, const std::string& section);
    void Clear();

    // Adds the attributes of node under prefix, then those of its descendants, depth first.
    void AddElement(const pugi::xml_node& node, const std::string& prefix);
    // Appends one entry. intValue: "0x" and hexadecimal digits, else the "%i" rules, else 0.
    // dblValue: the "%lf" rules with '.' as the separator, else 0.0.
    void AddEntry(std::string key, std::string value);

    // Lookups ignore ASCII letter case; the first entry added with the key answers. On a miss
    // they return false and leave out alone.
    bool Has(std::string_view key) const;
    bool GetString(std::string_view key, std::string& out) const;
    bool GetInt(std::string_view key, int32_t& out) const;
    bool GetDouble(std::string_view key, double& out) const;

    int Count() const { return static_cast<int>(m_pEntries.size()); }
    const std::vector<OptionEntry>& Entries() const { return m_pEntries; }

private:
    void LoadFromDocument(const pugi::xml_document& doc, const std::string& section);
    const OptionEntry* Find(std::string_view key) const;

    std::vector<OptionEntry> m_pEntries;  // in the order added
    std::unordered_map<std::string, size_t> m_FirstByKey;  // lower-case key -> first entry
};

// The derived numbers of an option value, as AddEntry computes them.
int32_t OptionIntValue(std::string_view value);
double OptionDoubleValue(std::string_view value);
