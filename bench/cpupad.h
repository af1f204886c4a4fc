// The idle benchmark's slowdown: a thread that spins, every 100 ms, (factor - 1) times the CPU
// time that the process's other threads took since its last turn, so that the process costs
// factor times its CPU time. Started in the benchmark itself for the links, and in the
// program through bench_cpupad (LD_PRELOAD).
#pragma once

#include <time.h>

#include <chrono>
#include <thread>

inline double CpuPadSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline void StartCpuPad(double factor) {
    if (factor <= 1.0) return;
    std::thread([factor] {
        const auto others = [] {
            return CpuPadSeconds(CLOCK_PROCESS_CPUTIME_ID) - CpuPadSeconds(CLOCK_THREAD_CPUTIME_ID);
        };
        double last = others();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const double now = others();
            const double until = CpuPadSeconds(CLOCK_THREAD_CPUTIME_ID) + (now - last) * (factor - 1.0);
            last = now;
            while (CpuPadSeconds(CLOCK_THREAD_CPUTIME_ID) < until) {
            }
        }
    }).detach();
}
