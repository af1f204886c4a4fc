// The 3D view of the navigation page (view tab 1): the flight path drawn in the 3D window
// with the lists, sliders and check buttons that steer it and the colouring value's legend.
// The navigation page owns it, hands it the sample list and forwards its calls to it.
#pragma once

#include <cstdint>

#include "app/tabdialog.h"

class NavSampleList;

class CNavView3d : public CTabDialog {
public:
    static constexpr int IDD = 149;

    explicit CNavView3d(QWidget* parent = nullptr);
    ~CNavView3d() override;

    void LoadLayout() override;
    void UpdateLanguageData() override;

    // The list the scene is drawn from; the page sets it before the first layout.
    void SetSampleList(NavSampleList* samples) { m_pSamples = samples; }
    NavSampleList* SampleList() const { return m_pSamples; }

    // The table selected the sample with this sequence number; RenderScene follows.
    void SelectSample(uint32_t sequence);
    // n becomes the cursor unless it is -1; either way the path is rebuilt at the next frame
    // (0 when the samples were cleared, -1 after a delete or a read).
    void SetCursorSample(int32_t n);
    // Draws one frame.
    void RenderScene();
    // The sample list's extents were recomputed: positions, extents and ground anew.
    void LayoutSamples();
    // The legend shows the colouring value's range anew.
    void UpdateElementRange();

private:
    NavSampleList* m_pSamples = nullptr;
};
