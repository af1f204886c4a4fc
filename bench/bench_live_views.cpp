// Live-rate benchmark of the live views: the program's window at 1280 x 800 with the
// simulated devices connected; the simulated interface sends fixed live values, live status
// and value lists, first at 1,000 records a second, then as fast as it can. At each rate the
// floor (the RF usage page's tab shown: it shows no live value, so only the link and the main
// window handle the records), the servo monitor and the big display take turns, each page with
// its own tab shown, as a user sees it (a page behind another tab does no display work).
// Reports records sent, queued (dispatched) and dropped (a drop at 1,000 records a second is
// flagged), repaints per page against a limit of one per 40 ms of the phase and of the drain
// after it, plus one, the GUI thread's busy share, and the peak resident memory of each phase
// against that of the idle program over a phase of the same length (a rise above 50 MB is
// flagged). Checks, from the medians of the turns: the GUI thread's CPU time per record
// dispatched with a view shown at 1,000 records a second, times the floor's; and the CPU time
// per record dispatched that a view adds over the floor at the highest rate, against that at
// 1,000 records a second: with the repaints throttled it falls as the rate rises, with a
// repaint per record it does not.
// Usage: bench_live_views [seconds per phase, default 10].
// It runs offscreen unless QT_QPA_PLATFORM says otherwise; the offscreen platform keeps the
// window within its small screen, so the full size needs a display:
// xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb bench_live_views
#include <QApplication>
#include <QEventLoop>
#include <QThread>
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
// The floor and the pages take turns at each rate; a page's figures are the medians of its
// turns, each turn's floor measured just before it.
constexpr int kTurns = 3;
// The GUI thread's CPU time per record dispatched at 1,000 records a second with a live view
// shown, times the floor's: 2.8 to 4.6 in ten runs with every core busy, 5.3 to 7.3 with
// VORLANTA_BENCH_SLOWDOWN=1.3; in ten later busy runs 2.4 to 4.0, in three slowed 4.4 to 6.2
// (two of them under the limit, the machine busier than before). The busy runs spread wider
// than 30 % (the more the GUI thread waits for a core, the fewer records it dispatches and the
// fewer repaints it makes), so a view 30 % slower on a run at the low end would still pass.
constexpr double kViewCostLimit = 5.0;
// The CPU time per record dispatched that a view adds over the floor at the highest rate, times
// that at 1,000 records a second. Both are per record dispatched, so a GUI thread that waits for
// a core (and dispatches fewer records at 1,000 a second) does not raise it. A throttled view's
// repaints are spread over many more records at the highest rate; work done per record is not.
// VORLANTA_BENCH_SLOWDOWN pads every event the GUI thread handles with a view shown, each
// record's among them, so it adds work per record at both rates and this check sees it.
// With every core busy: 0.01 to 0.13 in ten runs; with VORLANTA_BENCH_SLOWDOWN=1.3: 0.53 to 0.76
// in three.
constexpr double kRateCostLimit = 0.3;

struct PhaseResult {
    uint64_t sent = 0, queued = 0, dropped = 0, repaints = 0;
    double seconds = 0, drain = 0, busy = 0;  // sending time, then the time to read what was sent
    double cpu = 0;                            // the GUI thread's CPU time over the phase and its drain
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
    r.cpu = ThreadCpuSeconds() - cpu0;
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

// The GUI thread's CPU time per record dispatched, in microseconds. Per record, since with
// every core busy the GUI thread does not always get the time to dispatch all that is sent.
double CpuPerRecordUs(const PhaseResult& r) { return r.queued ? 1e6 * r.busy * r.seconds / double(r.queued) : 0; }

// The GUI thread's CPU time per record dispatched that a page adds over the floor before it, in
// microseconds, counting the drain: at the highest rate much of the work is done there.
double AddedPerRecordUs(const PhaseResult& page, const PhaseResult& floor) {
    return 1e6 * (page.cpu / double(page.queued) - floor.cpu / double(floor.queued));
}

std::string Takes(const std::vector<double>& values) {
    std::string text;
    for (const double value : values) text.append(text.empty() ? "" : " ").append(Format1(value));
    return text;
}

// The measured work is what the GUI thread does while a live view's tab is shown: with
// VORLANTA_BENCH_SLOWDOWN every event it handles then is padded, never one of the floor's.
class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool m_bPadEvents = false;

    bool notify(QObject* receiver, QEvent* event) override {
        // An event handled inside another is part of the outer one's time.
        if (!m_bPadEvents || m_Depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_Depth;
        bool handled = false;
        SlowedWork([&] { handled = QApplication::notify(receiver, event); });
        --m_Depth;
        return handled;
    }

private:
    int m_Depth = 0;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    BenchApplication qapp(argc, argv);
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
            const Stream stream;
            struct Page {
                const char* name;
                CTabDialog* page;
                std::function<uint64_t()> repaints;
            };
            // The floor: a page that shows no live value, so that only the link and the main
            // window handle the records.
            const Page floorPage{"floor", &dlg.m_RFUsagePage, [] { return uint64_t(0); }};
            const Page pages[2] = {
                {"monitor", &dlg.m_MonitorPage, [&] { return dlg.m_MonitorPage.RepaintCount(); }},
                {"bigdisplay", &dlg.m_BigDisplayPage, [&] { return dlg.m_BigDisplayPage.RepaintCount(); }},
            };
            // Each page measured as a user sees it: its tab is the one shown.
            auto show = [&](const Page& page) {
                for (int i = 0; i < dlg.m_PageCount; ++i)
                    if (dlg.m_Pages[i] == page.page) {
                        dlg.TabCtrl()->SetCurSel(i);
                        dlg.OnSelchangeTab();
                    }
                if (!page.page->isVisible()) {
                    std::fprintf(stderr, "the %s page's tab could not be shown\n", page.name);
                    std::exit(1);
                }
                RunLoopFor(300);
            };
            show(floorPage);
            const long idlePeakKb = IdlePeakKb(seconds);
            std::printf("%-12s %-9s memory peak %7.1f MB\n", "idle", "", idlePeakKb / 1024.0);
            const double rates[2] = {1000.0, 0.0};
            const char* rateNames[2] = {"1000/s", "max"};
            // Per page: each turn's CPU time per record at 1,000 records a second, the floor's
            // before it, and the CPU time per record added over that floor at each rate.
            std::vector<double> pageCost[2], floorCost[2], costRatio[2], added[2][2];
            for (int k = 0; k < 2; ++k)
                for (int turn = 0; turn < kTurns; ++turn) {
                    show(floorPage);
                    const PhaseResult floor = RunPhase(app, device, stream, seconds, rates[k], floorPage.repaints);
                    Print(floorPage.name, rateNames[k], rates[k] > 0, floor, idlePeakKb);
                    for (int p = 0; p < 2; ++p) {
                        show(pages[p]);
                        qapp.m_bPadEvents = true;
                        const PhaseResult r = RunPhase(app, device, stream, seconds, rates[k], pages[p].repaints);
                        qapp.m_bPadEvents = false;
                        Print(pages[p].name, rateNames[k], rates[k] > 0, r, idlePeakKb);
                        if (r.queued == 0 || floor.queued == 0) continue;
                        added[p][k].push_back(AddedPerRecordUs(r, floor));
                        if (rates[k] == 0) continue;
                        pageCost[p].push_back(CpuPerRecordUs(r));
                        floorCost[p].push_back(CpuPerRecordUs(floor));
                        costRatio[p].push_back(CpuPerRecordUs(r) / CpuPerRecordUs(floor));
                    }
                }
            for (int p = 0; p < 2; ++p) {
                std::printf("%-12s GUI thread CPU per record at 1000/s: %.1f us, the floor's %.1f us (medians)\n",
                            pages[p].name, BenchMedian(pageCost[p]), BenchMedian(floorCost[p]));
                g_checks.Ratio(std::string(pages[p].name) + ": CPU per record at 1000/s, times the floor's",
                               BenchMedian(costRatio[p]), kViewCostLimit);
                const double added1000 = BenchMedian(added[p][0]), addedMax = BenchMedian(added[p][1]);
                std::printf("%-12s added CPU per record: %.1f us at 1000/s, %.1f us at max (medians; turns: %s; %s)\n",
                            pages[p].name, added1000, addedMax, Takes(added[p][0]).c_str(), Takes(added[p][1]).c_str());
                g_checks.Ratio(std::string(pages[p].name) + ": added CPU per record at max, times that at 1000/s",
                               added1000 > 0 ? addedMax / added1000 : INFINITY, kRateCostLimit);
            }
            // Highest rate without a drop, floor page shown, short phases.
            show(floorPage);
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
