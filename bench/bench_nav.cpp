// A ten-hour navigation log: written with the writer, read back into the sample list and
// exported in every format. Each step prints its time and the peak resident memory while it
// ran, beside the floors of the same run: reading the file's bytes once, the CRC-16 over them
// through one reused buffer, and the same into fresh memory of the file's size (a load keeps
// its data, so it must also touch new pages for it). The steps whose times are compared (the
// floors, the load and the append) run three times each and count their best: single timings
// on a shared machine are noisy. The GPX export is also read back, best of three.
//
//   bench_nav [seconds] [folder]     (default 36000 seconds, the temporary folder)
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
        Measure(run == 0 ? "floor: CRC-16 in fresh memory" : "fresh floor again (best of three)", [&] {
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
            crc ^= CalcCrc16(bytes, static_cast<uint32_t>(at));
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
    for (const char* ext : {"nav", "kml", "gpx", "csv", "igc"}) {
        const std::string out = base + "_out." + ext;
        Measure(std::string("export ") + ext, [&] {
            if (header->StoreFile(out, ext, list, settings, texts) != NavFileStatus::Ok) std::printf("export failed\n");
        });
        std::printf("  %.1f MB written\n", std::filesystem::file_size(out) / 1048576.0);
        if (std::string(ext) == "gpx") {
            // The track read back, as a track from another program would be.
            double best = 0, bestCpu = 0;
            for (int run = 0; run < 3; ++run) {
                auto gpxHeader = std::make_unique<NavLogHeader>();
                NavSampleList track;
                Measure(run == 0 ? "load gpx into the list" : "load gpx again (best of three)", [&] {
                    if (gpxHeader->LoadFile(out, "gpx", false, track, {}).status != NavFileStatus::Ok)
                        std::printf("gpx load failed\n");
                });
                if (run == 0 || g_steps.back().seconds < best) best = g_steps.back().seconds;
                if (run == 0 || g_steps.back().cpuSeconds < bestCpu) bestCpu = g_steps.back().cpuSeconds;
                if (run == 0) std::printf("  %zu points\n", track.Size());
            }
            std::printf("  gpx load, best of three: %.3f s (cpu %.3f s)\n", best, bestCpu);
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

    auto ratio = [](const char* what, double value, double limit) {
        std::printf("%-52s %6.2f (limit %.1f)%s\n", what, value, limit, value <= limit ? "" : "  OVER");
    };
    std::printf("\n");
    ratio("load: time against the CRC-16 floor", load.seconds / std::max(crcFloor.seconds, 1e-9), 2.0);
    ratio("load: time against the fresh-memory floor", load.seconds / std::max(freshFloor.seconds, 1e-9), 1.5);
    ratio("load: memory taken against the file's size", (after - before) * 1024.0 / double(fileBytes), 1.5);
    ratio("append: time per second against the load's",
          (append.seconds / double(std::max<size_t>(appended, 1))) / (load.seconds / double(std::max<size_t>(loaded, 1))),
          1.1);
    std::printf("(reading the bytes alone: %.3f s; the load is %.1f x that)\n", floor.seconds,
                load.seconds / std::max(floor.seconds, 1e-9));
    return sum == 12345 && crc == 1 ? 1 : 0;  // keeps the floors' reads from being optimised away
}
