// A ten-hour navigation log: written with the writer, read back into the sample list and
// exported in every format. Each step prints its time and the peak resident memory while it
// ran, beside the floor of the same run: reading the file's bytes once.
//
//   bench_nav [seconds] [folder]     (default 36000 seconds, the temporary folder)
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
#include "platform/bytes.h"

namespace {

// Resident memory in kB from /proc/self/status ("VmRSS", "VmHWM").
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line[n] == ':') return std::atol(line.c_str() + n + 1);
    return -1;
}

// Lets VmHWM start again from the current resident size.
void ResetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
}

struct Step {
    std::string name;
    double seconds;
    long baseKb, peakKb;
};

std::vector<Step> g_steps;

void Measure(const std::string& name, const std::function<void()>& work) {
    ResetPeak();
    const long base = StatusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_steps.push_back({name, seconds, base, StatusKb("VmHWM")});
    std::printf("%-28s %8.3f s   peak %8.1f MB   (%.1f MB above the start of the step)\n", name.c_str(), seconds,
                g_steps.back().peakKb / 1024.0, (g_steps.back().peakKb - base) / 1024.0);
    std::fflush(stdout);
}

// One logged second of a flight: every packet kind, channels, servos, a GPS track, an SCU
// packet with a 1-ms current and a few sensor values, an event now and then.
void FillSecond(PacketBundle& b, uint32_t t, uint32_t second) {
    std::memset(&b, 0, sizeof b);
    uint8_t* tx = b.TxPacket;
    PutU16LE(tx, kNavPacketTx);
    PutU32LE(tx + 4, t);
    tx[8] = 28;
    tx[13] = 100;
    tx[14] = 50;
    tx[15] = 49;
    PutU16LE(tx + 18, 0x0C0C);
    tx[20] = static_cast<uint8_t>(-40);
    tx[21] = static_cast<uint8_t>(-42);
    uint8_t* rx = b.RxPacket;
    PutU16LE(rx, kNavPacketRx);
    PutU32LE(rx + 4, t);
    rx[8] = 31;
    const double angle = second * 0.002;
    PutU32LE(rx + 13, static_cast<uint32_t>(static_cast<int32_t>((48.0 + 0.01 * std::sin(angle)) * 60000)));
    PutU32LE(rx + 17, static_cast<uint32_t>(static_cast<int32_t>((9.0 + 0.01 * std::cos(angle)) * 60000)));
    PutU16LE(rx + 21, 0x8000 | 300);
    PutU16LE(rx + 23, static_cast<uint16_t>(4000 + second % 1000));
    PutU16LE(rx + 25, static_cast<uint16_t>(second * 7 % 36000));
    rx[27] = 50;
    rx[28] = 48;
    PutU16LE(rx + 31, 0x0C0C);
    rx[33] = static_cast<uint8_t>(-50);
    rx[34] = static_cast<uint8_t>(-52);
    for (int k = 0; k < 20; ++k) {
        for (int c = 0; c < 16; ++c) {
            navtest::Put12(tx + 22 + 24 * k, c, (c * 100 + k * 10 + static_cast<int>(second)) % 2000 - 1000);
            navtest::Put12(rx + 35 + 24 * k, c, (c * 100 + k * 10 + static_cast<int>(second)) % 2000 - 1000);
        }
        for (int s = 0; s < 32; ++s) navtest::Put12(rx + 595 + 48 * k, s, (s * 50 + k) % 1600 - 800);
        for (int g = 0; g < 5; ++g) PutU16LE(rx + 1555 + 10 * k + 2 * g, static_cast<uint16_t>(g * 10 + k));
        PutU16LE(tx + 502 + 2 * k, 7400);
        PutU16LE(rx + 515 + 4 * k, 7300);
        PutU16LE(rx + 517 + 4 * k, 7250);
        tx[542 + k] = 0x21;
        rx[3255 + k] = 0x10;
    }
    for (int i = 0; i < 1000; i += 2) {
        const unsigned v = 1000 + (i + second) % 500;
        uint8_t* p = rx + 1755 + (3 * i) / 2;
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(((v >> 4) & 0xF0) | ((v + 5) >> 8));
        p[2] = static_cast<uint8_t>(v + 5);
    }
    b.HasTx = b.HasRx = 1;

    uint8_t* scu = b.ScuPacket;
    PutU16LE(scu, kNavPacketScu);
    PutU32LE(scu + 4, t);
    struct Entry {
        uint16_t id;
        uint8_t rate;
        int count, size;
    };
    const Entry entries[] = {{0xFD03, 19, 1000, 2}, {0x4003, 1, 20, 2}, {0x4304, 5, 1, 4}, {0x4402, 2, 10, 2},
                             {0x5003, 1, 20, 2},    {0xEB0A, 5, 1, 14}};
    PutU16LE(scu + 8, static_cast<uint16_t>(std::size(entries)));
    size_t pos = 10;
    for (const Entry& e : entries) {
        PutU16LE(scu + pos, e.id);
        scu[pos + 2] = e.rate;
        pos += 4;
    }
    for (const Entry& e : entries) {
        for (int v = 0; v < e.count; ++v) {
            if (e.size == 2) PutU16LE(scu + pos + 2 * v, static_cast<uint16_t>(1200 + v % 300));
            if (e.size == 4) PutU32LE(scu + pos, 1234);
        }
        if (e.size == 14) {
            PutU32LE(scu + pos, static_cast<uint32_t>(48 * 6000000));
            PutU32LE(scu + pos + 4, static_cast<uint32_t>(9 * 6000000));
            PutU16LE(scu + pos + 8, 0x8000 | 300);
        }
        pos += static_cast<size_t>(e.count) * e.size;
    }
    PutU16LE(scu + 2, static_cast<uint16_t>(pos));
    b.HasScu = 1;
    if (second % 60 == 0) {
        uint8_t* ev = b.EventPacket;
        PutU16LE(ev, kNavPacketEvent);
        PutU16LE(ev + 2, 20);
        PutU32LE(ev + 4, t);
        ev[9] = 16;
        b.HasEvent = 1;
    }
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
    const Step load = g_steps.back();
    const long after = StatusKb("VmRSS");
    std::printf("  %zu samples, %.0f bytes resident per sample\n", list.Size(),
                (after - before) * 1024.0 / static_cast<double>(std::max<size_t>(list.Size(), 1)));
    Measure("recompute extremes", [&] { list.RecalcExtents(); });

    NavExportSettings settings;
    settings.igc.SecurityKey = "Vk7rQ2mZ9x";
    for (const char* ext : {"nav", "kml", "gpx", "csv", "igc"}) {
        const std::string out = base + "_out." + ext;
        Measure(std::string("export ") + ext, [&] {
            if (header->StoreFile(out, ext, list, settings, texts) != NavFileStatus::Ok) std::printf("export failed\n");
        });
        std::printf("  %.1f MB written\n", std::filesystem::file_size(out) / 1048576.0);
        std::filesystem::remove(out);
    }
    std::filesystem::remove(navPath);

    std::printf("\nload against the floor: %.1f x the time; %.1f MB peak against %.1f MB\n",
                load.seconds / std::max(floor.seconds, 1e-9), load.peakKb / 1024.0, floor.peakKb / 1024.0);
    return sum == 12345 ? 1 : 0;  // keeps the floor's read from being optimised away
}
