#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <set>
#include <thread>

#include "geometry/Polyline.h"
#include "model/MySlide.h"

namespace {

CSoilInfo Layer(std::vector<CPntStr> line, double r, double rsat, double c, double csat, double fi,
                double fisat)
{
    CSoilInfo s;
    s.PntList = std::move(line);
    s.r = r;
    s.rsat = rsat;
    s.c = c;
    s.csat = csat;
    s.fi = fi;
    s.fisat = fisat;
    return s;
}

std::vector<CSurfPntInfo> Numbered(std::vector<CPntStr> pts)
{
    std::vector<CSurfPntInfo> out;
    for (size_t i = 0; i < pts.size(); ++i)
        out.emplace_back(static_cast<int>(i), pts[i]);
    return out;
}

const std::vector<CPntStr> kNoWater;

// Flat ground at y 10 over x 0..20, layer 1 from y 4 up, layer 0 below it, water at y 6;
// working geometry set directly.
struct SlopeModel {
    CMySlide m;
    SlopeModel(std::vector<CPntStr> water = {{0, 6}, {10, 6}, {20, 6}})
    {
        m.m_GroundData.PntList = {{0, 10}, {20, 10}};
        m.m_SoilData.SoilMap[0] = Layer({{0, -20}, {20, -20}}, 20, 21, 5, 4, 30, 28);
        m.m_SoilData.SoilMap[1] = Layer({{0, 4}, {20, 4}}, 18, 19, 10, 8, 20, 18);
        m.m_WaterData.PntList = std::move(water);
        m.m_Setting.SurfaceType = 1;
        m.m_Setting.Direction = 0;
    }
    // The broken line (2, 10), (6, 2), (14, 2), (18, 10) through both lines.
    std::vector<CSurfPntInfo> Trough() const
    {
        std::vector<CSurfPntInfo> p = Numbered({{2, 10}, {6, 2}, {14, 2}, {18, 10}});
        m.MakeSlicePoints(p, false);
        return p;
    }
};

}  // namespace

TEST(SlicePoints, BrokenLineGetsCrossingsAndPiecesUnderVertices)
{
    SlopeModel s;
    const std::vector<CSurfPntInfo> p = s.Trough();
    // Layer crossings at x 5 and 15, water crossings at 4 and 16, and the water vertex at
    // x 10 splits the base piece (6..14) without a slice number of its own.
    const double xs[] = {2, 4, 5, 6, 10, 14, 15, 16, 18};
    const int index[] = {0, 1, 2, 3, 3, 4, 5, 6, 7};
    ASSERT_EQ(p.size(), 9u);
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(p[i].Pnt.x, xs[i], 1e-9) << i;
        EXPECT_EQ(p[i].index, index[i]) << i;
    }
    EXPECT_NEAR(p[4].Pnt.y, 2, 1e-9);
    // Both ends lie just below the ground.
    EXPECT_DOUBLE_EQ(p.front().Pnt.y, 10 - 0.00001);
    EXPECT_DOUBLE_EQ(p.back().Pnt.y, 10 - 0.00001);
}

TEST(SliceWeight, BandsAboveAndBelowWaterStrengthAndPorePressure)
{
    SlopeModel s;
    const std::vector<CSurfPntInfo> p = s.Trough();
    std::vector<CSliceInfo> slices;
    ASSERT_EQ(s.m.CalSliceWeight(p, slices, CPntStr(), -1.0), 101);
    ASSERT_EQ(slices.size(), 8u);

    struct Expect {
        int num;
        double W, B, u, c, fi, alf;
    };
    const double top = 10 - 0.00001;  // the ends after lowering
    const Expect e[] = {
        // Above the water, layer 1.
        {0, (10 - (top + 6) / 2) * 2 * 18, 2, 0, 10, 20, (6 - top) / 2},
        // Base at 5 in layer 1 under water: 1 m saturated, 4 m natural.
        {1, 1 * 19 + 4 * 18, 1, 1 * 9.8, 8, 18, -2},
        // Base at 3 in layer 0: 1 m of layer 0 and 2 m of layer 1 saturated, 4 m natural.
        {2, 1 * 21 + 2 * 19 + 4 * 18, 1, 3 * 9.8, 4, 28, -2},
        {3, (2 * 21 + 2 * 19 + 4 * 18) * 4, 4, 4 * 9.8, 4, 28, 0},
        {3, (2 * 21 + 2 * 19 + 4 * 18) * 4, 4, 4 * 9.8, 4, 28, 0},
        {4, 1 * 21 + 2 * 19 + 4 * 18, 1, 3 * 9.8, 4, 28, 2},
        {5, 1 * 19 + 4 * 18, 1, 1 * 9.8, 8, 18, 2},
        {6, (10 - (top + 6) / 2) * 2 * 18, 2, 0, 10, 20, (top - 6) / 2},
    };
    for (size_t i = 0; i < slices.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "record " << i);
        const CSliceInfo& r = slices[i];
        EXPECT_EQ(r.index, static_cast<int>(i));
        EXPECT_EQ(r.SliceNum, e[i].num);
        EXPECT_NEAR(r.W, e[i].W, 1e-6);
        EXPECT_NEAR(r.B, e[i].B, 1e-9);
        EXPECT_NEAR(r.u, e[i].u, 1e-6);
        EXPECT_EQ(r.c, e[i].c);
        EXPECT_EQ(r.fi, e[i].fi);
        EXPECT_NEAR(r.alf, e[i].alf, 1e-9);
        EXPECT_EQ(r.Qh, 0.0);
        EXPECT_EQ(r.kQ, 0.0);
    }

    // Sliding towards +x turns the sign of alf.
    s.m.m_Setting.Direction = 1;
    std::vector<CSliceInfo> right;
    ASSERT_EQ(s.m.CalSliceWeight(p, right, CPntStr(), -1.0), 101);
    EXPECT_NEAR(right[1].alf, 2, 1e-9);
}

TEST(SliceWeight, TwoPointWaterLineIsNoWaterLine)
{
    SlopeModel s({{0, 6}, {20, 6}});
    const std::vector<CSurfPntInfo> p = s.Trough();
    ASSERT_EQ(p.size(), 6u);  // only the layer crossings
    std::vector<CSliceInfo> slices;
    ASSERT_EQ(s.m.CalSliceWeight(p, slices, CPntStr(), -1.0), 101);
    const CSliceInfo& base = slices[2];  // 6..14 on layer 0
    EXPECT_NEAR(base.W, (2 * 20 + 6 * 18) * 8, 1e-6);
    EXPECT_EQ(base.u, 0.0);
    EXPECT_EQ(base.c, 5);
    EXPECT_EQ(base.fi, 30);

    // The result points still report water heights from it, held between slip and ground.
    std::vector<CThreePntInfo> three(3);
    three[0].SurfacePnt = {10, 2};
    three[1].SurfacePnt = {3, 8};   // water below the slip point
    three[2].SurfacePnt = {25, 2};  // beyond the ground line: ground keeps the slip y
    ASSERT_EQ(s.m.CalThreePnt(three), 101);
    EXPECT_EQ(three[0].GroundPnt.y, 10);
    EXPECT_EQ(three[0].WaterPnt.y, 6);
    EXPECT_EQ(three[0].WaterPnt.x, 10);
    EXPECT_EQ(three[1].WaterPnt.y, 8);
    EXPECT_EQ(three[2].GroundPnt.y, 2);
    EXPECT_EQ(three[2].WaterPnt.y, 2);
}

TEST(SliceWeight, WaterAboveTheGroundAddsNoPressure)
{
    SlopeModel s({{0, 12}, {10, 12}, {20, 12}});
    std::vector<CSliceInfo> slices;
    ASSERT_EQ(s.m.CalSliceWeight(Numbered({{6, 2}, {14, 2}}), slices, CPntStr(), -1.0), 101);
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_NEAR(slices[0].u, 8 * 9.8, 1e-9);
    EXPECT_NEAR(slices[0].W, (2 * 21 + 6 * 19) * 8, 1e-9);

    std::vector<CThreePntInfo> three(1);
    three[0].SurfacePnt = {10, 2};
    s.m.CalThreePnt(three);
    EXPECT_EQ(three[0].WaterPnt.y, 10);  // held at the ground
}

TEST(SliceWeight, BaseOnALayerBoundaryBelongsToTheUpperLayer)
{
    struct Case {
        double below;  // depth of the base under layer 1's line at y 4
        double c, fi;
    };
    const Case cases[] = {{0.0, 10, 20}, {0.000005, 10, 20}, {0.00002, 5, 30}, {-0.5, 10, 20}};
    for (const Case& k : cases) {
        SlopeModel s(kNoWater);
        std::vector<CSliceInfo> slices;
        const double y = 4 - k.below;
        ASSERT_EQ(s.m.CalSliceWeight(Numbered({{6, y}, {14, y}}), slices, CPntStr(), -1.0), 101);
        EXPECT_EQ(slices[0].c, k.c) << k.below;
        EXPECT_EQ(slices[0].fi, k.fi) << k.below;
    }
}

TEST(SliceWeight, ABaseUnderEveryLayerLineTakesTheLowestLayer)
{
    SlopeModel s(kNoWater);
    std::vector<CSliceInfo> slices;
    ASSERT_EQ(s.m.CalSliceWeight(Numbered({{6, -30}, {14, -30}}), slices, CPntStr(), -1.0), 101);
    EXPECT_EQ(slices[0].c, 5);
    EXPECT_NEAR(slices[0].W, (34 * 20 + 6 * 18) * 8, 1e-9);  // layer 0 from -30 to 4
}

TEST(SliceWeight, SeismicForcesAndTheirLever)
{
    SlopeModel s(kNoWater);
    s.m.m_Setting.Seismic = 2;
    s.m.m_Setting.SeismicFh = 0.1;
    s.m.m_Setting.SeismicFv = 0.05;
    const auto pts = Numbered({{6, 2}, {14, 2}});
    std::vector<CSliceInfo> line, circle;
    ASSERT_EQ(s.m.CalSliceWeight(pts, line, CPntStr(), -1.0), 101);
    EXPECT_NEAR(line[0].Qh, 0.1 * line[0].W, 1e-9);
    EXPECT_NEAR(line[0].Qv, 0.05 * line[0].W, 1e-9);
    EXPECT_EQ(line[0].kQ, 1.0);  // broken line

    s.m.m_Setting.SurfaceType = 0;
    ASSERT_EQ(s.m.CalSliceWeight(pts, circle, CPntStr(10, 20), 18), 101);
    EXPECT_NEAR(circle[0].kQ, (20 - (2 + 10) / 2.0) / 18, 1e-12);

    // Coefficients without a seismic level give no forces.
    s.m.m_Setting.Seismic = 0;
    std::vector<CSliceInfo> none;
    ASSERT_EQ(s.m.CalSliceWeight(pts, none, CPntStr(10, 20), 18), 101);
    EXPECT_EQ(none[0].Qh, 0.0);
    EXPECT_EQ(none[0].Qv, 0.0);
    EXPECT_EQ(none[0].kQ, 0.0);
}

TEST(SliceWeight, ErrorCodes)
{
    struct Case {
        const char* name;
        std::vector<CPntStr> ground;
        std::vector<CPntStr> pts;
        int code;
    };
    const Case cases[] = {
        {"base above the ground", {{0, 10}, {40, 10}}, {{6, 2}, {8, 12}, {10, 12}}, 111},
        {"no layer at mid x", {{0, 10}, {40, 10}}, {{6, 2}, {25, 2}, {30, 2}}, 110},
        {"no ground at mid x", {{0, 10}, {12, 10}}, {{6, 2}, {8, 2}, {14, 2}, {16, 2}}, 120},
    };
    for (const Case& c : cases) {
        SlopeModel s(kNoWater);
        s.m.m_GroundData.PntList = c.ground;
        std::vector<CSliceInfo> slices;
        EXPECT_EQ(s.m.CalSliceWeight(Numbered(c.pts), slices, CPntStr(), -1.0), c.code) << c.name;
    }
}

TEST(SliceWeight, GroundVertexSplitsASliceIntoPiecesOfOneNumber)
{
    SlopeModel s(kNoWater);
    s.m.m_GroundData.PntList = {{0, 10}, {10, 12}, {20, 10}};
    std::vector<CSurfPntInfo> p = Numbered({{4, 10.8}, {8, 2}, {14, 2}, {16, 10.8}});
    s.m.MakeSlicePoints(p, false);
    ASSERT_EQ(p.size(), 7u);  // with the layer 1 crossings
    std::vector<CSliceInfo> slices;
    ASSERT_EQ(s.m.CalSliceWeight(p, slices, CPntStr(), -1.0), 101);
    // The base 8..14 is cut at the ground vertex x 10.
    size_t k = 0;
    while (k < p.size() && std::fabs(p[k].Pnt.x - 10) > 1e-9)
        ++k;
    ASSERT_LT(k, p.size());
    EXPECT_EQ(p[k].index, p[k - 1].index);
    EXPECT_EQ(slices[k - 1].SliceNum, slices[k].SliceNum);
    EXPECT_NEAR(slices[k - 1].B, 2, 1e-9);
    EXPECT_NEAR(slices[k].B, 4, 1e-9);
    // Heights at the piece middles, x 9 (ground 11.8) and x 12 (ground 11.6).
    EXPECT_NEAR(slices[k - 1].W, (2 * 20 + 7.8 * 18) * 2, 1e-9);
    EXPECT_NEAR(slices[k].W, (2 * 20 + 7.6 * 18) * 4, 1e-9);
}

namespace {

// Flat ground at y 10 and the arc of centre (10, 20), R 15 in ten divisions.
std::vector<CSurfPntInfo> ArcPoints()
{
    const double half = std::sqrt(15.0 * 15.0 - 10.0 * 10.0);
    const double xa = 10 - half, dx = 2 * half / 10;
    std::vector<CSurfPntInfo> p{{0, {xa, 10}}};
    for (int k = 1; k < 10; ++k) {
        const double x = xa + k * dx;
        p.emplace_back(k, CPntStr(x, 20 - std::sqrt(225 - (x - 10) * (x - 10))));
    }
    p.emplace_back(10, CPntStr(10 + half, 10));
    return p;
}

}  // namespace

TEST(SlicePoints, CircleCrossingReplacesANearbyDivision)
{
    CMySlide m;
    m.m_GroundData.PntList = {{-5, 10}, {25, 10}};
    m.m_SoilData.SoilMap[0].PntList = {{-5, -20}, {25, -20}};
    // Layer 1's line crosses the arc once, about 0.23 right of division 3.
    m.m_SoilData.SoilMap[1].PntList = {{-5, 5.6295}, {9, 5.6295}};
    const std::vector<CSurfPntInfo> arc = ArcPoints();
    std::vector<CSurfPntInfo> p = arc;
    m.MakeSlicePoints(p, true);

    std::set<int> numbers;
    for (const CSurfPntInfo& q : p)
        numbers.insert(q.index);
    EXPECT_EQ(numbers.size(), 11u);  // 10 slices: one division gave way to the crossing
    auto hasX = [&](double x, double tol) {
        for (const CSurfPntInfo& q : p)
            if (std::fabs(q.Pnt.x - x) < tol)
                return true;
        return false;
    };
    EXPECT_FALSE(hasX(arc[3].Pnt.x, 1e-6));
    EXPECT_TRUE(hasX(arc[2].Pnt.x, 1e-9));
    EXPECT_TRUE(hasX(arc[4].Pnt.x, 1e-9));
    std::vector<CPntStr> chords, cross;
    for (const CSurfPntInfo& q : arc)
        chords.push_back(q.Pnt);
    CalPolylineCross(chords, m.m_SoilData.SoilMap[1].PntList, cross);
    ASSERT_EQ(cross.size(), 1u);
    EXPECT_TRUE(hasX(cross[0].x, 1e-9));
    // The layer line's end at x 9 cuts a piece that keeps its slice's number.
    ASSERT_TRUE(hasX(9, 1e-9));
    EXPECT_EQ(p.size(), 12u);

    std::vector<CSliceInfo> slices;
    m.m_Setting.SurfaceType = 0;
    EXPECT_EQ(m.CalSliceWeight(p, slices, CPntStr(10, 20), 15), 101);
    EXPECT_EQ(slices.size(), 11u);
}

TEST(SlicePoints, CrossingNearTheArcEndKeepsTheEnd)
{
    CMySlide m;
    m.m_GroundData.PntList = {{-5, 10}, {25, 10}};
    m.m_SoilData.SoilMap[0].PntList = {{-5, -20}, {25, -20}};
    // Crosses the arc about 0.28 right of its entry point, within a fifth of a division.
    m.m_SoilData.SoilMap[1].PntList = {{-5, 9.7}, {25, 9.7}};
    const std::vector<CSurfPntInfo> arc = ArcPoints();
    std::vector<CSurfPntInfo> p = arc;
    m.MakeSlicePoints(p, true);
    EXPECT_DOUBLE_EQ(p.front().Pnt.x, arc.front().Pnt.x);
    EXPECT_DOUBLE_EQ(p.front().Pnt.y, 10 - 0.00001);
    EXPECT_DOUBLE_EQ(p.back().Pnt.x, arc.back().Pnt.x);
    EXPECT_DOUBLE_EQ(p.back().Pnt.y, 10 - 0.00001);
    EXPECT_EQ(p.size(), arc.size() + 2);  // both crossings added, no division dropped
    std::vector<CSliceInfo> slices;
    EXPECT_EQ(m.CalSliceWeight(p, slices, CPntStr(10, 20), 15), 101);
}

TEST(Slicing, ManyThreadsAtOnceGiveTheSameSlices)
{
    SlopeModel s;
    CPntLoadInfo p;
    p.PosX = 9;
    s.m.m_PntLoadData.LoadList[0] = p;
    CDistLoadInfo d;
    d.X1 = 3;
    d.X2 = 12;
    s.m.m_DistLoadData.LoadList[0] = d;
    CAnchorInfo a;
    a.X = 14;
    a.Y = 10;
    a.Length = 12;
    a.Angle = 240;
    s.m.m_AnchorData.AnchorMap1[0] = a;
    s.m.m_AnchorData.CalAnchorPoints();
    s.m.m_AnchorData.AnchorMap = s.m.m_AnchorData.AnchorMap1;

    auto slice = [&s](std::vector<CSliceInfo>& slices, std::vector<CAnchorResultInfo>& anchors) {
        std::vector<CSurfPntInfo> pts = Numbered({{2, 10}, {6, 2}, {14, 2}, {18, 10}});
        s.m.MakeSlicePoints(pts, false);
        return s.m.MakeSliceInfo(pts, slices, anchors, CPntStr(), -1.0);
    };
    std::vector<CSliceInfo> want;
    std::vector<CAnchorResultInfo> wantAnchors;
    ASSERT_EQ(slice(want, wantAnchors), 101);
    ASSERT_EQ(wantAnchors.size(), 1u);
    // Loads are measured along the ground above the slices, not along the slip surface.
    ASSERT_EQ(want.size(), 8u);
    EXPECT_NEAR(want[0].Pv, 20 * 1, 1e-6);       // x 3..4 of the distributed load
    EXPECT_NEAR(want[3].Pv, 20 * 4 + 20, 1e-6);  // with the point load at x 9
    EXPECT_NEAR(want[4].Pv, 20 * 2, 1e-6);
    EXPECT_EQ(want[7].kP, 1.0);
    EXPECT_NE(want[3].AnchorFr + want[4].AnchorFr + want[2].AnchorFr, 0.0);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                std::vector<CSliceInfo> got;
                std::vector<CAnchorResultInfo> anchors;
                if (slice(got, anchors) != 101 || got.size() != want.size() || anchors.size() != 1) {
                    ++mismatches;
                    continue;
                }
                for (size_t k = 0; k < got.size(); ++k) {
                    if (got[k].W != want[k].W || got[k].Pv != want[k].Pv ||
                        got[k].AnchorFr != want[k].AnchorFr || got[k].u != want[k].u)
                        ++mismatches;
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(SlicePoints, EmptyLayerLinesLeaveTheOtherSplitsInPlace)
{
    // Layer 1's vertex at x 10 lies above the base and splits the base piece.
    auto slicePoints = [](bool withEmptyLayers, std::vector<CPntStr> pts) {
        SlopeModel s(kNoWater);
        s.m.m_SoilData.SoilMap[1].PntList = {{0, 4}, {10, 5}, {20, 4}};
        if (withEmptyLayers)
            s.m.m_SoilData.SoilMap[2].PntList = {{5, 1}};  // a single point: no segment
        std::vector<CSurfPntInfo> p = Numbered(std::move(pts));
        s.m.MakeSlicePoints(p, false);
        return p;
    };
    const std::vector<CPntStr> trough{{2, 10}, {6, 2}, {14, 2}, {18, 10}};
    const std::vector<CSurfPntInfo> p = slicePoints(true, trough);
    EXPECT_EQ(p, slicePoints(false, trough));
    // Layer 1 crosses at x 100/21 and 20 - 100/21 (slices 1 and 4 begin there); its vertex at
    // x 10 splits slice 2 (6..14) into two pieces of one number.
    const double xs[] = {2, 100.0 / 21, 6, 10, 14, 20 - 100.0 / 21, 18};
    const int index[] = {0, 1, 2, 2, 3, 4, 5};
    ASSERT_EQ(p.size(), 7u);
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(p[i].Pnt.x, xs[i], 1e-9) << i;
        EXPECT_EQ(p[i].index, index[i]) << i;
    }

    // A list too short to slice stays as it is, whatever was sliced before on this thread.
    EXPECT_TRUE(slicePoints(true, {}).empty());
    const std::vector<CSurfPntInfo> one = slicePoints(true, {{3, 9}});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].Pnt.x, 3, 1e-12);
}
