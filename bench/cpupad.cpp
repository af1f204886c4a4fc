// Loaded into the program by the idle and start-up benchmarks (LD_PRELOAD) when
// VORLANTA_BENCH_SLOWDOWN is set: the program then costs that factor of its CPU time. With
// VORLANTA_BENCH_PAD_MS the pad follows every that many ms and covers the process from its
// start, as a start-up of a few hundred ms needs.
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "cpupad.h"

namespace {

struct StartPad {
    StartPad() {
        const char* text = std::getenv("VORLANTA_BENCH_SLOWDOWN");
        if (!text) return;
        if (const char* ms = std::getenv("VORLANTA_BENCH_PAD_MS"))
            StartCpuPad(std::atof(text), std::chrono::milliseconds(std::max(1, std::atoi(ms))), true);
        else
            StartCpuPad(std::atof(text));
    }
} g_start;

}  // namespace
