// A ten-hour navigation log: written with the writer, read back into the sample list and
// exported in every format. Each step prints its time and the peak resident memory while it
// ran, beside the floors of the same run: reading the file's bytes once, the CRC-16 over them
// through one reused buffer (a figure only), and reading them into fresh memory of the file's
// size: a load keeps its data, so it must at least read every byte into new pages, and that is
// the floor its time is held to. The steps whose times are compared (the floors, the loads and
// the append) run three times each and count their best: single timings on a shared machine
// are noisy. The GPX export is read back beside its floor, the XML parse of the same file
// alone, and with the memory its track holds; then a long GPX track (a phone's long day) is
// read for the peak memory of its load.
//
//   bench_nav [seconds] [folder] [MB]     (default 36000 seconds, the temporary folder, a GPX
//                                          track of 100 MB; 0 leaves the long track out)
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
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/lang.h"
#include "nav/navexport.h"
#include "nav/navfile.h"
#include "nav/navio.h"
#include "nav/navsamplelist.h"
#include "nav/navtestutil.h"
#include "navbenchlog.h"
#include "platform/bytes.h"
#include "procmemory.h"
#include "setup/crc16.h"

namespace {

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

// A track as the GPX export writes it, of about the given size: points of a long day's flight.
void WriteLongTrack(const std::string& path, uint64_t bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx version=\"1.0\" "
               "xmlns=\"http://www.topografix.com/GPX/1/0\">\r\n <trk>\r\n  <trkseg>\r\n",
               f);
    uint64_t written = 0;
    for (uint32_t i = 0; written < bytes; ++i) {
        const double angle = i * 0.0003;
        const time_t t = 1400000000 + i;
        std::tm tm{};
        gmtime_r(&t, &tm);
        written += static_cast<uint64_t>(std::fprintf(
            f,
            "   <trkpt lat=\"%.9f\" lon=\"%.9f\">\r\n    <ele>%.6f</ele>\r\n"
            "    <time>%04d-%02d-%02dT%02d:%02d:%02dZ</time>\r\n    <course>%.6f</course>\r\n"
            "    <speed>%.6f</speed>\r\n   </trkpt>\r\n",
            48.0 + 0.05 * std::sin(angle), 9.0 + 0.05 * std::cos(angle), 400 + 100 * std::sin(angle * 7),
            tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            std::fmod(i * 0.7, 360.0), 10 + 5 * std::sin(angle * 3)));
    }
    std::fputs("  </trkseg>\r\n </trk>\r\n</gpx>\r\n", f);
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

}  // namespace

int main(int argc, char** argv) {
    const uint32_t seconds = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 36000;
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
        if (run == 0 || g_steps.back().seconds < crcFloor.seconds) crcFloor = g_steps.back();
    }
    Step freshFloor{};
    for (int run = 0; run < 3; ++run) {
        Measure(run == 0 ? "floor: read into fresh memory" : "fresh floor again (best of three)", [&] {
            void* fresh = mmap(nullptr, fileBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (fresh == MAP_FAILED) {
                std::printf("no memory for the fresh floor\n");
                return;
            }
            auto* bytes = static_cast<uint8_t*>(fresh);
            std::FILE* f = std::fopen(navPath.c_str(), "rb");
            size_t at = 0, n;
            while (at < fileBytes && (n = std::fread(bytes + at, 1, std::min<size_t>(1 << 20, fileBytes - at), f)) > 0)
                at += n;
            std::fclose(f);
            sum += bytes[at / 2];
            munmap(fresh, fileBytes);
        });
        if (run == 0 || g_steps.back().seconds < freshFloor.seconds) freshFloor = g_steps.back();
    }
    // A second reference: what the sample records alone cost, without reading or decoding.
    Measure("reference: blank records", [&] {
        std::vector<std::unique_ptr<NavSample>> blank;
        blank.reserve(seconds);
        for (uint32_t s = 0; s < seconds; ++s) blank.push_back(std::make_unique<NavSample>());
    });

    auto header = std::make_unique<NavLogHeader>();
    NavSampleList list;
    const long before = StatusKb("VmRSS");
    Measure("load nav into the list", [&] {
        if (header->LoadFile(navPath, "nav", false, list, {}).status != NavFileStatus::Ok) std::printf("load failed\n");
    });
    Step load = g_steps.back();
    const long after = StatusKb("VmRSS");
    std::printf("  %zu samples, %.0f bytes resident per sample\n", list.Size(),
                (after - before) * 1024.0 / static_cast<double>(std::max<size_t>(list.Size(), 1)));
    const size_t loaded = list.Size();
    Measure("recompute extremes", [&] { list.RecalcExtents(); });

    NavExportSettings settings;
    settings.igc.SecurityKey = "Vk7rQ2mZ9x";
    double gpxLoad = 0, gpxParse = 0;
    long gpxHeldKb = 0;
    for (const char* ext : {"nav", "kml", "gpx", "csv", "igc"}) {
        const std::string out = base + "_out." + ext;
        Measure(std::string("export ") + ext, [&] {
            if (header->StoreFile(out, ext, list, settings, texts) != NavFileStatus::Ok) std::printf("export failed\n");
        });
        std::printf("  %.1f MB written\n", std::filesystem::file_size(out) / 1048576.0);
        if (std::string(ext) == "gpx") {
            // The track read back, as a track from another program would be, each load after
            // the parse of the same file alone.
            double best = 0, bestCpu = 0, parseBest = 0;
            for (int run = 0; run < 3; ++run) {
                Measure(run == 0 ? "floor: parse the gpx alone" : "parse again (best of three)", [&] {
                    const std::string text = ReadFile(out);
                    pugi::xml_document doc;
                    if (!doc.load_buffer(text.data(), text.size(), kGpxParseOptions, pugi::encoding_auto))
                        std::printf("gpx parse failed\n");
                });
                if (run == 0 || g_steps.back().seconds < parseBest) parseBest = g_steps.back().seconds;
                auto gpxHeader = std::make_unique<NavLogHeader>();
                NavSampleList track;
                Measure(run == 0 ? "load gpx into the list" : "load gpx again (best of three)", [&] {
                    if (gpxHeader->LoadFile(out, "gpx", false, track, {}).status != NavFileStatus::Ok)
                        std::printf("gpx load failed\n");
                });
                if (run == 0 || g_steps.back().seconds < best) best = g_steps.back().seconds;
                if (run == 0 || g_steps.back().cpuSeconds < bestCpu) bestCpu = g_steps.back().cpuSeconds;
                if (run == 0) {
                    gpxHeldKb = StatusKb("VmRSS") - g_steps.back().baseKb;
                    std::printf("  %zu points, %.1f MB held by the track\n", track.Size(), gpxHeldKb / 1024.0);
                }
            }
            std::printf("  gpx load, best of three: %.3f s (cpu %.3f s)\n", best, bestCpu);
            gpxLoad = best;
            gpxParse = parseBest;
        }
        std::filesystem::remove(out);
    }
    Measure("append the log once more", [&] {
        if (header->LoadFile(navPath, "nav", true, list, {}).status != NavFileStatus::Ok) std::printf("append failed\n");
    });
    Step append = g_steps.back();
    const size_t appended = list.Size() - loaded;
    // Two more loads, each followed at once by an append onto it, so that the load and the
    // append meet the same load of the machine.
    list.ClearSamples();
    for (int again = 0; again < 2; ++again) {
        auto otherHeader = std::make_unique<NavLogHeader>();
        NavSampleList other;
        Measure("load again (best of three)", [&] { otherHeader->LoadFile(navPath, "nav", false, other, {}); });
        load.seconds = std::min(load.seconds, g_steps.back().seconds);
        Measure("append again (best of three)", [&] { otherHeader->LoadFile(navPath, "nav", true, other, {}); });
        append.seconds = std::min(append.seconds, g_steps.back().seconds);
    }
    std::filesystem::remove(navPath);

    long longTrackPeakKb = 0;
    if (longTrackBytes) {
        const std::string trackPath = base + "_long.gpx";
        WriteLongTrack(trackPath, longTrackBytes);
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

    auto ratio = [](const char* what, double value, double limit) {
        std::printf("%-52s %6.2f (limit %.1f)%s\n", what, value, limit, value <= limit ? "" : "  OVER");
    };
    auto megabytes = [](const char* what, double mb, double limit) {
        std::printf("%-52s %6.1f MB (limit %.0f MB)%s\n", what, mb, limit, mb <= limit ? "" : "  OVER");
    };
    std::printf("\n");
    std::printf("%-52s %6.2f\n", "load: time against the CRC-16 floor (a figure)",
                load.seconds / std::max(crcFloor.seconds, 1e-9));
    // The load decodes every second and the floor only reads its bytes: 4.3 to 6.0 on a shared
    // machine, so a load half as slow again shows.
    ratio("load: time against the fresh-memory floor", load.seconds / std::max(freshFloor.seconds, 1e-9), 7.0);
    // Each point becomes a whole decoded second: 17 to 21 on a shared machine.
    ratio("gpx load: time against the parse of the file alone", gpxLoad / std::max(gpxParse, 1e-9), 25.0);
    megabytes("gpx load: memory the 36,000-point track holds", gpxHeldKb / 1024.0, 65);
    if (longTrackBytes) megabytes("long gpx track: peak memory of its load", longTrackPeakKb / 1024.0, 1536);
    ratio("load: memory taken against the file's size", (after - before) * 1024.0 / double(fileBytes), 1.5);
    ratio("append: time per second against the load's",
          (append.seconds / double(std::max<size_t>(appended, 1))) / (load.seconds / double(std::max<size_t>(loaded, 1))),
          1.1);
    std::printf("(reading the bytes alone: %.3f s; the load is %.1f x that)\n", floor.seconds,
                load.seconds / std::max(floor.seconds, 1e-9));
    return sum == 12345 && crc == 1 ? 1 : 0;  // keeps the floors' reads from being optimised away
}
