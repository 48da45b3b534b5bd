// Comparing two models' data, as opening a checked project does with a fresh check.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "model/MySlide.h"
#include "model/SameData.h"

namespace {

// Gives each part of the slide that the tests below change at least one row or value, except
// m_Setting, which stays at its defaults. The change lists index into these rows: PntList[1],
// ArrowList[0] or PolygonList[1] would be out of range if a list here were shortened.
void Fill(CMySlide& s)
{
    s.m_Convert.Origin = CPntStr(100, -100);
    s.m_GroundData.PntList1 = {{120, -20}, {150, -40}};
    s.m_GroundData.PntList = {{20, 80}, {50, 60}};
    s.m_WaterData.PntList = {{20, 70}, {50, 58}};
    s.m_SoilData.SoilMap[0].PntList1 = {{120, -35}, {150, -50}};
    s.m_SoilData.SoilMap[0].PntList = {{20, 65}, {50, 50}};
    s.m_SoilData.SoilMap[3].c = 12;
    s.m_SurfaceData.PntList = {{21, 79}, {40, 55}};
    s.m_SurfaceData.CircleOutLeftSet = {{21, 79}, {25, 78}};
    s.m_PntLoadData.LoadList[2].PosX = 30;
    s.m_PntLoadData.ArrowList = {CLoadArrow(CPntStr(30, 81), CPntStr(30, 77), 255)};
    s.m_DistLoadData.LoadList[0].X1 = 22;
    s.m_DistLoadData.SideArrowList = {CLoadArrow(CPntStr(22, 82), CPntStr(28, 82), 255)};
    s.m_AnchorData.AnchorMap[1].PntEnd = CPntStr(40, 60);
    s.m_PolygonData.PolygonList.resize(2);
    s.m_PolygonData.PolygonList[1].p3 = CPntStr(5, 6);
}

// Copies part by part. A part added to SameModelData but not to this list would keep its defaults
// in the copy, and the equality check at the start of each round would fail as soon as Fill sets
// something in that part.
void CopyData(const CMySlide& from, CMySlide& to)
{
    to.m_Convert = from.m_Convert;
    to.m_Setting = from.m_Setting;
    to.m_GroundData = from.m_GroundData;
    to.m_SoilData = from.m_SoilData;
    to.m_AnchorData = from.m_AnchorData;
    to.m_WaterData = from.m_WaterData;
    to.m_DistLoadData = from.m_DistLoadData;
    to.m_PntLoadData = from.m_PntLoadData;
    to.m_SurfaceData = from.m_SurfaceData;
    to.m_PolygonData = from.m_PolygonData;
}

}  // namespace

TEST(SameData, EveryWorkingItemCounts)
{
    CMySlide a;
    Fill(a);
    // Each entry changes one thing, and its new value must differ from what Fill or the
    // constructor left: c goes from 12 to 13, and CalArc is flipped so that its default does not
    // matter. The small steps bound the tolerance from above: 55 against 55.001 must count as
    // different.
    const std::function<void(CMySlide&)> changes[] = {
        [](CMySlide& s) { s.m_Convert.Origin.y += 1; },
        [](CMySlide& s) { s.m_GroundData.PntList[1].x += 0.01; },
        [](CMySlide& s) { s.m_WaterData.PntList.pop_back(); },
        [](CMySlide& s) { s.m_SoilData.SoilMap[0].PntList[0].y -= 0.5; },
        [](CMySlide& s) { s.m_SoilData.SoilMap[3].c = 13; },
        [](CMySlide& s) { s.m_SoilData.SoilMap.erase(3); },
        [](CMySlide& s) { s.m_SurfaceData.PntList[1].y += 1e-3; },
        [](CMySlide& s) { s.m_SurfaceData.CalArc = !s.m_SurfaceData.CalArc; },
        [](CMySlide& s) { s.m_SurfaceData.CircleCentre.x += 1; },
        [](CMySlide& s) { s.m_SurfaceData.ScanCentreRange[1].y += 1; },
        [](CMySlide& s) { s.m_SurfaceData.CircleOutLeftSet[1].x += 1; },
        [](CMySlide& s) { s.m_SurfaceData.CircleOutRight = 1002; },
        [](CMySlide& s) { s.m_PntLoadData.LoadList[2].PosX = 31; },
        [](CMySlide& s) { s.m_PntLoadData.ArrowList[0].FormPnt.y = 80; },
        [](CMySlide& s) { s.m_DistLoadData.LoadList[0].Load2 = 21; },
        [](CMySlide& s) { s.m_DistLoadData.SideArrowList.clear(); },
        [](CMySlide& s) { s.m_AnchorData.AnchorMap[1].PntEnd.x = 41; },
        [](CMySlide& s) { s.m_AnchorData.AnchorMap[1].Data += 1; },
        [](CMySlide& s) { s.m_PolygonData.PolygonList[1].color = 1; },
        // An infinity is within no tolerance of a number, nor of the other infinity.
        [](CMySlide& s) { s.m_GroundData.PntList[1].y = HUGE_VAL; },
        [](CMySlide& s) { s.m_AnchorData.AnchorMap[1].Kn = -HUGE_VAL; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        auto b = std::make_unique<CMySlide>();
        CopyData(a, *b);
        // Equality before the change shows that the inequality after it comes from this one entry
        // and not from a part that CopyData missed.
        EXPECT_TRUE(SameModelData(a, *b));
        changes[i](*b);
        EXPECT_FALSE(SameModelData(a, *b));
    }
    // The last digits that another order of the same operations may move do not count.
    auto b = std::make_unique<CMySlide>();
    CopyData(a, *b);
    // The factor moves 50 by about 5e-12, far below the 1e-3 step that has to count above.
    b->m_GroundData.PntList[1].x *= 1 + 1e-13;
    b->m_PolygonData.PolygonList[1].p3.y += 1e-12;
    EXPECT_TRUE(SameModelData(a, *b));
}

// What only the drawing reads is left out of the calculation's comparison, and taken over whole.
TEST(SameData, DrawingOnlyDataAreLeftOutAndTakenOver)
{
    CMySlide a;
    Fill(a);
    // Three members are split by this comparison: in m_Convert the Origin counts but LBData and
    // RTData do not, and in both load members LoadList counts but the arrow lists do not. The
    // sizes 200001 and 50001 make sure that long lists are carried over without being cut.
    const std::function<void(CMySlide&)> drawing[] = {
        [](CMySlide& s) { s.m_PolygonData.PolygonList[1].color = 1; },
        [](CMySlide& s) { s.m_PolygonData.PolygonList.resize(200001); },
        [](CMySlide& s) { s.m_PntLoadData.ArrowList[0].FormPnt.y = 80; },
        [](CMySlide& s) { s.m_PntLoadData.ArrowList1.resize(3); },
        [](CMySlide& s) { s.m_DistLoadData.SideArrowList.clear(); },
        [](CMySlide& s) { s.m_DistLoadData.MidArrowList.resize(50001); },
        [](CMySlide& s) { s.m_DistLoadData.MidArrowList1.resize(2); },
        [](CMySlide& s) { s.m_DistLoadData.SideArrowList1.resize(2); },
        [](CMySlide& s) { s.m_Convert.LBData.x -= 3; },
        [](CMySlide& s) { s.m_Convert.RTData.y += 3; },
    };
    for (std::size_t i = 0; i < std::size(drawing); ++i) {
        SCOPED_TRACE(i);
        auto b = std::make_unique<CMySlide>();
        CopyData(a, *b);
        drawing[i](*b);
        // This check comes first because an entry that changed nothing would pass the two after
        // it. TakeDrawingData must then leave the pair equal under the full comparison, which also
        // shows that the entry touched nothing but drawing data.
        EXPECT_FALSE(SameModelData(a, *b));
        EXPECT_TRUE(SameCalculationData(a, *b));
        TakeDrawingData(a, *b);
        EXPECT_TRUE(SameModelData(a, *b));
    }
    // What the calculation reads still counts.
    const std::function<void(CMySlide&)> calculation[] = {
        [](CMySlide& s) { s.m_Convert.Origin.y += 1; },
        [](CMySlide& s) { s.m_PntLoadData.LoadList[2].PosX = 31; },
        [](CMySlide& s) { s.m_DistLoadData.LoadList[0].Load2 = 21; },
        [](CMySlide& s) { s.m_SoilData.SoilMap[0].PntList[0].y -= 0.5; },
        [](CMySlide& s) { s.m_AnchorData.AnchorMap[1].PntEnd.x = 41; },
    };
    // The opposite direction: leaving too much out of SameCalculationData would pass the loop
    // above, and only fails here.
    for (std::size_t i = 0; i < std::size(calculation); ++i) {
        SCOPED_TRACE(i);
        auto b = std::make_unique<CMySlide>();
        CopyData(a, *b);
        calculation[i](*b);
        EXPECT_FALSE(SameCalculationData(a, *b));
    }
}
