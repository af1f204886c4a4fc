// What an idle program costs: both links started as the program starts them, first with no
// port to find, then with the simulated device connected and its setup read, resting with no
// records, then with its live records flowing as a device in use sends them (fixed values and
// live status every 100 ms), then with a transmitter whose firmware is too old for the program.
// For each, the process's CPU time (every thread) over a fixed time as a share of one core
// against the allowance of 0.5 % (a share above it is flagged), how often the links post to the
// window (each post wakes the GUI thread) and how many requests reach the devices; the window's
// part drains the records as the GUI does. Between them, the time from the port going away
// (unplugged while the link rests) to the link telling the window that no device is there,
// against a limit.
//
//   bench_idle [seconds per phase, default 30] [path of the vorlanta program]
//
// With the program's path, the whole program is measured the same way too (offscreen, its
// own settings in a temporary folder): every thread, and its GUI thread alone. The
// simulated devices run in a child process, so that their own cost is not counted.
//
// The allowance is what the idle program may cost; it is no regression limit, since an idle
// program's share moves with how deeply the machine's cores sleep. The regression checks come
// after each connected phase: the records ten times as often, the measured process and a floor
// (a process that takes the same records in from a second simulated device, RunFloor) on one
// core kept awake, and the median of rounds of their CPU times' ratio against a limit. With no
// port there is no such check: the links then only wake every 100 ms to look for it, and
// against a floor that does the same, runs spread as far as a 30 % slowdown moves them. With a
// too-old transmitter the links have nothing more to do than with a good one, and are held to
// the same limits. The whole program's ratio against the floor is printed unchecked: it moves
// with the machine's load by more than a 30 % slowdown moves it.
//
// With VORLANTA_BENCH_SLOWDOWN the benchmark and the program each run a thread that spins that
// factor less one of their other threads' CPU time (cpupad.h), as a program whose idle work
// costs that much more would, kept off the core of the checks against the floor; the floor is
// not slowed.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/linktestutil.h"
#include "link/muxpccomm.h"
#include "link/pccomm.h"
#include "link/usbids.h"
#include "benchchecks.h"
#include "cpupad.h"
#include "simdevice.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kLimitPercent = 0.5;  // of one core
// The measured process's CPU time against the floor's, records every 10 ms. The links alone:
// medians of 0.97 to 1.06 in 15 runs with every core busy, 1.00 to 1.08 in five on a quiet
// machine; with the work 30 % slower 1.26 to 1.34 busy (9), 1.33 to 1.48 quiet (5). On
// another machine, the pad kept off the measured core: 0.90 to 1.02 quiet, busy and beside a
// compiler-heavy build; slowed 1.21 to 1.24 quiet and busy. These are the regression checks.
// The whole program (it shows the records and checks its ports) moves with the machine's load
// by more than a 30 % slowdown moves it: medians of 1.38 to 2.13 quiet, busy and beside a
// build, slowed 2.02 to 2.49, so no limit parts the two; it is printed beside them, unchecked.
constexpr double kLinksFloorLimit = 1.17;
// A floor's limit for a ratio that is printed, not checked.
constexpr double kUnchecked = 0;
// Records as a device in use sends them, and ten times as often for the checks against the
// floor, where a record's cost outweighs the wake-ups and timers of an idle program.
constexpr uint8_t kLiveEveryMs = 100, kFastLiveEveryMs = 10;
// To the simulated devices' process: how often they send, in ms (0: never), whether the core
// that the checks against a floor use is kept awake, the transmitter's firmware, the port
// unplugged (answered with when it went, in steady-clock nanoseconds) or plugged in again, and
// a question for the requests the device has received so far (answered with their count).
enum : uint8_t { kCoreSleeps = 1, kCoreAwake = 2, kTxTooOld = 3, kTxGood = 4, kUnplug = 5, kPlug = 6, kCountRequests = 7 };
// Firmware 1.05: the program works with 1.06 and later.
constexpr uint16_t kTooOldFirmware = 0x0105;
int g_commandFd = -1, g_answerFd = -1;

void Command(uint8_t what) {
    if (g_commandFd >= 0 && write(g_commandFd, &what, 1) != 1) std::perror("bench_idle: to the simulated devices");
}

// A command that the simulated devices' process answers with a number.
uint64_t Ask(uint8_t what) {
    Command(what);
    uint64_t answer = 0;
    if (read(g_answerFd, &answer, sizeof answer) != sizeof answer) std::perror("bench_idle: from the simulated devices");
    return answer;
}

// The cores this process may run on, as the benchmark started.
cpu_set_t g_allCores;

// The core where a measured process and the floor run side by side while the records come
// fast, so that both see the same core in the same state: the last one allowed.
cpu_set_t MeasureCore() {
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
        if (CPU_ISSET(cpu, &g_allCores)) {
            CPU_SET(cpu, &one);
            break;
        }
    return one;
}

void SetAffinity(pid_t tid, const cpu_set_t& cores) {
    if (sched_setaffinity(tid, sizeof cores, &cores) != 0) std::perror("bench_idle: sched_setaffinity");
}

// Every thread of a process; threads it starts later follow the thread that starts them. The
// slowdown's pad goes to the other cores, if any: on the measured core it would take turns
// with the threads it pads.
void SetProcessAffinity(pid_t pid, const cpu_set_t& cores) {
    cpu_set_t others = g_allCores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &cores)) CPU_CLR(cpu, &others);
    if (CPU_COUNT(&others) == 0) others = g_allCores;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        if (const pid_t tid = static_cast<pid_t>(std::atol(entry.path().filename().c_str())); tid > 0) {
            std::ifstream comm(entry.path() / "comm");
            std::string name;
            std::getline(comm, name);
            const cpu_set_t& set = name == kCpuPadThreadName ? others : cores;
            sched_setaffinity(tid, sizeof set, &set);  // a thread that ended meanwhile is no matter
        }
}
// The slowdown's pad every quarter of a second: more often, an idle program's share of it
// would be less than its wake-ups cost.
constexpr int kPadMs = 250;

BenchChecks g_checks;

// " OVER" for a share past the limit, which is noted for the exit status.
const char* OverLimit(const char* what, double percent) {
    g_checks.Note(what, percent <= kLimitPercent);
    return percent > kLimitPercent ? "  OVER" : "";
}

// Both links as the program runs them: the MUX link tunnels through the other one.
struct Links {
    MuxTunnelFlags tunnel;
    std::unique_ptr<CPCComm> link = std::make_unique<CPCComm>();
    std::unique_ptr<CMUXPCComm> mux = std::make_unique<CMUXPCComm>();
    // Destroyed first: each stops listening to its link.
    NoticeDrainer<CPCComm> linkSink{*link, ASYNC_QUEUE_SIZE, [](const T_AsyncDataCollector&) {}};
    NoticeDrainer<CMUXPCComm> muxSink{*mux, MUX_ASYNC_QUEUE_SIZE, [](const T_AsyncDataCollector&) {}};

    Links() {
        link->SetDeviceIds(LINK_USB_VID, LINK_USB_PID, 0, 0);
        mux->SetTunnel(link.get(), &tunnel);
        mux->SetDeviceIds(LINK_USB_VID, MUX_USB_PID, 0, 0);
    }
    ~Links() {
        mux->SetNotifyWindow(nullptr);
        link->SetNotifyWindow(nullptr);
        mux->Stop();
        link->Stop();
    }
};

// CPU time of one thread in seconds, from the scheduler's own count in nanoseconds (the
// tick counts of /proc/<pid>/stat come in 10-ms steps, a tenth of what an idle program takes
// in half a minute); -1 when the thread is gone.
double ThreadCpu(pid_t pid, pid_t tid) {
    const std::string file = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat";
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return -1;
    unsigned long long ns = 0;
    const int read = std::fscanf(f, "%llu", &ns);
    std::fclose(f);
    return read == 1 ? double(ns) * 1e-9 : -1;
}

// CPU time of each thread of a process.
std::map<pid_t, double> ThreadsCpu(pid_t pid) {
    std::map<pid_t, double> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        const pid_t tid = static_cast<pid_t>(std::atol(entry.path().filename().c_str()));
        const double cpu = tid > 0 ? ThreadCpu(pid, tid) : -1;
        if (cpu >= 0) out[tid] = cpu;
    }
    return out;
}

// CPU time of a process's threads that live; -1 when it is gone.
double ProcessCpu(pid_t pid) {
    const std::map<pid_t, double> threads = ThreadsCpu(pid);
    if (threads.empty()) return -1;
    double sum = 0;
    for (const auto& [tid, cpu] : threads) sum += cpu;
    return sum;
}

// The floor: what any program must at least do to take these records in, run in a process of
// its own against a second simulated device that sends the same records at the same rate. A
// reader thread cuts the frames and checks their sums, and hands each to the main thread,
// which wakes for it as a window wakes for the link's posts and turns every field into text.
// Ended by the benchmark.
int RunFloor(const char* path) {
    const int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 1;
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
    const int wake = eventfd(0, EFD_CLOEXEC);
    if (wake < 0) return 1;
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> queue;
    std::thread([&] {
        std::vector<uint8_t> buffer;
        uint8_t chunk[4096];
        for (;;) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(1);  // the device went away
            buffer.insert(buffer.end(), chunk, chunk + n);
            size_t pos = 0;
            for (;;) {
                // A frame: start byte, source, destination, command, its whole length, the sum.
                while (pos < buffer.size() && buffer[pos] != 0xEF) ++pos;
                if (buffer.size() - pos < 7) break;
                const size_t length = size_t(buffer[pos + 5]) | size_t(buffer[pos + 6]) << 8;
                if (length < 9) {
                    ++pos;
                    continue;
                }
                if (buffer.size() - pos < length) break;
                uint32_t sum = 0;
                for (size_t i = 0; i < length - 2; ++i) sum += buffer[pos + i];
                if (uint16_t(sum) == (buffer[pos + length - 2] | buffer[pos + length - 1] << 8)) {
                    std::lock_guard lock(mutex);
                    queue.emplace_back(buffer.begin() + std::ptrdiff_t(pos), buffer.begin() + std::ptrdiff_t(pos + length));
                }
                const uint64_t one = 1;
                if (write(wake, &one, sizeof one) != sizeof one) _exit(1);
                pos += length;
            }
            buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(pos));
        }
    }).detach();
    volatile uint32_t seen = 0;
    std::vector<std::vector<uint8_t>> taken;
    for (;;) {
        pollfd pfd{wake, POLLIN, 0};
        if (poll(&pfd, 1, -1) <= 0) continue;
        uint64_t count = 0;
        if (read(wake, &count, sizeof count) != sizeof count) continue;
        {
            std::lock_guard lock(mutex);
            taken.swap(queue);
        }
        // Each field as text, as a page shows a value.
        std::string text;
        for (const std::vector<uint8_t>& frame : taken) {
            text.clear();
            for (size_t i = 0; i + 1 < frame.size(); i += 2) {
                char field[16];
                const int n = std::snprintf(field, sizeof field, "%d ", int16_t(frame[i] | frame[i + 1] << 8));
                text.append(field, size_t(std::max(n, 0)));
            }
            for (const char c : text) seen = seen * 31 + uint8_t(c);
        }
        taken.clear();
    }
}

// One phase measured in rounds, each against the floor's CPU time in the same round.
struct Phase {
    std::vector<double> ratios;  // CPU time against the floor's, one per round
    double cpu = 0, floorCpu = 0, wall = 0;
    bool ran = true;
};

constexpr int kRoundSeconds = 3;

// Rounds of kRoundSeconds for seconds in all; cpu() gives the measured CPU time so far (< 0:
// it is gone), floor is the floor's process or 0 for none.
template <typename Cpu>
Phase MeasureRounds(Cpu&& cpu, pid_t floor, int seconds) {
    Phase phase;
    const int rounds = std::max(1, seconds / kRoundSeconds);
    for (int r = 0; r < rounds && phase.ran; ++r) {
        const double cpuBefore = cpu(), floorBefore = floor ? ProcessCpu(floor) : 0;
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(kRoundSeconds));
        const double cpuAfter = cpu(), floorAfter = floor ? ProcessCpu(floor) : 0;
        phase.wall += std::chrono::duration<double>(Clock::now() - start).count();
        if (cpuBefore < 0 || cpuAfter < 0 || floorBefore < 0 || floorAfter < 0) {
            phase.ran = false;
            break;
        }
        phase.cpu += cpuAfter - cpuBefore;
        phase.floorCpu += floorAfter - floorBefore;
        if (floor && floorAfter > floorBefore) phase.ratios.push_back((cpuAfter - cpuBefore) / (floorAfter - floorBefore));
    }
    return phase;
}

// The share of one core against the allowance.
void ReportShare(const std::string& what, const Phase& phase) {
    const double percent = 100.0 * phase.cpu / phase.wall;
    std::printf("%-28s CPU %6.3f %% of one core (limit %.1f %%)%s over %.0f s\n", what.c_str(), percent,
                kLimitPercent, OverLimit(what.c_str(), percent), phase.wall);
}

// The floor's process (0: none, the phase is not measured against it) and the limit of a
// process's CPU time against the floor's (kUnchecked: printed only).
struct Floor {
    pid_t Pid = 0;
    double Limit = 0;
};

// The records ten times as often, the measured process and the floor on the same core, kept
// awake: the median of the rounds' ratios against the floor's limit.
template <typename Cpu>
void MeasureAgainstFloor(const std::string& what, pid_t measured, Cpu&& cpu, const Floor& floor, int seconds) {
    const cpu_set_t core = MeasureCore();
    SetProcessAffinity(measured, core);
    SetProcessAffinity(floor.Pid, core);
    Command(kCoreAwake);
    Command(kFastLiveEveryMs);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Phase phase = MeasureRounds(cpu, floor.Pid, seconds);
    Command(kLiveEveryMs);
    Command(kCoreSleeps);
    SetProcessAffinity(measured, g_allCores);
    SetProcessAffinity(floor.Pid, g_allCores);
    const std::string how = "records every " + std::to_string(kFastLiveEveryMs) + " ms";
    if (!phase.ran || phase.ratios.empty()) {
        std::printf("%-28s   %s: %s\n", "", how.c_str(), phase.ran ? "the floor took no CPU time" : "the process ended");
        g_checks.Note(what + ": not measured against the floor", false);
        return;
    }
    std::printf("%-28s   %s: CPU %.3f %% of one core, the floor %.3f %%; rounds against it:", "", how.c_str(),
                100.0 * phase.cpu / phase.wall, 100.0 * phase.floorCpu / phase.wall);
    for (const double ratio : phase.ratios) std::printf(" %.2f", ratio);
    std::printf("\n");
    const std::string line =
        what + ": CPU against the floor's (median of " + std::to_string(phase.ratios.size()) + " rounds)";
    if (floor.Limit == kUnchecked) std::printf("%-56s %8.2f (unchecked)\n", line.c_str(), BenchMedian(phase.ratios));
    else g_checks.Ratio(line, BenchMedian(phase.ratios), floor.Limit);
    std::fflush(stdout);
}

void Measure(const char* what, Links& links, const Floor& floor, int seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(1));  // let the start settle
    const uint64_t postsBefore = links.linkSink.Posts() + links.muxSink.Posts();
    const uint64_t recordsBefore = links.linkSink.Delivered() + links.muxSink.Delivered();
    const uint64_t requestsBefore = Ask(kCountRequests);
    const auto cpu = [] { return BenchProcessCpuSeconds(); };
    const Phase phase = MeasureRounds(cpu, 0, seconds);
    const uint64_t posts = links.linkSink.Posts() + links.muxSink.Posts() - postsBefore;
    const uint64_t records = links.linkSink.Delivered() + links.muxSink.Delivered() - recordsBefore;
    const uint64_t requests = Ask(kCountRequests) - requestsBefore;
    ReportShare(what, phase);
    std::printf("%-28s   %.1f posts to the window, %.1f live records and %.1f requests to the devices per second\n", "",
                double(posts) / phase.wall, double(records) / phase.wall, double(requests) / phase.wall);
    if (floor.Pid) MeasureAgainstFloor(what, getpid(), cpu, floor, seconds);
    std::fflush(stdout);
}

// Passes the link's messages on to the window's part and notes when the link last told it
// that no device is there, and how often that the transmitter's firmware is too old.
class LinkWatch : public NotifySink {
public:
    LinkWatch(CPCComm& link, NotifySink& window) : m_Link(link), m_Window(window) { m_Link.SetNotifyWindow(this); }
    ~LinkWatch() override { m_Link.SetNotifyWindow(&m_Window); }
    LinkWatch(const LinkWatch&) = delete;
    LinkWatch& operator=(const LinkWatch&) = delete;

    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        // A connect state comes with the link state, never 0; frame traffic with 0.
        if (message == WM_COMM_STATE && wParam == CONNECT_NONE && lParam != 0)
            m_GoneAtNs = Clock::now().time_since_epoch().count();
        if (message == WM_COMM_EVENT && wParam == COMMEVENT_FW_TOO_OLD) ++m_TooOld;
        m_Window.Post(message, wParam, lParam);
    }
    // Steady-clock nanoseconds; 0 until told (again, after Forget).
    int64_t GoneAtNs() const { return m_GoneAtNs; }
    void Forget() { m_GoneAtNs = 0; }
    uint64_t TooOld() const { return m_TooOld; }

private:
    CPCComm& m_Link;
    NotifySink& m_Window;
    std::atomic<int64_t> m_GoneAtNs{0};
    std::atomic<uint64_t> m_TooOld{0};
};

// The worker's 100-ms cycles saw a port gone 70 to 120 ms after it went.
constexpr double kHangUpLimitMs = 70;
constexpr int kHangUpRounds = 5;

// Unplugged while the links rest, in rounds, each after the device was plugged in again and
// read: the time from the port going to the link telling the window that no device is there.
void MeasureHangUp(Links& links) {
    LinkWatch watch(*links.link, links.linkSink);
    std::vector<double> ms;
    for (int r = 0; r < kHangUpRounds; ++r) {
        std::this_thread::sleep_for(std::chrono::seconds(1));  // at rest
        watch.Forget();
        const auto unplugged = static_cast<int64_t>(Ask(kUnplug));
        if (!WaitUntil([&] { return watch.GoneAtNs() != 0; }, 10000)) break;
        ms.push_back(double(watch.GoneAtNs() - unplugged) * 1e-6);
        Command(kPlug);
        // Connected again after its countdown, and the devices told who they are.
        if (!WaitUntil([&] { return links.link->GetConnectState() == CONNECT_OK && links.link->IsLoaded(0x63); }, 60000))
            break;
    }
    const std::string what = "links, unplugged at rest: device gone after";
    if (ms.size() != size_t(kHangUpRounds)) {
        std::printf("%s: the link did not see the port go, or not come back\n", what.c_str());
        g_checks.Note(what, false);
        return;
    }
    std::printf("%-28s   ms, %d rounds:", "links, unplugged at rest", kHangUpRounds);
    for (const double t : ms) std::printf(" %.2f", t);
    std::printf("\n");
    g_checks.Ratio(what + " (slowest round)", *std::max_element(ms.begin(), ms.end()), kHangUpLimitMs, " ms");
    std::fflush(stdout);
}

// Runs the program offscreen with portPath (or none) as its port, lets it settle, then
// measures it.
void MeasureProgram(const char* what, const std::string& program, const std::string& portPath, const Floor& floor,
                    int seconds, int settleSeconds) {
    char dir[] = "/tmp/vorlanta-idle-program-XXXXXX";
    if (!mkdtemp(dir)) return;
    const std::string home(dir);
    std::filesystem::create_directories(home + "/config");
    std::filesystem::create_directories(home + "/runtime");
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
        if (BenchChecks::Slowdown() != 1.0) {
            setenv("LD_PRELOAD", BENCH_CPUPAD_PATH, 1);
            setenv("VORLANTA_BENCH_PAD_MS", std::to_string(kPadMs).c_str(), 1);
        }
        if (portPath.empty()) unsetenv(LINK_PORT_ENV);
        else setenv(LINK_PORT_ENV, portPath.c_str(), 1);
        const std::string folder = std::filesystem::path(program).parent_path().string();
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(settleSeconds));
    const std::map<pid_t, double> threadsBefore = ThreadsCpu(child);
    const double guiBefore = ThreadCpu(child, child);
    const uint64_t requestsBefore = Ask(kCountRequests);
    const auto cpu = [child] { return ProcessCpu(child); };
    const Phase phase = MeasureRounds(cpu, 0, seconds);
    const uint64_t requests = Ask(kCountRequests) - requestsBefore;
    const double guiAfter = ThreadCpu(child, child);
    std::map<pid_t, double> threads = ThreadsCpu(child);
    for (auto& [tid, used] : threads) {
        const auto before = threadsBefore.find(tid);
        used -= before == threadsBefore.end() ? 0 : before->second;
    }
    if (phase.ran && guiBefore >= 0 && guiAfter >= 0) {
        ReportShare(what, phase);
        const auto share = [&](double used) { return 100.0 * used / phase.wall; };
        std::printf("%-28s   GUI thread %6.3f %%; %.1f requests to the devices per second\n", "",
                    share(guiAfter - guiBefore), double(requests) / phase.wall);
        for (const auto& [tid, used] : threads)
            if (used > 0 && tid != child)
                std::printf("%-28s   thread %d: %6.3f %%\n", "", static_cast<int>(tid), share(used));
        if (floor.Pid) MeasureAgainstFloor(what, child, cpu, floor, seconds);
    }
    // A program that ended early (one that could not be started among them) is a zombie by now.
    const bool ended = waitpid(child, nullptr, WNOHANG) == child;
    if (!ended) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    std::filesystem::remove_all(home);
    if (ended || !phase.ran || guiBefore < 0 || guiAfter < 0) {
        std::printf("%-28s the program did not run\n", what);
        g_checks.Note(std::string(what) + ": did not run", false);
    }
    std::fflush(stdout);
}

}  // namespace

// Starts this benchmark again as the floor, reading port.
pid_t StartFloor(const char* self, const std::string& port) {
    std::fflush(nullptr);
    const pid_t floor = fork();
    if (floor == 0) {
        execl("/proc/self/exe", self, "--floor", port.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return floor;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--floor") == 0) return RunFloor(argv[2]);
    CPU_ZERO(&g_allCores);
    if (sched_getaffinity(0, sizeof g_allCores, &g_allCores) != 0) CPU_SET(0, &g_allCores);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    // Absolute: the program is started from its own folder.
    const std::string program = argc > 2 ? std::filesystem::absolute(argv[2]).string() : "";
    unsetenv(LINK_PORT_ENV);
    unsetenv(MUX_PORT_ENV);

    char dir[] = "/tmp/vorlanta-idle-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string path = std::string(dir) + "/port", floorPath = std::string(dir) + "/floor";
    int ready[2], command[2];
    if (pipe(ready) != 0 || pipe(command) != 0) return 1;
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        close(ready[0]);
        close(command[1]);
        // One device for the program, the same for the floor.
        sim::Device device(path), floorDevice(floorPath);
        const uint16_t goodFirmware = device.With([](sim::State& s) { return s.Tx.Firmware; });
        const auto answer = [&](uint64_t value) {
            if (write(ready[1], &value, sizeof value) != sizeof value) _exit(1);
        };
        for (sim::Device* d : {&device, &floorDevice})
            d->With([](sim::State& s) {
                s.Live = sim::LongestLiveRecords();
                s.LiveEveryMs = 0;  // until the connected phases: nothing reads the port before
            });
        const char ok = device.Plug() && floorDevice.Plug() ? 1 : 0;
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        // While a check against a floor runs, the core it is measured on never idles: a thread
        // woken on an idle core pays for its wake-up several times what it pays on a busy one,
        // and how much moves from run to run. The lowest class gives way to anything else.
        std::atomic<bool> awake{false};
        std::thread([&awake] {
            SetAffinity(0, MeasureCore());
            sched_param none{};
            pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
            for (;;)  // spins while awake
                if (!awake.load(std::memory_order_relaxed)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }).detach();
        // Then the parent's commands, until it ends this process.
        for (uint8_t what = 0; read(command[0], &what, 1) == 1;) {
            switch (what) {
                case kCoreAwake:
                case kCoreSleeps:
                    awake = what == kCoreAwake;
                    continue;
                case kTxTooOld:
                case kTxGood:
                    device.With([&](sim::State& s) { s.Tx.Firmware = what == kTxTooOld ? kTooOldFirmware : goodFirmware; });
                    continue;
                case kUnplug:
                    device.Unplug();
                    answer(uint64_t(device.UnpluggedAt().time_since_epoch().count()));
                    continue;
                case kPlug:
                    if (!device.Plug()) std::fprintf(stderr, "bench_idle: the simulated device was not plugged in again\n");
                    continue;
                case kCountRequests:
                    answer(device.With([](sim::State& s) { return uint64_t(s.Requests.size()); }));
                    continue;
                default:
                    for (sim::Device* d : {&device, &floorDevice}) d->With([what](sim::State& s) { s.LiveEveryMs = what; });
            }
        }
        for (;;) pause();
    }
    close(ready[1]);
    close(command[0]);
    g_commandFd = command[1];
    g_answerFd = ready[0];
    char ok = 0;
    if (read(ready[0], &ok, 1) != 1 || !ok) {
        std::fprintf(stderr, "the simulated device did not start\n");
        return 1;
    }
    const pid_t floor = StartFloor(argv[0], floorPath);
    if (floor < 0) return 1;
    StartCpuPad(BenchChecks::Slowdown(), std::chrono::milliseconds(kPadMs));

    {
        Links links;
        Measure("links, no port", links, Floor{}, seconds);
    }
    // Started, its window laid out and its settings read: with every core busy that takes seconds.
    if (!program.empty()) MeasureProgram("program, no port", program, "", Floor{}, seconds, 10);

    Command(kLiveEveryMs);
    setenv(LINK_PORT_ENV, path.c_str(), 1);
    int status = 0;
    {
        Links links;
        // The first complete setup read, asked for as the window asks once both devices show
        // up: from then on the link has nothing to do.
        links.link->RequestRead(true, true);
        const uint32_t all = BLOCK_HARDWARE | BLOCK_PRODUCTION | BLOCK_SETUP | BLOCK_DYNAMIC | BLOCK_VERSION;
        if (!WaitUntil([&] { return links.link->IsLoaded(BLOCK_TX | all) && links.link->IsLoaded(BLOCK_RX | all); },
                       60000)) {
            std::fprintf(stderr, "the simulated device was not read\n");
            status = 1;
        } else {
            // At rest: nothing asked of the link, and the devices send nothing.
            Command(0);
            Measure("links, resting, no records", links, Floor{}, seconds);
            Command(kLiveEveryMs);
            Measure("links, device connected", links, Floor{floor, kLinksFloorLimit}, seconds);
            MeasureHangUp(links);
        }
    }
    // Connected after its countdown, then the whole setup read.
    if (!program.empty() && status == 0)
        MeasureProgram("program, device connected", program, path, Floor{floor, kUnchecked}, seconds, 15);

    // A transmitter too old for the program, its live records flowing as a good one's: the link
    // tells the window so, and then has nothing to do.
    Command(kTxTooOld);
    if (status == 0) {
        Links links;
        LinkWatch watch(*links.link, links.linkSink);
        links.link->RequestRead(true, true);
        if (!WaitUntil([&] { return watch.TooOld() > 0; }, 60000)) {
            std::fprintf(stderr, "the too-old transmitter was not told of\n");
            status = 1;
        } else {
            Measure("links, too-old transmitter", links, Floor{floor, kLinksFloorLimit}, seconds);
        }
    }
    if (!program.empty() && status == 0)
        MeasureProgram("program, too-old transmitter", program, path, Floor{floor, kUnchecked}, seconds, 15);
    Command(kTxGood);
    for (const pid_t p : {floor, child}) {
        kill(p, SIGTERM);
        waitpid(p, nullptr, 0);
    }
    std::filesystem::remove_all(dir);
    return status != 0 ? status : g_checks.ExitStatus();
}
