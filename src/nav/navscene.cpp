/*
 * Turns the navigation sample list into the vertex and index arrays of the 3D view: a chequered
 * ground, a compass, and for each sample a ground line, a vertical line, a top line and a tube
 * piece back to its predecessor. LayoutSamples places each sample from its local metres and fills
 * a compact table of entries, LayoutExtents derives the extents and scene size from the list's
 * extremes, and BuildScene lays the ground and compass over those extents. PrepareFrame, which
 * does nothing without a device, refreshes the table when it is flagged stale, sets the camera up,
 * builds the pieces and then the indices. The setters mostly raise m_bRebuild and the staleness
 * flags, so their effect appears at the next PrepareFrame; the version counters are bumped
 * whenever the matching arrays are refilled.
 */
#include "nav/navscene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "nav/navsamplelist.h"

namespace {
constexpr float kTwoPi = 6.2831855f;
// Eleven rings for ten sides: ring 10 lands on the angle of ring 0, so the strip closes the tube.
constexpr int kTubeRings = 11;
constexpr int kTubeSides = 10;
// Eleven rings of two vertices make a 22-vertex strip, which holds 20 triangles.
constexpr int kStripTriangles = 20;

struct Turn {
    float cos, sin;
};
// The ring angles i * 2 pi / 10, once.
const std::array<Turn, kTubeRings> kRingTurns = [] {
    std::array<Turn, kTubeRings> turns{};
    for (int i = 0; i < kTubeRings; ++i) {
        const float angle = static_cast<float>(i) * kTwoPi / kTubeSides;
        turns[i] = {std::cos(angle), std::sin(angle)};
    }
    return turns;
}();

uint8_t ColourChannel(float c) {
    // NaN and anything at or below zero give 0, so a missing colour value stays dark rather than
    // wrapping.
    if (std::isnan(c) || c <= 0.0f) return 0;
    if (c >= 1.0f) return 255;
    // Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint8_t>(std::trunc(c * 255.0f + 0.5f));
}

D3DXVECTOR3 SamplePosition(const NavSample& s) { return {s.x, s.y, s.z}; }

// Cells along one axis as the buffers are sized: the whole metres of the extent over the
// raster, plus two, at most kGroundCellsPerAxis.
int64_t AxisCells(double lo, double hi, int64_t raster) {
    // Whole metres only: lo 0, hi 1050.7 and raster 100 give 1050 / 100 + 2 = 12 cells.
    const double width = std::trunc(hi - lo);
    // A negative, zero or NaN width still sizes two cells.
    if (!(width > 0)) return 2;
    // Caps before the cast so that a huge width cannot overflow int64.
    if (width >= 1e15) return kGroundCellsPerAxis;
    return std::min<int64_t>(static_cast<int64_t>(width) / raster + 2, kGroundCellsPerAxis);
}

// Cells the walk visits along one axis, as far as it matters for sizing the arrays.
int64_t WalkedCells(double lo, double hi, int64_t raster) {
    // The same extent of 1050.7 m with raster 100 walks ceil(10.507) = 11 cells; NaN or nothing
    // gives 0, and the value is capped at ten million.
    const double cells = std::ceil((hi - lo) / static_cast<double>(raster));
    if (!(cells > 0)) return 0;
    return cells > 1e7 ? 10000000 : static_cast<int64_t>(cells);
}
}  // namespace

uint32_t ColourToArgb(const NavColour& colour) {
    // Packs the clamped channels as 0xAARRGGBB.
    return static_cast<uint32_t>(ColourChannel(colour.a)) << 24 | static_cast<uint32_t>(ColourChannel(colour.r)) << 16 |
           static_cast<uint32_t>(ColourChannel(colour.g)) << 8 | ColourChannel(colour.b);
}

void Vec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) { *out = D3DXVec3CrossOf(*a, *b); }

void BuildSampleGeometry(const D3DXVECTOR3& p, const D3DXVECTOR3* predecessor, uint32_t colourP, uint32_t colourQ,
                         bool highlighted, float ground, float distance, SceneVertex* out) {
    // Without a predecessor every line collapses onto P and the tube vertices are zeroed, so the
    // piece draws nothing visible.
    const D3DXVECTOR3 q = predecessor ? *predecessor : p;
    if (!predecessor) colourQ = kNoPredecessorColour;
    // Vertices 0 and 1: the ground line from Q to P at ground height.
    out[0] = {q.x, q.y, ground, kGroundTrackColour};
    out[1] = {p.x, p.y, ground, kGroundTrackColour};
    // Vertices 2 and 3: the vertical line from the ground up to P.
    out[2] = {p.x, p.y, ground, kVerticalLineColour};
    out[3] = {p.x, p.y, p.z, kVerticalLineColour};
    // Vertices 4 and 5: the top line from P back to Q, each end in its own sample's colour.
    out[4] = {p.x, p.y, p.z, colourP};
    out[5] = {q.x, q.y, q.z, colourQ};
    if (!predecessor) {
        std::fill(out + 6, out + kSampleVertices, SceneVertex{});
        return;
    }
    const D3DXVECTOR3 d = p - q;
    // Any vector built from d this way yields, crossed with d, a vector at right angles to d,
    // which becomes the tube's radius direction.
    const D3DXVECTOR3 h{d.y, -d.z, -d.x};
    D3DXVECTOR3 across, c;
    Vec3Cross(&across, &h, &d);
    D3DXVec3Normalize(&c, &across);
    // The radius is distance / 200; BuildPiece passes the camera distance, so a distance of 2000
    // gives a tube of radius 10 m that keeps its size on screen as the zoom changes.
    c = c * (distance / 200.0f);
    // The cursor's piece is a cone from three times the radius at Q to a point at P.
    const float sp = highlighted ? 0.0f : 1.0f;
    const float sq = highlighted ? 3.0f : 1.0f;
    // The turns of c about d: c is at right angles to d, so each is c cos t + (u x c) sin t
    // with u the unit axis, as the axis rotation gives it, without a matrix per ring.
    D3DXVECTOR3 u, side;
    D3DXVec3Normalize(&u, &d);
    Vec3Cross(&side, &u, &c);
    // Vertices alternate between the ring at P and the ring at Q, in the order DrawGeometry reads
    // as a strip from vertex 6.
    for (int i = 0; i < kTubeRings; ++i) {
        const D3DXVECTOR3 o = c * kRingTurns[i].cos + side * kRingTurns[i].sin;
        const D3DXVECTOR3 a = p + o * sp;
        const D3DXVECTOR3 b = q + o * sq;
        out[6 + 2 * i] = {a.x, a.y, a.z, colourP};
        out[7 + 2 * i] = {b.x, b.y, b.z, colourQ};
    }
}

void NavSample::BuildGeometry(float ground, float distance, int32_t colourIndex, SceneVertex* out) const {
    // The zero vector is never used: without prev a null predecessor is passed.
    const D3DXVECTOR3 q = prev ? SamplePosition(*prev) : D3DXVECTOR3{};
    BuildSampleGeometry(SamplePosition(*this), prev ? &q : nullptr, ColourToArgb(normalised.GetColour(colourIndex)),
                        prev ? ColourToArgb(prev->normalised.GetColour(colourIndex)) : kNoPredecessorColour,
                        highlighted != 0, ground, distance, out);
}

// Signed shortest turn from current to target in degrees, in (-180, 180] for inputs in [0, 360):
// current 350 and target 10 give 370 - 350 = 20, and current 10 and target 350 give 340 - 360 =
// -20.
float AngleDiff(float current, float target) {
    if (target < current) target += 360.0f;
    float d = target - current;
    if (d > 180.0f) d -= 360.0f;
    return d;
}

// One wrap only: the sum must lie within 360 degrees of [0, 360).
float AngleAdd(float a, float b) {
    float s = a + b;
    if (s < 0.0f) s += 360.0f;
    if (s >= 360.0f) s -= 360.0f;
    return s;
}

// Moves current toward target; returns false and leaves it unchanged within minDiff. Up to bigDiff
// it takes the fraction d / divisor, beyond that a fixed bigStep: with minDiff 1, bigDiff 30 and
// bigStep 10, current 0 and target 90 give 10.
bool StepAngle(float& current, float target, float minDiff, float bigDiff, float bigStep, float divisor) {
    const float d = AngleDiff(current, target);
    if (std::fabs(d) <= minDiff) return false;
    if (std::fabs(d) <= bigDiff)
        current = AngleAdd(current, d / divisor);
    else
        current = AngleAdd(current, d < 0 ? -bigStep : bigStep);
    return true;
}

NavScene::NavScene() {
    D3DXMatrixIdentity(&m_World);
    D3DXMatrixIdentity(&m_View);
    D3DXMatrixIdentity(&m_Projection);
}

void NavScene::LayoutSamples(NavSampleList& list) {
    // Resets to a default-constructed scene's extents and marks everything stale, so the next
    // frame rebuilds from the empty list.
    if (list.Empty()) {
        // The extents of the last log would keep its ground and compass around the camera,
        // which has no sample to look at any more.
        const NavScene fresh;
        m_XMin = fresh.m_XMin;
        m_XMax = fresh.m_XMax;
        m_YMin = fresh.m_YMin;
        m_YMax = fresh.m_YMax;
        m_SceneSize = fresh.m_SceneSize;
        m_Samples.clear();
        m_Geometry.clear();
        m_bTableStale = true;
        m_bRebuild = true;
        BuildScene();
        return;
    }
    // The frame's table of samples is taken on the same walk, so that drawing never has to
    // visit the records (each many kilobytes) again.
    const bool table = m_bHasDevice;
    // Without a device the positions are still written into the samples, and the table stays stale
    // for SyncSamples to refill later.
    if (table) {
        m_Samples.clear();
        m_Samples.reserve(list.Size());
    }
    // Samples before the first fix stand at the reference sample, those without a fix where
    // the last fix was.
    const NavSample* last = list.NavFirstFixSample();
    bool previousFix = false;
    for (NavSample* s = list.NavSampleHead(); s; s = s->next) {
        const bool fix = s->HasGpsFix();
        if (fix) last = s;
        const double* v = last ? last->Values().value : s->Values().value;
        // East is negated for x, which is why LayoutExtents swaps east's minimum and maximum.
        s->x = static_cast<float>(-v[kNavEast]);
        s->y = static_cast<float>(v[kNavNorth]);
        s->z = static_cast<float>(v[kNavGpsAltitude]);
        if (table) m_Samples.push_back(TableEntry(list, *s, fix, previousFix));
        previousFix = fix;
    }
    if (table) m_bTableStale = m_bColoursStale = false;
    LayoutExtents(list.NavMinValues().value, list.NavMaxValues().value);
}

void NavScene::LayoutExtents(const double* minValues, const double* maxValues) {
    // x is minus east, so the largest east gives the smallest x.
    m_XMin = -maxValues[kNavEast];
    m_XMax = -minValues[kNavEast];
    m_YMin = minValues[kNavNorth];
    m_YMax = maxValues[kNavNorth];
    // Each axis spans at least 10 m, so a single point or a straight north-south track still gets
    // an area.
    if (m_XMin + 10 >= m_XMax) m_XMax = m_XMin + 10;
    if (m_YMin + 10 >= m_YMax) m_YMax = m_YMin + 10;
    // Then a margin of a twentieth of the span goes on each side: east 0..4 gives x -4..0, widened
    // to -4..6, then padded by 0.5 to -4.5..6.5.
    const float dx = static_cast<float>((m_XMax - m_XMin) / 20);
    const float dy = static_cast<float>((m_YMax - m_YMin) / 20);
    m_XMin -= dx;
    m_XMax += dx;
    m_YMin -= dy;
    m_YMax += dy;
    // Maxima, not widths: the reference sample at 0, 0 lies inside the extents.
    const double widest = std::max(m_XMax, m_YMax);
    m_SceneSize = static_cast<float>(m_ZMax >= widest ? m_ZMax : widest);

    m_bRebuild = true;
    BuildScene();
}

void NavScene::BuildScene() {
    if (!m_bHasDevice) return;
    for (auto& ground : m_Ground) ground.clear();
    m_GroundTriangles[0] = m_GroundTriangles[1] = 0;
    ++m_GroundVersion;

    // A raster below 1 m counts as 1 m, which keeps the divisions and steps below from reaching
    // zero.
    const int64_t raster = std::max<int32_t>(m_RasterSize, 1);
    const int64_t nx = AxisCells(m_XMin, m_XMax, raster);
    const int64_t ny = AxisCells(m_YMin, m_YMax, raster);
    // Triangles each colour's buffer may hold: the sized cell count, clamped to 1 ..
    // kGroundBufferCap.
    const int32_t capacity = static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(nx * ny, kGroundBufferCap)));

    // Sized to the cells the walk makes, so that a small scene does not hold the cap.
    const int64_t walked = std::min<int64_t>(WalkedCells(m_XMin, m_XMax, raster) * WalkedCells(m_YMin, m_YMax, raster),
                                             kGroundTriangleCap / 2 + 1);
    for (auto& ground : m_Ground)
        ground.reserve(static_cast<size_t>(std::min<int64_t>(capacity, 2 * (walked / 2 + 1)) * 3));

    const uint32_t colour[2] = {m_Colours.groundA, m_Colours.groundB};
    const float z = static_cast<float>(m_ZMin);
    // Columns and rows are counted as integers: a float position stepped by the raster stops
    // growing far from the origin, and a walk past the cap would only visit empty cells.
    bool stop = false;
    for (int64_t col = 0; !stop; ++col) {
        const double xd = m_XMin + static_cast<double>(col) * raster;
        if (!(xd < m_XMax)) break;
        const float x = static_cast<float>(xd);
        // The last column and row are clipped to the extents, so the ground ends exactly at m_XMax
        // and m_YMax.
        const float x2 = static_cast<float>(std::min(static_cast<double>(x) + raster, m_XMax));
        for (int64_t row = 0;; ++row) {
            const double yd = m_YMin + static_cast<double>(row) * raster;
            if (!(yd < m_YMax)) break;
            const float y = static_cast<float>(yd);
            const float y2 = static_cast<float>(std::min(static_cast<double>(y) + raster, m_YMax));
            // Chequerboard: cells whose column plus row is even go to buffer 1, odd ones to buffer
            // 0.
            const int k = ((col + row) & 1) ? 0 : 1;
            std::vector<SceneVertex>& out = m_Ground[k];
            // A full buffer skips its triangles but the walk goes on, since the other colour may
            // still have room.
            if (m_GroundTriangles[k] < capacity) {
                out.push_back({x, y, z, colour[k]});
                out.push_back({x2, y, z, colour[k]});
                out.push_back({x, y2, z, colour[k]});
                ++m_GroundTriangles[k];
            }
            if (m_GroundTriangles[k] < capacity) {
                out.push_back({x2, y2, z, colour[k]});
                out.push_back({x, y2, z, colour[k]});
                out.push_back({x2, y, z, colour[k]});
                ++m_GroundTriangles[k];
            }
            // Stops the whole walk once the total passes kGroundTriangleCap or both buffers are
            // full.
            if (m_GroundTriangles[0] + m_GroundTriangles[1] > kGroundTriangleCap ||
                (m_GroundTriangles[0] >= capacity && m_GroundTriangles[1] >= capacity)) {
                stop = true;
                break;
            }
        }
    }

    m_Compass.assign(kCompassVertices, SceneVertex{});
    // The compass lies 0.01 m above the ground plane rather than in it.
    const float zc = static_cast<float>(m_ZMin + 0.01);
    const float cx = static_cast<float>((m_XMin + m_XMax) / 2);
    const float cy = static_cast<float>((m_YMin + m_YMax) / 2);
    // Spikes are sized from the shorter side so they stay inside the ground.
    const float l = static_cast<float>(std::min(std::fabs(m_XMax - m_XMin), std::fabs(m_YMax - m_YMin)));
    // Straight spikes are r1 long, diagonal ones half that, each with a base half-width of 0.05
    // r1.
    const float r1 = 0.3f * l, r2 = r1 / 2, r3 = 0.05f * r1;
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, cx, cy, zc);
    for (int k = 0; k < 8; ++k) {
        D3DXMATRIX turn, place;
        // Spike k is turned k * 45 degrees about z, then moved to the ground's centre.
        D3DXMatrixRotationZ(&turn, static_cast<float>(k) * kTwoPi / 8);
        D3DXMatrixMultiply(&place, &turn, &move);
        const D3DXVECTOR3 corners[3] = {{-r3, 0, 0}, {r3, 0, 0}, {0, (k % 2 == 0) ? r1 : r2, 0}};
        // The spike pointing north stands out.
        const uint32_t c = k == 0 ? m_Colours.compassB : m_Colours.compassA;
        for (int i = 0; i < 3; ++i) {
            D3DXVECTOR3 v;
            D3DXVec3TransformCoord(&v, &corners[i], &place);
            m_Compass[3 * k + i] = {v.x, v.y, v.z, c};
        }
    }
}

// Index of the table entry whose sequence is nearest, relying on the entries ascending by sequence
// as the list does; -1 only for an empty table, and sequences outside the table clamp to its first
// or last entry.
ptrdiff_t NavScene::FindEntry(int64_t sequence) const {
    if (m_Samples.empty()) return -1;
    const auto it = std::lower_bound(m_Samples.begin(), m_Samples.end(), sequence,
                                     [](const SceneSample& s, int64_t seq) { return s.sequence < seq; });
    if (it == m_Samples.end()) return static_cast<ptrdiff_t>(m_Samples.size()) - 1;
    if (it == m_Samples.begin()) return 0;
    // On a tie the earlier sample wins.
    const auto before = it - 1;
    // Entries 10 and 14 with sequence 12 differ by 2 from each, so the entry with 10 is chosen.
    return (sequence - static_cast<int64_t>(before->sequence) <= static_cast<int64_t>(it->sequence) - sequence)
               ? before - m_Samples.begin()
               : it - m_Samples.begin();
}

void NavScene::SetupCamera() {
    D3DXMatrixIdentity(&m_World);
    D3DXVECTOR3 target{0, 0, 0};
    const ptrdiff_t cursor = FindEntry(m_CursorSample);
    // Without a cursor entry the camera looks at the origin, the reference sample.
    if (cursor >= 0) target = m_Samples[static_cast<size_t>(cursor)].position;
    if (m_bLockView) {
        // The default heading, straight north, gives 90 degrees.
        float dx = 0, dy = 1;
        if (cursor >= 0 && static_cast<size_t>(cursor) + 1 < m_Samples.size()) {
            const D3DXVECTOR3& next = m_Samples[static_cast<size_t>(cursor) + 1].position;
            dx = next.x - target.x;
            dy = next.y - target.y;
        }
        // With the lock the target heading follows the step from the cursor to the next sample;
        // this only sets m_TargetHeading, while the rotation below uses m_Heading.
        m_TargetHeading = static_cast<float>(std::atan2(dy, dx) * 180.0 / std::numbers::pi);
    } else {
        m_TargetHeading = 0;
    }

    constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
    D3DXMATRIX tilt, turn, both;
    // A view angle of 90 puts the eye straight above the target; smaller angles tilt it toward the
    // ground.
    D3DXMatrixRotationX(&tilt, (90.0f - m_ViewAngle) * kDegree);
    D3DXMatrixRotationZ(&turn, (m_Rotation + m_Heading) * kDegree);
    D3DXMatrixMultiply(&both, &tilt, &turn);
    const D3DXVECTOR3 up{0, 0, 1};
    D3DXVECTOR3 direction;
    D3DXVec3TransformCoord(&direction, &up, &both);
    D3DXVec3Normalize(&direction, &direction);

    // Every 40 zoom steps change the distance fourfold: zoom 200 gives SceneSize / 400, zoom 160
    // gives SceneSize / 100.
    m_CameraDistance = static_cast<float>(std::pow(4.0, (200 - m_Zoom) / 40.0) * m_SceneSize / 400);
    const D3DXVECTOR3 eye = target + direction * m_CameraDistance;
    D3DXMatrixLookAtLH(&m_View, &eye, &target, &up);
    // A 45 degree square view from 1 m to 800 km.
    D3DXMatrixPerspectiveFovLH(&m_Projection, 0.7853982f, 1.0f, 1.0f, 800000.0f);
}

SceneSample NavScene::TableEntry(const NavSampleList& list, const NavSample& s, bool fix, bool previousFix) {
    uint8_t flags = 0;
    if (s.prev) flags |= kScenePredecessor;
    // An entry is part of the track only when both it and the sample before have a GPS fix.
    if (s.prev && fix && previousFix) flags |= kSceneTrack;
    // SampleColour may first settle the list's stale normalised values of the colouring value.
    return {s.sequence, SamplePosition(s), ColourToArgb(list.SampleColour(s)), flags};
}

void NavScene::SyncSamples(const NavSampleList& list) {
    // A full refill takes the positions as the last layout wrote them into the samples.
    if (m_bTableStale) {
        m_Samples.clear();
        m_Samples.reserve(list.Size());
        bool previousFix = false;
        for (const NavSample* s = list.NavSampleHead(); s; s = s->next) {
            const bool fix = s->HasGpsFix();
            m_Samples.push_back(TableEntry(list, *s, fix, previousFix));
            previousFix = fix;
        }
    } else if (m_bColoursStale) {
        // Only the colours change; entries and samples are paired by order, stopping at whichever
        // ends first.
        size_t i = 0;
        for (const NavSample* s = list.NavSampleHead(); s && i < m_Samples.size(); s = s->next)
            m_Samples[i++].colour = ColourToArgb(list.SampleColour(*s));
    }
    m_bTableStale = m_bColoursStale = false;
    m_Geometry.resize(m_Samples.size() * kSampleVertices);
}

void NavScene::MarkDirty(size_t entry) {
    // The dirty range is half-open and empty while first is not below end; otherwise it only grows
    // to take the entry in.
    if (m_DirtyFirst >= m_DirtyEnd) {
        m_DirtyFirst = entry;
        m_DirtyEnd = entry + 1;
    } else {
        m_DirtyFirst = std::min(m_DirtyFirst, entry);
        m_DirtyEnd = std::max(m_DirtyEnd, entry + 1);
    }
}

void NavScene::BuildPiece(size_t entry) {
    const SceneSample& s = m_Samples[entry];
    // The entry before stands for the sample's predecessor, as the table follows the list's order.
    const bool hasPredecessor = (s.flags & kScenePredecessor) && entry > 0;
    const SceneSample* q = hasPredecessor ? &m_Samples[entry - 1] : nullptr;
    // The cursor flag makes the piece a cone; m_CameraDistance must already be set, which
    // PrepareFrame does before building.
    BuildSampleGeometry(s.position, q ? &q->position : nullptr, s.colour, q ? q->colour : kNoPredecessorColour,
                        (s.flags & kSceneCursor) != 0, static_cast<float>(m_ZMin), m_CameraDistance,
                        &m_Geometry[entry * kSampleVertices]);
    MarkDirty(entry);
}

void NavScene::PrepareFrame(const NavSampleList* list) {
    if (!m_bHasDevice) return;
    const bool rebuild = m_bRebuild;
    // The camera goes before the pieces, whose tube radius depends on its distance.
    if (rebuild && list) SyncSamples(*list);
    if (rebuild) m_Geometry.resize(m_Samples.size() * kSampleVertices);
    SetupCamera();

    // In track view the pieces of samples off the track are neither built nor indexed.
    const bool trackOnly = m_ViewMode == kTrackViewMode;
    if (rebuild || m_BuiltCursor != m_CursorSample) {
        for (size_t i = 0; i < m_Samples.size(); ++i) {
            SceneSample& s = m_Samples[i];
            if (trackOnly && !(s.flags & kSceneTrack)) continue;
            const bool cursor = static_cast<int64_t>(s.sequence) == m_CursorSample;
            // Without a rebuild only the entries whose cursor flag changes, the old and the new
            // cursor, are rebuilt.
            if (!rebuild && cursor == ((s.flags & kSceneCursor) != 0)) continue;
            s.flags = static_cast<uint8_t>(cursor ? (s.flags | kSceneCursor) : (s.flags & ~kSceneCursor));
            BuildPiece(i);
        }
        // Only a full rebuild bumps the version; a cursor move is reported through the dirty
        // range.
        if (rebuild) ++m_GeometryVersion;
        m_BuiltCursor = m_CursorSample;
    }

    const IndexKey key{m_bDrawTopLine, m_bDrawVerticalLine, m_bDrawGroundLine, m_CursorSample, m_HighlightRange};
    // Indices are redone only when a rebuild, an invalid set or a change of line options, cursor
    // or highlight range calls for them.
    if (rebuild || !m_bIndicesValid || !(key == m_IndexKey)) {
        m_IndexKey = key;
        BuildIndices();
    }
    m_bRebuild = false;
}

void NavScene::BuildIndices() {
    m_LineIndices.clear();
    m_TriangleIndices.clear();
    m_LineIndices.reserve(m_Samples.size() * 6);
    const bool trackOnly = m_ViewMode == kTrackViewMode;
    // The bounds are exclusive: cursor 100 with range 3 highlights sequences 98 to 102.
    const int64_t lowest = static_cast<int64_t>(m_CursorSample) - m_HighlightRange;
    const int64_t highest = static_cast<int64_t>(m_CursorSample) + m_HighlightRange;
    for (size_t i = 0; i < m_Samples.size(); ++i) {
        const SceneSample& s = m_Samples[i];
        if (trackOnly && !(s.flags & kSceneTrack)) continue;
        const int64_t seq = s.sequence;
        // Vertical lines go only at every fifth sequence number.
        DrawGeometry(i, m_bDrawGroundLine, m_bDrawVerticalLine && seq % 5 == 0, m_bDrawTopLine,
                     seq > lowest && seq < highest);
    }
    m_bIndicesValid = true;
    ++m_IndexVersion;
}

void NavScene::DrawGeometry(size_t entry, bool ground, bool vertical, bool path, bool highlighted) {
    const bool hasPredecessor = (m_Samples[entry].flags & kScenePredecessor) != 0;
    const uint32_t base = static_cast<uint32_t>(entry * kSampleVertices);
    // The ground line needs a predecessor; the vertical line does not.
    if (ground && hasPredecessor) m_LineIndices.insert(m_LineIndices.end(), {base, base + 1});
    if (vertical) m_LineIndices.insert(m_LineIndices.end(), {base + 2, base + 3});
    if (!path || !hasPredecessor) return;
    if (!highlighted) {
        m_LineIndices.insert(m_LineIndices.end(), {base + 4, base + 5});
        return;
    }
    // The tube's triangle strip from vertex 6, as a list.
    for (uint32_t k = 0; k < kStripTriangles; ++k) {
        const uint32_t a = base + 6 + k;
        // Odd triangles swap their first two vertices so that the whole strip keeps one winding.
        if (k % 2 == 0)
            m_TriangleIndices.insert(m_TriangleIndices.end(), {a, a + 1, a + 2});
        else
            m_TriangleIndices.insert(m_TriangleIndices.end(), {a + 1, a, a + 2});
    }
}

void NavScene::SetZoom(int zoom) {
    m_Zoom = zoom;
    // The camera distance, and with it the tube radius, follows the zoom, so every piece is
    // rebuilt.
    m_bRebuild = true;
}

// No rebuild flag: PrepareFrame sees the change through its index key.
void NavScene::SetLines(bool top, bool vertical, bool ground, int highlightRange) {
    m_bDrawTopLine = top;
    m_bDrawVerticalLine = vertical;
    m_bDrawGroundLine = ground;
    m_HighlightRange = highlightRange;
}

void NavScene::SetRasterSize(int metres) {
    m_RasterSize = metres;
    // The ground is redone at once; without a device BuildScene leaves it as it is.
    BuildScene();
}

void NavScene::SetCursorSample(int32_t n) {
    // -1 keeps the current cursor but still forces a rebuild and a table refill.
    if (n != -1) m_CursorSample = n;
    m_bRebuild = true;
    m_bTableStale = true;
}

// Only the table's colours are refreshed, unless the table is already stale.
void NavScene::SetColoursChanged() {
    m_bRebuild = true;
    m_bColoursStale = true;
}
