/*
 * Writes the sample list as KML, GPX, CSV or IGC text. Each writer creates a NavOutFile, walks the
 * linked samples from NavSampleHead, writes text and returns NavFinish's status, or
 * NavCreateFailed's when the file cannot be created. KML, GPX and IGC keep only samples with a GPS
 * fix. CSV splits each sample's second into rows at the chosen step and averages the sub-samples
 * around each row. IGC feeds the security key, the header and every B record into an MD5 digest
 * that becomes the closing G record.
 */
#include "nav/navexport.h"

#include <md5.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ctime>
#include <string_view>
#include <vector>

#include "nav/navio.h"
#include "nav/navnumbers.h"
#include "nav/navsamplelist.h"
#include "platform/format.h"
#include "platform/textcodec.h"
#include "setup/devicerecords.h"

namespace {

// A number with a fixed count of decimals and "." as the separator, whatever the language.
void AppendFixed(std::string& out, double v, int decimals) {
    // 400 characters hold any finite double with 12 decimals; should to_chars still fail, nothing
    // is appended and the field stays empty rather than cut.
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    if (ec == std::errc()) out.append(text, end);
}

std::string Fixed(double v, int decimals) {
    std::string s;
    AppendFixed(s, v, decimals);
    return s;
}

// printf with a literal format of this file and integer arguments only.
template <typename... Args>
std::string Line(const char* format, Args... args) {
    char text[256];
    // snprintf returns the length it wanted to write, so the string is capped at the 255
    // characters actually in text; a negative result gives an empty string.
    const int n = std::snprintf(text, sizeof text, format, args...);
    return std::string(text, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof text - 1));
}

bool UtcTime(double seconds, std::tm& tm) {
    // A missing time (NaN) returns false and leaves tm as the caller set it.
    if (std::isnan(seconds)) return false;
    const std::time_t t = NavTruncTo<int64_t>(seconds);
    return gmtime_r(&t, &tm) != nullptr;
}

// The CSV block is flushed once it reaches this size; the reserve above it leaves room for the row
// that crosses it.
constexpr size_t kCsvBlockBytes = 64 * 1024;

// The first character of a UTF-8 text.
std::string FirstCharacter(const std::string& s) {
    if (s.empty()) return {};
    // The lead byte gives the length: 0xF0 and up four bytes, 0xE0 three, 0xC0 two, anything else
    // one; "é" (0xC3 0xA9) yields both bytes, and min guards a text cut short.
    size_t n = 1;
    const unsigned char c = static_cast<unsigned char>(s[0]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    return s.substr(0, std::min(n, s.size()));
}

// A user text goes into one IGC line: line breaks would split the record.
std::string OneLine(std::string s) {
    // Both CR and LF become spaces, so "a\r\nb" turns into "a  b".
    std::replace_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return s;
}

}  // namespace

int32_t DefaultIgcTimezone() {
    // After tzset, ::timezone is the standard offset in seconds west of UTC; it becomes whole
    // hours east, truncated toward zero: -3600 gives 1, and -19800 (five and a half hours east)
    // gives 5.
    tzset();
    const long minutesWest = ::timezone / 60;
    return static_cast<int32_t>(-(minutesWest / 60));
}

NavFileStatus WriteKmlFile(const std::string& path, const NavSampleList& list, int* systemError) {
    NavOutFile out;
    if (!out.Create(path)) return NavCreateFailed(out, systemError);
    // Coordinates follow as longitude, latitude, altitude, one point per line.
    out.WriteText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
        " <Document>\n"
        "  <name>Paths</name>\n"
        "  <description>navfile exported by Kestrova Vorlanta\n"
        "  </description>\n"
        "  <Style id=\"yellowLineGreenPoly\">\n"
        "   <LineStyle>\n"
        "    <color>7f00ffff</color>\n"
        "    <width>4</width>\n"
        "   </LineStyle>\n"
        "   <PolyStyle>\n"
        "    <color>7f00ff00</color>\n"
        "   </PolyStyle>\n"
        "  </Style>\n"
        "  <Placemark>\n"
        "   <name></name>\n"
        "   <description></description>\n"
        "   <styleUrl>#yellowLineGreenPoly</styleUrl>\n"
        "   <LineString>\n"
        "    <extrude>1</extrude>\n"
        "    <tessellate>1</tessellate>\n"
        "    <altitudeMode>absolute</altitudeMode>\n"
        "    <coordinates>\n");
    // One string is reused for every point so its storage is kept between samples.
    std::string line;
    for (const NavSample* s = list.NavSampleHead(); s; s = s->next) {
        if (!s->HasGpsFix()) continue;
        line = "     ";
        AppendFixed(line, s->longitude(), 12);
        line += ',';
        AppendFixed(line, s->latitude(), 12);
        line += ',';
        AppendFixed(line, s->altitude(), 1);
        line += '\n';
        out.WriteText(line);
    }
    out.WriteText(
        "    </coordinates>\n"
        "   </LineString>\n"
        "  </Placemark>\n"
        " </Document>\n"
        "</kml>\n");
    return NavFinish(out, systemError);
}

NavFileStatus WriteGpxFile(const std::string& path, const NavSampleList& list, int* systemError) {
    NavOutFile out;
    if (!out.Create(path)) return NavCreateFailed(out, systemError);
    out.WriteText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx\n"
        " version=\"1.0\"\n"
        " creator=\"Kestrova Vorlanta - https://www.kestrova.example\"\n"
        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
        " xmlns=\"http://www.topografix.com/GPX/1/0\"\n"
        " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/0 http://www.topografix.com/GPX/1/0/gpx.xsd\">\n"
        " <trk>\n"
        "  <trkseg>\n");
    std::string text;
    for (const NavSample* s = list.NavSampleHead(); s; s = s->next) {
        if (!s->HasGpsFix()) continue;
        const double* v = s->Values().value;
        std::tm tm{};
        UtcTime(v[kNavUtcTime], tm);
        text = "   <trkpt lat=\"" + Fixed(s->latitude(), 9) + "\" lon=\"" + Fixed(s->longitude(), 9) + "\">\n";
        // Latitude and longitude get 9 decimals, elevation 6.
        text += "    <ele>" + Fixed(s->altitude(), 6) + "</ele>\n";
        text += Line("    <time>%04i-%02i-%02iT%02i:%02i:%02iZ</time>\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec);
        // A value the sample lacks is left out: "nan" is no number for a GPX reader.
        if (!std::isnan(v[kNavCourse])) text += "    <course>" + Fixed(v[kNavCourse], 6) + "</course>\n";
        // Dividing by 3.6 turns km/h into m/s: 36 becomes 10.000000.
        if (!std::isnan(v[kNavSpeed])) text += "    <speed>" + Fixed(v[kNavSpeed] / 3.6, 6) + "</speed>\n";
        text += "   </trkpt>\n";
        out.WriteText(text);
    }
    out.WriteText("  </trkseg>\n </trk>\n</gpx>\n");
    return NavFinish(out, systemError);
}

NavFileStatus WriteCsvFile(const std::string& path, const NavSampleList& list, const NavLogHeader& header,
                           const NavValueText& texts, const CsvExportSettings& settings,
                           const std::array<uint8_t, kNavValueCount>& columns,
                           const std::function<void(int)>& progress, int* systemError) {
    NavOutFile out;
    if (!out.Create(path)) return NavCreateFailed(out, systemError);
    auto setProgress = [&](int percent) {
        if (progress) progress(percent);
    };

    // The separator is the setting's first UTF-8 character, a comma when the setting is empty;
    // cells are joined by it plus a space.
    std::string separator = FirstCharacter(settings.SeperationChar);
    if (separator.empty()) separator = ",";
    const std::string gap = separator + " ";
    // Any step other than 100, 20 or 1 ms becomes 1000 ms, so one row per sample; 100 gives ten
    // rows per sample.
    const int sampleMs = (settings.Sample == 100 || settings.Sample == 20 || settings.Sample == 1) ? settings.Sample : 1000;

    std::vector<int> shown;
    std::vector<std::string> formats(kNavValueCount);
    for (int i = 0; i < kNavValueCount; ++i) {
        // The elapsed-time column is always shown, whatever its column flag; only shown columns
        // get a format.
        if (i != kNavElapsed && !columns[i]) continue;
        shown.push_back(i);
        formats[i] = texts.Phrase(NavValueTable[i].formatTextId);
    }

    std::string line;
    for (int i : shown) {
        // Each value appears once in shown, so only the first column goes without a gap.
        if (i != shown.front()) line += gap;
        line += header.GetDisplayName(i, true, texts) + " ";
    }
    line += '\n';
    out.WriteText(Utf8ToCp1252(line));

    FileNumberScope fileNumbers;
    setProgress(0);
    // Counts written lines, the header included.
    long lines = 1;
    const double step = sampleMs / 1000.0;
    // Half a row's span in 50 ms slots and in 1 ms slots: a 100 ms step gives 1 and 50, a 1000 ms
    // step 10 and 500.
    const double half50 = step * 1000 / 50 / 2, half1 = step * 1000 / 2;
    const uint64_t total = list.Size();
    bool stop = false;
    std::string cell;
    // Lines go out converted, in blocks rather than one write each.
    std::string block;
    block.reserve(kCsvBlockBytes + 4096);
    // A second's sub-samples are decoded once for all its rows and columns.
    const bool anySubSamples = std::any_of(shown.begin(), shown.end(), [](int i) {
        return FindSubSampleSlot(i) >= 0 || FindSubSampleSlot1ms(i) >= 0;
    });
    auto subs = std::make_unique<NavSubSamples>();
    // Only the sub-samples that the rows' means take are decoded: rows a second apart read
    // the first half second.
    int end50 = 0, end1 = 0;
    // With a 1000 ms step only t = 0 runs: end50 = ceil(min(20, 10)) = 10 and end1 = 500.
    for (double t = 0.0; t < 1.0; t += step) {
        const int k50 = static_cast<int>(t * 1000 / 50), k1 = static_cast<int>(t * 1000);
        end50 = std::max(end50, static_cast<int>(std::ceil(std::min(20.0, k50 + half50))));
        end1 = std::max(end1, static_cast<int>(std::ceil(std::min(1000.0, k1 + half1))));
    }
    // The text of each column's last number: many values stay the same for long stretches.
    struct LastText {
        uint64_t bits = 0;
        bool valid = false;
        std::string text;
    };
    std::vector<LastText> lastTexts(kNavValueCount);
    // Texts are cached by the value's bit pattern per column; the returned reference holds only
    // until the next call for that column, so callers copy it at once.
    auto formatted = [&](int i, double value) -> const std::string& {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        LastText& last = lastTexts[static_cast<size_t>(i)];
        if (!last.valid || last.bits != bits) {
            last.text = Format(formats[static_cast<size_t>(i)], value);
            last.bits = bits;
            last.valid = true;
        }
        return last.text;
    };
    for (const NavSample* s = list.NavSampleHead(); s && !stop; s = s->next) {
        // Progress follows the sample's sequence number against the list size, capped at 100.
        setProgress(static_cast<int>(std::min<uint64_t>(s->sequence * uint64_t{100} / total, 100)));
        if (settings.OnlyValidGPS && !s->HasGpsFix()) continue;
        const double* v = s->Values().value;
        if (anySubSamples) s->DecodeSubSamples(*subs, end50, end1);
        // Reset per sample so the first row of every sample computes its sub-sample means.
        int previous50 = -1, previous1 = -1;
        for (double t = 0.0; t < 1.0 && !stop; t += step) {
            const int k50 = static_cast<int>(t * 1000 / 50), k1 = static_cast<int>(t * 1000);
            for (int i : shown) {
                cell.clear();
                if (i == kNavElapsed) {
                    AppendFixed(cell, t + v[kNavElapsed], 3);
                    cell += " s";
                } else if (i == kNavUtcTime) {
                    std::tm tm{};
                    const std::time_t when = NavTruncTo<int64_t>(v[kNavUtcTime]);
                    char text[256];
                    // The UTC cell shows local time through the column's strftime pattern; a NaN
                    // time, an empty pattern or an empty result leaves the cell blank.
                    if (!std::isnan(v[kNavUtcTime]) && localtime_r(&when, &tm) && !formats[i].empty() &&
                        std::strftime(text, sizeof text, formats[i].c_str(), &tm) > 0)
                        cell = text;
                } else if (const int slot = FindSubSampleSlot(i); slot >= 0) {
                    // Rows that fall in the same 50 ms slot as the row before stay blank: at a 20
                    // ms step rows at 0, 20 and 40 ms all have k50 = 0, so only the first gets the
                    // mean.
                    if (k50 != previous50) {
                        // The mean covers slots from k50 - half50 up to below k50 + half50,
                        // clamped to 0..20 and skipping NaN: at a 100 ms step and k50 = 2 that is
                        // slots 1 and 2; with no valid slot the cell stays blank.
                        const int from = static_cast<int>(std::max(0.0, k50 - half50));
                        const double to = std::min(20.0, k50 + half50);
                        double sum = 0;
                        int n = 0;
                        const double* sub = subs->sub50ms[slot];
                        for (int j = from; j < to; ++j) {
                            if (!std::isnan(sub[j])) sum += sub[j], ++n;
                        }
                        if (n) cell = formatted(i, sum / n);
                    }
                } else if (FindSubSampleSlot1ms(i) >= 0) {
                    if (k1 != previous1) {
                        // Same window in 1 ms slots: at a 100 ms step and k1 = 100 it spans 50
                        // through 149.
                        const int from = static_cast<int>(std::max(0.0, k1 - half1));
                        const double to = std::min(1000.0, k1 + half1);
                        double sum = 0;
                        int n = 0;
                        const double* sub = subs->sub1ms[0];
                        for (int j = from; j < to; ++j) {
                            if (!std::isnan(sub[j])) sum += sub[j], ++n;
                        }
                        if (n) cell = formatted(i, sum / n);
                    }
                } else if (t == 0.0 && !std::isnan(v[i])) {
                    cell = formatted(i, v[i]);
                }
                // The date pattern of the UTC cell holds no unit; its blank stays.
                if (!settings.OuputUnits && i != kNavUtcTime) {
                    const size_t blank = cell.find(' ');
                    if (blank != std::string::npos && blank > 0) cell.resize(blank);
                }
                if (i != shown.front()) AppendUtf8AsCp1252(block, gap);
                AppendUtf8AsCp1252(block, cell);
            }
            block += '\n';
            if (block.size() >= kCsvBlockBytes) {
                out.WriteText(block);
                block.clear();
            }
            ++lines;
            previous50 = k50;
            previous1 = k1;
            // After n rows lines is n + 1, so the limit stops at 65534 rows plus the header.
            if (settings.MAX64K && lines >= 65535) stop = true;
        }
    }
    // Writes what remains of the last block, even when nothing does.
    out.WriteText(block);
    setProgress(0);
    return NavFinish(out, systemError);
}

// One B record field by field: B, HHMMSS, DDMMmmm, N or S, DDDMMmmm, E or W, A, two five-digit
// altitudes, 35 characters.
constexpr size_t kIgcBRecordSize = 35;  // a B record's fixed width, without its line end

NavFileStatus WriteIgcFile(const std::string& path, const NavSampleList& list, const IgcExportSettings& settings,
                           int* systemError) {
    NavOutFile out;
    if (!out.Create(path)) return NavCreateFailed(out, systemError);

    std::string text = Line("AXKV%d%02dFFLIGHT:1\n", kProgramVersionMajor, kProgramVersionMinor);
    std::tm tm{};
    // The date record, DDMMYY, is left out when there is no start sample or its time is missing.
    if (const NavSample* start = list.NavStartSample(); start && UtcTime(start->value(kNavUtcTime), tm))
        text += Line("HFDTE%02d%02d%02d\n", tm.tm_mday, tm.tm_mon + 1, (tm.tm_year + 1900) % 100);
    text += "HFFXA100\n";
    text += "HFPLTPILOT:" + OneLine(settings.Pilot) + "\n";
    text += "HFGTYGLIDERTYPE:" + OneLine(settings.ModelType) + "\n";
    text += "HFGIDGLIDERID:" + OneLine(settings.Model) + "\n";
    text += "HFDTM100GPSDATUM:WGS-1984\n";
    text += Line("HFFTYFRTYPE:Kestrova ZK V%d%2d\n", kProgramVersionMajor, kProgramVersionMinor);
    text += "HFCIDCOMPETITIONID:FAI\n";
    text += "HFCCLCOMPETITIONCLASS:" + OneLine(settings.Class) + "\n";
    // The time zone is clamped to -12..12 hours.
    text += Line("HFTZNTIMEZONE:%d\n", std::clamp(settings.Timezone, -12, 12));

    // The digest takes the lines with line-feed ends, the file has CR LF.
    const std::string header = Utf8ToCp1252(text);
    out.WriteText(header);
    MD5_CTX md5;
    MD5Init(&md5);
    // The digest takes the key first, then the header, then each B record in file order.
    MD5Update(&md5, reinterpret_cast<const uint8_t*>(settings.SecurityKey.data()), settings.SecurityKey.size());
    MD5Update(&md5, reinterpret_cast<const uint8_t*>(header.data()), header.size());

    for (const NavSample* s = list.NavSampleHead(); s; s = s->next) {
        // Samples without a fix, without a time, or dated 1970 or earlier are left out.
        if (!s->HasGpsFix() || !UtcTime(s->value(kNavUtcTime), tm) || tm.tm_year + 1900 <= 1970) continue;
        const double lat = std::fabs(s->latitude()), lon = std::fabs(s->longitude());
        const int latDeg = NavToInt(lat), lonDeg = NavToInt(lon);
        // Degrees, then the remainder in thousandths of a minute: 47.5 gives 47 and 30000, written
        // "4730000N".
        const int latMin = NavToInt((lat - latDeg) * 60000), lonMin = NavToInt((lon - lonDeg) * 60000);
        const double baro = s->value(kNavBaroAltitude);
        // A missing barometric altitude is written as zero; otherwise it is rounded with +0.5
        // through NavToInt.
        const int altitude = std::isnan(baro) ? 0 : NavToInt(baro + 0.5);
        const std::string b = Line("B%02d%02d%02d%02d%05d%c%03d%05d%cA00000%05d\n", tm.tm_hour, tm.tm_min, tm.tm_sec,
                                   latDeg, latMin, s->latitude() < 0 ? 'S' : 'N', lonDeg, lonMin,
                                   s->longitude() < 0 ? 'W' : 'E', altitude);
        // A value too wide for its field (a position out of range, an altitude beyond five
        // digits) would shift every field after it: such a fix is left out.
        if (b.size() != kIgcBRecordSize + 1) continue;
        out.WriteText(b);
        MD5Update(&md5, reinterpret_cast<const uint8_t*>(b.data()), b.size());
    }
    uint8_t digest[MD5_DIGEST_LENGTH];
    MD5Final(digest, &md5);
    std::string g = "G";
    // Each of the digest's bytes becomes two upper-case hex digits after the G.
    for (uint8_t byte : digest) g += Line("%02X", byte);
    out.WriteText(g + "\n");
    return NavFinish(out, systemError);
}
