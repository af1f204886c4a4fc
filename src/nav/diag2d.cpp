/*
 * Shows one time plot of the navigation log. BuildControls lays out five buttons, an owner-drawn
 * legend and plot area and a horizontal scroll bar; OnInitDialog then measures their margins and
 * gaps, which resizeEvent and PlaceLegend use to keep the layout. The cursor position and window
 * width, both in milliseconds, drive the scroll bar and the time axis. Scrolling, zooming and drag
 * release hand new values to the parent view when there is one, else apply them here. DrawLegend
 * and DrawPlotArea paint from m_Settings and the parent page's samples; the area also stores its
 * plot width for dragging and the log state OnRowsAppended compares against.
 */
#include "nav/diag2d.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cmath>

#include "app/icons.h"
#include "app/menuresources.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "nav/navfile.h"
#include "nav/navtablemodel.h"
#include "nav/navview2d.h"
#include "nav/navviewdialog.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing.h"
#include "platform/gui/menus.h"

namespace {

// Colour of the dotted grid lines; the cursor's line uses 0 instead.
constexpr uint32_t kGrey = 0xA0A0A0;
// Room around a label's text in its box: 2 pixels on each side.
constexpr int kLabelRoom = 4;

// The first action of the built menu is retitled and disabled in OnValueMenu, which may also
// disable the two insert commands when no plot is free.
const ValueMenuRow kAddMenu[] = {
    {80500, 1, 0},     {0, 0, 0},         {80501, 2, 162}, {80502, 2, 163}, {80503, 2, 164},
    {80504, 2, 165},   {80505, 2, 166},   {80506, 2, 167}, {80507, 2, 172}, {80508, 2, 173},
    {0, 0, 0},         {80510, 1, int32_t(ID_PLOT_INSERT_ABOVE)}, {80511, 1, int32_t(ID_PLOT_INSERT_BELOW)},
    {-1, 0, 0},
};

// Shares the value rows of the add menu and adds commands to clear every value or remove the whole
// plot.
const ValueMenuRow kRemoveMenu[] = {
    {80520, 1, 0},   {0, 0, 0},       {80521, 1, int32_t(ID_PLOT_REMOVE_ALL)}, {80522, 1, int32_t(ID_PLOT_REMOVE_PLOT)},
    {0, 0, 0},       {80501, 2, 162}, {80502, 2, 163}, {80503, 2, 164},       {80504, 2, 165},
    {80505, 2, 166}, {80506, 2, 167}, {80507, 2, 172}, {80508, 2, 173},       {-1, 0, 0},
};

// Uses the main dialog's font family when a main dialog exists, else the default family; the
// weight is always normal.
QFont PlotFont(int pixels) {
    QFont font;
    if (CVorlantaDlg* main = TheApp().m_pMainDlg) font.setFamily(main->m_Font.family());
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    return font;
}

constexpr int kLegendPixels = 14;
// The least legend font, a pixel below the range labels' and still read with ease.
constexpr int kLegendLeastPixels = 11;

// The legend's font: its own 14 pixels where the title and a row per value fit the legend's
// height, else the largest that fits (a plot at its least height with ten values), never
// below the least.
QFont LegendFont(int height, int rows) {
    // Tries 14, 13 and 12 pixels; 11 is returned without a fit check.
    for (int pixels = kLegendPixels; pixels > kLegendLeastPixels; --pixels) {
        const QFontMetrics metrics(PlotFont(pixels));
        // The same layout DrawLegend uses: title, a one-pixel line, then rows two pixels taller
        // than the font. Example: a font 17 high with 3 rows needs 17 + 1 + 3 × 19 = 75 pixels.
        if (metrics.height() + 1 + rows * (metrics.height() + 2) <= height) return PlotFont(pixels);
    }
    return PlotFont(kLegendLeastPixels);
}

// A curve's pixel column: the first, highest, lowest and last of its points there (twenty to a
// column).
struct CurveColumn {
    // Screen y values: DrawCurve puts the smallest y in low and the largest in high, and DrawPiece
    // treats low as a run's top.
    int x, first, low, high, last;
};

// One piece of a curve. Where it takes every pixel column in turn and the pen is one pixel
// wide, each column is one vertical run: its points' span and the step towards the next
// column's first point, which the one-pixel line also draws in this column. Elsewhere the
// columns' points make one polyline.
void DrawPiece(QPainter& p, const std::vector<CurveColumn>& columns, const QPen& pen) {
    // Nothing is drawn for no columns, or for a lone column whose points share one y.
    if (columns.empty() || (columns.size() == 1 && columns[0].low == columns[0].high)) return;
    bool dense = pen.width() <= 1;
    // Dense only when the pen is at most one pixel wide and each column's x is one more than the
    // previous column's.
    for (size_t i = 1; dense && i < columns.size(); ++i) dense = columns[i].x == columns[i - 1].x + 1;
    if (dense) {
        const QColor colour = pen.color();
        // runWidth 0 means no run is open yet; the first column always opens one, since columns is
        // not empty here.
        int runX = 0, runTop = 0, runBottom = -1, runWidth = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            const CurveColumn& c = columns[i];
            int top = c.low, bottom = c.high;
            if (i + 1 < columns.size()) {
                const int next = columns[i + 1].first;
                // The step to the next column is drawn in this column up to one pixel short of the
                // next first point. Example: last 10, next first 15: the run reaches y 14 and the
                // next column covers 15.
                if (next > c.last) bottom = std::max(bottom, next - 1);
                else if (next < c.last) top = std::min(top, next + 1);
            }
            // Neighbouring columns with the same top and bottom merge into one wider rectangle, so
            // a flat stretch costs one fillRect.
            if (runWidth && top == runTop && bottom == runBottom) {
                ++runWidth;
                continue;
            }
            // The open run differs from this column, so it is filled before a new one starts here.
            if (runWidth) p.fillRect(QRect(runX, runTop, runWidth, runBottom - runTop + 1), colour);
            runX = c.x, runTop = top, runBottom = bottom, runWidth = 1;
        }
        // Fills the run still open after the loop; its width is at least one.
        p.fillRect(QRect(runX, runTop, runWidth, runBottom - runTop + 1), colour);
        return;
    }
    QPolygon line;
    // Skips a point equal to the last one, so repeated y values add no zero-length segments.
    auto add = [&](int x, int y) {
        if (line.isEmpty() || line.back() != QPoint(x, y)) line.append(QPoint(x, y));
    };
    for (const CurveColumn& c : columns) {
        add(c.x, c.first);
        // Points go in the order first, low, high, last; an extreme equal to first or last is
        // already in the line.
        if (c.low != c.first && c.low != c.last) add(c.x, c.low);
        if (c.high != c.first && c.high != c.last) add(c.x, c.high);
        add(c.x, c.last);
    }
    // A single distinct point gives no line to draw.
    if (line.size() > 1) {
        p.setPen(pen);
        p.drawPolyline(line);
    }
}

// The curve placed for the range min..max, piece by piece. A value's place only grows or only
// shrinks with the value, so a column's smallest and largest value give its highest and lowest
// point.
void DrawCurve(QPainter& p, const std::vector<CurveColumnValues>& values, double min, double max, const PlotArea& a,
               const QPen& pen, std::vector<CurveColumn>& columns) {
    // The caller's buffer is reused from curve to curve; clearing it drops the previous curve's
    // columns.
    columns.clear();
    for (const CurveColumnValues& v : values) {
        // A value that starts a piece flushes the columns gathered so far, so no line joins across
        // the break.
        if (v.startsPiece) {
            DrawPiece(p, columns, pen);
            columns.clear();
        }
        // Whichever way PlotY maps values, the smaller screen y of the column's min and max
        // becomes low.
        const int y1 = PlotY(v.min, min, max, a), y2 = PlotY(v.max, min, max, a);
        columns.push_back({v.x, PlotY(v.first, min, max, a), std::min(y1, y2), std::max(y1, y2),
                           PlotY(v.last, min, max, a)});
    }
    DrawPiece(p, columns, pen);
}

// The colour table holds a pair per shown position k: text colour at 2k, line and box colour at 2k
// + 1.
QColor TextColour(int k) { return ColorFromRef(TheApp().m_NavViewColors[2 * k]); }
QColor LineColour(int k) { return ColorFromRef(TheApp().m_NavViewColors[2 * k + 1]); }

}  // namespace

// Binds each button's command to its handler; the buttons themselves are made in BuildControls.
Diag_2D::Diag_2D(QWidget* parent) : CDialogBase(IDD, parent) {
    OnCommand(IDC_PLOT_ADD, [this] { OnAddMenu(); });
    OnCommand(IDC_PLOT_REMOVE, [this] { OnRemoveMenu(); });
    OnCommand(IDC_PLOT_SETTINGS, [this] { OnSettingsMenu(); });
    OnCommand(IDC_PLOT_ZOOM_IN, [this] { OnZoom(true); });
    OnCommand(IDC_PLOT_ZOOM_OUT, [this] { OnZoom(false); });
}

void Diag_2D::BuildControls() {
    resize(MapDialogRect(0, 0, 288, 120).size());
    const int buttons[] = {IDC_PLOT_ADD, IDC_PLOT_REMOVE, IDC_PLOT_SETTINGS, IDC_PLOT_ZOOM_IN, IDC_PLOT_ZOOM_OUT};
    const int icons[] = {146, 145, 147, 144, 143};
    for (int i = 0; i < 5; ++i) {
        // Buttons 13 wide at a pitch of 14 along the top: the i-th starts at 1 + 14 × i.
        auto* button = AddControl(buttons[i], new QPushButton, 1 + 14 * i, 1, 13, 12);
        button->setIcon(PlotIcon(icons[i]));
        button->setFocusPolicy(Qt::NoFocus);
    }
    m_pLegend = AddControl(IDC_PLOT_LEGEND, new OwnerDrawWidget, 0, 15, 83, 104);
    m_pArea = AddControl(IDC_PLOT_AREA, new OwnerDrawWidget, 86, 1, 201, 109);
    m_pScroll = AddControl(IDC_PLOT_SCROLL, new QScrollBar(Qt::Horizontal), 85, 111, 202, 8);
    // Mouse input over the drawn areas reaches the plot itself.
    m_pLegend->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pArea->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pLegend->SetDrawHandler([this](QPainter& p, const QRect& r) { DrawLegend(p, r); });
    m_pArea->SetDrawHandler([this](QPainter& p, const QRect& r) { DrawPlotArea(p, r); });
    // Each slider action becomes a ScrollAction; only a thumb move passes the slider's position,
    // in rows of 1000 ms as UpdateScrollBar sets them. Other actions are ignored.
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
}

bool Diag_2D::OnInitDialog() {
    // Each margin is measured from the built layout for resizeEvent: it places the area's right
    // edge at width − m_RightMargin − 1, exactly where it was built.
    m_RightMargin = width() - m_pArea->geometry().right() - 1;
    m_AreaBelow = height() - m_pArea->geometry().bottom();
    m_LegendBelow = height() - m_pLegend->geometry().bottom();
    m_ScrollBelow = height() - m_pScroll->geometry().bottom();
    m_LegendWidth = m_pLegend->width();
    // Gaps from the legend's right edge, kept by PlaceLegend when the legend widens.
    m_AreaGap = m_pArea->geometry().left() - m_pLegend->geometry().right();
    m_ScrollGap = m_pScroll->geometry().left() - m_pLegend->geometry().right();
    // Position and window return to their starting values each time the dialog initialises.
    m_Position = kInitialPlotPosition;
    m_Window = kInitialPlotWindow;
    m_bDragging = false;
    return true;
}

// Only the scroll bar follows; the area is not invalidated here.
void Diag_2D::SetPosition(int32_t ms) {
    m_Position = ms;
    UpdateScrollBar();
}

void Diag_2D::SetWindow(uint32_t ms) {
    m_Window = ms;
    UpdateScrollBar();
}

void Diag_2D::UpdateScrollBar() {
    if (!m_pScroll) return;
    // The bar counts table rows of 1000 ms each. Example: window 30000 and position 45500 give a
    // page step of 30 and the thumb at 45; a window under 1000 still gives a step of 1.
    const int rows = m_pParent ? m_pParent->Page()->TableModel()->rowCount() : 0;
    const int page = int(m_Window / 1000);
    // Signals are blocked while the bar is set, so nothing connected to it reacts to these
    // changes.
    const QSignalBlocker block(m_pScroll);
    m_pScroll->setRange(0, rows);
    m_pScroll->setPageStep(std::max(page, 1));
    m_pScroll->setSliderPosition(m_Position / 1000);
    m_pScroll->setValue(m_Position / 1000);
}

void Diag_2D::RedrawPlot() {
    // The legend's width may change with the shown values, so it is placed before both widgets are
    // marked for repaint.
    PlaceLegend();
    if (m_pArea) m_pArea->Invalidate(false);
    if (m_pLegend) m_pLegend->Invalidate(false);
}

// A live second costs the plot only what it changes: the scroll range always, the area only
// when the new rows (or the old last row, whose curve now runs on into them) lie in the window,
// or when they moved what the area takes from the whole log.
void Diag_2D::OnRowsAppended(int first, int last) {
    UpdateScrollBar();
    if (!m_pArea) return;
    // The window is centred on the cursor. Row k covers k × 1000 to k × 1000 + 999 ms, and first −
    // 1 takes in the old last row. Example: position 60000, window 20000 gives 50000..70000; first
    // = last = 71 tests 70000 ≤ 70000, so the area repaints.
    const int64_t from = int64_t(m_Position) - m_Window / 2, to = from + m_Window;
    const bool inWindow = int64_t(first - 1) * 1000 <= to && int64_t(last) * 1000 + 999 >= from;
    // Outside the window, only a change in the log-wide state of the last paint forces a repaint.
    if (inWindow || !(CurrentLogState() == m_PaintedLog)) m_pArea->Invalidate(false);
}

Diag_2D::LogState Diag_2D::CurrentLogState() {
    LogState state;
    const NavSampleList* list = m_pParent ? &m_pParent->Page()->Samples() : nullptr;
    if (!list) return state;
    // Four values per shown value in ApplyTenValueRule's order, so a different count of shown
    // values also compares unequal.
    for (const int index : ApplyTenValueRule(m_Settings))
        for (const NavSampleData* values : {&list->NavMinValues(), &list->NavMaxValues(),
                                            &list->NavPossibleMinValues(), &list->NavPossibleMaxValues()})
            state.extremes.push_back(values->value[index]);
    // Without a parent page the state stays empty with null samples, as returned above.
    state.start = list->NavStartSample();
    state.firstFix = list->NavFirstFixSample();
    return state;
}

void Diag_2D::resizeEvent(QResizeEvent* event) {
    CDialogBase::resizeEvent(event);
    if (!m_pArea) return;
    // The area and bar keep the right margin, and all three keep their distances from the bottom;
    // the bar keeps its height while the area and legend stretch.
    const int right = width() - m_RightMargin;
    QRect area = m_pArea->geometry();
    area.setRight(right - 1);
    area.setBottom(height() - m_AreaBelow);
    m_pArea->setGeometry(area);
    QRect legend = m_pLegend->geometry();
    legend.setBottom(height() - m_LegendBelow);
    m_pLegend->setGeometry(legend);
    QRect bar = m_pScroll->geometry();
    bar.setRight(right - 1);
    bar.moveBottom(height() - m_ScrollBelow);
    m_pScroll->setGeometry(bar);
    PlaceLegend();
    update();
}

void Diag_2D::PlaceLegend() {
    // m_LegendWidth is 0 until OnInitDialog has measured it, so nothing is placed before then.
    if (!m_pLegend || m_LegendWidth == 0) return;
    const std::vector<int> shown = ApplyTenValueRule(m_Settings);
    const QFontMetrics metrics(LegendFont(m_pLegend->height(), int(shown.size())));
    // Measured with the font DrawLegend will use for this height and count of values, so the names
    // fit as drawn.
    int widest = metrics.horizontalAdvance(QString::fromStdString(TheApp().Phrase(80600)));
    if (m_pParent) {
        const CNavViewDialog* page = m_pParent->Page();
        for (const int index : shown) {
            const std::string name = page->LogHeader().GetDisplayName(index, true, page->Texts());
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(name)));
        }
    }
    // Widest text plus its room, no narrower than as built and no wider than half the plot unless
    // the built width already is. Example: built 120, plot 500: widest 180 gives 184, widest 300
    // gives 250.
    const int width = std::clamp(widest + kLabelRoom, m_LegendWidth, std::max(m_LegendWidth, this->width() / 2));
    QRect legend = m_pLegend->geometry();
    // An unchanged width leaves the area and bar where they are.
    if (legend.width() == width) return;
    legend.setWidth(width);
    m_pLegend->setGeometry(legend);
    QRect area = m_pArea->geometry();
    // The area and bar move with the legend's right edge, keeping the built gaps; their right
    // edges stay.
    area.setLeft(legend.right() + m_AreaGap);
    m_pArea->setGeometry(area);
    QRect bar = m_pScroll->geometry();
    bar.setLeft(legend.right() + m_ScrollGap);
    m_pScroll->setGeometry(bar);
    m_pLegend->Invalidate(false);
}

void Diag_2D::OnScroll(ScrollAction action, int thumb) {
    // The log's end in ms, at 1000 ms per table row.
    const int64_t end = (m_pParent ? int64_t(m_pParent->Page()->TableModel()->rowCount()) : 0) * 1000;
    int64_t step = 0;
    // Without a step the bar is set back to the cursor, undoing any slider move.
    if (!TimeScrollStep(action, m_Position, m_Window, end, thumb, step)) {
        UpdateScrollBar();
        return;
    }
    // The sum is formed in 64 bits and clamped to 0..INT32_MAX before narrowing.
    const int32_t position = int32_t(std::clamp<int64_t>(m_Position + step, 0, INT32_MAX));
    if (m_pParent) m_pParent->SetPositionAll(position);
    else SetPosition(position);
    // Scrolls the table to the cursor's row without changing its selection.
    ShowTableRow(false);
}

// The data table shows (and with select, selects only) the row of the cursor.
void Diag_2D::ShowTableRow(bool select) {
    if (!m_pParent) return;
    CNavViewDialog* page = m_pParent->Page();
    QTableView* table = page->Table();
    // The cursor's second is its table row; a position outside the table leaves the table as it
    // is.
    const int row = m_Position / 1000;
    if (row < 0 || row >= page->TableModel()->rowCount()) return;
    const QModelIndex index = page->TableModel()->index(row, 0);
    if (select) {
        // Clearing first leaves this row as the only selection.
        table->selectionModel()->clearSelection();
        table->selectRow(row);
    }
    table->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void Diag_2D::OnZoom(bool in) {
    const uint32_t window = in ? ZoomIn(m_Window) : ZoomOut(m_Window);
    // The parent receives the new window when there is one; otherwise only this plot changes.
    if (m_pParent) m_pParent->SetWindowAll(window);
    else SetWindow(window);
}

void Diag_2D::mousePressEvent(QMouseEvent* event) {
    // Only a left press inside the plot area starts a drag; the area passes mouse events through,
    // so the press arrives here in dialog coordinates.
    if (event->button() == Qt::LeftButton && m_pArea && m_pArea->geometry().contains(event->pos())) {
        // The grab keeps move and release events coming here while the pointer leaves the dialog.
        grabMouse();
        m_bDragging = true;
        m_DragStart = event->pos();
        m_DragStartPosition = m_Position;
    }
    CDialogBase::mousePressEvent(event);
}

void Diag_2D::mouseMoveEvent(QMouseEvent* event) {
    if (m_bDragging) {
        // Computed from the position at the press and the pixel distance since it; m_PlotWidth is
        // whatever the last paint of the area stored, 0 before the first one.
        m_Position = DragPosition(m_Window, m_DragStart.x(), event->pos().x(), m_PlotWidth, m_DragStartPosition);
        if (m_pArea) m_pArea->Invalidate(false);
        ShowTableRow(false);
    }
    CDialogBase::mouseMoveEvent(event);
}

void Diag_2D::mouseReleaseEvent(QMouseEvent* event) {
    if (m_bDragging) {
        releaseMouse();
        m_bDragging = false;
        // The parent receives the position only on release; during the drag just this plot's area
        // and the table move.
        if (m_pParent) m_pParent->SetPositionAll(m_Position);
        ShowTableRow(true);
    }
    CDialogBase::mouseReleaseEvent(event);
}

void Diag_2D::OnAddMenu() { OnValueMenu(true); }
void Diag_2D::OnRemoveMenu() { OnValueMenu(false); }

void Diag_2D::OnValueMenu(bool add) {
    // Value menus are built by the parent page, so nothing happens without one.
    if (!m_pParent) return;
    CNavViewDialog* page = m_pParent->Page();
    QMenu* menu = page->BuildValueMenu(add ? kAddMenu : kRemoveMenu);
    if (QAction* title = menu->actions().value(0)) {
        title->setText(QString::fromStdString(TheApp().Phrase(add ? 80500 : 80520)));
        title->setEnabled(false);
    }
    // Each value with a nonzero menu key is checked when shown; adding enables only hidden values,
    // removing only shown ones.
    for (int i = 0; i < kNavValueCount; ++i) {
        const uint32_t key = uint32_t(NavValueTable[i].key);
        if (key == 0) continue;
        CheckMenuItem(menu, key, m_Settings.Shown[i] != 0);
        EnableMenuItem(menu, key, add ? m_Settings.Shown[i] == 0 : m_Settings.Shown[i] != 0);
    }
    // A negative FindFreePlot means no plot can be inserted, so both insert commands are disabled.
    if (add && m_pParent->FindFreePlot() < 0) {
        EnableMenuItem(menu, ID_PLOT_INSERT_ABOVE, false);
        EnableMenuItem(menu, ID_PLOT_INSERT_BELOW, false);
    }
    const QWidget* button = GetDlgItem(add ? IDC_PLOT_ADD : IDC_PLOT_REMOVE);
    const uint32_t command = TrackPopupMenu(*menu, button->mapToGlobal(QPoint(0, 0)));
    // The menu is handed back to the page before the chosen command is acted on.
    page->FreeValueMenus(menu);

    // A value command sets or clears that value's flag; any other command is compared with the
    // plot commands, and one matching none changes nothing before the redraw.
    const int row = FindNavValueByCommand(int(command));
    if (row >= 0) {
        m_Settings.Shown[row] = add ? 1 : 0;
    } else if (command == ID_PLOT_INSERT_ABOVE || command == ID_PLOT_INSERT_BELOW) {
        m_pParent->InsertPlot(m_Index, command == ID_PLOT_INSERT_ABOVE);
    } else if (command == ID_PLOT_REMOVE_ALL) {
        std::fill(std::begin(m_Settings.Shown), std::end(m_Settings.Shown), 0);
    } else if (command == ID_PLOT_REMOVE_PLOT) {
        m_pParent->RemovePlot(m_Index);
    }
    RedrawPlot();
}

void Diag_2D::OnSettingsMenu() {
    const CVorlantaApp& app = TheApp();
    QMenu root;
    AppendMenuRows(&root, FindMenuResource(IDR_PLOT_SETTINGS));
    // Only the resource's first popup is shown; its items and sub-menus get their phrase texts
    // here.
    QMenu* menu = MenuPopupAt(&root, 0);
    if (!menu) return;
    const std::pair<uint32_t, int> texts[] = {{32866, 80540}, {32875, 80543}, {32868, 80544}, {32869, 80545},
                                              {32876, 80546}, {32877, 80547}, {32871, 80550}, {32872, 80551},
                                              {32873, 80552}};
    for (const auto& [id, phrase] : texts) SetMenuItemText(menu, id, app.Phrase(phrase));
    // This item is shown but never enabled.
    EnableMenuItem(menu, 32866, false);
    if (QMenu* range = MenuPopupAt(menu, 1)) range->setTitle(QString::fromStdString(app.Phrase(80541)));
    if (QMenu* width = MenuPopupAt(menu, 2)) width->setTitle(QString::fromStdString(app.Phrase(80542)));
    // Each item's check shows the current setting, one of three for range mode and line width.
    CheckMenuItem(menu, 32875, m_Settings.RangeMode == 0);
    CheckMenuItem(menu, 32868, m_Settings.RangeMode == 1);
    CheckMenuItem(menu, 32869, m_Settings.RangeMode == 2);
    CheckMenuItem(menu, 32876, m_Settings.GroupByUnit != 0);
    CheckMenuItem(menu, 32877, m_Settings.Symmetric != 0);
    CheckMenuItem(menu, 32871, m_Settings.LineWidth == 0);
    CheckMenuItem(menu, 32872, m_Settings.LineWidth == 1);
    CheckMenuItem(menu, 32873, m_Settings.LineWidth == 2);
    // Range modes and widths are chosen outright; grouping and symmetry toggle.
    switch (TrackPopupMenu(*menu, GetDlgItem(IDC_PLOT_SETTINGS)->mapToGlobal(QPoint(0, 0)))) {
    case 32875: m_Settings.RangeMode = 0; break;
    case 32868: m_Settings.RangeMode = 1; break;
    case 32869: m_Settings.RangeMode = 2; break;
    case 32876: m_Settings.GroupByUnit = !m_Settings.GroupByUnit; break;
    case 32877: m_Settings.Symmetric = !m_Settings.Symmetric; break;
    // Line widths 0..2 give pens of 1..3 pixels in DrawPlotArea.
    case 32871: m_Settings.LineWidth = 0; break;
    case 32872: m_Settings.LineWidth = 1; break;
    case 32873: m_Settings.LineWidth = 2; break;
    default: break;
    }
    RedrawPlot();
}

void Diag_2D::DrawLegend(QPainter& p, const QRect& r) {
    p.fillRect(r, ColorFromRef(kPlotBackground));
    p.setPen(palette().color(QPalette::Button));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const std::vector<int> shown = ApplyTenValueRule(m_Settings);
    // The same font PlaceLegend measured with, so the legend's width fits these names.
    const QFont font = LegendFont(r.height(), int(shown.size()));
    p.setFont(font);
    const QFontMetrics metrics(font);
    // The title above its line, then one row per value, each as high as its coloured box.
    const int titleHeight = metrics.height(), rowHeight = metrics.height() + 2;
    m_LegendTexts.clear();
    p.setPen(Qt::black);
    // Example: a font 16 high puts the title line at top + 16 and row k's box at top + 17 + 18 ×
    // k.
    p.drawLine(r.left(), r.top() + titleHeight, r.right(), r.top() + titleHeight);
    p.setPen(palette().color(QPalette::ButtonText));
    const QString title = QString::fromStdString(TheApp().Phrase(80600));
    p.drawText(r.left() + 2, r.top() + metrics.ascent(), title);
    m_LegendTexts.push_back({QRect(r.left(), r.top(), r.width(), titleHeight), title, font.pixelSize()});
    // Without a parent only the title is drawn and recorded.
    if (!m_pParent) return;
    const CNavViewDialog* page = m_pParent->Page();
    for (size_t k = 0; k < shown.size(); ++k) {
        const QRect box(r.left(), r.top() + titleHeight + 1 + rowHeight * int(k), r.width(), rowHeight);
        p.fillRect(box, LineColour(int(k)));
        p.setPen(TextColour(int(k)));
        const QString name =
            QString::fromStdString(page->LogHeader().GetDisplayName(shown[k], true, page->Texts()));
        p.drawText(box.left() + 2, box.top() + 1 + metrics.ascent(), name);
        m_LegendTexts.push_back({box, name, font.pixelSize()});
    }
}

void Diag_2D::DrawPlotArea(QPainter& p, const QRect& r) {
    p.fillRect(r, ColorFromRef(kPlotBackground));
    p.setPen(palette().color(QPalette::Button));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const std::vector<int> shown = ApplyTenValueRule(m_Settings);
    const int n = int(shown.size());
    const CNavViewDialog* page = m_pParent ? m_pParent->Page() : nullptr;
    const NavValueText* texts = page ? &page->Texts() : nullptr;
    const NavSampleList* samples = page ? &page->Samples() : nullptr;
    // Range labels and curves need a sample list with a head and a nonzero count.
    const bool hasSamples = samples && samples->NavSampleHead() && samples->NavSampleCount() != 0;
    const QFont big = PlotFont(14), small = PlotFont(12);
    const QFontMetrics smallMetrics(small);
    // Each margin as wide as the longest range label it can show, values 0..4 left, 5..9 right.
    int margins[2] = {kPlotValueMargin, kPlotValueMargin};
    if (hasSamples) {
        double lo[kNavValueCount], hi[kNavValueCount];
        // The bounds of each value's range give the widest label either margin may show.
        PlotRangeBounds(*samples, m_Settings, lo, hi);
        for (int k = 0; k < n; ++k) {
            const int index = shown[size_t(k)];
            for (const double v : {lo[index], hi[index]}) {
                const int width = smallMetrics.horizontalAdvance(QString::fromStdString(texts->FormatValue(index, v)));
                // Example: a label 40 pixels wide makes its margin 44 when the default is
                // narrower.
                margins[k < 5 ? 0 : 1] = std::max(margins[k < 5 ? 0 : 1], width + kLabelRoom);
            }
        }
    }
    // right() + 1 and bottom() + 1 are the edges just past the rectangle, since QRect's right and
    // bottom are its last pixels.
    const PlotArea a = ComputePlotArea(r.left(), r.top(), r.right() + 1, r.bottom() + 1, n, margins[0], margins[1]);
    m_PlotWidth = a.Width();
    // Kept for dragging and for the comparison in OnRowsAppended.
    m_PaintedLog = CurrentLogState();

    p.setPen(Qt::black);
    p.drawLine(r.left(), a.yBottom, r.right(), a.yBottom);
    if (a.Width() > 0) {
        p.setPen(DottedPen(kGrey));
        for (int i = 1; i <= 10; ++i) {
            // yTop lies above yBottom, so the step is negative. Example: bottom 200, top 100:
            // lines at 190, 180 and on up to 100.
            const int y = a.yBottom + (a.yTop - a.yBottom) * i / 10;
            p.drawLine(a.xLeft, y, a.xRight, y);
        }
    }
    p.setPen(Qt::black);
    // A left axis once any value is shown and a right one from the sixth value on, matching the
    // sides of the range labels.
    if (n >= 1) p.drawLine(a.xLeft, a.yBottom, a.xLeft, a.yTop);
    if (n >= 6) p.drawLine(a.xRight, a.yBottom, a.xRight, a.yTop);

    p.setFont(big);
    const QFontMetrics bigMetrics(big);
    if (texts) {
        auto width = [&](int64_t t) {
            return bigMetrics.horizontalAdvance(QString::fromStdString(TimeLabelText(t, *texts)));
        };
        // The raster text sits at the left of the time axis, and its right edge goes to
        // ComputeTimeGrid together with the label measure.
        const QString raster = QString::fromStdString(RasterText(RasterStep(m_Window, a.Width()), *texts));
        const int rasterLeft = r.left() + 2;
        const int rasterRight = raster.isEmpty() ? rasterLeft : rasterLeft + bigMetrics.horizontalAdvance(raster);
        for (const PlotGridLine& line : ComputeTimeGrid(a, m_Position, m_Window, rasterRight, width)) {
            // The cursor's line is dotted in colour 0 with a black label; the other lines are
            // grey.
            p.setPen(DottedPen(line.cursor ? 0 : kGrey));
            p.drawLine(line.x, a.yBottom, line.x, a.yTop);
            if (!line.label) continue;
            p.setPen(line.cursor ? QColor(Qt::black) : ColorFromRef(kPlotLabelGrey));
            p.drawText(line.labelLeft, a.yBottom + 1 + bigMetrics.ascent(),
                       QString::fromStdString(TimeLabelText(line.timeMs, *texts)));
        }
        p.setPen(Qt::black);
        p.drawText(rasterLeft, a.yBottom + 2 + bigMetrics.ascent(), raster);
    }
    m_RangeTexts.clear();
    // Without a page, values, width or samples the previous curves are dropped and only frame,
    // grid and time axis remain.
    if (!page || n == 0 || a.Width() <= 0 || !hasSamples) {
        m_Curves.clear();
        return;
    }
    const std::vector<NavSample*>& rows = page->TableModel()->Rows();
    // Maps a row number to its sample, null outside the table.
    auto sampleAt = [&rows](int64_t k) -> const NavSample* {
        return k >= 0 && k < int64_t(rows.size()) ? rows[size_t(k)] : nullptr;
    };
    // The loop below reads m_Curves[k] for each of the n shown values, in shown order.
    ComputePlotCurves(*samples, sampleAt, m_Settings, shown, m_Position, m_Window, a, m_Curves);

    p.setFont(small);
    // Label boxes are one pixel taller than the small font.
    const int h = smallMetrics.height() + 1;
    std::vector<CurveColumn> columns;
    for (int k = 0; k < n; ++k) {
        const PlotCurve& curve = m_Curves[size_t(k)];
        const QString textMax = QString::fromStdString(texts->FormatValue(curve.index, curve.max));
        const QString textMin = QString::fromStdString(texts->FormatValue(curve.index, curve.min));
        // Labels one above the other, maxima from the top and minima from the bottom.
        const int yMax = a.yTop + h * (k % 5), yMin = a.yBottom - h * (k % 5 + 1);
        // Example: k 7 goes right, its maximum at yTop + 2h and its minimum at yBottom − 3h.
        const bool left = k < 5;
        // Left boxes run from the edge to one past the left axis, right boxes from the right axis
        // to the edge.
        const int boxLeft = left ? r.left() : a.xRight, boxRight = left ? a.xLeft + 1 : r.right() + 1;
        const int textX = left ? r.left() + 2 : a.xRight + 2;
        for (const auto& [y, text] : {std::pair{yMax, textMax}, std::pair{yMin, textMin}}) {
            const QRect box(boxLeft, y, boxRight - boxLeft, h);
            p.fillRect(box, LineColour(k));
            p.setPen(TextColour(k));
            p.drawText(textX, y + smallMetrics.ascent(), text);
            m_RangeTexts.push_back({box, text, small.pixelSize()});
        }
        // Drawn after its labels, so the curve lies over them; columns is reused for every curve.
        DrawCurve(p, curve.columns, curve.min, curve.max, a, QPen(LineColour(k), int(m_Settings.LineWidth) + 1),
                  columns);
    }
}
