#include "nav/direct3dwindow.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QTimerEvent>

#include <algorithm>
#include <memory>

#include "app/vorlantaapp.h"
#include "nav/navsamplelist.h"
#include "nav/navview3d.h"

namespace {
// Matrices arrive as the scene keeps them: a row-vector matrix stored row by row is the
// column-major matrix of the same transform for column vectors. Depth 0..1 becomes -1..1.
const char* const kVertexShader = R"(
attribute vec3 position;
attribute vec4 colour;
uniform mat4 world;
uniform mat4 view;
uniform mat4 projection;
varying vec4 shade;
void main() {
    gl_Position = projection * view * world * vec4(position, 1.0);
    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
    shade = colour.zyxw;
}
)";

// The vertex colour is ARGB in a 32-bit word: in memory blue, green, red, alpha.
const char* const kFragmentShader = R"(
varying vec4 shade;
void main() {
    gl_FragColor = shade;
}
)";

enum Attribute : GLuint { kPosition = 0, kColour = 1 };
}  // namespace

// The OpenGL side of the 3D window: buffers that follow the scene's arrays, the back
// buffer and the frame.
class SceneView : public QOpenGLWidget, protected QOpenGLExtraFunctions {
public:
    explicit SceneView(CDirect3DWindow* owner) : QOpenGLWidget(owner), m_Owner(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    ~SceneView() override {
        if (!m_bReady) return;
        makeCurrent();
        glDeleteBuffers(kBufferCount, m_Buffers);
        m_Program.reset();
        m_BackBuffer.reset();
        doneCurrent();
    }

    bool IsReady() const { return m_bReady; }

    QImage Grab() {
        if (!m_bReady) return QImage();
        makeCurrent();
        DrawFrame();
        QImage image = m_BackBuffer->toImage();
        doneCurrent();
        return image;
    }

    bool DrawNow() {
        if (!m_bReady) return false;
        makeCurrent();
        DrawFrame();
        glFinish();
        doneCurrent();
        return true;
    }

protected:
    void initializeGL() override {
        initializeOpenGLFunctions();
        m_Program = std::make_unique<QOpenGLShaderProgram>();
        m_Program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
        m_Program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
        m_Program->bindAttributeLocation("position", kPosition);
        m_Program->bindAttributeLocation("colour", kColour);
        if (!m_Program->link()) return;
        m_World = m_Program->uniformLocation("world");
        m_View = m_Program->uniformLocation("view");
        m_Projection = m_Program->uniformLocation("projection");
        m_BackBuffer = std::make_unique<QOpenGLFramebufferObject>(
            CDirect3DWindow::kBackBufferWidth, CDirect3DWindow::kBackBufferHeight, QOpenGLFramebufferObject::Depth);
        if (!m_BackBuffer->isValid()) return;
        glGenBuffers(kBufferCount, m_Buffers);
        m_bReady = true;
    }

    void paintGL() override {
        if (!m_bReady) return;
        DrawFrame();
        // Present: the whole back buffer stretched over the window.
        const qreal ratio = devicePixelRatioF();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_BackBuffer->handle());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        glBlitFramebuffer(0, 0, CDirect3DWindow::kBackBufferWidth, CDirect3DWindow::kBackBufferHeight, 0, 0,
                          static_cast<GLint>(width() * ratio), static_cast<GLint>(height() * ratio), GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    }

private:
    enum Buffer { kGroundA, kGroundB, kCompass, kPieces, kLines, kTriangles, kBufferCount };

    void Upload() {
        NavScene& scene = m_Owner->m_Scene;
        if (m_GroundVersion != scene.m_GroundVersion) {
            m_GroundVersion = scene.m_GroundVersion;
            for (int k = 0; k < 2; ++k) Fill(GL_ARRAY_BUFFER, m_Buffers[kGroundA + k], scene.m_Ground[k]);
            Fill(GL_ARRAY_BUFFER, m_Buffers[kCompass], scene.m_Compass);
        }
        if (m_GeometryVersion != scene.m_GeometryVersion) {
            m_GeometryVersion = scene.m_GeometryVersion;
            Fill(GL_ARRAY_BUFFER, m_Buffers[kPieces], scene.m_Geometry);
        } else if (scene.m_DirtyFirst < scene.m_DirtyEnd) {
            // Only the pieces whose cursor state changed.
            glBindBuffer(GL_ARRAY_BUFFER, m_Buffers[kPieces]);
            const size_t first = scene.m_DirtyFirst * kSampleVertices;
            const size_t count = (scene.m_DirtyEnd - scene.m_DirtyFirst) * kSampleVertices;
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(SceneVertex)),
                            static_cast<GLsizeiptr>(count * sizeof(SceneVertex)), scene.m_Geometry.data() + first);
        }
        scene.m_DirtyFirst = scene.m_DirtyEnd = 0;
        if (m_IndexVersion != scene.m_IndexVersion) {
            m_IndexVersion = scene.m_IndexVersion;
            Fill(GL_ELEMENT_ARRAY_BUFFER, m_Buffers[kLines], scene.m_LineIndices);
            Fill(GL_ELEMENT_ARRAY_BUFFER, m_Buffers[kTriangles], scene.m_TriangleIndices);
        }
    }

    template <class T>
    void Fill(GLenum target, GLuint buffer, const std::vector<T>& data) {
        glBindBuffer(target, buffer);
        glBufferData(target, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.empty() ? nullptr : data.data(),
                     GL_STATIC_DRAW);
    }

    void UseVertices(GLuint buffer) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), nullptr);
        glVertexAttribPointer(kColour, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SceneVertex),
                              reinterpret_cast<const void*>(offsetof(SceneVertex, colour)));
    }

    // Triangle lists in batches of at most kDrawBatchTriangles.
    void DrawTriangles(GLuint buffer, int triangles) {
        if (triangles <= 0) return;
        UseVertices(buffer);
        for (int first = 0; first < triangles; first += kDrawBatchTriangles)
            glDrawArrays(GL_TRIANGLES, 3 * first, 3 * std::min(kDrawBatchTriangles, triangles - first));
    }

    void DrawFrame() {
        NavScene& scene = m_Owner->m_Scene;
        scene.PrepareFrame(m_Owner->m_pSamples);
        Upload();

        m_BackBuffer->bind();
        glViewport(0, 0, CDirect3DWindow::kBackBufferWidth, CDirect3DWindow::kBackBufferHeight);
        glClearColor(1, 1, 1, 1);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);

        m_Program->bind();
        glUniformMatrix4fv(m_World, 1, GL_FALSE, &scene.m_World.m[0][0]);
        glUniformMatrix4fv(m_View, 1, GL_FALSE, &scene.m_View.m[0][0]);
        glUniformMatrix4fv(m_Projection, 1, GL_FALSE, &scene.m_Projection.m[0][0]);
        glEnableVertexAttribArray(kPosition);
        glEnableVertexAttribArray(kColour);

        // The ground lies a little behind what is drawn at its height (the ground tracks).
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 2.0f);
        DrawTriangles(m_Buffers[kGroundA], scene.m_GroundTriangles[0]);
        DrawTriangles(m_Buffers[kGroundB], scene.m_GroundTriangles[1]);
        glDisable(GL_POLYGON_OFFSET_FILL);
        if (scene.m_Compass.size() == kCompassVertices) {
            // A centimetre above the ground is below the depth buffer's resolution from afar,
            // and the spikes overlap in one plane: later spikes simply cover earlier ones.
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-1.0f, -2.0f);
            glDepthMask(GL_FALSE);
            DrawTriangles(m_Buffers[kCompass], kCompassVertices / 3);
            glDepthMask(GL_TRUE);
            glDisable(GL_POLYGON_OFFSET_FILL);
        }

        // Every sample's lines in one call and the tubes around the cursor in another.
        if (!scene.m_Samples.empty()) {
            UseVertices(m_Buffers[kPieces]);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Buffers[kLines]);
            if (!scene.m_LineIndices.empty())
                glDrawElements(GL_LINES, static_cast<GLsizei>(scene.m_LineIndices.size()), GL_UNSIGNED_INT, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Buffers[kTriangles]);
            if (!scene.m_TriangleIndices.empty())
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(scene.m_TriangleIndices.size()), GL_UNSIGNED_INT,
                               nullptr);
        }

        glDisableVertexAttribArray(kPosition);
        glDisableVertexAttribArray(kColour);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        m_Program->release();
        m_BackBuffer->release();
        m_Owner->RunCameraTimerWhileTurning();
    }

    CDirect3DWindow* m_Owner;
    bool m_bReady = false;
    std::unique_ptr<QOpenGLShaderProgram> m_Program;
    std::unique_ptr<QOpenGLFramebufferObject> m_BackBuffer;
    GLuint m_Buffers[kBufferCount] = {};
    int m_World = -1, m_View = -1, m_Projection = -1;
    uint64_t m_GroundVersion = 0, m_GeometryVersion = 0, m_IndexVersion = 0;
};

bool CDirect3DWindow::OpenGLAvailable() {
    // Offscreen windows cannot hold a GL widget, and the minimal platform has no GL. Whether
    // a context can be made is asked only when the view is first shown: a probe context
    // loads the GL driver.
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

namespace {
// A display without GL (an X server without GLX) would break the whole window once a GL
// widget is in it.
bool CanMakeContext() {
    static const bool can = [] {
        QOpenGLContext probe;
        return probe.create();
    }();
    return can;
}
}  // namespace

CDirect3DWindow::CDirect3DWindow(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_Scene.m_bHasDevice = OpenGLAvailable();
}

CDirect3DWindow::~CDirect3DWindow() { StopCameraTimer(); }

void CDirect3DWindow::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (m_bLayoutPending) LayoutSamples();
    if (m_Scene.m_bHasDevice && !m_pView) {
        if (CanMakeContext()) {
            m_pView = new SceneView(this);
            m_pView->setGeometry(contentsRect());
            m_pView->show();
        } else {
            m_Scene.m_bHasDevice = false;
        }
    }
    // A turn cut short when the window was hidden goes on.
    RunCameraTimerWhileTurning();
}

void CDirect3DWindow::hideEvent(QHideEvent* event) {
    StopCameraTimer();
    QFrame::hideEvent(event);
}

void CDirect3DWindow::RunCameraTimerWhileTurning() {
    if (m_TimerId == 0 && isVisible() && m_Scene.HeadingTurning()) m_TimerId = startTimer(kCameraTimerMs);
}

void CDirect3DWindow::StopCameraTimer() {
    if (m_TimerId) killTimer(m_TimerId);
    m_TimerId = 0;
}

void CDirect3DWindow::RenderScene() {
    if (m_pView) m_pView->update();
}

void CDirect3DWindow::TakeColours() {
    const uint32_t* colours = TheApp().m_NavViewColors;
    m_Scene.m_Colours = {colours[20], colours[21], colours[22], colours[23]};
}

void CDirect3DWindow::BuildScene() {
    TakeColours();
    m_Scene.BuildScene();
}

void CDirect3DWindow::LayoutSamples() {
    // Opening a log need not wait for a view that nobody looks at.
    if (!isVisible()) {
        m_bLayoutPending = true;
        return;
    }
    m_bLayoutPending = false;
    TakeColours();
    if (m_pSamples) m_Scene.LayoutSamples(*m_pSamples);
}

void CDirect3DWindow::SetRasterSize(int metres) {
    TakeColours();
    m_Scene.SetRasterSize(metres);
}

void CDirect3DWindow::SetColourValue(int valueIndex) {
    if (m_pSamples) m_pSamples->SetColourValueIndex(valueIndex);
    m_Scene.SetColoursChanged();
}

void CDirect3DWindow::SetViewMode(int mode) {
    const bool changed = mode != m_Scene.m_ViewMode;
    m_Scene.m_ViewMode = mode;
    // The list's listener lays the scene out anew; the same mode again (the page's language
    // refresh after every open) needs no second pass over the list.
    if (changed && m_pSamples) m_pSamples->RecalcExtents(nullptr);
    m_Scene.m_bRebuild = true;
}

QImage CDirect3DWindow::GrabBackBuffer() { return m_pView ? m_pView->Grab() : QImage(); }

bool CDirect3DWindow::DrawFrameNow() { return m_pView && m_pView->DrawNow(); }

void CDirect3DWindow::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (m_pView) m_pView->setGeometry(contentsRect());
}

void CDirect3DWindow::mousePressEvent(QMouseEvent* event) {
    // The right button only holds the mouse while it is down, as any press does here.
    if (event->button() != Qt::LeftButton) return;
    m_bDragging = true;
    m_DragStart = event->position().toPoint();
    if (m_pParent) {
        m_DragStartRotation = m_pParent->RotationPosition();
        m_DragStartViewAngle = m_pParent->ViewAnglePosition();
    }
}

void CDirect3DWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_bDragging = false;
}

void CDirect3DWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!m_bDragging) return;
    const QPoint at = event->position().toPoint();
    const int dx = m_Scene.m_bLockView ? 0 : at.x() - m_DragStart.x();
    const int dy = m_Scene.m_bLockPos ? 0 : at.y() - m_DragStart.y();
    int rotation = dx / 2 + m_DragStartRotation;
    while (rotation < 0) rotation += 360;
    rotation %= 360;
    const int viewAngle = dy / 2 + m_DragStartViewAngle;
    if (m_pParent) m_pParent->ApplyDrag(rotation, viewAngle);
}

// Double clicks take no part in dragging.
void CDirect3DWindow::mouseDoubleClickEvent(QMouseEvent*) {}

void CDirect3DWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_TimerId) return QFrame::timerEvent(event);
    if (m_Scene.StepHeading()) RenderScene();
    else StopCameraTimer();
}
