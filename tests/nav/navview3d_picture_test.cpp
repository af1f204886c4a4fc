// The 3D view drawn with OpenGL: run under xvfb-run (the xcb platform, Mesa's software
// renderer). A small log at 1024 x 768: key pixels at points projected with the scene's own
// matrices, and the shown window grabbed once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QImage>
#include <QPushButton>

#include <QTabBar>
#include <QTableView>

#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/stabctrl.h"
#include "app/startup.h"
#include "app/vorlantadlg.h"
#include "link/usbids.h"
#include "nav/direct3dwindow.h"
#include "nav/navfile.h"
#include "nav/navtestutil.h"
#include "nav/navview3dfixture.h"
#include "nav/navviewdialog.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/tabctrl.h"
#include "platform/keeplibraries.h"
#include "shiptestutil.h"

using namespace nav3dtest;

namespace {

struct Pixel {
    int x, y;
};

QColor Argb(uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// Where a world point lands in the back buffer.
Pixel Project(const NavScene& scene, D3DXVECTOR3 p) {
        D3DXMATRIX viewProjection;
        D3DXMatrixMultiply(&viewProjection, &scene.m_View, &scene.m_Projection);
        D3DXVECTOR3 ndc;
        D3DXVec3TransformCoord(&ndc, &p, &viewProjection);
        return {static_cast<int>(std::lround((ndc.x + 1) / 2 * CDirect3DWindow::kBackBufferWidth)),
                static_cast<int>(std::lround((1 - ndc.y) / 2 * CDirect3DWindow::kBackBufferHeight))};
}

// Some pixel within radius of at is close to colour.
bool Near(const QImage& image, Pixel at, const QColor& colour, int radius = 2, int tolerance = 40) {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int x = at.x + dx, y = at.y + dy;
                if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) continue;
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                        std::abs(c.blue() - colour.blue()) <=
                    tolerance)
                    return true;
            }
        return false;
}

// Pixels of the frame in this colour.
int Count(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
}

struct NavView3dPicture : ::testing::Test, PageFixture {};

TEST_F(NavView3dPicture, SmallLogAtKeyPixels) {
    app.m_NavViewColors[20] = 0xFF336699;  // ground A
    app.m_NavViewColors[21] = 0xFF99CC33;  // ground B
    app.m_NavViewColors[22] = 0xFFCC3333;  // compass A
    app.m_NavViewColors[23] = 0xFF3333CC;  // compass B, the north spike
    profile.WriteProfileInt("Setup", "3DRasterSize", 7);  // 200 m cells
    profile.WriteProfileInt("Setup", "3DViewArea", 0);    // nothing highlighted: thin lines
    profile.WriteProfileInt("Setup", "3DZoom", 10);
    profile.WriteProfileInt("Setup", "3DViewAngle", 50);
    // A climb from the reference sample 600 m north-west, coloured by altitude.
    for (int i = 0; i <= 30; ++i) AddAt(list, -20.0 * i, 20.0 * i, 200.0 + 8 * i);
    CNavView3d& p = Open(1300, 850);
    ASSERT_TRUE(p.m_3DWindow->HasDevice()) << "no OpenGL: run under xvfb-run";
    p.m_SourceCombo->setCurrentIndex(p.m_SourceCombo->findData(kNavGpsAltitude));
    emit p.m_SourceCombo->activated(p.m_SourceCombo->currentIndex());
    list.RecalcExtents();
    p.SelectSample(10);
    QApplication::processEvents();

    const QImage frame = p.m_3DWindow->GrabBackBuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(frame.size(), QSize(1024, 768));
    const NavScene& scene = p.m_3DWindow->m_Scene;
    EXPECT_EQ(scene.m_Samples.size(), 31u);

    // Above the horizon: the white clear colour.
    EXPECT_EQ(frame.pixelColor(5, 5), QColor(Qt::white));
    // Ground cells alternate from colour B at the minimum corner: two neighbours east of the
    // compass and the path.
    const auto cellColour = [&](float x, float y) {
        const int column = static_cast<int>((x - scene.m_XMin) / scene.m_RasterSize);
        const int row = static_cast<int>((y - scene.m_YMin) / scene.m_RasterSize);
        return Argb((column + row) % 2 ? 0xFF336699 : 0xFF99CC33);
    };
    for (const D3DXVECTOR3 at : {D3DXVECTOR3{-150, 300, 0}, D3DXVECTOR3{50, 300, 0}}) {
        EXPECT_TRUE(Near(frame, Project(scene, at), cellColour(at.x, at.y), 0, 6)) << at.x << " " << at.y;
    }
    EXPECT_NE(cellColour(-150, 300), cellColour(50, 300));
    // The compass at the middle of the extents: the north spike in its own colour, the
    // others in the compass colour.
    const float cx = static_cast<float>((scene.m_XMin + scene.m_XMax) / 2);
    const float cy = static_cast<float>((scene.m_YMin + scene.m_YMax) / 2);
    const float r1 = 0.3f * static_cast<float>(std::min(scene.m_XMax - scene.m_XMin, scene.m_YMax - scene.m_YMin));
    EXPECT_TRUE(Near(frame, Project(scene, {cx, cy + 0.3f * r1, 0}), Argb(0xFF3333CC), 1, 6));
    EXPECT_TRUE(Near(frame, Project(scene, {cx, cy - 0.3f * r1, 0}), Argb(0xFFCC3333), 1, 6));
    EXPECT_TRUE(Near(frame, Project(scene, {cx + 0.3f * r1, cy, 0}), Argb(0xFFCC3333), 1, 6));
    // The path: red at its upper end, green at its lower one.
    const auto position = [](const NavSample* s) { return D3DXVECTOR3{s->x, s->y, s->z}; };
    const NavSample* top = list.NavSampleTail();
    const D3DXVECTOR3 high = position(top), belowHigh = position(top->prev);
    EXPECT_TRUE(Near(frame, Project(scene, high + (belowHigh - high) * 0.1f), Argb(0xFFFF0000), 2, 60));
    const NavSample* second = list.NavSampleHead()->next;
    const D3DXVECTOR3 low = position(second->prev), aboveLow = position(second);
    EXPECT_TRUE(Near(frame, Project(scene, low + (aboveLow - low) * 0.1f), Argb(0xFF00FF00), 2, 60));
    EXPECT_FALSE(Near(frame, Project(scene, high + (belowHigh - high) * 0.1f), Argb(0xFF00FF00), 2, 60));

    frame.save(QString::fromStdString(std::string(VORLANTA_TEST_OUTPUT_DIR) + "/nav3d_backbuffer.png"));

    // The shown window: the back buffer stretched over the 3D window.
    p.RenderScene();
    QApplication::processEvents();
    const QImage shown = p.grab().toImage().convertToFormat(QImage::Format_RGB32);
    shown.save(QString::fromStdString(std::string(VORLANTA_TEST_OUTPUT_DIR) + "/nav3d_page.png"));
    const QRect w = p.m_3DWindow->geometry();
    EXPECT_EQ(shown.pixelColor(w.left() + 8, w.top() + 8), QColor(Qt::white));
    int coloured = 0;
    for (int y = w.top(); y < w.bottom(); y += 4)
        for (int x = w.left(); x < w.right(); x += 4) coloured += shown.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(coloured, 1000);
}

// The running program with no device, the navigation page's tab shown and a two-minute log
// at navPath, flying north-east and climbing.
void RunProgram(const std::function<void(CVorlantaDlg&, CNavViewDialog&, DialogScript&, const std::string&)>& body) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vorlanta_nav3d_" + std::to_string(::getpid()));
    fs::create_directories(dir / "prog");
    Ship(dir / "prog" / "Lang.txt", ReadSource("Lang.txt"));
    Ship(dir / "prog" / "Layout.xml", ReadSource("Layout.xml"));
    setenv(LINK_PORT_ENV, (dir / "no-port").c_str(), 1);  // no device takes part
    const StartupEnvironment env{(dir / "prog").string(), dir.string(), (dir / "instance.lock").string()};
    MemoryProfile profile;
    SetAppProfile(&profile);
    DialogScript script;
    CVorlantaApp app;
    SetTheApp(&app);

    // Two minutes flying north-east and climbing.
    const std::string navPath = (dir / "flight.nav").string();
    {
        NavLogHeader header;
        NavSampleList log;
        for (int s = 0; s < 120; ++s) {
            auto b = navtest::EmptyBundle();
            navtest::FillRx(*b, 1325462400 + s);
            navtest::SetRxPosition(*b, 47.5 + s * 0.0002, 8.25 + s * 0.0003, 500 + 2 * s, 36, 45);
            log.AppendBundle(*b);
        }
        log.RecalcExtents(nullptr);
        ASSERT_EQ(WriteNavFile(navPath, header, log), NavFileStatus::Ok);
    }

    bool ran = false;
    script.AnswerModal([&](QDialog& dialog) {
        ran = true;
        auto& dlg = static_cast<CVorlantaDlg&>(dialog);
        dlg.resize(1300, 850);
        dlg.show();
        QApplication::processEvents();
        CNavViewDialog& page = dlg.m_NavViewPage;
        for (int i = 0; i < dlg.m_PageCount; ++i)
            if (dlg.m_Pages[i] == &page) dlg.TabCtrl()->SetCurSel(i);
        dlg.OnSelchangeTab();
        body(dlg, page, script, navPath);
        return IDCANCEL;
    });
    EXPECT_FALSE(app.InitInstance(env));
    EXPECT_TRUE(ran);
    app.m_Comm.Stop();
    SetTheApp(nullptr);
    SetAppProfile(nullptr);
    unsetenv(LINK_PORT_ENV);
    fs::remove_all(dir);
}

// A log opened through the navigation page shows on its 3D tab; a row chosen in the table
// moves the camera there, a drag turns the view.
TEST(NavView3dProgram, AnOpenedLogShowsOnThe3dTab) {
    RunProgram([](CVorlantaDlg& dlg, CNavViewDialog& page, DialogScript& script, const std::string& navPath) {
        const CVorlantaApp& app = TheApp();
        script.AnswerFileName(navPath);
        page.Command(IDC_NAV_OPEN);
        CNavView3d& view = *page.View3d();
        CDirect3DWindow& window = *view.m_3DWindow;
        // No GL context until the 3D tab is first shown.
        EXPECT_FALSE(window.HasDevice());
        page.ViewTabs()->Bar()->setCurrentIndex(1);  // as a click on the tab
        QApplication::processEvents();
        view.m_SourceCombo->setCurrentIndex(view.m_SourceCombo->findData(kNavGpsAltitude));
        emit view.m_SourceCombo->activated(view.m_SourceCombo->currentIndex());
        EXPECT_TRUE(view.isVisible());
        EXPECT_TRUE(window.HasDevice());
        const NavScene& scene = window.m_Scene;
        QImage frame = window.GrabBackBuffer().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(frame.isNull());
        EXPECT_EQ(scene.m_Samples.size(), 120u);
        // Ground of both colours, the compass and the path, in the shipped colours.
        const uint32_t* colours = app.m_NavViewColors;
        EXPECT_GT(Count(frame, Argb(colours[20])), 1000);
        EXPECT_GT(Count(frame, Argb(colours[21])), 1000);
        EXPECT_GT(Count(frame, Argb(colours[22])), 50);
        int path = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QColor c = frame.pixelColor(x, y);
                // Green turning red, as only the path is (it starts low, in green).
                path += c.blue() < 20 && c.green() > 100 && std::abs(c.red() + c.green() - 255) < 30;
            }
        EXPECT_GT(path, 30);
        frame.save(QString::fromStdString(std::string(VORLANTA_TEST_OUTPUT_DIR) + "/nav3d_program.png"));
        dlg.grab().save(QString::fromStdString(std::string(VORLANTA_TEST_OUTPUT_DIR) + "/nav3d_program_window.png"));

        // A row chosen in the table: the camera looks at that sample.
        page.Table()->selectRow(80);
        QApplication::processEvents();
        const NavSample* chosen = page.Samples().FindSample(scene.m_CursorSample, false);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(scene.m_CursorSample, static_cast<int32_t>(page.Samples().NavSampleHead()->sequence + 80));
        frame = window.GrabBackBuffer();
        const Pixel centre = Project(scene, {chosen->x, chosen->y, chosen->z});
        EXPECT_NEAR(centre.x, 512, 1);
        EXPECT_NEAR(centre.y, 384, 1);
        EXPECT_FALSE(scene.m_TriangleIndices.empty());  // the highlighted stretch around it

        // A drag to the left turns the view.
        const float rotation = scene.m_Rotation;
        const QPoint from = window.rect().center();
        for (const auto& [type, at, buttons] :
             {std::tuple{QEvent::MouseButtonPress, from, Qt::LeftButton},
              {QEvent::MouseMove, from - QPoint(100, 0), Qt::LeftButton},
              {QEvent::MouseButtonRelease, from - QPoint(100, 0), Qt::NoButton}}) {
            QMouseEvent event(type, QPointF(at), QPointF(window.mapToGlobal(at)), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(&window, &event);
        }
        EXPECT_EQ(scene.m_Rotation, std::fmod(rotation - 50 + 360, 360.0f));
        EXPECT_EQ(view.RotationPosition(), static_cast<int>(scene.m_Rotation));

        // The camera timer runs only while the shown view turns towards the flight direction.
        EXPECT_FALSE(window.CameraTimerRunning());
        view.Item<QPushButton>(IDC_NAV3D_LOCKVIEW)->click();
        QApplication::processEvents();
        EXPECT_TRUE(window.CameraTimerRunning());
        page.ViewTabs()->Bar()->setCurrentIndex(0);
        EXPECT_FALSE(window.CameraTimerRunning());
        page.ViewTabs()->Bar()->setCurrentIndex(1);
        EXPECT_TRUE(window.CameraTimerRunning());
        QElapsedTimer waited;
        waited.start();
        while (window.CameraTimerRunning() && waited.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_FALSE(window.CameraTimerRunning());
        EXPECT_LE(std::fabs(AngleDiff(scene.m_Heading, scene.m_TargetHeading)), 2.0f);
        EXPECT_GT(scene.m_Heading, 90.0f);  // north-west in the scene's x = -east
    });
}

// After Clear the 3D view shows what it shows at a fresh start, also after a tab switch and
// when the log was cleared while another view was shown.
TEST(NavView3dProgram, ClearShowsTheViewOfAFreshStart) {
    RunProgram([](CVorlantaDlg& dlg, CNavViewDialog& page, DialogScript& script, const std::string& navPath) {
        CDirect3DWindow& window = *page.View3d()->m_3DWindow;
        const auto showTab = [&](int tab) {
            page.ViewTabs()->Bar()->setCurrentIndex(tab);  // as a click on the tab
            QApplication::processEvents();
        };
        const auto frame = [&] { return window.GrabBackBuffer().convertToFormat(QImage::Format_RGB32); };
        showTab(1);
        ASSERT_TRUE(window.HasDevice()) << "no OpenGL: run under xvfb-run";
        CNavView3d& view = *page.View3d();
        view.m_SourceCombo->setCurrentIndex(view.m_SourceCombo->findData(kNavGpsAltitude));
        emit view.m_SourceCombo->activated(view.m_SourceCombo->currentIndex());
        const QImage fresh = frame();
        const std::string freshMin = view.m_strMin, freshMax = view.m_strMax;
        for (const int clearedOn : {1, 0}) {
            SCOPED_TRACE("cleared on view tab " + std::to_string(clearedOn));
            script.AnswerFileName(navPath);
            page.Command(IDC_NAV_OPEN);
            QApplication::processEvents();
            EXPECT_NE(frame(), fresh);
            EXPECT_NE(view.m_strMax, freshMax);
            showTab(clearedOn);
            page.Command(IDC_NAV_CLEAR);
            QApplication::processEvents();
            showTab(1);
            const QImage cleared = frame();
            EXPECT_EQ(cleared, fresh);
            EXPECT_EQ(view.m_strMin, freshMin);
            EXPECT_EQ(view.m_strMax, freshMax);
            // What the window shows, not only what a grab draws.
            EXPECT_EQ(window.grab().toImage().convertToFormat(QImage::Format_RGB32).pixelColor(window.rect().center()),
                      QColor(Qt::white));
            dlg.grab().save(QString::fromStdString(std::string(VORLANTA_TEST_OUTPUT_DIR) + "/nav3d_cleared_" +
                                                   std::to_string(clearedOn) + ".png"));
            showTab(0);
            showTab(1);
            EXPECT_EQ(frame(), fresh);
        }
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    // A real display and software OpenGL, never the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    DialogScript unattended;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    KeepLoadedLibrariesToExit();
    return result;
}
