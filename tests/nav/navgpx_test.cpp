#include <gtest/gtest.h>

#include <string>

#include "nav/navfile.h"
#include "nav/navio.h"
#include "nav/navsamplelist.h"
#include "navtestutil.h"

using namespace navtest;

namespace {

const std::string kFixtures = VORLANTA_NAV_FIXTURES;

std::unique_ptr<NavSampleList> ReadGpx(const std::string& text, NavFileStatus& status) {
    auto list = std::make_unique<NavSampleList>();
    NavMemorySource in(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    status = ReadGpxStream(in, *list);
    return list;
}

TEST(NavGpxReader, HandMadeTrack) {
    auto header = std::make_unique<NavLogHeader>();
    NavSampleList list;
    ASSERT_EQ(header->LoadFile(kFixtures + "/track.gpx", "gpx", false, list, {}), NavFileStatus::Ok);
    ASSERT_EQ(list.Size(), 3u);  // the point with lon before lat is skipped
    const NavSample* a = list.NavSampleHead();
    const NavSample* b = a->next;
    const NavSample* c = b->next;
    EXPECT_NEAR(a->data.latitude, 48.12345, 1.0 / 60000);
    EXPECT_NEAR(a->data.longitude, 9.54321, 1.0 / 60000);
    EXPECT_DOUBLE_EQ(a->data.altitude, 512.3);
    EXPECT_DOUBLE_EQ(a->data.value[kNavCourse], 181.25);
    EXPECT_NEAR(a->data.value[kNavSpeed], 12.5 * 3.6, 0.19);
    EXPECT_EQ(a->data.value[kNavUtcTime], 1372593600);
    // Fields a point lacks keep the previous point's values.
    EXPECT_EQ(b->data.value[kNavSpeed], a->data.value[kNavSpeed]);
    EXPECT_EQ(b->data.value[kNavCourse], a->data.value[kNavCourse]);
    EXPECT_EQ(b->data.value[kNavUtcTime], 1372593601);
    // Values that do not parse ("nan", "abc") change nothing.
    EXPECT_DOUBLE_EQ(c->data.altitude, 513.0);
    EXPECT_EQ(c->data.value[kNavSpeed], a->data.value[kNavSpeed]);
    EXPECT_EQ(c->data.value[kNavUtcTime], 1372593603);
    // Only time, position, altitude, speed and course: the rest decodes from zero bytes.
    EXPECT_EQ(c->data.value[12], 0);
    EXPECT_FALSE(c->data.bundle.HasTx);
}

TEST(NavGpxReader, LinesItCannotRead) {
    struct Case {
        const char* what;
        std::string text;
        size_t samples;
        NavFileStatus status;
    };
    const Case cases[] = {
        {"no track", "<gpx>\n</gpx>\n", 0, NavFileStatus::Ok},
        {"lon before lat", "<trkpt lon=\"1\" lat=\"2\">\n</trkpt>\n", 0, NavFileStatus::Ok},
        {"point on one line", "<trkpt lat=\"1\" lon=\"2\"><ele>3</ele></trkpt>\n", 0, NavFileStatus::Damaged},
        {"point never closed", "<trkpt lat=\"1\" lon=\"2\">\n<ele>3</ele>\n", 0, NavFileStatus::Damaged},
        {"blanks and CR LF", "  <trkpt  lat=\" 1.5\"   lon=\"+2\" >\r\n  <time>2000-01-01T00:00:00Z</time>\r\n </trkpt>",
         1, NavFileStatus::Ok},
        {"not a number", "<trkpt lat=\"inf\" lon=\"2\">\n</trkpt>\n", 0, NavFileStatus::Ok},
        {"huge values", "<trkpt lat=\"1e300\" lon=\"-1e300\">\n<ele>1e9</ele>\n<course>-5</course>\n</trkpt>\n", 1,
         NavFileStatus::Ok},
        {"time before 1970", "<trkpt lat=\"1\" lon=\"2\">\n<time>1969-12-31T23:59:59Z</time>\n</trkpt>\n", 1,
         NavFileStatus::Ok},
        {"incomplete time", "<trkpt lat=\"1\" lon=\"2\">\n<time>2000-01-01T00:00Z</time>\n</trkpt>\n", 1,
         NavFileStatus::Ok},
    };
    for (const Case& c : cases) {
        NavFileStatus status;
        const auto list = ReadGpx(c.text, status);
        EXPECT_EQ(list->Size(), c.samples) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
    }
    NavFileStatus status;
    const auto huge = ReadGpx(cases[6].text, status);
    EXPECT_DOUBLE_EQ(huge->NavSampleHead()->data.latitude, INT32_MAX / 60000.0);
    EXPECT_DOUBLE_EQ(huge->NavSampleHead()->data.altitude, 3276.7);
    EXPECT_EQ(huge->NavSampleHead()->data.value[kNavCourse], 0);
    const auto early = ReadGpx(cases[7].text, status);
    EXPECT_EQ(early->NavSampleHead()->data.value[kNavUtcTime], 0);  // not representable: unchanged
    const auto blanks = ReadGpx(cases[4].text, status);
    EXPECT_DOUBLE_EQ(blanks->NavSampleHead()->data.latitude, 1.5);
    EXPECT_EQ(blanks->NavSampleHead()->data.value[kNavUtcTime], 946684800);
}

TEST(NavGpxReader, LongLinesArriveInPieces) {
    // A line longer than one read arrives in pieces, each read like a line of its own.
    const std::string padding(9000, ' ');
    NavFileStatus status;
    const auto list = ReadGpx(padding + "<trkpt lat=\"1\" lon=\"2\">\n</trkpt>\n", status);
    EXPECT_EQ(list->Size(), 1u);
    const auto cut = ReadGpx("<trkpt lat=\"1\" lon=\"2\">" + padding + "<x>\n</trkpt>\n", status);
    EXPECT_EQ(cut->Size(), 1u);
}

}  // namespace
