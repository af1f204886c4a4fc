// The 3D scene of the navigation log: sample positions and scene extents, the chequered
// ground and compass, the camera, and each sample's piece of the path (its ground track,
// vertical line, path segment and the tube or cone around the cursor). Everything here is
// plain arrays and matrices; the 3D window uploads and draws them.
//
// World coordinates are metres from the reference sample: x = -(east), y = north, z = altitude.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nav/navsample.h"
#include "platform/d3dxmath.h"

class NavSampleList;

// Position and 32-bit ARGB colour: the one vertex layout of every array of the scene.
struct SceneVertex {
    float x, y, z;
    uint32_t colour;
};
static_assert(sizeof(SceneVertex) == 16);

constexpr int kSampleVertices = 28;
constexpr int kSampleMaxIndices = 64;   // ground and vertical line, and a tube as triangles
constexpr int kGroundTriangleCap = 500000;
constexpr int kGroundBufferCap = 500010;
constexpr int kGroundCellsPerAxis = 10000;
constexpr int kDrawBatchTriangles = 10000;
constexpr int kCompassVertices = 24;
constexpr uint32_t kGroundTrackColour = 0xFF333333;
constexpr uint32_t kVerticalLineColour = 0xFF999999;
constexpr uint32_t kNoPredecessorColour = 0xFF000000;
constexpr int kTrackViewMode = 1;

// Each channel clamped to 0..1 and rounded to 0..255; NaN gives 0.
uint32_t ColourToArgb(const NavColour& colour);

void Vec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);

// The 28 vertices of one sample at P whose predecessor, when there is one, stands at Q.
// highlighted makes the tube a cone that points at P; distance scales the tube's radius.
void BuildSampleGeometry(const D3DXVECTOR3& p, const D3DXVECTOR3* q, uint32_t colourP, uint32_t colourQ,
                         bool highlighted, float ground, float distance, SceneVertex* out);

// Camera heading: the signed difference to target in (-180, 180], a sum kept in 0..360,
// and one step of the turn (false when within minDiff already).
float AngleDiff(float current, float target);
float AngleAdd(float a, float b);
bool StepAngle(float& current, float target, float minDiff = 2, float bigDiff = 90, float bigStep = 5,
               float divisor = 20);

// One sample as the frame sees it; the frame reads no sample record.
struct SceneSample {
    uint32_t sequence;
    D3DXVECTOR3 position;
    uint32_t colour;
    uint8_t flags;
};
enum SceneSampleFlags : uint8_t {
    kScenePredecessor = 1,  // the sample has a predecessor in the list
    kSceneTrack = 2,        // it and its predecessor have a GPS fix: drawn in the track mode
    kSceneCursor = 4,       // its piece was last built as the cursor's cone
};

struct SceneColours {
    uint32_t groundA = 0xFF6B8E23;
    uint32_t groundB = 0xFF8FBC8F;
    uint32_t compassA = 0xFFFF0000;
    uint32_t compassB = 0xFFFFFFFF;
};

class NavScene {
public:
    NavScene();

    // Positions of all samples, the extents and the scene size, then BuildScene. An empty
    // list leaves the scene as it is built at a fresh start: no ground, no compass, no path.
    void LayoutSamples(NavSampleList& list);
    // The extents part of it, from the list's extremes (values indexed as in a sample).
    void LayoutExtents(const double* minValues, const double* maxValues);
    // The ground cells and the compass from the extents and the raster size.
    void BuildScene();
    // World, view and projection for the current cursor, heading and sliders.
    void SetupCamera();
    // One timer tick of the heading animation; true when the heading moved.
    bool StepHeading() { return StepAngle(m_Heading, m_TargetHeading); }
    // The heading has steps left to make towards its target.
    bool HeadingTurning() const {
        float heading = m_Heading;
        return StepAngle(heading, m_TargetHeading);
    }
    // The sample part of a frame: brings the pieces up to date (from list when the scene
    // must be rebuilt) and sets up the camera and the index lists.
    void PrepareFrame(const NavSampleList* list);
    // The indices that draw one sample's piece (what it adds to the two index lists).
    void DrawGeometry(size_t entry, bool ground, bool vertical, bool path, bool highlighted);

    // Setters of the page.
    void SetZoom(int zoom);
    void SetLines(bool top, bool vertical, bool ground, int highlightRange);
    void SetRasterSize(int metres);
    void SelectSample(uint32_t sequence) { m_CursorSample = static_cast<int32_t>(sequence); }
    // The samples were cleared, deleted or added: the table is taken anew at the next frame
    // unless a layout comes first.
    void SetCursorSample(int32_t n);
    // The colouring value changed: the colours are taken anew at the next frame.
    void SetColoursChanged();

    // The sample entry nearest to sequence (the first on a tie), -1 when there is none.
    ptrdiff_t FindEntry(int64_t sequence) const;

    double m_XMin = 0, m_XMax = 0, m_YMin = 0, m_YMax = 0, m_ZMin = 0.0, m_ZMax = 100.0;
    float m_SceneSize = 100.0f;
    int32_t m_RasterSize = 100;
    bool m_bDrawTopLine = true, m_bDrawVerticalLine = true, m_bDrawGroundLine = true;
    int32_t m_HighlightRange = 10;
    int32_t m_CursorSample = 0;
    bool m_bRebuild = true;
    int32_t m_Zoom = 100;
    float m_CameraDistance = 0;
    float m_ViewAngle = 45;
    float m_Rotation = 0;
    float m_TargetHeading = 0;
    float m_Heading = 0;
    bool m_bLockView = true;
    bool m_bLockPos = false;
    int32_t m_ViewMode = kTrackViewMode;
    // False without a device: nothing is built or prepared.
    bool m_bHasDevice = true;
    SceneColours m_Colours;

    D3DXMATRIX m_World, m_View, m_Projection;

    // Ground cells of colour A and of colour B, as triangle lists.
    std::vector<SceneVertex> m_Ground[2];
    int32_t m_GroundTriangles[2] = {0, 0};
    std::vector<SceneVertex> m_Compass;  // 24 vertices once built

    // kSampleVertices per sample, in list order.
    std::vector<SceneSample> m_Samples;
    std::vector<SceneVertex> m_Geometry;
    std::vector<uint32_t> m_LineIndices;      // pairs
    std::vector<uint32_t> m_TriangleIndices;  // triples

    // What changed since the renderer last looked: it uploads what a counter says and the
    // pieces from m_DirtyFirst to m_DirtyEnd (sample entries).
    uint64_t m_GroundVersion = 0, m_GeometryVersion = 0, m_IndexVersion = 0;
    size_t m_DirtyFirst = 0, m_DirtyEnd = 0;

private:
    static SceneSample TableEntry(const NavSampleList& list, const NavSample& s, bool fix, bool previousFix);
    void SyncSamples(const NavSampleList& list);
    void BuildPiece(size_t entry);
    void MarkDirty(size_t entry);
    void BuildIndices();

    struct IndexKey {
        bool top, vertical, ground;
        int32_t cursor, range;
        bool operator==(const IndexKey&) const = default;
    };
    IndexKey m_IndexKey{};
    bool m_bTableStale = true;
    bool m_bColoursStale = false;
    bool m_bIndicesValid = false;
    int32_t m_BuiltCursor = -1;
};
