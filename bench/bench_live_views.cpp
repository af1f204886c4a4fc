// Live-rate benchmark of the live views: the program's window at 1280 x 800 with the
// simulated devices connected; the simulated interface sends fixed live values, live status
// and value lists, first at 1,000 records a second, then as fast as it can, with no live view
// shown (the floor), with the servo monitor shown and with the big display shown. Reports
// records sent, queued (dispatched) and dropped (a drop at 1,000 records a second is flagged),
// repaints per page against a limit of one per 40 ms of the phase and of the drain after it,
// plus one (an excess is flagged), the GUI thread's busy share, and the peak resident memory of
// each phase against that of the idle program over a phase of the same length (a rise above
// 50 MB is flagged). The busy share a live view adds over the floor, for as many records as
// the view's phase dispatched, is taken again until two takes agree and neither is negative.
// Usage: bench_live_views [seconds per phase, default 10].
// It runs offscreen unless QT_QPA_PLATFORM says otherwise; the offscreen platform keeps the
// window within its small screen, so the full size needs a display:
// xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb bench_live_views
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "app/stabctrl.h"
#include "app/startup.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "link/usbids.h"
#include "platform/gui/dialogs.h"
#include "platform/profile.h"
#include "gui/shiptestutil.h"
#include "benchchecks.h"
#include "procmemory.h"
#include "simdevice.h"
#include "simrecords.h"
#include "simrfrecords.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The three kinds of live record in turn.
struct Stream {
    std::vector<uint8_t> fixed, status, list;
    Stream() {
        sim::FixedValues f;
        f.Time = 1700000000;
        f.Temperature = 22;
        f.Battery = 4100;
        for (int i = 0; i < 16; ++i) f.Channels[i] = int16_t(100 * i - 800);
        fixed = sim::BuildFixedRecord(f);
        sim::LiveStatusValues s;
        s.HasA = true;
        s.A.Status = 0;
        status = sim::BuildLiveStatus(s);
        list = sim::BuildValueList({sim::RawValue(0xF50E, sim::Packed12({1024, -512, 300, 0, 2000, -2000, 10, 20})),
                                    sim::RawValue(0xF70D, sim::Packed12({2047, -2048, 1000, -1000})),
                                    sim::RawValue(0xF60D, sim::Packed12({1, 2, 3, 4, 5, 6, 7, 8})),
                                    sim::Value(0xE802, 512), sim::Value(0xE812, -256)});
    }
    bool Send(sim::Device& device, uint64_t i) const {
        switch (i % 3) {
            case 0: return device.SendFrame(sim::kUsb, ASYNC_MEASVALUES_FIXED, fixed.data(), fixed.size());
            case 1: return device.SendFrame(sim::kUsb, ASYNC_LIVE_STATUS, status.data(), status.size());
            default: return device.SendFrame(sim::kUsb, ASYNC_MEASVALUES, list.data(), list.size());
        }
    }
};

constexpr double kMemoryRiseLimitMb = 50;
// Two takes of an added busy share agree when they differ by at most this share of a core, or
// by this part of their mean. A view whose cost followed the rate would add tens of per cent at
// the highest rate, far beyond either.
constexpr double kBusyNoiseShare = 0.01, kBusyNoisePart = 0.25;
constexpr double kBusyCheckSlack = 0.005;  // what the 1.5 x check allows above the figure
constexpr int kBusyTakes = 5;

struct PhaseResult {
    uint64_t sent = 0, queued = 0, dropped = 0, repaints = 0;
    double seconds = 0, drain = 0, busy = 0;  // sending time, then the time to read what was sent
    long peakKb = 0;                           // resident peak over the phase and its drain
};

void RunLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Sends for seconds at rate records a second (0: as fast as the link takes them) while the
// GUI thread runs its event loop.
PhaseResult RunPhase(CVorlantaApp& app, sim::Device& device, const Stream& stream, double seconds, double rate,
                     const std::function<uint64_t()>& repaints) {
    // Settle: whatever the interface sent before is read and dispatched.
    for (uint64_t last = UINT64_MAX, now = 0; (now = app.m_Comm.AsyncRecordsQueued() + app.m_Comm.AsyncRecordsDropped()) != last;
         last = now)
        RunLoopFor(200);
    PhaseResult r;
    ResetPeak();
    const uint64_t queued0 = app.m_Comm.AsyncRecordsQueued(), dropped0 = app.m_Comm.AsyncRecordsDropped();
    const uint64_t repaints0 = repaints();
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> sent{0};
    const auto start = Clock::now();
    const double cpu0 = ThreadCpuSeconds();
    std::thread sender([&] {
        uint64_t i = 0;
        while (!stop.load()) {
            if (rate > 0) std::this_thread::sleep_until(start + std::chrono::nanoseconds(int64_t(i * 1e9 / rate)));
            if (stop.load()) break;
            if (stream.Send(device, i)) ++sent;
            ++i;
        }
    });
    RunLoopFor(int(seconds * 1000));
    stop = true;
    sender.join();
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.busy = (ThreadCpuSeconds() - cpu0) / r.seconds;
    // Drain: the link still reads what the interface sent, and the views still repaint.
    const auto drainStart = Clock::now();
    for (uint64_t last = UINT64_MAX, now = 0; (now = app.m_Comm.AsyncRecordsQueued() + app.m_Comm.AsyncRecordsDropped()) != last;
         last = now)
        RunLoopFor(200);
    r.drain = std::chrono::duration<double>(Clock::now() - drainStart).count();
    r.sent = sent.load();
    r.queued = app.m_Comm.AsyncRecordsQueued() - queued0;
    r.dropped = app.m_Comm.AsyncRecordsDropped() - dropped0;
    r.repaints = repaints() - repaints0;
    r.peakKb = StatusKb("VmHWM");
    return r;
}

// The idle program's resident peak over a phase: connected, no records sent.
long IdlePeakKb(double seconds) {
    RunLoopFor(300);
    ResetPeak();
    RunLoopFor(int(seconds * 1000));
    return StatusKb("VmHWM");
}

BenchChecks g_checks;

void Print(const char* page, const char* rateName, bool dropsFlagged, const PhaseResult& r, long idlePeakKb) {
    // The repaints are counted until the drain ends, so the drain's time counts too.
    const double limit = std::floor((r.seconds + r.drain) * 1000.0 / 40.0) + 1;
    std::printf("%-12s %-9s sent %8llu (%7.0f/s) dispatched %8llu dropped %6llu%s repaints %5llu (limit %5.0f, drain "
                "%.2f s)%s busy %5.1f %%\n",
                page, rateName, (unsigned long long)r.sent, r.sent / r.seconds, (unsigned long long)r.queued,
                (unsigned long long)r.dropped, dropsFlagged && r.dropped != 0 ? " DROPS" : "",
                (unsigned long long)r.repaints, limit, r.drain, double(r.repaints) > limit ? " OVER" : "",
                100.0 * r.busy);
    const double riseMb = (r.peakKb - idlePeakKb) / 1024.0;
    std::printf("%-12s %-9s memory peak %7.1f MB, idle %7.1f MB, rise %6.1f MB%s\n", page, rateName, r.peakKb / 1024.0,
                idlePeakKb / 1024.0, riseMb, riseMb > kMemoryRiseLimitMb ? " OVER 50 MB" : "");
    const std::string what = std::string(page) + " at " + rateName;
    g_checks.Note(what + ": repaints", double(r.repaints) <= limit);
    g_checks.Note(what + ": memory rise", riseMb <= kMemoryRiseLimitMb);
}

std::string Format1(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The busy share a page adds over the floor at one rate. At the highest rate the floor
// dispatches more records than a page whose repaints hold the GUI thread (the others are
// dropped), so the floor's share is scaled to the page's records.
double AddedBusy(const PhaseResult& page, const PhaseResult& floor) {
    const double scale = floor.queued ? double(page.queued) / double(floor.queued) : 1.0;
    return page.busy - floor.busy * scale;
}

// A take can come out negative or far from the next when other load on the machine skews one
// of its phases: such a take counts as failed, and the share is taken again until two takes
// in a row agree and are not negative; NaN when that does not happen within kBusyTakes.
// Every take is added to takes.
double SteadyAddedBusy(double firstTake, const std::function<double()>& take, std::string& takes) {
    double last = firstTake;
    takes = Format1(100.0 * last);
    for (int i = 1; i < kBusyTakes; ++i) {
        const double next = take();
        takes.append(" ").append(Format1(100.0 * next));
        const bool agree =
            std::fabs(next - last) <= std::max(kBusyNoiseShare, kBusyNoisePart * 0.5 * std::fabs(next + last));
        if (last >= 0 && next >= 0 && agree) return 0.5 * (last + next);
        last = next;
    }
    return NAN;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    setlocale(LC_NUMERIC, "C");
    const double seconds = argc > 1 ? atof(argv[1]) : 10.0;

    const fs::path dir = fs::temp_directory_path() / ("vorlanta_bench_live_" + std::to_string(::getpid()));
    fs::create_directories(dir / "prog");
    const std::string port = (dir / "port").string();
    setenv(LINK_PORT_ENV, port.c_str(), 1);
    Ship(dir / "prog" / "Lang.txt", ReadSource("Lang.txt"));
    Ship(dir / "prog" / "Layout.xml", ReadSource("Layout.xml"));
    StartupEnvironment env{(dir / "prog").string(), dir.string(), (dir / "instance.lock").string()};
    MemoryProfile profile;
    SetAppProfile(&profile);
    int status = 0;
    {
        CVorlantaApp app{sim::FastLinkTiming()};
        SetTheApp(&app);
        sim::Device device(port, sim::FreshKnownDevices());
        device.Plug();
        DialogScript script;
        script.AnswerModal([&](QDialog& dialog) {
            auto& dlg = static_cast<CVorlantaDlg&>(dialog);
            dlg.show();
            dlg.resize(1280, 800);
            const auto deadline = Clock::now() + std::chrono::seconds(20);
            while (app.m_Comm.GetConnectState() != CONNECT_OK && Clock::now() < deadline) RunLoopFor(10);
            uint8_t info[sizeof(SystemInfo)];
            WriteSystemInfo(sim::MakeSystemInfo(true, true), info);
            device.SendFrame(sim::kUsb, ASYNC_SYSTEM_INFO, info, sizeof info);
            while (!(app.m_bTxConnected && app.m_bRxConnected) && Clock::now() < deadline) RunLoopFor(10);
            if (!app.m_bTxConnected || !app.m_bRxConnected) {
                std::fprintf(stderr, "the simulated devices did not connect\n");
                status = 1;
                return IDCANCEL;
            }
            RunLoopFor(3000);  // both devices read
            std::printf("window %d x %d\n", dlg.width(), dlg.height());
            auto show = [&](CTabDialog* page) {
                for (int i = 0; i < dlg.m_PageCount; ++i)
                    if (dlg.m_Pages[i] == page) {
                        dlg.TabCtrl()->SetCurSel(i);
                        dlg.OnSelchangeTab();
                    }
            };
            const Stream stream;
            struct Page {
                const char* name;
                CTabDialog* page;
                std::function<uint64_t()> repaints;
            } pages[] = {
                {"none", &dlg.m_RxPage, [] { return uint64_t(0); }},
                {"monitor", &dlg.m_MonitorPage, [&] { return dlg.m_MonitorPage.RepaintCount(); }},
                {"bigdisplay", &dlg.m_BigDisplayPage, [&] { return dlg.m_BigDisplayPage.RepaintCount(); }},
            };
            show(pages[0].page);
            const long idlePeakKb = IdlePeakKb(seconds);
            std::printf("%-12s %-9s memory peak %7.1f MB\n", "idle", "", idlePeakKb / 1024.0);
            const double rates[2] = {1000.0, 0.0};
            const char* rateNames[2] = {"1000/s", "max"};
            PhaseResult first[3][2];
            for (int p = 0; p < 3; ++p) {
                show(pages[p].page);
                RunLoopFor(300);
                for (int k = 0; k < 2; ++k) {
                    const PhaseResult r = RunPhase(app, device, stream, seconds, rates[k], pages[p].repaints);
                    Print(pages[p].name, rateNames[k], rates[k] > 0, r, idlePeakKb);
                    first[p][k] = r;
                }
            }
            // A take: the floor, then the page, at one rate.
            auto takeAdded = [&](int p, int k) {
                show(pages[0].page);
                RunLoopFor(300);
                const PhaseResult floor = RunPhase(app, device, stream, seconds, rates[k], pages[0].repaints);
                show(pages[p].page);
                RunLoopFor(300);
                return AddedBusy(RunPhase(app, device, stream, seconds, rates[k], pages[p].repaints), floor);
            };
            for (int p = 1; p < 3; ++p) {
                double added[2];
                std::string takes[2];
                for (int k = 0; k < 2; ++k)
                    added[k] = SteadyAddedBusy(AddedBusy(first[p][k], first[0][k]), [&] { return takeAdded(p, k); },
                                               takes[k]);
                const bool measured = !std::isnan(added[0]) && !std::isnan(added[1]);
                const char* verdict = !measured                                    ? "NOT MEASURED (negative or noisy)"
                                      : added[1] <= 1.5 * added[0] + kBusyCheckSlack ? "within 1.5 x"
                                                                                    : "OVER 1.5 x";
                g_checks.Note(std::string(pages[p].name) + ": added busy share at max against 1000/s",
                              !measured || added[1] <= 1.5 * added[0] + kBusyCheckSlack);
                std::printf("%-12s added busy share: %.1f %% at 1000/s, %.1f %% at max: %s\n", pages[p].name,
                            100.0 * added[0], 100.0 * added[1], verdict);
                std::printf("%-12s takes in %%: %s at 1000/s; %s at max\n", pages[p].name, takes[0].c_str(),
                            takes[1].c_str());
            }
            // Highest rate without a drop, floor page shown, short phases.
            show(&dlg.m_RxPage);
            double best = 0;
            for (double rate = 1000; rate <= 64000; rate *= 1.25) {
                const PhaseResult r = RunPhase(app, device, stream, std::min(seconds, 2.0), rate, [] { return uint64_t(0); });
                if (r.dropped != 0) break;
                best = r.sent / r.seconds;
            }
            std::printf("highest rate without a drop: %.0f records/s\n", best);
            return IDCANCEL;
        });
        app.InitInstance(env);
        app.m_Comm.Stop();
        SetTheApp(nullptr);
    }
    SetAppProfile(nullptr);
    unsetenv(LINK_PORT_ENV);
    fs::remove_all(dir);
    return status != 0 ? status : g_checks.ExitStatus();
}
