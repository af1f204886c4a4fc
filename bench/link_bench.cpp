// The link's setup read and write against the simulated device with no added delay, per
// request, beside the floor: the same request frames sent and answered in a bare loop over
// the pseudo-terminal of a second, identical simulated device. Link runs and floor passes
// take turns in groups, so that both meet the same load of the machine; each group sets the
// best link run against the best floor pass, and the ratios of all groups print as best and
// median. The limit holds for the median: a busy machine slows single runs of either side.
// With VORLANTA_BENCH_SLOWDOWN the sink, which the link's worker calls at each request, spins
// at each reply for that factor less one of the time since the request was sent: every
// request of the link takes that factor of its time.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "link/pccomm.h"
#include "link/usbids.h"
#include "benchchecks.h"
#include "platform/messages.h"
#include "platform/notifysink.h"
#include "platform/serialport.h"
#include "simdevice.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Stamped {
    uint32_t Message;
    uintptr_t WParam;
    intptr_t LParam;
    Clock::time_point At;
};

class TimedSink : public NotifySink {
public:
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        auto now = Clock::now();
        if (message == WM_COMM_STATE && wParam == FRAME_SENT) m_SentAt = now;
        if (message == WM_COMM_STATE && wParam == FRAME_REPLIED && m_Slowdown != 1.0) {
            const auto until = now + (now - m_SentAt) * (m_Slowdown - 1.0);
            while (Clock::now() < until) {
            }
            now = Clock::now();
        }
        std::lock_guard lock(m_Mutex);
        m_Messages.push_back({message, wParam, lParam, now});
    }
    std::vector<Stamped> Since(Clock::time_point from) {
        std::lock_guard lock(m_Mutex);
        std::vector<Stamped> out;
        for (const auto& m : m_Messages)
            if (m.At >= from) out.push_back(m);
        return out;
    }

private:
    std::mutex m_Mutex;
    std::vector<Stamped> m_Messages;
    const double m_Slowdown = BenchChecks::Slowdown();
    Clock::time_point m_SentAt;  // the worker's alone: it posts both
};

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 60000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // timings come from the sink, not from here
    }
    return true;
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double Min(const std::vector<double>& values) { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }

// The best runs of both sides of each group, and each group's ratio.
struct Groups {
    std::vector<double> link, floor, ratio;
    void Add(const std::vector<double>& linkRuns, const std::vector<double>& floorPasses) {
        if (linkRuns.empty() || floorPasses.empty()) return;
        link.push_back(Min(linkRuns));
        floor.push_back(Min(floorPasses));
        ratio.push_back(link.back() / std::max(floor.back(), 1e-9));
    }
};

std::vector<std::vector<uint8_t>> RequestFrames(sim::Device& device, size_t from, uint16_t cmd) {
    return device.With([&](sim::State& s) {
        std::vector<std::vector<uint8_t>> frames;
        for (size_t i = from; i < s.Requests.size(); ++i) {
            const auto& r = s.Requests[i];
            if (r.Cmd == cmd) frames.push_back(sim::BuildFrame(1, r.Dest, r.Cmd, r.Data.data(), r.Data.size()));
        }
        return frames;
    });
}

// Sends each frame and waits for its whole reply; returns the mean time per request from start
// (by default, the first frame's sending), or a negative value when a reply did not come.
double BareLoop(SerialPort& port, const std::vector<std::vector<uint8_t>>& frames, int rounds,
                Clock::time_point start = Clock::now()) {
    uint8_t buffer[512];
    size_t count = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& frame : frames) {
            port.Write(frame.data(), frame.size(), 100);
            std::vector<uint8_t> reply;
            while (reply.size() < 7 || reply.size() < static_cast<size_t>(reply[5] | (reply[6] << 8))) {
                const int n = port.Read(buffer, sizeof buffer, 1000);
                if (n <= 0) {
                    std::fprintf(stderr, "no reply in the bare loop\n");
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    port.PurgeAll();  // a late reply must not answer the next pass
                    return -1;
                }
                reply.insert(reply.end(), buffer, buffer + n);
            }
            ++count;
        }
    }
    return Micros(Clock::now() - start) / static_cast<double>(count);
}

}  // namespace

int main() {
    char dir[] = "/tmp/vorlanta-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string path = std::string(dir) + "/port", floorPath = std::string(dir) + "/floor";
    setenv(LINK_PORT_ENV, path.c_str(), 1);
    sim::Device device(path);
    if (!device.Plug()) return 1;
    // The floor's peer: the link keeps its own port open between runs.
    sim::Device floorDevice(floorPath);
    if (!floorDevice.Plug()) return 1;
    PosixSerialPort port;
    if (!port.Open(floorPath)) return 1;
    port.PurgeAll();

    TimedSink sink;
    LinkTiming timing;  // the program's own time constants
    timing.ConnectCycles = 0;
    auto link = std::make_unique<CPCComm>(timing);
    link->SetNotifyWindow(&sink);
    link->SetDeviceIds(LINK_USB_VID, LINK_USB_PID, 0, 0);
    if (!WaitUntil([&] { return link->IsLoaded(0x63); })) return 1;

    constexpr int kGroups = 7;
    constexpr int kTurns = 4;            // link runs and floor passes per group
    // Link read per request, times the floor's: a median of 1.1 on a loaded machine; a request
    // that waited out a timer besides its reply would double it.
    constexpr double kReadLimit = 2.0;
    // Link write from the end of the hold, times the idle floor's: medians of 1.6 to 2.2 on a
    // loaded machine (the write waits for the device's reply to each block, the floor does not).
    constexpr double kWriteLimit = 2.5;
    const size_t tokenCount = CPCComm::BuildRxTokenList(device.With([](sim::State& s) { return s.Rx.Hardware; })).size();
    const auto keep = [](std::vector<double>& into, double value) {
        if (value > 0) into.push_back(value);
    };

    // Whole receiver setup: from the event of the block before it to its own event; then the
    // same request frames bare.
    Groups read;
    size_t readRequests = 0;
    for (int group = 0; group < kGroups; ++group) {
        std::vector<double> linkRuns, floorPasses;
        for (int turn = 0; turn < kTurns; ++turn) {
            const size_t readFrom = device.With([](sim::State& s) { return s.Requests.size(); });
            const auto from = Clock::now();
            link->InvalidateBlocks(false, true);
            link->RequestRead(false, true);
            if (!WaitUntil([&] { return link->IsLoaded(0x7E); })) return 1;
            Clock::time_point before{}, after{};
            for (const auto& m : sink.Since(from)) {
                if (m.Message != WM_COMM_EVENT || m.WParam != COMMEVENT_BLOCK_READ) continue;
                if (m.LParam == (BLOCK_RX | BLOCK_PRODUCTION)) before = m.At;
                if (m.LParam == (BLOCK_RX | BLOCK_SETUP)) after = m.At;
            }
            const auto readFrames = RequestFrames(device, readFrom, 0x0110);
            readRequests = readFrames.size();
            linkRuns.push_back(Micros(after - before) / static_cast<double>(readRequests));
            keep(floorPasses, BareLoop(port, readFrames, 1));
        }
        read.Add(linkRuns, floorPasses);
    }
    link->RevertEdits(false, true);

    // A few changed tokens, timed from the end of the hold and from the start of the write;
    // then the same frames bare, back to back, and after an idle pause as long as the hold,
    // timed from the pause's end as the link's write is from the hold's.
    Groups write, writeFromStart;
    size_t writeRequests = 0;
    int change = 0;
    for (int group = 0; group < kGroups; ++group) {
        std::vector<double> fromHold, fromStart, coldPasses, hotPasses;
        for (int turn = 0; turn < kTurns; ++turn, ++change) {
            SetupData& rx = *link->GetRxSetupData();
            rx.WarningAccu = static_cast<uint16_t>(4000 + change);
            rx.DevName[1] = static_cast<char16_t>(u'a' + change % 26);
            rx.Curve[17].Points[4] = static_cast<int16_t>(change * 10);
            rx.ServoConfig[2].Failsafe = static_cast<uint16_t>(change + 1);
            for (int s = 0; s < 4; ++s) rx.Servoname[s].Textcolor = 0x010101u * static_cast<uint32_t>(change + s);
            const size_t writeFrom = device.With([](sim::State& s) { return s.Requests.size(); });
            const auto requested = Clock::now();
            link->RequestWrite(BLOCK_RX | BLOCK_SETUP);
            const auto holdEnd = requested + std::chrono::milliseconds(timing.WriteHoldMs);
            if (!WaitUntil([&] {
                    return device.With([&](sim::State& s) { return std::memcmp(&s.Rx.Setup, &rx, sizeof rx) == 0; });
                }))
                return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Clock::time_point start{}, end{};
            for (const auto& m : sink.Since(requested)) {
                if (m.Message == WM_COMM_STATE && m.LParam == LINK_WRITING && start == Clock::time_point{}) start = m.At;
                if (m.Message == WM_COMM_STATE && m.WParam == FRAME_REPLIED && m.LParam == 0) end = m.At;
            }
            const auto writeFrames = RequestFrames(device, writeFrom, 0x0111);
            writeRequests = writeFrames.size();
            fromHold.push_back(Micros(end - holdEnd) / static_cast<double>(writeRequests));
            fromStart.push_back(Micros(end - start) / static_cast<double>(writeRequests));
            keep(hotPasses, BareLoop(port, writeFrames, 10));
            const auto pauseEnd = Clock::now() + std::chrono::milliseconds(timing.WriteHoldMs);
            std::this_thread::sleep_until(pauseEnd);
            keep(coldPasses, BareLoop(port, writeFrames, 1, pauseEnd));
        }
        write.Add(fromHold, coldPasses);
        writeFromStart.Add(fromStart, hotPasses);
    }
    link->Stop();
    port.Close();
    floorDevice.Unplug();
    device.Unplug();
    std::filesystem::remove_all(dir);

    BenchChecks checks;
    const auto ratios = [&](const char* what, const Groups& g, double limit) {
        const double median = Median(g.ratio);
        std::printf("  ratio best %.2f, median %.2f (limit %.1f on the median)%s\n", Min(g.ratio), median, limit,
                    median <= limit ? "" : "  OVER");
        checks.Note(what, median <= limit);
    };
    std::printf("%d groups of %d link runs and %d floor passes taking turns; microseconds per request, each group's\n"
                "best as best / median over the groups\n",
                kGroups, kTurns, kTurns);
    std::printf("receiver setup read, %zu tokens in %zu requests\n", tokenCount, readRequests);
    std::printf("  link %8.1f / %8.1f   floor %8.1f / %8.1f\n", Min(read.link), Median(read.link), Min(read.floor),
                Median(read.floor));
    ratios("setup read against the floor", read, kReadLimit);
    std::printf("write of 8 changed tokens in %zu requests\n", writeRequests);
    std::printf("  link from the end of the hold %8.1f / %8.1f   from the start of the write %8.1f / %8.1f\n",
                Min(write.link), Median(write.link), Min(writeFromStart.link), Median(writeFromStart.link));
    std::printf("  floor from the end of an idle pause %8.1f / %8.1f   back to back %8.1f / %8.1f\n", Min(write.floor),
                Median(write.floor), Min(writeFromStart.floor), Median(writeFromStart.floor));
    std::printf("  from the end of the hold to the idle floor's:\n");
    ratios("setup write against the idle floor", write, kWriteLimit);
    return checks.ExitStatus();
}
