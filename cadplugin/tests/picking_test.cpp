#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cadhost/Host.h"
#include "cadplugin/Picking.h"
#include "platform/Prompts.h"

using namespace quillet;
using cadhost::Point3d;

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

class Picking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counts outlive a CDocData, so without this reset a test that answers 37 would change
        // the default seen by the next one.
        ResetSegmentCounts();
        host.Docs().Create("slope.dxf");
    }
    // Needs an active document, which SetUp has created by the time a test body runs.
    cadhost::Database& Db() { return host.Docs().Active()->Db(); }
    template <class T>
    cadhost::ObjectId Add(const T& e)
    {
        return Db().Append(e);
    }
    cadhost::ObjectId AddLine(double x1, double y1, double x2, double y2)
    {
        cadhost::Line l;
        l.Start = {x1, y1, 0};
        l.End = {x2, y2, 0};
        return Add(l);
    }
    cadhost::ObjectId AddStraightSpline(double length)
    {
        cadhost::Spline s;
        // Degree 1 with two control points and the clamped knots 0, 0, 1, 1 gives a straight line
        // traversed at constant speed, so distance along the curve equals x and the expected
        // points can be worked out by hand. The knot count must stay at control points + degree +
        // 1 = 4.
        s.Degree = 1;
        s.ControlPoints = {{0, 0, 0}, {length, 0, 0}};
        s.Knots = {0, 0, 1, 1};
        return Add(s);
    }
    // Picks `id` for the item, answering the segment question with `answers` queued first.
    void Pick(cadhost::ObjectId id, int base, int index = 0)
    {
        ed.QueueEntity(id, {0, 0, 0});
        PickEntity(data, host, base, index);
    }
    bool Printed(const std::string& text) const { return ed.Output().find(text) != std::string::npos; }
    void ExpectUnlockedAndPromptPosted()
    {
        // A pick must leave no document lock behind, whether it stored points or was cancelled.
        EXPECT_EQ(host.Docs().Active()->LockCount(), 0);
        EXPECT_GE(ed.PromptsPosted(), 1);
    }

    // Declared before the host, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the editor outlives the host.
    cadhost::ScriptedEditor ed;
    cadhost::Host host{ed};
    CDocData data;
};

std::vector<double> Xs(const std::vector<CPntStr>& pts)
{
    std::vector<double> out;
    for (const CPntStr& p : pts)
        out.push_back(p.x);
    return out;
}

}  // namespace

TEST_F(Picking, LinePickedForTheGroundRunsTowardsIncreasingX)
{
    // Drawn from right to left on purpose: the stored list must start at (0, 0), so the pick has
    // to turn the two points round.
    const cadhost::ObjectId id = AddLine(10, 5, 0, 0);
    ed.QueueEntity(id, {5, 2.5, 0});
    PickEntity(data, host, ITEM_GROUND, 0);
    ASSERT_EQ(data.m_GroundData.PntList.size(), 2u);
    EXPECT_EQ(data.m_GroundData.PntList[0], CPntStr(0, 0));
    EXPECT_EQ(data.m_GroundData.PntList[1], CPntStr(10, 5));
    EXPECT_TRUE(data.m_GroundData.IsChecked);
    EXPECT_TRUE(Printed("\n命令:共拾取到2个数据点\n"));
    // One prompt only: a straight line has no segment count to ask for.
    ASSERT_EQ(ed.Prompts().size(), 1u);
    EXPECT_EQ(ed.Prompts()[0].prompt, "\n命令:请选择直线、多段线或样条曲线\n");
    EXPECT_EQ(ed.FocusCount(), 1);
    ExpectUnlockedAndPromptPosted();
    // The preview was fitted to the new extents.
    EXPECT_TRUE(data.m_bExtentsValid);
    // The lower left corner of the extents matches the smaller end of the line, which shows the
    // fit ran on the points just stored.
    EXPECT_EQ(data.m_Convert.LBData, CPntStr(0, 0));
}

TEST_F(Picking, PolylineLosesNearDuplicateVerticesAndTheCountSaysSo)
{
    cadhost::LwPolyline pl;
    // The second and third vertices are about 0.00064 apart, inside the 0.001 tolerance, so four
    // vertices become three. The third value on the first vertex adds no points to the result.
    pl.Vertices = {{0, 0, 0.5}, {5, 1}, {5.0005, 1.0004}, {10, 2}};
    const cadhost::ObjectId id = Add(pl);
    Pick(id, ITEM_SOIL, 2);
    ASSERT_EQ(data.m_SoilData.SoilMap.count(2), 1u);
    EXPECT_EQ(Xs(data.m_SoilData.SoilMap[2].PntList), (std::vector<double>{0, 5, 10}));
    EXPECT_TRUE(data.m_SoilData.SoilMap[2].IsChecked);
    EXPECT_TRUE(Printed("共拾取到3个数据点"));
    // A run within 0.001 of its first point is thinned against that point.
    std::vector<CPntStr> run{{0, 0}, {0.0006, 0}, {0.0012, 0}, {0.0018, 0}};
    // Each point is measured against the last one kept, not against its neighbour. 0.0006 is
    // dropped against 0, 0.0012 is far enough from 0 to stay, and 0.0018 is dropped against
    // 0.0012. Comparing neighbours would collapse the whole run to one point, since each gap is
    // only 0.0006.
    RemoveNearDuplicates(run);
    EXPECT_EQ(Xs(run), (std::vector<double>{0, 0.0012}));
}

TEST_F(Picking, SplineIsDividedIntoStepsAlongItsLength)
{
    struct Case {
        double length;
        std::vector<double> xs;
    };
    // With 5 segments the step is length / 5, and steps are taken while they lie below length -
    // 0.1; the exact end point is then added. For 10.0 that gives 0, 2, 4, 6, 8 and then 10. The
    // margin keeps a last step that lands on or just short of the end from doubling the end point.
    const Case cases[] = {
        {10.0, {0, 2, 4, 6, 8, 10}},
        {10.05, {0, 2.01, 4.02, 6.03, 8.04, 10.05}},  // 10.05 is not below 9.95
    };
    for (const Case& c : cases) {
        // A new record per case keeps the points of the previous spline out of the comparison; the
        // segment count is not part of it and stays at 5.
        data = CDocData();
        ed.QueueEntity(AddStraightSpline(c.length));
        ed.QueueStatus(cadhost::InputStatus::None);  // Enter keeps 5
        PickEntity(data, host, ITEM_GROUND, 0);
        const std::vector<double> xs = Xs(data.m_GroundData.PntList);
        ASSERT_EQ(xs.size(), c.xs.size()) << c.length;
        for (std::size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], c.xs[i], 1e-9) << c.length;
    }
    // Prompt 0 is the entity question, prompt 1 the segment question, with the current count shown
    // in brackets as the default.
    EXPECT_EQ(ed.Prompts()[1].prompt, "\n命令:请输入样条曲线分段段数(5-200)[5]:");
}

TEST_F(Picking, SegmentAnswersAreClampedAndKeptCancelStoresNothing)
{
    const cadhost::ObjectId spline = AddStraightSpline(100);
    struct Case {
        int answer;
        int count;
    };
    // Answers are forced into 5 to 200: 300 becomes 200 and 2 becomes 5, while 37 passes
    // unchanged. 37 has to come last, since the checks after the loop rely on it being the
    // remembered count.
    for (const Case& c : {Case{300, 200}, Case{2, 5}, Case{37, 37}}) {
        ed.QueueEntity(spline);
        ed.QueueInt(c.answer);
        PickEntity(data, host, ITEM_WATER, 0);
        EXPECT_EQ(SplineSegments(), c.count) << c.answer;
    }
    EXPECT_EQ(ArcSegments(), 5);  // its own value
    // 37 steps starting at 0 plus the end point make 38 points.
    EXPECT_EQ(data.m_WaterData.PntList.size(), 38u);

    const std::vector<CPntStr> before = data.m_WaterData.PntList;
    ed.QueueEntity(spline);
    ed.QueueStatus(cadhost::InputStatus::Cancel);
    // The earlier picks printed their point counts, so the output must be emptied before checking
    // that the cancelled one prints none.
    ed.ClearOutput();
    PickEntity(data, host, ITEM_WATER, 0);
    EXPECT_EQ(data.m_WaterData.PntList.size(), before.size());
    EXPECT_FALSE(Printed("共拾取到"));
    // Cancelling the segment question leaves the remembered count alone as well as the stored
    // points.
    EXPECT_EQ(SplineSegments(), 37);
    ExpectUnlockedAndPromptPosted();
}

// The end angle is smaller than the start angle, so the sweep is 10 - 350 + 360 = 20 degrees.
// Using the plain difference of -340 would give a wrong length and no usable steps.
TEST_F(Picking, ArcAcrossZeroDegreesAsBrokenLine)
{
    cadhost::Arc a;
    a.Center = {0, 0, 0};
    a.Radius = 10;
    a.StartAngle = 350 * kDeg;
    a.EndAngle = 10 * kDeg;
    ed.QueueEntity(Add(a));
    ed.QueueInt(5);
    PickEntity(data, host, ITEM_BROKEN_LINE, 0);
    const std::vector<CPntStr>& pts = data.m_SurfaceData.PntList;
    // L = 10 * 20 degrees = 3.49; steps of 0.698 below 3.39, then the end point.
    ASSERT_EQ(pts.size(), 6u);
    EXPECT_NEAR(pts.front().y, -10 * std::sin(10 * kDeg), 1e-9);
    EXPECT_NEAR(pts.back().y, 10 * std::sin(10 * kDeg), 1e-9);
    // Five segments over 20 degrees are 4 degrees each, so the second point lies at -10 + 4 = -6
    // degrees.
    EXPECT_NEAR(std::atan2(pts[1].y, pts[1].x) / kDeg, -6.0, 1e-6);
    EXPECT_TRUE(data.m_SurfaceData.IsCheckedLine);
    EXPECT_EQ(ed.Prompts()[1].prompt, "\n命令:请输入圆弧分段段数(5-200)[5]:");
}

TEST_F(Picking, CircleAndArcGoIntoTheCircleItem)
{
    // Ground points are set beforehand so that a circle picked while the ground item is selected
    // can be seen to leave them untouched.
    data.m_GroundData.PntList = {{0, 0}, {1, 1}};
    cadhost::Circle c;
    c.Center = {3, 4, 0};
    c.Radius = 2;
    Pick(Add(c), ITEM_GROUND);  // whatever item is selected
    // A reference into data, so the checks after the second pick read the updated values.
    const CSurfaceData& s = data.m_SurfaceData;
    // Circledata tells the two shapes apart: 1 after a circle, 2 after an arc.
    EXPECT_EQ(s.Circledata, 1);
    EXPECT_TRUE(s.IsCheckedCircle);
    EXPECT_EQ(s.CircleCentre, CPntStr(3, 4));
    EXPECT_EQ(s.CircleRadius, 2);
    EXPECT_EQ(data.m_GroundData.PntList.size(), 2u);
    EXPECT_TRUE(Printed("共拾取到1个数据点"));

    cadhost::Arc a;
    a.Center = {0, 0, 0};
    a.Radius = 5;
    a.StartAngle = 0;
    a.EndAngle = 90 * kDeg;
    const cadhost::ObjectId arc = Add(a);
    Pick(arc, ITEM_CIRCLE);
    EXPECT_EQ(s.Circledata, 2);
    // The arc's ends are computed from centre, radius and angles: radius 5 from 0 to 90 degrees
    // starts at (5, 0) and ends at (0, 5).
    EXPECT_NEAR(s.ArcStart.x, 5, 1e-12);
    EXPECT_NEAR(s.ArcEnd.y, 5, 1e-12);
    EXPECT_EQ(ed.Prompts().back().prompt, "\n命令:请选择圆或圆弧\n");

    ed.ClearOutput();
    Pick(arc, ITEM_SOIL, 1);  // an arc for a layer line: nothing
    EXPECT_TRUE(Printed("\n命令:未拾取到数据\n"));
    // The refused arc must not even leave an empty entry for layer 1 in the map.
    EXPECT_TRUE(data.m_SoilData.SoilMap.empty());
}

TEST_F(Picking, RefusedPicksPrintTheirMessageAndChangeNothing)
{
    // Has two usable vertices, yet is refused because of its entity type: only the lightweight
    // polyline is accepted.
    cadhost::Polyline2d old;
    old.Vertices = {{0, 0, 0}, {1, 1, 0}};
    cadhost::Text text;
    const cadhost::ObjectId oldId = Add(old), textId = Add(text), emptyId = Add(cadhost::LwPolyline());
    struct Case {
        const char* what;
        cadhost::InputStatus status;
        cadhost::ObjectId id;
        const char* message;
    };
    // Rows with a status other than Normal never reach an entity, so their id of 0 is unused. 9999
    // was never appended and therefore cannot be opened.
    const Case cases[] = {
        {"cancel", cadhost::InputStatus::Cancel, 0, "\n命令:用户取消\n "},
        {"nothing hit", cadhost::InputStatus::Error, 0, "\n命令:没选任何线段!!\n"},
        {"old polyline", cadhost::InputStatus::Normal, oldId, "\n命令:不是合适的多段线\n"},
        {"text", cadhost::InputStatus::Normal, textId, "\n命令:请选择有效目标\n"},
        {"empty polyline", cadhost::InputStatus::Normal, emptyId, "\n命令:未拾取到数据\n"},
        {"erased entity", cadhost::InputStatus::Normal, 9999, "\n命令:某处有错误出现\n"},
    };
    for (const Case& c : cases) {
        ed.ClearOutput();
        if (c.status == cadhost::InputStatus::Normal)
            ed.QueueEntity(c.id);
        else
            ed.QueueStatus(c.status);
        PickEntity(data, host, ITEM_GROUND, 0);
        EXPECT_TRUE(Printed(c.message)) << c.what << ": " << ed.Output();
        EXPECT_FALSE(Printed("共拾取到")) << c.what;
        EXPECT_TRUE(data.m_GroundData.PntList.empty()) << c.what;
        // Checked in each row because every one of these early exits has to release the document
        // too.
        EXPECT_EQ(host.Docs().Active()->LockCount(), 0) << c.what;
    }
    // Nothing selected, or an item entered by points only: no question at all.
    const std::size_t asked = ed.Prompts().size();
    for (int base : {-1, int(ITEM_POINT_LOAD), int(ITEM_LEFT_SEGMENT)})
        PickEntity(data, host, base, 1);
    // The reverse of the loop above: the circle item can only be picked as an entity, so entering
    // it by points is refused.
    PickPoints(data, host, ITEM_CIRCLE, 0);
    PickPoints(data, host, -1, -1);
    EXPECT_EQ(ed.Prompts().size(), asked);
}

// Direction matters for an anchor, so unlike a ground line it is not turned towards increasing x.
// From (10, 20) to (5, 15) both differences are -5, which gives length sqrt(50) and angle 225
// degrees.
TEST_F(Picking, AnchorKeepsItsOrderWithLengthAndAngle)
{
    ed.QueuePoint({10, 20, 0});
    ed.QueuePoint({5, 15, 0});
    PickPoints(data, host, ITEM_ANCHOR, 1);
    const CAnchorInfo& a = data.m_AnchorData.AnchorMap.at(1);
    EXPECT_EQ(a.x1, 10);
    EXPECT_EQ(a.y1, 20);
    EXPECT_EQ(a.x2, 5);
    EXPECT_NEAR(a.Length, std::sqrt(50.0), 1e-12);
    EXPECT_NEAR(a.Angle, 225.0, 1e-6);
    EXPECT_EQ(a.HasData, 1);
    EXPECT_TRUE(a.IsChecked);
    // The anchor is complete after two points, so no third question is asked and no closing Enter
    // is needed.
    ASSERT_EQ(ed.Prompts().size(), 2u);
    // Must stop the test when it fails, because the next line dereferences the optional.
    ASSERT_TRUE(ed.Prompts()[1].base.has_value());
    EXPECT_EQ(*ed.Prompts()[1].base, (Point3d{10, 20, 0}));
    EXPECT_EQ(ed.Prompts()[1].prompt, " 命令:请输入或选择下个点位置，按右键结束:\n");
    ASSERT_EQ(ed.TempVectors().size(), 1u);
    EXPECT_EQ(ed.TempVectors()[0].Color, 100);
    EXPECT_FALSE(ed.TempVectors()[0].Highlight);
    ExpectUnlockedAndPromptPosted();
}

TEST_F(Picking, PointLoadAsksOnceAndEnterAtTheFirstPromptCancels)
{
    ed.QueuePoint({12.5, 3, 0});
    ed.QueuePoint({99, 99, 0});  // never asked for
    PickPoints(data, host, ITEM_POINT_LOAD, 3);
    EXPECT_EQ(ed.Prompts().size(), 1u);
    EXPECT_EQ(ed.Pending(), 1u);
    Point3d unused;
    // Takes the leftover point out of the queue; otherwise the next pick would receive it instead
    // of the Enter queued below.
    ed.GetPoint(nullptr, "", unused);
    EXPECT_EQ(ed.Prompts()[0].prompt, "命令:请输入或选择点位置:\n");
    const CPntLoadInfo& p = data.m_PntLoadData.LoadList.at(3);
    EXPECT_EQ(p.x, 12.5);
    EXPECT_EQ(p.y, 3);
    EXPECT_TRUE(Printed("共拾取到1个数据点"));

    CDocData fresh;
    ed.ClearOutput();
    ed.QueueStatus(cadhost::InputStatus::None);
    PickPoints(fresh, host, ITEM_POINT_LOAD, 1);
    EXPECT_EQ(ed.Output().substr(ed.Output().size() - std::string("\n命令:用户取消\n ").size()),
              "\n命令:用户取消\n ");
    EXPECT_TRUE(fresh.m_PntLoadData.LoadList.empty());
    EXPECT_EQ(host.Docs().Active()->LockCount(), 0);
}

TEST_F(Picking, LinesOfPointsGoOnUntilTheUserEndsThem)
{
    // Entered from right to left, with the third point 0.0005 from the second. The expected 20
    // rather than 20.0005 means thinning follows the order of entry and comes before the reversal:
    // reversing first would have kept 20.0005.
    for (Point3d p : {Point3d{30, 0, 0}, Point3d{20, 1, 0}, Point3d{20.0005, 1, 0}, Point3d{10, 2, 0}})
        ed.QueuePoint(p);
    ed.QueueStatus(cadhost::InputStatus::None);
    PickPoints(data, host, ITEM_GROUND, 0);
    EXPECT_EQ(Xs(data.m_GroundData.PntList), (std::vector<double>{10, 20, 30}));  // reversed
    // Four points were entered, so three connecting lines were drawn, including the tiny one to
    // the near duplicate.
    EXPECT_EQ(ed.TempVectors().size(), 3u);
    EXPECT_TRUE(Printed("共拾取到3个数据点"));
    // One point is too few for a line: nothing stored.
    ed.QueuePoint({0, 0, 0});
    ed.QueueStatus(cadhost::InputStatus::Cancel);
    PickPoints(data, host, ITEM_WATER, 0);
    EXPECT_TRUE(data.m_WaterData.PntList.empty());
    EXPECT_FALSE(data.m_WaterData.IsChecked);
}

TEST_F(Picking, CentreRangeFromTwoCornersDrawsItsRectangle)
{
    // Opposite corners given as lower right and upper left; they are stored as the smallest and
    // largest coordinates, (2, 1) and (8, 5).
    ed.QueuePoint({8, 1, 0});
    ed.QueuePoint({2, 5, 0});
    PickPoints(data, host, ITEM_CENTRE_RANGE, 0);
    const CSurfaceData& s = data.m_SurfaceData;
    EXPECT_EQ(s.ScanData, 1);
    EXPECT_TRUE(s.IsCheckedRange);
    EXPECT_EQ(s.ScanCentreRange[0], CPntStr(2, 1));
    EXPECT_EQ(s.ScanCentreRange[1], CPntStr(8, 5));
    EXPECT_EQ(ed.TempVectors().size(), 5u);  // the rubber band and four sides
    EXPECT_TRUE(Printed("共拾取到2个数据点"));
    // A polyline rectangle picked as an entity keeps its vertex order and sets the same.
    cadhost::LwPolyline pl;
    pl.Vertices = {{10, 0}, {0, 0}, {0, 3}, {10, 3}};
    data = CDocData();
    Pick(Add(pl), ITEM_CENTRE_RANGE);
    EXPECT_EQ(data.m_SurfaceData.ScanCentreRange[0], CPntStr(0, 0));
    EXPECT_EQ(data.m_SurfaceData.ScanCentreRange[1], CPntStr(10, 3));
}

TEST(StoreItemPoints, EachItemStoresWhatItNeedsAndNothingWithTooFewPoints)
{
    const std::vector<CPntStr> two{{1, 2}, {3, 4}};
    CDocData d;
    StoreItemPoints(d, two, ITEM_LEFT_SEGMENT, 0);
    StoreItemPoints(d, two, ITEM_RIGHT_SEGMENT, 0);
    // Index 500 is accepted for a line load, whereas layer 101 below is over the limit for soil.
    StoreItemPoints(d, two, ITEM_LINE_LOAD, 500);
    StoreItemPoints(d, {{1, 2}}, ITEM_LINE_LOAD, 2);  // too few
    StoreItemPoints(d, two, ITEM_CENTRE_RANGE, 0);    // needs four
    StoreItemPoints(d, two, ITEM_SOIL, 101);          // beyond the cap
    StoreItemPoints(d, two, ITEM_POINT_LOAD, 0);      // no item 0
    EXPECT_EQ(d.m_SurfaceData.CircleOutLeft, 1);
    EXPECT_EQ(d.m_SurfaceData.CircleOutRightPnt[1], CPntStr(3, 4));
    EXPECT_TRUE(d.m_SurfaceData.IsCheckedRight);
    // Exactly one entry: the call for index 2 with a single point must not have created one.
    ASSERT_EQ(d.m_DistLoadData.LoadList.size(), 1u);
    EXPECT_EQ(d.m_DistLoadData.LoadList.at(500).x2, 3);
    EXPECT_EQ(d.m_SurfaceData.ScanData, 0);
    EXPECT_TRUE(d.m_SoilData.SoilMap.empty());
    EXPECT_TRUE(d.m_PntLoadData.LoadList.empty());
}

TEST(CheckWorldUcs, OnlyTheWorldSystemPasses)
{
    cadhost::ScriptedEditor ed;
    cadhost::Host host(ed);
    CScriptedPrompts prompts;
    EXPECT_TRUE(CheckWorldUcs(host, prompts));
    EXPECT_TRUE(prompts.Messages().empty());
    // WORLDUCS is 0 when the current coordinate system is not the world one; the check above
    // passes with the editor's initial value.
    ed.SetVar("WORLDUCS", cadhost::SysVar(0));
    EXPECT_FALSE(CheckWorldUcs(host, prompts));
    ASSERT_EQ(prompts.ShownPrompts().size(), 1u);
    EXPECT_EQ(prompts.ShownPrompts()[0].text,
              "图件不是世界坐标系(WCS)，请转换后继续\n方法：输入命令'UCS'回车，选择'W'回车");
    // Masking leaves only the button bits, so an icon flag in the type does not affect the
    // comparison.
    EXPECT_EQ(prompts.ShownPrompts()[0].type & MB_TYPEMASK, MB_OK);
}

namespace {

// The user does something else (`whileAsked`) while the first question is open.
class InterruptedEditor : public cadhost::ScriptedEditor
{
public:
    std::function<void()> whileAsked;

protected:
    // Hooks in just before the scripted answer is returned, while the calling pick is still
    // waiting for it.
    Answer Raw(Ask kind, std::string_view prompt, const Point3d* base) override
    {
        // Clears the member before calling it, so the action runs at the first question only and a
        // question asked from inside it would not call it again.
        if (auto f = std::exchange(whileAsked, nullptr))
            f();
        return ScriptedEditor::Raw(kind, prompt, base);
    }
};

}  // namespace

// Closing a drawing destroys its record, and PickEntity and PickPoints hold a reference to that
// record while they wait. Close therefore has to refuse while a question is open, or the pick
// would write its points into a dead object.
TEST(PickingWhileClosing, TheDrawingStaysOpenUntilItsInputHasEnded)
{
    for (const bool entity : {true, false}) {
        SCOPED_TRACE(entity ? "entity" : "points");
        InterruptedEditor ed;
        cadhost::Host host(ed);
        // Records live and die with their drawing, as the plug-in keeps them.
        cadhost::DocDataManager<CDocData> records(host.Docs());
        cadhost::Document* doc = host.Docs().Create("slope.dxf");
        cadhost::Line l;
        l.Start = {10, 5, 0};
        const cadhost::ObjectId id = doc->Db().Append(l);
        // Starts as true so that the check below also fails if the callback never ran.
        bool closed = true;
        ed.whileAsked = [&] { closed = host.Docs().Close(doc); };
        if (entity) {
            ed.QueueEntity(id);
            PickEntity(*records.Data(doc), host, ITEM_GROUND, 0);
        } else {
            // No ending answer is queued: the line ends when the script runs out, and the two
            // points are still stored.
            ed.QueuePoint({10, 5, 0});
            ed.QueuePoint({0, 0, 0});
            PickPoints(*records.Data(doc), host, ITEM_GROUND, 0);
        }
        EXPECT_FALSE(closed);
        // Stops here on failure, since the lines below use doc and its record.
        ASSERT_TRUE(host.Docs().IsOpen(doc));
        EXPECT_EQ(records.Data(doc)->m_GroundData.PntList.size(), 2u);
        EXPECT_EQ(doc->LockCount(), 0);
        EXPECT_TRUE(host.Docs().Close(doc));  // once the input has ended
        EXPECT_EQ(records.Size(), 0u);
    }
}

// The user switches to another drawing while the pick is asked: what is stored is read from
// the drawing that asked, never from the other one (whose entity may have the same id).
TEST(PickingWhileSwitching, TheEntityIsReadFromTheDrawingThatAsked)
{
    InterruptedEditor ed;
    cadhost::Host host(ed);
    cadhost::DocDataManager<CDocData> records(host.Docs());
    cadhost::Document* a = host.Docs().Create("A.dxf");
    cadhost::Document* b = host.Docs().Create("B.dxf");
    cadhost::Line inA;
    inA.Start = {0, 10, 0};
    inA.End = {50, 0, 0};
    cadhost::LwPolyline inB;
    inB.Vertices = {{0, 30, 0, 0, 0}, {10, 25, 0, 0, 0}, {20, 22, 0, 0, 0}, {40, 20, 0, 0, 0}};
    const cadhost::ObjectId idA = a->Db().Append(inA);
    const cadhost::ObjectId idB = b->Db().Append(inB);
    ASSERT_EQ(idA, idB);
    host.Docs().Activate(a);
    ed.whileAsked = [&] { host.Docs().Activate(b); };
    ed.QueueEntity(idA);
    PickEntity(*records.Data(a), host, ITEM_GROUND, 0);
    EXPECT_EQ(Xs(records.Data(a)->m_GroundData.PntList), (std::vector<double>{0, 50}));
    EXPECT_NE(ed.Output().find("共拾取到2个数据点"), std::string::npos) << ed.Output();
    EXPECT_TRUE(records.Data(b)->m_GroundData.PntList.empty());
}
