/*
 * Draws a CResultData into a recording device context and checks the recorded calls: their order,
 * pixel positions, pens, brushes and texts. The helpers build candidates and slice points with
 * predictable coordinates; Px turns model points into the expected pixels, and Segments gives the
 * drawn lines as pairs of end points. Calculation status and view state decide what Draw shows,
 * and flags on the result switch single parts on. Draw also leaves state behind, the HitPntList,
 * which the tests read afterwards. Tests that depend on the range of factors call UpdateFsRange
 * before Draw.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/ResultData.h"
#include "model/tests/Segments.h"
#include "platform/Text.h"

namespace {

// The arc ends lie 20 to either side of the centre and 22 below it, about 29.7 away, which nearly
// fits the default radius of 30. They do not follow R: with another radius they are just
// recognisable points that Draw must take from the record and not compute.
CScanResultInfo Cand(int i, double fs, double x = 50, double y = 80, double R = 30)
{
    CScanResultInfo r;
    r.index = i;
    r.Fs = fs;
    r.CircleCentre = CPntStr(x, y);
    r.Radius = R;
    r.ArcStartPnt = CPntStr(x - 20, y - 22);
    r.ArcEndPnt = CPntStr(x + 20, y - 22);
    return r;
}

// The three points share one x, with ground above water above slip surface by default, so a record
// describes one vertical cut through the slope.
CThreePntInfo Three(int slice, double x, double ground = 40, double water = 30, double surf = 20)
{
    CThreePntInfo t;
    t.SliceNum = slice;
    t.GroundPnt = CPntStr(x, ground);
    t.WaterPnt = CPntStr(x, water);
    t.SurfacePnt = CPntStr(x, surf);
    return t;
}

// Keeps drawing order, so a test can tell the texts apart by their index.
std::vector<std::string> Texts(const CRecordingDC& dc)
{
    std::vector<std::string> out;
    for (const DrawCall& c : dc.CallsOf(DrawOp::TextOut))
        out.push_back(c.text);
    return out;
}

CResultData Finished()
{
    CResultData r;
    r.CalculateStatus = CALC_FINISHED;
    return r;
}

}  // namespace

TEST(ResultDraw, StatusAndStateChooseTheDisplay)
{
    // One result goes through all the blocks, and only its status changes between them. The order
    // of the blocks matters, since the later ones overwrite CALC_FINISHED.
    CResultData r = Finished();
    r.Result = "done";
    r.ThreePntList = {Three(0, 10), Three(1, 20)};
    {
        CRecordingDC dc;  // finished, but checked state: nothing
        r.Draw(dc, TestMapping(STATE_CHECKED));
        EXPECT_TRUE(dc.Calls().empty()) << dc.Dump();
    }
    {
        CRecordingDC dc;  // query state: the result map
        r.Draw(dc, TestMapping(STATE_QUERY));
        EXPECT_FALSE(dc.CallsOf(DrawOp::LineTo).empty());
        // Zero live objects means that the pens and brushes made while drawing were released
        // again. On a real device context, leaked ones would pile up with each repaint.
        EXPECT_EQ(dc.LiveObjectCount(), 0);
    }
    for (int status : {CALC_NOT_RUN, 1099}) {
        CRecordingDC dc;
        r.CalculateStatus = status;
        r.Draw(dc, TestMapping(STATE_QUERY));
        EXPECT_TRUE(dc.Calls().empty());
    }
    {
        CRecordingDC dc;  // running, in any state: the running text
        r.CalculateStatus = CALC_RUNNING;
        r.Draw(dc, TestMapping(STATE_CHECKED));
        ASSERT_EQ(dc.CallsOf(DrawOp::TextOut).size(), 1u);
        // The position is given in plain pixels, not through Px, so the running text does not move
        // with the model's mapping.
        EXPECT_EQ(dc.CallsOf(DrawOp::TextOut)[0].pts[0], (PixelPnt{0, 3}));
        EXPECT_EQ(dc.CallsOf(DrawOp::TextOut)[0].text, "done");
    }
}

TEST(ResultDraw, RunningShowsTheCurrentBestCircle)
{
    CResultData r;
    r.CalculateStatus = CALC_RUNNING;
    r.Result = ">>计算中";
    // The list is still empty here, so index 12 must be checked against its size before use. A
    // running calculation may have no best circle yet.
    r.nMinFs = 12;  // no such candidate: only the text
    {
        CRecordingDC dc;
        r.Draw(dc, TestMapping(STATE_CHECKED));
        ASSERT_EQ(dc.Calls().size(), 1u) << dc.Dump();
        EXPECT_EQ(dc.Calls()[0].op, DrawOp::TextOut);
    }
    r.ScanResultList = {Cand(0, 2.0), Cand(1, 1.5, 60, 90, 40)};
    r.nMinFs = 1;
    CRecordingDC dc;
    r.Draw(dc, TestMapping(STATE_CHECKED));
    const auto arcs = dc.CallsOf(DrawOp::Arc);
    ASSERT_EQ(arcs.size(), 1u);
    // The y axis of the model points up, so the top of the box is 90 + 40 = 130 and the bottom 90
    // - 40 = 50.
    EXPECT_EQ(arcs[0].pts[0], Px(20, 130));  // box of centre (60, 90), R 40
    EXPECT_EQ(arcs[0].pts[1], Px(100, 50));
    EXPECT_EQ(arcs[0].pts[2], Px(40, 68));  // from the arc start
    EXPECT_EQ(arcs[0].pts[3], Px(80, 68));  // to the arc end
    EXPECT_EQ(arcs[0].pen.style, PS_DASH);
    EXPECT_EQ(arcs[0].pen.color, RGB(255, 0, 0));
    const auto segs = Segments(dc);
    // The two lines are the radii, from the arc start to the centre and on to the arc end. They
    // are solid while the arc is dashed.
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].a, Px(40, 68));
    EXPECT_EQ(segs[0].b, Px(60, 90));
    EXPECT_EQ(segs[1].b, Px(80, 68));
    EXPECT_EQ(segs[1].pen.style, PS_SOLID);
    EXPECT_EQ(dc.LiveObjectCount(), 0);
}

TEST(ResultDraw, SliceLinesAtFirstRecordAndSlipLineThroughAll)
{
    CResultData r = Finished();
    r.ThreePntList = {Three(0, 10, 40, 30, 20), Three(0, 12, 41, 31, 19), Three(1, 14, 42, 32, 18),
                      Three(2, 16, 43, 33, 17), Three(2, 18, 44, 34, 16), Three(3, 20, 45, 35, 15)};
    CRecordingDC dc;
    r.Draw(dc, TestMapping(STATE_QUERY));
    const auto segs = Segments(dc);
    // Six records in four slices give four vertical lines and five pieces of slip line, since n
    // points are joined by n - 1 segments. The vertical lines come first.
    ASSERT_EQ(segs.size(), 4u + 5u) << dc.Dump();
    // Each row holds x, ground y and slip surface y of a slice's first record. The records at x =
    // 12 and x = 18 repeat slice numbers 0 and 2, so they get no vertical line but still bend the
    // slip line.
    const double firsts[4][3] = {{10, 40, 20}, {14, 42, 18}, {16, 43, 17}, {20, 45, 15}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(segs[k].a, Px(firsts[k][0], firsts[k][1]));
        EXPECT_EQ(segs[k].b, Px(firsts[k][0], firsts[k][2]));
        EXPECT_EQ(segs[k].pen.color, RGB(255, 0, 0));
    }
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(segs[4 + k].a, Px(r.ThreePntList[k].SurfacePnt.x, r.ThreePntList[k].SurfacePnt.y));
        EXPECT_EQ(segs[4 + k].b,
                  Px(r.ThreePntList[k + 1].SurfacePnt.x, r.ThreePntList[k + 1].SurfacePnt.y));
    }
    EXPECT_TRUE(dc.CallsOf(DrawOp::Rectangle).empty());  // no candidates: no legend
}

TEST(ResultDraw, CriticalCandidateWithItsFactor)
{
    CResultData r = Finished();
    r.ScanResultList = {Cand(0, 1.23456, 50, 80)};
    r.nMinFs = 0;
    CRecordingDC dc;
    r.Draw(dc, TestMapping(STATE_QUERY));
    const auto texts = dc.CallsOf(DrawOp::TextOut);
    ASSERT_EQ(texts.size(), 1u);
    // The factor is rounded to three decimals, not cut off: 1.23456 becomes 1.235.
    EXPECT_EQ(texts[0].text, "1.235");
    EXPECT_EQ(texts[0].pts[0], Px(50, 80));
    EXPECT_EQ(texts[0].textAlign & TA_BOTTOM, static_cast<unsigned>(TA_BOTTOM));
    // The alignment is left set on the device context after Draw, so texts drawn later with the
    // same context stand on their points too.
    EXPECT_EQ(dc.TextAlign(), static_cast<unsigned>(TA_BOTTOM));  // stays for the rest
    // A single candidate draws no legend; its centre is marked with the default classes.
    EXPECT_TRUE(dc.CallsOf(DrawOp::Rectangle).empty());
    ASSERT_EQ(r.HitPntList.size(), 1u);
    EXPECT_EQ(r.Legend.Bounds[1], 0.5);
    const auto segs = Segments(dc);
    ASSERT_EQ(segs.size(), 4u);                        // two radii, then the cross
    EXPECT_EQ(segs[2].pen.color, r.Legend.Colors[3]);  // 1.235 lies in (1.2, 1.4]: class 3
}

TEST(ResultDraw, LegendFromTheCandidates)
{
    CResultData r = Finished();
    r.ScanResultList = {Cand(0, 1.05), Cand(1, 3.2, 60, 80)};
    r.nMinFs = 0;
    // This sets the legend's classes from the smallest and largest factor, 1.05 and 3.2, and has
    // to come before Draw.
    r.UpdateFsRange();
    CRecordingDC dc;
    r.Draw(dc, TestMapping(STATE_QUERY));
    const auto rects = dc.CallsOf(DrawOp::Rectangle);
    ASSERT_EQ(rects.size(), 12u);
    for (int k = 0; k < 12; ++k) {
        // The twelve boxes are 25 pixels high and touch each other: box 0 spans y 35 to 60, and
        // box 11 spans 310 to 335.
        EXPECT_EQ(rects[k].pts[0], (PixelPnt{15, 35 + 25 * k}));
        EXPECT_EQ(rects[k].pts[1], (PixelPnt{30, 60 + 25 * k}));
        EXPECT_EQ(rects[k].brush.kind, BrushKind::Solid);
        EXPECT_EQ(rects[k].brush.color, r.Legend.Colors[k]);
        EXPECT_EQ(rects[k].pen.color, RGB(0, 0, 0));
    }
    const std::vector<std::string> got = Texts(dc);
    // Fifteen texts are the title, twelve class bounds, the largest factor with a plus sign, and
    // the critical candidate's label.
    ASSERT_EQ(got.size(), 15u);
    EXPECT_EQ(got[0], "边坡稳定系数");
    // The first eight steps are (1.7 - 0.95) / 8 = 0.09375 wide, the last three 0.25, so the
    // classes are finer near the low factors.
    const double bounds[] = {0.95,   1.04375, 1.1375, 1.23125, 1.325, 1.41875,
                             1.5125, 1.60625, 1.7,    1.95,    2.2,   2.45};
    for (int k = 0; k < 12; ++k) {
        ASSERT_EQ(got[1 + k].size(), 5u) << got[1 + k];  // "%.3f"
        // Three decimals can be off by 0.0005. A bound such as 1.5125 lies midway and may print as
        // 1.512 or 1.513; the tolerance, slightly wider than that, accepts both.
        EXPECT_NEAR(TextToDouble(got[1 + k]), bounds[k], 0.00051) << got[1 + k];
    }
    EXPECT_EQ(got[13], "3.200+");
    EXPECT_EQ(got[14], "1.050");  // the critical candidate, last
    const auto texts = dc.CallsOf(DrawOp::TextOut);
    EXPECT_EQ(texts[0].pts[0], (PixelPnt{10, 28}));
    EXPECT_EQ(texts[1].pts[0], (PixelPnt{30, 43}));
    EXPECT_EQ(texts[12].pts[0], (PixelPnt{30, 43 + 25 * 11}));
    EXPECT_EQ(texts[13].pts[0], (PixelPnt{30, 342}));
    for (const DrawCall& t : texts)  // standing on their points, as after the critical's
        EXPECT_EQ(t.textAlign & TA_BOTTOM, static_cast<unsigned>(TA_BOTTOM));
    EXPECT_EQ(dc.LiveObjectCount(), 0);
}

TEST(ResultDraw, CrossesAndHitPointsForValidCircles)
{
    CResultData r = Finished();
    // Candidates 0, 1 and 4 must drop out, for a factor of -1, a factor of 1000 and a radius of 0.
    // Factors 0.0 and 999.0 are still valid and mark the two ends of the accepted range.
    r.ScanResultList = {Cand(0, -1, 10, 10),  Cand(1, 1000, 20, 20),     Cand(2, 1.3, 30, 30),
                        Cand(3, 0.0, 40, 40), Cand(4, 2.0, 50, 50, 0.0), Cand(5, 999.0, 60, 60)};
    r.nMinFs = 2;
    r.UpdateFsRange();
    CRecordingDC dc;
    r.Draw(dc, TestMapping(STATE_QUERY));
    ASSERT_EQ(r.HitPntList.size(), 3u);
    // Hits stay in candidate order although the critical candidate, index 2, is drawn last. Its
    // place in HitPntList is thus not its drawing order.
    const int idx[] = {2, 3, 5};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.HitPntList[k].index, idx[k]);
        const PixelPnt p = Px((idx[k] + 1) * 10, (idx[k] + 1) * 10);
        // Hit points are stored in pixels, already mapped, so they fit only the mapping of the
        // last Draw.
        EXPECT_EQ(r.HitPntList[k].Pnt, CPntStr(p.x, p.y));
    }
    // Each cross: (cx - 3, cy) to (cx + 3, cy), then (cx, cy + 3) to (cx, cy - 3). The
    // other candidates' crosses, then the critical one's radii and cross.
    const auto segs = Segments(dc);
    // The last eight segments are two crosses of two strokes each, for candidates 3 and 5, then
    // the critical circle's two radii and its own cross. Leaving off the last four keeps the
    // others' crosses.
    std::vector<Segment> crosses(segs.end() - 8, segs.end() - 4);
    const PixelPnt c = Px(60, 60);  // candidate 5
    EXPECT_EQ(crosses[2].a, (PixelPnt{c.x - 3, c.y}));
    EXPECT_EQ(crosses[2].b, (PixelPnt{c.x + 3, c.y}));
    EXPECT_EQ(crosses[3].a, (PixelPnt{c.x, c.y + 3}));
    EXPECT_EQ(crosses[3].b, (PixelPnt{c.x, c.y - 3}));
    EXPECT_EQ(crosses[0].pen.color, r.Legend.Colors[0]);   // Fs 0
    EXPECT_EQ(crosses[2].pen.color, r.Legend.Colors[11]);  // Fs 999
    const Segment critical = segs.end()[-2];
    EXPECT_EQ(critical.a, (PixelPnt{Px(30, 30).x - 3, Px(30, 30).y}));
    EXPECT_EQ(critical.pen.color, r.Legend.GetColor(1.3));
    EXPECT_EQ(dc.LiveObjectCount(), 0);
}

// The critical candidate's circle, centre and factor come after every other candidate's
// cross, arc and pinned label, so that none of them covers it.
TEST(ResultDraw, CriticalCircleIsDrawnOverEveryOtherCandidate)
{
    CResultData r = Finished();
    for (int i = 0; i < 9; ++i)
        r.ScanResultList.push_back(Cand(i, 1.0 + 0.1 * i, 50 + i, 80));
    r.nMinFs = 0;
    r.UpdateFsRange();
    r.QuerySurface = true;
    r.QueryPoint = true;
    COnePointResulte pin;
    pin.index = 5;
    pin.CircleCentre = CPntStr(55, 80);
    pin.FsText = "1.500";
    r.PointResultList = {pin};
    r.ThreePntList = {Three(0, 40), Three(1, 60)};
    CRecordingDC dc;
    r.Draw(dc, TestMapping(STATE_QUERY));
    const auto& calls = dc.Calls();
    // label starts at the number of calls, which no index can reach, so the ASSERT below catches a
    // missing label. The loop keeps the last match of each kind.
    std::size_t label = calls.size(), lastOther = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].op == DrawOp::TextOut && calls[i].text == "1.000")
            label = i;
        // Any arc counts here, the critical candidate's own included, so its label must follow all
        // of them.
        if (calls[i].op == DrawOp::Arc || (calls[i].op == DrawOp::TextOut && calls[i].text == "1.500"))
            lastOther = i;
    }
    ASSERT_LT(label, calls.size()) << dc.Dump();
    EXPECT_GT(label, lastOther);
    // Its cross is the last one drawn, just before its label.
    const auto segs = Segments(dc);
    const PixelPnt c = Px(50, 80);
    EXPECT_EQ(segs.end()[-2].a, (PixelPnt{c.x - 3, c.y}));
    EXPECT_EQ(segs.end()[-1].b, (PixelPnt{c.x, c.y - 3}));
    EXPECT_EQ(r.HitPntList.size(), 9u);  // and it is still found by the hover
    EXPECT_EQ(r.HitPntList[0].index, 0);
    EXPECT_EQ(dc.CallsOf(DrawOp::TextOut).back().text, "1.000");
    EXPECT_EQ(dc.LiveObjectCount(), 0);
}

TEST(ResultDraw, CrossColourFollowsTheClassBounds)
{
    CResultData r = Finished();
    r.ScanResultList = {Cand(0, 1.05), Cand(1, 3.2)};
    r.nMinFs = 0;
    r.UpdateFsRange();
    CLegend l;
    l.Update(1.05, 3.2);
    // These two are added after UpdateFsRange so that they do not move the bounds; 0.5 would
    // otherwise become the new minimum. Bounds[3] belongs to the class below it, so a class
    // includes its upper bound and excludes its lower one.
    r.ScanResultList.push_back(Cand(2, l.Bounds[3], 70, 70));
    r.ScanResultList.push_back(Cand(3, 0.5, 80, 80));
    CRecordingDC dc;
    r.Draw(dc, TestMapping(STATE_QUERY));
    const auto segs = Segments(dc);
    // The last two crosses before the critical circle's radii and cross: class 2 for a
    // factor on Bounds[3], class 0 below Bounds[0].
    EXPECT_EQ(segs[segs.size() - 8].pen.color, l.Colors[2]);
    EXPECT_EQ(segs[segs.size() - 6].pen.color, l.Colors[0]);
}

TEST(ResultDraw, ArcFilter)
{
    CResultData r = Finished();
    // The factors sit on and just outside the limits of the filter: with DispRange 1, factors 1.0
    // and 1.3 keep their arcs, while 0.99 and 1.31 lose them. nMinFs is an index and need not name
    // the smallest factor for this test.
    r.ScanResultList = {Cand(0, 0.99, 10), Cand(1, 1.0, 20), Cand(2, 1.3, 30),
                        Cand(3, 1.31, 40), Cand(4, -1, 50),  Cand(5, 1000, 60)};
    r.nMinFs = 1;
    r.UpdateFsRange();
    r.QuerySurface = true;
    r.DispRange = 1;
    {
        CRecordingDC dc;
        r.Draw(dc, TestMapping(STATE_QUERY));
        const auto arcs = dc.CallsOf(DrawOp::Arc);
        // Two arcs in all show that the critical candidate, number 1, gets no additional arc of
        // its own. Its arc comes in list order and in its class colour.
        ASSERT_EQ(arcs.size(), 2u);
        EXPECT_EQ(arcs[0].pts[2], Px(0, 58));  // candidate 1: start (0, 58)
        EXPECT_EQ(arcs[1].pts[2], Px(10, 58));
        EXPECT_EQ(arcs[0].pen.color, r.Legend.GetColor(1.0));
        EXPECT_EQ(r.HitPntList.size(), 4u);  // crosses regardless of the filter
    }
    {
        r.DispRange = 0;  // every valid factor
        CRecordingDC dc;
        r.Draw(dc, TestMapping(STATE_QUERY));
        EXPECT_EQ(dc.CallsOf(DrawOp::Arc).size(), 4u);
    }
    {
        // Without QuerySurface even the critical circle has no arc when the calculation is
        // finished, unlike in the running display.
        r.QuerySurface = false;
        CRecordingDC dc;
        r.Draw(dc, TestMapping(STATE_QUERY));
        EXPECT_TRUE(dc.CallsOf(DrawOp::Arc).empty());
    }
}

TEST(ResultDraw, PinnedCentres)
{
    CResultData r = Finished();
    COnePointResulte p;
    p.index = 0;
    p.CircleCentre = CPntStr(50, 80);
    // The box holds left, top, right and bottom, here centre (50, 80) with radius 30: 50 - 30, 80
    // + 30, 50 + 30 and 80 - 30.
    p.CircleBox[0] = 20;
    p.CircleBox[1] = 110;
    p.CircleBox[2] = 80;
    p.CircleBox[3] = 50;
    p.ArcStartPnt = CPntStr(30, 58);
    p.ArcEndPnt = CPntStr(70, 58);
    p.FsText = "1.111";
    // The candidate list stays empty, so everything drawn for the pin must come from the values
    // stored in it, the text included.
    r.PointResultList = {p};
    {
        CRecordingDC dc;  // not shown without QueryPoint
        r.Draw(dc, TestMapping(STATE_QUERY));
        EXPECT_TRUE(dc.CallsOf(DrawOp::TextOut).empty());
    }
    r.QueryPoint = true;
    CRecordingDC dc;
    r.Draw(dc, TestMapping(STATE_QUERY));
    const auto texts = dc.CallsOf(DrawOp::TextOut);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "1.111");
    EXPECT_EQ(texts[0].pts[0], Px(50, 80));
    const auto segs = Segments(dc);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].a, Px(30, 58));
    EXPECT_EQ(segs[0].b, Px(50, 80));
    EXPECT_EQ(segs[1].b, Px(70, 58));
    EXPECT_EQ(segs[0].pen.color, RGB(0, 0, 0));
    const auto arcs = dc.CallsOf(DrawOp::Arc);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].pts[0], Px(20, 110));
    EXPECT_EQ(arcs[0].pts[1], Px(80, 50));
    EXPECT_EQ(arcs[0].pts[3], Px(70, 58));
}

TEST(ResultDraw, SliceHighlight)
{
    CResultData r = Finished();
    r.ThreePntList = {Three(0, 10), Three(1, 20, 41, 31, 19), Three(1, 25, 42, 32, 18),
                      Three(2, 30, 43, 33, 17)};
    for (int hi : {4, 7, -1}) {  // number of records or beyond, or none
        r.HiSlice = hi;
        CRecordingDC dc;
        r.Draw(dc, TestMapping(STATE_QUERY));
        EXPECT_TRUE(dc.CallsOf(DrawOp::FillPolygon).empty()) << hi;
    }
    // Slice 1 has records at x = 20 and x = 25. The piece after its last record runs to the first
    // record of slice 2 at x = 30, so the slice is filled without a gap.
    r.HiSlice = 1;  // a slice in two pieces
    CRecordingDC dc;
    r.Draw(dc, TestMapping(STATE_QUERY));
    const auto fills = dc.CallsOf(DrawOp::FillPolygon);
    ASSERT_EQ(fills.size(), 4u);
    // Each piece gives two polygons: the wet one from slip surface to water line, then the dry one
    // from water line to ground. Both go up the left side and down the right, so the outline does
    // not cross itself.
    const std::vector<PixelPnt> wet = {Px(20, 19), Px(20, 31), Px(25, 32), Px(25, 18)};
    const std::vector<PixelPnt> dry = {Px(20, 31), Px(20, 41), Px(25, 42), Px(25, 32)};
    EXPECT_EQ(fills[0].pts, wet);
    EXPECT_EQ(fills[1].pts, dry);
    EXPECT_EQ(fills[0].brush.kind, BrushKind::Hatch);
    EXPECT_EQ(fills[0].brush.hatch, HS_DIAGCROSS);
    EXPECT_EQ(fills[0].brush.color, RGB(0, 0, 255));
    EXPECT_EQ(fills[1].brush.hatch, HS_BDIAGONAL);
    EXPECT_EQ(fills[1].brush.color, RGB(0, 0, 0));
    EXPECT_EQ(fills[2].pts[0], Px(25, 18));  // second piece
    EXPECT_EQ(fills[3].pts[3], Px(30, 33));
    EXPECT_EQ(dc.LiveObjectCount(), 0);
}

TEST(ResultDraw, AnchorHighlight)
{
    CResultData r = Finished();
    CAnchorResultInfo a;
    a.anchor_id = 3;
    a.PntStart = CPntStr(10, 50);
    a.PntMid = CPntStr(20, 45);
    a.PntEnd = CPntStr(30, 40);
    // The copy has the same points, so only the number of segments shows whether it was drawn as
    // well. It also stands first in the list, which proves that HiAnchor is matched against
    // anchor_id and not used as a position.
    CAnchorResultInfo other = a;
    other.anchor_id = 4;
    r.AnchorResultList = {other, a};
    r.HiAnchor = 3;
    CRecordingDC dc;
    r.Draw(dc, TestMapping(STATE_QUERY));
    const auto segs = Segments(dc);
    // A thin line covers the whole anchor from start to end, then a thick red one goes over the
    // part from the end back to the middle point. The order keeps the thick part on top.
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].a, Px(10, 50));
    EXPECT_EQ(segs[0].b, Px(30, 40));
    EXPECT_EQ(segs[0].pen.width, 1);
    EXPECT_EQ(segs[1].a, Px(30, 40));
    EXPECT_EQ(segs[1].b, Px(20, 45));
    EXPECT_EQ(segs[1].pen.width, 4);
    EXPECT_EQ(segs[1].pen.color, RGB(255, 0, 0));
}
