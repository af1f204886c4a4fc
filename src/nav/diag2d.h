// One time plot of the navigation log: up to ten values against time, each in its own colour
// and scale, with a legend, a time axis centred on the cursor, a scroll bar over the log and
// buttons to add and remove values, change the settings and zoom.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

#include "nav/navplot.h"
#include "platform/gui/dialogbase.h"

class CNavView2d;
class OwnerDrawWidget;
class QPainter;
class QScrollBar;

constexpr int IDC_PLOT_ADD = 1044;
constexpr int IDC_PLOT_REMOVE = 1045;
constexpr int IDC_PLOT_SETTINGS = 1046;
constexpr int IDC_PLOT_ZOOM_IN = 1047;
constexpr int IDC_PLOT_ZOOM_OUT = 1048;
constexpr int IDC_PLOT_LEGEND = 1080;
constexpr int IDC_PLOT_AREA = 1099;
constexpr int IDC_PLOT_SCROLL = 1107;

// Commands of the plot's menus.
constexpr uint32_t ID_PLOT_INSERT_ABOVE = 32858;
constexpr uint32_t ID_PLOT_INSERT_BELOW = 32860;
constexpr uint32_t ID_PLOT_REMOVE_ALL = 32865;
constexpr uint32_t ID_PLOT_REMOVE_PLOT = 32864;

class Diag_2D : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 142;
    explicit Diag_2D(QWidget* parent = nullptr);

    void SetPosition(int32_t ms);
    void SetWindow(uint32_t ms);
    void UpdateScrollBar();
    void RedrawPlot();
    // Rows first..last were added behind the table's last row.
    void OnRowsAppended(int first, int last);

    // The value menus and the settings menu; the command chosen in the scripted or real menu.
    void OnAddMenu();
    void OnRemoveMenu();
    void OnSettingsMenu();
    void OnZoom(bool in);
    void OnScroll(ScrollAction action, int thumb);

    // Drawing, also into an image for tests.
    void DrawLegend(QPainter& painter, const QRect& rect);
    void DrawPlotArea(QPainter& painter, const QRect& rect);

    int32_t m_RightMargin = 0;
    int32_t m_Position = kInitialPlotPosition;
    uint32_t m_Window = kInitialPlotWindow;
    PlotSettings m_Settings;
    CNavView2d* m_pParent = nullptr;
    int32_t m_Index = 0;
    int32_t m_PlotWidth = 0;
    bool m_bDragging = false;
    QPoint m_DragStart;
    int32_t m_DragStartPosition = 0;

    // What the last paint showed: the area's ranges and curves, and each text of the legend
    // and the margins with the box it was drawn in and its font's size.
    struct DrawnText {
        QRect box;
        QString text;
        int pixels;
    };
    std::vector<PlotCurve> m_Curves;
    std::vector<DrawnText> m_LegendTexts, m_RangeTexts;
    // What the last paint of the area took from the whole log rather than from its window:
    // the shown values' extremes and possible ranges (the ranges of modes 1 and 2, the
    // margins' widths) and the samples that relative times and metres count from.
    struct LogState {
        std::vector<double> extremes;
        const NavSample* start = nullptr;
        const NavSample* firstFix = nullptr;
        bool operator==(const LogState&) const = default;
    };
    LogState m_PaintedLog;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnValueMenu(bool add);
    void ShowTableRow(bool select);
    // The legend as wide as its longest name (at most half the plot), the area beside it.
    void PlaceLegend();
    LogState CurrentLogState();

    OwnerDrawWidget* m_pArea = nullptr;
    OwnerDrawWidget* m_pLegend = nullptr;
    QScrollBar* m_pScroll = nullptr;
    // Distances of the bottom edges of the plot area, legend and scroll bar from the
    // plot's bottom edge: they follow it when the page makes the plot taller.
    int m_AreaBelow = 0, m_LegendBelow = 0, m_ScrollBelow = 0;
    // The legend's width as built, and the gaps from its right edge to the area and the bar.
    int m_LegendWidth = 0, m_AreaGap = 0, m_ScrollGap = 0;
};
