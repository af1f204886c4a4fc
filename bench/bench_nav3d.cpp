// The 3D view of a ten-hour log (36,000 samples), run under xvfb-run with Mesa's software
// renderer: building the scene's geometry, then frames with the camera turning, at the
// default 100-m raster and at a 1-m raster whose ground reaches the cap. Each figure is
// printed beside its floor from the same run:
//   build: pieces and line indices of the same kind, written by steps of our own;
//   frame: clearing and drawing the same prepared arrays with one call per kind.
// Build and frame are held to their floors in CPU time, which other work on the machine
// stretches far less than the wall time: the build's of its thread, the frame's of the
// process (the renderer's threads included).
//
//   xvfb-run -a -s "-screen 0 1400x900x24" bench_nav3d [samples] [frames]
#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/vorlantaapp.h"
#include "nav/direct3dwindow.h"
#include "nav/navsamplelist.h"
#include "nav/navscene.h"
#include "benchchecks.h"
#include "procmemory.h"

namespace {

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double CpuSeconds(const std::function<void()>& work) {
    const double start = BenchProcessCpuSeconds();
    work();
    return BenchProcessCpuSeconds() - start;
}

double ThreadCpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The CPU time of the calling thread alone, for work done on one thread: the renderer's
// threads, still finishing a frame or waking, do not count.
double ThreadCpuSeconds(const std::function<void()>& work) {
    const double start = ThreadCpuNow();
    work();
    return ThreadCpuNow() - start;
}

// The best of a few runs, so that a hiccup of the machine does not count.
double Best(int runs, const std::function<void()>& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) best = std::min(best, Seconds(work));
    return best;
}

// Pairs of a build and a floor; the median of their ratios counts.
constexpr int kBuildRuns = 160;
// Build against its floor, as the median of the paired ratios, in 17 runs (quiet, with one busy
// loop per core, beside the project's own build at -j of the cores): 1.15 to 1.22 (1.21 beside
// a CI run); made 30 % slower, 1.49 to 1.60 (1.48 beside a CI run). Against a floor of less
// work than the build the ratio fell with the memory's speed, and slowed runs passed.
constexpr double kBuildLimit = 1.33;
// A frame against drawing the same arrays in one call per kind, in the same runs: 0.99 to 1.10 at
// the 100-m raster (1.25 to 1.44 made 30 % slower), 1.07 to 1.22 at the 1-m raster, whose ground
// is drawn piece by piece (1.42 to 1.60 made 30 % slower).
constexpr double kFrameLimit100m = 1.2, kFrameLimit1m = 1.33;

// The build's floor does its kind of work in its steps: a piece of vertices for each sample, the
// vector steps and each sample's piece and line indices called, not folded into the loop, then
// the index pairs appended sample by sample.
struct FloorTurn {
    float cos, sin;
};

[[gnu::noinline]] D3DXVECTOR3 FloorCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

[[gnu::noinline]] D3DXVECTOR3 FloorUnit(const D3DXVECTOR3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? v * (1.0f / length) : v;
}

// The lines' ends, then a tube of rings about the step from the sample before.
[[gnu::noinline]] void FloorPiece(const SceneSample& s, const SceneSample& q, float ground, float radius,
                                  const FloorTurn* turns, SceneVertex* out) {
    const D3DXVECTOR3& p = s.position;
    out[0] = {q.position.x, q.position.y, ground, 0};
    out[1] = {p.x, p.y, ground, 0};
    out[2] = {p.x, p.y, ground, 1};
    out[3] = {p.x, p.y, p.z, 1};
    out[4] = {p.x, p.y, p.z, s.colour};
    out[5] = {q.position.x, q.position.y, q.position.z, q.colour};
    const D3DXVECTOR3 d = p - q.position;
    const D3DXVECTOR3 c = FloorUnit(FloorCross(D3DXVECTOR3{d.y, -d.z, -d.x}, d)) * radius;
    const D3DXVECTOR3 side = FloorCross(FloorUnit(d), c);
    for (int k = 0; k < (kSampleVertices - 6) / 2; ++k) {
        const D3DXVECTOR3 o = c * turns[k].cos + side * turns[k].sin;
        const D3DXVECTOR3 a = p + o, b = q.position + o;
        out[6 + 2 * k] = {a.x, a.y, a.z, s.colour};
        out[7 + 2 * k] = {b.x, b.y, b.z, q.colour};
    }
}

[[gnu::noinline]] void FloorLines(const SceneSample& s, size_t entry, std::vector<uint32_t>& lines) {
    const uint32_t base = static_cast<uint32_t>(entry * kSampleVertices);
    const bool predecessor = (s.flags & kScenePredecessor) != 0;
    if (predecessor) lines.insert(lines.end(), {base, base + 1});
    if (s.sequence % 5 == 0) lines.insert(lines.end(), {base + 2, base + 3});
    if (predecessor) lines.insert(lines.end(), {base + 4, base + 5});
}

template <class T>
double Mb(const std::vector<T>& v) {
    return static_cast<double>(v.capacity() * sizeof(T)) / 1048576.0;
}

// A ten-hour flight: slow circles of 1.5 km drifting north, climbing and sinking.
void MakeLog(NavSampleList& list, int samples) {
    constexpr double kMetresPerDegree = 111120.0;
    for (int i = 0; i < samples; ++i) {
        auto s = std::make_unique<NavSample>();
        const double a = i * 0.01;
        const double east = 1500 * std::cos(a), north = 1500 * std::sin(a) + i * 0.02;
        s->SetPosition(9 + east / (kMetresPerDegree * std::cos(48 * 3.14159265 / 180)), 48 + north / kMetresPerDegree,
                       s->altitude());
        s->SetValue(kNavGpsAltitude, 400 + 150 * std::sin(i * 0.001));
        list.AppendToList(std::move(s));
    }
    list.SetColourValueIndex(kNavGpsAltitude);
    list.RecalcExtents();
}

// The floor of a frame: the same arrays in buffers of their own, each kind in one call.
class FloorRenderer : protected QOpenGLExtraFunctions {
public:
    explicit FloorRenderer(const NavScene& scene) : m_Scene(scene) {
        m_Surface.create();
        m_Context.create();
        m_Context.makeCurrent(&m_Surface);
        initializeOpenGLFunctions();
        m_Program.addShaderFromSourceCode(QOpenGLShader::Vertex,
                                          "attribute vec3 position; attribute vec4 colour; uniform mat4 m;"
                                          "varying vec4 shade; void main() { gl_Position = m * vec4(position, 1.0);"
                                          "gl_Position.z = 2.0 * gl_Position.z - gl_Position.w; shade = colour.zyxw; }");
        m_Program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                          "varying vec4 shade; void main() { gl_FragColor = shade; }");
        m_Program.bindAttributeLocation("position", 0);
        m_Program.bindAttributeLocation("colour", 1);
        m_Program.link();
        m_Fbo = std::make_unique<QOpenGLFramebufferObject>(1024, 768, QOpenGLFramebufferObject::Depth);
        glGenBuffers(6, m_Buffers);
        Fill(GL_ARRAY_BUFFER, m_Buffers[0], scene.m_Ground[0]);
        Fill(GL_ARRAY_BUFFER, m_Buffers[1], scene.m_Ground[1]);
        Fill(GL_ARRAY_BUFFER, m_Buffers[2], scene.m_Compass);
        Fill(GL_ARRAY_BUFFER, m_Buffers[3], scene.m_Geometry);
        Fill(GL_ELEMENT_ARRAY_BUFFER, m_Buffers[4], scene.m_LineIndices);
        Fill(GL_ELEMENT_ARRAY_BUFFER, m_Buffers[5], scene.m_TriangleIndices);
    }

    void Frame() {
        m_Context.makeCurrent(&m_Surface);
        m_Fbo->bind();
        glViewport(0, 0, 1024, 768);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        m_Program.bind();
        D3DXMATRIX m;
        D3DXMatrixMultiply(&m, &m_Scene.m_View, &m_Scene.m_Projection);
        glUniformMatrix4fv(m_Program.uniformLocation("m"), 1, GL_FALSE, &m.m[0][0]);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        for (int k = 0; k < 2; ++k) Draw(m_Buffers[k], GL_TRIANGLES, 3 * m_Scene.m_GroundTriangles[k]);
        Draw(m_Buffers[2], GL_TRIANGLES, 24);
        Use(m_Buffers[3]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Buffers[4]);
        glDrawElements(GL_LINES, static_cast<GLsizei>(m_Scene.m_LineIndices.size()), GL_UNSIGNED_INT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Buffers[5]);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_Scene.m_TriangleIndices.size()), GL_UNSIGNED_INT,
                       nullptr);
        glFinish();
        m_Fbo->release();
    }

private:
    template <class T>
    void Fill(GLenum target, GLuint buffer, const std::vector<T>& data) {
        glBindBuffer(target, buffer);
        glBufferData(target, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data(), GL_STATIC_DRAW);
    }
    void Use(GLuint buffer) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 16, nullptr);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 16, reinterpret_cast<const void*>(12));
    }
    void Draw(GLuint buffer, GLenum mode, int vertices) {
        if (vertices <= 0) return;
        Use(buffer);
        glDrawArrays(mode, 0, vertices);
    }

    const NavScene& m_Scene;
    QOffscreenSurface m_Surface;
    QOpenGLContext m_Context;
    QOpenGLShaderProgram m_Program;
    std::unique_ptr<QOpenGLFramebufferObject> m_Fbo;
    GLuint m_Buffers[6] = {};
};

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int samples = argc > 1 ? std::atoi(argv[1]) : 36000;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 30;

    CVorlantaApp app;
    app.m_NavViewColors[20] = 0xFF6B8E23;
    app.m_NavViewColors[21] = 0xFF8FBC8F;
    app.m_NavViewColors[22] = 0xFFFF0000;
    app.m_NavViewColors[23] = 0xFFFFFFFF;
    SetTheApp(&app);

    NavSampleList list;
    MakeLog(list, samples);
    std::printf("%d samples (records %.0f MB); resident %.0f MB\n\n", samples,
                samples * static_cast<double>(sizeof(NavSample)) / 1048576.0, StatusKb("VmRSS") / 1024.0);

    CDirect3DWindow window;
    window.resize(1024, 768);
    window.show();
    QApplication::processEvents();
    if (!window.HasDevice() || !window.DrawFrameNow()) {
        std::printf("no OpenGL: run under xvfb-run\n");
        return 1;
    }
    window.SetSampleList(&list);
    NavScene& scene = window.m_Scene;

    // Build: the layout walks the list once (positions, extents, the frame's table of the
    // samples, the ground), then the first frame builds every sample's piece.
    const long rssBefore = StatusKb("VmRSS");
    const double layout = Best(3, [&] { window.LayoutSamples(); });
    // Builds and floor passes take turns, so that both meet the same load: each build is taken
    // against the floor just after it, and the median of those ratios counts. The floor writes
    // into the scene's own arrays, which then meet the same caches and pages as the build, and
    // does the same kind of work in the same steps: when the memory is slow, both wait on it
    // alike, and a floor of less work would let the ratio fall towards 1 and hide a slower build.
    // Both run on this thread alone, so its CPU time leaves out the renderer's threads.
    std::vector<double> builds, buildFloors;
    std::vector<FloorTurn> turns((kSampleVertices - 6) / 2);
    for (size_t k = 0; k < turns.size(); ++k) turns[k] = {std::cos(k * 0.45f), std::sin(k * 0.45f)};
    scene.m_bRebuild = true;
    scene.PrepareFrame(&list);
    const auto floorPass = [&] {
        const float ground = static_cast<float>(scene.m_ZMin), radius = scene.m_CameraDistance / 200.0f;
        SceneVertex* out = scene.m_Geometry.data();
        const SceneSample* q = scene.m_Samples.data();
        for (const SceneSample& s : scene.m_Samples) {
            FloorPiece(s, *q, ground, radius, turns.data(), out);
            out += kSampleVertices;
            q = &s;
        }
        std::vector<uint32_t>& lines = scene.m_LineIndices;
        lines.clear();
        lines.reserve(scene.m_Samples.size() * 6);
        for (size_t i = 0; i < scene.m_Samples.size(); ++i) FloorLines(scene.m_Samples[i], i, lines);
    };
    const double slowdown = BenchChecks::Slowdown();
    for (int i = 0; i < kBuildRuns; ++i) {
        builds.push_back(ThreadCpuSeconds([&] {
            scene.m_bRebuild = true;
            scene.PrepareFrame(&list);
        }));
        buildFloors.push_back(ThreadCpuSeconds(floorPass));
        // A slowed build spins its share after the floor, so that the floor meets the caches as
        // the build left them, as it does in a plain run.
        if (slowdown > 1.0) {
            const double owed = builds.back() * (slowdown - 1.0);
            const double from = ThreadCpuNow();
            while (ThreadCpuNow() - from < owed) {
            }
            builds.back() += ThreadCpuNow() - from;
        }
    }
    const double build = BenchBest(builds), buildFloor = BenchBest(buildFloors);
    std::vector<double> pairRatios;
    for (size_t i = 0; i < builds.size(); ++i) pairRatios.push_back(builds[i] / buildFloors[i]);
    const double buildRatio = BenchMedian(pairRatios);
    std::printf("layout (positions, extents, table, ground) %8.2f ms\n", layout * 1e3);
    BenchChecks checks;
    std::printf("build (pieces and index lists)             %8.2f ms cpu, floor %8.2f ms   ratio %.2f (limit %.2f)%s\n"
                "  (times the best of %d pairs, ratio their median)\n",
                build * 1e3, buildFloor * 1e3, buildRatio, kBuildLimit, buildRatio <= kBuildLimit ? "" : "  OVER",
                kBuildRuns);
    checks.Note("build against its floor", buildRatio <= kBuildLimit);
    std::printf("layout and build together                  %8.2f ms\n", (layout + build) * 1e3);

    for (const int raster : {100, 1}) {
        window.SetRasterSize(raster);
        window.DrawFrameNow();  // uploads the new ground
        FloorRenderer floor(scene);
        floor.Frame();
        // Frames of both kinds in turn, so that a busy machine weighs on both alike; the
        // medians count.
        std::vector<double> frameTimes, floorTimes;
        for (int i = 0; i < frames; ++i) {
            scene.m_Rotation = static_cast<float>(i * 3 % 360);
            frameTimes.push_back(CpuSeconds([&] { SlowedWork([&] { window.DrawFrameNow(); }); }));
            floorTimes.push_back(CpuSeconds([&] {
                scene.SetupCamera();
                floor.Frame();
            }));
        }
        const double frame = BenchMedian(frameTimes), floorFrame = BenchMedian(floorTimes);
        const double frameLimit = raster == 100 ? kFrameLimit100m : kFrameLimit1m;
        std::printf("frame, %3d-m raster (%6d ground triangles) %8.2f ms cpu, floor %8.2f ms   ratio %.2f (limit %.2f)%s\n",
                    raster, scene.m_GroundTriangles[0] + scene.m_GroundTriangles[1], frame * 1e3, floorFrame * 1e3,
                    frame / floorFrame, frameLimit, frame / floorFrame <= frameLimit ? "" : "  OVER");
        checks.Note("frame against its floor, " + std::to_string(raster) + "-m raster", frame / floorFrame <= frameLimit);
        std::printf("  scene arrays: pieces %.1f MB, line indices %.1f MB, triangle indices %.2f MB, ground %.1f MB, "
                    "samples %.1f MB\n",
                    Mb(scene.m_Geometry), Mb(scene.m_LineIndices), Mb(scene.m_TriangleIndices),
                    Mb(scene.m_Ground[0]) + Mb(scene.m_Ground[1]), Mb(scene.m_Samples));
    }
    std::printf("\nresident %.0f MB, %.0f MB above the samples (scene arrays, GL buffers and the driver's copies)\n",
                StatusKb("VmRSS") / 1024.0, (StatusKb("VmRSS") - rssBefore) / 1024.0);
    SetTheApp(nullptr);
    return checks.ExitStatus();
}
