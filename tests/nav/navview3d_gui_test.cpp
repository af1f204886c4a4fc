// The 3D view page offscreen, where there is no OpenGL: its settings, lists, legend and the
// drag in the 3D window all work, and nothing is drawn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>

#include "nav/direct3dwindow.h"
#include "nav/navview3dfixture.h"
#include "platform/gui/drawing.h"

using namespace nav3dtest;

namespace {

// The page, list, profile and phrases come from PageFixture. Open() returns the page and also
// leaves it in page, which later checks use after a reopen.
struct NavView3dPage : ::testing::Test, PageFixture {
    // -12345 marks a key that was never written, distinct from any value a test stores.
    int Stored(const char* key) { return profile.GetProfileInt("Setup", key, -12345); }
    int ComboIndexOf(QComboBox* box, int data) { return box->findData(data); }
    // setCurrentIndex does not emit activated, so the signal is sent by hand to run the page's
    // handler the way a user's choice would.
    void Choose(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button) {
        CDirect3DWindow* w = page->m_3DWindow;
        // For a release the set of held buttons is empty, while press and move report the button
        // as held. sendEvent delivers at once, so the window has handled the event before the next
        // check.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
};

TEST_F(NavView3dPage, StartsWithTheDefaultsAndNoDevice) {
    CNavView3d& p = Open();
    const NavScene& scene = p.m_3DWindow->m_Scene;
    // Offscreen there is no device, so grabbing the back buffer yields a null image.
    EXPECT_FALSE(p.m_3DWindow->HasDevice());
    EXPECT_TRUE(p.m_3DWindow->GrabBackBuffer().isNull());

    EXPECT_EQ(p.m_ZoomSlider->value(), 100);
    EXPECT_EQ(p.m_ViewAngleSlider->value(), 45);
    EXPECT_EQ(p.m_RotationSlider->value(), 0);
    EXPECT_EQ(scene.m_Zoom, 100);
    EXPECT_EQ(scene.m_ViewAngle, 45);
    EXPECT_EQ(scene.m_Rotation, 0);
    EXPECT_EQ(p.m_ModeCombo->currentIndex(), 0);
    // Mode item 0 maps to scene mode 1, so the combo index and the scene value differ.
    EXPECT_EQ(scene.m_ViewMode, 1);
    EXPECT_EQ(p.m_HighlightCombo->currentText().toStdString(), "+/- 10 s");
    EXPECT_EQ(scene.m_HighlightRange, 10);
    EXPECT_EQ(p.m_RasterCombo->currentText().toStdString(), "100 m");
    EXPECT_EQ(scene.m_RasterSize, 100);
    EXPECT_EQ(p.m_SourceCombo->currentIndex(), 0);
    EXPECT_EQ(list.NavColourValueIndex(), 2);
    EXPECT_TRUE(scene.m_bDrawTopLine && scene.m_bDrawVerticalLine && scene.m_bDrawGroundLine);
    EXPECT_FALSE(scene.m_bLockView);
    EXPECT_FALSE(scene.m_bLockPos);
    EXPECT_FALSE(p.IsDlgButtonChecked(IDC_NAV3D_LOCKVIEW));
    // Before any log the scene has defined extents.
    EXPECT_EQ(scene.m_SceneSize, 100);
    EXPECT_EQ(scene.m_ZMax, 100);

    EXPECT_EQ(p.m_HighlightCombo->count(), 9);
    EXPECT_EQ(p.m_HighlightCombo->itemData(8).toInt(), 604800);
    EXPECT_EQ(p.m_HighlightCombo->itemText(4).toStdString(), "+/- 1 min");
    EXPECT_EQ(p.m_RasterCombo->count(), 16);
    EXPECT_EQ(p.m_RasterCombo->itemData(15).toInt(), 100000);
    EXPECT_EQ(p.GetDlgItemText(IDC_NAV3D_TXT_ZOOM), lang.GetPhrase(81006));

    // Every item of the layout was placed.
    for (int id : {IDC_NAV3D_WINDOW, IDC_NAV3D_COLOR, IDC_NAV3D_ZOOM, IDC_NAV3D_LOCKPOS, IDC_NAV3D_SOURCE})
        EXPECT_GT(p.GetDlgItem(id)->width(), 10) << id;
    EXPECT_GT(p.m_3DWindow->width(), 600);
}

TEST_F(NavView3dPage, SettingsComeFromAndGoToTheProfile) {
    const std::pair<const char*, int> stored[] = {
        {"3DZoom", 150},      {"3DViewAngle", 30},       {"3DRotation", 90},
        {"3DViewArea", 8},    {"3DRasterSize", 9},       {"3DViewElement", 3},
        {"3DDrawTopLine", 0}, {"3DDrawVerticalLine", 1}, {"3DDrawGroundLine", 0}};
    // These are written before Open, so the page reads them as it starts.
    for (const auto& [key, value] : stored) profile.WriteProfileInt("Setup", key, value);
    CNavView3d& p = Open();
    const NavScene& scene = p.m_3DWindow->m_Scene;
    EXPECT_EQ(scene.m_Zoom, 150);
    EXPECT_EQ(scene.m_ViewAngle, 30);
    EXPECT_EQ(scene.m_Rotation, 90);
    // The profile holds combo indexes: view area 8 selects the last highlight item, whose data is
    // 604800, and raster index 9 maps to 1000.
    EXPECT_EQ(scene.m_HighlightRange, 604800);
    EXPECT_EQ(scene.m_RasterSize, 1000);
    // 3DViewElement is an index into the source list, and the colour value index is that item's
    // data.
    EXPECT_EQ(list.NavColourValueIndex(), p.m_SourceCombo->itemData(3).toInt());
    EXPECT_FALSE(scene.m_bDrawTopLine);
    EXPECT_TRUE(scene.m_bDrawVerticalLine);
    EXPECT_FALSE(scene.m_bDrawGroundLine);

    // Sliders apply and store on every change, also while dragged.
    p.m_ZoomSlider->setValue(20);
    EXPECT_EQ(scene.m_Zoom, 20);
    EXPECT_EQ(Stored("3DZoom"), 20);
    p.m_RotationSlider->setValue(359);
    EXPECT_EQ(Stored("3DRotation"), 359);
    // Choosing stores the index (2), while the scene gets the item's data (5).
    Choose(p.m_RasterCombo, 2);
    EXPECT_EQ(scene.m_RasterSize, 5);
    EXPECT_EQ(Stored("3DRasterSize"), 2);
    Choose(p.m_HighlightCombo, 0);
    // Highlight item 0 carries -1 as its range.
    EXPECT_EQ(scene.m_HighlightRange, -1);
    EXPECT_EQ(Stored("3DViewArea"), 0);
    p.Item<QPushButton>(IDC_NAV3D_TOP)->click();
    EXPECT_TRUE(scene.m_bDrawTopLine);
    EXPECT_EQ(Stored("3DDrawTopLine"), 1);
    Choose(p.m_SourceCombo, 5);
    EXPECT_EQ(Stored("3DViewElement"), 5);

    // The locks are not stored.
    p.Item<QPushButton>(IDC_NAV3D_LOCKVIEW)->click();
    EXPECT_TRUE(scene.m_bLockView);
    profile.WriteProfileInt("Setup", "3DZoom", 77);
    // Reopening reads the profile again: the changed zoom and the stored raster index come back,
    // but the view lock does not.
    Open();
    EXPECT_FALSE(page->m_3DWindow->m_Scene.m_bLockView);
    EXPECT_EQ(page->m_RasterCombo->currentIndex(), 2);
    EXPECT_EQ(page->m_3DWindow->m_Scene.m_Zoom, 77);
}

TEST_F(NavView3dPage, AMissingStoredSelectionFallsBackToTheDefault) {
    for (const auto& [key, value] : {std::pair{"3DViewMode", 4}, {"3DViewArea", 99}, {"3DRasterSize", -3},
                                     {"3DViewElement", 500}})
        profile.WriteProfileInt("Setup", key, value);
    list.SetColourValueIndex(kNavGpsAltitude);
    CNavView3d& p = Open();
    const NavScene& scene = p.m_3DWindow->m_Scene;
    EXPECT_EQ(p.m_ModeCombo->currentIndex(), 0);
    EXPECT_EQ(scene.m_ViewMode, 1);
    // With no matching item, highlight falls back to index 2 (10 s) and raster to index 6 (100).
    EXPECT_EQ(p.m_HighlightCombo->currentIndex(), 2);
    EXPECT_EQ(scene.m_HighlightRange, 10);
    EXPECT_EQ(p.m_RasterCombo->currentIndex(), 6);
    EXPECT_EQ(scene.m_RasterSize, 100);
    // The raster fallback is written back to the profile, while element 500 is left as stored.
    EXPECT_EQ(Stored("3DRasterSize"), 6);
    // The colouring list stays without a selection and changes nothing.
    EXPECT_EQ(p.m_SourceCombo->currentIndex(), -1);
    EXPECT_EQ(list.NavColourValueIndex(), kNavGpsAltitude);
    EXPECT_EQ(Stored("3DViewElement"), 500);
    EXPECT_EQ(p.m_strMax, "Max");
}

TEST_F(NavView3dPage, LegendShowsTheColouringRange) {
    AddAt(list, 0, 0, 3.5);
    AddAt(list, 10, 10, 12.25);
    CNavView3d& p = Open(900, 600);
    Choose(p.m_SourceCombo, p.m_SourceCombo->findData(kNavGpsAltitude));
    // After the source choice the extents are recomputed, and the legend shows one decimal, so
    // 12.25 reads "12.2 m".
    list.RecalcExtents();
    EXPECT_EQ(p.m_strMin, "3.5 m");
    EXPECT_EQ(p.m_strMax, "12.2 m");

    // Red at the top (the maximum), green at the bottom, the texts in black, which reads on both.
    const QImage legend = p.m_ColorButton->grab().toImage();
    // Pixels are sampled one column in from the right edge, in the first and last rows.
    const QColor top = legend.pixelColor(legend.width() - 2, 1);
    const QColor bottom = legend.pixelColor(legend.width() - 2, legend.height() - 1);
    EXPECT_GT(top.red(), 250);
    EXPECT_LT(top.green(), 5);
    EXPECT_LT(bottom.red(), 5);
    EXPECT_GT(bottom.green(), 250);
    // Counting the pure black pixels finds the text drawn over the gradient.
    int black = 0;
    for (int y = 0; y < legend.height(); ++y)
        for (int x = 0; x < legend.width(); ++x) black += legend.pixelColor(x, y) == Qt::black;
    EXPECT_GT(black, 10);
}

TEST_F(NavView3dPage, AHiddenViewIsLaidOutWhenItIsShown) {
    CNavView3d& p = Open();
    const NavScene& scene = p.m_3DWindow->m_Scene;
    // While hidden, the list's extents change but the scene is not laid out: its size keeps the
    // start value and samples keep x = 0.
    p.hide();
    AddAt(list, 0, 0, 10);
    NavSample* far = AddAt(list, 2000, 1000, 20);
    list.RecalcExtents();
    EXPECT_EQ(scene.m_SceneSize, 100);  // as before any log
    EXPECT_EQ(far->x, 0.0f);
    // The legend follows at once; it is cheap.
    Choose(p.m_SourceCombo, p.m_SourceCombo->findData(kNavGpsAltitude));
    EXPECT_EQ(p.m_strMax, "20.0 m");

    // Showing lays the scene out: the sample added at 2000, 1000 lands near x = -2000, y = 1000,
    // and the scene grows past 1000.
    p.show();
    EXPECT_NEAR(far->x, -2000, 1);
    EXPECT_NEAR(far->y, 1000, 1);
    EXPECT_GT(scene.m_SceneSize, 1000);
}

TEST_F(NavView3dPage, DraggingInTheWindowTurnsTheView) {
    CNavView3d& p = Open();
    const NavScene& scene = p.m_3DWindow->m_Scene;
    p.m_RotationSlider->setValue(10);
    // Left and down by 60 px: rotation -30 turns into 340, the view angle rises by 30.
    Mouse(QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton);
    // 60 px each way gives 30 degrees: rotation 10 - 30 = -20 wraps to 340, and the view angle
    // goes from 45 to 75. The angle is stored as the slider moves.
    Mouse(QEvent::MouseMove, {240, 260}, Qt::LeftButton);
    EXPECT_EQ(p.m_RotationSlider->value(), 340);
    EXPECT_EQ(p.m_ViewAngleSlider->value(), 75);
    EXPECT_EQ(scene.m_Rotation, 340);
    EXPECT_EQ(scene.m_ViewAngle, 75);
    EXPECT_EQ(Stored("3DViewAngle"), 75);
    // The slider keeps its range.
    Mouse(QEvent::MouseMove, {240, 400}, Qt::LeftButton);
    EXPECT_EQ(scene.m_ViewAngle, 89);
    Mouse(QEvent::MouseButtonRelease, {240, 400}, Qt::LeftButton);
    // After the release, moving with no button turns nothing.
    Mouse(QEvent::MouseMove, {100, 100}, Qt::NoButton);
    EXPECT_EQ(scene.m_Rotation, 340);

    // A double click starts no drag; a right press reaches the window but drags nothing.
    Mouse(QEvent::MouseButtonDblClick, {300, 200}, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {200, 200}, Qt::LeftButton);
    EXPECT_FALSE(p.m_3DWindow->m_bDragging);
    Mouse(QEvent::MouseButtonPress, {300, 200}, Qt::RightButton);
    Mouse(QEvent::MouseMove, {200, 200}, Qt::RightButton);
    EXPECT_EQ(scene.m_Rotation, 340);
    Mouse(QEvent::MouseButtonRelease, {200, 200}, Qt::RightButton);

    // Locked, the view keeps its rotation and the position its angle.
    for (int id : {IDC_NAV3D_LOCKVIEW, IDC_NAV3D_LOCKPOS}) p.Item<QPushButton>(id)->click();
    Mouse(QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {100, 300}, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {100, 300}, Qt::LeftButton);
    EXPECT_EQ(scene.m_Rotation, 340);
    EXPECT_EQ(scene.m_ViewAngle, 89);
}

TEST_F(NavView3dPage, WithoutADeviceNothingIsBuiltButTheSceneIsLaidOut) {
    // Ten samples 100 m apart, from 0 to 900.
    for (int i = 0; i < 10; ++i) AddAt(list, 100.0 * i, 0, 100);
    CNavView3d& p = Open();
    list.RecalcExtents();
    p.SelectSample(3);
    p.RenderScene();
    const NavScene& scene = p.m_3DWindow->m_Scene;
    // The scene is laid out even without a device: its x minimum lies below -900, beyond the
    // sample placed at 900.
    EXPECT_LT(scene.m_XMin, -900);
    // No ground or sample geometry is built, yet the selected sample is still kept as the cursor.
    EXPECT_TRUE(scene.m_Ground[0].empty());
    EXPECT_TRUE(scene.m_Samples.empty());
    EXPECT_EQ(scene.m_CursorSample, 3);
}

}  // namespace
