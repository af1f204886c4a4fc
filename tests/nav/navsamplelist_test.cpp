#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

#include "nav/navsamplelist.h"
#include "navtestutil.h"

using namespace navtest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Appends a receiver-only second; with fix, at the given position.
NavSample* Append(NavSampleList& list, uint32_t t, bool fix = false, double lat = 48.0, double lon = 9.0,
                  double alt = 100.0) {
    auto b = EmptyBundle();
    FillRx(*b, t);
    if (fix) SetRxPosition(*b, lat, lon, alt, 10, 0);
    return list.AppendBundle(*b);
}

// Appends a second with a transmitter voltage (value 3) in some of its 50-ms slots.
NavSample* AppendVoltages(NavSampleList& list, uint32_t t, const std::vector<std::pair<int, double>>& volts,
                          bool fix = false, double alt = 100.0) {
    auto b = EmptyBundle();
    FillRx(*b, t);
    FillTx(*b, t);
    if (fix) SetRxPosition(*b, 48.0, 9.0, alt, 10, 0);
    for (const auto& [k, v] : volts) PutU16LE(b->TxPacket + 502 + 2 * k, static_cast<uint16_t>(v * 1000 + 0.5));
    return list.AppendBundle(*b);
}

TEST(NavSampleList, AppendFindDeleteAndTheReferenceSample) {
    NavSampleList list;
    RecordingListener listener;
    list.SetListener(&listener);
    EXPECT_EQ(list.FindSample(0, true), nullptr);
    for (uint32_t t = 0; t < 9; ++t) Append(list, 100 + t);
    EXPECT_EQ(list.NavFirstFixSample(), list.NavSampleHead());
    NavSample* fix10 = Append(list, 109, true);
    NavSample* fix11 = Append(list, 110, true);
    EXPECT_EQ(list.NavFirstFixSample(), fix10);
    EXPECT_EQ(list.Size(), 11u);
    EXPECT_EQ(list.NavSampleCount(), 11u);

    EXPECT_TRUE(list.DeleteSample(fix10->sequence));
    EXPECT_EQ(list.NavFirstFixSample(), fix11);
    const uint32_t gone = fix11->sequence;
    EXPECT_TRUE(list.DeleteSample(gone));
    EXPECT_EQ(list.NavFirstFixSample(), list.NavSampleHead());
    EXPECT_FALSE(list.DeleteSample(gone));
    EXPECT_EQ(listener.changes, (std::vector<NavSampleChange>{NavSampleChange::Modified, NavSampleChange::Modified}));

    // Sequence numbers are never given twice; clearing starts them again.
    NavSample* next = Append(list, 111);
    EXPECT_EQ(next->sequence, 11u);
    EXPECT_EQ(list.NavSampleTail(), next);
    // The listener hears of the clearing before it starts and once it is done.
    listener.changes.clear();
    list.ClearSamples();
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.NavSampleCount(), 0u);
    EXPECT_EQ(list.NavFirstFixSample(), nullptr);
    EXPECT_EQ(listener.changes, (std::vector<NavSampleChange>{NavSampleChange::Clearing, NavSampleChange::Cleared}));
    EXPECT_EQ(Append(list, 1)->sequence, 0u);
}

TEST(NavSampleList, FindNearest) {
    NavSampleList list;
    for (int i = 0; i < 9; ++i) Append(list, i);
    for (uint32_t seq : {1u, 2u, 4u, 5u, 6u}) list.DeleteSample(seq);
    // Left: 0, 3, 7, 8.
    EXPECT_EQ(list.FindSample(5, true)->sequence, 3u);  // tie: the first one
    EXPECT_EQ(list.FindSample(6, true)->sequence, 7u);
    EXPECT_EQ(list.FindSample(100, true)->sequence, 8u);
    EXPECT_EQ(list.FindSample(5, false), nullptr);
    EXPECT_EQ(list.FindSample(7, false)->sequence, 7u);
}

// The last stretch of time starts at 0 and the ones before it count back; the extremes take
// the times as they are then, whether the recount is the first or a later one.
TEST(NavSampleList, TimeRuleKeepsPacketTimesAndGivesTheSameResultEveryTime) {
    NavSampleList list;
    NavSample* a = Append(list, 1000000);
    NavSample* b = Append(list, 1000000 + 90000);
    NavSample* c = Append(list, 1000000 + 90005);
    for (int run = 0; run < 3; ++run) {
        list.RecalcExtents();
        EXPECT_EQ(list.NavStartSample(), b);
        EXPECT_EQ(a->value(kNavElapsed), -90000);
        EXPECT_EQ(b->value(kNavElapsed), 0);
        EXPECT_EQ(c->value(kNavElapsed), 5);
        EXPECT_EQ(a->value(kNavUtcTime), 1000000);
        EXPECT_EQ(b->value(kNavUtcTime), 1090000);
        EXPECT_EQ(list.NavMinValues().value[kNavElapsed], -90000) << run;
        EXPECT_EQ(list.NavMaxValues().value[kNavElapsed], 5) << run;
    }
    // 80000 s apart stay in one stretch; a live sample folded in alone changes nothing of it.
    NavSampleList near;
    Append(near, 5000);
    NavSample* late = Append(near, 85000);
    near.RecalcExtents();
    EXPECT_EQ(near.NavStartSample(), near.NavSampleHead());
    EXPECT_EQ(late->value(kNavElapsed), 80000);
    NavSample* live = Append(near, 85001);
    near.RecalcExtents(live);
    EXPECT_EQ(live->value(kNavElapsed), 80001);
    EXPECT_EQ(near.NavMaxValues().value[kNavUtcTime], 85001);
}

// Live seconds with logs opened, appended and cleared as the page does it: every row read from
// a file keeps the time rule, so a log shows the times it shows alone; a live second after such
// rows starts no stretch and follows their time base; live seconds alone keep the rule too.
TEST(NavSampleList, LiveSecondsAfterRowsReadFromAFileFollowTheirTimes) {
    enum Kind { Open, AppendFile, Live, Clear };
    struct Step {
        Kind kind;
        std::vector<uint32_t> times;  // of the file's rows or the live seconds
    };
    constexpr uint32_t T = 1720000000, L = 1790000000;  // a log of 2024, live seconds of 2026
    constexpr uint32_t D = 90000;                         // a clock set a day on
    const std::vector<uint32_t> jumping{T, T + 1, T + D, T + D + 1}, plain{T + 10, T + 11};
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<double> times;
        uint32_t start;  // the packet time of the stretch's start
    };
    const double l = double(L) - (T + D);  // a live second after the jumping log
    const Case cases[] = {
        {"live alone", {{Live, {L, L + 1, L + 2}}}, {0, 1, 2}, L},
        {"live with the device's clock set on a day", {{Live, {L, L + 1, L + D, L + D + 1}}}, {-90000, -89999, 0, 1}, L + D},
        {"a jumping log alone", {{Open, jumping}}, {-90000, -89999, 0, 1}, T + D},
        {"opened while live",
         {{Live, {L, L + 1}}, {Open, jumping}, {Live, {L + 2, L + 3}}},
         {-90000, -89999, 0, 1, l + 2, l + 3},
         T + D},
        {"live seconds a day apart after a log", {{Open, plain}, {Live, {L, L + D}}}, {0, 1, double(L) - (T + 10), double(L + D) - (T + 10)}, T + 10},
        {"appended while live",
         {{Live, {L, L + 1}}, {AppendFile, jumping}, {Live, {L + 2}}},
         {l, l + 1, -90000, -89999, 0, 1, l + 2},
         T + D},
        {"appended after a log and live seconds",
         {{Open, plain}, {Live, {L}}, {AppendFile, jumping}, {Live, {L + 1}}},
         {-89990, -89989, l, -90000, -89999, 0, 1, l + 1},
         T + D},
        {"a log of the same day appended while live",
         {{Open, plain}, {Live, {L}}, {AppendFile, {T + 20, T + 21}}, {Live, {L + 1}}},
         {0, 1, double(L) - (T + 10), 10, 11, double(L + 1) - (T + 10)},
         T + 10},
        {"cleared while live", {{Open, jumping}, {Live, {L}}, {Clear, {}}, {Live, {L + 5, L + 6}}}, {0, 1}, L + 5},
    };
    for (const Case& c : cases) {
        NavSampleList list;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Open:
            case AppendFile: {
                NavSampleList read;
                for (uint32_t t : step.times) Append(read, t);
                if (step.kind == Open) list.ClearSamples();
                list.TakeSamples(read);
                if (step.kind == Open) list.RecalcExtents(nullptr);
                else list.RecalcExtentsAfterAppend();
                break;
            }
            case Live:
                for (uint32_t t : step.times) {
                    auto b = EmptyBundle();
                    FillRx(*b, t);
                    list.RecalcExtents(list.AppendLiveBundle(*b));
                }
                break;
            case Clear:
                list.ClearSamples();
                list.RecalcExtents(nullptr);
                break;
            }
        }
        std::vector<double> times;
        for (const NavSample* s = list.NavSampleHead(); s; s = s->next) times.push_back(s->value(kNavElapsed));
        EXPECT_EQ(times, c.times) << c.what;
        ASSERT_NE(list.NavStartSample(), nullptr) << c.what;
        EXPECT_EQ(list.NavStartSample()->BundleTime(), c.start) << c.what;
        EXPECT_EQ(list.NavMinValues().value[kNavElapsed], *std::min_element(times.begin(), times.end())) << c.what;
        EXPECT_EQ(list.NavMaxValues().value[kNavElapsed], *std::max_element(times.begin(), times.end())) << c.what;
        // A whole recount, as a deleted row or a column change asks for, gives the same.
        list.RecalcExtents(nullptr);
        std::vector<double> again;
        for (const NavSample* s = list.NavSampleHead(); s; s = s->next) again.push_back(s->value(kNavElapsed));
        EXPECT_EQ(again, times) << c.what;
    }
}

// A clock that goes back by a day or less keeps one stretch: the relative times follow the
// packet times, below zero where the clock went back before the stretch's start (never the
// difference wrapped as an unsigned 32-bit number). More than a day back starts the last
// stretch there, and so does a stray second years before the flight at the log's end: the
// flight then counts from it. The packet times stay as logged, and a log read whole and one
// folded in second by second give the same.
TEST(NavSampleList, AClockThatGoesBack) {
    constexpr uint32_t T = 1721556901;               // 2024-07-21 10:15:01 UTC
    constexpr uint32_t Stray = T - 776376963;        // 2000-01-14
    struct Case {
        const char* what;
        std::vector<uint32_t> times;
        std::vector<double> elapsed;
        uint32_t start;
    };
    const Case cases[] = {
        {"100 s back after 59 s", {T, T + 59, T - 40, T - 39}, {0, 59, -40, -39}, T},
        {"a day back", {T, T + 59, T + 60 - 86400, T + 61 - 86400}, {0, 59, -86340, -86339}, T},
        {"more than a day back", {T, T + 59, T + 60 - 90000, T + 61 - 90000}, {89940, 89999, 0, 1}, T + 60 - 90000},
        {"a stray second years before, at the end", {T, T + 1, T + 2, Stray}, {776376963, 776376964, 776376965, 0}, Stray},
    };
    for (const Case& c : cases) {
        for (const bool live : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (live ? ", folded in second by second" : ", read whole"));
            NavSampleList list;
            for (uint32_t t : c.times) {
                NavSample* s = Append(list, t);
                if (live) list.RecalcExtents(s);
            }
            if (!live) list.RecalcExtents();
            std::vector<double> elapsed, utc;
            for (const NavSample* s = list.NavSampleHead(); s; s = s->next) {
                elapsed.push_back(s->value(kNavElapsed));
                utc.push_back(s->value(kNavUtcTime));
            }
            EXPECT_EQ(elapsed, c.elapsed);
            EXPECT_EQ(utc, std::vector<double>(c.times.begin(), c.times.end()));
            ASSERT_NE(list.NavStartSample(), nullptr);
            EXPECT_EQ(list.NavStartSample()->BundleTime(), c.start);
            EXPECT_EQ(list.NavMinValues().value[kNavElapsed], *std::min_element(elapsed.begin(), elapsed.end()));
            EXPECT_EQ(list.NavMaxValues().value[kNavElapsed], *std::max_element(elapsed.begin(), elapsed.end()));
        }
    }
}

TEST(NavSampleList, ExtremesLocalMetresAndNormalisedValues) {
    NavSampleList list;
    RecordingListener listener;
    list.SetListener(&listener);
    NavSample* noFix = AppendVoltages(list, 10, {{0, 10.5}});
    NavSample* ref = Append(list, 11, true, 48.0, 9.0, 100);
    // About 30 m north, 40 m east, 20 m higher.
    const double north = 30 / 111119.99988555908;
    const double east = 40 / (111119.99988555908 * std::cos(48.0 * 3.1415927410125732 / 180));
    NavSample* far = AppendVoltages(list, 12, {{7, 11.5}}, true, 120);
    far->SetPosition(9.0 + east, 48.0 + north, 120);  // finer than the packet's 1/60000 degree
    list.RecalcExtents();
    EXPECT_EQ(listener.extents, 1);

    const NavSampleData& mn = list.NavMinValues();
    const NavSampleData& mx = list.NavMaxValues();
    EXPECT_EQ(mn.value[3], 10.5);
    EXPECT_EQ(mx.value[3], 11.5);
    EXPECT_EQ(mn.value[kNavTxSenderOk], 0);   // fixed starting ranges
    EXPECT_EQ(mx.value[kNavTxSenderOk], 1);
    EXPECT_EQ(mn.value[kNavRxBattery], 1);
    EXPECT_EQ(mx.value[kNavRxBattery], 2);
    for (int i = 0; i < kNavValueCount; ++i) {
        EXPECT_FALSE(std::isnan(mn.value[i])) << i;
        EXPECT_FALSE(std::isnan(mx.value[i])) << i;
    }
    EXPECT_NEAR(far->value(kNavNorth), 30, 1e-6);
    EXPECT_NEAR(far->value(kNavEast), 40, 1e-6);
    EXPECT_NEAR(far->value(kNavDistance), std::sqrt(40.0 * 40 + 30 * 30 + 20 * 20), 1e-6);
    EXPECT_EQ(ref->value(kNavDistance), 0);
    EXPECT_TRUE(std::isnan(noFix->value(kNavDistance)));
    EXPECT_NEAR(mx.value[kNavDistance], 53.85, 0.01);
    EXPECT_EQ(mn.value[kNavDistance], 0);

    // Possible ranges; normalised values over the list's range (at least 1).
    EXPECT_EQ(list.NavPossibleMinValues().value[3], 0);
    EXPECT_EQ(list.NavPossibleMaxValues().value[3], 12);
    EXPECT_EQ(list.NavPossibleMinValues().value[40], -200);
    EXPECT_EQ(list.NavPossibleMinValues().value[kNavSpeed], 0);
    EXPECT_EQ(list.NavPossibleMaxValues().value[kNavSpeed], mx.value[kNavSpeed]);
    EXPECT_FLOAT_EQ(far->normalised.Get(kNavGpsAltitude), 1.0f);
    EXPECT_FLOAT_EQ(ref->normalised.Get(kNavGpsAltitude), 0.0f);
    EXPECT_FLOAT_EQ(far->normalised.Get(kNavSpeed), 0.0f);  // equal extremes: range 1
    list.SetColourValueIndex(kNavGpsAltitude);
    const NavColour red = list.SampleColour(*far);
    EXPECT_EQ(red.r, 1.0f);
    EXPECT_EQ(red.g, 0.0f);
    list.SetColourValueIndex(107);
    EXPECT_EQ(list.NavColourValueIndex(), 0);
}

TEST(NavSampleList, ExtremesOfAClearedListDoNotLinger) {
    NavSampleList list;
    Append(list, 1, true, 10, 10, 3000);
    list.RecalcExtents();
    EXPECT_EQ(list.NavMaxValues().value[kNavGpsAltitude], 3000);
    list.ClearSamples();
    NavSample* live = Append(list, 2, true, 10, 10, 50);
    list.RecalcExtents(live);
    EXPECT_EQ(list.NavMaxValues().value[kNavGpsAltitude], 50);
}

TEST(NavSampleList, FormatValueAt) {
    NavSampleList list;
    const NavValueText texts = TestTexts();
    double value = 0;
    std::string text;
    EXPECT_EQ(list.FormatValueAt(3, list.NavMinValues(), &value, &text, texts), 0);
    NavSample* s = AppendVoltages(list, 1, {{2, 10}, {3, 20}});
    NavSample* n = Append(list, 2);
    list.RecalcExtents();

    int32_t offset = 120;
    EXPECT_EQ(list.FormatValueAt(3, s, offset, true, value), 1);
    EXPECT_DOUBLE_EQ(value, 14);
    EXPECT_EQ(offset, 150);
    offset = 160;  // between slot 3 (20) and slot 4 (absent)
    EXPECT_EQ(list.FormatValueAt(3, s, offset, false, value), 2);
    EXPECT_EQ(offset, 160);
    offset = 100;  // exactly on slot 2
    EXPECT_EQ(list.FormatValueAt(3, s, offset, false, value), 1);
    EXPECT_EQ(value, 10);
    // A value without sub-samples is interpolated towards the next second.
    s->SetValue(12, 10);
    n->SetValue(12, 30);
    offset = 250;
    EXPECT_EQ(list.FormatValueAt(12, s, offset, false, value), 1);
    EXPECT_DOUBLE_EQ(value, 15);
    EXPECT_EQ(list.FormatValueAt(12, nullptr, offset, false, value), 0);

    // From an extremes record: the format phrase with the value.
    EXPECT_EQ(list.FormatValueAt(3, list.NavMaxValues(), &value, &text, texts), 1);
    EXPECT_EQ(text, "20.00 V");
    EXPECT_EQ(list.FormatValueAt(kNavUtcTime, list.NavMaxValues(), &value, &text, texts), 1);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(text, "");
}

TEST(NavSampleList, MinMaxInWindow) {
    NavSampleList list;
    NavSample* s[3];
    for (int i = 0; i < 3; ++i) {
        auto b = EmptyBundle();
        FillRx(*b, 1 + i);
        FillTx(*b, 1 + i);
        for (int k = 0; k < 20; ++k) PutU16LE(b->TxPacket + 502 + 2 * k, static_cast<uint16_t>(10000 * i + 100 * k));
        if (i == 1) PutCurrent(b->RxPacket + 1755, 700, 400);
        s[i] = list.AppendBundle(*b);
    }
    s[2]->SetValue(12, 33);
    double mn[kNavValueCount], mx[kNavValueCount];
    list.GetMinMaxInWindow(1500, 2500, mn, mx);
    EXPECT_DOUBLE_EQ(mn[3], 11.0);  // sample 1, slots 10..19
    EXPECT_DOUBLE_EQ(mx[3], 20.9);  // sample 2, slots 0..9
    EXPECT_EQ(mn[21], 4);
    EXPECT_EQ(mx[21], 4);
    EXPECT_EQ(mn[12], 33);
    EXPECT_EQ(mn[2], 0);  // present in no sample of the window
    EXPECT_EQ(mx[2], 0);

    mn[3] = 1234;
    list.GetMinMaxInWindow(5000, 6000, mn, mx);  // starts past the list
    EXPECT_EQ(mn[3], 1234);
    list.GetMinMaxInWindow(-500, 40, mn, mx);
    EXPECT_EQ(mn[3], 0);
    EXPECT_EQ(mx[3], 0);
}

TEST(NavSampleList, SymmetricAndGroupedRanges) {
    double mn[kNavValueCount], mx[kNavValueCount];
    uint8_t shown[kNavValueCount] = {};
    for (int i = 0; i < kNavValueCount; ++i) mn[i] = mx[i] = kNaN;
    mn[23] = -10, mx[23] = 30;   // channel 1
    mn[24] = kNaN, mx[24] = -5;  // channel 2: min takes max
    mn[76] = -1, mx[76] = 500;   // GPS altitude: not symmetric
    mn[71] = 20, mx[71] = -20;   // tie goes to |max|
    mn[26] = 0, mx[26] = 0;      // channel 4: no minus before the zero
    NavSampleList::MakeSymmetricRanges(mn, mx);
    EXPECT_EQ(mn[26], 0);
    EXPECT_FALSE(std::signbit(mn[26]));
    EXPECT_EQ(mn[23], -30);
    EXPECT_EQ(mx[23], 30);
    EXPECT_EQ(mn[24], -5);
    EXPECT_EQ(mx[24], 5);
    EXPECT_EQ(mn[76], -1);
    EXPECT_EQ(mn[71], -20);
    EXPECT_TRUE(std::isnan(mn[25]));

    // Group 3, voltages: transmitter, battery 1 and MUX supply; battery 2 is not shown.
    mn[3] = 7, mx[3] = 8;
    mn[14] = 4, mx[14] = 5;
    mn[15] = 0, mx[15] = 100;
    mn[88] = 11, mx[88] = 12;
    shown[3] = shown[14] = shown[88] = 1;
    NavSampleList::MergeUnitGroupRanges(mn, mx, shown);
    for (int i : {3, 14, 88}) {
        EXPECT_EQ(mn[i], 4) << i;
        EXPECT_EQ(mx[i], 12) << i;
    }
    EXPECT_EQ(mn[15], 0);
    EXPECT_EQ(mx[15], 100);
}

// A log of count seconds from t0: voltages and positions that grow with shift, a fix from the
// second fixFrom on.
void AppendLog(NavSampleList& list, uint32_t t0, int count, double shift, int fixFrom) {
    for (int i = 0; i < count; ++i) {
        auto b = EmptyBundle();
        FillRx(*b, t0 + static_cast<uint32_t>(i));
        FillTx(*b, t0 + static_cast<uint32_t>(i));
        if (i >= fixFrom) SetRxPosition(*b, 48.0 + 0.001 * (i + shift), 9.0 - 0.002 * i, 100 + shift + i, 10 + i, i);
        for (int k = 0; k < 20; k += 3)
            PutU16LE(b->TxPacket + 502 + 2 * k, static_cast<uint16_t>(7000 + 10 * shift + 37 * i + k));
        b->RxPacket[27] = static_cast<uint8_t>(40 + shift / 4 + i % 7);
        list.AppendBundle(*b);
    }
}

bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// After an append, the recount that walks only the new samples leaves every extreme and every
// sample exactly as a whole recount does: when it may take that way, and when a day's jump, a
// list without a fix or a deleted sample send it the whole way.
TEST(NavSampleList, ARecountAfterAnAppendIsAWholeRecount) {
    struct Case {
        const char* what;
        uint32_t secondStart, thirdStart;  // two appends, of 50 and 10 seconds
        int firstFixFrom, secondFixFrom;
        bool deleteOne;
        bool liveAfterFirst = false;  // live seconds two days on after the first log
    };
    const Case cases[] = {
        {"later and wider", 1000100, 1000160, 0, 0, false},
        {"earlier, overlapping", 999990, 1000050, 3, 0, false},
        {"earlier and longer, then short", 999900, 999800, 0, 0, false},
        {"a day later", 1000000 + 90000, 1000000 + 90060, 0, 0, false},
        {"no fix before", 1000100, 1000160, 100, 2, false},
        {"a sample deleted", 1000100, 1000160, 0, 0, true},
        {"live seconds two days on before the appends", 1000100, 1000160, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        NavSampleList lists[2];
        for (int l = 0; l < 2; ++l) {
            AppendLog(lists[l], 1000000, 40, 0, c.firstFixFrom);
            for (uint32_t k = 0; c.liveAfterFirst && k < 5; ++k) {
                auto b = EmptyBundle();
                FillRx(*b, 1000000 + 2 * 86400 + k);
                lists[l].RecalcExtents(lists[l].AppendLiveBundle(*b));
            }
            lists[l].RecalcExtents();
            if (c.deleteOne) lists[l].DeleteSample(7);
            // A second append on top of the first one.
            for (const auto& [start, count, shift] : {std::tuple{c.secondStart, 50, 25.0}, std::tuple{c.thirdStart, 10, -30.0}}) {
                NavSampleList read;
                AppendLog(read, start, count, shift, c.secondFixFrom);
                lists[l].TakeSamples(read);
                if (l == 0) lists[l].RecalcExtentsAfterAppend();
                else lists[l].RecalcExtents(nullptr);
            }
        }
        const NavSampleList& a = lists[0];
        const NavSampleList& b = lists[1];
        EXPECT_TRUE(SameBits(&a.NavMinValues(), &b.NavMinValues(), sizeof(NavSampleData))) << c.what;
        EXPECT_TRUE(SameBits(&a.NavMaxValues(), &b.NavMaxValues(), sizeof(NavSampleData))) << c.what;
        EXPECT_TRUE(SameBits(&a.NavPossibleMinValues(), &b.NavPossibleMinValues(), sizeof(NavSampleData))) << c.what;
        EXPECT_TRUE(SameBits(&a.NavPossibleMaxValues(), &b.NavPossibleMaxValues(), sizeof(NavSampleData))) << c.what;
        EXPECT_EQ(a.NavStartSample()->sequence, b.NavStartSample()->sequence) << c.what;
        ASSERT_EQ(a.Size(), b.Size());
        for (const NavSample *x = a.NavSampleHead(), *y = b.NavSampleHead(); x && y; x = x->next, y = y->next) {
            EXPECT_TRUE(SameBits(&x->Values(), &y->Values(), sizeof(NavSampleData))) << c.what << " " << x->sequence;
            EXPECT_TRUE(SameBits(&x->normalised, &y->normalised, sizeof(NavNormValues))) << c.what << " " << x->sequence;
        }
    }
}

// Rows of a log or of live seconds: row i at t0 + i (and jump more from row jumpAt on), a fix
// from row fixFrom on moving away with shift, the transmitter's voltages from row txFrom on.
struct Rows {
    uint32_t t0;
    int count;
    int fixFrom = 0;
    int txFrom = 0;
    double shift = 0;
    int jumpAt = 1 << 30;
    int64_t jump = 0;
};

std::unique_ptr<PacketBundle> RowBundle(const Rows& r, int i) {
    const uint32_t t = static_cast<uint32_t>(r.t0 + i + (i >= r.jumpAt ? r.jump : 0));
    auto b = EmptyBundle();
    FillRx(*b, t);
    if (i >= r.txFrom) {
        FillTx(*b, t);
        for (int k = 0; k < 20; k += 3)
            PutU16LE(b->TxPacket + 502 + 2 * k, static_cast<uint16_t>(7000 + 10 * r.shift + 37 * i + k));
    }
    if (i >= r.fixFrom)
        SetRxPosition(*b, 48.0 + 0.001 * (i + r.shift), 9.0 - 0.002 * i, 100 + r.shift + i, 10 + i, i);
    b->RxPacket[27] = static_cast<uint8_t>(40 + r.shift / 4 + i % 7);
    return b;
}

void ExpectSameAsWhole(const NavSampleList& a, const NavSampleList& b) {
    EXPECT_TRUE(SameBits(&a.NavMinValues(), &b.NavMinValues(), sizeof(NavSampleData)));
    EXPECT_TRUE(SameBits(&a.NavMaxValues(), &b.NavMaxValues(), sizeof(NavSampleData)));
    EXPECT_TRUE(SameBits(&a.NavPossibleMinValues(), &b.NavPossibleMinValues(), sizeof(NavSampleData)));
    EXPECT_TRUE(SameBits(&a.NavPossibleMaxValues(), &b.NavPossibleMaxValues(), sizeof(NavSampleData)));
    ASSERT_NE(a.NavStartSample(), nullptr);
    ASSERT_NE(b.NavStartSample(), nullptr);
    EXPECT_EQ(a.NavStartSample()->sequence, b.NavStartSample()->sequence);
    ASSERT_EQ(a.Size(), b.Size());
    for (const NavSample *x = a.NavSampleHead(), *y = b.NavSampleHead(); x && y; x = x->next, y = y->next)
        EXPECT_TRUE(SameBits(&x->Values(), &y->Values(), sizeof(NavSampleData))) << "sample " << x->sequence;
}

// Live rows recounted one at a time, as the page appends them, leave every extreme, every
// sample's relative time, metres and distance and every normalised value as a whole recount
// after each row does: also where a row starts a stretch of time, brings the first fix, moves
// the extremes or brings a value no row had before, and after logs read, appended or cleared.
TEST(NavSampleList, ALiveRowRecountIsAWholeRecount) {
    enum Kind { Open, AppendFile, Live, DeleteRow, Clear };
    struct Step {
        Kind kind;
        Rows rows{0, 0};
    };
    constexpr uint32_t T = 1720000000, L = 1790000000;  // a log of 2024, live seconds of 2026
    constexpr int64_t D = 90000;                          // more than a day
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"live rows alone, a fix throughout", {{Live, {L, 30}}}},
        {"a first fix late", {{Live, {L, 30, 12}}}},
        {"no fix at all", {{Live, {L, 20, 1000}}}},
        {"a fix lost and found again", {{Live, {L, 6}}, {Live, {L + 6, 6, 1000}}, {Live, {L + 12, 6, 0, 0, 5}}}},
        {"the transmitter's values first in a later row", {{Live, {L, 20, 0, 9}}}},
        {"a stretch starts a day on, another more than a day back",
         {{Live, {L, 10, 0, 0, 0, 4, D}}, {Live, {L + 20, 10, 0, 0, 3, 5, -3 * D}}}},
        {"rows after a file of another day", {{Open, {T, 40, 3}}, {Live, {L, 25, 0, 0, 30, 10, D}}}},
        {"rows after a file that jumps a day", {{Open, {T, 40, 0, 0, 0, 20, D}}, {Live, {L, 10, 0, 0, -40}}}},
        {"a log appended while live",
         {{Live, {L, 10}}, {AppendFile, {T, 40, 0, 0, 20}}, {Live, {L + 10, 10, 0, 0, -25}}}},
        {"a row deleted between live rows", {{Live, {L, 10}}, {DeleteRow}, {Live, {L + 10, 10, 0, 0, 15}}}},
        {"cleared while live", {{Open, {T, 20}}, {Live, {L, 5}}, {Clear}, {Live, {L + 5, 10, 4}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // a recounts as the page does; b recounts whole after every step.
        NavSampleList a, b;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Open:
            case AppendFile:
                for (NavSampleList* list : {&a, &b}) {
                    NavSampleList read;
                    for (int i = 0; i < step.rows.count; ++i) read.AppendBundle(*RowBundle(step.rows, i));
                    if (step.kind == Open) list->ClearSamples();
                    list->TakeSamples(read);
                    if (step.kind == AppendFile && list == &a) list->RecalcExtentsAfterAppend();
                    else list->RecalcExtents(nullptr);
                }
                break;
            case Live:
                for (int i = 0; i < step.rows.count; ++i) {
                    SCOPED_TRACE(testing::Message() << "live row " << i);
                    const auto bundle = RowBundle(step.rows, i);
                    a.RecalcExtents(a.AppendLiveBundle(*bundle));
                    b.AppendLiveBundle(*bundle);
                    b.RecalcExtents(nullptr);
                    ExpectSameAsWhole(a, b);
                }
                break;
            case DeleteRow:
                for (NavSampleList* list : {&a, &b}) {
                    list->DeleteSample(list->NavSampleHead()->next->sequence);
                    list->RecalcExtents(nullptr);
                }
                break;
            case Clear:
                for (NavSampleList* list : {&a, &b}) {
                    list->ClearSamples();
                    list->RecalcExtents(nullptr);
                }
                break;
            }
        }
        // The colours read through the list come from the ranges as they are now, the relative
        // times' among them, which every live row moved.
        for (const int colour : {int(kNavElapsed), 3, int(kNavDistance)}) {
            a.SetColourValueIndex(colour);
            b.SetColourValueIndex(colour);
            for (const NavSample *x = a.NavSampleHead(), *y = b.NavSampleHead(); x && y; x = x->next, y = y->next) {
                const NavColour cx = a.SampleColour(*x), cy = b.SampleColour(*y);
                EXPECT_TRUE(SameBits(&cx, &cy, sizeof cx)) << "value " << colour << ", sample " << x->sequence;
            }
        }
        a.SettleNormalised();
        for (const NavSample *x = a.NavSampleHead(), *y = b.NavSampleHead(); x && y; x = x->next, y = y->next)
            EXPECT_TRUE(SameBits(&x->normalised, &y->normalised, sizeof(NavNormValues))) << "sample " << x->sequence;
    }
}

TEST(NavSampleList, MetresFromLatLon) {
    double east = 0, north = 0;
    MetresFromLatLon(10.001, 60.002, 10.0, 60.0, east, north);
    EXPECT_NEAR(north, 0.002 * 111119.99988555908, 1e-6);
    EXPECT_NEAR(east, 0.001 * 111119.99988555908 * 0.5, 1e-3);
}

}  // namespace
