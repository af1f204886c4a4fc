// What starting the program costs beside a Qt Widgets program that shows a window of tab pages
// of common controls (bench_startup_floor, built beside this benchmark): the time from starting
// the process until its window is mapped, painted and answering, and the resident memory a
// second later. Runs on an X display (xvfb-run), each program started in turn, with its
// settings in a temporary folder and no device.
//
//   xvfb-run -a -s "-screen 0 1400x900x24" bench_startup [runs, default 10] [path of vorlanta,
//       default the one of this build tree]
//
// "Answering" is a window-manager ping (_NET_WM_PING) sent when the window is mapped and
// answered, then sent again: the second answer comes after the event loop has handled the
// first exposure, that is after the first paint.
//
// The check holds the CPU time until the window is shown against the floor's: other work on
// the machine stretches the wall time many times more than the CPU time (both are printed).
//
// With VORLANTA_BENCH_SLOWDOWN the program (never the floor) costs that factor of its CPU time
// (bench_cpupad, preloaded, pads it every 5 ms from the process's start), and it is stopped and
// continued in turn (SIGSTOP, SIGCONT) until its window is shown: 10 ms running, then 10 ms
// times that factor less one stopped, so that it also starts that factor later.
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "link/usbids.h"
#include "benchchecks.h"
#include "xcbutil.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU time until the window shown, times that of the floor's start before it (the median of
// the runs' ratios). It moves with the machine: on one, with every core busy, 1.02 to 1.16 in
// ten runs, on a quiet machine 1.13 to 1.17, beside a compiler-heavy build 1.22 to 1.34; on
// another, busy 0.89 to 1.07 in ten, quiet 0.93 to 1.00, and with VORLANTA_BENCH_SLOWDOWN=1.3
// 1.36 to 1.51 busy (five), 1.38 to 1.44 quiet (three). Against a bare window, whose start-up
// is mostly loading libraries, quiet runs measured 2.25 to 2.63 and busy ones 1.74 to 2.12: a
// start-up 30 % slower on a busy machine measured what a quiet one did unchanged.
constexpr double kCpuLimit = 1.25;
constexpr double kMemoryLimit = 1.5;  // memory after start-up, times the floor's: 1.30
constexpr int kWaitMs = 30000;        // longest wait for a window or an answer
constexpr int kSettleMs = 1000;       // from the window shown to the memory reading

struct Display {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t protocols = 0, ping = 0, pid = 0;

    ~Display() {
        if (c) xcb_disconnect(c);
    }

    xcb_atom_t Atom(const char* name) { return XcbAtom(c, name); }

    bool Open() {
        int screenNumber = 0;
        c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c)) return false;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem) return false;
        root = it.data->root;
        // Maps of top-level windows, and the pings' answers, which Qt sends to the root window
        // for the structure-notify listeners.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        protocols = Atom("WM_PROTOCOLS");
        ping = Atom("_NET_WM_PING");
        pid = Atom("_NET_WM_PID");
        xcb_flush(c);
        return protocols && ping && pid;
    }

    // The next event, or null at the deadline.
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> Next(Clock::time_point deadline) {
        for (;;) {
            if (xcb_generic_event_t* e = xcb_poll_for_event(c)) return {e, &std::free};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || xcb_connection_has_error(c)) return {nullptr, &std::free};
            pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left));
        }
    }

    void Drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
    }

    pid_t WindowPid(xcb_window_t window) { return XcbWindowPid(c, window, pid); }

    // Pings window and waits for its answer.
    bool Ping(xcb_window_t window, uint32_t stamp, Clock::time_point deadline) {
        XcbSendProtocol(c, window, protocols, ping, stamp, window);
        while (auto e = Next(deadline)) {
            if ((e->response_type & 0x7F) != XCB_CLIENT_MESSAGE) continue;
            const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(e.get());
            if (answer->type == protocols && answer->data.data32[0] == ping && answer->data.data32[1] == stamp &&
                answer->data.data32[2] == window)
                return true;
        }
        return false;
    }
};

long RssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// CPU time of every thread of a process so far, in ms (the scheduler's own count).
double CpuMs(pid_t pid) {
    double ns = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double onCpu = 0;
        if (in >> onCpu) ns += onCpu;
    }
    return ns / 1e6;
}

struct Start {
    double shownMs = 0, cpuMs = 0;
    long rssKb = 0;
};

// Starts program, waits until its window is shown, reads its memory, ends it.
bool StartOnce(Display& display, const std::string& program, uint32_t stamp, bool slowed, Start& out) {
    char dir[] = "/tmp/vorlanta-startup-XXXXXX";
    if (!mkdtemp(dir)) return false;
    const std::string home(dir);
    std::filesystem::create_directories(home + "/config");
    std::filesystem::create_directories(home + "/runtime");
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
    display.Drain();
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
        setenv(LINK_PORT_ENV, (home + "/no-port").c_str(), 1);  // no device takes part
        if (slowed && BenchChecks::Slowdown() != 1.0) {
            setenv("LD_PRELOAD", BENCH_CPUPAD_PATH, 1);
            setenv("VORLANTA_BENCH_PAD_MS", "5", 1);
        }
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::atomic<bool> shownOrGone{false};
    std::thread stretch;
    if (slowed && BenchChecks::Slowdown() != 1.0)
        stretch = std::thread([&] {
            const auto stopped = std::chrono::duration<double, std::milli>(10.0 * (BenchChecks::Slowdown() - 1.0));
            while (!shownOrGone.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                kill(child, SIGSTOP);
                std::this_thread::sleep_for(stopped);
                kill(child, SIGCONT);
            }
        });
    const auto deadline = start + std::chrono::milliseconds(kWaitMs);
    bool shown = false;
    while (auto e = display.Next(deadline)) {
        if ((e->response_type & 0x7F) != XCB_MAP_NOTIFY) continue;
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(e.get());
        if (map->override_redirect || display.WindowPid(map->window) != child) continue;
        shown = display.Ping(map->window, 2 * stamp, deadline) && display.Ping(map->window, 2 * stamp + 1, deadline);
        break;
    }
    out.shownMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    shownOrGone = true;
    if (stretch.joinable()) stretch.join();
    out.cpuMs = CpuMs(child);
    if (shown) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
        out.rssKb = RssKb(child);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    std::filesystem::remove_all(home);
    return shown && out.rssKb > 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
    const char* name;
    std::string program;
    std::vector<double> shownMs, cpuMs, rssMb;
};

void PrintSeries(const Series& s) {
    const auto range = [](const std::vector<double>& v) {
        return std::pair{*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
    };
    const auto [shownMin, shownMax] = range(s.shownMs);
    const auto [cpuMin, cpuMax] = range(s.cpuMs);
    const auto [rssMin, rssMax] = range(s.rssMb);
    std::printf("%-8s shown after %6.1f ms (%5.1f-%5.1f), CPU until then %6.1f ms (%5.1f-%5.1f), "
                "memory %5.1f MB (%5.1f-%5.1f)\n",
                s.name, Median(s.shownMs), shownMin, shownMax, Median(s.cpuMs), cpuMin, cpuMax, Median(s.rssMb), rssMin,
                rssMax);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // Both programs of the same build tree by default: bench/ and bin/ side by side.
    const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    Series floor{"floor", (here / "bench_startup_floor").string(), {}, {}, {}};
    Series program{"program", argc > 2 ? argv[2] : (here.parent_path() / "bin" / "vorlanta").string(), {}, {}, {}};
    Display display;
    if (!display.Open()) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 1;
    }

    // One start of each first, so that both find their libraries in the page cache.
    uint32_t stamp = 1;
    for (int run = -1; run < runs; ++run) {
        for (Series* s : {&floor, &program}) {
            Start start;
            if (!StartOnce(display, s->program, stamp++, s == &program, start)) {
                std::fprintf(stderr, "%s (%s) showed no window\n", s->name, s->program.c_str());
                return 1;
            }
            if (run < 0) continue;
            s->shownMs.push_back(start.shownMs);
            s->cpuMs.push_back(start.cpuMs);
            s->rssMb.push_back(start.rssKb / 1024.0);
        }
    }
    std::printf("%d starts each, alternating; medians, with the range in brackets\n", runs);
    PrintSeries(floor);
    PrintSeries(program);
    BenchChecks checks;
    // Each start held against the floor's start just before it, under the same load.
    std::vector<double> cpuRatios;
    for (size_t i = 0; i < program.cpuMs.size(); ++i) cpuRatios.push_back(program.cpuMs[i] / floor.cpuMs[i]);
    checks.Ratio("CPU until the window shown, times the floor's", Median(cpuRatios), kCpuLimit);
    checks.Ratio("memory after start-up, times the floor's", Median(program.rssMb) / Median(floor.rssMb), kMemoryLimit);
    std::printf("start-up to the window shown: %.2fx the floor (wall time, which load on the machine stretches)\n",
                Median(program.shownMs) / Median(floor.shownMs));
    return checks.ExitStatus();
}
