// The GPX track reader. It takes the elements wherever they stand: one per line, as the GPX
// export writes them, or a whole point on one line, as many other writers do. Numbers are read
// as the C library's scanf would in the "C" locale.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nav/navfile.h"
#include "nav/navio.h"
#include "nav/navnumbers.h"
#include "nav/navsamplelist.h"
#include "platform/bytes.h"

namespace {

constexpr size_t kMaxElement = 8191;  // the most of an element looked at from its '<' on
constexpr size_t kChunk = 65536;

// The source from one '<' to the next, each with at least kMaxElement bytes after it in view
// when the source has them.
class TagWindow {
public:
    explicit TagWindow(NavByteSource& in) : m_in(in), m_buffer(kChunk + kMaxElement) {}

    // Moves to the next '<' from the current position on; false at the end of the source.
    bool NextTag() {
        for (;;) {
            const void* lt = std::memchr(m_buffer.data() + m_pos, '<', m_end - m_pos);
            if (lt) {
                m_pos = static_cast<size_t>(static_cast<const char*>(lt) - m_buffer.data());
                Keep(kMaxElement);
                return true;
            }
            m_pos = m_end;
            if (!Keep(1)) return false;
        }
    }

    // The bytes from the current position on, at most kMaxElement of them.
    std::string_view View() const {
        return {m_buffer.data() + m_pos, std::min(m_end - m_pos, kMaxElement)};
    }
    uint64_t Offset() const { return m_base + m_pos; }
    void Skip(size_t n) { m_pos += std::min(n, m_end - m_pos); }

private:
    // Reads on until n bytes from the current position are held or the source ends.
    bool Keep(size_t n) {
        if (m_end - m_pos >= n) return true;
        if (!m_done) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
            m_base += m_pos;
            m_end -= m_pos;
            m_pos = 0;
            while (m_end < m_buffer.size()) {
                const size_t got = m_in.Read(m_buffer.data() + m_end, m_buffer.size() - m_end);
                if (got == 0) {
                    m_done = true;
                    break;
                }
                m_end += got;
            }
        }
        return m_end - m_pos >= n;
    }

    NavByteSource& m_in;
    std::vector<char> m_buffer;
    size_t m_pos = 0, m_end = 0;
    uint64_t m_base = 0;
    bool m_done = false;
};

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

bool ScanTagNumber(std::string_view text, std::string_view tag, double& out) {
    Scanner sc(text, 0);
    return sc.Literal(tag) && sc.Double(out);
}

// The position of a track point's start tag: lat and lon in either order, each in double or
// single quotes, as XML allows.
bool ScanPosition(std::string_view tag, double& lat, double& lon) {
    Scanner sc(tag, 0);
    auto openQuote = [&sc]() -> std::string_view { return sc.Literal("\"") ? "\"" : sc.Literal("'") ? "'" : ""; };
    if (!sc.Literal("<trkpt ")) return false;
    const bool latFirst = sc.Literal("lat=");
    if (!latFirst && !sc.Literal("lon=")) return false;
    const std::string_view quote = openQuote();
    double first = 0, second = 0;
    if (quote.empty() || !sc.Double(first, true) || !sc.Literal(quote) || !sc.Literal(latFirst ? " lon=" : " lat=") ||
        openQuote().empty() || !sc.Double(second, true))
        return false;
    lat = latFirst ? first : second;
    lon = latFirst ? second : first;
    return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

enum class TimeScan { NotRead, Invalid, Valid };

// A time whose six numbers are read but name no UTC calendar time that fits the packet
// (1970 to 2106) is Invalid: taken as it stands it would land on some other day.
TimeScan ScanTime(std::string_view text, uint32_t& out) {
    Scanner sc(text, 0);
    int year, month, day, hour, minute, second;
    if (!(sc.Literal("<time >") && sc.Int(4, year) && sc.Literal("-") && sc.Int(2, month) && sc.Literal("-") &&
          sc.Int(2, day) && sc.Literal("T") && sc.Int(2, hour) && sc.Literal(":") && sc.Int(2, minute) &&
          sc.Literal(":") && sc.Int(2, second)))
        return TimeScan::NotRead;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return TimeScan::Invalid;
    const int days = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    // Second 60 is a leap second.
    if (day < 1 || day > days || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return TimeScan::Invalid;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    const std::time_t t = timegm(&tm);  // UTC whatever the machine's time zone
    if (t < 0 || t > static_cast<std::time_t>(UINT32_MAX)) return TimeScan::Invalid;
    out = static_cast<uint32_t>(t);
    return TimeScan::Valid;
}

bool ValidPosition(double lat, double lon) {
    return std::isfinite(lat) && std::isfinite(lon) && lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180;
}

}  // namespace

NavLoadResult ReadGpxStream(NavByteSource& in, NavSampleList& list) {
    NavLoadResult result;
    // Not emptied between track points: a field a point lacks keeps the previous point's value.
    auto bundle = std::make_unique<PacketBundle>();
    std::memset(bundle.get(), 0, sizeof(PacketBundle));
    // The bundle as it was before the current point, for a point that is refused.
    auto before = std::make_unique<PacketBundle>();
    uint8_t* rx = bundle->RxPacket;
    TagWindow window(in);
    bool inside = false, refused = false;
    uint64_t pointStart = 0;
    auto closePoint = [&] {
        if (refused) {
            // Nothing of a refused point carries over to the next one.
            std::memcpy(bundle.get(), before.get(), sizeof(PacketBundle));
            ++result.skippedPoints;
        } else {
            list.AppendBundle(*bundle);
        }
        inside = false;
    };
    while (window.NextTag()) {
        const std::string_view tag = window.View();
        const uint64_t at = window.Offset();
        window.Skip(1);
        if (!inside) {
            if (!tag.starts_with("<trkpt")) continue;
            double lat = 0, lon = 0;
            if (!ScanPosition(tag, lat, lon)) continue;
            inside = true;
            pointStart = at;
            std::memcpy(before.get(), bundle.get(), sizeof(PacketBundle));
            refused = !ValidPosition(lat, lon);
            if (!refused) {
                bundle->HasRx = 1;
                PutU16LE(rx, kNavPacketRx);
                PutU32LE(rx + 13, static_cast<uint32_t>(NavTruncTo<int32_t>(60000 * lat)));
                PutU32LE(rx + 17, static_cast<uint32_t>(NavTruncTo<int32_t>(60000 * lon)));
                PutU16LE(rx + 21, static_cast<uint16_t>(GetU16LE(rx + 21) | 0x8000));
            }
            // "<trkpt .../>": a point with its position only.
            const size_t end = tag.find('>');
            if (end != std::string_view::npos && tag[end - 1] == '/') closePoint();
            continue;
        }
        // A blank in a tag's pattern also takes the white space XML allows before its '>'.
        double v = 0;
        uint32_t t = 0;
        if (ScanTagNumber(tag, "<ele >", v)) {
            PutU16LE(rx + 23, static_cast<uint16_t>(NavTruncTo<int16_t>(10 * v)));
        } else if (ScanTagNumber(tag, "<course >", v)) {
            PutU16LE(rx + 25, NavTruncTo<uint16_t>(100 * v));
        } else if (ScanTagNumber(tag, "<speed >", v)) {
            const uint16_t bits = std::min<uint16_t>(NavTruncTo<uint16_t>(v * 10 * 3.6 / 1.85539787), 0x7FFF);
            PutU16LE(rx + 21, static_cast<uint16_t>(0x8000 | bits));
        } else if (const TimeScan scan = ScanTime(tag, t); scan == TimeScan::Valid) {
            PutU32LE(rx + kNavPacketTimeOffset, t);
            PutU32LE(bundle->TxPacket + kNavPacketTimeOffset, t);
        } else if (scan == TimeScan::Invalid) {
            refused = true;
        } else if (Scanner(tag, 0).Literal("</trkpt >")) {
            closePoint();
        }
    }
    if (in.Failed()) {
        result.status = NavFileStatus::ReadFailed;
    } else if (inside) {
        // A track point still open at the end: the file was cut there.
        result.status = NavFileStatus::Truncated;
        result.stopOffset = pointStart;
    }
    return result;
}
