/*
 * Tests the model as a whole: its starting state, the extents, drawing by state and the message
 * log. UpdateExtents gathers the raw lines, the slip surface and the anchors into the two corners
 * and the origin of m_Convert, while Draw picks raw or working data by the current state. The
 * drawing test sets the mapping by hand and compares recorded pixels. The log is shared between
 * threads and is read as a copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "model/MySlide.h"
#include "model/tests/Segments.h"

namespace {

bool HasLineTo(const CRecordingDC& dc, PixelPnt p)
{
    for (const DrawCall& c : dc.CallsOf(DrawOp::LineTo))
        if (c.pts[0] == p)
            return true;
    return false;
}

// The model state and the status in the mapping are separate fields, equal in a new model, so both
// have to change together.
void SetState(CMySlide& m, int state)
{
    m.m_nState = state;
    m.m_Convert.status = state;
}

}  // namespace

TEST(MySlide, NewModel)
{
    CMySlide m;
    EXPECT_EQ(m.m_nState, STATE_SKETCH);
    EXPECT_EQ(m.m_Convert.status, STATE_SKETCH);
    ASSERT_EQ(m.m_vecMessage.size(), 1u);
    EXPECT_EQ(m.m_vecMessage[0], ">>欢迎使用边坡计算软件Veltrin。");
    EXPECT_EQ(m.m_Convert.LBData, CPntStr(0, 0));
    EXPECT_EQ(m.m_Convert.RTData, CPntStr(5, 5));
    EXPECT_EQ(m.m_Convert.Origin, CPntStr(0, 0));
    EXPECT_EQ(m.m_ResultData.CalculateStatus, CALC_NOT_RUN);
    EXPECT_EQ(m.m_ResultData.nMinFs, -2);
}

TEST(MySlide, ExtentsNeedASeedLine)
{
    CMySlide m;
    m.m_Setting.SurfaceType = 1;
    m.m_SurfaceData.PntList1 = {{-500, -500}, {500, 500}};
    CAnchorInfo a;
    a.Data = 1;
    a.PntStart = CPntStr(-900, 0);
    a.PntEnd = CPntStr(900, 0);
    m.m_AnchorData.AnchorMap1[0] = a;
    m.m_GroundData.PntList1 = {{-300, -300}};  // one point is no seed
    // Neither the slip surface nor the anchor may start a box, although both reach far out. With
    // no line of two points, the default box from (0, 0) to (5, 5) stays.
    m.UpdateExtents();
    EXPECT_EQ(m.m_Convert.LBData, CPntStr(0, 0));
    EXPECT_EQ(m.m_Convert.RTData, CPntStr(5, 5));
    EXPECT_EQ(m.m_Convert.Origin, CPntStr(0, 0));
}

TEST(MySlide, ExtentsAndOrigin)
{
    // The box starts at the first point of the seed line, reaches 5 further in x and y, and then
    // widens to the other raw points. In the first case the top is 56.7 + 5 = 61.7, as the point
    // at 60 adds nothing. The origin is the lower left corner rounded down to a multiple of 100,
    // so -123.4 gives -200.
    struct Case {
        std::vector<CPntStr> ground, water;
        CPntStr lb, rt, origin;
    } cases[] = {
        {{{-123.4, 56.7}, {10, 60}}, {}, {-123.4, 56.7}, {10, 61.7}, {-200, 0}},
        {{{0, 0}, {3, 2}}, {}, {0, 0}, {5, 5}, {0, 0}},
        // A single ground point: the water line seeds; the ground point still widens.
        {{{250, 120}}, {{260, 130}, {270, 125}}, {250, 120}, {270, 135}, {200, 100}},
        {{{100, 100}, {350, 180}}, {{0.5, 99}, {400, 150}}, {0.5, 99}, {400, 180}, {0, 0}},
    };
    for (const Case& c : cases) {
        CMySlide m;
        m.m_GroundData.PntList1 = c.ground;
        m.m_WaterData.PntList1 = c.water;
        m.UpdateExtents();
        EXPECT_NEAR(m.m_Convert.LBData.x, c.lb.x, 1e-9);
        EXPECT_NEAR(m.m_Convert.LBData.y, c.lb.y, 1e-9);
        EXPECT_NEAR(m.m_Convert.RTData.x, c.rt.x, 1e-9);
        EXPECT_NEAR(m.m_Convert.RTData.y, c.rt.y, 1e-9);
        EXPECT_EQ(m.m_Convert.Origin, c.origin);
    }
}

TEST(MySlide, ExtentsFromLayersSlipSurfaceAndAnchors)
{
    CMySlide m;
    m.m_SoilData.SoilMap[3].PntList1 = {{40, -20}, {60, -10}};
    m.m_SoilData.SoilMap[1].PntList1 = {{-10, 5}};  // first key, too short to seed
    m.UpdateExtents();
    EXPECT_EQ(m.m_Convert.LBData, CPntStr(-10, -20));
    EXPECT_EQ(m.m_Convert.RTData, CPntStr(60, 5));  // seed (40, -20) + 5 widened
    // Rounding goes towards minus infinity: -10 and -20 both give -100, where dropping the
    // fraction would give 0.
    EXPECT_EQ(m.m_Convert.Origin, CPntStr(-100, -100));

    // With these settings the range of scan centres counts towards the extents and raises the top
    // to 60; the anchor then carries the right edge to 80.
    m.m_Setting.SurfaceType = 0;
    m.m_Setting.GetSurface = 1;
    m.m_SurfaceData.ScanData = true;
    m.m_SurfaceData.ScanCentreRange1 = {CPntStr(10, 30), CPntStr(40, 60)};
    CAnchorInfo a;
    a.Data = 1;
    a.PntStart = CPntStr(70, 0);
    a.PntEnd = CPntStr(80, -5);
    m.m_AnchorData.AnchorMap1[0] = a;
    CPntLoadInfo load;  // loads take no part
    load.PosX = 5000;
    m.m_PntLoadData.LoadList1[0] = load;
    m.UpdateExtents();
    EXPECT_EQ(m.m_Convert.LBData, CPntStr(-10, -20));
    EXPECT_EQ(m.m_Convert.RTData, CPntStr(80, 60));
}

TEST(MySlide, DrawByState)
{
    CMySlide m;
    // Raw and working lines end in different pixels, so the end point that is found shows which of
    // the two was drawn.
    m.m_GroundData.PntList1 = {{0, 0}, {10, 10}};
    m.m_GroundData.PntList = {{0, 0}, {20, 30}};
    m.m_Setting.SurfaceType = 1;
    m.m_SurfaceData.PntList1 = {{1, 1}, {11, 12}};
    m.m_SurfaceData.PntList = {{2, 2}, {22, 33}};
    CPolygonInfo cell;
    cell.p1 = CPntStr(0, 0);
    cell.p2 = CPntStr(1, 0);
    cell.p3 = CPntStr(1, 1);
    cell.p4 = CPntStr(0, 1);
    m.m_PolygonData.PolygonList = {cell};
    m.m_ResultData.CalculateStatus = CALC_RUNNING;
    m.m_ResultData.Result = "running";
    // Px works with the test mapping, so the model has to take over its values or no pixel would
    // match.
    const CConvert base = TestMapping(STATE_SKETCH);
    m.m_Convert.blc = base.blc;
    m.m_Convert.StartX = base.StartX;
    m.m_Convert.StartY = base.StartY;
    m.m_Convert.ScreenH = base.ScreenH;

    SetState(m, STATE_SKETCH);
    {
        CRecordingDC dc;
        m.Draw(dc);
        EXPECT_TRUE(HasLineTo(dc, Px(10, 10)));
        EXPECT_TRUE(HasLineTo(dc, Px(11, 12)));
        EXPECT_FALSE(HasLineTo(dc, Px(20, 30)));
        EXPECT_FALSE(HasLineTo(dc, Px(22, 33)));
        EXPECT_TRUE(dc.CallsOf(DrawOp::FillPolygon).empty());
        EXPECT_TRUE(dc.CallsOf(DrawOp::TextOut).empty());
    }
    for (int state : {STATE_CHECKED, STATE_QUERY}) {
        SetState(m, state);
        CRecordingDC dc;
        m.Draw(dc);
        EXPECT_FALSE(HasLineTo(dc, Px(10, 10)));
        EXPECT_FALSE(HasLineTo(dc, Px(11, 12)));
        EXPECT_TRUE(HasLineTo(dc, Px(20, 30)));
        EXPECT_TRUE(HasLineTo(dc, Px(22, 33)));
        // Polygons first, results last.
        ASSERT_FALSE(dc.Calls().empty());
        const auto& calls = dc.Calls();
        const auto firstFill = std::find_if(
            calls.begin(), calls.end(), [](const DrawCall& c) { return c.op == DrawOp::FillPolygon; });
        const auto firstLine = std::find_if(calls.begin(), calls.end(),
                                            [](const DrawCall& c) { return c.op == DrawOp::LineTo; });
        // Without a fill, firstFill would be the end of the list and this comparison would fail,
        // so it also proves that a fill exists.
        EXPECT_LT(firstFill - calls.begin(), firstLine - calls.begin());
        const auto texts = dc.CallsOf(DrawOp::TextOut);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "running");
        EXPECT_EQ(calls.back().op, DrawOp::TextOut);
        EXPECT_EQ(dc.LiveObjectCount(), 0);
    }
    // A state other than the three above draws nothing, not even the result text.
    SetState(m, 1004);
    CRecordingDC dc;
    m.Draw(dc);
    EXPECT_TRUE(dc.Calls().empty());
}

TEST(MySlide, MessageLogFromSeveralThreads)
{
    CMySlide m;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&m] {
            for (int i = 0; i < 500; ++i) {
                m.AppendMessage(">>line");
                (void)m.CopyMessages();
            }
        });
    // Joining first makes the count final: 4 * 500 lines plus the greeting give 2001. All threads
    // write the same text, so the last entry does not depend on their order.
    for (std::thread& t : threads)
        t.join();
    const std::vector<std::string> log = m.CopyMessages();
    ASSERT_EQ(log.size(), 2001u);
    EXPECT_EQ(log.front(), ">>欢迎使用边坡计算软件Veltrin。");
    EXPECT_EQ(log.back(), ">>line");
}
