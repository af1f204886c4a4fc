// A navigation log (100 minutes unless told): written with the writer, read back into the sample list and
// exported in every format. Each step prints its time and the peak resident memory while it
// ran, beside the floors of the same run: reading the file's bytes once, the CRC-16 over them
// through one reused buffer (a figure only), and the load's floor: a load keeps its data and
// decodes it, so it must at least take the memory it keeps, read every byte into it and look
// at each once more there, and that is what its time is held to. Floor and load take turns, a
// pass of one just after the other, on a heap that keeps what a pass lets go of, and the least
// pass of each side counts; each append is compared with the load just before it. The checks
// compare the process's CPU time, which other work on the machine stretches far less than the
// wall time.
// The GPX export is read back in turns with its floor (the least a GPX reader does with the
// same file), and once for the memory its track holds; then a long GPX track (a phone's long
// day) is read for the peak memory of its load; then GPX files of deep nesting and many
// attributes, each in turns with the same floor on the same file. The memory limits follow the
// sizes that are run. Last, a live row's recount on a ten-hour list is compared with the same
// on a one-hour list (these two lengths whatever the log's): it must not grow with the log.
// The exit status is non-zero when a check is past its limit, and the checks past theirs are
// named at the end.
//
//   bench_nav [seconds] [folder] [MB]     (default 6000 seconds, the size the time limits were
//                                          set for; the temporary folder; a GPX track of 100 MB,
//                                          0 leaves the long track out)
#include <malloc.h>
#include <pugixml.hpp>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/lang.h"
#include "nav/navexport.h"
#include "nav/navfile.h"
#include "nav/navio.h"
#include "nav/navsamplelist.h"
#include "nav/navtestutil.h"
#include "benchchecks.h"
#include "navbenchlog.h"
#include "navgpxshapes.h"
#include "platform/bytes.h"
#include "procmemory.h"
#include "setup/crc16.h"

namespace {

// Turns of the load's floor and the load; the least pass of each side counts. A turn passes
// the floor and loads kLoadRepeats times, one after the other, so that both sides meet the
// same moments of the machine; the median turn is printed beside.
constexpr int kLoadRuns = 31;
constexpr int kLoadRepeats = 3;
// Turns of the GPX floor and the GPX load; the least pass of each side counts. A turn passes
// the floor, then loads, kGpxRepeats times over: both sides meet the same moments of the
// machine.
constexpr int kGpxRuns = 15;
constexpr int kGpxRepeats = 3;
// Turns of the GPX floor and the load of a shape; the median of the turns' ratios counts. A load
// takes a few thousandths of a second of CPU time, so a turn passes the floor, then loads the
// shape, kShapeRepeats times over.
constexpr int kShapeRuns = 15;
constexpr int kShapeRepeats = 5;
// Load-then-append pairs; the median pair counts.
constexpr int kAppendPairs = 21;
// Live rows recounted on a ten-hour list and on a one-hour list, in turns of a pass on each;
// the least pass of each side counts. A row takes about a microsecond: a pass of 100 is long
// beside the clock's reads, and many turns let a moment of other load miss some of them.
constexpr uint32_t kLongLiveList = 36000;
constexpr uint32_t kShortLiveList = 3600;
constexpr int kLiveRowTurns = 41;
constexpr int kLiveRowsPerPass = 100;

struct Step {
    std::string name;
    double seconds;
    long baseKb, peakKb;
    double cpuSeconds;  // of this process: less moved by other work on a shared machine
};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::vector<Step> g_steps;

// The parse options of the GPX reader.
constexpr unsigned kGpxParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_embed_pcdata;

void WriteText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::string ReadFile(const std::string& path) {
    std::string text(std::filesystem::file_size(path), '\0');
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const size_t got = f ? std::fread(text.data(), 1, text.size(), f) : 0;
    if (f) std::fclose(f);
    text.resize(got);
    return text;
}

void Measure(const std::string& name, const std::function<void()>& work) {
    ResetPeak();
    const long base = StatusKb("VmRSS");
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_steps.push_back({name, seconds, base, StatusKb("VmHWM"), CpuSeconds() - cpuStart});
    std::printf("%-28s %8.3f s (cpu %.3f s)   peak %8.1f MB   (%.1f MB above the start of the step)\n", name.c_str(),
                seconds, g_steps.back().cpuSeconds, g_steps.back().peakKb / 1024.0, (g_steps.back().peakKb - base) / 1024.0);
    std::fflush(stdout);
}

// One turn of a floor and a load: the floor's pass, then a load of path (the measured work,
// slowed with VORLANTA_BENCH_SLOWDOWN), repeats times over; the CPU seconds of each, a pass.
struct Turn {
    double floorCpu = 0, loadCpu = 0;
    double floorBest = 0, loadBest = 0;  // the least pass of each
};

Turn FloorThenLoad(const std::function<void(NavSampleList&)>& floorPass, const std::string& path, const char* format,
                   int repeats) {
    Turn turn;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        NavSampleList floorSamples;  // let go of after the floor's time, as the load's are
        double start = CpuSeconds();
        floorPass(floorSamples);
        const double floorCpu = CpuSeconds() - start;
        turn.floorCpu += floorCpu;
        turn.floorBest = repeat == 0 ? floorCpu : std::min(turn.floorBest, floorCpu);
        auto header = std::make_unique<NavLogHeader>();
        NavSampleList samples;
        start = CpuSeconds();
        SlowedWork([&] {
            if (header->LoadFile(path, format, false, samples, {}).status != NavFileStatus::Ok)
                std::printf("%s load failed\n", format);
        });
        const double loadCpu = CpuSeconds() - start;
        turn.loadCpu += loadCpu;
        turn.loadBest = repeat == 0 ? loadCpu : std::min(turn.loadBest, loadCpu);
    }
    turn.floorCpu /= repeats;
    turn.loadCpu /= repeats;
    return turn;
}

// While it lives, memory let go of stays with the process's heap instead of going back to the
// kernel, and is handed out again from there.
struct HeldHeap {
    HeldHeap() { mallopt(M_TRIM_THRESHOLD, 1 << 30); }
    ~HeldHeap() {
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
        malloc_trim(0);
    }
    HeldHeap(const HeldHeap&) = delete;
    HeldHeap& operator=(const HeldHeap&) = delete;
};

// Two digits of a time at p, or -1.
int TwoDigits(const char* p) {
    return p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9' ? (p[0] - '0') * 10 + (p[1] - '0') : -1;
}

// The least a GPX reader must do, as the floor of the GPX loads: read and parse the file, let
// go of the text, walk every element resolving its name's prefix among those declared on the
// way (a lookup, never a climb), keep each track point's position and time in a few bytes, let
// go of the document, then make a sample of each point. Its text, document, walk and samples
// take memory of the same size, pattern and order as the reader's, so both slow together when
// other work shares the caches and memory; what the reader does on top of this is what the
// checks judge. Returns the number of elements.
size_t BareGpxRead(const std::string& path, NavSampleList& list) {
    std::string text = ReadFile(path);
    pugi::xml_document doc;
    doc.load_buffer(text.data(), text.size(), kGpxParseOptions, pugi::encoding_auto);
    std::string().swap(text);
    std::unordered_map<std::string_view, bool> prefixes;
    struct Point {
        int32_t lat, lon;
        uint32_t time;
    };
    std::vector<Point> points;
    size_t elements = 0;
    pugi::xml_node node = doc.first_child();
    while (node) {
        bool descend = false;
        if (node.type() == pugi::node_element) {
            ++elements;
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
                const std::string_view name = a.name();
                if (name.starts_with("xmlns:")) prefixes[name.substr(6)] = a.value()[0] != 0;
            }
            const char* name = node.name();
            const char* colon = std::strchr(name, ':');
            const bool known = !colon || prefixes.contains(std::string_view(name, size_t(colon - name)));
            if (known && std::strcmp(colon ? colon + 1 : name, "trkpt") == 0) {
                Point& point = points.emplace_back();
                point.lat = static_cast<int32_t>(std::lround(60000 * node.attribute("lat").as_double()));
                point.lon = static_cast<int32_t>(std::lround(60000 * node.attribute("lon").as_double()));
                point.time = 0;
                // YYYY-MM-DDThh:mm:ss
                const char* t = node.child_value("time");
                if (std::strlen(t) >= 19) {
                    std::tm tm{};
                    tm.tm_year = TwoDigits(t) * 100 + TwoDigits(t + 2) - 1900;
                    tm.tm_mon = TwoDigits(t + 5) - 1;
                    tm.tm_mday = TwoDigits(t + 8);
                    tm.tm_hour = TwoDigits(t + 11);
                    tm.tm_min = TwoDigits(t + 14);
                    tm.tm_sec = TwoDigits(t + 17);
                    point.time = static_cast<uint32_t>(timegm(&tm));
                }
            } else {
                descend = node.first_child();
            }
        }
        if (descend) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        if (node) node = node.next_sibling();
    }
    doc.reset();
    auto bundle = std::make_unique<PacketBundle>();
    std::memset(bundle.get(), 0, sizeof(PacketBundle));
    bundle->HasRx = 1;
    uint8_t* rx = bundle->RxPacket;
    PutU16LE(rx, kNavPacketRx);
    for (const Point& point : points) {
        PutU32LE(rx + 13, static_cast<uint32_t>(point.lat));
        PutU32LE(rx + 17, static_cast<uint32_t>(point.lon));
        PutU32LE(rx + kNavPacketTimeOffset, point.time);
        list.AppendBundle(*bundle);
    }
    return elements;
}

// The CPU time of a live row's recount on a list of longSeconds against one of shortSeconds,
// each list a log opened whole. Before each pass its rows are decoded, each in a list of its
// own as the page's pending second becomes one; the pass moves them onto its list one at a
// time, each followed by RecalcExtents with it, as the page does. After the pass its rows are
// deleted and the list recounted whole, so that each pass meets a list of the same length. The
// two sides take turns (the order swapped each turn), so that both meet the same moments of
// the machine.
struct LiveRowTimes {
    double longBest = 0, shortBest = 0;  // seconds a row, least pass
    std::vector<double> ratios;          // of each turn
};

LiveRowTimes TimeLiveRowRecounts(uint32_t longSeconds, uint32_t shortSeconds) {
    struct Side {
        NavSampleList list;
        uint32_t second = 0;  // of the next row
        double best = 0;
    };
    Side sides[2];
    auto bundle = std::make_unique<PacketBundle>();
    const uint32_t sizes[2] = {longSeconds, shortSeconds};
    for (int side = 0; side < 2; ++side) {
        Side& one = sides[side];
        for (; one.second < sizes[side]; ++one.second) {
            FillSecond(*bundle, 1400000000 + one.second, one.second);
            one.list.AppendBundle(*bundle);
        }
        one.list.RecalcExtents(nullptr);
    }
    // The long list's rows are the measured work; the short list's are its floor.
    const auto pass = [&bundle](Side& one, bool measured) {
        // One row more than is timed: the first, untimed, brings what a row's recount uses
        // into the caches, which the walk of the whole recount before pushed out of them, more
        // so on the longer list.
        std::vector<std::unique_ptr<NavSampleList>> rows;
        for (int k = 0; k <= kLiveRowsPerPass; ++k, ++one.second) {
            FillSecond(*bundle, 1400000000 + one.second, one.second);
            rows.push_back(std::make_unique<NavSampleList>());
            rows.back()->AppendLiveBundle(*bundle);
        }
        const auto recount = [&](size_t from, size_t to) {
            for (size_t k = from; k < to; ++k) {
                one.list.TakeSamples(*rows[k]);
                one.list.RecalcExtents(one.list.NavSampleTail());
            }
        };
        recount(0, 1);
        const double start = CpuSeconds();
        if (measured) SlowedWork([&] { recount(1, rows.size()); });
        else recount(1, rows.size());
        const double perRow = (CpuSeconds() - start) / kLiveRowsPerPass;
        for (size_t k = 0; k < rows.size(); ++k) one.list.DeleteSample(one.list.NavSampleTail());
        one.list.RecalcExtents(nullptr);
        return perRow;
    };
    LiveRowTimes times;
    for (int turn = 0; turn < kLiveRowTurns; ++turn) {
        double row[2];
        for (int i = 0; i < 2; ++i) {
            const int side = (turn + i) % 2;
            row[side] = pass(sides[side], side == 0);
        }
        for (int side = 0; side < 2; ++side)
            sides[side].best = turn == 0 ? row[side] : std::min(sides[side].best, row[side]);
        times.ratios.push_back(row[0] / std::max(row[1], 1e-12));
    }
    times.longBest = sides[0].best;
    times.shortBest = sides[1].best;
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t seconds = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 6000;
    const std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    const std::string base = folder + "/bench_nav_" + std::to_string(::getpid());
    const std::string navPath = base + ".nav";

    CLang lang;
    lang.Load(std::string(VORLANTA_DATA_DIR) + "/Lang.txt");
    NavValueText texts;
    texts.SetPhraseSource([&](int id) { return lang.GetPhrase(id); });

    std::printf("navigation log of %u s; a sample record is %zu bytes\n\n", seconds, sizeof(NavSample));
    {
        auto header = std::make_unique<NavLogHeader>();
        NavSampleList list;
        Measure("build samples (generator)", [&] {
            auto b = std::make_unique<PacketBundle>();
            for (uint32_t s = 0; s < seconds; ++s) {
                FillSecond(*b, 1400000000 + s, s);
                list.AppendBundle(*b);
            }
        });
        Measure("write nav (writer)", [&] {
            if (WriteNavFile(navPath, *header, list) != NavFileStatus::Ok) std::printf("write failed\n");
        });
    }
    const uint64_t fileBytes = std::filesystem::file_size(navPath);
    const uint64_t longTrackBytes = (argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 100) << 20;
    std::printf("file: %.1f MB\n\n", fileBytes / 1048576.0);

    uint64_t sum = 0;
    Measure("floor: read the bytes once", [&] {
        std::FILE* f = std::fopen(navPath.c_str(), "rb");
        std::vector<uint8_t> buffer(1 << 20);
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) sum += buffer[n - 1];
        std::fclose(f);
    });
    const Step floor = g_steps.back();
    uint16_t crc = 0;
    Step crcFloor{};
    for (int run = 0; run < 3; ++run) {
        Measure(run == 0 ? "floor: CRC-16 over every byte" : "floor again (best of three)", [&] {
            std::FILE* f = std::fopen(navPath.c_str(), "rb");
            std::vector<uint8_t> buffer(1 << 20);
            size_t n;
            while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
                crc ^= CalcCrc16(buffer.data(), static_cast<uint32_t>(n));
            std::fclose(f);
        });
        if (run == 0 || g_steps.back().cpuSeconds < crcFloor.cpuSeconds) crcFloor = g_steps.back();
    }
    // A second reference: what the sample records alone cost, without reading or decoding.
    Measure("reference: blank records", [&] {
        std::vector<std::unique_ptr<NavSample>> blank;
        blank.reserve(seconds);
        for (uint32_t s = 0; s < seconds; ++s) blank.push_back(std::make_unique<NavSample>());
    });

    // The load whose list is kept for what follows, with the memory it takes.
    auto header = std::make_unique<NavLogHeader>();
    NavSampleList list;
    const long before = StatusKb("VmRSS");
    Measure("load nav into the list", [&] {
        if (header->LoadFile(navPath, "nav", false, list, {}).status != NavFileStatus::Ok) std::printf("load failed\n");
    });
    const long after = StatusKb("VmRSS");
    const Step load = g_steps.back();
    // The floor and the load take turns: a pass of the floor, then a load, each kLoadRepeats
    // times in a turn, so that both sides meet the same moments of the machine. The floor's
    // pass takes the memory a load keeps, the same blocks from the same allocator: for each
    // second one of a sample record's size, written through, and one that the second's bytes
    // are read into; then it looks at every byte once more where it lies.
    const size_t secondBytes = std::max<size_t>(fileBytes / std::max<uint32_t>(seconds, 1), 1);
    auto floorPass = [&](NavSampleList&) {
        std::vector<std::unique_ptr<uint8_t[]>> held;
        held.reserve(2 * (fileBytes / secondBytes + 1));
        std::FILE* f = std::fopen(navPath.c_str(), "rb");
        size_t n;
        do {
            held.push_back(std::make_unique_for_overwrite<uint8_t[]>(sizeof(NavSample)));
            std::memset(held.back().get(), 0, sizeof(NavSample));
            held.push_back(std::make_unique_for_overwrite<uint8_t[]>(secondBytes));
            n = std::fread(held.back().get(), 1, secondBytes, f);
            crc ^= CalcCrc16(held.back().get(), static_cast<uint32_t>(n));
        } while (n == secondBytes);
        std::fclose(f);
    };
    double bestFloorCpu = 0, bestLoadCpu = 0;
    std::vector<double> loadRatios;
    {
        // The heap keeps what each pass lets go of, so that both sides reuse memory that is
        // already mapped: taking fresh pages from the kernel cost three quarters of a load's
        // CPU time on a virtual machine, and that cost moved with the other work on it.
        const HeldHeap held;
        for (int run = 0; run < kLoadRuns; ++run) {
            const Turn turn = FloorThenLoad(floorPass, navPath, "nav", kLoadRepeats);
            const double floorCpu = turn.floorCpu, loadCpu = turn.loadCpu;
            std::printf("load turn %d: cpu %.3f s a load, floor %.3f s a pass (%d each)\n", run + 1, loadCpu, floorCpu,
                        kLoadRepeats);
            if (run == 0 || turn.floorBest < bestFloorCpu) bestFloorCpu = turn.floorBest;
            if (run == 0 || turn.loadBest < bestLoadCpu) bestLoadCpu = turn.loadBest;
            loadRatios.push_back(loadCpu / std::max(floorCpu, 1e-9));
        }
    }
    std::printf("  %zu samples, %.0f bytes resident per sample\n", list.Size(),
                (after - before) * 1024.0 / static_cast<double>(std::max<size_t>(list.Size(), 1)));
    Measure("recompute extremes", [&] { list.RecalcExtents(); });

    NavExportSettings settings;
    settings.igc.SecurityKey = "Vk7rQ2mZ9x";
    std::vector<double> gpxRatios;
    double gpxBestLoad = 0, gpxBestFloor = 0;
    long gpxHeldKb = 0;
    size_t gpxPoints = 0;
    for (const char* ext : {"nav", "kml", "gpx", "csv", "igc"}) {
        const std::string out = base + "_out." + ext;
        Measure(std::string("export ") + ext, [&] {
            if (header->StoreFile(out, ext, list, settings, texts) != NavFileStatus::Ok) std::printf("export failed\n");
        });
        std::printf("  %.1f MB written\n", std::filesystem::file_size(out) / 1048576.0);
        if (std::string(ext) == "gpx") {
            // The track read back, as a track from another program would be: once for the memory
            // it holds, then in turns with its floor.
            Measure("load gpx into the list", [&] {
                auto gpxHeader = std::make_unique<NavLogHeader>();
                NavSampleList track;
                const long heldBaseKb = StatusKb("VmRSS");
                if (gpxHeader->LoadFile(out, "gpx", false, track, {}).status != NavFileStatus::Ok)
                    std::printf("gpx load failed\n");
                gpxPoints = track.Size();
                malloc_trim(0);  // what the load freed is not held
                gpxHeldKb = StatusKb("VmRSS") - heldBaseKb;
                std::printf("  %zu points, %.1f MB held by the track\n", track.Size(), gpxHeldKb / 1024.0);
            });
            // The floor's pass: the least a GPX reader does, and the list's recount as a load
            // makes it, unslowed.
            auto gpxFloorPass = [&](NavSampleList& samples) {
                BareGpxRead(out, samples);
                samples.RecalcExtents();
            };
            // The heap is held, as for the load of the log, and the least pass of each side
            // counts.
            const HeldHeap held;
            for (int run = 0; run < kGpxRuns; ++run) {
                const Turn turn = FloorThenLoad(gpxFloorPass, out, "gpx", kGpxRepeats);
                std::printf("gpx turn %d: cpu %.4f s a load, %.4f s a floor pass (%d each)\n", run + 1, turn.loadCpu,
                            turn.floorCpu, kGpxRepeats);
                if (run == 0 || turn.loadBest < gpxBestLoad) gpxBestLoad = turn.loadBest;
                if (run == 0 || turn.floorBest < gpxBestFloor) gpxBestFloor = turn.floorBest;
                gpxRatios.push_back(turn.loadCpu / std::max(turn.floorCpu, 1e-9));
            }
            std::printf("  gpx load, least passes: cpu %.4f s a load, %.4f s a floor pass\n", gpxBestLoad, gpxBestFloor);
        }
        std::filesystem::remove(out);
    }
    // Loads, each followed at once by an append onto it: the append is compared with the
    // load it follows, so both meet the same load of the machine; the median pair counts.
    list.ClearSamples();
    std::vector<double> appendRatios;
    for (int run = 0; run < kAppendPairs; ++run) {
        auto otherHeader = std::make_unique<NavLogHeader>();
        NavSampleList other;
        Measure(run == 0 ? "load before an append" : "load again (pairs)",
                [&] { otherHeader->LoadFile(navPath, "nav", false, other, {}); });
        const double loadSeconds = g_steps.back().cpuSeconds;
        const size_t loadedHere = other.Size();
        Measure(run == 0 ? "append the log onto it" : "append again (pairs)", [&] {
            SlowedWork([&] {
                if (otherHeader->LoadFile(navPath, "nav", true, other, {}).status != NavFileStatus::Ok)
                    std::printf("append failed\n");
            });
        });
        const size_t appended = other.Size() - loadedHere;
        appendRatios.push_back((g_steps.back().cpuSeconds / double(std::max<size_t>(appended, 1))) /
                               (loadSeconds / double(std::max<size_t>(loadedHere, 1))));
    }
    std::sort(appendRatios.begin(), appendRatios.end());
    std::filesystem::remove(navPath);

    long longTrackPeakKb = 0;
    if (longTrackBytes) {
        const std::string trackPath = base + "_long.gpx";
        WriteText(trackPath, GpxShapeText(GpxShape::Plain, longTrackBytes));
        std::printf("long gpx track: %.1f MB\n", std::filesystem::file_size(trackPath) / 1048576.0);
        auto trackHeader = std::make_unique<NavLogHeader>();
        NavSampleList track;
        Measure("load the long gpx track", [&] {
            if (trackHeader->LoadFile(trackPath, "gpx", false, track, {}).status != NavFileStatus::Ok)
                std::printf("long gpx load failed\n");
        });
        longTrackPeakKb = g_steps.back().peakKb - g_steps.back().baseKb;
        std::printf("  %zu points\n", track.Size());
        std::filesystem::remove(trackPath);
    }

    // GPX files of about 1 MB whose nesting, prefixes and attributes would cost a reader that
    // climbs to resolve names far more than their size: each load beside that of a plain track
    // of the same size, the plain one measured just before it, and the median of those pairs
    // counts. Process CPU time: wall time on a shared machine varies more than these loads take.
    // The depths that follow are a figure, best of three (a load past a second is not repeated).
    std::printf("\ngpx shapes, about 1 MB each\n");
    auto loadGpx = [&](const std::string& name, const std::string& text, bool slowed, int runs, int repeats) {
        const std::string path = base + "_shape.gpx";
        WriteText(path, text);
        double best = 0;
        for (int run = 0; run < runs && (run == 0 || best < 1.0); ++run) {
            size_t points = 0;
            NavLoadResult result;
            Measure(run == 0 ? name : name + " again", [&] {
                for (int repeat = 0; repeat < repeats; ++repeat) {
                    auto shapeHeader = std::make_unique<NavLogHeader>();
                    NavSampleList samples;
                    const auto loadShape = [&] { result = shapeHeader->LoadFile(path, "gpx", false, samples, {}); };
                    if (slowed) SlowedWork(loadShape);
                    else loadShape();
                    points = samples.Size();
                }
            });
            if (run == 0 || g_steps.back().cpuSeconds < best) best = g_steps.back().cpuSeconds;
            if (run == 0 && name.find(" again") == std::string::npos)
                std::printf("  %zu points, status %d\n", points, static_cast<int>(result.status));
        }
        std::filesystem::remove(path);
        return best;
    };
    struct ShapeRun {
        GpxShape shape;
        uint64_t bytes;
    };
    // The sizes of the files that showed the cost.
    const ShapeRun shapeRuns[] = {
        {GpxShape::Nested, 990000},    {GpxShape::NestedCut, 950000},      {GpxShape::Wide, 964000},
        {GpxShape::NestedGpx, 880000}, {GpxShape::NestedUtf16Cut, 600000},
    };
    double worstShape = 0;
    std::string worstShapeName;
    for (const ShapeRun& run : shapeRuns) {
        const std::string text = GpxShapeText(run.shape, run.bytes);
        const std::string shapePath = base + "_shape.gpx";
        WriteText(shapePath, text);
        // The floor: the least a reader does with the same file. (Against a plain track's
        // parse the ratio moved by a third with the load of the machine.)
        const auto parseCpu = [&] {
            NavSampleList samples;
            const double start = CpuSeconds();
            BareGpxRead(shapePath, samples);
            return CpuSeconds() - start;
        };
        size_t points = 0;
        NavLoadResult result;
        const auto loadCpu = [&] {
            auto shapeHeader = std::make_unique<NavLogHeader>();
            NavSampleList samples;
            const double start = CpuSeconds();
            SlowedWork([&] { result = shapeHeader->LoadFile(shapePath, "gpx", false, samples, {}); });
            const double cpu = CpuSeconds() - start;
            points = samples.Size();
            return cpu;
        };
        // The parse and the load take turns, one just after the other, kShapeRepeats of each
        // in a turn; the median of the turns' ratios counts, the best turns are printed.
        double parse = 0, load = 0;
        std::vector<double> ratios;
        for (int turn = 0; turn < kShapeRuns; ++turn) {
            double parseTurn = 0, loadTurn = 0;
            for (int repeat = 0; repeat < kShapeRepeats; ++repeat) {
                parseTurn += parseCpu();
                loadTurn += loadCpu();
            }
            ratios.push_back(loadTurn / std::max(parseTurn, 1e-9));
            parse = turn == 0 ? parseTurn : std::min(parse, parseTurn);
            load = turn == 0 ? loadTurn : std::min(load, loadTurn);
        }
        std::filesystem::remove(shapePath);
        parse /= kShapeRepeats;
        load /= kShapeRepeats;
        const double ratio = BenchMedian(ratios);
        std::printf("%s: %zu points, status %d\n", GpxShapeName(run.shape), points, static_cast<int>(result.status));
        std::printf("  %.0f KB: best cpu %.4f s a load, %.4f s the floor's; median turn %.2f x\n", text.size() / 1000.0,
                    load, parse, ratio);
        if (ratio > worstShape) {
            worstShape = ratio;
            worstShapeName = GpxShapeName(run.shape);
        }
    }
    // Depths of the nested shape: a time in proportion to the size shows as a constant time
    // per level (a figure).
    for (uint64_t depth : {10000, 20000, 40000, 90000}) {
        const double seconds =
            loadGpx("nested, " + std::to_string(depth) + " deep", GpxShapeText(GpxShape::Nested, depth * 11), false, 3, 1);
        std::printf("  cpu %.4f s, %.3f us a level\n", seconds, seconds / double(depth) * 1e6);
    }

    std::printf("\nlive rows: %d turns of %d rows on a list of %u s and one of %u s\n", kLiveRowTurns, kLiveRowsPerPass,
                kLongLiveList, kShortLiveList);
    const LiveRowTimes liveRows = TimeLiveRowRecounts(kLongLiveList, kShortLiveList);
    std::printf("  a row's recount, least passes: cpu %.2f us on %u s, %.2f us on %u s\n", liveRows.longBest * 1e6,
                kLongLiveList, liveRows.shortBest * 1e6, kShortLiveList);

    BenchChecks checks;
    auto megabytes = [&](const std::string& what, double mb, double limit) {
        std::printf("%-56s %8.1f MB (limit %.1f MB)%s\n", what.c_str(), mb, limit, mb <= limit ? "" : "  OVER");
        checks.Note(what, mb <= limit);
    };
    std::printf("\n");
    std::printf("%-56s %8.2f\n", "load: time against the CRC-16 floor (a figure)",
                bestLoadCpu / std::max(crcFloor.cpuSeconds, 1e-9));
    // The load decodes every second; the floor takes the memory it keeps, reads the file into
    // it and looks at each byte once more. The least pass of each side in 31 turns of three a
    // side, with the heap held: those of the two sides are alike in what the machine gave
    // them, whatever the other work. At 6,000 s, on a quiet machine and beside the builds and
    // tests of others (load average 2 to 21 on 8 cores, in four runs each side with two more
    // processes taking fresh pages and two copying memory): 0.77 to 0.82 in 16 runs; made 30 %
    // slower, 1.00 to 1.05 in 16. The median turn, a figure, moved from 0.77 to 1.00 there, and
    // slowed from 1.24 to 1.34. (With the heap given back after each pass, three quarters of a load's CPU
    // time went on taking fresh pages from the kernel, and the median turn measured 0.94 quiet
    // and 1.16 beside sanitized programs and fuzzers.)
    const double bestLoadRatio = bestLoadCpu / std::max(bestFloorCpu, 1e-9);
    checks.Ratio("load: CPU time against its floor's (least passes)", bestLoadRatio, 0.90);
    std::printf("  (turns:");
    for (double ratio : loadRatios) std::printf(" %.2f", ratio);
    std::printf("; median turn %.2f)\n", BenchMedian(loadRatios));
    // The reader against the least a reader does with the same file: the text let go of after
    // the parse, a few bytes kept of each point, the document let go of, then a decoded second
    // made of each point and the list's recount, so that what the memory shared with other work
    // costs each side is alike. The least pass of each side in fifteen turns of three a side,
    // with the heap held, at 6,000 s in the same runs: 1.00 to 1.06 in 13; made 30 % slower,
    // 1.31 to 1.39 in 13. (The median turn with the heap given back after each pass measured
    // 1.13 to 1.31 there, and 1.44 to 1.50 slowed, once 1.45 at a limit of 1.45.)
    const double gpxBestRatio = gpxBestLoad / std::max(gpxBestFloor, 1e-9);
    checks.Ratio("gpx load: CPU time against its floor's (least passes)", gpxBestRatio, 1.18);
    std::printf("  (turns:");
    for (double ratio : gpxRatios) std::printf(" %.2f", ratio);
    std::printf("; median turn %.2f)\n", BenchMedian(gpxRatios));
    // Nesting, prefixes and attributes cost what their bytes do: a reader that climbs to resolve
    // a name takes hundreds of times the floor's time on these files, which resolves each
    // element's prefix by a lookup. Each shape's load against the floor on the same file, the
    // median of fifteen turns of five a side; the cut UTF-16 file is the worst (a stopped read
    // converts the text once more to find the stop). At 6,000 s: 1.51 to 1.53 quiet, with a busy
    // loop on each core and beside the project's build; made 30 % slower, 1.92 to 1.96. (Best
    // turn against best turn once measured 1.48 in a slowed run: the two bests fell at
    // different moments.)
    checks.Ratio("gpx shapes: worst load against its floor's, median turn (" + worstShapeName + ")", worstShape, 1.75);
    // The samples of the track and no copy of its text or document: 1,468 bytes a point at
    // 6,000 s, a sample record being 1,400; the text is 192 bytes a point, so a copy of it kept,
    // or of the samples, passes 1.15 times the records.
    const double heldLimitMb = double(gpxPoints) * sizeof(NavSample) * 1.15 / 1048576.0;
    megabytes("gpx load: memory its track holds (" + std::to_string(gpxPoints) + " points)", gpxHeldKb / 1024.0,
              heldLimitMb);
    // 780 MB for 100 MB of text: the text, its document and the points' packets, never a sample
    // while the document is held; one more copy of the text passes 8.6 times its size.
    if (longTrackBytes)
        megabytes("long gpx track: peak memory of its load", longTrackPeakKb / 1024.0, 8.6 * double(longTrackBytes) / 1048576.0);
    // 1.24 here: the samples take a little more than the file; a second copy of either passes it.
    checks.Ratio("load: memory taken against the file's size", (after - before) * 1024.0 / double(fileBytes), 1.5);
    // An append does what a load does onto a longer list; an append 30 % slower, or one that
    // walked or copied the list it extends, passes 1.18. Median of nine pairs, at 6,000 s with
    // every core busy: 0.88 to 1.10 in 66 runs; made 30 % slower, 1.24 to 1.50 in 36; beside
    // compiler-heavy builds (load average 23 to 35) 0.93 to 1.14 in five, slowed 1.32 to 1.38
    // in three. Median of 21 pairs since:
    checks.Ratio("append: CPU time per second against its load's (median pair)", BenchMedian(appendRatios), 1.18);
    std::printf("  (pairs:");
    for (double ratio : appendRatios) std::printf(" %.2f", ratio);
    std::printf(")\n");
    // A live row's recount does what the row changes, whatever the log's length: on a
    // ten-hour list against a one-hour list, the least pass of each side in 41 turns of 100
    // rows, the rows and the list's recount after each pass left out. Beside the builds and
    // tests of others (load average 25 to 32 on 8 cores): 0.97 to 1.08 in eight runs, about
    // 1 us a row; made 30 % slower, 1.47 to 1.58 in three. With the whole recount on each row
    // (as before), 18.1: 9.2 ms a row against 0.51 ms.
    checks.Ratio("live row: recount on 10 h against 1 h (least passes)",
                 liveRows.longBest / std::max(liveRows.shortBest, 1e-12), 1.2);
    std::printf("  (turns:");
    for (double ratio : liveRows.ratios) std::printf(" %.2f", ratio);
    std::printf("; median turn %.2f)\n", BenchMedian(liveRows.ratios));
    std::printf("(reading the bytes alone: %.3f s; the load is %.1f x that)\n", floor.seconds,
                load.seconds / std::max(floor.seconds, 1e-9));
    const int status = checks.ExitStatus();
    // Keeps the floors' reads from being optimised away.
    if (sum == 12345 && crc == 1) std::printf(" \n");
    return status;
}
