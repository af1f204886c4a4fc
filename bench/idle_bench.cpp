// What an idle program costs: both links started as the program starts them, first with no
// port to find, then with the simulated device connected, its setup read and its live records
// flowing as a device in use sends them (fixed values and live status every 100 ms). For
// each, the process's CPU time (every thread) over a fixed time as a share of one core against
// the limit of 0.5 % (a share above it is flagged), and how often the links post to the window
// (each post wakes the GUI thread); the window's part drains the records as the GUI does.
//
//   bench_idle [seconds per phase, default 30] [path of the vorlanta program]
//
// With the program's path, the whole program is measured the same way too (offscreen, its
// own settings in a temporary folder): every thread, and its GUI thread alone. The
// simulated device runs in a child process, so that its own cost is not counted.
//
// The limit of 0.5 % is what the idle program is allowed; with VORLANTA_BENCH_SLOWDOWN the
// benchmark and the program each run a thread that spins that factor of their other threads'
// CPU time (cpupad.h), as a program whose idle work costs that much more would.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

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

BenchChecks g_checks;

// " OVER" for a share past the limit, which is noted for the exit status.
const char* OverLimit(const char* what, double percent) {
    g_checks.Note(what, percent <= kLimitPercent);
    return percent > kLimitPercent ? "  OVER" : "";
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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

void Measure(const char* what, Links& links, int seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(1));  // let the start settle
    const uint64_t postsBefore = links.linkSink.Posts() + links.muxSink.Posts();
    const uint64_t recordsBefore = links.linkSink.Delivered() + links.muxSink.Delivered();
    const double cpuBefore = CpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuBefore;
    const uint64_t posts = links.linkSink.Posts() + links.muxSink.Posts() - postsBefore;
    const uint64_t records = links.linkSink.Delivered() + links.muxSink.Delivered() - recordsBefore;
    const double percent = 100.0 * cpu / wall;
    std::printf("%-28s CPU %6.3f %% of one core (limit %.1f %%)%s over %.0f s, %.1f posts to the window and %.1f "
                "live records per second\n",
                what, percent, kLimitPercent, OverLimit(what, percent), wall, double(posts) / wall, double(records) / wall);
    std::fflush(stdout);
}

// CPU ticks of a process, or of one of its threads, from /proc.
long Ticks(pid_t pid, pid_t tid = 0) {
    const std::string file = "/proc/" + std::to_string(pid) + (tid ? "/task/" + std::to_string(tid) : "") + "/stat";
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return -1;
    char text[1024] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    // Fields after the command name, which ends at the last ')': state is field 3, utime 14.
    const char* p = std::strrchr(text, ')');
    if (!p) return -1;
    long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) != 2) return -1;
    return utime + stime;
}

// CPU ticks of each thread of a process.
std::map<pid_t, long> ThreadTicks(pid_t pid) {
    std::map<pid_t, long> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        const pid_t tid = static_cast<pid_t>(std::atol(entry.path().filename().c_str()));
        const long ticks = Ticks(pid, tid);
        if (tid > 0 && ticks >= 0) out[tid] = ticks;
    }
    return out;
}

// Runs the program offscreen with portPath (or none) as its port, lets it settle, then
// measures it.
void MeasureProgram(const char* what, const std::string& program, const std::string& portPath, int seconds,
                    int settleSeconds) {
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
        if (BenchChecks::Slowdown() != 1.0) setenv("LD_PRELOAD", BENCH_CPUPAD_PATH, 1);
        if (portPath.empty()) unsetenv(LINK_PORT_ENV);
        else setenv(LINK_PORT_ENV, portPath.c_str(), 1);
        const std::string folder = std::filesystem::path(program).parent_path().string();
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(settleSeconds));
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const long allBefore = Ticks(child), guiBefore = Ticks(child, child);
    const std::map<pid_t, long> threadsBefore = ThreadTicks(child);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long allAfter = Ticks(child), guiAfter = Ticks(child, child);
    std::map<pid_t, long> threads = ThreadTicks(child);
    for (auto& [tid, ticks] : threads) {
        const auto before = threadsBefore.find(tid);
        ticks -= before == threadsBefore.end() ? 0 : before->second;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    // A program that ended early (one that could not be started among them) is a zombie by now.
    const bool ended = waitpid(child, nullptr, WNOHANG) == child;
    if (!ended) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    std::filesystem::remove_all(home);
    if (ended || allBefore < 0 || allAfter < 0) {
        std::printf("%-28s the program did not run\n", what);
        g_checks.Note(std::string(what) + ": did not run", false);
        return;
    }
    const auto share = [&](long ticks) { return 100.0 * double(ticks) / double(ticksPerSecond) / wall; };
    const double percent = share(allAfter - allBefore);
    std::printf("%-28s CPU %6.3f %% of one core (limit %.1f %%)%s over %.0f s, GUI thread %6.3f %%\n", what, percent,
                kLimitPercent, OverLimit(what, percent), wall, share(guiAfter - guiBefore));
    for (const auto& [tid, ticks] : threads)
        if (ticks > 0 && tid != child) std::printf("%-28s   thread %d: %6.3f %%\n", "", static_cast<int>(tid), share(ticks));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    // Absolute: the program is started from its own folder.
    const std::string program = argc > 2 ? std::filesystem::absolute(argv[2]).string() : "";
    unsetenv(LINK_PORT_ENV);
    unsetenv(MUX_PORT_ENV);
    StartCpuPad(BenchChecks::Slowdown());

    {
        Links links;
        Measure("links, no port", links, seconds);
    }
    // Started, its window laid out and its settings read: with every core busy that takes seconds.
    if (!program.empty()) MeasureProgram("program, no port", program, "", seconds, 10);

    char dir[] = "/tmp/vorlanta-idle-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string path = std::string(dir) + "/port";
    int ready[2];
    if (pipe(ready) != 0) return 1;
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        close(ready[0]);
        sim::Device device(path);
        device.With([](sim::State& s) {
            s.Live = sim::LongestLiveRecords();
            s.LiveEveryMs = 100;
        });
        const char ok = device.Plug() ? 1 : 0;
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        for (;;) pause();  // ended by the parent
    }
    close(ready[1]);
    char ok = 0;
    if (read(ready[0], &ok, 1) != 1 || !ok) {
        std::fprintf(stderr, "the simulated device did not start\n");
        return 1;
    }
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
            Measure("links, device connected", links, seconds);
        }
    }
    // Connected after its countdown, then the whole setup read.
    if (!program.empty() && status == 0) MeasureProgram("program, device connected", program, path, seconds, 15);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    std::filesystem::remove_all(dir);
    return status != 0 ? status : g_checks.ExitStatus();
}
