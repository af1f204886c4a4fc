// Loaded into the program by the idle and start-up benchmarks (LD_PRELOAD) when
// VORLANTA_BENCH_SLOWDOWN is set: the program then costs that factor of its CPU time. With
// VORLANTA_BENCH_PAD_MS the pad follows every that many ms and covers the process from its
// start, as a start-up of a few hundred ms needs. With VORLANTA_BENCH_PAD_INSTRUCTIONS it
// executes that many instructions when loaded instead, for the start-up benchmark's count.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "cpupad.h"

namespace {

// Two instructions a turn, so that a counting tool sees the number asked for.
void SpinInstructions(std::uint64_t instructions) {
    std::uint64_t turns = instructions / 2;
    if (!turns) return;
#if defined(__x86_64__)
    asm volatile("1:\n\tdec %0\n\tjnz 1b" : "+r"(turns) : : "cc");
#else
    for (volatile std::uint64_t i = 0; i < turns; i = i + 1) {
    }
#endif
}

struct StartPad {
    StartPad() {
        if (const char* count = std::getenv("VORLANTA_BENCH_PAD_INSTRUCTIONS")) {
            SpinInstructions(std::strtoull(count, nullptr, 10));
            return;
        }
        const char* text = std::getenv("VORLANTA_BENCH_SLOWDOWN");
        if (!text) return;
        if (const char* ms = std::getenv("VORLANTA_BENCH_PAD_MS"))
            StartCpuPad(std::atof(text), std::chrono::milliseconds(std::max(1, std::atoi(ms))), true);
        else
            StartCpuPad(std::atof(text));
    }
} g_start;

}  // namespace
