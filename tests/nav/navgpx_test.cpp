/*
 * Tests the GPX track reader. Most cases pass text to ReadGpx, which wraps a string in a memory
 * source and fills a fresh sample list, then check the samples, the load status, the count of
 * refused points and the byte offset where the read stopped. Tables of cases cover attribute and
 * element layouts, XML comments, CDATA, character references, namespace prefixes, ISO 8601 time
 * forms, range checks that refuse a point, cut or malformed files, and UTF-16 and Latin-1 input.
 * Many cases place the tested point between known points, so a refused point shows as a shorter
 * list and its values must not reach its neighbours.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nav/navfile.h"
#include "nav/navio.h"
#include "nav/navsamplelist.h"
#include "navtestutil.h"
#include "platform/utf.h"

using namespace navtest;

namespace {

// Directory of fixture files, taken from a macro the build has to define; HandMadeTrack appends
// "/track.gpx" to it.
const std::string kFixtures = VORLANTA_NAV_FIXTURES;

// The list lives on the heap, so a test can keep several reads alive at once. The result is
// assigned as a whole, so one NavLoadResult can be reused across calls without stale fields.
std::unique_ptr<NavSampleList> ReadGpx(const std::string& text, NavLoadResult& result) {
    auto list = std::make_unique<NavSampleList>();
    // The source reads the string's bytes in place, with no terminator. The string only has to
    // outlive this call, because the read finishes before the function returns.
    NavMemorySource in(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    result = ReadGpxStream(in, *list);
    return list;
}

// Always uses double quotes and ends with a newline. inner goes in verbatim, so a caller can pass
// several fields, a time, or nothing for a point with a position only.
std::string Point(const std::string& lat, const std::string& lon, const std::string& inner = "") {
    return "<trkpt lat=\"" + lat + "\" lon=\"" + lon + "\">\n" + inner + "</trkpt>\n";
}

std::string Time(const std::string& t) { return "<time>" + t + "</time>\n"; }

// Goes through NavLogHeader::LoadFile with the "gpx" format rather than ReadGpx, so the
// file-loading path reaches the same reader.
TEST(NavGpxReader, HandMadeTrack) {
    auto header = std::make_unique<NavLogHeader>();
    NavSampleList list;
    ASSERT_EQ(header->LoadFile(kFixtures + "/track.gpx", "gpx", false, list, {}).status, NavFileStatus::Ok);
    ASSERT_EQ(list.Size(), 4u);
    // The ASSERT on four samples guarantees that the three next links followed here are non-null.
    const NavSample* a = list.NavSampleHead();
    const NavSample* b = a->next;
    const NavSample* lonFirst = b->next;
    const NavSample* c = lonFirst->next;
    EXPECT_NEAR(a->latitude(), 48.12345, 1.0 / 60000);
    EXPECT_NEAR(a->longitude(), 9.54321, 1.0 / 60000);
    EXPECT_DOUBLE_EQ(a->altitude(), 512.3);
    EXPECT_DOUBLE_EQ(a->value(kNavCourse), 181.25);
    // Speed is stored 3.6 times the file's value, so the test allows 0.19 of slack around 12.5
    // times 3.6.
    EXPECT_NEAR(a->value(kNavSpeed), 12.5 * 3.6, 0.19);
    EXPECT_EQ(a->value(kNavUtcTime), 1372593600);
    // Fields a point lacks keep the previous point's values.
    EXPECT_EQ(b->value(kNavSpeed), a->value(kNavSpeed));
    EXPECT_EQ(b->value(kNavCourse), a->value(kNavCourse));
    // The fixture's times are one second apart, so b and c are checked at +1 and +3 seconds from
    // a.
    EXPECT_EQ(b->value(kNavUtcTime), 1372593601);
    EXPECT_NEAR(lonFirst->latitude(), 48.1, 1.0 / 60000);
    EXPECT_NEAR(lonFirst->longitude(), 9.5, 1.0 / 60000);
    EXPECT_DOUBLE_EQ(lonFirst->altitude(), 600.0);
    // Values that do not parse ("nan", "abc") change nothing.
    EXPECT_DOUBLE_EQ(c->altitude(), lonFirst->altitude());
    EXPECT_EQ(c->value(kNavSpeed), a->value(kNavSpeed));
    EXPECT_EQ(c->value(kNavUtcTime), 1372593603);
    // Only time, position, altitude, speed and course: the rest decodes from zero bytes.
    EXPECT_EQ(c->value(12), 0);
    EXPECT_FALSE(c->TxPacket());
}

// None of these cases counts as a refused point: skippedPoints stays zero whether the text reads
// or ends the read as Truncated.
TEST(NavGpxReader, LinesItCannotRead) {
    struct Case {
        const char* what;
        std::string text;
        size_t samples;
        NavFileStatus status;
    };
    const Case cases[] = {
        {"no track", "<gpx>\n</gpx>\n", 0, NavFileStatus::Ok},
        // Not XML: the read stops in the point's start tag.
        {"quotes that do not match", "<trkpt lat=\"1' lon=\"2\">\n</trkpt>\n", 0, NavFileStatus::Truncated},
        {"point never closed", "<trkpt lat=\"1\" lon=\"2\">\n<ele>3</ele>\n", 0, NavFileStatus::Truncated},
        {"blanks and CR LF", "  <trkpt  lat=\" 1.5\"   lon=\"+2\" >\r\n  <time>2000-01-01T00:00:00Z</time>\r\n </trkpt>",
         1, NavFileStatus::Ok},
        {"huge altitude, negative course", Point("1", "2", "<ele>1e9</ele>\n<course>-5</course>\n"), 1,
         NavFileStatus::Ok},
    };
    for (const Case& c : cases) {
        NavLoadResult result;
        const auto list = ReadGpx(c.text, result);
        EXPECT_EQ(list->Size(), c.samples) << c.what;
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.skippedPoints, 0u) << c.what;
    }
    // The lists from the loop are gone by now, so cases 4 and 3 are read again. Reordering the
    // table would point these checks at other rows.
    NavLoadResult result;
    const auto huge = ReadGpx(cases[4].text, result);
    // An altitude of 1e9 does not refuse the point; the value is capped at 3276.7. A course of -5
    // reads as 0.
    EXPECT_DOUBLE_EQ(huge->NavSampleHead()->altitude(), 3276.7);
    EXPECT_EQ(huge->NavSampleHead()->value(kNavCourse), 0);
    const auto blanks = ReadGpx(cases[3].text, result);
    EXPECT_DOUBLE_EQ(blanks->NavSampleHead()->latitude(), 1.5);
    // The leading blank in " 1.5", the plus sign in "+2", extra blanks in the tag and CR LF line
    // ends are all accepted. The time reads as 946684800.
    EXPECT_EQ(blanks->NavSampleHead()->value(kNavUtcTime), 946684800);
}

// Each tested point sits between a good point that has a time and a point at latitude 46 that has
// none. A refused point shortens the list by one and adds one to skippedPoints, while the status
// stays Ok.
TEST(NavGpxReader, PointsWithValuesOutOfRangeAreSkippedAndCounted) {
    const std::string good = Point("47", "8", Time("2020-01-01T00:00:00Z"));
    struct Case {
        const char* what;
        std::string point;
        bool kept;
    };
    const Case cases[] = {
        {"latitude 1e300", Point("1e300", "8"), false},
        {"latitude beyond 90", Point("90.0001", "8"), false},
        {"longitude beyond -180", Point("47", "-180.5"), false},
        {"longitude 1e999", Point("47", "1e999"), false},
        {"latitude nan", Point("nan", "8"), false},
        {"longitude inf", Point("47", "-inf"), false},
        {"the poles and the date line", Point("-90", "180"), true},
        {"a tiny number", Point("1e-400", "8"), true},
        {"month 13", Point("47", "8", Time("2024-13-45T99:99:99Z")), false},
        {"29 February of a common year", Point("47", "8", Time("2023-02-29T00:00:00Z")), false},
        {"29 February of a leap year", Point("47", "8", Time("2024-02-29T00:00:00Z")), true},
        {"hour 24", Point("47", "8", Time("2024-01-01T24:00:00Z")), false},
        {"a leap second", Point("47", "8", Time("2016-12-31T23:59:60Z")), true},
        {"before 1970", Point("47", "8", Time("1969-12-31T23:59:59Z")), false},
        {"after 2106", Point("47", "8", Time("2107-01-01T00:00:00Z")), false},
    };
    for (const Case& c : cases) {
        // A point without a time after the tested one: nothing of a refused point carries over.
        NavLoadResult result;
        // The layout is good + tested + last. The last point inherits its time from whichever
        // point before it was kept.
        const auto list = ReadGpx(good + c.point + Point("46", "7"), result);
        EXPECT_EQ(result.status, NavFileStatus::Ok) << c.what;
        EXPECT_EQ(result.skippedPoints, c.kept ? 0u : 1u) << c.what;
        ASSERT_EQ(list->Size(), c.kept ? 3u : 2u) << c.what;
        if (!c.kept) {
            // When the middle point is refused, the tail's time is still the good point's
            // 1577836800, and its latitude of 46 proves it is the last point and not the refused
            // one.
            EXPECT_EQ(list->NavSampleTail()->value(kNavUtcTime), 1577836800) << c.what;
            EXPECT_NEAR(list->NavSampleTail()->latitude(), 46, 1e-9) << c.what;
        }
    }
}

// The same four points as other writers lay them out: every layout gives the samples of the
// one-element-per-line file, and none of them reads as damaged.
TEST(NavGpxReader, PointsReadWhateverTheirLineLayout) {
    // Plain strings, so the same text appears in every layout and any difference in the samples
    // comes from layout alone.
    struct Pt {
        const char *lat, *lon, *ele, *time, *course, *speed;
    };
    // The third point has negative coordinates and altitude and a zero course and speed; the last
    // has a course just under 360.
    const Pt pts[] = {{"48.12345", "9.54321", "512.3", "2013-06-30T12:00:00Z", "181.25", "12.5"},
                      {"48.1235", "9.5433", "513", "2013-06-30T12:00:01Z", "182", "13"},
                      {"-33.5", "-70.25", "-12.5", "2013-06-30T12:00:02Z", "0", "0"},
                      {"48.1236", "9.5434", "514", "2013-06-30T12:00:03Z", "359.99", "1.5"}};
    // Fields always come in the order ele, time, course, speed, each followed by sep. An empty sep
    // puts them all on one line.
    auto inner = [](const Pt& p, const char* sep) {
        return std::string("<ele>") + p.ele + "</ele>" + sep + "<time>" + p.time + "</time>" + sep + "<course>" +
               p.course + "</course>" + sep + "<speed>" + p.speed + "</speed>" + sep;
    };
    auto open = [](const Pt& p) { return std::string("<trkpt lat=\"") + p.lat + "\" lon=\"" + p.lon + "\">"; };
    // The reference layout: each element on its own indented line.
    auto lines = [&](const Pt& p) { return "   " + open(p) + "\n    " + inner(p, "\n    ") + "</trkpt>\n"; };
    auto oneLine = [&](const Pt& p) { return "   " + open(p) + inner(p, "") + "</trkpt>\n"; };
    // Tags broken inside, between their attributes and around their numbers.
    auto split = [](const Pt& p) {
        // Blanks and newlines surround the ele and course numbers, so the reader has to trim
        // element text to reach the same values.
        return std::string("<trkpt\n lat=\"") + p.lat + "\"\n lon=\"" + p.lon + "\"\n>\n<ele>\n" + p.ele +
               "\n</ele>\n<time>" + p.time + "</time><course>\n" + p.course + "</course>\n<speed>" + p.speed +
               "</speed></trkpt\n>\n";
    };
    // Attributes in the other order and in either quote, as XML allows.
    auto lonFirst = [&](const Pt& p, const char* q1, const char* q2) {
        // q1 quotes lon and q2 quotes lat, so one point can mix both kinds of quote.
        return std::string("<trkpt lon=") + q1 + p.lon + q1 + " lat=" + q2 + p.lat + q2 + ">" + inner(p, "") +
               "</trkpt>\n";
    };
    auto singleQuotes = [&](const Pt& p) {
        // A tab, not a space, separates the two attributes.
        return std::string("<trkpt lat='") + p.lat + "'\tlon='" + p.lon + "'>\n" + inner(p, "\n") + "</trkpt>\n";
    };
    // The name element before the points is not a point. An empty nl puts the declaration, the
    // wrapper and the points on one line.
    auto file = [](const std::string& points, const char* nl = "\n") {
        return std::string("<?xml version=\"1.0\"?>") + nl + "<gpx version=\"1.0\"><trk><name>x</name><trkseg>" + nl +
               points + "</trkseg></trk></gpx>" + nl;
    };
    // Every layout's samples are compared with this file's.
    const std::string reference = file(lines(pts[0]) + lines(pts[1]) + lines(pts[2]) + lines(pts[3]));
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"each point on one line", file(oneLine(pts[0]) + oneLine(pts[1]) + oneLine(pts[2]) + oneLine(pts[3]))},
        {"the last point on one line", file(lines(pts[0]) + lines(pts[1]) + lines(pts[2]) + oneLine(pts[3]))},
        {"the first point on one line", file(oneLine(pts[0]) + lines(pts[1]) + lines(pts[2]) + lines(pts[3]))},
        {"mixed", file(oneLine(pts[0]) + lines(pts[1]) + oneLine(pts[2]) + lines(pts[3]))},
        {"tags split across lines", file(split(pts[0]) + split(pts[1]) + split(pts[2]) + split(pts[3]))},
        {"the whole file on one line", file(oneLine(pts[0]) + oneLine(pts[1]) + oneLine(pts[2]) + oneLine(pts[3]), "")},
        {"lon before lat", file(lonFirst(pts[0], "\"", "\"") + lonFirst(pts[1], "\"", "\"") +
                                lonFirst(pts[2], "\"", "\"") + lonFirst(pts[3], "\"", "\""))},
        {"single quotes, either order", file(singleQuotes(pts[0]) + lonFirst(pts[1], "'", "'") +
                                             lonFirst(pts[2], "'", "\"") + singleQuotes(pts[3]))},
        {"CR LF", file(lines(pts[0]) + lines(pts[1]) + lines(pts[2]) + lines(pts[3]), "\r\n")},
    };
    // result is reused across reads; ReadGpx overwrites it each time.
    NavLoadResult result;
    const auto expected = ReadGpx(reference, result);
    ASSERT_EQ(expected->Size(), 4u);
    for (const Case& c : cases) {
        const auto list = ReadGpx(c.text, result);
        EXPECT_EQ(result.status, NavFileStatus::Ok) << c.what;
        EXPECT_EQ(result.skippedPoints, 0u) << c.what;
        ASSERT_EQ(list->Size(), 4u) << c.what;
        // The ASSERT on four samples keeps b non-null for as long as a is.
        for (const NavSample *a = expected->NavSampleHead(), *b = list->NavSampleHead(); a; a = a->next, b = b->next) {
            EXPECT_EQ(a->latitude(), b->latitude()) << c.what;
            EXPECT_EQ(a->longitude(), b->longitude()) << c.what;
            EXPECT_EQ(a->altitude(), b->altitude()) << c.what;
            // Compared exactly, not within a tolerance: layout must not change how a single number
            // is parsed.
            for (int v : {int(kNavUtcTime), int(kNavCourse), int(kNavSpeed)})
                EXPECT_EQ(a->value(v), b->value(v)) << c.what << " value " << v;
        }
    }
    // Checks the reference itself on the negative point (the tail's prev is the third point), so
    // the cases are not matched against a reference that is equally wrong.
    EXPECT_NEAR(expected->NavSampleTail()->prev->latitude(), -33.5, 1e-9);
    EXPECT_DOUBLE_EQ(expected->NavSampleTail()->prev->altitude(), -12.5);
}

TEST(NavGpxReader, PointsOnOneLineThatCannotBeTaken) {
    struct Case {
        const char* what;
        std::string text;
        size_t samples, skipped;
        NavFileStatus status;
    };
    // Has no newline, so each case below puts all its points on one line.
    const std::string good = "<trkpt lat=\"1\" lon=\"2\"><time>2020-01-01T00:00:00Z</time></trkpt>";
    const Case cases[] = {
        {"a refused point between good ones",
         good + "<trkpt lat=\"95\" lon=\"2\"><ele>3</ele></trkpt>" + good + "\n", 2, 1, NavFileStatus::Ok},
        {"a refused time", good + "<trkpt lat=\"1\" lon=\"2\"><time>2020-13-01T00:00:00Z</time></trkpt>", 1, 1,
         NavFileStatus::Ok},
        {"a refused point with lon first", good + "<trkpt lon='181' lat='1'/>" + good, 2, 1, NavFileStatus::Ok},
        // An empty point has its position only.
        {"an empty point", good + "<trkpt lat=\"3\" lon=\"4\"/>" + good, 3, 0, NavFileStatus::Ok},
        {"the last point cut short", good + "<trkpt lat=\"1\" lon=\"2\"><ele>3</e", 1, 0, NavFileStatus::Truncated},
    };
    // Refused points (latitude 95, month 13, longitude 181) are skipped and counted with status
    // Ok. A cut-off last point is dropped without being counted and makes the read Truncated.
    for (const Case& c : cases) {
        NavLoadResult result;
        const auto list = ReadGpx(c.text, result);
        EXPECT_EQ(list->Size(), c.samples) << c.what;
        EXPECT_EQ(result.skippedPoints, c.skipped) << c.what;
        EXPECT_EQ(result.status, c.status) << c.what;
    }
    NavLoadResult result;
    const auto empty = ReadGpx(cases[3].text, result);
    // The empty point is the second sample. Its time equals the good point's 1577836800 because
    // fields a point lacks carry over from the previous point.
    EXPECT_DOUBLE_EQ(empty->NavSampleHead()->next->latitude(), 3);
    EXPECT_EQ(empty->NavSampleHead()->next->value(kNavUtcTime), 1577836800);
    ReadGpx(cases[4].text, result);
    // The stop is the offset where the cut point starts, which is the length of the single good
    // point before it, not the end of the input.
    EXPECT_EQ(result.stopOffset, good.size());
}

TEST(NavGpxReader, LongTextAndManyPoints) {
    // 9000 blanks, once before the first point and once inside a point ahead of an unknown empty
    // element.
    const std::string padding(9000, ' ');
    NavLoadResult status;
    const auto list = ReadGpx(padding + "<trkpt lat=\"1\" lon=\"2\">\n</trkpt>\n", status);
    EXPECT_EQ(list->Size(), 1u);
    // The unknown x element inside the point is passed over, and the point is still read.
    const auto cut = ReadGpx("<trkpt lat=\"1\" lon=\"2\">" + padding + "<x/>\n</trkpt>\n", status);
    EXPECT_EQ(cut->Size(), 1u);
    // Points on one line across the reader's chunks: none lost, none merged.
    std::string many;
    // Latitudes stay within range as i % 90 plus .5. Each altitude equals the point's index, so a
    // lost, merged or reordered point shows at its position in the loop below.
    for (int i = 0; i < 3000; ++i)
        many += "<trkpt lat=\"" + std::to_string(i % 90) + ".5\" lon=\"8\"><ele>" + std::to_string(i) +
                "</ele><time>2020-01-01T00:00:00Z</time></trkpt>";
    const auto all = ReadGpx(many, status);
    ASSERT_EQ(all->Size(), 3000u);
    EXPECT_EQ(status.status, NavFileStatus::Ok);
    int i = 0;
    for (const NavSample* s = all->NavSampleHead(); s; s = s->next, ++i) ASSERT_EQ(s->altitude(), i) << i;
}

// Start tags of a track point as XML allows them, and ones whose position cannot be read.
TEST(NavGpxReader, StartTagForms) {
    struct Case {
        const char* point;
        bool read;  // else skipped and counted
    };
    // Read forms include blanks around "=", either quote, newlines and tabs inside the tag, extra
    // attributes in any place, names that merely contain "lat" or "lon", a quoted value holding
    // ">" and "lat=", character references and padded values. Refused forms include a missing or
    // empty lon, trailing text, a non-number, two numbers, capitalised names and a longitude out
    // of range.
    const Case cases[] = {
        {"<trkpt lat=\"47.5\" lon=\"8.25\"></trkpt>", true},
        {"<trkpt lat = \"47.5\" lon= '8.25' ></trkpt>", true},
        {"<trkpt\n\tlat\r\n=\n\"47.5\"\r\n lon='8.25'/>", true},
        {"<trkpt id=\"n\" lat=\"47.5\" lon=\"8.25\"></trkpt>", true},
        {"<trkpt lat=\"47.5\" id=\"n\" lon=\"8.25\"></trkpt>", true},
        {"<trkpt lon=\"8.25\" src='x' lat=\"47.5\"/>", true},
        {"<trkpt xlat=\"1\" lat=\"47.5\" lonx=\"2\" lon=\"8.25\"/>", true},
        {"<trkpt note=\"a > b, lat='1'\" lat=\"47.5\" lon=\"8.25\"></trkpt>", true},
        {"<trkpt lat=\"&#52;7.5\" lon=\"8.2&#x35;\"/>", true},
        {"<trkpt lat=\" 47.5 \" lon=\"+8.25\t\"/>", true},
        {"<trkpt lat=\"47.5\"></trkpt>", false},
        {"<trkpt lat=\"47.5\" lon=\"\"/>", false},
        {"<trkpt lat=\"47.5\" lon=\"8.25x\"/>", false},
        {"<trkpt lat=\"abc\" lon=\"8.25\"/>", false},
        {"<trkpt lat=\"47.5 8\" lon=\"8.25\"/>", false},
        {"<trkpt Lat=\"47.5\" Lon=\"8.25\"/>", false},
        {"<trkpt lat=\"47.5\" lon=\"180.25\"/>", false},
    };
    for (const Case& c : cases) {
        NavLoadResult result;
        // Point(1,2) and Point(3,4) surround the tested tag, so the second sample is either the
        // tested point or, if it was refused, the point at 3, 4.
        const auto list = ReadGpx("<gpx><trk><trkseg>" + Point("1", "2") + c.point + Point("3", "4") +
                                      "</trkseg></trk></gpx>",
                                  result);
        EXPECT_EQ(result.status, NavFileStatus::Ok) << c.point;
        EXPECT_EQ(result.skippedPoints, c.read ? 0u : 1u) << c.point;
        ASSERT_EQ(list->Size(), c.read ? 3u : 2u) << c.point;
        const NavSample* second = list->NavSampleHead()->next;
        EXPECT_NEAR(second->latitude(), c.read ? 47.5 : 3, 1e-9) << c.point;
        EXPECT_NEAR(second->longitude(), c.read ? 8.25 : 4, 1e-9) << c.point;
    }
}

// Comments, CDATA, processing instructions and character references as XML reads them: a
// commented-out point or tag is no point, and a field is read only where a point has it.
TEST(NavGpxReader, CommentsCdataAndReferences) {
    // Each line tests one rule. Points inside comments, even a lone start tag, are not read. A
    // processing instruction inside the point is ignored. CDATA and a split by a comment still
    // give the element's text. The ele and time inside extensions are ignored. CDATA that holds a
    // trkpt, inside desc or at segment level, is no point.
    const std::string text =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx>\n<gpx><trk><trkseg>\n"
        "<!-- <trkpt lat=\"10\" lon=\"10\"><ele>1</ele></trkpt> -->\n"
        "<!-- <trkpt lat=\"11\" lon=\"11\"> -->\n"
        "<trkpt lat=\"47.5\" lon=\"8.25\"><?writer note?>\n"
        "<ele><![CDATA[512.5]]></ele><course>1<!-- x -->2.5</course>\n"
        "<time>2020-01-01T00:00:00Z</time><speed>&#x31;0</speed>\n"
        "<extensions><ele>9</ele><time>2021-01-01T00:00:00Z</time></extensions>\n"
        "<desc><![CDATA[ <trkpt lat=\"12\" lon=\"12\"></trkpt> ]]></desc>\n"
        "</trkpt>\n"
        "<![CDATA[<trkpt lat=\"13\" lon=\"13\"/>]]>\n"
        "</trkseg></trk></gpx>\n";
    NavLoadResult result;
    const auto list = ReadGpx(text, result);
    EXPECT_EQ(result.status, NavFileStatus::Ok);
    EXPECT_EQ(result.skippedPoints, 0u);
    ASSERT_EQ(list->Size(), 1u);
    const NavSample* s = list->NavSampleHead();
    EXPECT_NEAR(s->latitude(), 47.5, 1e-9);
    EXPECT_NEAR(s->longitude(), 8.25, 1e-9);
    EXPECT_DOUBLE_EQ(s->altitude(), 512.5);
    // The course text "1" and "2.5" on either side of the comment join to 12.5.
    EXPECT_DOUBLE_EQ(s->value(kNavCourse), 12.5);
    // The speed text containing a reference reads as 10, and is stored as 10 times 3.6, which is
    // 36.
    EXPECT_NEAR(s->value(kNavSpeed), 36, 0.19);
    EXPECT_EQ(s->value(kNavUtcTime), 1577836800);
}

// Elements with a prefix bound to a GPX namespace read like unprefixed ones; a prefix bound to
// another namespace, or to none, is not GPX.
TEST(NavGpxReader, NamespacePrefixes) {
    const std::string gpx11 = "http://www.topografix.com/GPX/1/1", gpx10 = "http://www.topografix.com/GPX/1/0";
    // Two points, the second without a speed of its own.
    auto track = [](const std::string& p, const std::string& declarations, const std::string& speed = "") {
        const std::string point = "<" + p + "trkpt lat=\"47.5\" lon=\"8.25\"><" + p + "ele>512.5</" + p + "ele><" + p +
                                  "time>2020-01-01T00:00:00Z</" + p + "time><" + p + "course>12.5</" + p + "course>" +
                                  (speed.empty() ? "<" + p + "speed>10</" + p + "speed>" : speed) + "</" + p + "trkpt>";
        const std::string second = "<" + p + "trkpt lat=\"47.6\" lon=\"8.3\"><" + p + "time>2020-01-01T00:00:01Z</" +
                                   p + "time></" + p + "trkpt>";
        return "<?xml version=\"1.0\"?><" + p + "gpx version=\"1.1\"" + declarations + "><" + p + "trk><" + p +
               "trkseg>" + point + second + "</" + p + "trkseg></" + p + "trk></" + p + "gpx>";
    };
    NavLoadResult result;
    // The unprefixed file in the default GPX 1.1 namespace; cases that read two points must match
    // it.
    const auto reference = ReadGpx(track("", " xmlns=\"" + gpx11 + "\""), result);
    ASSERT_EQ(reference->Size(), 2u);
    struct Case {
        const char* what;
        std::string text;
        size_t samples;
        bool speed = true;  // the first point's speed as in the reference
    };
    const Case cases[] = {
        {"GPX 1.1 prefixed", track("gpx:", " xmlns:gpx=\"" + gpx11 + "\""), 2},
        {"GPX 1.0 prefixed", track("g:", " xmlns:g=\"" + gpx10 + "\""), 2},
        {"prefixed, the default namespace another one",
         track("gpx:", " xmlns=\"http://example.com/x\" xmlns:gpx=\"" + gpx11 + "\""), 2},
        {"bound on the point itself",
         "<gpx><trk><trkseg><p:trkpt xmlns:p=\"" + gpx11 + "\" lat=\"47.5\" lon=\"8.25\"/></trkseg></trk></gpx>", 1},
        {"a prefix of another namespace", track("gpx:", " xmlns:gpx=\"http://example.com/gpx\""), 0},
        {"a namespace that only starts like GPX's", track("gpx:", " xmlns:gpx=\"" + gpx11 + "/\""), 0},
        {"a prefix bound to nothing", track("gpx:", ""), 0},
        {"a prefix bound again inside the track",
         "<gpx xmlns:g=\"" + gpx11 + "\"><trk><trkseg xmlns:g=\"http://example.com/x\"><g:trkpt lat=\"1\" lon=\"2\"/>"
         "</trkseg></trk><g:trkpt lat=\"3\" lon=\"4\"/></gpx>", 1},
        {"an extension's speed is not the point's",
         track("", " xmlns=\"" + gpx11 + "\" xmlns:x=\"http://example.com/ext\"", "<x:speed>99</x:speed><speed>10</speed>"),
         2},
        {"only an extension's speed", track("", " xmlns:x=\"http://example.com/ext\"", "<x:speed>99</x:speed>"), 2,
         false},
    };
    for (const Case& c : cases) {
        const auto list = ReadGpx(c.text, result);
        EXPECT_EQ(result.status, NavFileStatus::Ok) << c.what;
        EXPECT_EQ(result.skippedPoints, 0u) << c.what;
        // noTrackPoints has to be set exactly when no sample was read.
        EXPECT_EQ(result.noTrackPoints, c.samples == 0) << c.what;
        ASSERT_EQ(list->Size(), c.samples) << c.what;
        // Cases with one point or none are checked by count alone.
        if (c.samples != 2) continue;
        for (const NavSample *a = reference->NavSampleHead(), *b = list->NavSampleHead(); a; a = a->next, b = b->next) {
            EXPECT_EQ(a->latitude(), b->latitude()) << c.what;
            EXPECT_EQ(a->longitude(), b->longitude()) << c.what;
            EXPECT_EQ(a->altitude(), b->altitude()) << c.what;
            EXPECT_EQ(a->value(kNavUtcTime), b->value(kNavUtcTime)) << c.what;
            EXPECT_EQ(a->value(kNavCourse), b->value(kNavCourse)) << c.what;
            // When the first point has only an extension's speed, its speed differs from the
            // reference's, and so does the second point's, which it inherits.
            EXPECT_EQ(a->value(kNavSpeed) == b->value(kNavSpeed), c.speed) << c.what;
        }
    }
}

// Prefixes resolve by their nearest binding however deep or wide the file: a point far down a
// nesting of prefixed elements, past a binding to another namespace that ends again, among many
// declarations on one element. The depth is one that a walk by recursion would not survive.
TEST(NavGpxReader, PrefixesInDeepAndWideFiles) {
    const std::string gpx11 = "http://www.topografix.com/GPX/1/1", other = "http://example.com/x";
    // Every point has altitude 5, which the loop below checks for each sample read.
    auto point = [](const std::string& p, const std::string& lat, const std::string& declaration = "") {
        return "<" + p + "trkpt" + declaration + " lat=\"" + lat + "\" lon=\"8\"><" + p + "ele>5</" + p + "ele></" + p +
               "trkpt>";
    };
    // Wraps inner in depth opening and closing name tags. Each level adds 2 * name.size() + 5
    // bytes, which the reserve covers exactly.
    auto nest = [](const std::string& name, size_t depth, const std::string& inner) {
        std::string text;
        text.reserve(depth * (2 * name.size() + 5) + inner.size());
        for (size_t i = 0; i < depth; ++i) text += "<" + name + ">";
        text += inner;
        for (size_t i = 0; i < depth; ++i) text += "</" + name + ">";
        return text;
    };
    constexpr size_t kDeep = 100000;
    // Many declarations on the root, and children in each prefix: the even ones bound to GPX.
    std::string wideRoot = "<gpx", wideChildren;
    // Prefixes p0 to p1999. The even ones are bound to GPX and each carries one point with
    // latitude i % 90.
    for (int i = 0; i < 2000; ++i) {
        const std::string p = "p" + std::to_string(i);
        wideRoot += " xmlns:" + p + "=\"" + (i % 2 == 0 ? gpx11 : other) + "\"";
        wideChildren += point(p + ":", std::to_string(i % 90));
    }
    struct Case {
        const char* what;
        std::string text;
        std::vector<double> latitudes;  // of the points read
        NavFileStatus status = NavFileStatus::Ok;
    };
    // In the first case the q-prefixed point is bound elsewhere on itself, so only latitudes 1 and
    // 3 are read. In the second, the binding on b hides point 1, and point 2 comes after b has
    // ended. In the third, u is bound nowhere, yet the unprefixed point and its self-bound g:ele
    // are both read.
    const Case cases[] = {
        {"a point deep in prefixed elements bound to GPX, one bound elsewhere",
         "<gpx xmlns:p=\"" + gpx11 + "\">" +
             nest("p:a", kDeep, point("p:", "1") + point("q:", "2", " xmlns:q=\"" + other + "\"") + point("p:", "3")) +
             "</gpx>",
         {1, 3}},
        {"a binding elsewhere deep down, and after it ends",
         "<gpx xmlns:p=\"" + gpx11 + "\">" +
             nest("p:a", kDeep / 2,
                  "<b xmlns:p=\"" + other + "\">" + nest("p:a", kDeep / 2, point("p:", "1")) + "</b>" + point("p:", "2")) +
             "</gpx>",
         {2}},
        {"a field bound on itself, inside an unbound nesting",
         nest("u:a", kDeep, "<trkpt lat=\"4\" lon=\"8\"><g:ele xmlns:g=\"" + gpx11 + "\">5</g:ele></trkpt>"), {4}},
        {"a deep nesting cut in its second point",
         "<gpx xmlns:p=\"" + gpx11 + "\">" + nest("p:a", kDeep, point("p:", "1") + point("p:", "2")).substr(0, kDeep * 5) +
             point("p:", "1") + "<p:trkpt lat=\"2\" lon=\"8\"><p:ele>5",
         {1}, NavFileStatus::Truncated},
        {"many declarations on one element", wideRoot + ">" + wideChildren + "</gpx>", {}},
        {"a prefix declared twice on one element: the first holds",
         "<gpx xmlns:p=\"" + gpx11 + "\" xmlns:p=\"" + other + "\">" + point("p:", "1") + "</gpx>", {1}},
    };
    for (const Case& c : cases) {
        NavLoadResult result;
        const auto list = ReadGpx(c.text, result);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.skippedPoints, 0u) << c.what;
        std::vector<double> expected = c.latitudes;
        // An empty latitudes list stands for the wide case: the even prefixes' latitudes, i % 90
        // for even i.
        if (expected.empty())
            for (int i = 0; i < 2000; i += 2) expected.push_back(i % 90);
        std::vector<double> read;
        for (const NavSample* s = list->NavSampleHead(); s; s = s->next) {
            read.push_back(s->latitude());
            EXPECT_DOUBLE_EQ(s->altitude(), 5) << c.what;
        }
        ASSERT_EQ(read.size(), expected.size()) << c.what;
        for (size_t i = 0; i < read.size(); ++i) EXPECT_NEAR(read[i], expected[i], 1e-9) << c.what;
    }
}

// Times in the forms ISO 8601 gives them, with a zone offset or a fraction of a second, are
// taken in UTC. A time that cannot be read refuses the point and is counted: kept without its
// time, the point would share the previous point's second.
TEST(NavGpxReader, TimesInTheirIsoForms) {
    struct Case {
        const char* time;
        // The expected time in seconds. A nonzero value also means the point is kept.
        double utc;  // 0: the point is skipped and counted
    };
    // Basic and extended forms are read when date and time agree, with T or a blank between, Z, hh
    // or hhmm offsets, or no zone (taken as UTC). A fraction after a comma or a dot is dropped,
    // not rounded: .750 keeps the same second. Missing seconds, mixed forms, bare dates, other
    // orders, epoch numbers, offsets beyond the range, one-digit offsets, zone names and a dot
    // without digits refuse the point.
    const Case cases[] = {
        {"20240721T121500Z", 1721564100},
        {"20240721T141500+0200", 1721564100},
        {"20240721T141500+02", 1721564100},
        {"20240721T121500,25Z", 1721564100},
        {"20240721T121500", 1721564100},
        {"2024-07-21 12:15:00Z", 1721564100},
        {"2024-07-21 12:15:00.5+02:00", 1721556900},
        {"20240721 121500Z", 1721564100},
        {"2024-07-21T14:15:00+02", 1721564100},
        {"2024-07-21T12:15:00,750Z", 1721564100},
        {"2024-07-21T12:15Z", 0},
        {"2000-01-01T00:00Z", 0},
        {"20240721T12:15:00Z", 0},
        {"2024-07-21T121500Z", 0},
        {"2024072T121500Z", 0},
        {"20240721T1215Z", 0},
        {"2024-07-21", 0},
        {"2024-07-21_12:15:00Z", 0},
        {"21.07.2024 12:15:00", 0},
        {"1721564100", 0},
        {"", 0},
        {"2024-07-21T12:15:00+02:00", 1721556900},
        {"2024-07-21T12:15:00Z", 1721564100},
        {"2024-07-21T12:15:00.750Z", 1721564100},
        {"2024-07-21T12:15:00.5-03:30", 1721576700},
        {"2024-07-21T12:15:00+0200", 1721556900},
        {"2024-07-21T12:15:00", 1721564100},
        {" 2024-07-21T12:15:00Z\n", 1721564100},
        {"2024-07-21T00:30:00+02:00", 1721514600},
        {"1970-01-01T01:00:00+02:00", 0},
        {"2024-07-21T12:15:00+15:00", 0},
        {"2024-07-21T12:15:00+2", 0},
        {"2024-07-21T12:15:00 CEST", 0},
        {"2024-07-21T12:15:00.Z", 0},
    };
    for (const Case& c : cases) {
        NavLoadResult result;
        const auto list = ReadGpx(Point("1", "2", Time(c.time)), result);
        EXPECT_EQ(result.skippedPoints, c.utc ? 0u : 1u) << c.time;
        ASSERT_EQ(list->Size(), c.utc ? 1u : 0u) << c.time;
        if (c.utc) {
            EXPECT_EQ(list->NavSampleHead()->value(kNavUtcTime), c.utc) << c.time;
        }
    }
}

// A file cut or broken keeps the points read whole before the stop; a point the stop falls in
// is dropped and the read says it stopped at its start.
TEST(NavGpxReader, CutOrBrokenXml) {
    const std::string head = "<gpx><trk><trkseg>\n";
    // Point ends with a newline, so whole.size() is also the offset where a third point would
    // start.
    const std::string whole = head + Point("1", "2") + Point("3", "4");
    struct Case {
        const char* what;
        std::string rest;  // after two whole points
        size_t samples;
        bool stopAtLastPoint;  // else not before the end of the last whole point
    };
    // Every case ends Truncated with no point counted as skipped. A point the stop falls in is
    // dropped, as is any point after a fault. A point closed before the fault is kept, even when
    // the file ends inside the closing tags.
    const Case cases[] = {
        {"in a point's field", "<trkpt lat=\"5\" lon=\"6\"><ele>5</e", 2, true},
        {"in a point's start tag", "<trkpt lat=\"5\" lo", 2, true},
        {"an attribute without a value ends the file", "<trkpt lat=\"5\" lon=\"6\" b/>", 2, true},
        {"in a point's end tag", "<trkpt lat=\"5\" lon=\"6\"></trkpt", 2, true},
        {"in a comment inside a point", "<trkpt lat=\"5\" lon=\"6\"><!-- </trkpt> ", 2, true},
        {"in a CDATA section inside a point", "<trkpt lat=\"5\" lon=\"6\"><desc><![CDATA[</trkpt>", 2, true},
        {"after a quoted end tag in a start tag", "<trkpt lat=\"5\" lon=\"6\" note=\"</trkpt>\"><ele>", 2, true},
        {"a point's end tag that does not match", "<trkpt lat=\"5\" lon=\"6\"></trkpx>" + Point("7", "8"), 2, true},
        {"in the closing tags, no blank between", "<trkpt lat=\"5\" lon=\"6\"/></trkseg></tr", 3, false},
        {"in the closing tags after a point", "<trkpt lat=\"5\" lon=\"6\"></trkpt>\n</trkseg>\n</tr", 3, false},
        {"in a comment after a point", "<trkpt lat=\"5\" lon=\"6\"></trkpt><!-- <trkpt", 3, false},
        {"not XML between points", "<a b>" + Point("7", "8"), 2, false},
        {"the file ends without its closing tags", "", 2, false},
    };
    for (const Case& c : cases) {
        NavLoadResult result;
        const auto list = ReadGpx(whole + c.rest, result);
        EXPECT_EQ(result.status, NavFileStatus::Truncated) << c.what;
        EXPECT_EQ(result.skippedPoints, 0u) << c.what;
        EXPECT_EQ(list->Size(), c.samples) << c.what;
        if (c.stopAtLastPoint) EXPECT_EQ(result.stopOffset, whole.size()) << c.what;
        else EXPECT_GE(result.stopOffset, whole.size() - 1) << c.what;
    }
}

// The text in UTF-16 with its byte-order mark.
std::string Utf16(const std::string& utf8, bool bigEndian) {
    // A two-byte byte-order mark, then each UTF-16 unit from Utf8ToUtf16 as two bytes in the
    // chosen order. For example, 0x00FC is written FC 00 little-endian and 00 FC big-endian.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : Utf8ToUtf16(utf8)) {
        const char lo = char(u & 0xFF), hi = char(u >> 8);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// A file that ends right after a whole point, as a cut download does, keeps that point in
// both of its forms, whatever follows it or not, in every encoding; the stop is where the
// parser found the file's end or its fault.
TEST(NavGpxReader, APointThatEndsTheFileIsRead) {
    // The first point is closed, so each case checks whether the second point, the one that ends
    // the file, is kept.
    const std::string head = "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"></trkpt>";
    const std::string forms[] = {
        "<trkpt lat=\"3\" lon=\"4\"></trkpt>",
        "<trkpt lat=\"3\" lon=\"4\"/>",
        "<trkpt lat=\"3\" lon=\"4\" ><ele>5</ele></trkpt >",
        "<trkpt lat=\"3\" lon=\"4\" />",
    };
    struct Rest {
        std::string text;
        const char* stopBefore;  // where the fault is, none when the file ends first
    };
    // None of the rests closes gpx, so every combination is Truncated. Only the last rest has a
    // fault, which is the mismatched name after its "</".
    const Rest rests[] = {
        {"", nullptr},
        {"\n", nullptr},
        {"\r\n  \r\n", nullptr},
        {"</trkseg>", nullptr},
        {"</trkseg></trk>\n", nullptr},
        {"<!-- cut", nullptr},
        {"<", nullptr},
        {"</trkseg></trx>", "trx>"},
    };
    // The same text in the encodings the parser converts, with their file sizes and offsets.
    struct Encoding {
        const char* what;
        std::function<std::string(const std::string&)> write;
    };
    const Encoding encodings[] = {
        {"UTF-8", [](const std::string& t) { return t; }},
        {"UTF-16LE", [](const std::string& t) { return Utf16(t, false); }},
        {"UTF-16BE", [](const std::string& t) { return Utf16(t, true); }},
        {"Latin-1", [](const std::string& t) { return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\xFC" + t; }},
    };
    for (const Encoding& encoding : encodings) {
        for (const std::string& form : forms) {
            for (const Rest& rest : rests) {
                const std::string text = head + form + rest.text;
                SCOPED_TRACE(std::string(encoding.what) + ": " + text);
                NavLoadResult result;
                const std::string file = encoding.write(text);
                const auto list = ReadGpx(file, result);
                EXPECT_EQ(result.status, NavFileStatus::Truncated);
                ASSERT_EQ(list->Size(), 2u);
                EXPECT_NEAR(list->NavSampleTail()->latitude(), 3, 1e-9);
                // Either the start of the mismatched name or the end of the text.
                const size_t stop = rest.stopBefore ? text.rfind(rest.stopBefore) : text.size();
                // Counted in the file's own bytes: the text before the stop in its encoding.
                EXPECT_EQ(result.stopOffset, encoding.write(text.substr(0, stop)).size());
            }
        }
    }
    // A long track cut right after its last point, with and without a line end after it.
    std::string track = "<gpx><trk><trkseg>\n";
    for (int i = 0; i < 20000; ++i)
        track += "<trkpt lat=\"47." + std::to_string(i) + "\" lon=\"8.5\"><time>2020-01-01T00:00:00Z</time></trkpt>\n";
    // The first file lacks the final newline. Neither has closing tags, so both are Truncated with
    // the stop at the file's end, and all 20000 points are kept.
    for (const std::string& file : {track.substr(0, track.size() - 1), track}) {
        NavLoadResult result;
        EXPECT_EQ(ReadGpx(file, result)->Size(), 20000u);
        EXPECT_EQ(result.status, NavFileStatus::Truncated);
        EXPECT_EQ(result.stopOffset, file.size());
    }
}

// A track in UTF-16 with its byte-order mark reads as the same track in UTF-8; cut, it says
// where in the file's own bytes the broken point starts.
TEST(NavGpxReader, Utf16Track) {
    const auto utf16 = Utf16;
    // Characters of two and three UTF-8 bytes and one of four (a surrogate pair), before the cut.
    const std::string before = "<gpx><trk><name>Flug über € \xF0\x9D\x84\x9E</name><trkseg>" + Point("1", "2");
    const std::string whole = before + Point("3", "4", "<ele>5</ele>");
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        NavLoadResult result;
        const auto list = ReadGpx(utf16(whole + "</trkseg></trk></gpx>", bigEndian), result);
        EXPECT_EQ(result.status, NavFileStatus::Ok);
        ASSERT_EQ(list->Size(), 2u);
        EXPECT_NEAR(list->NavSampleTail()->latitude(), 3, 1e-9);
        EXPECT_DOUBLE_EQ(list->NavSampleTail()->altitude(), 5);
        const std::string head = utf16(whole, bigEndian);
        // substr(2) removes the second piece's byte-order mark, so the file has one mark at its
        // start. The stop is then the byte length of head, mark included.
        const auto cut = ReadGpx(head + utf16("<trkpt lat=\"5\" lon=\"6\"><ele>", bigEndian).substr(2), result);
        EXPECT_EQ(result.status, NavFileStatus::Truncated);
        EXPECT_EQ(cut->Size(), 2u);
        EXPECT_EQ(result.stopOffset, head.size());
        // Broken after the last point: that point is whole, and the stop is the fault.
        const auto broken = ReadGpx(head + utf16("</trkseg></trx>", bigEndian).substr(2), result);
        EXPECT_EQ(result.status, NavFileStatus::Truncated);
        EXPECT_EQ(broken->Size(), 2u);
        // The fault is the mismatched name after "</". Its offset counts the mark, two bytes per
        // UTF-16 unit and four for the surrogate pair.
        EXPECT_EQ(result.stopOffset, utf16(whole + "</trkseg></", bigEndian).size());
    }
    // Latin-1, as its declaration says: one byte a character in the file, two in UTF-8.
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx><trk><name>Flug \xFC\xFC\xFC</name>"
                               "<trkseg>" + Point("1", "2");
    NavLoadResult result;
    // Cut inside the third point, so the stop falls where that point starts.
    ReadGpx(latin1 + "<trkpt lat=\"5\" lon=\"6\"><ele>", result);
    EXPECT_EQ(result.status, NavFileStatus::Truncated);
    EXPECT_EQ(result.stopOffset, latin1.size());
}

// A file without a track point says so, also an empty one; one whose points are all refused
// says that they were skipped.
TEST(NavGpxReader, FilesWithoutPoints) {
    // Supplies the message templates: kNavNoTrackPointsPhrase gets "none in %s", and any other id
    // gets the skipped-count template.
    const auto phrase = [](int id) { return id == kNavNoTrackPointsPhrase ? std::string("none in %s") : "%u skipped in %s"; };
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // All cases read as Ok with an empty list, including text with no markup. Only the case with a
    // refused point reports a skipped count instead of no points.
    const Case cases[] = {
        {"zero bytes", "", "none in t.gpx"},
        {"blanks", " \r\n", "none in t.gpx"},
        {"no XML at all", "track", "none in t.gpx"},
        {"an empty track", "<?xml version=\"1.0\"?><gpx><trk><trkseg></trkseg></trk></gpx>", "none in t.gpx"},
        {"points in comments only", "<gpx><!-- <trkpt lat=\"1\" lon=\"2\"/> --></gpx>", "none in t.gpx"},
        {"waypoints only", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>", "none in t.gpx"},
        {"its only point refused", "<gpx><trkpt lat=\"100\" lon=\"2\"/></gpx>", "1 skipped in t.gpx"},
    };
    for (const Case& c : cases) {
        NavLoadResult result;
        const auto list = ReadGpx(c.text, result);
        EXPECT_EQ(result.status, NavFileStatus::Ok) << c.what;
        EXPECT_EQ(list->Size(), 0u) << c.what;
        // NavLoadMessage fills the chosen template with the file name and, for skipped points,
        // their count.
        EXPECT_EQ(NavLoadMessage(result, "t.gpx", phrase), c.message) << c.what;
    }
}

}  // namespace
