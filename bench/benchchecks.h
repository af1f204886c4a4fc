// The checks of a benchmark against their limits: each figure is printed beside its limit and
// "OVER" when past it, and the run ends with an exit status that says whether any was, so a
// script can trust it.
//
// A check run can make the measured work slower on purpose: VORLANTA_BENCH_SLOWDOWN=1.3 pads
// each piece of measured work (never a floor) to 1.3 times its time by spinning after it, in
// wall time and in CPU time alike. A limit is right when a run with it fails and a run
// without it passes, also with every core busy.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class BenchChecks {
public:
    BenchChecks() {
        if (const double factor = Slowdown(); factor != 1.0)
            std::printf("measured work padded to %.2f x its time (VORLANTA_BENCH_SLOWDOWN)\n", factor);
    }

    // Records a check whose line the caller printed; a failed one is named again at the end.
    bool Note(const std::string& what, bool within) {
        if (!within) m_over.push_back(what);
        return within;
    }

    // "what  value (limit L)" with value and limit in the same unit.
    bool Ratio(const std::string& what, double value, double limit, const char* unit = "") {
        std::printf("%-56s %8.2f%s (limit %.2f%s)%s\n", what.c_str(), value, unit, limit, unit,
                    value <= limit ? "" : "  OVER");
        return Note(what, value <= limit);
    }

    // Prints the checks over their limits, if any; the process's exit status.
    int ExitStatus() const {
        if (m_over.empty()) {
            std::printf("all checks within their limits\n");
            return 0;
        }
        std::printf("%zu check(s) over their limits:\n", m_over.size());
        for (const std::string& what : m_over) std::printf("  OVER: %s\n", what.c_str());
        return 1;
    }

    // The factor of VORLANTA_BENCH_SLOWDOWN; 1 when unset or not a number of at least 1.
    static double Slowdown() {
        const char* text = std::getenv("VORLANTA_BENCH_SLOWDOWN");
        const double factor = text ? std::atof(text) : 1.0;
        return factor >= 1.0 ? factor : 1.0;
    }

private:
    std::vector<std::string> m_over;
};

inline double BenchProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs work, then spins until (slowdown - 1) times the wall time and the process CPU time it
// took have passed again: with a slowdown the measured work takes that much longer by either
// clock. Without one it only runs work.
template <typename Work>
void SlowedWork(Work&& work) {
    const double factor = BenchChecks::Slowdown();
    if (factor == 1.0) {
        work();
        return;
    }
    using Clock = std::chrono::steady_clock;
    const auto wallStart = Clock::now();
    const double cpuStart = BenchProcessCpuSeconds();
    work();
    const auto wallPad = (Clock::now() - wallStart) * (factor - 1.0);
    const double cpuPad = (BenchProcessCpuSeconds() - cpuStart) * (factor - 1.0);
    const auto padFrom = Clock::now();
    const double padCpuFrom = BenchProcessCpuSeconds();
    while (Clock::now() - padFrom < wallPad || BenchProcessCpuSeconds() - padCpuFrom < cpuPad) {
    }
}

inline double BenchMedian(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

inline double BenchBest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

inline volatile sig_atomic_t g_benchSessionChild = 0;

// Runs the rest of the benchmark in a session of its own. The scheduler gives each session
// one share of the machine (autogroup): a run started in the session of the work beside it
// would have to split that work's share with it, and its floors and figures would move with
// how it was started. The starting process waits, passes Ctrl-C and the like on, and ends with
// the benchmark's status. Call it first in main, before any thread is started.
inline void BenchOwnSession() {
    if (getsid(0) == getpid()) return;
    std::fflush(nullptr);
    const pid_t starter = getpid();
    const pid_t child = fork();
    if (child < 0) return;  // measured in the session it was started in
    if (child == 0) {
        setsid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != starter) _exit(1);  // the starter ended before the line above
        return;
    }
    g_benchSessionChild = child;
    struct sigaction pass {};
    pass.sa_handler = [](int signal) { kill(pid_t(g_benchSessionChild), signal); };
    sigemptyset(&pass.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &pass, nullptr);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) _exit(1);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}
