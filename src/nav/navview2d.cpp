/*
 * Stacks a fixed set of 2D plots vertically in a scrollable page. It shows them in the order kept
 * by m_Order and stores each plot's settings together with that order in the application profile.
 * Layout computes one shared plot height from the window size, and the content height and scroll
 * offset then drive the scroll bar. OnInitDialog must run before layout and scrolling, because it
 * creates the bar and the plots and loads the stored configuration. The plots read samples through
 * the page's table model, so that model's reset, insert and remove signals trigger repaints or
 * incremental updates.
 */
#include "nav/navview2d.h"

#include <QAbstractItemModel>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

#include "nav/diag2d.h"
#include "nav/navtablemodel.h"
#include "nav/navviewdialog.h"
#include "platform/profile.h"

namespace {
const char kSetup[] = "Setup";
constexpr int kPlotMargin = 4;
constexpr int kPlotGap = 8;
}  // namespace

CNavView2d::CNavView2d(CNavViewDialog* page, QWidget* parent) : CDialogBase(IDD, parent), m_pPage(page) {
    // The plots are created with this page as parent; OnInitDialog creates their widgets, hides
    // them and numbers them.
    for (Diag_2D*& plot : m_Plots) plot = new Diag_2D(this);
}

CNavView2d::~CNavView2d() {
    // Settings are saved only when the dialog was actually created, so a page that was never shown
    // writes nothing.
    if (IsCreated()) Save2DConf();
}

bool CNavView2d::OnInitDialog() {
    m_ScrollOffset = 0;
    m_pScroll = new QScrollBar(Qt::Vertical, this);
    connect(m_pScroll, &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: OnScroll(ScrollAction::LineBack, 0); break;
        case QAbstractSlider::SliderSingleStepAdd: OnScroll(ScrollAction::LineForward, 0); break;
        case QAbstractSlider::SliderPageStepSub: OnScroll(ScrollAction::PageBack, 0); break;
        case QAbstractSlider::SliderPageStepAdd: OnScroll(ScrollAction::PageForward, 0); break;
        case QAbstractSlider::SliderMove: OnScroll(ScrollAction::Thumb, m_pScroll->sliderPosition()); break;
        default: break;
        }
    });
    for (int i = 0; i < kPlotCount; ++i) {
        m_Plots[i]->Create(this);
        m_Plots[i]->hide();
        m_Plots[i]->m_pParent = this;
        m_Plots[i]->m_Index = i;
    }
    std::array<PlotSettings, kPlotCount> settings;
    std::vector<uint8_t> stored;
    AppProfile().GetProfileBinary(kSetup, "2DConf", stored);
    // Stored settings are copied to the plots only when the stored block reads successfully;
    // otherwise each plot keeps its default settings.
    if (Read2DConf(stored, settings, m_Order))
        for (int i = 0; i < kPlotCount; ++i) m_Plots[i]->m_Settings = settings[i];
    // An order whose first slot is empty would make LayoutPlots show nothing, so plot 0 is put
    // there.
    if (m_Order.entry[0] == -1) m_Order.entry[0] = 0;
    // The height plot 0 has at this point becomes the smallest height a plot gets in the layout.
    m_MinPlotHeight = m_Plots[0]->height();
    LayoutPlots();
    // The plots read the samples through the table's rows: whatever changes the rows (a read,
    // Clear, a live second, a delete) changes what they show. A read may have painted them
    // before its rows were in place.
    if (QAbstractItemModel* rows = m_pPage ? m_pPage->TableModel() : nullptr) {
        connect(rows, &QAbstractItemModel::modelReset, this, [this] { RepaintPlots(); });
        // The table only appends rows.
        connect(rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            for (Diag_2D* plot : m_Plots) plot->OnRowsAppended(first, last);
        });
        connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { RepaintPlots(); });
    }
    return true;
}

void CNavView2d::Save2DConf() {
    std::array<PlotSettings, kPlotCount> settings;
    for (int i = 0; i < kPlotCount; ++i) settings[i] = m_Plots[i]->m_Settings;
    const std::vector<uint8_t> value = Write2DConf(settings, m_Order);
    AppProfile().WriteProfileBinary(kSetup, "2DConf", value.data(), value.size());
}

int CNavView2d::ClientWidth() const { return width() - (m_pScroll ? m_pScroll->sizeHint().width() : 0); }

void CNavView2d::LayoutPlots() {
    // A first slot of -1 means no plots are shown, and the layout and scroll bar stay as they are.
    if (m_Order.entry[0] == -1) return;
    int shown = 0;
    for (int plot : m_Order.entry) shown += plot >= 0 && plot < kPlotCount;
    // Splits the height after margins and gaps. For example, height 400 with 2 plots gives (400 -
    // 8 - 8) / 2 = 192. std::max keeps the divisor at 1 when no plot is shown.
    const int share = (height() - 2 * kPlotMargin - (shown - 1) * kPlotGap) / std::max(shown, 1);
    const int h = std::max<int>(m_MinPlotHeight, share);
    const int left = kPlotMargin, right = ClientWidth() - kPlotMargin;
    // Plots are placed in content coordinates shifted up by the scroll offset.
    int top = kPlotMargin - m_ScrollOffset, bottom = top;
    for (int s = 0; s < kPlotCount; ++s) {
        const int plot = m_Order.entry[s];
        if (plot < 0 || plot >= kPlotCount) continue;
        m_Plots[plot]->setGeometry(left, top, std::max(0, right - left), h);
        m_Plots[plot]->show();
        bottom = top + h;
        top = bottom + kPlotGap;
    }
    // Adds the offset back so the content height does not depend on scrolling. With two plots of
    // 192, bottom is 396 and the content height is 400, which leaves a scroll range of 0.
    m_ContentHeight = bottom + m_ScrollOffset + kPlotMargin;
    UpdateScrollBar();
}

void CNavView2d::UpdateScrollBar() {
    m_ClientHeight = height();
    if (m_pScroll) {
        const int barWidth = m_pScroll->sizeHint().width();
        m_pScroll->setGeometry(width() - barWidth, 0, barWidth, height());
        // Blocks the bar's signals while its range, page and position are set from code, so these
        // changes do not feed back into OnScroll.
        const QSignalBlocker block(m_pScroll);
        // Qt's range ends where the page starts.
        m_pScroll->setRange(0, std::max(0, m_ContentHeight - m_ClientHeight));
        m_pScroll->setPageStep(std::max(1, m_ClientHeight));
        m_pScroll->setSliderPosition(m_ScrollOffset);
        m_pScroll->setValue(m_ScrollOffset);
        m_pScroll->show();
    }
    update();
}

void CNavView2d::OnScroll(ScrollAction action, int thumb) {
    int step = 0;
    // PageScrollStep decides the step. When it accepts the action, the offset cannot go below 0
    // and the layout moves the plots. Otherwise only the bar is synced back to the current offset.
    if (PageScrollStep(action, m_ContentHeight, m_ClientHeight, m_ScrollOffset, thumb, step)) {
        m_ScrollOffset = std::max(0, m_ScrollOffset + step);
        LayoutPlots();
    } else {
        UpdateScrollBar();
    }
}

void CNavView2d::InsertPlot(int plot, bool above) {
    // The order reports which plot slot it filled, or a negative value when none could be added.
    // The new plot starts from default settings, not the ones left from its previous use.
    const int taken = m_Order.InsertPlot(plot, above);
    if (taken < 0) return;
    m_Plots[taken]->m_Settings = PlotSettings();
    LayoutPlots();
}

void CNavView2d::RemovePlot(int plot) {
    if (!m_Order.RemovePlot(plot)) return;
    m_Plots[plot]->hide();
    // Pulls the view back by one plot height, using plot 0's height because the layout gives every
    // plot the same height, so removing a plot does not leave a gap at the bottom.
    m_ScrollOffset = std::max(0, m_ScrollOffset - m_Plots[0]->height());
    LayoutPlots();
}

void CNavView2d::SetPositionAll(int32_t ms) {
    for (Diag_2D* plot : m_Plots) {
        // Each plot gets the same position and is redrawn right away, so all plots stay aligned on
        // one time.
        plot->SetPosition(ms);
        plot->RedrawPlot();
    }
}

void CNavView2d::SetWindowAll(uint32_t ms) {
    for (Diag_2D* plot : m_Plots) {
        plot->SetWindow(ms);
        plot->RedrawPlot();
    }
}

void CNavView2d::RepaintPlots() {
    for (Diag_2D* plot : m_Plots) {
        // Each plot's own scroll bar is updated before it redraws, so a changed sample count is
        // taken into account.
        plot->UpdateScrollBar();
        plot->RedrawPlot();
    }
}

void CNavView2d::resizeEvent(QResizeEvent* event) {
    CDialogBase::resizeEvent(event);
    // The scroll offset goes back to the top before the new height is shared among the plots.
    m_ScrollOffset = 0;
    LayoutPlots();
}
