// The 3D view of the navigation page (view tab 1): the flight path drawn in the 3D window
// with the lists, sliders and check buttons that steer it and the colouring value's legend.
// The navigation page owns it, hands it the sample list and forwards its calls to it.
// Every setting but the two locks is kept in the profile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/tabdialog.h"

class CDirect3DWindow;
class NavSampleList;
class OwnerDrawWidget;
class QComboBox;
class QPainter;
class QSlider;

constexpr int IDC_NAV3D_COLOR = 1044;
constexpr int IDC_NAV3D_MODE = 1067;
constexpr int IDC_NAV3D_HIGHLIGHT = 1068;
constexpr int IDC_NAV3D_RASTER = 1069;
constexpr int IDC_NAV3D_SOURCE = 1070;
constexpr int IDC_NAV3D_LOCKVIEW = 1106;
constexpr int IDC_NAV3D_TOP = 1107;
constexpr int IDC_NAV3D_WINDOW = 1108;
constexpr int IDC_NAV3D_TXT_MODE = 1109;
constexpr int IDC_NAV3D_TXT_HIGHLIGHT = 1110;
constexpr int IDC_NAV3D_TXT_RASTER = 1111;
constexpr int IDC_NAV3D_TXT_SOURCE = 1112;
constexpr int IDC_NAV3D_ROTATION = 1113;
constexpr int IDC_NAV3D_TXT_ROTATION = 1114;
constexpr int IDC_NAV3D_TXT_VIEWANGLE = 1115;
constexpr int IDC_NAV3D_TXT_ZOOM = 1116;
constexpr int IDC_NAV3D_VIEWANGLE = 1117;
constexpr int IDC_NAV3D_ZOOM = 1118;
constexpr int IDC_NAV3D_CENTER = 1121;
constexpr int IDC_NAV3D_BOTTOM = 1122;
constexpr int IDC_NAV3D_LOCKPOS = 1123;

class CNavView3d : public CTabDialog {
public:
    static constexpr int IDD = 149;

    explicit CNavView3d(QWidget* parent = nullptr);
    ~CNavView3d() override;

    void LoadLayout() override;
    void UpdateLanguageData() override;

    // The list the scene is drawn from; the page sets it before the first layout.
    void SetSampleList(NavSampleList* samples);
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

    // A drag in the 3D window: the rotation and view-angle sliders move there and apply.
    void ApplyDrag(int rotation, int viewAngle);
    int RotationPosition() const;
    int ViewAnglePosition() const;

    QSlider* m_ZoomSlider = nullptr;
    QSlider* m_ViewAngleSlider = nullptr;
    QSlider* m_RotationSlider = nullptr;
    QComboBox* m_ModeCombo = nullptr;
    QComboBox* m_HighlightCombo = nullptr;
    QComboBox* m_RasterCombo = nullptr;
    QComboBox* m_SourceCombo = nullptr;
    OwnerDrawWidget* m_ColorButton = nullptr;
    std::string m_strMax = "Max", m_strMin = "Min";
    CDirect3DWindow* m_3DWindow = nullptr;
    bool m_bInitialised = false;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum Slider { kZoom, kViewAngle, kRotation, kSliderCount };

    void OnSlider(Slider slider);
    void OnModeChange();
    void OnHighlightChange();
    void OnRasterChange();
    void OnSourceChange();
    void OnLockClick();
    void DrawLegend(QPainter& painter, const QRect& client);

    NavSampleList* m_pSamples = nullptr;
    // The position each slider applied last; none until it first applies.
    std::optional<int> m_SliderApplied[kSliderCount];
};
