// The GPX track reader. It expects one element per line, as the GPX export writes it, and
// reads numbers as the C library's scanf would in the "C" locale.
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

constexpr size_t kMaxRead = 8191;  // characters per line read, as the reader always took them

// Lines of at most kMaxRead bytes: a longer line arrives in pieces.
class LineReader {
public:
    explicit LineReader(NavByteSource& in) : m_in(in), m_buffer(65536) {}

    bool Next(std::string& line) {
        line.clear();
        m_lineStart = m_consumed;
        while (line.size() < kMaxRead) {
            if (m_pos == m_end && !Fill()) return !line.empty();
            const size_t room = kMaxRead - line.size();
            const size_t avail = std::min(room, m_end - m_pos);
            const char* start = m_buffer.data() + m_pos;
            const void* nl = std::memchr(start, '\n', avail);
            if (nl) {
                const size_t n = static_cast<const char*>(nl) - start + 1;
                line.append(start, n);
                m_pos += n;
                m_consumed += n;
                return true;
            }
            line.append(start, avail);
            m_pos += avail;
            m_consumed += avail;
        }
        return true;
    }

    // Byte offset of the line last returned.
    uint64_t LineStart() const { return m_lineStart; }

private:
    bool Fill() {
        m_pos = 0;
        m_end = m_in.Read(m_buffer.data(), m_buffer.size());
        return m_end > 0;
    }

    NavByteSource& m_in;
    std::vector<char> m_buffer;
    size_t m_pos = 0, m_end = 0;
    uint64_t m_consumed = 0, m_lineStart = 0;
};

// A scanf-style walk over a line: a blank in a pattern matches any run of white space.
class Scanner {
public:
    Scanner(std::string_view text, size_t from) : m_s(text), m_i(from) {}

    bool Literal(std::string_view pattern) {
        for (char c : pattern) {
            if (c == ' ') {
                SkipSpace();
            } else {
                if (m_i >= m_s.size() || m_s[m_i] != c) return false;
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

bool ScanTagNumber(const std::string& line, size_t at, std::string_view tag, double& out) {
    Scanner sc(line, at);
    return sc.Literal(tag) && sc.Double(out);
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

enum class TimeScan { NotRead, Invalid, Valid };

// A time whose six numbers are read but name no UTC calendar time that fits the packet
// (1970 to 2106) is Invalid: taken as it stands it would land on some other day.
TimeScan ScanTime(const std::string& line, size_t at, uint32_t& out) {
    Scanner sc(line, at);
    int year, month, day, hour, minute, second;
    if (!(sc.Literal("<time>") && sc.Int(4, year) && sc.Literal("-") && sc.Int(2, month) && sc.Literal("-") &&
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
    LineReader reader(in);
    std::string line;
    bool inside = false, refused = false;
    uint64_t pointStart = 0;
    while (reader.Next(line)) {
        if (!inside) {
            const size_t at = line.find("<trkpt");
            if (at == std::string::npos) continue;
            Scanner sc(line, at);
            double lat = 0, lon = 0;
            if (!(sc.Literal("<trkpt lat=\"") && sc.Double(lat, true) && sc.Literal("\" lon=\"") &&
                  sc.Double(lon, true)))
                continue;
            inside = true;
            pointStart = reader.LineStart();
            std::memcpy(before.get(), bundle.get(), sizeof(PacketBundle));
            refused = !ValidPosition(lat, lon);
            if (refused) continue;
            bundle->HasRx = 1;
            PutU16LE(rx, kNavPacketRx);
            PutU32LE(rx + 13, static_cast<uint32_t>(NavTruncTo<int32_t>(60000 * lat)));
            PutU32LE(rx + 17, static_cast<uint32_t>(NavTruncTo<int32_t>(60000 * lon)));
            PutU16LE(rx + 21, static_cast<uint16_t>(GetU16LE(rx + 21) | 0x8000));
            continue;
        }
        double v = 0;
        size_t at;
        if ((at = line.find("<ele>")) != std::string::npos) {
            if (ScanTagNumber(line, at, "<ele>", v)) PutU16LE(rx + 23, static_cast<uint16_t>(NavTruncTo<int16_t>(10 * v)));
        } else if ((at = line.find("<course>")) != std::string::npos) {
            if (ScanTagNumber(line, at, "<course>", v)) PutU16LE(rx + 25, NavTruncTo<uint16_t>(100 * v));
        } else if ((at = line.find("<speed>")) != std::string::npos) {
            if (ScanTagNumber(line, at, "<speed>", v)) {
                const uint16_t bits = std::min<uint16_t>(NavTruncTo<uint16_t>(v * 10 * 3.6 / 1.85539787), 0x7FFF);
                PutU16LE(rx + 21, static_cast<uint16_t>(0x8000 | bits));
            }
        } else if ((at = line.find("<time>")) != std::string::npos) {
            uint32_t t = 0;
            const TimeScan scan = ScanTime(line, at, t);
            if (scan == TimeScan::Valid) {
                PutU32LE(rx + kNavPacketTimeOffset, t);
                PutU32LE(bundle->TxPacket + kNavPacketTimeOffset, t);
            } else if (scan == TimeScan::Invalid) {
                refused = true;
            }
        } else if (line.find("</trkpt>") != std::string::npos) {
            if (refused) {
                // Nothing of a refused point carries over to the next one.
                std::memcpy(bundle.get(), before.get(), sizeof(PacketBundle));
                ++result.skippedPoints;
            } else {
                list.AppendBundle(*bundle);
            }
            inside = false;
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
