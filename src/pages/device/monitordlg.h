// The live servo monitor (tab "monitor"): one owner-drawn cell per servo output and a legend.
// It repaints at most every 40 ms, whether live status or new measurement values ask for it,
// and describes the element under the mouse in the status bar.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>
#include <QPoint>

#include <cstdint>
#include <string>

#include "app/hoverstatus.h"
#include "app/tabdialog.h"
#include "pages/device/monitorview.h"
#include "platform/gui/drawing.h"

class OwnerDrawWidget;
class QPainter;
class QRect;

class CMonitorDlg : public CTabDialog {
public:
    static constexpr int IDD = 170;

    explicit CMonitorDlg(QWidget* parent = nullptr);
    ~CMonitorDlg() override;

    void LoadLayout() override;
    void UpdateLanguageData() override;
    void UpdateSetupData() override;
    // The payload is not read: it only says that live values have moved.
    void OnLiveStatus(const uint8_t* payload);
    void RefreshLiveValues() override;
    // The mouse at a point of the page.
    void OnMouseMove(const QPoint& point);
    void DrawCell(int controlId, QPainter& painter, const QRect& client);

    OwnerDrawWidget* Cell(int index) const { return m_Cells[index]; }
    const std::string& LastStatusText() const { return m_Status.Text(); }
    uint64_t RepaintCount() const { return m_RepaintCount; }

    MonitorCellLayout m_Layout;
    // The legend's sample cell as last drawn, and where it sits.
    MonitorCellLayout m_LegendLayout;
    MonitorLegendPlan m_LegendPlan;
    // Where the legend's texts went and their font's pixel height, and its channel-failsafe
    // mark: the texts must read whole.
    using DrawnText = ::DrawnText;
    std::vector<DrawnText> m_LegendTexts;
    // The same of each servo cell's boxes as last drawn.
    std::vector<DrawnText> m_CellTexts[kMonitorServos];
    QRect m_LegendMark;
    QFont m_LegendFont;  // the cells' font, or a smaller one of at least 8 pt where that is too wide
    const QFont& CellTextFont() const { return m_Font; }

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnSize(int cx, int cy) override;

private:
    void RepaintLimited();
    void RebuildLabelBrushes();
    void DrawServo(QPainter& p, int n);
    void DrawLegend(QPainter& p, const QRect& client);
    // Measures in the cells' bold font, for the cell layout.
    MonitorFontMeasure CellMeasure() const;
    QRect Box(QPainter& p, const LiveRect& r, bool raised, const QBrush* fill, const QString& text,
              std::vector<DrawnText>* drawn = nullptr);
    void DrawBar(QPainter& p, const MonitorBar& bar, int n, const QRect& inner);
    QColor Style(int index) const;

    QBrush m_brBackground, m_brBackgroundDisabled, m_brMaster, m_brSlave, m_brTextColor, m_brCritical, m_brWindow;
    QBrush m_brGyroNorm, m_brGyroHeading, m_brGyroPNormNHead, m_brGyroPHeadNNorm;
    QBrush m_brRange[kMonitorCells], m_brName[kMonitorCells], m_brBar[kMonitorCells];
    QBrush m_brChannel[16], m_brChannelBar[16];
    QBrush m_brMultiSwitch;
    uint32_t m_RangeColor[kMonitorCells] = {}, m_NameColor[kMonitorCells] = {}, m_BarColor[kMonitorCells] = {};
    QPen m_penFailsafe;
    QFont m_Font, m_BoldFont;
    QPoint m_LastMouse{-1, -1};
    RepaintThrottle m_Throttle{kMonitorRepaintMs};
    LabelBytesCache m_ServoLabels, m_ChannelLabels;
    OwnerDrawWidget* m_Cells[kMonitorCells] = {};
    HoverStatus m_Status{*this, [this](const QPoint& point) { OnMouseMove(point); }};
    uint64_t m_RepaintCount = 0;
};
