// The slowdown of a program's CPU time: a thread that spins, every period (100 ms unless told),
// until its own CPU time is (factor - 1) times what the process's other threads took, so that
// the process costs factor times its CPU time. Started in the idle benchmark itself
// for the links, and in the program through bench_cpupad (LD_PRELOAD) by the idle and
// start-up benchmarks.
#pragma once

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <thread>

inline double CpuPadSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The pad's thread's name, by which a benchmark that pins a process's threads to a core keeps
// the pad off it: spinning there, it slowed the very threads it pads.
constexpr const char* kCpuPadThreadName = "cpupad";

// Pads every period; with fromStart the CPU time the process took before the pad started is
// padded too, at its first turn.
inline void StartCpuPad(double factor, std::chrono::milliseconds period = std::chrono::milliseconds(100),
                        bool fromStart = false) {
    if (factor <= 1.0) return;
    std::thread([factor, period, fromStart] {
        pthread_setname_np(pthread_self(), kCpuPadThreadName);
        const auto others = [] {
            return CpuPadSeconds(CLOCK_PROCESS_CPUTIME_ID) - CpuPadSeconds(CLOCK_THREAD_CPUTIME_ID);
        };
        // The pad's own CPU time, its wake-ups included, is what it owes in all: a pad that
        // woke on top of what it spins would slow an idle program by more than the factor.
        const double first = fromStart ? 0.0 : others(), own = CpuPadSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (;;) {
            std::this_thread::sleep_for(period);
            const double until = own + (others() - first) * (factor - 1.0);
            while (CpuPadSeconds(CLOCK_THREAD_CPUTIME_ID) < until) {
            }
        }
    }).detach();
}
