// The platform stand-ins that need no display: placement record, profile, instance lock,
// file filters, column widths.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/columnwidth.h"
#include "platform/dialogtypes.h"
#include "platform/instancelock.h"
#include "platform/profile.h"
#include "platform/windowplacement.h"

// ToBytes lays out eleven 32-bit little-endian values, 44 bytes, with the length first, the show
// command third and bottom last; FromBytes rejects every buffer whose size is not exactly 44.
TEST(WindowPlacement, ElevenLittleEndianValuesAndOnlyExactly44Bytes) {
    WindowPlacement p;
    p.showCmd = SW_SHOWMAXIMIZED;
    p.left = 10;
    p.top = -20;
    p.right = 810;
    p.bottom = 0x01020304;
    const auto bytes = p.ToBytes();
    EXPECT_EQ(bytes[0], 44);   // length first
    EXPECT_EQ(bytes[8], 3);    // show command third
    EXPECT_EQ(bytes[40], 4);   // bottom last, low byte first
    EXPECT_EQ(bytes[43], 1);
    // Top is stored at offset 32, and -20 in two's complement has 0xEC as its low byte.
    EXPECT_EQ(bytes[32], 0xEC);  // -20
    ASSERT_TRUE(WindowPlacement::FromBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(*WindowPlacement::FromBytes(bytes.data(), bytes.size()), p);
    // One byte short or long fails like an empty buffer, so a blob of another layout is never
    // half-read.
    for (size_t size : {0, 43, 45}) {
        std::vector<uint8_t> other(size, 0);
        EXPECT_FALSE(WindowPlacement::FromBytes(other.data(), other.size())) << size;
    }
}

// A stored frame lying on a current screen is used as is; otherwise it is moved, and shrunk if
// larger, onto the screen holding most of it. An empty, inside-out or impossibly wide frame, or no
// screen at all, gives nothing.
TEST(WindowPlacement, UsedOnlyWhereItFitsTheScreensThereAreNow) {
    const PlacementRect primary{0, 0, 1920, 1040}, right{1920, 0, 3200, 1024}, small{0, 0, 1024, 700};
    using Screens = std::vector<PlacementRect>;
    struct Case {
        const char* what;
        PlacementRect stored;
        Screens screens;
        std::optional<PlacementRect> used;  // none: the stored frame is ignored
    };
    // Partly off the bottom: the frame is 600 high and ends at 1200, 160 below the primary's 1040,
    // so it moves up to 440..1040 keeping its size; mostly on the second screen, 680 of its 800
    // width lies right of 1920, so it moves to start there.
    const Case cases[] = {
        {"on the primary", {100, 120, 900, 720}, {primary, right}, PlacementRect{100, 120, 900, 720}},
        {"on the second screen", {2000, 10, 3000, 900}, {primary, right}, PlacementRect{2000, 10, 3000, 900}},
        {"edges of 100,000 and 16,777,215", {100000, 100000, 16777215, 16777215}, {primary, right},
         PlacementRect{0, 0, 1920, 1040}},
        {"its monitor unplugged", {2000, 10, 3000, 900}, {primary}, PlacementRect{920, 10, 1920, 900}},
        {"from a larger screen", {50, 40, 1850, 1000}, {small}, PlacementRect{0, 0, 1024, 700}},
        {"partly off the bottom", {100, 600, 900, 1200}, {primary}, PlacementRect{100, 440, 900, 1040}},
        {"mostly on the second screen", {1800, 100, 2600, 700}, {primary, right}, PlacementRect{1920, 100, 2720, 700}},
        {"above every screen", {-500, -3000, 300, -2400}, {primary, right}, PlacementRect{0, 0, 800, 600}},
        {"empty", {100, 100, 100, 600}, {primary}, std::nullopt},
        {"inside out", {900, 120, 100, 720}, {primary}, std::nullopt},
        {"beyond any window", {INT32_MIN, 0, INT32_MAX, 600}, {primary}, std::nullopt},
        {"no screen", {100, 120, 900, 720}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowPlacement p;
        // Only the edges are set; showCmd and flags keep their defaults for these cases.
        p.left = c.stored.left, p.top = c.stored.top, p.right = c.stored.right, p.bottom = c.stored.bottom;
        const std::optional<FittedPlacement> fitted = FitPlacement(p, c.screens);
        // Compares presence first so a missing frame is not dereferenced below.
        ASSERT_EQ(fitted.has_value(), c.used.has_value());
        if (fitted) {
            EXPECT_EQ(fitted->frame, *c.used);
        }
    }

    // The window's minimum size holds even where the screen is smaller.
    WindowPlacement p;
    p.left = 50, p.top = 40, p.right = 1850, p.bottom = 1000;
    // With a minimum of 750 by 750, the 1024 by 700 screen gives a frame 750 high; the width of
    // 1024 already exceeds the minimum and stays.
    EXPECT_EQ(FitPlacement(p, {small}, 750, 750)->frame, (PlacementRect{0, 0, 1024, 750}));

    // Maximised when it was, also when closed minimised from maximised; never minimised.
    const std::array<std::array<int32_t, 3>, 4> states{{{SW_SHOWNORMAL, 0, 0},
                                                        {SW_SHOWMAXIMIZED, 0, 1},
                                                        {SW_SHOWMINIMIZED, 0, 0},
                                                        {SW_SHOWMINIMIZED, WPF_RESTORETOMAXIMIZED, 1}}};
    // An 800 by 600 frame fits the primary unchanged, so only the maximized flag varies between
    // the states.
    p.right = 800, p.bottom = 600;
    // A minimised window comes back maximised only with WPF_RESTORETOMAXIMIZED set; the third
    // column holds the expected flag as 0 or 1.
    for (const auto& [show, flags, maximized] : states) {
        p.showCmd = show, p.flags = flags;
        EXPECT_EQ(FitPlacement(p, {primary})->maximized, maximized != 0) << show << " " << flags;
    }
}

TEST(MemoryProfile, ValuesByTypeWithDefaults) {
    MemoryProfile profile;
    EXPECT_EQ(profile.GetProfileInt("Setup", "Language", 1), 1);
    EXPECT_EQ(profile.GetProfileString("Setup", "ConfigPath", "/home"), "/home");
    std::vector<uint8_t> bytes{9};
    // A missing binary value returns false and empties the vector, which starts with one element
    // so that the clearing is seen.
    EXPECT_FALSE(profile.GetProfileBinary("Setup", "WindowPos", bytes));
    EXPECT_TRUE(bytes.empty());

    profile.WriteProfileInt("Setup", "ActiveMainTab", -1);
    profile.WriteProfileString("Setup", "ConfigPath", "/models");
    const uint8_t raw[] = {0, 1, 0, 255};
    profile.WriteProfileBinary("Setup", "WindowPos", raw, sizeof raw);
    EXPECT_EQ(profile.GetProfileInt("Setup", "ActiveMainTab", 0), -1);
    EXPECT_EQ(profile.GetProfileInt("Other", "ActiveMainTab", 5), 5);  // sections are apart
    EXPECT_EQ(profile.GetProfileInt("Setup", "ConfigPath", 7), 7);    // text is no number
    EXPECT_EQ(profile.GetProfileString("Setup", "ConfigPath", ""), "/models");
    ASSERT_TRUE(profile.GetProfileBinary("Setup", "WindowPos", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 1, 0, 255}));
}

// A forked child takes the lock and holds it while the parent tries. Two pipes order the steps:
// the child reports its result, then blocks until the parent has made its attempt. The lock name
// carries the parent's pid so that concurrent runs use different files.
TEST(SingleInstanceLock, HeldUntilTheOwningProcessEnds) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vorlanta_lock_" + std::to_string(::getpid()))).string();
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstanceLock lock;
        // The child answers y or n through the pipe, since its expectations would not reach the
        // parent's test result.
        char c = lock.Acquire(path) == SingleInstanceLock::Result::Acquired ? 'y' : 'n';
        (void)!::write(toParent[1], &c, 1);
        (void)!::read(toChild[0], &c, 1);
        ::_exit(0);  // no release: the kernel drops the lock
    }
    char c = 0;
    // Waiting for the child's byte keeps the parent's attempt from racing the child's.
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    SingleInstanceLock second;
    // While another process holds it, the result is HeldElsewhere, distinct from Unavailable.
    EXPECT_EQ(second.Acquire(path), SingleInstanceLock::Result::HeldElsewhere);
    (void)!::write(toChild[1], &c, 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child has exited without releasing, and the same object that was refused now acquires,
    // so the hold ends with the owning process.
    EXPECT_EQ(second.Acquire(path), SingleInstanceLock::Result::Acquired);
    // A path whose folder does not exist gives Unavailable rather than HeldElsewhere.
    EXPECT_EQ(SingleInstanceLock().Acquire("/nonexistent-folder/vorlanta.lock"),
              SingleInstanceLock::Result::Unavailable);
    second.Release();
    std::filesystem::remove(path);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
}

// A Windows filter is description and pattern pairs separated by '|'; the dialog form joins one
// entry per pair with ";;", putting the patterns, split on ';' and joined by spaces, in
// parentheses in place of any the description carried. "*.*" becomes "*", and a pair with an empty
// description or no patterns gives nothing.
TEST(FileFilter, WindowsFilterToDialogFilter) {
    struct Case {
        const char* windows;
        const char* dialog;
    };
    const Case cases[] = {
        {"Models (*.kst)|*.kst||", "Models (*.kst)"},
        {"Models (*.kst)|*.kst|All files (*.*)|*.*||", "Models (*.kst);;All files (*)"},
        {"Logs|*.nav;*.gpx||", "Logs (*.nav *.gpx)"},
        {"Pictures (*.jpg)|*.jpg; *.bmp|", "Pictures (*.jpg *.bmp)"},  // patterns win over the text
        {"|*.kst||", ""},
        {"No patterns||", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FileDialogFilter(c.windows), c.dialog) << c.windows;
}

// The chosen pair, counted from zero, supplies its pattern's extension only when the last path
// component has no dot; a negative index or a "*.*" pattern gives the default extension, and a
// path ending in a slash stays as typed.
TEST(FileFilter, ASavedNameWithoutExtensionTakesTheChosenFilters) {
    const std::string store = "IGC|*.igc|Navigation|*.nav|KML|*.kml||";
    const std::string models = "Models (*.kst)|*.kst|All files|*.*||";
    struct Case {
        const char* typed;
        const std::string& filter;
        int chosen;
        const char* saved;
    };
    // For "/t/flight" with 2 chosen, the third pair KML|*.kml supplies ".kml"; a dot in a folder
    // name does not count as an extension.
    const Case cases[] = {
        {"/t/flight", store, 2, "/t/flight.kml"},
        {"/t/flight", store, 0, "/t/flight.igc"},
        {"/t/flight.", store, 2, "/t/flight."},  // a dot anywhere: as typed, as the dialog takes it
        {"/t/flight.gpx", store, 2, "/t/flight.gpx"},  // the typed extension wins
        {"/t/my.logs/flight", store, 1, "/t/my.logs/flight.nav"},
        {"/t/v1.2", store, 1, "/t/v1.2"},
        {"/t/m", models, 1, "/t/m.def"},   // "*.*" names no extension: the default
        {"/t/m", models, -1, "/t/m.def"},  // no filter known
        {"/t/", models, 0, "/t/"},
    };
    for (const Case& c : cases) EXPECT_EQ(SavePathForFilter(c.typed, c.filter, c.chosen, "def"), c.saved) << c.typed;
}

// Columns in a list's room: the others as wide as their texts, the names' column what they
// leave (never below its least), room to spare back to the preferred widths from the left.
TEST(ColumnWidths, NamesTakeWhatTheOthersLeave) {
    struct Case {
        const char* name;
        std::vector<int> needed, preferred;
        int room;
        std::vector<int> widths;
    } cases[] = {
        {"all whole, the rest to the preferred", {100, 50, 40}, {80, 70, 60}, 300, {100, 70, 60}},
        {"all whole, preferred narrower", {100, 50, 40}, {10, 10, 10}, 300, {100, 50, 40}},
        {"names cut to the room left", {200, 50, 40}, {60, 120, 100}, 250, {160, 50, 40}},
        {"names never below their least", {200, 50, 40}, {60, 120, 100}, 120, {60, 50, 40}},
        {"a short name needs less than the least", {30, 50, 40}, {60, 120, 100}, 100, {30, 50, 40}},
        {"one column", {200}, {60}, 150, {150}},
    };
    // With the other columns needing 50 and 40, room 250 leaves the names 160; room 120 leaves 30,
    // raised to the least of 60; a 30-wide name keeps 30, needing no more. With room 300 the spare
    // 110 first widens the second column from 50 to 70, then the third from 40 to 60.
    for (const Case& c : cases) EXPECT_EQ(FitColumnWidths(c.needed, c.preferred, c.room, 0, 60), c.widths) << c.name;
}
