// The GPX track reader. The file is read as XML: attributes by name in any order, comments,
// CDATA and processing instructions as XML has them, character references decoded, elements
// by their name within the GPX namespaces. Numbers are read as the C library's scanf would in
// the "C" locale.
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "nav/navfile.h"
#include "nav/navio.h"
#include "nav/navnumbers.h"
#include "nav/navsamplelist.h"
#include "platform/bytes.h"

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr uint64_t kMostReserved = uint64_t(1) << 28;

// The bytes of the receiver packet that a track point fills (up to the course at 25). The points
// wait in these while the document is held, and become samples once it is freed: a sample is
// far larger than a point of the text, so the two are never held at once.
constexpr size_t kPointBytes = 27;
using PointBytes = std::array<uint8_t, kPointBytes>;

// A scanf-style walk over some text: a blank in a pattern matches any run of white space.
class Scanner {
public:
    Scanner(std::string_view text, size_t from) : m_s(text), m_i(from) {}

    // On a mismatch nothing is taken, so another pattern can be tried at the same place.
    bool Literal(std::string_view pattern) {
        const size_t from = m_i;
        for (char c : pattern) {
            if (c == ' ') {
                SkipSpace();
            } else {
                if (m_i >= m_s.size() || m_s[m_i] != c) {
                    m_i = from;
                    return false;
                }
                ++m_i;
            }
        }
        return true;
    }

    // "%lf"; a number that is not finite counts as not read unless allowed (then a number too
    // large for a double reads as infinite).
    bool Double(double& out, bool allowNonFinite = false) {
        SkipSpace();
        size_t i = m_i;
        if (i < m_s.size() && m_s[i] == '+') {
            ++i;
            if (i < m_s.size() && m_s[i] == '-') return false;
        }
        double v = 0;
        const auto [end, ec] = std::from_chars(m_s.data() + i, m_s.data() + m_s.size(), v);
        if (ec == std::errc::result_out_of_range && allowNonFinite) v = OutOfRange(i, end);
        else if (ec != std::errc() || (!allowNonFinite && !std::isfinite(v))) return false;
        m_i = static_cast<size_t>(end - m_s.data());
        out = v;
        return true;
    }

    // "%<width>d".
    bool Int(size_t width, int& out) {
        SkipSpace();
        size_t i = m_i, limit = std::min(m_s.size(), m_i + width);
        bool negative = false;
        if (i < limit && (m_s[i] == '+' || m_s[i] == '-')) negative = m_s[i++] == '-';
        const size_t digits = i;
        long v = 0;
        while (i < limit && std::isdigit(static_cast<unsigned char>(m_s[i]))) v = v * 10 + (m_s[i++] - '0');
        if (i == digits) return false;
        m_i = i;
        out = static_cast<int>(negative ? -v : v);
        return true;
    }

    // Exactly n digits, no sign or space.
    bool Digits(size_t n, int& out) {
        int v = 0;
        for (size_t k = 0; k < n; ++k, ++m_i) {
            if (m_i >= m_s.size() || !std::isdigit(static_cast<unsigned char>(m_s[m_i]))) return false;
            v = v * 10 + (m_s[m_i] - '0');
        }
        out = v;
        return true;
    }

    // One digit or more, their value unused.
    bool SkipDigits() {
        const size_t from = m_i;
        while (m_i < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_i]))) ++m_i;
        return m_i > from;
    }

    // The one character c, a blank too.
    bool Exactly(char c) {
        if (m_i >= m_s.size() || m_s[m_i] != c) return false;
        ++m_i;
        return true;
    }

    bool AtDigit() const { return m_i < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_i])); }
    bool AtEnd() const { return m_i >= m_s.size(); }

private:
    // The value of a number too large or too small for a double: infinite, or zero.
    double OutOfRange(size_t from, const char* end) const {
        const std::string_view number(m_s.data() + from, static_cast<size_t>(end - (m_s.data() + from)));
        const size_t e = number.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        const bool negative = !number.empty() && number[0] == '-';
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }

    void SkipSpace() {
        while (m_i < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_i]))) ++m_i;
    }

    std::string_view m_s;
    size_t m_i;
};

// An attribute's number: the number alone, white space around it allowed. A number too large
// for a double reads as infinite, so that it is refused as out of range.
bool ScanAttributeNumber(const char* text, double& out) {
    const std::string_view value(text);
    Scanner sc(value, 0);
    return sc.Double(out, true) && sc.Literal(" ") && sc.AtEnd();
}

// An element's number: as scanf's "%lf" takes it, from the start of the text.
bool ScanElementNumber(std::string_view text, double& out) { return Scanner(text, 0).Double(out); }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The zone of a time after its seconds: none or "Z" (UTC), or an offset "+hh:mm", "+hhmm" or
// "+hh" from UTC. False for anything else, which would make the time some other one.
bool ScanZone(Scanner& sc, int& offsetSeconds) {
    offsetSeconds = 0;
    if (sc.Literal("Z")) return true;
    const bool east = sc.Literal("+");
    if (!east && !sc.Literal("-")) return true;
    int hours = 0, minutes = 0;
    if (!sc.Digits(2, hours)) return false;
    const bool colon = sc.Literal(":");
    if ((colon || sc.AtDigit()) && !sc.Digits(2, minutes)) return false;
    if (hours > 14 || minutes > 59) return false;
    offsetSeconds = (east ? 1 : -1) * (hours * 3600 + minutes * 60);
    return true;
}

// A time as ISO 8601 writes it: the extended form "2024-07-21T10:15:01" or the basic form
// "20240721T101501", with "T" or a blank between date and time, then a fraction of the
// second and a zone if any. False for anything else, and for a time that names no UTC
// calendar time that fits the packet (1970 to 2106): taken as it stands it would land on some
// other time. A fraction of the second is cut off: the packet holds whole seconds.
bool ScanTime(std::string_view text, uint32_t& out) {
    Scanner sc(text, 0);
    int year, month, day, hour, minute, second;
    if (!sc.Int(4, year)) return false;
    const bool extended = sc.Literal("-");
    auto dateTimeSeparator = [&] { return sc.Literal("T") || sc.Exactly(' '); };
    if (extended) {
        // Numbers as scanf's "%d" takes them, as this reader always has.
        if (!(sc.Int(2, month) && sc.Literal("-") && sc.Int(2, day) && dateTimeSeparator() && sc.Int(2, hour) &&
              sc.Literal(":") && sc.Int(2, minute) && sc.Literal(":") && sc.Int(2, second)))
            return false;
    } else if (!(sc.Digits(2, month) && sc.Digits(2, day) && dateTimeSeparator() && sc.Digits(2, hour) &&
                 sc.Digits(2, minute) && sc.Digits(2, second))) {
        return false;
    }
    int offset = 0;
    if ((sc.Literal(".") || sc.Literal(",")) && !sc.SkipDigits()) return false;
    if (!ScanZone(sc, offset) || !sc.Literal(" ") || !sc.AtEnd()) return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return false;
    const int days = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    // Second 60 is a leap second.
    if (day < 1 || day > days || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    const std::time_t t = timegm(&tm) - offset;  // UTC whatever the machine's time zone
    if (t < 0 || t > static_cast<std::time_t>(UINT32_MAX)) return false;
    out = static_cast<uint32_t>(t);
    return true;
}

bool ValidPosition(double lat, double lon) {
    return std::isfinite(lat) && std::isfinite(lon) && lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180;
}

bool IsGpxNamespace(std::string_view uri) {
    return uri == "http://www.topografix.com/GPX/1/1" || uri == "http://www.topografix.com/GPX/1/0";
}

// The text of an element: its character data and CDATA sections, joined.
std::string_view ElementText(const pugi::xml_node& element, std::string& scratch) {
    const char* embedded = element.value();  // the text of an element that holds text alone
    if (!element.first_child()) return embedded;
    scratch = embedded;
    for (pugi::xml_node part = element.first_child(); part; part = part.next_sibling())
        if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) scratch += part.value();
    return scratch;
}

// The prefixes bound where the walk stands, each to whether its namespace is a GPX one. An
// element's bindings are taken once as the walk enters it and dropped as it leaves, so a name
// is resolved without climbing its ancestors: the time of a read grows with the file's size
// alone, whatever its nesting and attributes.
class PrefixScopes {
public:
    // Takes the bindings of an element the walk enters; Leave drops them again.
    void Enter(const pugi::xml_node& element) {
        m_marks.push_back(m_bindings.size());
        const size_t own = m_bindings.size();
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view prefix = DeclaredPrefix(a);
            if (prefix.data() == nullptr) continue;
            // Of two declarations of a prefix on one element, the first holds.
            const auto found = m_latest.find(prefix);
            const bool shadowing = found != m_latest.end();
            if (shadowing && found->second >= own) continue;
            m_bindings.push_back({prefix, IsGpxNamespace(a.value()), shadowing ? found->second : kNone});
            m_latest[prefix] = m_bindings.size() - 1;
        }
    }

    void Leave() {
        const size_t mark = m_marks.back();
        m_marks.pop_back();
        while (m_bindings.size() > mark) {
            const Binding& b = m_bindings.back();
            if (b.shadowed == kNone) m_latest.erase(b.prefix);
            else m_latest[b.prefix] = b.shadowed;
            m_bindings.pop_back();
        }
    }

    // The name of a GPX element without its prefix, else null. An unprefixed name counts
    // whatever the default namespace, as it always has; a prefixed one only when the prefix is
    // bound to a GPX namespace where the element stands ("gpx:trkpt" with xmlns:gpx on it or an
    // ancestor). The element's own bindings are looked at here: it need not have been entered.
    const char* GpxLocalName(const pugi::xml_node& node) const {
        if (node.type() != pugi::node_element) return nullptr;
        const char* name = node.name();
        const char* colon = std::strchr(name, ':');
        if (!colon) return name;
        const std::string_view prefix(name, static_cast<size_t>(colon - name));
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view declared = DeclaredPrefix(a);
            if (declared.data() != nullptr && declared == prefix) return IsGpxNamespace(a.value()) ? colon + 1 : nullptr;
        }
        const auto found = m_latest.find(prefix);
        if (found == m_latest.end()) return nullptr;
        return m_bindings[found->second].gpx ? colon + 1 : nullptr;
    }

    bool IsElement(const pugi::xml_node& node, const char* name) const {
        const char* local = GpxLocalName(node);
        return local && std::strcmp(local, name) == 0;
    }

private:
    static constexpr size_t kNone = SIZE_MAX;

    struct Binding {
        std::string_view prefix;  // into the document, which outlives the walk
        bool gpx;
        size_t shadowed;  // the binding of the same prefix that this one hides, or kNone
    };

    // The prefix that an "xmlns:prefix" attribute declares (it may be empty), else a null view.
    static std::string_view DeclaredPrefix(const pugi::xml_attribute& a) {
        const std::string_view name = a.name();
        return name.starts_with("xmlns:") ? name.substr(6) : std::string_view();
    }

    std::vector<Binding> m_bindings;
    std::vector<size_t> m_marks;  // per entered element, where its bindings begin
    std::unordered_map<std::string_view, size_t> m_latest;
};

// Calls visit(point, scopes) for each track point in document order, with the bindings of its
// ancestors entered. A point's own content is not searched: a point inside a point is part of
// it. The walk follows parent and sibling links, not recursion, so no nesting overflows the stack.
template <typename Visit>
void ForEachTrackPoint(const pugi::xml_node& document, Visit&& visit) {
    PrefixScopes scopes;
    pugi::xml_node node = document.first_child();
    while (node) {
        bool descend = false;
        if (node.type() == pugi::node_element) {
            if (scopes.IsElement(node, "trkpt")) {
                scopes.Enter(node);
                visit(node, scopes);
                scopes.Leave();
            } else if (node.first_child()) {
                scopes.Enter(node);
                descend = true;
            }
        }
        if (descend) {
            node = node.first_child();
            continue;
        }
        // The next node after node's content: its sibling, or one of an entered ancestor.
        while (!node.next_sibling()) {
            node = node.parent();
            if (!node || node == document) return;
            scopes.Leave();
        }
        node = node.next_sibling();
    }
}

// Whether the element whose start tag begins at from is still open where the parser stopped.
// The text before the stop was read without error, so a walk from tag to tag will do.
bool OpenAt(std::string_view text, size_t from, size_t stop) {
    text = text.substr(0, std::min(stop, text.size()));
    int depth = 0;
    size_t i = from;
    auto skipPast = [&](std::string_view end) {
        const size_t at = text.find(end, i);
        i = at == std::string_view::npos ? std::string_view::npos : at + end.size();
    };
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) skipPast("-->");
        else if (rest.starts_with("<![CDATA[")) skipPast("]]>");
        else if (rest.starts_with("<?")) skipPast("?>");
        else if (rest.starts_with("</")) {
            skipPast(">");
            if (i != std::string_view::npos && --depth == 0) return false;
        } else {
            // A start tag: a '>' inside a quoted attribute value does not end it.
            char quote = 0;
            size_t j = i + 1;
            for (; j < text.size(); ++j) {
                const char c = text[j];
                if (quote) quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'') quote = c;
                else if (c == '>') break;
            }
            if (j == text.size()) return true;
            if (text[j - 1] != '/') ++depth;
            else if (depth == 0) return false;
            i = j + 1;
        }
        if (i == std::string_view::npos) return true;
    }
    return true;
}

// Bytes that a code point takes in UTF-8.
size_t Utf8Length(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Walks a file of another encoding as the parser's conversion to UTF-8 does (a broken
// surrogate gives nothing, a cut unit at the end is dropped): visit(file bytes, code point,
// UTF-8 bytes) for each character, until it returns false or the file ends.
template <typename Visit>
void WalkConversion(std::string_view file, pugi::xml_encoding encoding, Visit&& visit) {
    const auto* b = reinterpret_cast<const uint8_t*>(file.data());
    const size_t n = file.size();
    auto unit16 = [&](size_t k) {
        return static_cast<uint32_t>(encoding == pugi::encoding_utf16_le ? b[k] | b[k + 1] << 8 : b[k] << 8 | b[k + 1]);
    };
    for (size_t i = 0;;) {
        size_t step = 0, length = 0;
        uint32_t c = 0;
        switch (encoding) {
        case pugi::encoding_utf16_le:
        case pugi::encoding_utf16_be: {
            if (i + 2 > n) return;
            c = unit16(i);
            step = 2;
            if (c < 0xD800 || c >= 0xE000) {
                length = Utf8Length(c);
            } else if (c < 0xDC00 && i + 4 <= n && (unit16(i + 2) & 0xFC00) == 0xDC00) {
                c = 0x10000 + ((c - 0xD800) << 10) + (unit16(i + 2) - 0xDC00);
                step = 4;
                length = 4;
            }
            break;
        }
        case pugi::encoding_utf32_le:
        case pugi::encoding_utf32_be:
            if (i + 4 > n) return;
            c = encoding == pugi::encoding_utf32_le ? b[i] | b[i + 1] << 8 | b[i + 2] << 16 | uint32_t(b[i + 3]) << 24
                                                    : uint32_t(b[i]) << 24 | b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3];
            step = 4;
            length = Utf8Length(c);
            break;
        default:  // Latin-1, the one other encoding the parser finds (by its declaration)
            if (i >= n) return;
            c = b[i];
            step = 1;
            length = Utf8Length(c);
            break;
        }
        if (!visit(step, c, length)) return;
        i += step;
    }
}

// The offset in the file of an offset into the parsed text. The parser converts a file of
// another encoding to UTF-8 and counts in that; walking the file as its conversion does finds
// the byte again.
uint64_t FileOffset(std::string_view file, pugi::xml_encoding encoding, uint64_t converted) {
    if (encoding == pugi::encoding_utf8) return std::min<uint64_t>(converted, file.size());
    uint64_t i = 0, at = 0;  // the file's byte i is byte at of the converted text
    WalkConversion(file, encoding, [&](size_t step, uint32_t, size_t length) {
        if (at >= converted) return false;
        i += step;
        at += length;
        return true;
    });
    // Past the converted text: the end of the file, with a unit cut short at its end.
    return at < converted ? file.size() : i;
}

// The text as the parser holds it after its conversion, for the tag walk of OpenAt: the marks
// of XML are ASCII, so any other character stands in it as its number of UTF-8 bytes.
std::string ConvertedText(std::string_view file, pugi::xml_encoding encoding) {
    std::string text;
    text.reserve(file.size());
    WalkConversion(file, encoding, [&](size_t, uint32_t c, size_t length) {
        if (c < 0x80 && length == 1) text += static_cast<char>(c);
        else text.append(length, '\x80');
        return true;
    });
    return text;
}

std::string ReadAll(NavByteSource& in) {
    std::string text;
    // The size is only a hint: a folder, for one, gives a size it does not have.
    text.reserve(static_cast<size_t>(std::min<uint64_t>(in.Size(), kMostReserved)));
    std::vector<char> chunk(kChunk);
    while (const size_t got = in.Read(chunk.data(), chunk.size())) text.append(chunk.data(), got);
    return text;
}

}  // namespace

NavLoadResult ReadGpxStream(NavByteSource& in, NavSampleList& list) {
    NavLoadResult result;
    std::string text = ReadAll(in);
    if (in.Failed()) {
        result.status = NavFileStatus::ReadFailed;
        return result;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(
        text.data(), text.size(), pugi::parse_cdata | pugi::parse_escapes | pugi::parse_embed_pcdata, pugi::encoding_auto);
    const bool stopped = !parsed && parsed.status != pugi::status_no_document_element;
    // The document holds its own copy of the text, which only a stopped parse still needs.
    if (!stopped) std::string().swap(text);

    // Not emptied between track points: a field a point lacks keeps the previous point's value.
    auto bundle = std::make_unique<PacketBundle>();
    std::memset(bundle.get(), 0, sizeof(PacketBundle));
    // The bundle as it was before the current point, for a point that is refused.
    auto before = std::make_unique<PacketBundle>();
    uint8_t* rx = bundle->RxPacket;
    std::string scratch;
    std::vector<PointBytes> kept;
    size_t points = 0;
    // The last point and what was counted before it, to take it back if the stop falls in it.
    pugi::xml_node last;
    size_t keptBeforeLast = 0, skippedBeforeLast = 0;
    ForEachTrackPoint(doc, [&](const pugi::xml_node& point, const PrefixScopes& scopes) {
        last = point;
        keptBeforeLast = kept.size();
        skippedBeforeLast = result.skippedPoints;
        ++points;
        double lat = 0, lon = 0;
        const pugi::xml_attribute latText = point.attribute("lat"), lonText = point.attribute("lon");
        if (!latText || !lonText || !ScanAttributeNumber(latText.value(), lat) ||
            !ScanAttributeNumber(lonText.value(), lon) || !ValidPosition(lat, lon)) {
            ++result.skippedPoints;
            return;
        }
        std::memcpy(before.get(), bundle.get(), sizeof(PacketBundle));
        bundle->HasRx = 1;
        PutU16LE(rx, kNavPacketRx);
        // Rounded, not cut: a value written from these units reads back as the same units.
        PutU32LE(rx + 13, static_cast<uint32_t>(NavRoundTo<int32_t>(60000 * lat)));
        PutU32LE(rx + 17, static_cast<uint32_t>(NavRoundTo<int32_t>(60000 * lon)));
        PutU16LE(rx + 21, static_cast<uint16_t>(GetU16LE(rx + 21) | 0x8000));
        bool refused = false;
        for (pugi::xml_node field = point.first_child(); field; field = field.next_sibling()) {
            const char* name = scopes.GpxLocalName(field);
            if (!name) continue;
            double v = 0;
            uint32_t t = 0;
            if (std::strcmp(name, "ele") == 0) {
                if (ScanElementNumber(ElementText(field, scratch), v))
                    PutU16LE(rx + 23, static_cast<uint16_t>(NavRoundTo<int16_t>(10 * v)));
            } else if (std::strcmp(name, "course") == 0) {
                if (ScanElementNumber(ElementText(field, scratch), v)) PutU16LE(rx + 25, NavRoundTo<uint16_t>(100 * v));
            } else if (std::strcmp(name, "speed") == 0) {
                if (ScanElementNumber(ElementText(field, scratch), v)) {
                    const uint16_t bits = std::min<uint16_t>(NavRoundTo<uint16_t>(v * 10 * 3.6 / 1.85539787), 0x7FFF);
                    PutU16LE(rx + 21, static_cast<uint16_t>(0x8000 | bits));
                }
            } else if (std::strcmp(name, "time") == 0) {
                // A time that cannot be read refuses the point: kept, it would take the
                // previous point's second.
                if (ScanTime(ElementText(field, scratch), t)) {
                    PutU32LE(rx + kNavPacketTimeOffset, t);
                    PutU32LE(bundle->TxPacket + kNavPacketTimeOffset, t);
                } else {
                    refused = true;
                }
            }
        }
        if (refused) {
            // Nothing of a refused point carries over to the next one.
            std::memcpy(bundle.get(), before.get(), sizeof(PacketBundle));
            ++result.skippedPoints;
        } else {
            std::memcpy(kept.emplace_back().data(), rx, kPointBytes);
        }
    });

    // A document stopped by an error keeps what was read before it: the points before the stop
    // are taken, and a point the stop falls in is not.
    if (stopped) {
        result.status = NavFileStatus::Truncated;
        // Offsets are those of the text after its conversion to UTF-8.
        std::string converted;
        if (parsed.encoding != pugi::encoding_utf8) converted = ConvertedText(text, parsed.encoding);
        const std::string_view parsedText = parsed.encoding == pugi::encoding_utf8 ? text : converted;
        // The parser stands its end in for the text's last character: a stop reported there
        // is the end of the text, which was read to its last character; but for an attribute
        // that the end broke off, whose start tag is not whole (<trkpt lat="1" lon="2" b/>).
        size_t stop = static_cast<size_t>(parsed.offset);
        if (stop + 1 >= parsedText.size() && parsed.status != pugi::status_bad_attribute) stop = parsedText.size();
        result.stopOffset = stop;
        if (last) {
            const size_t start = static_cast<size_t>(last.offset_debug() - 1);
            if (OpenAt(parsedText, start, stop)) {
                result.stopOffset = start;
                kept.resize(keptBeforeLast);
                result.skippedPoints = skippedBeforeLast;
                --points;
            }
        }
        result.stopOffset = FileOffset(text, parsed.encoding, result.stopOffset);
        std::string().swap(text);
    }
    doc.reset();
    std::memset(bundle.get(), 0, sizeof(PacketBundle));
    bundle->HasRx = 1;
    for (const PointBytes& point : kept) {
        std::memcpy(bundle->RxPacket, point.data(), kPointBytes);
        list.AppendBundle(*bundle);
    }
    // A file read whole without a single point says so: an empty table alone tells nothing.
    result.noTrackPoints = result.status == NavFileStatus::Ok && points == 0;
    return result;
}
