// The big display of three chosen live values (tab "bigdisplay"): each readout shows the
// value's name, its value and, when switched on, its minimum and maximum since the last
// reset. A right click chooses the value; the choices live in the profile.
#pragma once

#include <QBrush>
#include <QFont>
#include <QPen>

#include <cstdint>
#include <vector>

#include "app/tabdialog.h"
#include "pages/device/bigdisplayview.h"
#include "platform/gui/drawing.h"

class OwnerDrawWidget;
class QPainter;
class QRect;

struct BigDisplayReadout {
    OwnerDrawWidget* m_Static = nullptr;
    uint32_t m_nCtrlId = 0;
    uint32_t m_MeasId = 0;
    QFont m_TitleFont, m_ValueFont, m_MinMaxTitleFont, m_MinMaxFont;
    uint8_t m_bShowMinMax = 0;
    MinMaxTracker m_MinMax;  // its reset flag is the readout's m_bReset
};

constexpr uint32_t ID_BIGDISPLAY_SHOWMINMAX = 160004;
constexpr uint32_t ID_BIGDISPLAY_RESET = 160005;

class CBigDisplayDialog : public CTabDialog {
public:
    static constexpr int IDD = 211;

    explicit CBigDisplayDialog(QWidget* parent = nullptr);
    ~CBigDisplayDialog() override;

    void LoadLayout() override;
    void UpdateLanguageData() override;
    void UpdateSetupData() override;
    intptr_t OnValuesUpdated(uintptr_t wParam, intptr_t lParam);
    void RefreshLiveValues() override;
    void FitReadoutFonts();
    void DrawReadout(int i, QPainter& painter, const QRect& client);
    // Right click at a point of readout i (screen coordinates).
    void ChooseReadoutValue(int i, const QPoint& screenPoint);

    uint64_t PaintCount() const { return m_PaintCount; }
    uint64_t RepaintCount() const { return m_RepaintCount; }

    BigDisplayReadout m_Readouts[kBigDisplayReadouts];
    uint8_t m_bFontsValid = 0;
    // Each readout's texts as last drawn: they must read whole.
    std::vector<DrawnText> m_ReadoutTexts[kBigDisplayReadouts];

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnSize(int cx, int cy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFont FittedFont(const QString& text, const LiveRect& rect) const;
    QColor Style(int index) const;
    void Repaint(bool now);

    QBrush m_brBackground, m_brBackgroundDis, m_brTitle;
    QPen m_penDivider;
    RepaintThrottle m_Throttle{kBigDisplayRepaintMs};
    bool m_bRepaintPending = false;
    uint64_t m_PaintCount = 0;
    uint64_t m_RepaintCount = 0;
};
