// The 3D window of the 3D view page: the navigation log as a flight path over a chequered
// ground with a compass, seen from a camera that follows the cursor sample. The scene is
// built on the CPU (NavScene); each frame is drawn with OpenGL into a 1024 x 768 back buffer
// that is stretched over the window. The OpenGL side is made when the window is first shown,
// so that a program that never opens the view never loads a GL driver. Without OpenGL (no
// display, the offscreen platform) the window is a plain frame and every build and draw does
// nothing.
#pragma once

#include <QFrame>
#include <QPoint>

#include <cstdint>

#include "nav/navscene.h"

class CNavView3d;
class NavSampleList;
class QImage;
class SceneView;

class CDirect3DWindow : public QFrame {
public:
    static constexpr int IDC = 1108;
    static constexpr int kBackBufferWidth = 1024;
    static constexpr int kBackBufferHeight = 768;
    static constexpr int kCameraTimerMs = 50;

    explicit CDirect3DWindow(QWidget* parent = nullptr);
    ~CDirect3DWindow() override;

    // OpenGL can be used: the platform is one that draws GL widgets. Decided from the
    // platform's name alone; no context is made to find out.
    static bool OpenGLAvailable();
    // The window draws with OpenGL (the device exists; from the first showing on).
    bool HasDevice() const { return m_pView != nullptr; }
    // The camera timer is running (the heading is turning in a shown window).
    bool CameraTimerRunning() const { return m_TimerId != 0; }

    void SetSampleList(NavSampleList* samples) { m_pSamples = samples; }

    // Draws and shows one frame.
    void RenderScene();
    // Ground and compass anew from the extents and the raster size.
    void BuildScene();
    // Positions, extents and scene size from the sample list, then BuildScene; while the
    // window is hidden, at its next showing.
    void LayoutSamples();

    void SetZoom(int position) { m_Scene.SetZoom(position); }
    void SetViewAngle(int degrees) { m_Scene.m_ViewAngle = static_cast<float>(degrees); }
    void SetRotation(int degrees) { m_Scene.m_Rotation = static_cast<float>(degrees); }
    void SetLines(bool top, bool vertical, bool ground, int highlightRange) {
        m_Scene.SetLines(top, vertical, ground, highlightRange);
    }
    void SetLocks(bool lockView, bool lockPos) {
        m_Scene.m_bLockView = lockView;
        m_Scene.m_bLockPos = lockPos;
    }
    void SetRasterSize(int metres);
    void SetColourValue(int valueIndex);
    void SetViewMode(int mode);
    void SelectSample(uint32_t sequence) { m_Scene.SelectSample(sequence); }
    void SetCursorSample(int32_t n) { m_Scene.SetCursorSample(n); }

    // Draws a frame into the back buffer now and returns the back buffer; a null image
    // without a device or before the window was first shown.
    QImage GrabBackBuffer();
    // Draws a frame into the back buffer now and waits until it is done; false when it
    // cannot draw (benchmark).
    bool DrawFrameNow();

    CNavView3d* m_pParent = nullptr;
    NavScene m_Scene;
    QPoint m_DragStart;
    int32_t m_DragStartRotation = 0, m_DragStartViewAngle = 0;
    bool m_bDragging = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class SceneView;
    // Ground and compass colours from the program options.
    void TakeColours();
    // After each frame and on showing: the camera timer runs while the window is shown and
    // the heading has yet to reach the last frame's target heading.
    void RunCameraTimerWhileTurning();
    void StopCameraTimer();

    NavSampleList* m_pSamples = nullptr;
    SceneView* m_pView = nullptr;
    int m_TimerId = 0;
    // The samples were laid out anew while the window was hidden: done when it is shown.
    bool m_bLayoutPending = false;
};
