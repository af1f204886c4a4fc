// The navigation page with a ten-hour log: open it through the page up to the
// first paint, page through the table, delete every second row, paint a plot at the default
// window and with the whole log in view. Each step prints its time and peak memory beside a
// floor measured in the same run. The checks compare the process's CPU time, which other work
// on the machine stretches far less than the wall time (both are printed):
//   open:   as the user waits for it, from the file dialog's close (the Open button clicked,
//           the name answered at once) through the event loop to the table's first paint with
//           the log; the floor is the core reader alone (LoadFile into a fresh list). The median
//           of seven turns' ratios; then the memory resident after a log is opened over the one
//           shown, and after Clear
//   paging: each page turned and painted, then the same page repainted where it stands: the
//           least work a page turn needs is to paint the page. The scroll bar is kept out of
//           both (its repaint is the same for any table), and timed on its own
//   plot:   what a paint reads of the shown values in the window (their extremes there and
//           their values at the curve's instants); the reads and the paints take turns 25
//           times, the median of the turns' ratios
//   gpx:    the same flight's GPX track (as the GPX export writes it) opened through the page
//           as the log was, beside the core reader alone (median of eleven); then the memory
//           resident with it
//   live:   live seconds handed to the page with the log open, three plots at its start and
//           the selection on its first row, each followed by the event loop's paints; the floor
//           is the same with the events' tab shown in place of the plots' (all the page does but
//           the plots' share). The median of 21 turns' ratios
//
//   bench_navpage [seconds]     (default 36000; offscreen unless QT_QPA_PLATFORM names a platform)
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/stabctrl.h"
#include "app/startup.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "nav/diag2d.h"
#include "nav/navexport.h"
#include "nav/navfile.h"
#include "nav/navtablemodel.h"
#include "nav/navview2d.h"
#include "nav/navviewdialog.h"
#include "navbenchlog.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/tabctrl.h"
#include "platform/profile.h"
#include "benchchecks.h"
#include "procmemory.h"

namespace {

// An open takes seconds, through which the load of the machine shifts: each turn's ratio
// against the floor taken just before it, the median of seven.
constexpr int kOpenRuns = 7;
// The track loads in a fraction of the log's time: more turns for a steady median.
constexpr int kGpxOpenRuns = 11;
// A plot takes milliseconds: many turns, so that a moment of other load misses one of them.
constexpr int kPlotRuns = 25;
// Live seconds: turns of the plots' tab shown and of the events' tab, so many seconds in each.
constexpr int kLiveRuns = 21;
constexpr int kLiveSeconds = 25;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Step {
    double seconds;
    long peakKb, baseKb;
    double cpuSeconds;  // of the process, every thread
};

Step Measure(const char* name, const std::function<void()>& work) {
    ResetPeak();
    const long base = StatusKb("VmRSS");
    const double cpuStart = BenchProcessCpuSeconds();
    const auto start = Clock::now();
    work();
    const double seconds = Since(start);
    const Step step{seconds, StatusKb("VmHWM"), base, BenchProcessCpuSeconds() - cpuStart};
    std::printf("%-44s %9.4f s (cpu %.4f s)   peak %8.1f MB (%.1f MB above its start)\n", name, seconds,
                step.cpuSeconds, step.peakKb / 1024.0, (step.peakKb - base) / 1024.0);
    std::fflush(stdout);
    return step;
}

BenchChecks g_checks;

// The CPU times of a step and its floor.
void Compare(const char* what, const Step& step, const Step& floor, double limit) {
    const double ratio = step.cpuSeconds / std::max(floor.cpuSeconds, 1e-9);
    std::printf("  -> %s: %.2f x the floor's CPU time (limit %.2f; wall time %.2f x)%s\n", what, ratio, limit,
                step.seconds / std::max(floor.seconds, 1e-9), ratio <= limit ? "" : "  OVER");
    g_checks.Note(what, ratio <= limit);
}

// Work and floor measured in turns, each turn's floor just before its work: the median of the
// turns' ratios of CPU time, which a change of the machine's load between turns moves far less
// than a ratio of bests, whose two figures may come from different turns.
void CompareTurns(const char* what, const std::vector<Step>& work, const std::vector<Step>& floor, double limit) {
    std::vector<double> cpu, wall;
    for (size_t i = 0; i < work.size() && i < floor.size(); ++i) {
        cpu.push_back(work[i].cpuSeconds / std::max(floor[i].cpuSeconds, 1e-9));
        wall.push_back(work[i].seconds / std::max(floor[i].seconds, 1e-9));
    }
    const double ratio = BenchMedian(cpu);
    std::printf("  -> %s: %.2f x the floor's CPU time, median of %zu turns of %.2f to %.2f (limit %.2f; wall time %.2f x)%s\n",
                what, ratio, cpu.size(), BenchBest(cpu), *std::max_element(cpu.begin(), cpu.end()), limit,
                BenchMedian(wall), ratio <= limit ? "" : "  OVER");
    g_checks.Note(what, ratio <= limit);
}

// Waits for the watched widget to be painted while a condition holds. The wait ends on a timer
// queued at that paint, so it takes in the paint and the window's flush after it.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<bool()> condition) : m_widget(widget), m_condition(std::move(condition)) {
        widget->installEventFilter(this);
    }
    ~PaintWatch() override { m_widget->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == m_widget && event->type() == QEvent::Paint && !m_seen && m_condition()) {
            m_seen = true;
            QTimer::singleShot(0, this, [this] { m_done = true; });
        }
        return false;
    }
    // Runs the event loop until then; false after timeoutMs without it.
    bool Wait(int timeoutMs) {
        const auto start = Clock::now();
        while (!m_done) {
            if (Since(start) * 1e3 > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        return true;
    }

private:
    QWidget* m_widget;
    std::function<bool()> m_condition;
    bool m_seen = false, m_done = false;
};

// Scrolls the table page by page from the top towards the end: each page turned and painted,
// then painted again where it stands, each in CPU time. Returns the pages turned. A repaint
// paints whatever of the
// window is dirty, so the scroll bar, whose handle moves at each turn, does not repaint here.
int PageThrough(QTableView& table, int pages, double& turning, double& inPlace) {
    QScrollBar* bar = table.verticalScrollBar();
    bar->setUpdatesEnabled(false);
    turning = inPlace = 0;
    int painted = 0;
    for (int i = 0; i < pages && (i == 0 || bar->value() < bar->maximum()); ++i) {
        double start = BenchProcessCpuSeconds();
        SlowedWork([&] {
            bar->setValue(bar->value() + bar->pageStep());
            table.viewport()->repaint();
        });
        turning += BenchProcessCpuSeconds() - start;
        start = BenchProcessCpuSeconds();
        table.viewport()->repaint();
        inPlace += BenchProcessCpuSeconds() - start;
        ++painted;
    }
    bar->setUpdatesEnabled(true);
    return painted;
}

// Paints the same page many times at one place: the cost of one page there.
double PagesAt(QTableView& table, bool end, int repeats) {
    QScrollBar* bar = table.verticalScrollBar();
    bar->setValue(end ? bar->maximum() : 0);
    const auto start = Clock::now();
    for (int i = 0; i < repeats; ++i) table.viewport()->repaint();
    return Since(start) / repeats;
}

// The table's scroll bar repainted many times: its share of a page turn.
double ScrollBarRepaint(QTableView& table, int repeats) {
    const auto start = Clock::now();
    for (int i = 0; i < repeats; ++i) table.verticalScrollBar()->repaint();
    return Since(start) / repeats;
}

// What a plot's paint must read of one value in the window from..to (ms), without painting:
// second by second, its extremes there (a 50-ms slot's sub-samples, the stored extremes of a
// whole second's 1-ms sub-samples, else the second's value) and its value at each of the
// curve's instants in it, 20 to a pixel column, between the grid points either side. The sum
// keeps the reads.
double ReadLikeAPlot(const std::vector<NavSample*>& index, int value, int64_t from, int64_t to, int columns) {
    const int slot = FindSubSampleSlot(value);
    const bool oneMs = FindSubSampleSlot1ms(value) >= 0;
    const int64_t first = std::max<int64_t>(from, 0), last = std::max<int64_t>(to, 0), seconds = int64_t(index.size());
    const int64_t step = std::max<int64_t>((last - first) / (int64_t(std::max(columns, 1)) * 20), 1);
    double sum = 0;
    const auto add = [&sum](double v) { sum += std::isnan(v) ? 0 : v; };
    int64_t t = first;
    for (int64_t k = first / 1000; k <= last / 1000 && k < seconds; ++k) {
        const NavSample* s = index[size_t(k)];
        const int start = k == first / 1000 ? int(first % 1000) : 0, end = k == last / 1000 ? int(last % 1000) : 1000;
        if (slot >= 0) {
            const double* sub = s->sub50ms(slot);
            for (int j = start / 50; j < end / 50; ++j) add(sub[j]);
        } else if (oneMs && start == 0 && end == kSubSamples1ms) {
            add(s->min1ms());
            add(s->max1ms());
        } else if (oneMs) {
            const double* sub = s->sub1ms();
            for (int j = start; j < end; ++j) add(sub[j]);
        }
        for (; t <= last && t / 1000 == k; t += step) {
            const int at = int(t % 1000);
            if (oneMs) {
                add(s->sub1ms()[at]);
                add(at + 1 < kSubSamples1ms ? s->sub1ms()[at + 1] : s->next ? s->next->sub1ms()[0] : 0);
            } else if (slot >= 0) {
                const int j = at / 50;
                add(s->sub50ms(slot)[j]);
                add(j + 1 < kSubSamples50ms ? s->sub50ms(slot)[j + 1] : s->next ? s->next->sub50ms(slot)[0] : 0);
            } else {
                add(s->value(value));
                add(s->next ? s->next->value(value) : 0);
            }
        }
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const uint32_t seconds = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 36000;
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("bench_navpage_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string navPath = (dir / "ten_hours.nav").string();
    const std::string gpxPath = (dir / "ten_hours.gpx").string();
    {
        auto header = std::make_unique<NavLogHeader>();
        NavSampleList list;
        auto b = std::make_unique<PacketBundle>();
        for (uint32_t s = 0; s < seconds; ++s) {
            FillSecond(*b, 1400000000 + s, s);
            list.AppendBundle(*b);
        }
        WriteNavFile(navPath, *header, list);
        WriteGpxFile(gpxPath, list);
    }
    std::printf("navigation log of %u s, %.1f MB; its GPX track %.1f MB\n\n", seconds, fs::file_size(navPath) / 1048576.0,
                fs::file_size(gpxPath) / 1048576.0);

    MemoryProfile profile;
    SetAppProfile(&profile);
    CVorlantaApp app;
    SetTheApp(&app);
    DialogScript script;
    const StartupEnvironment env{VORLANTA_DATA_DIR, dir.string(), (dir / "instance.lock").string()};
    script.AnswerModal([&](QDialog& dialog) {
        auto& dlg = static_cast<CVorlantaDlg&>(dialog);
        dlg.resize(1300, 850);
        dlg.show();
        QCoreApplication::processEvents();
        CNavViewDialog& page = dlg.m_NavViewPage;
        for (int i = 0; i < dlg.m_PageCount; ++i)
            if (dlg.m_Pages[i] == &page) dlg.TabCtrl()->SetCurSel(i);
        dlg.OnSelchangeTab();
        QCoreApplication::processEvents();
        QTableView* table = page.Table();

        // The open as the user waits for it: the Open button clicked and the file dialog's
        // answer given at once, then the event loop until the table's first paint with rows.
        // handlerSeconds: the part until the click's handler returned.
        auto* openButton = page.Item<QPushButton>(IDC_NAV_OPEN);
        double handlerSeconds = 0;
        const auto openFileAsUser = [&](const std::string& path) {
            PaintWatch watch(table->viewport(), [&] { return page.TableModel()->rowCount() > 0; });
            script.AnswerFileName(path);
            const auto start = Clock::now();
            openButton->click();
            handlerSeconds = Since(start);
            if (!watch.Wait(120000)) std::fprintf(stderr, "the table was not painted with the log\n");
        };
        const auto openAsUser = [&] { openFileAsUser(navPath); };

        // Floor of the open: the core reader alone, into a list of its own. It and the open
        // through the page take turns, each with the page cleared before it, so that both see
        // the same load of the machine and the same heap; the memory figures are the first
        // turn's.
        std::vector<Step> floorOpens, opens;
        for (int run = 0; run < kOpenRuns; ++run) {
            if (run > 0) page.Command(IDC_NAV_CLEAR);
            QCoreApplication::processEvents();
            {
                auto header = std::make_unique<NavLogHeader>();
                auto list = std::make_unique<NavSampleList>();
                floorOpens.push_back(Measure(run == 0 ? "floor: core LoadFile" : "floor again",
                                             [&] { header->LoadFile(navPath, "nav", false, *list, {}); }));
            }
            opens.push_back(Measure(run == 0 ? "open, dialog closed to the table's first paint" : "open again",
                                    [&] { SlowedWork(openAsUser); }));
            std::printf("  of which the click's handler %.4f s, the event loop to the paint %.4f s\n", handlerSeconds,
                        opens.back().seconds - handlerSeconds);
        }
        const Step& open = opens.front();
        const Step& floorOpen = floorOpens.front();
        // The page adds a table model over the samples and one paint: 0.97 to 1.04 in CPU time
        // over ten runs with every core busy on one machine, 1.02 to 1.12 on another (best of
        // three had been 0.9 to 1.15 and let a run 30 % slower pass); an open 30 % slower
        // measured 1.24 to 1.34 and 1.28 to 1.40.
        CompareTurns("open", opens, floorOpens, 1.2);
        const long openKb = open.peakKb - open.baseKb, floorKb = floorOpen.peakKb - floorOpen.baseKb;
        // The page keeps the samples the reader makes and little more: +0.3 % here; a copy of
        // one column of the log would pass it.
        const double openPercent = 100.0 * double(openKb - floorKb) / double(floorKb);
        std::printf("  -> memory taken: %.1f MB against the floor's %.1f MB (%+.2f %%, limit +1 %%)%s\n", openKb / 1024.0,
                    floorKb / 1024.0, openPercent, openPercent <= 1.0 ? "" : "  OVER");
        g_checks.Note("open: memory taken against the floor's", openPercent <= 1.0);

        // A log opened over the one shown: the new one is read before the old one goes, so the
        // peak doubles, but what stays resident is one log's. Read with nothing trimmed after.
        const long shownKb = StatusKb("VmRSS");
        Measure("open over the log shown", openAsUser);
        const long overKb = StatusKb("VmRSS");
        const double fileMb = double(fs::file_size(navPath)) / 1048576.0;
        // 295 MB here against 348 MB: one log's samples stay; two logs' would pass it.
        const double limitMb = 1.5 * fileMb + open.baseKb / 1024.0;
        std::printf("  -> resident with one log shown: %.1f MB after one open, %.1f MB after an open over it "
                    "(limit %.1f MB: 1.5 x the file and %.1f MB of the program's own)%s\n",
                    shownKb / 1024.0, overKb / 1024.0, limitMb, open.baseKb / 1024.0,
                    overKb / 1024.0 <= limitMb ? "" : "  OVER");
        g_checks.Note("open over the log shown: resident memory", overKb / 1024.0 <= limitMb);

        // Paging: each page turned and painted, then painted again where it stands.
        const int rows = page.TableModel()->rowCount();
        const int pages = 400;
        table->verticalScrollBar()->setValue(0);
        int painted = 0;
        double turning = 0, inPlace = 0;
        Measure("page through the table, each page painted twice", [&] { painted = PageThrough(*table, pages, turning, inPlace); });
        std::printf("  %d pages: a page turned %.3f ms, the same page repainted where it stands %.3f ms\n", painted,
                    turning / painted * 1e3, inPlace / painted * 1e3);
        // A page turn paints what a repaint does: 1.01 to 1.04 with every core busy, once 1.15
        // in ten runs; a turn 30 % slower measured 1.47 to 1.59, and one that formats more rows
        // than it shows passes 1.25.
        Compare("paging", Step{turning, 0, 0, turning}, Step{inPlace, 0, 0, inPlace}, 1.25);
        const double pageTop = PagesAt(*table, false, 50), pageEnd = PagesAt(*table, true, 50);
        std::printf("  -> one page repainted at the top %.3f ms, at the end %.3f ms; the scroll bar alone %.3f ms\n",
                    pageTop * 1e3, pageEnd * 1e3, ScrollBarRepaint(*table, 50) * 1e3);

        // Delete every second row.
        QItemSelection every;
        for (int r = 0; r < rows; r += 2) every.select(page.TableModel()->index(r, 0), page.TableModel()->index(r, 0));
        table->selectionModel()->select(every, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Measure("delete every second row", [&] { page.OnDeleteKey(); });
        std::printf("  %d rows left\n", page.TableModel()->rowCount());

        // A plot with values of every kind: 50-ms, 1-ms and one-per-second.
        Diag_2D* plot = page.View2d()->Plot(0);
        const int shown[] = {3, 14, 21, 78, 80};
        for (int i : shown) plot->m_Settings.Shown[i] = 1;
        const QRect area(0, 0, 600, 160);
        QImage image(area.size(), QImage::Format_RGB32);
        const NavSampleList& list = page.Samples();
        const std::vector<NavSample*>& index = page.TableModel()->Rows();
        for (const uint32_t window : {kInitialPlotWindow, uint32_t(page.TableModel()->rowCount()) * 1000u}) {
            page.View2d()->SetWindowAll(window);
            page.View2d()->SetPositionAll(int32_t(window / 2));
            const int64_t from = int64_t(plot->m_Position) - window / 2, to = from + window;
            {
                QPainter warm(&image);  // fonts and glyphs are ready after a plot's first showing
                plot->DrawPlotArea(warm, area);
            }
            double sum = 0;
            const PlotArea plotArea = ComputePlotArea(area.left(), area.top(), area.right() + 1, area.bottom() + 1,
                                                      int(std::size(shown)));
            const auto readsOnce = [&] {
                for (int i : shown) sum += ReadLikeAPlot(index, i, from, to, plotArea.Width());
            };
            const auto paintOnce = [&] {
                QPainter painter(&image);
                plot->DrawPlotArea(painter, area);
            };
            // The reads and the paints take turns, so that both meet the same load of the machine.
            std::vector<Step> reads, paints;
            std::vector<double> readSeconds, paintSeconds;
            const auto timed = [](const auto& work) {
                const auto start = Clock::now();
                const double cpuStart = BenchProcessCpuSeconds();
                work();
                return Step{Since(start), 0, 0, BenchProcessCpuSeconds() - cpuStart};
            };
            for (int run = 0; run < kPlotRuns; ++run) {
                reads.push_back(timed(readsOnce));
                paints.push_back(timed([&] { SlowedWork(paintOnce); }));
                readSeconds.push_back(reads.back().seconds);
                paintSeconds.push_back(paints.back().seconds);
            }
            std::printf("%-44s %9.4f s   (best of %d; median %.4f s)\n",
                        window == kInitialPlotWindow ? "floor: a paint's reads, default window" : "floor: a paint's reads, whole log",
                        BenchBest(readSeconds), kPlotRuns, BenchMedian(readSeconds));
            std::printf("%-44s %9.4f s   (best of %d; median %.4f s)\n",
                        window == kInitialPlotWindow ? "paint a plot, default window" : "paint a plot, whole log in view",
                        BenchBest(paintSeconds), kPlotRuns, BenchMedian(paintSeconds));
            // The paint reads what the floor does and draws the curves, which the floor does not:
            // 1.30 to 1.44 in the default window (1.47 to 1.59 with the machine far busier),
            // 0.93 to 1.03 with the whole log, over ten runs with every core busy; a paint 30 %
            // slower measured 1.76 to 2.07 and 1.30 to 1.34.
            CompareTurns(window == kInitialPlotWindow ? "plot, default window" : "plot, whole log", paints, reads,
                         window == kInitialPlotWindow ? 1.6 : 1.2);
            // What the paint spends outside the painter: the ranges and the curves' points.
            {
                const auto start = std::chrono::steady_clock::now();
                double mins[kNavValueCount], maxs[kNavValueCount];
                uint8_t only[kNavValueCount] = {};
                for (int i : shown) only[i] = 1;
                list.GetMinMaxInWindow(from, to, mins, maxs, only, index[size_t(std::max<int64_t>(from, 0) / 1000)]);
                const auto middle = std::chrono::steady_clock::now();
                std::vector<CurvePoint> points;
                size_t count = 0;
                auto at = [&](int64_t k) -> const NavSample* {
                    return k >= 0 && k < int64_t(index.size()) ? index[size_t(k)] : nullptr;
                };
                for (int i : shown) {
                    ComputeCurve(list, at, i, plot->m_Position, window, plotArea, mins[i], maxs[i], points);
                    count += points.size();
                }
                const auto end = std::chrono::steady_clock::now();
                std::printf("  of which ranges %.1f ms, curve points %.1f ms (%zu points)\n",
                            std::chrono::duration<double>(middle - start).count() * 1e3,
                            std::chrono::duration<double>(end - middle).count() * 1e3, count);
            }
            if (sum == 12345.678) std::printf(" ");
        }
        (void)list;

        // The GPX track through the page, taking turns with the core reader as the log did.
        std::vector<Step> gpxFloors, gpxOpens;
        size_t gpxPoints = 0;
        for (int run = 0; run < kGpxOpenRuns; ++run) {
            page.Command(IDC_NAV_CLEAR);
            QCoreApplication::processEvents();
            {
                auto header = std::make_unique<NavLogHeader>();
                auto list = std::make_unique<NavSampleList>();
                gpxFloors.push_back(Measure(run == 0 ? "floor: core LoadFile of the gpx" : "gpx floor again",
                                            [&] { header->LoadFile(gpxPath, "gpx", false, *list, {}); }));
                gpxPoints = list->Size();
            }
            gpxOpens.push_back(Measure(run == 0 ? "open gpx, dialog closed to the first paint" : "open gpx again",
                                       [&] { SlowedWork([&] { openFileAsUser(gpxPath); }); }));
        }
        // As the log's open: 0.99 to 1.12 over ten runs with every core busy (best of nine had
        // been 0.88 to 1.11); an open 30 % slower measured 1.32 to 1.37.
        CompareTurns("gpx open", gpxOpens, gpxFloors, 1.2);
        // The track's samples: 51.8 MB for 36,000 points here, 1,509 bytes a point against a
        // sample record's 1,400. The text is 192 bytes a point: a held copy of it, of its
        // document or of the samples passes 1.15 times the records.
        const long trackKb = StatusKb("VmRSS");
        const double trackMb = (trackKb - open.baseKb) / 1024.0;
        const double trackLimitMb = double(gpxPoints) * sizeof(NavSample) * 1.15 / 1048576.0;
        std::printf("  -> resident with the track shown: %.1f MB, %.1f MB above the program's own (limit %.1f MB for "
                    "%zu points)%s\n",
                    trackKb / 1024.0, trackMb, trackLimitMb, gpxPoints, trackMb <= trackLimitMb ? "" : "  OVER");
        g_checks.Note("gpx open: resident memory with the track shown", trackMb <= trackLimitMb);

        // Live seconds with the ten-hour log open: each second handed to the page as the link
        // hands it, then the event loop with its paints. The plots' tab shown, three plots at the
        // log's start (their window holds no new row) and the table's selection on its first
        // row; the floor is the same with the events' tab shown, where the page does all but
        // the plots' share of a second. The two take turns on the same growing log.
        {
            openAsUser();
            CNavView2d* view = page.View2d();
            while (view->m_Order.UsedSlots() < 3) view->InsertPlot(view->m_Order.entry[0], false);
            // The first plot with ten values, as many as a plot shows.
            for (int k = 0; k < 5; ++k) plot->m_Settings.Shown[kNavFirstChannel + k] = 1;
            Diag_2D* second = view->Plot(view->m_Order.entry[1]);
            Diag_2D* third = view->Plot(view->m_Order.entry[2]);
            for (int i : {kNavGpsAltitude, kNavSpeed, kNavNorth}) second->m_Settings.Shown[i] = 1;
            for (int i : {14, 21, 80}) third->m_Settings.Shown[i] = 1;
            third->m_Settings.RangeMode = 1;  // the log's extremes
            view->SetWindowAll(kInitialPlotWindow);
            table->selectRow(0);
            page.CheckDlgButton(IDC_NAV_LIVE, true);
            page.Command(IDC_NAV_LIVE);
            // The seconds after the log's end, each a second like the log's.
            std::vector<std::unique_ptr<PacketBundle>> bundles;
            for (uint32_t k = 0; k <= 2 * kLiveRuns * kLiveSeconds; ++k) {
                bundles.push_back(std::make_unique<PacketBundle>());
                FillSecond(*bundles.back(), 1400000000 + seconds + k, seconds + k);
            }
            size_t liveNext = 0;
            const auto liveSeconds = [&] {
                for (int i = 0; i < kLiveSeconds; ++i) {
                    page.AppendLiveRecord(bundles[liveNext++].get());
                    QCoreApplication::processEvents();
                }
            };
            page.AppendLiveRecord(bundles[liveNext++].get());  // under way: appended with the next
            const auto showView = [&](int tab) {
                page.ViewTabs()->SetCurSel(tab);
                QCoreApplication::processEvents();
            };
            std::vector<Step> plotsShown, eventsShown;
            for (int run = 0; run < kLiveRuns; ++run) {
                showView(2);
                eventsShown.push_back(Measure(run == 0 ? "floor: live seconds, events shown" : "floor again", liveSeconds));
                showView(0);
                plotsShown.push_back(Measure(run == 0 ? "live seconds, ten-hour log open, plots shown" : "live again",
                                             [&] { SlowedWork(liveSeconds); }));
            }
            std::vector<double> secondMs;
            for (const Step& step : plotsShown) secondMs.push_back(step.cpuSeconds * 1e3 / kLiveSeconds);
            std::printf("  %d rows; a live second with the plots shown: %.2f ms of CPU time (median)\n",
                        page.TableModel()->rowCount(), BenchMedian(secondMs));
            // A row away from the plots' window costs them their scroll bars. With a live row's
            // recount no longer walking the log, a second costs about 8 ms: 1.09 in two runs, 1.14
            // with every core busy; a second 30 % slower measured 1.44. (While each row recounted
            // the whole log, 16 to 19 ms a second: 1.05 to 1.07, and plots that repaint at every
            // row 1.41 and 1.49.)
            CompareTurns("live second, ten-hour log open", plotsShown, eventsShown, 1.2);
            page.CheckDlgButton(IDC_NAV_LIVE, false);
            page.Command(IDC_NAV_LIVE);
        }

        // Clear gives the log's memory back: what stays is the program's own.
        page.Command(IDC_NAV_CLEAR);
        std::printf("\nresident after Clear: %.1f MB (the program's own before the first open: %.1f MB)\n",
                    StatusKb("VmRSS") / 1024.0, open.baseKb / 1024.0);
        return IDCANCEL;
    });
    app.InitInstance(env);
    SetTheApp(nullptr);
    SetAppProfile(nullptr);
    fs::remove_all(dir);
    return g_checks.ExitStatus();
}
