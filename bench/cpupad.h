// The slowdown of a program's CPU time: a thread that spins, every period (100 ms unless told),
// (factor - 1) times the CPU time that the process's other threads took since its last turn,
// so that the process costs factor times its CPU time. Started in the idle benchmark itself
// for the links, and in the program through bench_cpupad (LD_PRELOAD) by the idle and
// start-up benchmarks.
#pragma once

#include <time.h>

#include <chrono>
#include <thread>

inline double CpuPadSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Pads every period; with fromStart the CPU time the process took before the pad started is
// padded too, at its first turn.
inline void StartCpuPad(double factor, std::chrono::milliseconds period = std::chrono::milliseconds(100),
                        bool fromStart = false) {
    if (factor <= 1.0) return;
    std::thread([factor, period, fromStart] {
        const auto others = [] {
            return CpuPadSeconds(CLOCK_PROCESS_CPUTIME_ID) - CpuPadSeconds(CLOCK_THREAD_CPUTIME_ID);
        };
        double last = fromStart ? 0.0 : others();
        for (;;) {
            std::this_thread::sleep_for(period);
            const double now = others();
            const double until = CpuPadSeconds(CLOCK_THREAD_CPUTIME_ID) + (now - last) * (factor - 1.0);
            last = now;
            while (CpuPadSeconds(CLOCK_THREAD_CPUTIME_ID) < until) {
            }
        }
    }).detach();
}
