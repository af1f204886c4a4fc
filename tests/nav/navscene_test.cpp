#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "nav/navsamplelist.h"
#include "nav/navscene.h"

namespace {

constexpr double kMetresPerDegree = 111120.0;

// A sample at east/north metres from latitude and longitude 0 (where a degree of longitude
// is as long as one of latitude), or one without a fix.
NavSample* AddAt(NavSampleList& list, double east, double north, double altitude, bool fix = true) {
    auto s = std::make_unique<NavSample>();
    if (fix) {
        s->SetPosition(east / kMetresPerDegree, north / kMetresPerDegree, s->altitude());
        s->SetValue(kNavGpsAltitude, altitude);
    }
    return list.AppendToList(std::move(s));
}

// A straight flight north-east, one sample each 10 m, climbing 1 m a sample.
void AddStraightFlight(NavSampleList& list, int count) {
    for (int i = 0; i < count; ++i) AddAt(list, 10.0 * i, 10.0 * i, 100.0 + i);
    list.RecalcExtents();
}

NavScene LaidOut(NavSampleList& list) {
    NavScene scene;
    scene.LayoutSamples(list);
    return scene;
}

// The sample entries whose path is drawn as triangles (highlighted).
std::vector<size_t> TubeEntries(const NavScene& scene) {
    std::vector<size_t> entries;
    for (size_t k = 0; k < scene.m_TriangleIndices.size(); k += 60)
        entries.push_back(scene.m_TriangleIndices[k] / kSampleVertices);
    return entries;
}

TEST(NavScene, CameraDistanceFollowsTheZoom) {
    NavScene scene;
    scene.m_SceneSize = 1000;
    for (const auto& [zoom, distance] : {std::pair{200, 2.5f}, {100, 80.0f}, {0, 2560.0f}}) {
        scene.m_Zoom = zoom;
        scene.SetupCamera();
        EXPECT_NEAR(scene.m_CameraDistance, distance, distance * 1e-5f) << "zoom " << zoom;
    }
}

TEST(NavScene, CameraLooksAtTheTargetFromTheViewAngleAndRotation) {
    constexpr double kDegree = std::numbers::pi / 180;
    NavScene scene;
    scene.m_bLockView = false;
    for (const auto& [viewAngle, rotation, heading] :
         {std::tuple{45.0f, 0.0f, 0.0f}, {30.0f, 90.0f, 0.0f}, {80.0f, 200.0f, 45.0f}, {1.0f, 359.0f, 10.0f}}) {
        scene.m_ViewAngle = viewAngle;
        scene.m_Rotation = rotation;
        scene.m_Heading = heading;
        scene.SetupCamera();
        // With the target at the origin the view matrix's last row holds -(axes . eye); the
        // camera's direction is the negated forward axis (the third column).
        const double v = viewAngle * kDegree, b = (rotation + heading) * kDegree;
        const D3DXMATRIX& m = scene.m_View;
        EXPECT_NEAR(-m(0, 2), std::cos(v) * std::sin(b), 1e-5) << viewAngle << " " << rotation;
        EXPECT_NEAR(-m(1, 2), -std::cos(v) * std::cos(b), 1e-5) << viewAngle << " " << rotation;
        EXPECT_NEAR(-m(2, 2), std::sin(v), 1e-5) << viewAngle << " " << rotation;
        EXPECT_NEAR(m(3, 2), scene.m_CameraDistance, 1e-3) << viewAngle << " " << rotation;
    }
}

TEST(NavScene, HeadingTurnsTheShortWayInTicks) {
    float heading = 10;
    std::vector<float> ticks;
    while (StepAngle(heading, 210)) {
        ticks.push_back(heading);
        ASSERT_LT(ticks.size(), 200u);
    }
    // -160 degrees away: 5 degrees a tick down through 0 until 90 remain, then a twentieth
    // of what remains, until within 2 degrees.
    ASSERT_EQ(ticks.size(), 14u + 75u);
    EXPECT_FLOAT_EQ(ticks[0], 5);
    EXPECT_FLOAT_EQ(ticks[1], 0);
    EXPECT_FLOAT_EQ(ticks[2], 355);
    EXPECT_FLOAT_EQ(ticks[13], 300);
    EXPECT_NEAR(ticks[14], 300 - 90.0f / 20, 1e-4);
    EXPECT_LE(std::fabs(AngleDiff(heading, 210)), 2.0f);
    EXPECT_GT(std::fabs(AngleDiff(ticks[ticks.size() - 2], 210)), 2.0f);

    EXPECT_FLOAT_EQ(AngleDiff(350, 10), 20);
    EXPECT_FLOAT_EQ(AngleDiff(10, 190), 180);
    EXPECT_FLOAT_EQ(AngleAdd(358, 5), 3);
    EXPECT_FLOAT_EQ(AngleAdd(2, -5), 357);
}

TEST(NavScene, TargetHeadingFollowsTheFlight) {
    NavSampleList list;
    AddAt(list, 0, 0, 100);
    AddAt(list, 0, 10, 100);   // north
    AddAt(list, -10, 10, 100);  // then west: x grows
    list.RecalcExtents();
    NavScene scene = LaidOut(list);
    for (const auto& [cursor, heading] : {std::pair{0, 90.0f}, {1, 0.0f}, {2, 90.0f}, {7, 90.0f}}) {
        scene.SelectSample(cursor);
        scene.PrepareFrame(&list);
        EXPECT_NEAR(scene.m_TargetHeading, heading, 1e-4) << "cursor " << cursor;
    }
    scene.m_bLockView = false;
    scene.PrepareFrame(&list);
    EXPECT_EQ(scene.m_TargetHeading, 0);
}

TEST(NavScene, PositionsAndDistanceFromTheReferenceSample) {
    NavSampleList list;
    AddAt(list, 0, 0, 0, false);  // before the first fix: at the reference sample
    AddAt(list, 0, 0, 100);
    NavSample* s = AddAt(list, 40, 30, 120);
    NavSample* lost = AddAt(list, 0, 0, 0, false);  // where the last fix was
    list.RecalcExtents();
    LaidOut(list);
    EXPECT_NEAR(s->x, -40, 1e-3);
    EXPECT_NEAR(s->y, 30, 1e-3);
    EXPECT_EQ(s->z, 120);
    EXPECT_NEAR(s->value(kNavDistance), std::sqrt(40.0 * 40 + 30 * 30 + 20 * 20), 1e-3);
    EXPECT_EQ(list.NavSampleHead()->x, 0);
    EXPECT_EQ(list.NavSampleHead()->z, 100);
    EXPECT_EQ(lost->x, s->x);
    EXPECT_EQ(lost->z, s->z);
}

TEST(NavScene, ExtentsHaveAMinimumSizeAndMargins) {
    std::vector<double> low(kNavValueCount, 0.0), high(kNavValueCount, 0.0);
    low[kNavNorth] = -5, high[kNavNorth] = 3;
    low[kNavEast] = 0, high[kNavEast] = 2;
    NavScene scene;
    scene.LayoutExtents(low.data(), high.data());
    EXPECT_DOUBLE_EQ(scene.m_XMin, -2.5);
    EXPECT_DOUBLE_EQ(scene.m_XMax, 8.5);
    EXPECT_DOUBLE_EQ(scene.m_YMin, -5.5);
    EXPECT_DOUBLE_EQ(scene.m_YMax, 5.5);
    EXPECT_EQ(scene.m_SceneSize, 100);
    EXPECT_TRUE(scene.m_bRebuild);

    high[kNavNorth] = 1000;
    scene.LayoutExtents(low.data(), high.data());
    EXPECT_FLOAT_EQ(scene.m_SceneSize, static_cast<float>(1000 + 1005 / 20.0));
}

TEST(NavScene, GroundCellsAlternateFromTheMinimumCorner) {
    NavScene scene;
    scene.m_XMin = 0, scene.m_XMax = 250, scene.m_YMin = 0, scene.m_YMax = 120;
    scene.m_Colours = {0xFFAA0000, 0xFF00BB00, 0xFF0000CC, 0xFFDDDDDD};
    scene.BuildScene();
    // 3 x 2 cells, the last column 50 m and the last row 20 m wide.
    EXPECT_EQ(scene.m_GroundTriangles[0], 6);
    EXPECT_EQ(scene.m_GroundTriangles[1], 6);
    const std::vector<SceneVertex>& b = scene.m_Ground[1];
    ASSERT_EQ(b.size(), 18u);
    EXPECT_EQ(b[0].x, 0);
    EXPECT_EQ(b[0].y, 0);
    EXPECT_EQ(b[0].colour, 0xFF00BB00u);
    EXPECT_EQ(scene.m_Ground[0][0].colour, 0xFFAA0000u);
    float maxX = 0, maxY = 0;
    for (const auto& ground : scene.m_Ground)
        for (const SceneVertex& v : ground) {
            maxX = std::max(maxX, v.x), maxY = std::max(maxY, v.y);
            EXPECT_EQ(v.z, 0);
        }
    EXPECT_EQ(maxX, 250);
    EXPECT_EQ(maxY, 120);
    // The cell of column 2, row 1 (odd: colour A) runs from 200 to 250 and 100 to 120.
    const SceneVertex* last = &scene.m_Ground[0][12];
    EXPECT_EQ(last[0].x, 200);
    EXPECT_EQ(last[0].y, 100);
    EXPECT_EQ(last[1].x, 250);
    EXPECT_EQ(last[2].y, 120);
}

TEST(NavScene, GroundStopsAtItsCaps) {
    struct Case {
        const char* what;
        double xMin, xMax, yMax;
        int raster;
        int32_t total, perBuffer;  // triangles made, and made in each buffer (-1: any)
    };
    const Case cases[] = {
        // Both colours together stop just past 500000 triangles.
        {"total cap", 0, 2000, 2000, 1, 500002, -1},
        // 10000 x 4 cells size each buffer for 40000 triangles; 60000 cells would need more.
        {"buffer cap", 0, 60000, 2, 1, 80000, 40000},
        // A 1-m raster 17,000 km out: a float stepped by 1 m stands still there.
        {"far out", 1.7e7, 1.7e7 + 100, 10, 1, 2000, 1000},
        // 10^12 cells: the walk ends at the cap.
        {"one bad fix", -5e5, 5e5, 1e6, 1, 500002, -1},
    };
    for (const Case& c : cases) {
        NavScene scene;
        scene.m_XMin = c.xMin, scene.m_XMax = c.xMax, scene.m_YMin = 0, scene.m_YMax = c.yMax;
        scene.m_RasterSize = c.raster;
        scene.BuildScene();
        EXPECT_EQ(scene.m_GroundTriangles[0] + scene.m_GroundTriangles[1], c.total) << c.what;
        for (int k = 0; k < 2; ++k) {
            if (c.perBuffer >= 0) {
                EXPECT_EQ(scene.m_GroundTriangles[k], c.perBuffer) << c.what;
            }
            EXPECT_EQ(scene.m_Ground[k].size(), 3u * scene.m_GroundTriangles[k]) << c.what;
        }
    }
}

TEST(NavScene, CompassPointsNorthWithItsOwnColour) {
    NavScene scene;
    scene.m_XMin = -100, scene.m_XMax = 100, scene.m_YMin = 0, scene.m_YMax = 400, scene.m_ZMin = 5;
    scene.m_Colours = {1, 2, 0xFFFF0000, 0xFFFFFFFF};
    scene.BuildScene();
    ASSERT_EQ(scene.m_Compass.size(), 24u);
    // L = 200: the long spikes 60 m, the short ones 30 m, 3 m wide at the centre (0, 200).
    const SceneVertex& tip = scene.m_Compass[2];
    EXPECT_NEAR(tip.x, 0, 1e-3);
    EXPECT_NEAR(tip.y, 260, 1e-3);
    EXPECT_NEAR(tip.z, 5.01, 1e-5);
    EXPECT_NEAR(scene.m_Compass[0].x, -3, 1e-3);
    EXPECT_NEAR(scene.m_Compass[0].y, 200, 1e-3);
    const SceneVertex& shortTip = scene.m_Compass[5];  // a quarter turn on: one of the short ones
    EXPECT_NEAR(std::hypot(shortTip.x, shortTip.y - 200), 30, 1e-3);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(scene.m_Compass[i].colour, i < 3 ? 0xFFFFFFFFu : 0xFFFF0000u) << i;
}

TEST(NavScene, SampleGeometryTubeAndCone) {
    const D3DXVECTOR3 p{10, 20, 30}, q{10, 0, 30};
    SceneVertex v[kSampleVertices];
    BuildSampleGeometry(p, &q, 0xFFFF0000, 0xFF00FF00, false, 5, 400, v);
    const SceneVertex expected[6] = {{10, 0, 5, kGroundTrackColour},  {10, 20, 5, kGroundTrackColour},
                                     {10, 20, 5, kVerticalLineColour}, {10, 20, 30, kVerticalLineColour},
                                     {10, 20, 30, 0xFFFF0000},         {10, 0, 30, 0xFF00FF00}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, expected[i].x) << i;
        EXPECT_EQ(v[i].y, expected[i].y) << i;
        EXPECT_EQ(v[i].z, expected[i].z) << i;
        EXPECT_EQ(v[i].colour, expected[i].colour) << i;
    }
    // A ten-sided tube of radius D / 200 around the segment; ring 10 closes on ring 0.
    for (int i = 0; i <= 10; ++i) {
        const SceneVertex& a = v[6 + 2 * i];
        const SceneVertex& b = v[7 + 2 * i];
        EXPECT_NEAR(std::hypot(a.x - 10, a.z - 30), 2, 1e-4) << i;
        EXPECT_EQ(a.y, 20);
        EXPECT_EQ(b.y, 0);
        EXPECT_NEAR(a.x, b.x, 1e-5);
        EXPECT_EQ(a.colour, 0xFFFF0000u);
        EXPECT_EQ(b.colour, 0xFF00FF00u);
    }
    EXPECT_NEAR(v[26].x, v[6].x, 1e-4);
    EXPECT_NEAR(v[26].z, v[6].z, 1e-4);

    // The cursor's cone: every vertex at P meets there, the ring at Q is three times as wide.
    BuildSampleGeometry(p, &q, 0xFFFF0000, 0xFF00FF00, true, 5, 400, v);
    for (int i = 0; i <= 10; ++i) {
        EXPECT_NEAR(v[6 + 2 * i].x, 10, 1e-5);
        EXPECT_NEAR(v[6 + 2 * i].z, 30, 1e-5);
        EXPECT_NEAR(std::hypot(v[7 + 2 * i].x - 10, v[7 + 2 * i].z - 30), 6, 1e-4) << i;
    }

    // The same place as the predecessor: a tube of no width.
    BuildSampleGeometry(p, &p, 0xFFFF0000, 0xFF00FF00, false, 5, 400, v);
    for (int i = 6; i < kSampleVertices; ++i) {
        EXPECT_EQ(v[i].x, 10);
        EXPECT_EQ(v[i].y, 20);
        EXPECT_EQ(v[i].z, 30);
    }

    // No predecessor: the segment ends at P itself, in black.
    BuildSampleGeometry(p, nullptr, 0xFFFF0000, 0xFF00FF00, false, 5, 400, v);
    EXPECT_EQ(v[0].y, 20);
    EXPECT_EQ(v[5].y, 20);
    EXPECT_EQ(v[5].colour, kNoPredecessorColour);
}

TEST(NavScene, ColoursConvertChannelByChannel) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ColourToArgb({1, 0, 0, 1}), 0xFFFF0000u);
    EXPECT_EQ(ColourToArgb({0, 1, 0, 1}), 0xFF00FF00u);
    EXPECT_EQ(ColourToArgb({0.5f, 2, -1, 1}), 0xFF80FF00u);
    EXPECT_EQ(ColourToArgb({nan, nan, 0, 1}), 0xFF000000u);

    // A sample at the list's maximum of the colouring value ends in red, at its minimum green.
    NavSampleList list;
    AddAt(list, 0, 0, 100);
    AddAt(list, 0, 50, 120);
    list.RecalcExtents();
    list.SetColourValueIndex(kNavGpsAltitude);
    SceneVertex v[kSampleVertices];
    NavSample* top = list.NavSampleTail();
    top->BuildGeometry(0, 100, list.NavColourValueIndex(), v);
    EXPECT_EQ(v[4].colour, 0xFFFF0000u);
    EXPECT_EQ(v[5].colour, 0xFF00FF00u);
}

TEST(NavScene, HighlightedStretchAroundTheCursor) {
    NavSampleList list;
    AddStraightFlight(list, 20);
    NavScene scene = LaidOut(list);
    scene.SelectSample(10);
    struct Case {
        int range;
        std::vector<size_t> tubes;
    };
    const Case cases[] = {
        {-1, {}}, {0, {}}, {1, {10}}, {5, {6, 7, 8, 9, 10, 11, 12, 13, 14}}, {604800, {}}};
    for (const Case& c : cases) {
        scene.SetLines(true, true, true, c.range);
        scene.PrepareFrame(&list);
        std::vector<size_t> tubes = c.tubes;
        if (c.range == 604800)
            for (size_t i = 1; i < 20; ++i) tubes.push_back(i);  // all but the head, which has no predecessor
        EXPECT_EQ(TubeEntries(scene), tubes) << "range " << c.range;
    }
}

TEST(NavScene, FrameDrawsWhatTheLinesAndTrackModeSay) {
    NavSampleList list;
    AddStraightFlight(list, 12);
    AddAt(list, 0, 0, 0, false);  // the 13th has no fix: not drawn, nor its successor
    AddAt(list, 200, 200, 100);
    list.RecalcExtents();
    NavScene scene = LaidOut(list);
    scene.SelectSample(3);
    scene.SetLines(true, true, true, -1);
    scene.PrepareFrame(&list);
    EXPECT_EQ(scene.m_Samples.size(), 14u);
    EXPECT_EQ(scene.m_Geometry.size(), 14u * kSampleVertices);
    // Samples 1..11: ground and path lines; vertical lines at 5 and 10.
    EXPECT_EQ(scene.m_LineIndices.size(), 11u * 4 + 2 * 2);
    EXPECT_TRUE(scene.m_TriangleIndices.empty());
    for (uint32_t index : scene.m_LineIndices) EXPECT_LT(index / kSampleVertices, 12u);

    scene.SetLines(false, false, true, -1);
    scene.PrepareFrame(&list);
    EXPECT_EQ(scene.m_LineIndices.size(), 11u * 2);

    // The cursor's piece becomes a cone when the cursor moves to it, without a rebuild.
    const uint64_t version = scene.m_GeometryVersion;
    scene.m_DirtyFirst = scene.m_DirtyEnd = 0;  // as the renderer leaves it
    scene.SelectSample(5);
    scene.PrepareFrame(&list);
    EXPECT_EQ(scene.m_GeometryVersion, version);
    EXPECT_EQ(scene.m_DirtyFirst, 3u);
    EXPECT_EQ(scene.m_DirtyEnd, 6u);
    const SceneVertex* cone = &scene.m_Geometry[5 * kSampleVertices];
    EXPECT_EQ(cone[6].x, cone[4].x);
    EXPECT_EQ(cone[8].y, cone[4].y);

    // Another colouring value reaches the pieces at the next frame.
    const uint32_t before = scene.m_Geometry[11 * kSampleVertices + 4].colour;
    list.SetColourValueIndex(kNavNorth);
    list.FindSample(11, false)->normalised.Set(kNavNorth, 0.0f);
    scene.SetColoursChanged();
    scene.PrepareFrame(&list);
    EXPECT_NE(scene.m_Geometry[11 * kSampleVertices + 4].colour, before);
    EXPECT_EQ(scene.m_Geometry[11 * kSampleVertices + 4].colour, 0xFF00FF00u);

    // Cleared samples: nothing is drawn at the next frame, and once laid out the scene is
    // the one of a fresh start (no ground or compass of the last log around the camera).
    list.ClearSamples();
    scene.SetCursorSample(0);
    scene.PrepareFrame(&list);
    EXPECT_TRUE(scene.m_Samples.empty());
    EXPECT_TRUE(scene.m_LineIndices.empty());
    EXPECT_GT(scene.m_GroundTriangles[0], 0);
    scene.LayoutSamples(list);
    scene.PrepareFrame(&list);
    NavScene fresh;
    fresh.SetRasterSize(scene.m_RasterSize);
    fresh.PrepareFrame(nullptr);
    for (const auto& [cleared, start] : {std::pair{scene.m_XMin, fresh.m_XMin}, {scene.m_XMax, fresh.m_XMax},
                                         {scene.m_YMin, fresh.m_YMin}, {scene.m_YMax, fresh.m_YMax},
                                         {double(scene.m_SceneSize), double(fresh.m_SceneSize)}})
        EXPECT_EQ(cleared, start);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(scene.m_GroundTriangles[k], fresh.m_GroundTriangles[k]);
        EXPECT_EQ(scene.m_Ground[k].size(), fresh.m_Ground[k].size());
    }
    ASSERT_EQ(scene.m_Compass.size(), fresh.m_Compass.size());
    for (size_t i = 0; i < scene.m_Compass.size(); ++i) {
        EXPECT_EQ(scene.m_Compass[i].x, fresh.m_Compass[i].x);
        EXPECT_EQ(scene.m_Compass[i].y, fresh.m_Compass[i].y);
    }
    EXPECT_EQ(std::memcmp(&scene.m_View, &fresh.m_View, sizeof fresh.m_View), 0);
    EXPECT_TRUE(scene.m_Geometry.empty());
}

TEST(NavScene, NothingIsBuiltWithoutADevice) {
    NavSampleList list;
    AddStraightFlight(list, 5);
    NavScene scene;
    scene.m_bHasDevice = false;
    scene.LayoutSamples(list);
    scene.PrepareFrame(&list);
    EXPECT_TRUE(scene.m_Ground[0].empty());
    EXPECT_TRUE(scene.m_Compass.empty());
    EXPECT_TRUE(scene.m_Samples.empty());
    EXPECT_GT(scene.m_XMax, scene.m_XMin);
}

}  // namespace
