/*
 * Tests the big readout's pieces. MinMaxTracker keeps extremes from values stored in a
 * MeasValueTable and read back with ReadReadoutValue. The tests cover how the byte type sets the
 * comparison, how invalid or forgotten values are handled, which ids have storage, and the
 * rectangle and font-height calculations behind the readout's layout.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "liveviews_util.h"
#include "pages/device/bigdisplayview.h"

namespace {

// Store writes raw bytes into the table and reads them straight back as a readout, so each Update
// receives exactly what the table holds.
struct BigDisplay : ::testing::Test {
    MeasValueTable table;
    void SetUp() override { table.BuildMeasValueTable(NoMeasOptions()); }
    ReadoutValue Store(uint16_t id, const void* bytes, size_t size) {
        table.StoreMeasValue(id, static_cast<const uint8_t*>(bytes), size);
        return ReadReadoutValue(table, id);
    }
    template <typename T>
    static T As(const uint8_t* bytes) {
        T v;
        // memcpy reads the typed value from a byte pointer without alignment or aliasing problems.
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
};

}  // namespace

TEST_F(BigDisplay, MinimumAndMaximumByType) {
    MinMaxTracker i16;
    // Ids of a signed 16-bit type compare as int16_t, so −3 is the minimum.
    for (int16_t v : {5, -3, 7}) i16.Update(0xEB42, Store(0xEB42, &v, 2));
    EXPECT_EQ(As<int16_t>(i16.Min()), -3);
    EXPECT_EQ(As<int16_t>(i16.Max()), 7);

    MinMaxTracker u16;
    // Unsigned ids compare as uint16_t; read as signed, 65534 would be −2 and would become the
    // minimum.
    for (uint16_t v : {uint16_t(1), uint16_t(65534)}) u16.Update(0xE003, Store(0xE003, &v, 2));
    EXPECT_EQ(As<uint16_t>(u16.Min()), 1);
    EXPECT_EQ(As<uint16_t>(u16.Max()), 65534);  // larger, not −2

    // Another type shows its current value as both.
    MinMaxTracker other;
    // A 24-byte value has no order, so Min and Max both follow the latest value.
    const uint8_t first[24] = {9, 9, 9, 9}, second[24] = {1, 2, 3, 4};
    other.Update(0xEB0A, Store(0xEB0A, first, sizeof first));
    other.Update(0xEB0A, Store(0xEB0A, second, sizeof second));
    EXPECT_EQ(std::memcmp(other.Min(), second, 4), 0);
    EXPECT_EQ(std::memcmp(other.Max(), second, 4), 0);
}

TEST_F(BigDisplay, ResetAndInvalidValues) {
    MinMaxTracker t;
    int16_t v = 10;
    t.Update(0xEB42, Store(0xEB42, &v, 2));
    v = 20;
    t.Update(0xEB42, Store(0xEB42, &v, 2));
    // 0x8000 marks a signed 16-bit value as invalid; an invalid readout leaves the extremes as
    // they are.
    const int16_t none = int16_t(0x8000);
    const ReadoutValue invalid = Store(0xEB42, &none, 2);
    EXPECT_FALSE(invalid.Valid);
    t.Update(0xEB42, invalid);  // keeps what it has
    EXPECT_EQ(As<int16_t>(t.Min()), 10);
    EXPECT_EQ(As<int16_t>(t.Max()), 20);
    t.Reset();
    v = 15;
    t.Update(0xEB42, Store(0xEB42, &v, 2));
    EXPECT_EQ(As<int16_t>(t.Min()), 15);
    EXPECT_EQ(As<int16_t>(t.Max()), 15);

    // The sender's connection ends: its extremes go with it, and the next one's start afresh.
    table.ForgetValues(MeasValueSender(0xEB42));
    t.Update(0xEB42, ReadReadoutValue(table, 0xEB42));
    EXPECT_TRUE(t.IsReset());
    v = 30;
    t.Update(0xEB42, Store(0xEB42, &v, 2));
    EXPECT_EQ(As<int16_t>(t.Min()), 30);
    EXPECT_EQ(As<int16_t>(t.Max()), 30);
}

TEST_F(BigDisplay, ValuesWithoutStorageAreNeverValid) {
    EXPECT_FALSE(HasReadoutStorage(table, 0x1E905));  // past the 4,096 rows
    EXPECT_FALSE(ReadReadoutValue(table, 0x1E905).Valid);
    // Ids beyond the table, and ids whose row was never built, have no storage, and reading them
    // gives an invalid value.
    EXPECT_FALSE(HasReadoutStorage(table, 0x0013));   // a row that was never built
    EXPECT_FALSE(ReadReadoutValue(table, 0x0013).Valid);
    EXPECT_TRUE(HasReadoutStorage(table, 0xE905));
    // Only the type's bytes are copied.
    const uint8_t b = 7;
    // 0xDF04 & 0xFFF1 is 0xDF00, an id of a one-byte type; only that byte is copied, so Bytes[1]
    // stays zero.
    const ReadoutValue u8 = Store(0xDF04 & 0xFFF1, &b, 1);
    EXPECT_EQ(u8.Bytes[1], 0);
}

TEST(BigDisplayRects, ReadoutRectangles) {
    int32_t style[11] = {};
    style[BIG_SIZE_TITLEHEIGHT] = 20;
    style[BIG_SIZE_MINMAXWIDTH] = 25;
    style[BIG_SIZE_MINMAXTITLEHEIGHT] = 30;
    // Traced values: the title takes rows 0–40; the min/max column starts at 301, leaving about 25
    // % of the 401 width (100.25, truncated); the min title runs 40–64, the min 64–120, the max
    // title 120–144 and the max 144–201. With the last flag true, the text spans the full width.
    const ReadoutRects r = ComputeReadoutRects({0, 0, 401, 201}, style, false);
    EXPECT_EQ(r.Title, (LiveRect{0, 0, 401, 40}));
    EXPECT_EQ(r.X, 301);  // 401 − 100.25 truncated
    EXPECT_EQ(r.Text, (LiveRect{0, 40, 301, 201}));
    EXPECT_EQ(r.MinTitle, (LiveRect{301, 40, 401, 64}));
    EXPECT_EQ(r.Min, (LiveRect{301, 64, 401, 120}));
    EXPECT_EQ(r.MaxTitle, (LiveRect{301, 120, 401, 144}));
    EXPECT_EQ(r.Max, (LiveRect{301, 144, 401, 201}));
    EXPECT_EQ(ComputeReadoutRects({0, 0, 401, 201}, style, true).Text.right, 401);
}

TEST(BigDisplayRects, FontFitting) {
    // A text 0.6 h wide per character and h high in a 100 × 40 box.
    auto text = [](int chars) { return [chars](int h) { return TextSize{chars * h * 6 / 10, h}; }; };
    EXPECT_EQ(FitFontHeight(text(1), {0, 0, 100, 40}), 39);
    EXPECT_EQ(FitFontHeight(text(5), {0, 0, 100, 40}), 33);
    // An empty text measures nothing: the search stops at the rectangle's height.
    EXPECT_EQ(FitFontHeight([](int) { return TextSize{}; }, {0, 0, 100, 40}), 40);
    EXPECT_EQ(FitFontHeight(text(1), {0, 0, 100, 0}), 0);
    // Overflow is tested only beyond the box: a text exactly 100 × 40 still fits.
    EXPECT_TRUE(TextOverflows({101, 10}, {0, 0, 100, 40}));
    EXPECT_FALSE(TextOverflows({100, 40}, {0, 0, 100, 40}));
}
