// What starting the program costs beside a Qt Widgets program that shows a window of tab pages
// of common controls (bench_startup_floor, built beside this benchmark): the instructions its
// start-up executes (until its window is mapped, painted and answering, and the work of the
// threads it started beside the window is done), and the resident memory a second after the
// window is shown; the time and the CPU time until the window is shown are printed beside
// them. Runs on an X display (xvfb-run), each program started in turn, with its settings in a
// temporary folder and no device.
//
//   xvfb-run -a -s "-screen 0 1400x900x24" bench_startup [runs, default 10] [path of vorlanta,
//       default the one of this build tree]
//
// "Answering" is a window-manager ping (_NET_WM_PING) sent when the window is mapped and
// answered, then sent again: the second answer comes after the event loop has handled the
// first exposure, that is after the first paint.
//
// The instructions are counted by valgrind's cachegrind (five starts of each program, after
// the runs that measure times and memory). The count is the check, not the CPU time: a
// start-up's CPU time is mostly faulting in pages and relocating libraries, and other work on
// the machine, or another machine, stretched the program's against the floor's by as much as
// the 30 % the check must catch (0.83 to 0.98 times the floor's on one machine, 1.13 to 1.18
// on another); the counts repeat within a few thousandths, busy or not.
//
// With VORLANTA_BENCH_SLOWDOWN the program (never the floor) costs that factor: in the counted
// starts it executes that factor of the instructions its own first start counted
// (bench_cpupad, preloaded, executes the rest when loaded); in the timed starts bench_cpupad
// pads its CPU time every 5 ms from the process's start, and it is stopped and continued in
// turn (SIGSTOP, SIGCONT) until its window is shown: 10 ms running, then 10 ms times that
// factor less one stopped, so that it also starts that factor later.
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

// Instructions of the start-up, times the floor's: 0.86 on one machine, quiet, with every core
// busy and beside a compiler-heavy build alike; 1.13 with VORLANTA_BENCH_SLOWDOWN=1.3.
constexpr double kInstructionLimit = 1.0;
constexpr int kCountedRuns = 5;
constexpr double kMemoryLimit = 1.5;  // memory after start-up, times the floor's: 1.30
constexpr int kWaitMs = 30000;        // longest wait for a window or an answer
constexpr int kCountedWaitMs = 300000;  // the same under the counting tool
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

// What every thread of a process has had of the CPU so far, and waited for it, in ms (the
// scheduler's own counts).
struct SchedMs {
    double onCpu = 0, waiting = 0;
};

SchedMs Sched(pid_t pid) {
    SchedMs total;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double onCpu = 0, waiting = 0;
        if (in >> onCpu >> waiting) {
            total.onCpu += onCpu / 1e6;
            total.waiting += waiting / 1e6;
        }
    }
    return total;
}

double CpuMs(pid_t pid) { return Sched(pid).onCpu; }

// Whether a process has a child process (the session bus's launcher, for one) still running.
bool HasChildren(pid_t pid) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // pid (name) state ppid ...: the name may hold spaces and brackets.
        const size_t end = stat.rfind(')');
        char state = 0;
        pid_t parent = 0;
        if (end != std::string::npos && std::sscanf(stat.c_str() + end + 1, " %c %d", &state, &parent) == 2 &&
            parent == pid)
            return true;
    }
    return false;
}

// Waits until a counted start has done all its start-up work: the threads it starts beside
// the window (the session bus's, the early reads) may end theirs after the window is shown on
// a busy machine, and are counted then only if the count waits for them. Settled is a process
// with no child that over half a second neither ran nor waited for a core for more than 10 ms
// (a busy machine keeps a process with work waiting, not idle); the program at rest only wakes
// every 100 ms to look for its port.
void WaitUntilSettled(pid_t pid, Clock::time_point deadline) {
    SchedMs before = Sched(pid);
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const SchedMs now = Sched(pid);
        if (now.onCpu - before.onCpu < 10 && now.waiting - before.waiting < 10 && !HasChildren(pid)) return;
        before = now;
    }
}

// A start timed as it is (slowed by the CPU pad and the stops when asked), or counted under
// cachegrind, with padInstructions executed on top when loaded.
struct StartMode {
    bool counted = false;
    bool slowed = false;
    std::uint64_t padInstructions = 0;
};

struct Start {
    double shownMs = 0, cpuMs = 0;
    long rssKb = 0;
    double instructions = 0;
};

// The instructions cachegrind's log names ("==pid== I   refs:      167,693,245"), or 0.
double CountedInstructions(const std::string& log) {
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find("refs:");
        if (at == std::string::npos) continue;
        const size_t name = line.find_last_not_of(' ', at - 1);
        if (name == std::string::npos || line[name] != 'I' || name == 0 || line[name - 1] != ' ') continue;
        std::string digits;
        for (char c : line.substr(at + 5))
            if (c >= '0' && c <= '9') digits += c;
        return digits.empty() ? 0 : std::stod(digits);
    }
    return 0;
}

// Starts program, waits until its window is shown, reads its memory or its count, ends it.
bool StartOnce(Display& display, const std::string& program, uint32_t stamp, const StartMode& mode, Start& out) {
    char dir[] = "/tmp/vorlanta-startup-XXXXXX";
    if (!mkdtemp(dir)) return false;
    const std::string home(dir);
    std::filesystem::create_directories(home + "/config");
    std::filesystem::create_directories(home + "/runtime");
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
    // Each process of the start (a child it forks too) logs to a file of its own.
    const std::string logOption = "--log-file=" + home + "/count.%p";
    const std::string pad = std::to_string(mode.padInstructions);
    const bool stretched = !mode.counted && mode.slowed && BenchChecks::Slowdown() != 1.0;
    display.Drain();
    std::fflush(nullptr);  // else the child's freopen writes what this process has buffered
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
        setenv(LINK_PORT_ENV, (home + "/no-port").c_str(), 1);  // no device takes part
        if (stretched) {
            setenv("LD_PRELOAD", BENCH_CPUPAD_PATH, 1);
            setenv("VORLANTA_BENCH_PAD_MS", "5", 1);
        }
        if (mode.counted && mode.padInstructions) {
            setenv("LD_PRELOAD", BENCH_CPUPAD_PATH, 1);
            setenv("VORLANTA_BENCH_PAD_INSTRUCTIONS", pad.c_str(), 1);
        }
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(1);
        if (mode.counted)
            execlp("valgrind", "valgrind", "--tool=cachegrind", "--cache-sim=no", "--cachegrind-out-file=/dev/null",
                   logOption.c_str(), program.c_str(), static_cast<char*>(nullptr));
        else
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::atomic<bool> shownOrGone{false};
    std::thread stretch;
    if (stretched)
        stretch = std::thread([&] {
            const auto stopped = std::chrono::duration<double, std::milli>(10.0 * (BenchChecks::Slowdown() - 1.0));
            while (!shownOrGone.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                kill(child, SIGSTOP);
                std::this_thread::sleep_for(stopped);
                kill(child, SIGCONT);
            }
        });
    const auto deadline = start + std::chrono::milliseconds(mode.counted ? kCountedWaitMs : kWaitMs);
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
    if (shown && !mode.counted) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
        out.rssKb = RssKb(child);
    }
    if (shown && mode.counted) WaitUntilSettled(child, deadline);
    // The counting tool writes its count when the program ends, also by this signal.
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    if (mode.counted) out.instructions = CountedInstructions(home + "/count." + std::to_string(child));
    std::filesystem::remove_all(home);
    return shown && (mode.counted ? out.instructions > 0 : out.rssKb > 0);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
    const char* name;
    std::string program;
    std::vector<double> shownMs, cpuMs, rssMb, instructions;
};

std::pair<double, double> Range(const std::vector<double>& v) {
    return {*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
}

void PrintSeries(const Series& s) {
    const auto [shownMin, shownMax] = Range(s.shownMs);
    const auto [cpuMin, cpuMax] = Range(s.cpuMs);
    const auto [rssMin, rssMax] = Range(s.rssMb);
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
    Series floor{"floor", (here / "bench_startup_floor").string(), {}, {}, {}, {}};
    Series program{"program", argc > 2 ? argv[2] : (here.parent_path() / "bin" / "vorlanta").string(), {}, {}, {}, {}};
    Display display;
    if (!display.Open()) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 1;
    }
    if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "valgrind not found: its cachegrind counts the start-ups' instructions\n");
        return 1;
    }

    // One start of each first, so that both find their libraries in the page cache.
    uint32_t stamp = 1;
    for (int run = -1; run < runs; ++run) {
        for (Series* s : {&floor, &program}) {
            Start start;
            if (!StartOnce(display, s->program, stamp++, StartMode{false, s == &program, 0}, start)) {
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

    // Slowed, the program executes the factor of what its own start counts unslowed.
    std::uint64_t pad = 0;
    if (const double factor = BenchChecks::Slowdown(); factor != 1.0) {
        Start base;
        if (!StartOnce(display, program.program, stamp++, StartMode{true, false, 0}, base)) {
            std::fprintf(stderr, "program (%s) showed no window or was not counted\n", program.program.c_str());
            return 1;
        }
        pad = static_cast<std::uint64_t>(base.instructions * (factor - 1.0));
    }
    for (int run = 0; run < kCountedRuns; ++run) {
        for (Series* s : {&floor, &program}) {
            Start start;
            if (!StartOnce(display, s->program, stamp++, StartMode{true, false, s == &program ? pad : 0}, start)) {
                std::fprintf(stderr, "%s (%s) showed no window or was not counted\n", s->name, s->program.c_str());
                return 1;
            }
            s->instructions.push_back(start.instructions);
        }
    }
    const auto [floorMin, floorMax] = Range(floor.instructions);
    const auto [programMin, programMax] = Range(program.instructions);
    std::printf("instructions of the start-up, %d starts each under cachegrind: floor %.2f M (%.2f-%.2f), "
                "program %.2f M (%.2f-%.2f)%s\n",
                kCountedRuns, Median(floor.instructions) / 1e6, floorMin / 1e6, floorMax / 1e6,
                Median(program.instructions) / 1e6, programMin / 1e6, programMax / 1e6,
                pad ? (", of them " + std::to_string(pad / 1000000) + " M the slowdown's").c_str() : "");

    BenchChecks checks;
    // Each start held against the floor's start just before it.
    const auto pairedRatio = [&](std::vector<double> Series::*figures) {
        std::vector<double> ratios;
        for (size_t i = 0; i < (program.*figures).size(); ++i)
            ratios.push_back((program.*figures)[i] / (floor.*figures)[i]);
        return Median(ratios);
    };
    checks.Ratio("instructions of the start-up, times the floor's", pairedRatio(&Series::instructions),
                 kInstructionLimit);
    checks.Ratio("memory after start-up, times the floor's", Median(program.rssMb) / Median(floor.rssMb), kMemoryLimit);
    std::printf("CPU until the window shown: %.2fx the floor (unchecked: it moves with the machine and its load)\n",
                pairedRatio(&Series::cpuMs));
    std::printf("start-up to the window shown: %.2fx the floor (wall time, which load on the machine stretches)\n",
                Median(program.shownMs) / Median(floor.shownMs));
    return checks.ExitStatus();
}
