// The link's reads and writes against the simulated device with no added delay, beside the
// floor: the same request frames sent over the pseudo-terminal of a second, identical simulated
// device by a bare loop built as the link is (one thread sends and waits for the reply as the
// link's worker does, a reader thread takes each whole reply, checks its sum and hands it over),
// with none of the link's block work; for a write the floor also finds, packs and seals the
// changed tokens itself, and must send the link's very frames. Link runs and floor passes take turns, and both
// sides' threads share the same three cores, one for each role: so both meet the same load.
//
// The checks compare the CPU time of the link's two threads with that of the floor's two, and
// the wall times print beside them. On a machine whose cores are all busy, the wall time of a
// round trip over a pseudo-terminal is mostly each wake-up's wait for a core, which neither side
// controls: there, a run's median wall-time ratio of link to floor ranged from 0.9 to 3.0, and
// its best request's wall time from 18 to 75 microseconds.
//
// With VORLANTA_BENCH_SLOWDOWN the sink, which the link's worker calls at each reply, each block
// read and as it falls idle, spins there for that factor less one of the CPU time the link's
// threads took since the last such point; what they do after the last one, as the worker goes
// to sleep, is spun on the benchmark's thread and counted with them: the link's work takes that
// factor of its CPU time.
#include <sched.h>
#include <stdlib.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "link/commframe.h"
#include "link/pccomm.h"
#include "link/usbids.h"
#include "benchchecks.h"
#include "platform/bytes.h"
#include "platform/messages.h"
#include "platform/notifysink.h"
#include "platform/serialport.h"
#include "setup/tokens.h"
#include "simdevice.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The threads of this process.
std::set<pid_t> Threads() {
    std::set<pid_t> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(static_cast<pid_t>(std::atoi(entry.path().filename().c_str())));
    return ids;
}

// The one thread in after that is not in before; 0 when there is not exactly one.
pid_t NewThread(const std::set<pid_t>& before, const std::set<pid_t>& after) {
    std::vector<pid_t> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    return added.size() == 1 ? added[0] : 0;
}

// CPU time in microseconds of a thread of this process: Linux's CPU clock of a thread by its id.
double ThreadCpuMicros(pid_t tid) {
    const clockid_t id = (~static_cast<clockid_t>(tid)) * 8 + 6;
    timespec t{};
    if (clock_gettime(id, &t) != 0) return 0;
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

double CpuMicros(const std::vector<pid_t>& threads) {
    double sum = 0;
    for (const pid_t tid : threads) sum += ThreadCpuMicros(tid);
    return sum;
}

// Spins the calling thread for that many microseconds of its CPU time; returns the time spun.
double SpinMicros(double micros) {
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
    };
    const double from = now();
    double at = from;
    while (at - from < micros) at = now();
    return at - from;
}

// Keeps a thread on one core.
void Pin(pid_t tid, int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(tid, sizeof set, &set) != 0) std::perror("bench_link: sched_setaffinity");
}

// Three cores this process may run on, the last ones; fewer cores are used more than once.
std::vector<int> PinCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set)) cores.push_back(cpu);
    if (cores.empty()) cores.push_back(0);
    while (cores.size() < 3) cores.push_back(cores.back());
    return {cores.end() - 3, cores.end()};
}

struct Stamped {
    uint32_t Message;
    uintptr_t WParam;
    intptr_t LParam;
    Clock::time_point At;
};

bool IsIdle(const Stamped& m) { return m.Message == WM_COMM_STATE && m.LParam == LINK_IDLE && m.WParam == CONNECT_OK; }

class TimedSink : public NotifySink {
public:
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        const bool padPoint = (message == WM_COMM_STATE && (wParam == FRAME_REPLIED || lParam == LINK_IDLE)) ||
                              message == WM_COMM_EVENT;
        if (padPoint && m_bPadding.load()) Pad();
        const auto now = Clock::now();
        std::lock_guard lock(m_Mutex);
        m_Messages.push_back({message, wParam, lParam, now});
    }
    // The link's threads, its worker first: the worker calls Post.
    void Track(std::vector<pid_t> threads) { m_Threads = std::move(threads); }
    // With a slowdown, pads the link's work from now on, or no more.
    void Padding(bool on) {
        if (m_Slowdown == 1.0) return;
        if (on) m_PaddedTo = CpuMicros(m_Threads);
        m_bPadding = on;
    }
    // What the slowdown still owes for the link's work since its last pad point: the work after
    // the idle state was posted. Called once the link is idle and padding is off.
    double Unpadded() const {
        return m_Slowdown == 1.0 ? 0.0 : (CpuMicros(m_Threads) - m_PaddedTo.load()) * (m_Slowdown - 1.0);
    }
    std::vector<Stamped> Since(Clock::time_point from) {
        std::lock_guard lock(m_Mutex);
        std::vector<Stamped> out;
        for (const auto& m : m_Messages)
            if (m.At >= from) out.push_back(m);
        return out;
    }

private:
    void Pad() {
        const double until = ThreadCpuMicros(m_Threads[0]) + (CpuMicros(m_Threads) - m_PaddedTo) * (m_Slowdown - 1.0);
        while (ThreadCpuMicros(m_Threads[0]) < until) {
        }
        m_PaddedTo = CpuMicros(m_Threads);
    }

    std::mutex m_Mutex;
    std::vector<Stamped> m_Messages;
    const double m_Slowdown = BenchChecks::Slowdown();
    std::vector<pid_t> m_Threads;
    std::atomic<bool> m_bPadding{false};
    std::atomic<double> m_PaddedTo{0};  // set before padding starts, then by the worker
};

// The run ends with a message: an exit status of 1 with no word of why would read as a check
// over its limit.
int Fail(const char* why) {
    std::fprintf(stderr, "bench_link: %s\n", why);
    return 1;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 60000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // timings come from the sink, not from here
    }
    return true;
}

// The floor's link: a reader thread that waits for bytes on the port and hands each whole reply
// to the thread that sent the request, which waits for it as the link's worker does: a short
// spin, then asleep.
class FloorLink {
public:
    explicit FloorLink(SerialPort& port) : m_Port(port) {
        m_Reader = std::thread([this] {
            m_ReaderId = gettid();
            Read();
        });
        while (m_ReaderId.load() == 0) std::this_thread::yield();
    }
    ~FloorLink() {
        m_bStop = true;
        m_Port.WakeReader();
        m_Reader.join();
    }
    pid_t ReaderId() const { return m_ReaderId.load(); }

    // Sends each frame and waits for its whole reply; false when one did not come.
    bool Loop(const std::vector<std::vector<uint8_t>>& frames) {
        for (const auto& frame : frames) {
            const uint32_t before = m_Replies.load();
            m_Port.Write(frame.data(), frame.size(), 100);
            if (!WaitForReply(before)) {
                std::fprintf(stderr, "no reply in the bare loop\n");
                return false;
            }
        }
        return true;
    }

    // A setup write done as the link's worker does it, with none of its block bookkeeping: the
    // image copied and compared, the changed tokens found and packed into sealed frames, each
    // frame's states and progress posted to the sink, each acknowledgement waited for, the
    // image copied back. The frames sent are appended to sent; false when a reply did not come.
    bool WriteSetup(const HardwareInfo& hw, const SetupData& edited, SetupData& current, NotifySink& sink,
                    std::vector<std::vector<uint8_t>>& sent) {
        sink.Post(WM_COMM_STATE, CONNECT_OK, LINK_WRITING);
        auto copy = std::make_unique<SetupData>(current);
        *copy = edited;
        if (std::memcmp(copy.get(), &current, sizeof current) == 0) return true;
        auto old = std::make_unique<SetupData>(current);
        std::vector<SetupToken> records = BuildChangedWireRecords(BuildRxTokenList(hw), *copy, *old);
        const uint32_t count = static_cast<uint32_t>(records.size());
        uint32_t done = 0;
        CommFrame frame;
        for (;;) {
            std::memset(&frame, 0, sizeof frame);
            frame.Start = FRAME_START;
            frame.Source = ADDR_PC;
            frame.Dest = ADDR_RX;
            frame.Cmd = CMD_WRITE_TOKENS;
            size_t used = 0;
            const uint16_t n = PackWireRecords(records.data(), count, frame.Data + 4, MAX_FRAME_DATA - 4, used);
            if (n == 0) break;
            frame.Length = static_cast<uint16_t>(FRAME_OVERHEAD + 4 + used);
            PutU16LE(frame.Data, n);
            PutU16LE(frame.Data + 2, 1);
            sink.Post(WM_COMM_STATE, FRAME_SENT, 0);
            SealFrame(frame);
            const uint32_t before = m_Replies.load();
            m_Port.Write(FrameBytes(frame), frame.Length, 100);
            if (!WaitForReply(before)) {
                std::fprintf(stderr, "no reply in the bare write\n");
                return false;
            }
            sink.Post(WM_COMM_STATE, FRAME_REPLIED, 0);
            done += n;
            sink.Post(WM_COMM_PROGRESS, uint64_t{done} * 100 / count, 0);
            sent.emplace_back(FrameBytes(frame), FrameBytes(frame) + frame.Length);
        }
        *old = *copy;
        current = *copy;
        sink.Post(WM_COMM_STATE, CONNECT_OK, LINK_IDLE);
        return true;
    }

private:
    bool WaitForReply(uint32_t before) {
        const auto spinUntil = Clock::now() + std::chrono::microseconds(kReplySpinMicros);
        while (Clock::now() < spinUntil && m_Replies.load() == before) std::this_thread::yield();
        std::unique_lock lock(m_Mutex);
        // As long as the link's own waits: with every core busy a reply can wait seconds for one.
        return m_Cond.wait_for(lock, std::chrono::seconds(60), [&] { return m_Replies.load() != before; });
    }
    void Read() {
        uint8_t buffer[512];
        std::vector<uint8_t> bytes;
        while (!m_bStop) {
            const int n = m_Port.Read(buffer, sizeof buffer, SerialPort::kWaitForever);
            if (n <= 0) continue;
            bytes.insert(bytes.end(), buffer, buffer + n);
            while (bytes.size() >= 7 && bytes.size() >= static_cast<size_t>(bytes[5] | (bytes[6] << 8))) {
                // Summed as the link's reader checks each reply.
                const size_t length = bytes[5] | (bytes[6] << 8);
                uint32_t sum = 0;
                for (size_t i = 0; i + 2 < length; ++i) sum += bytes[i];
                if (length < FRAME_OVERHEAD || uint16_t(sum) != (bytes[length - 2] | (bytes[length - 1] << 8)))
                    std::fprintf(stderr, "a reply's checksum is wrong in the bare loop\n");
                bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
                {
                    std::lock_guard lock(m_Mutex);
                    m_Replies.fetch_add(1);
                }
                m_Cond.notify_one();
            }
        }
    }

    SerialPort& m_Port;
    std::atomic<bool> m_bStop{false};
    std::atomic<pid_t> m_ReaderId{0};
    std::atomic<uint32_t> m_Replies{0};
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    std::thread m_Reader;
};

size_t RequestCount(sim::Device& device) {
    return device.With([](sim::State& s) { return s.Requests.size(); });
}

// The frames of the requests the device received from index from on.
std::vector<std::vector<uint8_t>> RequestFrames(sim::Device& device, size_t from) {
    return device.With([&](sim::State& s) {
        std::vector<std::vector<uint8_t>> frames;
        for (size_t i = from; i < s.Requests.size(); ++i) {
            const auto& r = s.Requests[i];
            frames.push_back(sim::BuildFrame(1, r.Dest, r.Cmd, r.Data.data(), r.Data.size()));
        }
        return frames;
    });
}

// Both sides of each run: CPU time and wall time, and the ratio of the CPU times.
struct Runs {
    std::vector<double> linkCpu, floorCpu, linkWall, floorWall, ratio;
    void Add(double lCpu, double fCpu, double lWall, double fWall) {
        linkCpu.push_back(lCpu);
        floorCpu.push_back(fCpu);
        linkWall.push_back(lWall);
        floorWall.push_back(fWall);
        ratio.push_back(lCpu / std::max(fCpu, 1e-9));
    }
    void Print(const char* unit) const {
        std::printf("  CPU time  link %8.1f / %8.1f   floor %8.1f / %8.1f   %s\n", BenchBest(linkCpu),
                    BenchMedian(linkCpu), BenchBest(floorCpu), BenchMedian(floorCpu), unit);
        std::printf("  wall time link %8.1f / %8.1f   floor %8.1f / %8.1f   (not checked)\n", BenchBest(linkWall),
                    BenchMedian(linkWall), BenchBest(floorWall), BenchMedian(floorWall));
    }
};

}  // namespace

int main() {
    // Its own share of the machine: the replies' waits for a core then do not grow with the
    // work that shares the session it was started in.
    BenchOwnSession();
    char dir[] = "/tmp/vorlanta-bench-XXXXXX";
    if (!mkdtemp(dir)) return Fail("no temporary folder");
    const std::string path = std::string(dir) + "/port", floorPath = std::string(dir) + "/floor";
    setenv(LINK_PORT_ENV, path.c_str(), 1);
    const auto threads0 = Threads();
    sim::Device device(path);
    if (!device.Plug()) return Fail("the simulated device could not be plugged in");
    const auto threads1 = Threads();
    // The floor's peer: the link keeps its own port open between runs.
    sim::Device floorDevice(floorPath);
    if (!floorDevice.Plug()) return Fail("the floor's simulated device could not be plugged in");
    const auto threads2 = Threads();
    PosixSerialPort port;
    if (!port.Open(floorPath)) return Fail("the floor's port could not be opened");
    port.PurgeAll();
    FloorLink floorLink(port);
    const std::vector<pid_t> floorThreads = {gettid(), floorLink.ReaderId()};

    TimedSink sink;
    LinkTiming timing;  // the program's own time constants
    timing.ConnectCycles = 0;
    const auto threads3 = Threads();
    auto link = std::make_unique<CPCComm>(timing);
    link->SetNotifyWindow(&sink);
    const auto threads4 = Threads();
    link->SetDeviceIds(LINK_USB_VID, LINK_USB_PID, 0, 0);
    if (!WaitUntil([&] { return link->IsLoaded(0x63); })) return Fail("the link read no device within a minute");
    const std::vector<pid_t> linkThreads = {NewThread(threads3, threads4), NewThread(threads4, Threads())};
    const pid_t deviceThread = NewThread(threads0, threads1), floorDeviceThread = NewThread(threads1, threads2);
    if (!linkThreads[0] || !linkThreads[1] || !deviceThread || !floorDeviceThread) {
        std::fprintf(stderr, "bench_link: the link's or a device's thread was not found\n");
        return 1;
    }
    sink.Track(linkThreads);
    // Worker and sender, reader and reader, device and device.
    const std::vector<int> cores = PinCores();
    Pin(linkThreads[0], cores[0]);
    Pin(floorThreads[0], cores[0]);
    Pin(linkThreads[1], cores[1]);
    Pin(floorThreads[1], cores[1]);
    Pin(deviceThread, cores[2]);
    Pin(floorDeviceThread, cores[2]);

    constexpr int kReadRuns = 28;
    constexpr int kWriteRuns = 60;
    // Link CPU time per request of a read, times the floor's: medians of 0.85 to 1.08 over 17
    // runs with every core busy, 1.31 to 1.42 in six with the link's work 30 % slower; on a
    // second machine 1.00 to 1.06 in ten and 1.31 to 1.43 in nine.
    constexpr double kReadLimit = 1.2;
    // Link CPU time of a write from the end of the hold, times the floor's from the end of a pause
    // as long, the floor doing the write's own work (copy and compare of the image, the changed
    // tokens found, packed and sealed, the states posted, the image copied back). A write of a
    // few tokens in two requests measured 1.15 to 1.30 on a quiet machine and 0.97 to 1.16 beside
    // compiles, 1.25 with the link's work 30 % slower there: its few wake-ups moved its CPU time
    // more than the work did. Some fifty tokens in 13 requests: 0.80 to 1.12 in six quiet runs,
    // 1.01 with a busy loop on every core; 30 % slower, 1.62 and 1.75 quiet, 1.43 with the loops.
    constexpr double kWriteLimit = 1.25;
    const HardwareInfo hardware = device.With([](sim::State& s) { return s.Rx.Hardware; });
    const size_t tokenCount = CPCComm::BuildRxTokenList(hardware).size();

    // Every block of the receiver read again, its setup among them, until the worker falls idle;
    // then the same request frames bare.
    Runs read;
    size_t readRequests = 0;
    for (int run = 0; run < kReadRuns; ++run) {
        const size_t from = RequestCount(device);
        const auto start = Clock::now();
        const double cpuStart = CpuMicros(linkThreads);
        sink.Padding(true);
        link->InvalidateBlocks(false, true);
        link->RequestRead(false, true);
        Clock::time_point end{};
        const bool done = WaitUntil([&] {
            if (!link->IsLoaded(0x7E)) return false;
            bool read = false;
            for (const auto& m : sink.Since(start)) {
                if (m.Message == WM_COMM_EVENT) read = true;
                if (read && IsIdle(m)) end = m.At;
            }
            return end != Clock::time_point{};
        });
        sink.Padding(false);
        const double cpu = CpuMicros(linkThreads) - cpuStart + SpinMicros(sink.Unpadded());
        if (!done) return Fail("a read did not end within a minute");
        const auto frames = RequestFrames(device, from);
        readRequests = frames.size();
        const auto floorStart = Clock::now();
        const double floorCpuStart = CpuMicros(floorThreads);
        if (!floorLink.Loop(frames)) return Fail("the floor's loop lost a reply");
        const double floorCpu = CpuMicros(floorThreads) - floorCpuStart;
        const double n = static_cast<double>(frames.size());
        read.Add(cpu / n, floorCpu / n, Micros(end - start) / n, Micros(Clock::now() - floorStart) / n);
    }
    link->RevertEdits(false, true);

    // Writes of a few changed tokens, from just before the end of the hold until the worker falls
    // idle after the last reply (the wall time from the end of the hold); then the same write
    // done by the floor after an idle pause as long as the hold (the wall time from the pause's
    // end).
    Runs write;
    size_t writeRequests = 0;
    // What the floor's device holds: the image the link holds before the first write.
    auto floorSetup = std::make_unique<SetupData>(*link->GetRxSetupData());
    TimedSink floorSink;
    for (int run = 0; run < kWriteRuns; ++run) {
        SetupData& rx = *link->GetRxSetupData();
        rx.WarningAccu = static_cast<uint16_t>(4000 + run);
        rx.DevName[1] = static_cast<char16_t>(u'a' + run % 26);
        rx.Curve[17].Points[4] = static_cast<int16_t>(run * 10);
        for (int s = 0; s < 4; ++s) rx.Servoname[s].Textcolor = 0x010101u * static_cast<uint32_t>(run + s);
        // Enough tokens for a dozen requests: the round trips, not the few wake-ups, set the cost.
        for (int s = 0; s < 16; ++s) rx.ServoConfig[s].Failsafe = static_cast<uint16_t>(run + s + 100);
        for (int c = 0; c < 24; ++c) rx.Curve[c].Points[c % 33] = static_cast<int16_t>(run * 7 + c);
        const size_t from = RequestCount(device);
        const auto holdEnd = Clock::now() + std::chrono::milliseconds(timing.WriteHoldMs);
        link->RequestWrite(BLOCK_RX | BLOCK_SETUP);
        // The worker sleeps through the hold's last idle pause.
        std::this_thread::sleep_until(holdEnd - std::chrono::milliseconds(5));
        const double cpuStart = CpuMicros(linkThreads);
        sink.Padding(true);
        Clock::time_point end{};
        const bool done = WaitUntil([&] {
            bool replied = false;
            for (const auto& m : sink.Since(holdEnd)) {
                if (m.Message == WM_COMM_STATE && m.WParam == FRAME_REPLIED) {
                    replied = true;
                    end = m.At;
                }
                if (replied && IsIdle(m)) return true;
            }
            return false;
        });
        sink.Padding(false);
        const double cpu = CpuMicros(linkThreads) - cpuStart + SpinMicros(sink.Unpadded());
        if (!done) return Fail("a write did not end within a minute");
        if (!device.With([&](sim::State& s) { return std::memcmp(&s.Rx.Setup, &rx, sizeof rx) == 0; }))
            return Fail("a write did not reach the device whole");
        const auto frames = RequestFrames(device, from);
        writeRequests = frames.size();
        std::vector<std::vector<uint8_t>> floorFrames;
        const double floorCpuStart = CpuMicros(floorThreads);
        const auto pauseEnd = Clock::now() + std::chrono::milliseconds(timing.WriteHoldMs);
        std::this_thread::sleep_until(pauseEnd);
        if (!floorLink.WriteSetup(hardware, rx, *floorSetup, floorSink, floorFrames))
            return Fail("the floor's write lost a reply");
        const double floorCpu = CpuMicros(floorThreads) - floorCpuStart;
        if (floorFrames != frames) return Fail("the floor's write sent other frames than the link's");
        write.Add(cpu, floorCpu, Micros(end - holdEnd), Micros(Clock::now() - pauseEnd));
    }
    link->Stop();
    port.Close();
    floorDevice.Unplug();
    device.Unplug();
    std::filesystem::remove_all(dir);

    BenchChecks checks;
    std::printf("%d reads and %d writes, each taking turns with a floor pass; microseconds as best / median\n",
                kReadRuns, kWriteRuns);
    std::printf("receiver's blocks read, %zu setup tokens in all, %zu requests\n", tokenCount, readRequests);
    read.Print("per request");
    checks.Ratio("read: link CPU time per request / floor's, median", BenchMedian(read.ratio), kReadLimit);
    std::printf("write of changed tokens in %zu requests\n", writeRequests);
    write.Print("per write");
    checks.Ratio("write: link CPU time / floor's, median", BenchMedian(write.ratio), kWriteLimit);
    return checks.ExitStatus();
}
