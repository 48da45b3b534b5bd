/*
 * Checks how CheckData turns a slope model's raw input into the working geometry used for slicing,
 * and how it refuses bad input. The CheckData cases start from one small slope with round numbers,
 * adjust it, run the check and compare status codes, working lines, cells or log lines with values
 * worked out by hand. Raw data sit in members whose names end in 1, such as PntList1, and the
 * check derives the lists without the 1 from them. The GetCalRange and BuildPolygons cases fill
 * the raw or working lists themselves and call those steps directly. Status 101 means success.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "geometry/Polyline.h"
#include "model/MySlide.h"

namespace {

// A slope falling towards +x from y 220 to 200 over x 110..170, two layers whose raw
// lines run beyond the ground, a water line, one load of each kind and one anchor.
void BuildSlope(CMySlide& m)
{
    m.m_Setting.Direction = 1;
    // With GetSurface 3 this is the automatic search, which needs no slip data, so the model
    // passes the check as it stands. Tests that choose SurfaceType 1 (broken line) or GetSurface 0
    // (given circle), 1 (centre range) or 2 (entry and exit ranges) must supply the matching data.
    m.m_Setting.SurfaceType = 0;
    m.m_Setting.GetSurface = 3;
    m.m_GroundData.PntList1 = {{110, 220}, {130, 220}, {150, 200}, {170, 200}};
    m.m_SoilData.SoilMap[0].PntList1 = {{100, 190}, {180, 190}};
    m.m_SoilData.SoilMap[1].PntList1 = {{105, 210}, {175, 210}};
    // The falling part of the ground is y = 350 - x, so the water at 205 meets it at x 145 and
    // layer 1 at 210 meets it at x 140. The expected crossings below follow from this.
    m.m_WaterData.PntList1 = {{100, 205}, {180, 205}};
    CPntLoadInfo p;
    p.PosX = 120;
    m.m_PntLoadData.LoadList1[0] = p;
    CDistLoadInfo d;
    d.X1 = 115;
    d.X2 = 135;
    m.m_DistLoadData.LoadList1[0] = d;
    // Fields not set here keep their defaults; a later test relies on the default anchor length of
    // 10.
    CAnchorInfo a;
    a.X = 160;
    a.Y = 200;
    a.Angle = 200;
    m.m_AnchorData.AnchorMap1[0] = a;
}

// Compares within 1e-9, which absorbs the rounding of shifted and intersected coordinates. The
// size check comes first because the loop reads want with got's indices. Its ASSERT returns from
// this helper only, so the calling test goes on after a mismatch.
void ExpectPnts(const std::vector<CPntStr>& got, const std::vector<CPntStr>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " point " << i;
    }
}

}  // namespace

// Follows one complete check from raw input to cells. A working coordinate is the raw one minus
// the origin, so the ground point (110, 220) becomes (10, 120). Layer lines are cut to the common
// range 110..170, which is 10..70 after the shift.
TEST(CheckData, BuildsTheWorkingGeometryAtTheWorkingOrigin)
{
    CMySlide m;
    BuildSlope(m);
    ASSERT_EQ(m.CheckData(), 101u);

    EXPECT_EQ(m.m_Convert.Origin, CPntStr(100, 100));
    ExpectPnts(m.m_GroundData.PntList, {{10, 120}, {30, 120}, {50, 100}, {70, 100}}, "ground");
    ExpectPnts(m.m_SoilData.SoilMap.at(0).PntList, {{10, 90}, {70, 90}}, "layer 0");
    // Layer 1 keeps its stretch under the ground, up to the crossing at x 140.
    ExpectPnts(m.m_SoilData.SoilMap.at(1).PntList, {{10, 110}, {40, 110}}, "layer 1");
    // The water line is extended to the range and gets its crossing with the ground.
    ExpectPnts(m.m_WaterData.PntList, {{10, 105}, {45, 105}, {70, 105}}, "water");

    ASSERT_EQ(m.m_PntLoadData.LoadList.size(), 1u);
    EXPECT_NEAR(m.m_PntLoadData.LoadList.at(0).PosX, 20, 1e-9);
    ASSERT_EQ(m.m_DistLoadData.LoadList.size(), 1u);
    EXPECT_NEAR(m.m_DistLoadData.LoadList.at(0).X1, 15, 1e-9);
    EXPECT_NEAR(m.m_DistLoadData.LoadList.at(0).X2, 35, 1e-9);
    ASSERT_EQ(m.m_AnchorData.AnchorMap.size(), 1u);
    EXPECT_NEAR(m.m_AnchorData.AnchorMap.at(0).PntStart.x, 60, 1e-9);
    EXPECT_NEAR(m.m_AnchorData.AnchorMap.at(0).PntStart.y, 100, 1e-9);
    // Raw data stay as entered.
    EXPECT_EQ(m.m_GroundData.PntList1.front(), CPntStr(110, 220));
    EXPECT_EQ(m.m_PntLoadData.LoadList1.at(0).PosX, 120);

    // Strips cut at x 10, 30, 40, 50, 70; layer 1 ends at 40, so the last two strips
    // have only the bottom cell and layer 0's band up to the ground.
    const std::vector<CPolygonInfo>& cells = m.m_PolygonData.PolygonList;
    ASSERT_EQ(cells.size(), 10u);
    const unsigned int c0 = m.m_SoilData.SoilMap.at(0).color, c1 = m.m_SoilData.SoilMap.at(1).color;
    // Strips run from left to right, the cells in each from bottom to top. The first two strips
    // have a bottom cell, a band from layer 0 to layer 1 and a band from layer 1 to the ground;
    // the last two have two cells, so 3 + 3 + 2 + 2 = 10. A band takes the colour of the line
    // below it, the bottom cell that of the lowest layer. The water crossing at x 45 cuts no
    // strip.
    const unsigned int colours[] = {c0, c0, c1, c0, c0, c1, c0, c0, c0, c0};
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(cells[i].color, colours[i]) << "cell " << i;
    // Corners run from the lower left: p1 lower left, p2 lower right, p3 upper right, p4 upper
    // left. Layer 0 is itself the lowest line here, so the bottom cell has no height and is still
    // kept.
    EXPECT_EQ(cells[0].p1, CPntStr(10, 90));  // bottom cell on the lowest y
    EXPECT_EQ(cells[0].p3, CPntStr(30, 90));
    EXPECT_EQ(cells[2].p1, CPntStr(10, 110));  // layer 1 up to the ground
    EXPECT_EQ(cells[2].p3, CPntStr(30, 120));
    EXPECT_EQ(cells[2].p4, CPntStr(10, 120));
    // Six cells precede the strip 40..50 and cell 6 is its bottom cell, so cell 7 is its band up
    // to the ground. The ground falls from 110 to 100 across it, which leaves 20 of height on the
    // left and 10 on the right.
    EXPECT_EQ(cells[7].p1, CPntStr(40, 90));
    EXPECT_NEAR(cells[7].p2.x, 50, 1e-9);
    EXPECT_NEAR(cells[7].p3.y, 100, 1e-9);
    EXPECT_NEAR(cells[7].p4.y, 110, 1e-9);
}

// Each check must rebuild the working lists from the raw data. If it shifted the old working lists
// again, the ground's start at x 10 would become -90, and lists that were only appended to would
// double.
TEST(CheckData, SecondCheckGivesTheSameWorkingGeometry)
{
    CMySlide m;
    BuildSlope(m);
    m.m_Setting.SurfaceType = 1;
    m.m_SurfaceData.PntList1 = {{100, 215}, {140, 195}, {180, 215}};
    ASSERT_EQ(m.CheckData(), 101u);

    const auto ground = m.m_GroundData.PntList;
    const auto water = m.m_WaterData.PntList;
    const auto layer0 = m.m_SoilData.SoilMap.at(0).PntList;
    const auto layer1 = m.m_SoilData.SoilMap.at(1).PntList;
    const auto slip = m.m_SurfaceData.PntList;
    const auto arrows = m.m_PntLoadData.ArrowList;
    const auto distArrows = m.m_DistLoadData.MidArrowList;
    const auto outline = m.m_DistLoadData.SideArrowList;
    const double posX = m.m_PntLoadData.LoadList.at(0).PosX;
    const CAnchorInfo anchor = m.m_AnchorData.AnchorMap.at(0);
    const auto cells = m.m_PolygonData.PolygonList;
    const CPntStr origin = m.m_Convert.Origin;
    // An empty slip line would let the later comparison pass without testing anything.
    ASSERT_FALSE(slip.empty());

    ASSERT_EQ(m.CheckData(), 101u);
    EXPECT_EQ(m.m_Convert.Origin, origin);
    EXPECT_EQ(m.m_GroundData.PntList, ground);
    EXPECT_EQ(m.m_WaterData.PntList, water);
    EXPECT_EQ(m.m_SoilData.SoilMap.at(0).PntList, layer0);
    EXPECT_EQ(m.m_SoilData.SoilMap.at(1).PntList, layer1);
    EXPECT_EQ(m.m_SurfaceData.PntList, slip);
    EXPECT_EQ(m.m_PntLoadData.ArrowList, arrows);
    EXPECT_EQ(m.m_DistLoadData.MidArrowList, distArrows);
    EXPECT_EQ(m.m_DistLoadData.SideArrowList, outline);
    EXPECT_EQ(m.m_PntLoadData.LoadList.at(0).PosX, posX);
    EXPECT_EQ(m.m_AnchorData.AnchorMap.at(0).PntStart, anchor.PntStart);
    EXPECT_EQ(m.m_AnchorData.AnchorMap.at(0).PntEnd, anchor.PntEnd);
    EXPECT_EQ(m.m_AnchorData.AnchorMap.at(0).X, anchor.X);
    ASSERT_EQ(m.m_PolygonData.PolygonList.size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        const CPolygonInfo& a = m.m_PolygonData.PolygonList[i];
        EXPECT_TRUE(a.p1 == cells[i].p1 && a.p2 == cells[i].p2 && a.p3 == cells[i].p3 &&
                    a.p4 == cells[i].p4 && a.color == cells[i].color)
            << "cell " << i;
    }
}

// Each row makes one change to a fresh slope and names the code it must give: 106 for too short a
// ground, 108 for no layer points, 107 for missing or unusable slip data, 118 for entry and exit
// ranges, 117 for ground and layers that share no range.
TEST(CheckData, StatusCodes)
{
    struct Case {
        const char* name;
        std::function<void(CMySlide&)> change;
        unsigned int code;
    };
    const Case cases[] = {
        {"ground of one point", [](CMySlide& m) { m.m_GroundData.PntList1.resize(1); }, 106},
        {"no layer", [](CMySlide& m) { m.m_SoilData.SoilMap.clear(); }, 108},
        {"layers without points",
         [](CMySlide& m) {
             for (auto& [k, s] : m.m_SoilData.SoilMap)
                 s.PntList1.clear();
         },
         108},
        {"given circle missing", [](CMySlide& m) { m.m_Setting.GetSurface = 0; }, 107},
        {"centre range missing", [](CMySlide& m) { m.m_Setting.GetSurface = 1; }, 107},
        {"broken line of one point",
         [](CMySlide& m) {
             m.m_Setting.SurfaceType = 1;
             m.m_SurfaceData.PntList1 = {{120, 200}};
         },
         107},
        {"exit range missing",
         [](CMySlide& m) {
             m.m_Setting.GetSurface = 2;
             m.m_SurfaceData.CircleOutLeft = 1;
         },
         118},
        {"layers beyond the ground's end",
         [](CMySlide& m) {
             for (auto& [k, s] : m.m_SoilData.SoilMap)
                 s.PntList1 = {{180, 190}, {200, 190}};
         },
         117},
        {"layers of one point each are no extent",
         [](CMySlide& m) {
             // With no layer of two points the layer extent stays 0..0, as a GetCalRange case
             // below shows. The ground starts at 110, beyond that extent, hence 117 and not 108.
             for (auto& [k, s] : m.m_SoilData.SoilMap)
                 s.PntList1.resize(1);
         },
         117},
        {"layers before the ground's start",
         [](CMySlide& m) {
             for (auto& [k, s] : m.m_SoilData.SoilMap)
                 s.PntList1 = {{0, 190}, {109, 190}};
         },
         117},
        {"given circle off the ground",
         [](CMySlide& m) {
             // The circle is given, but radius 1 about (0, 0) comes nowhere near a ground at x
             // 110..170, so the code is the same as for a missing circle.
             m.m_Setting.GetSurface = 0;
             m.m_SurfaceData.Circledata = 1;
             m.m_SurfaceData.CircleCentre1 = {0, 0};
             m.m_SurfaceData.CircleRadius = 1;
         },
         107},
        {"range lines not on the ground",
         [](CMySlide& m) {
             m.m_Setting.GetSurface = 2;
             m.m_SurfaceData.CircleOutLeft = 1;
             m.m_SurfaceData.CircleOutRight = 1;
             m.m_SurfaceData.CircleOutLeftPnt = {CPntStr(0, 0), CPntStr(5, 0)};
             m.m_SurfaceData.CircleOutRightPnt = {CPntStr(300, 0), CPntStr(310, 0)};
         },
         118},
        {"automatic search needs no slip data", [](CMySlide&) {}, 101},
    };
    for (const Case& c : cases) {
        CMySlide m;
        BuildSlope(m);
        c.change(m);
        EXPECT_EQ(m.CheckData(), c.code) << c.name;
    }
}

// The unusable circle is found after the ground has been rebuilt but before the shift to the
// working origin, the loads and the cells. After such a failure the working lists are a mixture,
// so they may be used only when the check gave 101.
TEST(CheckData, LateFailureLeavesWorkingLinesUnshifted)
{
    CMySlide m;
    BuildSlope(m);
    m.m_Setting.GetSurface = 0;
    m.m_SurfaceData.Circledata = 1;
    m.m_SurfaceData.CircleCentre1 = {0, 0};
    m.m_SurfaceData.CircleRadius = 1;
    ASSERT_EQ(m.CheckData(), 107u);
    ExpectPnts(m.m_GroundData.PntList, m.m_GroundData.PntList1, "ground rebuilt, raw coordinates");
    EXPECT_TRUE(m.m_PolygonData.PolygonList.empty());
    EXPECT_TRUE(m.m_PntLoadData.LoadList.empty());  // loads not rebuilt yet
}

// An anchor with a spacing of 0 does not fail the check; it costs one log line and the code stays
// 101.
TEST(CheckData, UnusableAnchorIsNamedInTheLog)
{
    CMySlide m;
    BuildSlope(m);
    CAnchorInfo b = m.m_AnchorData.AnchorMap1.at(0);
    b.PlaneSpace = 0;
    // Key 4 leaves a gap after key 0. The log numbers anchors by key plus one, so the name is 锚杆5;
    // counting positions in the map would give 2.
    m.m_AnchorData.AnchorMap1[4] = b;
    const size_t before = m.m_vecMessage.size();
    ASSERT_EQ(m.CheckData(), 101u);
    ASSERT_EQ(m.m_vecMessage.size(), before + 1);
    EXPECT_NE(m.m_vecMessage.back().find("锚杆5"), std::string::npos) << m.m_vecMessage.back();
    EXPECT_EQ(m.m_vecMessage.back().rfind(">>", 0), 0u);

    // A bad pull-out factor names every effective anchor.
    m.m_Setting.UnliftFactor = 0;
    // The log is not cleared between checks: 1 line from the first run plus 2 from this one, one
    // for each anchor, makes 3.
    ASSERT_EQ(m.CheckData(), 101u);
    EXPECT_EQ(m.m_vecMessage.size(), before + 3);
}

// The range is the ground's x extent cut by the joint extent of the layers. In the second case the
// layers cover 20..40 and 10..30, together 10..40, which lies within the ground's 0..60. Without
// an overlap the code is 117 and x1 and x2 hold the ground's own ends.
TEST(GetCalRange, OverlapOfGroundAndLayers)
{
    struct Case {
        const char* name;
        std::vector<CPntStr> ground;
        std::vector<std::vector<CPntStr>> layers;
        unsigned int code;
        double x1, x2;
    };
    const Case cases[] = {
        {"layers longer than the ground", {{10, 5}, {50, 5}}, {{{0, 0}, {60, 0}}}, 101, 10, 50},
        {"ground longer than the layers",
         {{0, 5}, {60, 5}},
         {{{20, 0}, {40, 0}}, {{10, 1}, {30, 1}}},
         101,
         10,
         40},
        {"one-point layers are ignored",
         {{0, 5}, {60, 5}},
         {{{-10, 0}}, {{20, 0}, {40, 0}}},
         101,
         20,
         40},
        {"no layer of two points: cut to (0, 0)", {{-10, 5}, {10, 5}}, {{{-5, 0}}}, 101, 0, 0},
        {"layers begin beyond the ground", {{0, 5}, {60, 5}}, {{{61, 0}, {70, 0}}}, 117, 0, 60},
    };
    for (const Case& c : cases) {
        CMySlide m;
        m.m_GroundData.PntList1 = c.ground;
        for (size_t i = 0; i < c.layers.size(); ++i)
            m.m_SoilData.SoilMap[static_cast<int>(i)].PntList1 = c.layers[i];
        // No case expects these starting values, so an output that was not written shows up. A
        // refused range must leave low untouched.
        double x1 = -1, x2 = -1, low = 12345;
        EXPECT_EQ(m.GetCalRange(x1, x2, low), c.code) << c.name;
        EXPECT_EQ(x1, c.x1) << c.name;
        EXPECT_EQ(x2, c.x2) << c.name;
        if (c.code != 101) {
            EXPECT_EQ(low, 12345) << c.name;
        }
    }
}

// The range is 0..40 here, yet the layer point at x -100 sets the lowest level to -3, and later
// the water point at x 300 sets it to -7.
TEST(GetCalRange, LowestYCountsEveryRawPoint)
{
    CMySlide m;
    m.m_GroundData.PntList1 = {{0, 5}, {60, 5}};
    m.m_SoilData.SoilMap[0].PntList1 = {{-100, -3}, {20, 0}, {40, 0}};
    double x1, x2, low;
    ASSERT_EQ(m.GetCalRange(x1, x2, low), 101u);
    EXPECT_EQ(low, -3);  // outside the range
    m.m_WaterData.PntList1 = {{0, 2}, {300, -7}};
    ASSERT_EQ(m.GetCalRange(x1, x2, low), 101u);
    EXPECT_EQ(low, -7);
}

// Fills the working lists by hand and passes the left end, right end and bottom level, so the
// strips are tested apart from the trimming and shifting in CheckData.
TEST(BuildPolygons, StripsAndBands)
{
    CMySlide m;
    m.m_GroundData.PntList = {{0, 10}, {10, 12}, {20, 10}};
    m.m_SoilData.SoilMap[0].PntList = {{0, 2}, {10.00005, 3}, {20, 2}};
    ASSERT_EQ(m.BuildPolygons(0, 20, 0), 101u);
    // The ground and layer vertices 0.00005 apart make one strip boundary.
    const auto& cells = m.m_PolygonData.PolygonList;
    // Two strips of two cells each. If 10 and 10.00005 stayed apart, a third strip 0.00005 wide
    // would bring the count to 6.
    ASSERT_EQ(cells.size(), 4u);
    const unsigned int c = m.m_SoilData.SoilMap.at(0).color;
    for (const CPolygonInfo& p : cells)
        EXPECT_EQ(p.color, c);
    EXPECT_EQ(cells[0].p1, CPntStr(0, 0));
    EXPECT_EQ(cells[0].p2, CPntStr(10, 0));
    EXPECT_EQ(cells[1].p1, CPntStr(0, 2));
    EXPECT_EQ(cells[1].p3, CPntStr(10, 12));
    // The layer is read at x 10, just before its vertex at 10.00005, which gives about 2.999995;
    // hence the wider tolerance.
    EXPECT_NEAR(cells[1].p2.y, 3, 1e-3);

    // A gap between layer lines: 115, with the cells of the strips before it kept.
    m.m_SoilData.SoilMap[0].PntList = {{0, 2}, {8, 2}};
    // The boundaries are now 0, 8, 10, 14 and 20. Strip 0..8 gives two cells, then 8..10 has no
    // layer and the build stops. The count of 2 also shows that the four cells of the first build
    // were dropped.
    m.m_SoilData.SoilMap[1].PntList = {{14, 2}, {20, 2}};
    EXPECT_EQ(m.BuildPolygons(0, 20, 0), 115u);
    EXPECT_EQ(m.m_PolygonData.PolygonList.size(), 2u);

    // Too little data leaves the cells alone.
    CMySlide n;
    n.m_GroundData.PntList = {{0, 10}};
    n.m_SoilData.SoilMap[0].PntList = {{0, 2}, {20, 2}};
    // Three placeholder cells play an earlier result. Both refusals with 116 must come before the
    // list is cleared.
    n.m_PolygonData.PolygonList.resize(3);
    EXPECT_EQ(n.BuildPolygons(0, 20, 0), 116u);
    n.m_GroundData.PntList = {{0, 10}, {20, 10}};
    n.m_SoilData.SoilMap[0].PntList = {{0, 2}};
    EXPECT_EQ(n.BuildPolygons(0, 20, 0), 116u);
    EXPECT_EQ(n.m_PolygonData.PolygonList.size(), 3u);
}

// An empty layer line in the map must neither stop the build nor add a cell of its own.
TEST(BuildPolygons, EmptyLayerLinesLeaveTheStripsOfTheOthers)
{
    CMySlide m;
    m.m_GroundData.PntList = {{0, 10}, {20, 10}};
    m.m_SoilData.SoilMap[0].PntList = {{0, 2}, {10, 3}, {20, 2}};
    m.m_SoilData.SoilMap[1].PntList = {};  // trimmed away
    ASSERT_EQ(m.BuildPolygons(0, 20, 0), 101u);
    // Layer 0's vertex at x 10 still cuts the strips: two strips of two cells each.
    const auto& cells = m.m_PolygonData.PolygonList;
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].p2, CPntStr(10, 0));
    EXPECT_EQ(cells[1].p1, CPntStr(0, 2));
    EXPECT_EQ(cells[1].p2, CPntStr(10, 3));
    EXPECT_EQ(cells[1].p3, CPntStr(10, 10));
    EXPECT_EQ(cells[3].p1, CPntStr(10, 3));
    EXPECT_EQ(cells[3].p2, CPntStr(20, 2));
}

// Soil blocks of many wavy lines with vertices of their own, crossing layers, a layer that
// ends inside the range and vertices closer than the tolerances: cell for cell those of the
// plain rule, the levels of GetLayersAtX and the heights of GetPolylineY for every strip.
TEST(BuildPolygons, LongLinesGiveTheCellsOfThePlainRule)
{
    CMySlide m;
    const int n = 300;
    for (int i = 0; i < n; ++i) {
        const double x = i * 0.5;
        m.m_GroundData.PntList.emplace_back(x, 40.0 + 2.0 * std::sin(i * 0.1));
    }
    for (int k = 0; k < 6; ++k) {
        std::vector<CPntStr>& line = m.m_SoilData.SoilMap[k * 3].PntList;  // keys with gaps
        // Layer 4 has 150 vertices and ends at x 74.78, so strips beyond that must do without it.
        const int end = k == 4 ? n / 2 : n;                                // one ends midway
        for (int i = 0; i < end; ++i) {
            // Offsets of 0.00005 and 0.0003 put vertices within and just beyond the tolerances.
            const double dx = k == 1 ? 0.00005 : k == 2 ? 0.0003 : 0.07 * k;
            // Layers 3 and 5 cross each other's lines.
            line.emplace_back(std::min(i * 0.5 + dx, 149.5),
                              30.0 - 3.0 * k + 4.0 * std::sin(i * 0.05 + k));
        }
    }
    ASSERT_EQ(m.BuildPolygons(0, 149.5, 0), 101u);

    // The expected strip edges are the vertices of a bottom line at y 0 into which the ground and
    // then the layers are merged. The same vector is input and output, so each merge builds on the
    // one before.
    std::vector<CPntStr> bottom{CPntStr(0, 0), CPntStr(149.5, 0)};
    MergePntsAboveLine(m.m_GroundData.PntList, bottom, bottom);
    for (const auto& [key, soil] : m.m_SoilData.SoilMap)
        MergePntsAboveLine(soil.PntList, bottom, bottom);
    std::vector<CPolygonInfo> want;
    const auto& soils = m.m_SoilData.SoilMap;
    // Adds the cell between two lines over xa..xb. If either line has no height at one of the
    // edges nothing is added, so a line ending inside a strip gives no partial cell.
    auto cell = [&](const std::vector<CPntStr>& lower, const std::vector<CPntStr>& upper, int key,
                    double xa, double xb) {
        CPolygonInfo p;
        p.p1.x = p.p4.x = xa;
        p.p2.x = p.p3.x = xb;
        if (GetPolylineY(lower, xa, p.p1.y) && GetPolylineY(lower, xb, p.p2.y) &&
            GetPolylineY(upper, xb, p.p3.y) && GetPolylineY(upper, xa, p.p4.y)) {
            p.color = soils.at(key).color;
            want.push_back(p);
        }
    };
    for (size_t i = 0; i + 1 < bottom.size(); ++i) {
        const double xa = bottom[i].x, xb = bottom[i + 1].x;
        std::vector<CSoilLevelInfo> levels;
        // The stack of layers is read at the middle of the strip, away from the vertices on its
        // edges, and afresh for each strip because crossing lines change their order.
        m.m_SoilData.GetLayersAtX((xa + xb) * 0.5, levels);
        ASSERT_FALSE(levels.empty());
        cell(bottom, soils.at(levels[0].soil_id).PntList, levels[0].soil_id, xa, xb);
        for (size_t k = 1; k < levels.size(); ++k)
            cell(soils.at(levels[k - 1].soil_id).PntList, soils.at(levels[k].soil_id).PntList,
                 levels[k - 1].soil_id, xa, xb);
        const int top = levels.back().soil_id;
        cell(soils.at(top).PntList, m.m_GroundData.PntList, top, xa, xb);
    }
    const auto& got = m.m_PolygonData.PolygonList;
    // Asks for more than 3600 cells, so the comparison cannot pass on a short or empty list.
    ASSERT_GT(want.size(), 6u * 2 * n);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].p1, want[i].p1) << i;
        ASSERT_EQ(got[i].p2, want[i].p2) << i;
        ASSERT_EQ(got[i].p3, want[i].p3) << i;
        ASSERT_EQ(got[i].p4, want[i].p4) << i;
        ASSERT_EQ(got[i].color, want[i].color) << i;
    }
}

// Puts NaN and both infinities into one field at a time, 14 fields by 3 values. All three matter:
// NaN makes every ordered comparison false, while an infinity slips past a one-sided bound.
TEST(CheckData, NonFiniteInputIsRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::function<void(CMySlide&, double)> changes[] = {
        [](CMySlide& m, double v) { m.m_GroundData.PntList1[1].x = v; },
        [](CMySlide& m, double v) { m.m_GroundData.PntList1[2].y = v; },
        [](CMySlide& m, double v) { m.m_GroundData.PntList1[0].x = v; },
        [](CMySlide& m, double v) { m.m_SoilData.SoilMap.at(0).PntList1[0].x = v; },
        [](CMySlide& m, double v) { m.m_SoilData.SoilMap.at(1).PntList1[1].y = v; },
        [](CMySlide& m, double v) { m.m_WaterData.PntList1[1].y = v; },
        [](CMySlide& m, double v) { m.m_SurfaceData.PntList1[1].x = v; },
        [](CMySlide& m, double v) { m.m_SurfaceData.PntList1[1].y = v; },
        [](CMySlide& m, double v) { m.m_PntLoadData.LoadList1.at(0).PosX = v; },
        [](CMySlide& m, double v) { m.m_DistLoadData.LoadList1.at(0).X2 = v; },
        [](CMySlide& m, double v) { m.m_AnchorData.AnchorMap1.at(0).Angle = v; },
        [](CMySlide& m, double v) { m.m_AnchorData.AnchorMap1.at(0).Diameter = v; },
        [](CMySlide& m, double v) { m.m_SoilData.SoilMap.at(0).r = v; },
        [](CMySlide& m, double v) { m.m_Setting.SeismicFh = v; },
    };
    const std::set<int> sliceCodes{101, 110, 111, 120};
    int n = 0;
    for (const auto& change : changes) {
        for (double v : {nan, inf, -inf}) {
            SCOPED_TRACE(testing::Message() << "change " << n << " to " << v);
            CMySlide m;
            BuildSlope(m);
            // Broken line mode brings the slip points into use. They must be filled in before the
            // change, which writes to index 1.
            m.m_Setting.SurfaceType = 1;
            m.m_Setting.Seismic = 1;
            m.m_WaterData.PntList1 = {{100, 205}, {140, 204}, {180, 205}};
            m.m_SurfaceData.PntList1 = {{100, 215}, {140, 195}, {180, 215}};
            m.m_AnchorData.AnchorMap1.at(0).Length = 30;
            change(m, v);
            EXPECT_EQ(m.CheckData(), 121u);

            // The slicing calls run although the check refused the model: they must return one of
            // the listed codes whatever working data it holds. A broken line has no circle, hence
            // the default centre and radius -1.
            std::vector<CSurfPntInfo> pts;
            for (const CPntStr& p : m.m_SurfaceData.PntList)
                pts.emplace_back(static_cast<int>(pts.size()), p);
            m.MakeSlicePoints(pts, false);
            std::vector<CSliceInfo> slices;
            std::vector<CAnchorResultInfo> anchors;
            EXPECT_EQ(sliceCodes.count(m.MakeSliceInfo(pts, slices, anchors, CPntStr(), -1.0)), 1u);
            std::vector<CThreePntInfo> three(pts.size());
            for (size_t i = 0; i < pts.size(); ++i)
                three[i].SurfacePnt = pts[i].Pnt;
            EXPECT_EQ(m.CalThreePnt(three), 101);
        }
        ++n;
    }
}

// Values outside their physical range are refused before anything is rebuilt, with one log line
// naming the value as its dialog shows it; the bounds themselves pass.
TEST(CheckData, ValuesOutOfRangeAreRefusedByName)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::function<void(CMySlide&)> change;
        // The full text is compared. Rows and layers count from 1, so index 2 of the ground points
        // is reported as row 3. An infinite value may be reported against a plain lower bound, as
        // for the tensile capacity.
        const char* line;  // nullptr: the check passes
    };
    const Case cases[] = {
        {[inf](CMySlide& m) { m.m_GroundData.PntList1[2].y = inf; },
         ">>错误：坡面数据第3行的坐标Y（inf）应为有限数值"},
        {[](CMySlide& m) { m.m_SoilData.SoilMap.at(1).fi = 90; },
         ">>错误：岩土层属性第2行的φ值（90）应不小于0且小于90"},
        {[](CMySlide& m) { m.m_SoilData.SoilMap.at(0).fi = 1e300; },
         ">>错误：岩土层属性第1行的φ值（1e+300）应不小于0且小于90"},
        {[](CMySlide& m) { m.m_SoilData.SoilMap.at(0).fisat = -1; },
         ">>错误：岩土层属性第1行的水下φ值（-1）应不小于0且小于90"},
        {[](CMySlide& m) { m.m_SoilData.SoilMap.at(0).c = -5; },
         ">>错误：岩土层属性第1行的C值（-5）应不小于0"},
        {[](CMySlide& m) { m.m_SoilData.SoilMap.at(1).r = -0.5; },
         ">>错误：岩土层属性第2行的容重（-0.5）应不小于0"},
        {[](CMySlide& m) { m.m_SoilData.SoilMap.at(1).frbk = -1; },
         ">>错误：岩土层属性第2行的粘结强度标准值（-1）应不小于0"},
        {[inf](CMySlide& m) { m.m_SoilData.SoilMap.at(1).PntList1[0].x = -inf; },
         ">>错误：岩土层2的层线数据第1行的坐标X（-inf）应为有限数值"},
        {[inf](CMySlide& m) { m.m_AnchorData.AnchorMap1.at(0).TensileCapacity = inf; },
         ">>错误：锚杆数据第1行的锚杆抗拉力（inf）应不小于0"},
        {[inf](CMySlide& m) { m.m_AnchorData.AnchorMap1.at(0).Diameter = inf; },
         ">>错误：锚杆数据第1行的锚固段直径（inf）应不小于0"},
        {[inf](CMySlide& m) { m.m_AnchorData.AnchorMap1.at(0).Angle = inf; },
         ">>错误：锚杆数据第1行的锚杆角度（inf）应不小于-360且不大于360"},
        {[](CMySlide& m) { m.m_AnchorData.AnchorMap1.at(0).Angle = 400; },
         ">>错误：锚杆数据第1行的锚杆角度（400）应不小于-360且不大于360"},
        {[inf](CMySlide& m) { m.m_AnchorData.AnchorMap1.at(0).PlaneSpace = inf; },
         ">>错误：锚杆数据第1行的锚杆水平间距（inf）应为有限数值"},
        {[](CMySlide& m) { m.m_AnchorData.AnchorMap1.at(0).Kn = 1.5; },
         ">>错误：锚杆数据第1行的法向力发挥系数（1.5）应不小于0且不大于1"},
        {[](CMySlide& m) { m.m_AnchorData.AnchorMap1.at(0).BondLength = 12; },
         ">>错误：锚杆数据第1行的锚固段长度（12）应不大于锚杆长度（10）"},
        {[inf](CMySlide& m) { m.m_PntLoadData.LoadList1.at(0).Load = inf; },
         ">>错误：点荷载数据第1行的荷载值（inf）应为有限数值"},
        {[](CMySlide& m) { m.m_DistLoadData.LoadList1.at(0).Angle = -400; },
         ">>错误：线荷载数据第1行的荷载角度（-400）应不小于-360且不大于360"},
        {[inf](CMySlide& m) { m.m_Setting.SeismicFv = inf; },
         ">>错误：工程设置的垂直加荷系数（inf）应为有限数值"},
        {[inf](CMySlide& m) { m.m_SurfaceData.ScanCentreRange1[1].y = inf; },
         ">>错误：搜索框选项的右上角Y坐标（inf）应为有限数值"},
        // Bounds, and values that nothing reads.
        {[](CMySlide& m) {
             // The friction angle must stay below 90, while the limits for Kn, the angles and the
             // bond length are inclusive. -0.0 passes because it is not less than 0, and the
             // product at the end overflows to infinity in a field that this search mode does not
             // read.
             CSoilInfo& s = m.m_SoilData.SoilMap.at(0);
             s.fi = 89.999;
             s.fisat = 0;
             s.c = -0.0;
             s.r = 0;
             CAnchorInfo& a = m.m_AnchorData.AnchorMap1.at(0);
             a.Kn = 1;
             a.Angle = -360;
             a.BondLength = a.Length;
             a.TensileCapacity = 0;
             m.m_PntLoadData.LoadList1.at(0).Angle = 360;
             m.m_SurfaceData.CircleCentre1.x = 1e300 * 1e300;  // a search mode not in use
         },
         nullptr},
        {[](CMySlide& m) {
             // The same field is refused at -1 in a row above, because BuildSlope provides a water
             // line.
             m.m_WaterData.PntList1.clear();
             m.m_SoilData.SoilMap.at(0).fisat = 95;  // no water line: not read, not offered
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "passes");
        CMySlide m;
        BuildSlope(m);
        // Gives the centre range search a valid box, so the row that damages the box touches data
        // in use and the passing rows do not end in 107.
        m.m_Setting.GetSurface = 1;
        m.m_SurfaceData.ScanData = true;
        m.m_SurfaceData.ScanCentreRange1 = {CPntStr(120, 225), CPntStr(150, 245)};
        // A line that BuildSlope's raw ground could not produce; finding it again after a 121
        // shows that the check stopped before the rebuild.
        const std::vector<CPntStr> oldGround = {{1, 2}, {3, 4}};
        m.m_GroundData.PntList = oldGround;
        c.change(m);
        const size_t logged = m.CopyMessages().size();
        if (!c.line) {
            EXPECT_EQ(m.CheckData(), 101u);
            continue;
        }
        EXPECT_EQ(m.CheckData(), 121u);
        const std::vector<std::string> log = m.CopyMessages();
        ASSERT_EQ(log.size(), logged + 1);
        EXPECT_EQ(log.back(), c.line);
        EXPECT_EQ(m.m_GroundData.PntList, oldGround);  // nothing rebuilt
    }
}
