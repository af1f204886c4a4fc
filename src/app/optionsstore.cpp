/*
 * Flattens the attributes under one top-level section of the layout XML into key/value entries and
 * answers lookups on them that ignore letter case. Load and LoadFromMemory pick the section
 * elements and pass each child to AddElement, which calls AddEntry once per attribute. AddEntry
 * stores the text with its integer and floating readings and indexes it under its lower-cased key,
 * the index that Find and the Get methods search.
 */
#include "app/optionsstore.h"

#include <pugixml.hpp>

#include "app/layout.h"
#include "platform/scan.h"
#include "platform/textfile.h"

namespace {

// Only ASCII A to Z are lowered; every other byte passes unchanged.
std::string FoldCase(std::string_view key) {
    std::string folded(key);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

}  // namespace

int32_t OptionIntValue(std::string_view value) {
    // With a "0x" prefix the rest is read as hexadecimal and cut to 32 bits, so "0x00FF" gives 255
    // and "0xFFFFFFFF" gives -1. If those digits do not scan, the whole text goes to ScanInt.
    if (value.substr(0, 2) == "0x") {
        TextScanner scan(value.substr(2));
        uint64_t hex;
        if (scan.Hex(hex)) return static_cast<int32_t>(static_cast<uint32_t>(hex));
    }
    int64_t number;
    if (ScanInt(value, number)) return static_cast<int32_t>(static_cast<uint32_t>(number));
    return 0;
}

double OptionDoubleValue(std::string_view value) {
    double number = 0.0;
    ScanDouble(value, number, '.');
    return number;
}

bool COptionsStore::Load(const std::string& path, const std::string& section) {
    // The options live in the layout file, which the layouts read too: it is parsed once.
    WithParsedLayoutFile(path, [&](const pugi::xml_document& doc) { LoadFromDocument(doc, section); });
    return true;
}

bool COptionsStore::LoadFromMemory(const void* data, size_t size, const std::string& section) {
    pugi::xml_document doc;
    // The file has several top-level elements and is always read as UTF-16LE, whatever its
    // declaration says.
    doc.load_buffer(data, size, pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf16_le);
    LoadFromDocument(doc, section);
    return true;
}

void COptionsStore::LoadFromDocument(const pugi::xml_document& doc, const std::string& section) {
    for (pugi::xml_node top = doc.first_child(); top; top = top.next_sibling()) {
        // Names must match exactly, letter case included, and the section's own name is not part
        // of any key: <servomatrix><matrix free="1"/></servomatrix> gives the key
        // "servomatrix_matrix_free".
        if (section != top.name()) continue;
        for (pugi::xml_node child = top.first_child(); child; child = child.next_sibling())
            AddElement(child, child.name());
    }
}

void COptionsStore::Clear() {
    m_pEntries.clear();
    m_FirstByKey.clear();
}

void COptionsStore::AddElement(const pugi::xml_node& node, const std::string& prefix) {
    // Walked without recursion, so that deep nesting cannot exhaust the stack.
    std::string key = prefix;
    std::vector<size_t> keyLengths;  // length of key at each open ancestor below node
    pugi::xml_node current = node;
    // keyLengths has one entry per level between node and current, and its back is the key length
    // at current's parent. Descending pushes, climbing pops, and a step to a sibling cuts the key
    // back to that length. Child nodes of every type are walked, but only attributes add entries.
    // The walk ends on returning to node, so node's own siblings are never visited.
    for (;;) {
        for (pugi::xml_attribute a = current.first_attribute(); a; a = a.next_attribute())
            AddEntry(key + "_" + a.name(), a.value());
        if (pugi::xml_node child = current.first_child()) {
            keyLengths.push_back(key.size());
            key += "_";
            key += child.name();
            current = child;
            continue;
        }
        while (current != node && !current.next_sibling()) {
            current = current.parent();
            key.resize(keyLengths.back());
            keyLengths.pop_back();
        }
        if (current == node) break;
        current = current.next_sibling();
        key.resize(keyLengths.back());
        key += "_";
        key += current.name();
    }
}

void COptionsStore::AddEntry(std::string key, std::string value) {
    OptionEntry entry;
    entry.intValue = OptionIntValue(value);
    entry.dblValue = OptionDoubleValue(value);
    // emplace keeps a key that is already there, so the first entry answers lookups while later
    // duplicates are still appended. The index is taken before push_back, so it is the new
    // entry's.
    m_FirstByKey.emplace(FoldCase(key), m_pEntries.size());
    entry.key = std::move(key);
    entry.value = std::move(value);
    m_pEntries.push_back(std::move(entry));
}

const OptionEntry* COptionsStore::Find(std::string_view key) const {
    const auto it = m_FirstByKey.find(FoldCase(key));
    // The pointer into m_pEntries holds only until the next AddEntry or Clear.
    return it == m_FirstByKey.end() ? nullptr : &m_pEntries[it->second];
}

bool COptionsStore::Has(std::string_view key) const { return Find(key) != nullptr; }

bool COptionsStore::GetString(std::string_view key, std::string& out) const {
    const OptionEntry* e = Find(key);
    if (!e) return false;
    out = e->value;
    return true;
}

bool COptionsStore::GetInt(std::string_view key, int32_t& out) const {
    const OptionEntry* e = Find(key);
    if (!e) return false;
    out = e->intValue;
    return true;
}

bool COptionsStore::GetDouble(std::string_view key, double& out) const {
    const OptionEntry* e = Find(key);
    if (!e) return false;
    out = e->dblValue;
    return true;
}
