// Preview transform, extents and fit, and the preview drawing of each data class.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "cadplugin/DocData.h"
#include "cadplugin/tests/Fixtures.h"
#include "platform/RecordingDC.h"
#include "platform/Text.h"

namespace quillet::test {
namespace {

// With no size set the preview is 64 pixels high. A pixel is x = trunc((x - StartX) / blc) and y =
// 64 - trunc((y - StartY) / blc), because screen y grows downwards. For (10.7, 3.2) that is 10 and
// 64 - 3 = 61. The quotient is truncated before the subtraction: truncating 64 - 3.2 = 60.8 would
// give 60.
TEST(PreviewConvert, WorldToScreenTruncatesTowardZero)
{
    struct Case {
        double blc, sx0, sy0, x, y;
        int sx, sy;
    };
    // The negative rows separate truncation from rounding down: -0.5 becomes 0, not -1, and -2.5
    // becomes -2, so y is 64 + 2 = 66. With blc 2 and a start of (10, 20), the point (15, 25)
    // gives 2.5 in both directions, hence 2 and 62.
    for (const Case& c : {Case{1, 0, 0, 10.7, 3.2, 10, 61}, Case{1, 0, 0, -0.5, -0.5, 0, 64},
                          Case{1, 0, 0, -1.5, -2.5, -1, 66}, Case{2, 10, 20, 15, 25, 2, 62},
                          Case{0.5, -3, -3, -1, 1, 4, 56}}) {
        CConvert cv;
        cv.blc = c.blc;
        cv.StartX = c.sx0;
        cv.StartY = c.sy0;
        int sx = 0, sy = 0;
        cv.WorldToScreen(c.x, c.y, sx, sy);
        EXPECT_EQ(sx, c.sx) << c.x << "," << c.y;
        EXPECT_EQ(sy, c.sy) << c.x << "," << c.y;
    }
}

TEST(PreviewConvert, ScaleIsNeverZeroOrUndefined)
{
    CConvert cv;
    // A finite non-zero value is taken as it is; 0 asks for a fit to the current extents, and NaN
    // or infinity leaves the scale unchanged.
    cv.SetScale(2.5);
    EXPECT_EQ(cv.blc, 2.5);
    cv.SetScale(std::numeric_limits<double>::quiet_NaN());
    cv.SetScale(std::numeric_limits<double>::infinity());
    EXPECT_EQ(cv.blc, 2.5);
    // A preview of 20 pixels or less fits into one pixel instead of dividing by zero.
    cv.SetExtents({0, 0}, {5, 10});
    // The fit reserves 20 pixels for margins, so these sizes leave zero or fewer. With the usable
    // size held at 1 pixel, the scale is the larger of 5 / 1 and 10 / 1.
    for (int size : {20, 15, 0, -4}) {
        cv.SetScreenSize(size, size);
        cv.SetScale(0);
        EXPECT_EQ(cv.blc, 10.0) << size;
    }
    // Empty extents fit to nothing: the scale stays.
    cv.SetScreenSize(280, 200);
    // Equal corners have no width or height, and fitting them would give a scale of 0, by which
    // WorldToScreen would divide.
    cv.SetExtents({3, 3}, {3, 3});
    cv.SetScale(0);
    EXPECT_EQ(cv.blc, 10.0);
}

// The usable area is 260 by 180 pixels after a 10 pixel margin on each side. The extents are 5 by
// 10, so the scale is the larger of 5 / 260 and 10 / 180. The start lies 10 pixels, converted to
// drawing units, left of and below the lower left corner.
TEST(PreviewFit, OnePointLoadInA280By200Preview)
{
    CDocData d;
    d.m_Convert.SetScreenSize(280, 200);
    PickPointLoad(d, 1, {100, 50});
    d.FitPreview();
    const CConvert& cv = d.m_Convert;
    EXPECT_TRUE(d.m_bExtentsValid);
    EXPECT_EQ(cv.LBData, CPntStr(100, 50));
    EXPECT_EQ(cv.RTData, CPntStr(105, 60));
    EXPECT_DOUBLE_EQ(cv.blc, 10.0 / 180.0);
    EXPECT_DOUBLE_EQ(cv.StartX, 100 - 10 * cv.blc);
    EXPECT_DOUBLE_EQ(cv.StartY, 50 - 10 * cv.blc);
}

// The box starts as the seed point and the seed + (5, 5), then grows to take in each ticked item.
// That start is why flat or tiny items still get a box with a size.
TEST(PreviewFit, ExtentsOfEachKindOfItem)
{
    struct Case {
        const char* name;
        std::function<void(CDocData&)> pick;
        CPntStr lb, rt;
    };
    const Case cases[] = {
        {"ground",
         [](CDocData& d) {
             // The seed (0, 0) gives an upper right corner of (5, 5); the line widens it to 20,
             // but its height of 3 does not reach 5.
             PickGround(d, {{0, 0}, {20, 3}});
         },
         {0, 0},
         {20, 5}},
        {"circle",
         [](CDocData& d) {
             PickCircle(d, {0, 0}, 10);
         },
         {-10, -10},
         {10, 10}},
        {"arc",
         [](CDocData& d) {
             // An arc counts with the box of its full circle, although this one covers just the
             // upper right quarter.
             PickArc(d, {0, 0}, 10, {10, 0}, {0, 10});
         },
         {-10, -10},
         {10, 10}},
        {"range",
         [](CDocData& d) {
             // The seed is the upper left corner (2, 20), so the top becomes 20 + 5 = 25 even
             // though the range ends at 20.
             PickRange(d, {2, 12}, {8, 20});
         },
         {2, 12},
         {8, 25}},
        {"left",
         [](CDocData& d) {
             // Seeded by the first point (0.5, 9), hence the upper right corner (5.5, 14); the
             // second point only lowers the bottom to 8.
             PickLeft(d, {0.5, 9}, {2, 8});
         },
         {0.5, 8},
         {5.5, 14}},
        {"right",
         [](CDocData& d) {
             PickRight(d, {8, 1}, {19, 0.5});
         },
         {8, 0.5},
         {19, 6}},
        {"point load",
         [](CDocData& d) {
             // A point load also reserves 10 units above its point for the arrow: 50 + 10 = 60,
             // beyond the 55 given by the seed.
             PickPointLoad(d, 2, {100, 50});
         },
         {100, 50},
         {105, 60}},
        {"line load",
         [](CDocData& d) {
             // Both ends get the same 10 units on top, so the higher one sets the upper edge: 6 +
             // 10 = 16.
             PickLineLoad(d, 1, {10, 5}, {30, 6});
         },
         {10, 5},
         {30, 16}},
        {"anchor",
         [](CDocData& d) {
             // The seed is the anchor's first point, not its lower left one: (10, 20) gives (15,
             // 25), and the other end pulls the lower corner to (5, 15).
             PickAnchor(d, 1, {10, 20}, {5, 15});
         },
         {5, 15},
         {15, 25}},
        {"layers up to the limit",
         [](CDocData& d) {
             // Layer 3 lies beyond SoilNum = 2. Its far-off coordinates would show in the box if
             // it were counted.
             d.SoilNum = 2;
             PickSoil(d, 1, {{0, 0}, {10, 0}});
             PickSoil(d, 3, {{50, -50}, {60, -40}});
         },
         {0, 0},
         {10, 5}},
        {"loads up to the limit",
         [](CDocData& d) {
             // The second point load and the anchor exceed their limits of 1 and 0, so only the
             // load at the origin shapes the box.
             d.PntLoadNum = 1;
             d.AnthorNum = 0;
             PickPointLoad(d, 1, {0, 0});
             PickPointLoad(d, 2, {100, 100});
             PickAnchor(d, 1, {-50, -50}, {-40, -40});
         },
         {0, 0},
         {5, 10}},
        {"unticked and one-point items",
         [](CDocData& d) {
             // The unticked water line and the one-point layer are both far outside, so the result
             // is just the starting box around (0, 0).
             PickGround(d, {{0, 0}, {1, 1}});
             PickWater(d, {{-100, -100}, {100, 100}});
             d.m_WaterData.IsChecked = false;
             PickSoil(d, 1, {{-200, -200}});
         },
         {0, 0},
         {5, 5}},
    };
    for (const Case& c : cases) {
        CDocData d;
        c.pick(d);
        CPntStr lb, rt;
        ASSERT_TRUE(d.CalcExtents(lb, rt)) << c.name;
        EXPECT_EQ(lb, c.lb) << c.name;
        EXPECT_EQ(rt, c.rt) << c.name;
    }
}

// The seed decides where the box starts, so the order of search is part of the result. All kinds
// of item are present at first; each step checks the seed and then unticks its owner, which hands
// the role to the next kind.
TEST(PreviewFit, SeedComesFromTheFirstTickedItemInOrder)
{
    CDocData d;
    PickGround(d, {{0, 10}, {10, 0}});
    PickWater(d, {{0, 3}, {10, 2}});
    PickSoil(d, 1, {{-7, -7}});  // a single point is no layer line
    PickSoil(d, 2, {{0, -1}, {10, -2}});
    PickBrokenLine(d, {{1, 8}, {9, 1}});
    PickCircle(d, {5, 15}, 12);
    PickRange(d, {2, 12}, {8, 20});
    PickLeft(d, {0.5, 9}, {2, 8});
    PickRight(d, {8, 1}, {9.5, 0.5});
    PickPointLoad(d, 1, {-9, -9});
    // Load 1 is unticked, so the search has to go on within the same map and return load 2.
    d.m_PntLoadData.LoadList[1].IsChecked = false;
    PickPointLoad(d, 2, {3, 9});
    PickLineLoad(d, 1, {2, 8}, {4, 6});
    PickAnchor(d, 1, {6, 5}, {3, 4});

    CSurfaceData& f = d.m_SurfaceData;
    // Each entry pairs the seed expected now with the action that removes it. Circle and range
    // have derived seeds: centre (5, 15) with radius 12 gives (-7, 3), and the range gives its
    // left edge with its top edge, (2, 20).
    const std::pair<CPntStr, std::function<void()>> steps[] = {
        {{0, 10}, [&] { d.m_GroundData.IsChecked = false; }},
        {{0, 3}, [&] { d.m_WaterData.IsChecked = false; }},
        {{0, -1}, [&] { d.m_SoilData.SoilMap[2].IsChecked = false; }},
        {{1, 8}, [&] { f.IsCheckedLine = false; }},
        {{-7, 3}, [&] { f.IsCheckedCircle = false; }},
        {{2, 20}, [&] { f.IsCheckedRange = false; }},
        {{0.5, 9}, [&] { f.IsCheckedLeft = false; }},
        {{8, 1}, [&] { f.IsCheckedRight = false; }},
        {{3, 9}, [&] { d.m_PntLoadData.LoadList[2].IsChecked = false; }},
        {{2, 8}, [&] { d.m_DistLoadData.LoadList[1].IsChecked = false; }},
        {{6, 5}, [&] { d.m_AnchorData.AnchorMap[1].IsChecked = false; }},
    };
    for (const auto& [seed, untick] : steps) {
        CPntStr p;
        ASSERT_TRUE(d.GetFirstPoint(p));
        EXPECT_EQ(p, seed) << seed.x << "," << seed.y;
        untick();
    }
    // Distinct values that no item produces, so the checks below can tell that a failed
    // CalcExtents leaves its outputs untouched.
    CPntStr p(1, 2), lb(3, 4), rt(5, 6);
    EXPECT_FALSE(d.GetFirstPoint(p));
    EXPECT_FALSE(d.CalcExtents(lb, rt));
    EXPECT_EQ(lb, CPntStr(3, 4));
    EXPECT_EQ(rt, CPntStr(5, 6));
}

TEST(PreviewFit, RefitsOnlyAfterAPickAndNeverWithoutData)
{
    CDocData d;
    d.m_Convert.SetScreenSize(280, 200);
    d.FitPreview();  // nothing ticked: the new drawing's transform stays
    // The flag stays false when there was nothing to fit, so the next call tries again.
    EXPECT_FALSE(d.m_bExtentsValid);
    EXPECT_EQ(d.m_Convert.blc, 1.0);
    EXPECT_EQ(d.m_Convert.StartX, 0.0);
    EXPECT_EQ(d.m_Convert.StartY, 0.0);

    // 260 units over 260 usable pixels give a scale of 1, the same as in a new drawing; it is
    // StartX = 0 - 10 that proves a fit took place.
    PickGround(d, {{0, 0}, {260, 90}});
    d.FitPreview();
    EXPECT_DOUBLE_EQ(d.m_Convert.blc, 1.0);
    EXPECT_DOUBLE_EQ(d.m_Convert.StartX, -10.0);

    // Unticking does not refit; the next pick does.
    PickWater(d, {{0, 0}, {520, 10}});
    // The helper that added the water line leaves m_bExtentsValid set, so FitPreview keeps the old
    // transform although the visible data changed.
    d.m_GroundData.IsChecked = false;
    d.FitPreview();
    EXPECT_DOUBLE_EQ(d.m_Convert.blc, 1.0);
    // Clearing the flag is what triggers a refit. Only the water line is ticked now: 520 / 260 =
    // 2.
    d.m_bExtentsValid = false;
    d.FitPreview();
    EXPECT_DOUBLE_EQ(d.m_Convert.blc, 2.0);
    EXPECT_EQ(d.m_Convert.RTData, CPntStr(520, 10));

    // With nothing left to show, the last fit stays.
    d.m_WaterData.IsChecked = false;
    d.m_bExtentsValid = false;
    d.FitPreview();
    EXPECT_FALSE(d.m_bExtentsValid);
    EXPECT_DOUBLE_EQ(d.m_Convert.blc, 2.0);
}

// The painting calls, one per entry: "Op x,y ... pen=style/width/colour [hollow]".
std::string Painted(const CRecordingDC& dc)
{
    std::string s;
    for (const DrawCall& c : dc.Calls()) {
        switch (c.op) {
        case DrawOp::MoveTo:
        case DrawOp::LineTo:
        case DrawOp::Polyline:
        case DrawOp::Rectangle:
        case DrawOp::Ellipse:
        case DrawOp::Arc: break;
        // This continues the outer loop, so pen creation, selection and other bookkeeping calls
        // stay out of the text.
        default: continue;
        }
        if (!s.empty())
            s += "; ";
        s += DrawOpName(c.op);
        for (const PixelPnt& p : c.pts)
            s += StrFormat(" %d,%d", p.x, p.y);
        // MoveTo paints nothing, so the pen selected at that moment is left out of the comparison.
        if (c.op != DrawOp::MoveTo)
            s += StrFormat(" pen=%d/%d/%06X", c.pen.style, c.pen.width, c.pen.color);
        if ((c.op == DrawOp::Rectangle || c.op == DrawOp::Ellipse) && c.brush.kind == BrushKind::Null)
            s += " hollow";
    }
    return s;
}

TEST(PreviewDraw, EachClassDrawsItsTickedItems)
{
    struct Case {
        const char* name;
        std::function<void(CDocData&)> pick;
        std::string calls;
    };
    // No fit is run, so the scale stays 1 and the start (0, 0): in a 100 pixel preview a point
    // lands on x and 100 - y, each truncated. The ground point (10, 20) becomes 10,80.
    const Case cases[] = {
        {"ground",
         [](CDocData& d) {
             PickGround(d, {{0, 0}, {10, 20}});
         },
         "Polyline 0,100 10,80 pen=0/2/000000"},
        {"water",
         [](CDocData& d) {
             PickWater(d, {{0, 5}, {10, 5}});
         },
         "Polyline 0,95 10,95 pen=3/1/FF0000"},
        {"soil",
         [](CDocData& d) {
             PickSoil(d, 1, {{0, 1}, {10, 2}});
         },
         "Polyline 0,99 10,98 pen=0/2/3F3F7F"},
        {"broken line",
         [](CDocData& d) {
             PickBrokenLine(d, {{0, 9}, {5, 1}, {9, 1}});
         },
         "Polyline 0,91 5,99 9,99 pen=1/1/0000FF"},
        {"circle",
         [](CDocData& d) {
             PickCircle(d, {50, 50}, 10);
         },
         "Ellipse 40,40 60,60 pen=1/1/0000FF hollow"},
        {"arc",
         [](CDocData& d) {
             // The curve runs from the arc's start to its end, followed by the two radii, drawn as
             // one path from start to centre to end with a solid pen.
             PickArc(d, {50, 50}, 10, {60, 50}, {50, 60});
         },
         "Arc 40,40 60,60 60,50 50,40 pen=1/1/0000FF; MoveTo 60,50; LineTo 50,50 pen=0/1/0000FF; "
         "LineTo 50,40 pen=0/1/0000FF"},
        {"range",
         [](CDocData& d) {
             // Screen y is flipped, so the top edge 20 becomes 80 and comes first in the
             // rectangle.
             PickRange(d, {2, 12}, {8, 20});
         },
         "Rectangle 2,80 8,88 pen=0/1/0000FF hollow"},
        {"left",
         [](CDocData& d) {
             PickLeft(d, {0.5, 9}, {2, 8});
         },
         "MoveTo 0,91; LineTo 2,92 pen=0/4/FFFF00"},
        {"right",
         [](CDocData& d) {
             // 9.5 truncates to 9, and 0.5 truncates to 0 before the subtraction, which puts the
             // end at 100.
             PickRight(d, {8, 1}, {9.5, 0.5});
         },
         "MoveTo 8,99; LineTo 9,100 pen=0/4/FF0000"},
        {"point load",
         [](CDocData& d) {
             // The arrow points down at the load: its shaft starts 30 above the tip, and the two
             // barbs end 10 above it and 3 to either side.
             PickPointLoad(d, 1, {10, 20});
         },
         "MoveTo 10,50; LineTo 10,80 pen=0/2/0000FF; LineTo 13,70 pen=0/2/0000FF; MoveTo 10,80; "
         "LineTo 7,70 pen=0/2/0000FF"},
        {"line load",
         [](CDocData& d) {
             // The load line is drawn 20 above the picked points, with an arrow going down from
             // each of its ends to the point itself.
             PickLineLoad(d, 1, {10, 20}, {30, 25});
         },
         "MoveTo 10,60; LineTo 30,55 pen=0/1/0000FF; "
         "MoveTo 10,60; LineTo 10,80 pen=0/1/0000FF; LineTo 13,70 pen=0/1/0000FF; MoveTo 10,80; LineTo "
         "7,70 pen=0/1/0000FF; "
         "MoveTo 30,55; LineTo 30,75 pen=0/1/0000FF; LineTo 33,65 pen=0/1/0000FF; MoveTo 30,75; LineTo "
         "27,65 pen=0/1/0000FF"},
        {"anchor",
         [](CDocData& d) {
             // The head sits at the second point with the same barbs, 10 back and 3 aside, turned
             // along the anchor. At 45 degrees the offsets are about 9.19 and 4.95; truncated to 9
             // and 4, they give 14,81 and 9,76 from the tip 5,85.
             PickAnchor(d, 1, {10, 20}, {5, 15});
         },
         "MoveTo 10,80; LineTo 5,85 pen=0/1/0000FF; LineTo 14,81 pen=0/1/0000FF; MoveTo 5,85; "
         "LineTo 9,76 pen=0/1/0000FF"},
        // Nothing for items that are unticked, too short, empty or beyond their limit.
        {"unticked",
         [](CDocData& d) {
             PickGround(d, {{0, 0}, {10, 20}});
             d.m_GroundData.IsChecked = false;
         },
         ""},
        {"empty ticked lines",
         [](CDocData& d) {
             // A tick alone is not enough: a line needs at least two points, and here the lists
             // hold none or one.
             d.m_GroundData.IsChecked = d.m_WaterData.IsChecked = true;
             PickBrokenLine(d, {{1, 1}});
             PickSoil(d, 1, {{1, 1}});
         },
         ""},
        {"ticked without data",
         [](CDocData& d) {
             PickCircle(d, {50, 50}, 10);
             // The tick stays set while the data marker is cleared, which shows that both are
             // required before anything is drawn.
             d.m_SurfaceData.Circledata = 0;
             PickRange(d, {2, 12}, {8, 20});
             d.m_SurfaceData.ScanData = 0;
             PickPointLoad(d, 1, {10, 20});
             d.m_PntLoadData.LoadList[1].HasData = 0;
         },
         ""},
        {"beyond the limits",
         [](CDocData& d) {
             // Numbering starts at 1, so a limit of 0 hides even the first item, and layer 3 is
             // over a limit of 2.
             d.SoilNum = 2;
             d.PntLoadNum = d.DistLoadNum = d.AnthorNum = 0;
             PickSoil(d, 3, {{0, 1}, {10, 2}});
             PickPointLoad(d, 1, {10, 20});
             PickLineLoad(d, 1, {10, 20}, {30, 25});
             PickAnchor(d, 1, {10, 20}, {5, 15});
         },
         ""},
    };
    for (const Case& c : cases) {
        CDocData d;
        d.m_Convert.SetScreenSize(100, 100);
        c.pick(d);
        CRecordingDC dc;
        // Remembered so that the checks after drawing can show the original pen and brush were
        // selected back in.
        const DrawHandle pen = dc.SelectedPen();
        const DrawHandle brush = dc.SelectedBrush();
        d.DrawPreview(dc);
        EXPECT_EQ(Painted(dc), c.calls) << c.name;
        // Each pen or brush created while drawing has to be deleted again; a preview is repainted
        // often, and leftovers would add up.
        EXPECT_EQ(dc.LiveObjectCount(), 0) << c.name;
        EXPECT_EQ(dc.SelectedPen(), pen) << c.name;
        EXPECT_EQ(dc.SelectedBrush(), brush) << c.name;
    }
}

TEST(PreviewDraw, ClassesPaintInOrder)
{
    CDocData d;
    d.m_Convert.SetScreenSize(100, 100);
    // Picked in exactly the reverse of the painting order, so the result cannot come from the
    // order of picking.
    PickAnchor(d, 1, {10, 20}, {5, 15});
    PickLineLoad(d, 1, {10, 20}, {30, 25});
    PickPointLoad(d, 1, {10, 20});
    PickRight(d, {8, 1}, {9.5, 0.5});
    PickWater(d, {{0, 5}, {10, 5}});
    PickSoil(d, 1, {{0, 1}, {10, 2}});
    PickGround(d, {{0, 0}, {10, 20}});
    CRecordingDC dc;
    d.DrawPreview(dc);
    std::vector<std::string> pens;
    for (const DrawCall& c : dc.Calls()) {
        // Pen creation marks the start of each class's drawing: with one item apiece, a class adds
        // a single entry here however many strokes it makes.
        if (c.op != DrawOp::CreatePen)
            continue;
        // The recorded arguments are style, width and colour, in that order.
        pens.push_back(StrFormat("%lld/%lld/%06llX", c.args.at(0), c.args.at(1), c.args.at(2)));
    }
    // Ground, soil, water, slip-surface data, point loads, line loads, anchors.
    const std::vector<std::string> expected = {"0/2/000000", "0/2/3F3F7F", "3/1/FF0000", "0/4/FF0000",
                                               "0/2/0000FF", "0/1/0000FF", "0/1/0000FF"};
    EXPECT_EQ(pens, expected);
}

}  // namespace
}  // namespace quillet::test
