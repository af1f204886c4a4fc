// The 2D diagram view of the navigation page: up to 32 plots stacked in a user-chosen order
// in a scrolled area, all on one cursor time and window length. Their settings and order are
// kept in the profile value "2DConf".
#pragma once

#include <array>
#include <memory>

#include "nav/navplot.h"
#include "platform/gui/dialogbase.h"

class CNavViewDialog;
class Diag_2D;
class QScrollBar;

class CNavView2d : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 140;
    explicit CNavView2d(CNavViewDialog* page, QWidget* parent = nullptr);
    ~CNavView2d() override;

    void LayoutPlots();
    void UpdateScrollBar();
    int FindOrderSlot(int plot) const { return m_Order.FindOrderSlot(plot); }
    int FindFreePlot() const { return m_Order.FindFreePlot(); }
    void InsertPlot(int plot, bool above);
    void RemovePlot(int plot);
    void SetPositionAll(int32_t ms);
    void SetWindowAll(uint32_t ms);
    void RepaintPlots();
    void OnScroll(ScrollAction action, int thumb);

    CNavViewDialog* Page() const { return m_pPage; }
    Diag_2D* Plot(int i) const { return m_Plots[i]; }
    // The view's area without its scroll bar.
    int ClientWidth() const;

    int32_t m_ClientHeight = 0;
    int32_t m_ScrollOffset = 0;
    int32_t m_ContentHeight = 100;
    PlotOrder m_Order;
    // A plot's height as it was built: the plots share the view's height, but are never lower.
    int32_t m_MinPlotHeight = 0;

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Save2DConf();

    CNavViewDialog* m_pPage;
    std::array<Diag_2D*, kPlotCount> m_Plots{};
    QScrollBar* m_pScroll = nullptr;
};
