/*
 * Draws a CSurfaceData into a recording device context and checks the recorded lines, arcs,
 * ellipses and pens. DrawSketch shows the raw data, whose fields mostly end in 1, and DrawWork the
 * working data. The last two arguments pick the item: 1,0 is the broken line, 0,0 the circle or
 * arc, 0,1 the centre range, 0,2 the entry and exit ranges, and 0,3 draws nothing. Expected points
 * are written in model units and turned into pixels by Px().
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/SurfaceData.h"
#include "model/tests/Segments.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);

// Working values are shifted from the raw ones, so drawing from the wrong set fails: the raw arc
// starts at (30,58), the working one at (32,60). Both arcs share the one CircleRadius. The tests
// copy this record and change single fields to reach the other cases.
CSurfaceData Defined()
{
    CSurfaceData s;
    s.PntList1 = {{10, 50}, {20, 40}, {30, 45}};
    s.PntList = {{11, 51}, {21, 41}};
    s.Circledata = 2;
    s.CircleCentre1 = CPntStr(50, 80);
    s.CircleRadius = 30;
    s.ArcStart1 = CPntStr(30, 58);
    s.ArcEnd1 = CPntStr(70, 58);
    s.CalArc = true;
    s.CircleCentre = CPntStr(52, 82);
    s.ArcStart = CPntStr(32, 60);
    s.ArcEnd = CPntStr(72, 60);
    s.ScanData = true;
    s.ScanCentreRange1 = {CPntStr(10, 60), CPntStr(40, 90)};
    s.ScanCentreRange = {CPntStr(0, 60), CPntStr(40, 80)};
    s.XNum = 4;
    s.YNum = 2;
    s.CircleOutLeft = s.CircleOutRight = 1002;
    s.CircleOutLeftSet1 = {{0, 10}, {5, 10}};
    s.CircleOutRightSet1 = {{40, 20}, {45, 20}};
    s.CircleOutLeftSet = {{0, 10}, {1, 10}};
    s.CircleOutRightSet = {{40, 20}, {41, 20}};
    s.CircleOutLeftStep = s.CircleOutRightStep = 0.5;
    return s;
}

}  // namespace

TEST(SurfaceDraw, BrokenLineRawAndWorking)
{
    const CSurfaceData s = Defined();
    CRecordingDC sketch, work;
    s.DrawSketch(sketch, TestMapping(STATE_SKETCH), 1, 0);
    s.DrawWork(work, TestMapping(STATE_CHECKED), 1, 0);
    const auto a = Segments(sketch), b = Segments(work);
    // Three raw points give two segments, and the two working points give one.
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].a, Px(10, 50));
    EXPECT_EQ(a[1].b, Px(30, 45));
    EXPECT_EQ(a[0].pen, (PenInfo{PS_DASH, 1, kRed}));
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].b, Px(21, 41));
    // Pens and brushes made while drawing must be deleted by the time the call returns.
    EXPECT_EQ(sketch.LiveObjectCount(), 0);

    CSurfaceData empty;
    CRecordingDC none;
    empty.DrawSketch(none, TestMapping(STATE_SKETCH), 1, 0);
    empty.DrawWork(none, TestMapping(STATE_CHECKED), 1, 0);
    EXPECT_TRUE(none.Calls().empty());
}

TEST(SurfaceDraw, GivenCircleAndArc)
{
    CSurfaceData s = Defined();
    s.Circledata = 1;
    {
        CRecordingDC dc;
        s.DrawSketch(dc, TestMapping(STATE_SKETCH), 0, 0);
        const auto e = dc.CallsOf(DrawOp::Ellipse);
        ASSERT_EQ(e.size(), 1u);
        // The box comes from centre (50,80) and radius 30: first corner (50 - 30, 80 + 30), second
        // (50 + 30, 80 - 30).
        EXPECT_EQ(e[0].pts[0], Px(20, 110));
        EXPECT_EQ(e[0].pts[1], Px(80, 50));
        EXPECT_EQ(e[0].brush.kind, BrushKind::Null);  // hollow
        EXPECT_EQ(e[0].pen, (PenInfo{PS_DASH, 1, kRed}));
        EXPECT_TRUE(Segments(dc).empty());
        EXPECT_EQ(dc.CurrentBrush().kind, BrushKind::Solid);  // previous brush back
    }
    s.Circledata = 2;
    {
        CRecordingDC dc;
        s.DrawSketch(dc, TestMapping(STATE_SKETCH), 0, 0);
        const auto arcs = dc.CallsOf(DrawOp::Arc);
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_EQ(arcs[0].pts[0], Px(20, 110));
        // Points 0 and 1 of an arc are the corners of its box, 2 and 3 its start and end.
        EXPECT_EQ(arcs[0].pts[2], Px(30, 58));
        EXPECT_EQ(arcs[0].pts[3], Px(70, 58));
        EXPECT_EQ(arcs[0].pen.style, PS_DASH);
        const auto segs = Segments(dc);
        // Two solid radii go with the dashed arc: from its start to the centre, and one finishing
        // at its end.
        ASSERT_EQ(segs.size(), 2u);
        EXPECT_EQ(segs[0].a, Px(30, 58));
        EXPECT_EQ(segs[0].b, Px(50, 80));
        EXPECT_EQ(segs[1].b, Px(70, 58));
        EXPECT_EQ(segs[0].pen, (PenInfo{PS_SOLID, 1, kRed}));
    }
    {
        // The working arc is drawn whatever Circledata is, once computed.
        s.Circledata = 1;
        CRecordingDC dc;
        s.DrawWork(dc, TestMapping(STATE_CHECKED), 0, 0);
        const auto arcs = dc.CallsOf(DrawOp::Arc);
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_EQ(arcs[0].pts[2], Px(32, 60));
        EXPECT_EQ(Segments(dc)[0].b, Px(52, 82));
        // The arc points are still set, so CalArc alone decides whether the working arc appears.
        s.CalArc = false;
        CRecordingDC none;
        s.DrawWork(none, TestMapping(STATE_CHECKED), 0, 0);
        EXPECT_TRUE(none.Calls().empty());
    }
}

TEST(SurfaceDraw, CentreRangeWithGridOnlyWhenChecked)
{
    const CSurfaceData s = Defined();
    {
        CRecordingDC dc;
        s.DrawSketch(dc, TestMapping(STATE_SKETCH), 0, 1);
        const auto segs = Segments(dc);
        // The two stored corners become four sides, drawn in turn and closing at the first corner.
        ASSERT_EQ(segs.size(), 4u);
        EXPECT_EQ(segs[0].a, Px(10, 60));
        EXPECT_EQ(segs[0].b, Px(40, 60));
        EXPECT_EQ(segs[1].b, Px(40, 90));
        EXPECT_EQ(segs[2].b, Px(10, 90));
        EXPECT_EQ(segs[3].b, Px(10, 60));
    }
    {
        CRecordingDC dc;
        s.DrawWork(dc, TestMapping(STATE_CHECKED), 0, 1);
        const auto segs = Segments(dc);
        ASSERT_EQ(segs.size(), 3u + 1u + 4u);  // XNum - 1 and YNum - 1 grid lines, then the box
        // The range spans x 0 to 40 and y 60 to 80. XNum 4 puts upright lines at 10, 20 and 30,
        // and YNum 2 puts one level line at 70, which is segment 3.
        EXPECT_EQ(segs[0].a, Px(10, 60));
        EXPECT_EQ(segs[0].b, Px(10, 80));
        EXPECT_EQ(segs[2].a, Px(30, 60));
        EXPECT_EQ(segs[3].a, Px(0, 70));
        EXPECT_EQ(segs[3].b, Px(40, 70));
        EXPECT_EQ(segs[0].pen.color, RGB(200, 236, 247));
        // The box follows the grid, so its red lines lie on top.
        EXPECT_EQ(segs[4].pen.color, kRed);
        EXPECT_EQ(dc.LiveObjectCount(), 0);
    }
    {
        CRecordingDC dc;
        s.DrawWork(dc, TestMapping(STATE_QUERY), 0, 1);
        EXPECT_EQ(Segments(dc).size(), 4u);  // the box only
    }
    // Bad counts may drop only the grid; the four sides of the box must still appear.
    for (int n : {0, -3}) {  // counts from a file that cannot make a grid
        CSurfaceData bad = Defined();
        bad.XNum = bad.YNum = n;
        CRecordingDC dc;
        bad.DrawWork(dc, TestMapping(STATE_CHECKED), 0, 1);
        EXPECT_EQ(Segments(dc).size(), 4u);
    }
    CSurfaceData none = Defined();
    none.ScanData = false;
    CRecordingDC dc;
    none.DrawSketch(dc, TestMapping(STATE_SKETCH), 0, 1);
    none.DrawWork(dc, TestMapping(STATE_CHECKED), 0, 1);
    EXPECT_TRUE(dc.Calls().empty());
}

TEST(SurfaceDraw, EntryAndExitRanges)
{
    CSurfaceData s = Defined();
    {
        CRecordingDC dc;
        s.DrawSketch(dc, TestMapping(STATE_SKETCH), 0, 2);
        // Left is drawn before right, in cyan and then blue. The sketch uses width 4, the working
        // drawing width 3.
        const auto segs = Segments(dc);
        ASSERT_EQ(segs.size(), 2u);
        EXPECT_EQ(segs[0].pen, (PenInfo{PS_SOLID, 4, RGB(0, 255, 255)}));
        EXPECT_EQ(segs[1].pen, (PenInfo{PS_SOLID, 4, RGB(0, 0, 255)}));
        EXPECT_EQ(segs[1].b, Px(45, 20));
    }
    {
        CRecordingDC dc;
        s.DrawWork(dc, TestMapping(STATE_CHECKED), 0, 2);
        const auto segs = Segments(dc);
        // Two lines, then a cross per candidate point: left 0, 0.5 and right 40, 40.5.
        ASSERT_EQ(segs.size(), 2u + 4u * 2u);
        EXPECT_EQ(segs[0].pen, (PenInfo{PS_SOLID, 3, RGB(0, 255, 255)}));
        EXPECT_EQ(segs[1].pen, (PenInfo{PS_SOLID, 3, RGB(0, 0, 255)}));
        // Segments 0 and 1 are the lines and 2 to 5 the two left crosses, so 6 and 7 form the
        // cross at the first right point. Its arms reach 4 pixels each way, whatever the scale.
        const PixelPnt p = Px(40, 20);
        EXPECT_EQ(segs[6].a, (PixelPnt{p.x - 4, p.y}));
        EXPECT_EQ(segs[6].b, (PixelPnt{p.x + 4, p.y}));
        EXPECT_EQ(segs[7].a, (PixelPnt{p.x, p.y + 4}));
        EXPECT_EQ(segs[7].b, (PixelPnt{p.x, p.y - 4}));
        EXPECT_EQ(segs[2].pen.color, RGB(247, 200, 243));
        EXPECT_EQ(dc.LiveObjectCount(), 0);
    }
    {
        // A state of 1001 draws no working line and no crosses; a raw line needs 1001 or 1002.
        s.CircleOutRight = 1001;
        CRecordingDC dc;
        s.DrawWork(dc, TestMapping(STATE_CHECKED), 0, 2);
        // The left state is still 1002, yet only its line remains: crosses need both sides in the
        // working state.
        EXPECT_EQ(Segments(dc).size(), 1u);
        s.CircleOutLeft = 1;
        CRecordingDC sk;
        s.DrawSketch(sk, TestMapping(STATE_SKETCH), 0, 2);
        // Left is now 1 and drops out, while the right raw line is still drawn at 1001.
        EXPECT_EQ(Segments(sk).size(), 1u);
    }
    {
        // A working state whose line is empty ends the drawing there.
        CSurfaceData e = Defined();
        // The right line still has points, but the left side comes first and ends the drawing
        // before it.
        e.CircleOutLeftSet.clear();
        CRecordingDC dc;
        e.DrawWork(dc, TestMapping(STATE_CHECKED), 0, 2);
        EXPECT_TRUE(dc.Calls().empty());
    }
    CRecordingDC dc;  // automatic search: nothing
    Defined().DrawSketch(dc, TestMapping(STATE_SKETCH), 0, 3);
    Defined().DrawWork(dc, TestMapping(STATE_CHECKED), 0, 3);
    EXPECT_TRUE(dc.Calls().empty());
}
