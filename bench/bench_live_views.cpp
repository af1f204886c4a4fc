// Live-rate benchmark of the live views: the program's window at 1280 x 800 with the
// simulated devices connected; the simulated interface sends fixed live values, live status
// and value lists, first at 1,000 records a second, then as fast as it can. At each rate the
// floor (the RF usage page's tab shown: it shows no live value, so only the link and the main
// window handle the records; at 1,000 records a second it also shows a grid of plain labels
// that take the newest count as often as the views repaint), the servo monitor and the big
// display take turns, each page with its own tab shown, as a user sees it (a page behind
// another tab does no display work): at 1,000 records a second in 40 rounds of short phases
// (a fifth of a phase each), so that each view and the floor before it meet the same state of
// a busy machine, at the highest rate in three turns of full phases. Reports records sent,
// queued (dispatched) and dropped (a drop at 1,000 records a second is flagged), repaints per
// page against a limit of one per 40 ms of the phase and of the drain after it, plus one, the
// GUI thread's busy share, and the peak resident memory of each phase against that of the
// idle program over a full phase (a rise above 50 MB is flagged); at 1,000 records a second a
// line per round, then the totals and the worst phase of each page. Checks: the GUI thread's
// CPU time per record dispatched with a view shown at 1,000 records a second, times the
// floor's in the same round (the median of the rounds); and the CPU time per record
// dispatched that a view adds over the floor at the highest rate, times the floor's own there
// (the median of the turns): with the repaints throttled it stays near the dispatch's cost,
// with a repaint per record it does not.
// Usage: bench_live_views [seconds per phase, default 10].
// It runs offscreen unless QT_QPA_PLATFORM says otherwise; the offscreen platform keeps the
// window within its small screen, so the full size needs a display:
// xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb bench_live_views
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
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
// The floor and the pages take turns at each rate, each page's turn measured against the
// floor's just before it: at the highest rate in turns of full phases, at 1,000 records a
// second in rounds of short phases. With every core busy the floor's CPU time per record
// differs by half from one 2 s phase to the next (16 to 46 us), and the machine's state drifts
// over minutes: three turns of 10 s put the monitor's runs 2.4 to 4.6 apart; forty rounds of
// 2 s, each view against the floor of its round and the median of the rounds taken, put them
// 3.5 to 3.8 apart.
constexpr int kTurns = 3;
constexpr int kRounds = 40;
constexpr int kGridLabels = 31;  // the floor's labels at 1,000 records a second, as many as the monitor's cells
constexpr double kShortPhaseShare = 0.2;
// The GUI thread's CPU time per record dispatched at 1,000 records a second with a live view
// shown, times the floor's in its round. The views differ (the monitor draws 31 cells, the big
// display three readouts), so each has its own limit. VORLANTA_BENCH_SLOWDOWN pads each event
// by a share of its wall time as well as of its CPU time, so an event the scheduler interrupts
// is padded by a share of the interruption too: slowed runs land above 1.3 times by as much as
// the interruptions add, which moves from run to run (the monitor at 1.83 once, 2.37 to 2.68
// in eight others), and in no run below 1.2 times, since the loop's wake-ups between events are
// not padded. Each limit therefore lies between the plain runs' highest and 1.2 times it.
// Plain, with runs and other work beside them (load 4 to 21): the monitor 1.43 to 1.52, the
// big display 1.09 to 1.19; slowed 1.83 to 2.68 and 1.66 to 2.30. Against the bare
// floor (no labels), one machine measured the monitor at 3.0 to 3.8 busy and another at 6.8 to
// 7.4: drawing against waking moves with the machine. A run sharing the busy loops' session
// would share their scheduling group (its own session keeps it out): the floor's CPU time per
// record, mostly the GUI thread's wake-ups, doubled.
constexpr double kMonitorCostLimit = 1.65;
constexpr double kBigDisplayCostLimit = 1.30;
// The CPU time per record dispatched that a view adds over the floor at the highest rate, times
// the floor's own there (the link's and the main window's dispatch). A throttled view's
// repaints are spread over many records at the highest rate, so it adds about what the
// dispatch costs; a view that repainted for every record would add hundreds of times that.
// VORLANTA_BENCH_SLOWDOWN pads every event the GUI thread handles with a view shown, each
// record's among them. With every core busy: the monitor 0.65 to 1.37, the big display 0.37 to
// 0.96 in ten runs (the more runs beside each other, the higher); slowed 5.5 to 6.4 and 4.3 to
// 6.4 in four (the padding of each event costs more than its share at this rate). Against the
// view's added time at 1,000 records a second instead, one machine's slowed runs measured 0.45
// to 1.05 and another's 0.14 to 0.18, under a limit that the first machine's busy runs needed.
constexpr double kRateCostLimit = 2.5;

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

// The repaints are counted until the drain ends, so the drain's time counts too.
double RepaintLimit(const PhaseResult& r) { return std::floor((r.seconds + r.drain) * 1000.0 / 40.0) + 1; }

void Print(const char* page, const char* rateName, bool dropsFlagged, const PhaseResult& r, long idlePeakKb) {
    const double limit = RepaintLimit(r);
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

// A page's phases at 1,000 records a second: their totals and the worst of each checked figure.
struct PhaseTally {
    int phases = 0;
    uint64_t sent = 0, queued = 0, dropped = 0;
    double worstRepaints = 0, worstRepaintLimit = 0;  // the phase with the most repaints over or nearest its limit
    bool repaintsOver = false;
    long peakKb = 0;

    // The marks for the round's line: what of this phase is past its limit.
    std::string Add(const PhaseResult& r) {
        const double limit = RepaintLimit(r);
        if (phases++ == 0 || double(r.repaints) - limit > worstRepaints - worstRepaintLimit) {
            worstRepaints = double(r.repaints);
            worstRepaintLimit = limit;
        }
        sent += r.sent;
        queued += r.queued;
        dropped += r.dropped;
        peakKb = std::max(peakKb, r.peakKb);
        std::string marks;
        if (r.dropped != 0) marks += " DROPS";
        if (double(r.repaints) > limit) {
            repaintsOver = true;
            marks += " OVER";
        }
        return marks;
    }

    void Print(const char* page, long idlePeakKb) const {
        const double riseMb = (peakKb - idlePeakKb) / 1024.0;
        std::printf("%-12s 1000/s    %d phases: sent %llu dispatched %llu dropped %llu%s; repaints at worst %.0f "
                    "(limit %.0f)%s; memory peak %.1f MB, rise %.1f MB%s\n",
                    page, phases, (unsigned long long)sent, (unsigned long long)queued, (unsigned long long)dropped,
                    dropped != 0 ? " DROPS" : "", worstRepaints, worstRepaintLimit, repaintsOver ? " OVER" : "",
                    peakKb / 1024.0, riseMb, riseMb > kMemoryRiseLimitMb ? " OVER 50 MB" : "");
        const std::string what = std::string(page) + " at 1000/s";
        g_checks.Note(what + ": repaints", !repaintsOver);
        g_checks.Note(what + ": memory rise", riseMb <= kMemoryRiseLimitMb);
    }
};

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
    BenchOwnSession();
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
                double costLimit = 0;
            };
            // The floor: a page that shows no live value, so that only the link and the main
            // window handle the records; at 1,000 records a second it also shows a grid of 31
            // plain labels that take the newest record count as often as the views repaint. A
            // view's cost is mostly drawing, the bare floor's mostly waking for the records,
            // and how the two compare moves with the machine (by two between two of them).
            const Page floorPage{"floor", &dlg.m_RFUsagePage, [] { return uint64_t(0); }};
            QWidget grid(&dlg.m_RFUsagePage);
            auto* gridLayout = new QGridLayout(&grid);
            std::vector<QLabel*> labels;
            for (int i = 0; i < kGridLabels; ++i) {
                labels.push_back(new QLabel(QStringLiteral("0"), &grid));
                gridLayout->addWidget(labels.back(), i / 8, i % 8);
            }
            grid.setAutoFillBackground(true);
            grid.setGeometry(0, 0, dlg.m_RFUsagePage.width(), dlg.m_RFUsagePage.height() / 2);
            grid.raise();
            bool gridShown = false;
            QTimer gridTimer;
            QObject::connect(&gridTimer, &QTimer::timeout, [&] {
                if (!gridShown || !grid.isVisible()) return;
                const uint64_t count = app.m_Comm.AsyncRecordsQueued();
                for (int i = 0; i < kGridLabels; ++i) labels[size_t(i)]->setText(QString::number(count * kGridLabels + uint64_t(i)));
            });
            gridTimer.start(40);
            grid.hide();
            const Page pages[2] = {
                {"monitor", &dlg.m_MonitorPage, [&] { return dlg.m_MonitorPage.RepaintCount(); }, kMonitorCostLimit},
                {"bigdisplay", &dlg.m_BigDisplayPage, [&] { return dlg.m_BigDisplayPage.RepaintCount(); },
                 kBigDisplayCostLimit},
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
            // A view's phase: its tab shown, its events padded with VORLANTA_BENCH_SLOWDOWN.
            auto runView = [&](const Page& page, double phaseSeconds, double rate) {
                show(page);
                qapp.m_bPadEvents = true;
                const PhaseResult r = RunPhase(app, device, stream, phaseSeconds, rate, page.repaints);
                qapp.m_bPadEvents = false;
                return r;
            };
            // Per page: each round's CPU time per record at 1,000 records a second, the floor's
            // in that round, their ratio, and the CPU time per record added over the floor at
            // each rate.
            std::vector<double> pageCost[2], floorCost, costRatio[2], added[2][2], addedAtMax[2];
            const double shortSeconds = seconds * kShortPhaseShare;
            std::printf("1000/s in %d rounds of %.1f s phases; per phase: GUI thread CPU per record dispatched, that "
                        "times the floor's, records dispatched, repaints, busy share\n",
                        kRounds, shortSeconds);
            PhaseTally floorTally, tally[2];
            // A view shown the first time lays itself out and fits its fonts, which is no
            // record's work: under load it held the GUI thread long enough to drop records in
            // the first round.
            for (const Page& page : pages) runView(page, shortSeconds, 1000);
            for (int round = 0; round < kRounds; ++round) {
                show(floorPage);
                grid.show();
                gridShown = true;
                const PhaseResult floor = RunPhase(app, device, stream, shortSeconds, 1000, floorPage.repaints);
                gridShown = false;
                grid.hide();
                std::string marks = floorTally.Add(floor);
                char line[400];
                int length = std::snprintf(line, sizeof line, "round %2d  floor %5.1f us %5llu %4.1f %%", round + 1,
                                           CpuPerRecordUs(floor), (unsigned long long)floor.queued, 100.0 * floor.busy);
                if (floor.queued != 0) floorCost.push_back(CpuPerRecordUs(floor));
                for (int p = 0; p < 2; ++p) {
                    const PhaseResult r = runView(pages[p], shortSeconds, 1000);
                    marks += tally[p].Add(r);
                    const double ratio = floor.queued && r.queued ? CpuPerRecordUs(r) / CpuPerRecordUs(floor) : 0;
                    length += std::snprintf(line + length, sizeof line - length,
                                            "  %s %6.1f us %4.2f x %5llu %3llu %4.1f %%", pages[p].name,
                                            CpuPerRecordUs(r), ratio, (unsigned long long)r.queued,
                                            (unsigned long long)r.repaints, 100.0 * r.busy);
                    if (r.queued == 0 || floor.queued == 0) continue;
                    pageCost[p].push_back(CpuPerRecordUs(r));
                    costRatio[p].push_back(ratio);
                    added[p][0].push_back(AddedPerRecordUs(r, floor));
                }
                std::printf("%s%s\n", line, marks.c_str());
            }
            floorTally.Print(floorPage.name, idlePeakKb);
            for (int p = 0; p < 2; ++p) tally[p].Print(pages[p].name, idlePeakKb);
            for (int turn = 0; turn < kTurns; ++turn) {
                show(floorPage);
                const PhaseResult floor = RunPhase(app, device, stream, seconds, 0, floorPage.repaints);
                Print(floorPage.name, "max", false, floor, idlePeakKb);
                for (int p = 0; p < 2; ++p) {
                    const PhaseResult r = runView(pages[p], seconds, 0);
                    Print(pages[p].name, "max", false, r, idlePeakKb);
                    if (r.queued != 0 && floor.queued != 0) {
                        added[p][1].push_back(AddedPerRecordUs(r, floor));
                        addedAtMax[p].push_back(added[p][1].back() / (1e6 * floor.cpu / double(floor.queued)));
                    }
                }
            }
            for (int p = 0; p < 2; ++p) {
                std::printf("%-12s GUI thread CPU per record at 1000/s: %.1f us, the floor's %.1f us (medians of the "
                            "rounds)\n",
                            pages[p].name, BenchMedian(pageCost[p]), BenchMedian(floorCost));
                g_checks.Ratio(std::string(pages[p].name) + ": CPU per record at 1000/s, times the floor's",
                               BenchMedian(costRatio[p]), pages[p].costLimit);
                const double added1000 = BenchMedian(added[p][0]), addedMax = BenchMedian(added[p][1]);
                std::printf("%-12s added CPU per record: %.1f us at 1000/s, %.1f us at max (medians; turns at max: "
                            "%s)\n",
                            pages[p].name, added1000, addedMax, Takes(added[p][1]).c_str());
                g_checks.Ratio(std::string(pages[p].name) + ": added CPU per record at max, times the floor's there",
                               BenchMedian(addedAtMax[p]), kRateCostLimit);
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
