/*
 * Checks how CDistLoadData turns loads keyed by integer into drawable arrows and outline segments.
 * Loads go into LoadList1; Rebuild then takes a ground line and a code, tidies the stored ends,
 * fills LoadList with the loads that overlap the ground, and derives arrows. Code 1001 fills the
 * arrow lists whose names end in 1, code 1002 the working lists without the suffix, so a test
 * needing both calls Rebuild twice. Drawing, saving and OffsetWork then act on what those calls
 * left. Expected values are worked by hand from two rules: arrows stand 1 m apart, and a tail is a
 * tenth of the intensity long.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/DistLoadData.h"
#include "model/tests/TestDb.h"
#include "platform/RecordingDC.h"

namespace {
// Flat ground at height 0 from x = 0 to 20, so the y of an arrow's tail equals its length.
const std::vector<CPntStr> kGround = {CPntStr(0, 0), CPntStr(20, 0)};

// The default intensity of 20 at both ends gives tails 2 long, and an angle of 270 points the
// arrows straight down, so tail and tip share one x.
CDistLoadInfo Load(double x1, double x2, double q1 = 20, double q2 = 20, double angle = 270)
{
    CDistLoadInfo l;
    l.X1 = x1;
    l.X2 = x2;
    l.Load1 = q1;
    l.Load2 = q2;
    l.Angle = angle;
    return l;
}

// Takes the x of the ground end of each arrow, in list order, so a comparison also catches a
// missing, doubled or misplaced arrow.
std::vector<double> TipXs(const std::vector<CLoadArrow>& arrows)
{
    std::vector<double> xs;
    for (const CLoadArrow& a : arrows)
        xs.push_back(a.ToPnt.x);
    return xs;
}

// Colour 255 is the default of CDistLoadInfo, which loads made by Load keep unless a test
// recolours them.
CLoadArrow Seg(double x1, double y1, double x2, double y2)
{
    return {CPntStr(x1, y1), CPntStr(x2, y2), 255};
}
}  // namespace

TEST(DistLoad, Defaults)
{
    CDistLoadInfo l;
    EXPECT_EQ(l.id, 0);
    EXPECT_EQ(l.X1, 0.0);
    EXPECT_EQ(l.Load1, 20.0);
    EXPECT_EQ(l.X2, 0.0);
    EXPECT_EQ(l.Load2, 20.0);
    EXPECT_EQ(l.Angle, 270.0);
    EXPECT_EQ(l.color, 255u);
}

TEST(DistLoad, RebuildNormalisesTheStoredEnds)
{
    CDistLoadData d;
    // Given right to left: the ends are swapped together with their intensities, so 40 stays at x
    // = 3 and 10 at x = 8.
    d.LoadList1[0] = Load(8, 3, 10, 40);
    d.LoadList1[1] = Load(5, 5);
    d.Rebuild(kGround, 1001);
    const CDistLoadInfo& a = d.LoadList1.at(0);
    EXPECT_EQ(a.X1, 3.0);
    EXPECT_EQ(a.Load1, 40.0);
    EXPECT_EQ(a.X2, 8.0);
    EXPECT_EQ(a.Load2, 10.0);
    // A load of no width is widened by 0.001, which keeps its two ends apart.
    EXPECT_EQ(d.LoadList1.at(1).X2, 5.001);

    // Alone in its own object, so that the lists hold the arrows of the widened load and nothing
    // else: one at each end and a single outline segment between them.
    CDistLoadData n;
    n.LoadList1[1] = Load(5, 5);
    n.Rebuild(kGround, 1001);
    EXPECT_EQ(TipXs(n.MidArrowList1), (std::vector<double>{5, 5.001}));
    EXPECT_EQ(n.SideArrowList1.size(), 1u);

    // Without a ground line nothing is normalised.
    CDistLoadData g;
    g.LoadList1[0] = Load(8, 3);
    // One point makes no line, so the reversed ends 8 and 3 stay as entered.
    g.Rebuild({CPntStr(0, 0)}, 1001);
    EXPECT_EQ(g.LoadList1.at(0).X1, 8.0);
}

TEST(DistLoad, EffectiveLoadsOverlapTheGround)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CDistLoadData d;
    // Of the five loads just this one survives. The next two miss the ground by 0.00005 on either
    // side, which no tolerance bridges, and a NaN at either end also rules a load out.
    d.LoadList1[0] = Load(18, 25);
    d.LoadList1[1] = Load(20.00005, 30);
    d.LoadList1[2] = Load(-5, -0.00005);
    d.LoadList1[3] = Load(nan, 5);
    d.LoadList1[4] = Load(2, nan);
    d.Rebuild(kGround, 1001);
    ASSERT_EQ(d.LoadList.size(), 1u);
    EXPECT_EQ(d.LoadList.count(0), 1u);
    // The 1 m step reaches the ground's end, where the last arrow stands too.
    EXPECT_EQ(TipXs(d.MidArrowList1), (std::vector<double>{18, 19, 20, 20}));
}

TEST(DistLoad, UniformLoadArrowsAndOutline)
{
    CDistLoadData d;
    d.LoadList1[0] = Load(2.5, 6);
    d.Rebuild(kGround, 1002);
    // Code 1002 leaves the raw arrow list alone.
    EXPECT_TRUE(d.MidArrowList1.empty());
    // Steps of 1 m from 2.5 give 3.5, 4.5 and 5.5; the end at 6 gets its own arrow although it is
    // just 0.5 further on.
    const std::vector<CLoadArrow> arrows = {Seg(2.5, 2, 2.5, 0), Seg(3.5, 2, 3.5, 0),
                                            Seg(4.5, 2, 4.5, 0), Seg(5.5, 2, 5.5, 0), Seg(6, 2, 6, 0)};
    EXPECT_EQ(d.MidArrowList, arrows);
    // With a uniform load and no ground point between 2.5 and 6, one segment joins the first tail
    // to the last.
    EXPECT_EQ(d.SideArrowList, (std::vector<CLoadArrow>{Seg(2.5, 2, 6, 2)}));

    // Ground points inside the load break the outline at their tails.
    CDistLoadData v;
    v.LoadList1[0] = Load(2.5, 6);
    v.Rebuild({CPntStr(0, 0), CPntStr(4, 0), CPntStr(5, 0), CPntStr(20, 0)}, 1001);
    EXPECT_EQ(v.SideArrowList1,
              (std::vector<CLoadArrow>{Seg(2.5, 2, 4, 2), Seg(4, 2, 5, 2), Seg(5, 2, 6, 2)}));
}

TEST(DistLoad, TailLengthFollowsTheIntensity)
{
    CDistLoadData d;
    // Intensity runs linearly from 10 to 30 over 10 m: at x = 5 it is 20, so the tail is 2 long.
    d.LoadList1[0] = Load(0, 10, 10, 30);
    // Ends differing by 0.00005 count as equal. Interpolating would give 1.000005 at x = 10, which
    // the exact check against 1.0 would reject.
    d.LoadList1[1] = Load(0, 10, 10, 10.00005);
    const std::pair<double, double> cases[] = {{0, 1.0}, {5, 2.0}, {10, 3.0}};
    for (auto [x, len] : cases) {
        double tx = 0, ty = 0;
        d.GetArrowTail(0, x, 0, tx, ty);
        EXPECT_EQ(tx, x);
        EXPECT_DOUBLE_EQ(ty, len) << x;
        d.GetArrowTail(1, x, 0, tx, ty);
        EXPECT_DOUBLE_EQ(ty, 1.0) << x;
    }
    // A zero-width load met before any rebuild is taken as uniform.
    d.LoadList1[2] = Load(4, 4, 10, 30);
    // Interpolating here would divide by X2 - X1 = 0; the first intensity, 10, is used instead and
    // gives length 1.
    double tx = 0, ty = 0;
    d.GetArrowTail(2, 4, 0, tx, ty);
    EXPECT_DOUBLE_EQ(ty, 1.0);
}

TEST(DistLoad, LoadBeyondTheGroundEnds)
{
    const std::vector<CPntStr> ground = {CPntStr(0.5, 0), CPntStr(10.5, 10)};
    CDistLoadData d;
    // Stepping from the load's own start at -3 would put tips on whole metres. The ground begins
    // at 0.5, so tips fall at 0.5, 1.5 and 2.5, then at the load's end, 2.7.
    d.LoadList1[0] = Load(-3, 2.7, 10, 10);
    d.Rebuild(ground, 1001);
    // First arrow at the ground's first point, the others stepping on from there.
    EXPECT_EQ(TipXs(d.MidArrowList1), (std::vector<double>{0.5, 1.5, 2.5, 2.7}));

    // An end far beyond the ground steps only along the ground; an infinite end overlaps nothing.
    for (double x2 : {12.0, 1e300}) {
        CDistLoadData f;
        f.LoadList1[0] = Load(8.25, x2, 10, 10);
        // Steps have to stop at the ground's end, 10.5: counting metres up to 1e300 would never
        // finish, since adding 1 to so large a double leaves it unchanged.
        f.Rebuild(ground, 1001);
        EXPECT_EQ(TipXs(f.MidArrowList1), (std::vector<double>{8.25, 9.25, 10.25, 10.5})) << x2;
    }
    CDistLoadData f;
    // Unlike the finite 1e300 above, infinity drops the load from LoadList altogether.
    f.LoadList1[0] = Load(8.25, std::numeric_limits<double>::infinity(), 10, 10);
    f.Rebuild(ground, 1001);
    EXPECT_TRUE(f.LoadList.empty());
    EXPECT_TRUE(f.MidArrowList1.empty());
}

TEST(DistLoad, OffsetWorkMovesOnlyWorkingData)
{
    CDistLoadData d;
    d.LoadList1[0] = Load(120, 140);
    const std::vector<CPntStr> ground = {CPntStr(100, 50), CPntStr(200, 50)};
    d.Rebuild(ground, 1001);
    d.Rebuild(ground, 1002);
    // Copies taken before the shift, to compare with afterwards.
    const auto sketch = d.MidArrowList1;
    const auto work = d.MidArrowList;
    const auto side = d.SideArrowList;
    // The offset is subtracted: a tip at (120, 50) with its tail at (120, 52) becomes (20, 0) and
    // (20, 2). Raw loads and raw arrows keep their coordinates.
    d.OffsetWork(100, 50);
    EXPECT_EQ(d.LoadList.at(0).X1, 20.0);
    EXPECT_EQ(d.LoadList.at(0).X2, 40.0);
    EXPECT_EQ(d.LoadList1.at(0).X1, 120.0);
    EXPECT_EQ(d.MidArrowList1, sketch);
    ASSERT_EQ(d.MidArrowList.size(), work.size());
    EXPECT_EQ(d.MidArrowList[0], Seg(20, 2, 20, 0));
    EXPECT_EQ(d.SideArrowList[0], Seg(side[0].FormPnt.x - 100, 2, side[0].ToPnt.x - 100, 2));
}

TEST(DistLoad, DrawArrowsThenOutline)
{
    CDistLoadData d;
    // Arrows stand at 2.5, 3.5 and 4, joined by one outline segment.
    d.LoadList1[0] = Load(2.5, 4);
    d.LoadList1[0].color = RGB(9, 8, 7);
    d.Rebuild(kGround, 1001);
    CRecordingDC dc;
    d.DrawSketch(dc, CConvert());
    // Pens created while drawing must be gone again when DrawSketch returns.
    EXPECT_EQ(dc.LiveObjectCount(), 0);
    EXPECT_EQ(dc.CallsOf(DrawOp::CreatePen).size(), 4u);  // three arrows and one segment
    const auto lines = dc.CallsOf(DrawOp::LineTo);
    // Three lines for each of the three arrows plus one for the outline.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].pen, (PenInfo{PS_SOLID, 1, RGB(9, 8, 7)}));
    EXPECT_EQ(lines[9].pts[0], (PixelPnt{4, 498}));  // outline ends at the last tail
    // Rebuild ran for 1001 alone, so the working lists are empty and DrawWork makes no call.
    CRecordingDC none;
    d.DrawWork(none, CConvert());
    EXPECT_TRUE(none.Calls().empty());
}

TEST(DistLoad, RoundTripAndRawColumns)
{
    MemDb m;
    CDistLoadData d;
    d.LoadList1[0] = Load(1, 3, 10, 20, 260);
    // Lies beyond the ground's end at 20, so it is stored as a raw load but has no working row and
    // no arrows.
    d.LoadList1[4] = Load(30, 40);
    d.LoadList1[4].color = RGB(1, 2, 3);
    d.Rebuild(kGround, 1001);
    d.Rebuild(kGround, 1002);
    ASSERT_TRUE(d.SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(m.Schema("DistLoadList"),
              "CREATE TABLE DistLoadList(id integer primary key,load_id integer,data_type integetr,"
              "PosX1 real,PosX2 real,Load1 real,Load2 real,Angle real,color integer)");
    EXPECT_EQ(m.Schema("DistLoadArrowList"),
              "CREATE TABLE DistLoadArrowList(id integer primary key,data_type varchar(20),"
              "FormPntX real,FormPntY real,ToPntX real,ToPntY real,color integer )");
    // Ids run on from the raw rows (1001) into the working ones (1002), and load_id holds the map
    // key, here 0 and 4. Colour keeps red in the low byte: 1 + 2 * 256 + 3 * 65536 = 197121.
    EXPECT_EQ(m.Rows("select * from DistLoadList order by id;"),
              (std::vector<std::vector<std::string>>{
                  {"1", "0", "1001", "1.0", "3.0", "10.0", "20.0", "260.0", "255"},
                  {"2", "4", "1001", "30.0", "40.0", "20.0", "20.0", "270.0", "197121"},
                  {"3", "0", "1002", "1.0", "3.0", "10.0", "20.0", "260.0", "255"}}));
    // SQLite gives integer affinity to a declared type containing "int", so data_type is stored as
    // an integer here, while varchar makes it text in the arrow table.
    EXPECT_EQ(m.ColumnTypes("DistLoadList"), "iiirrrrri");
    // The load from 1 to 3 has tips at 1, 2 and 3: a step that would land on the load's own end is
    // not doubled.
    EXPECT_EQ(m.Rows("select data_type,count(*),min(id),max(id) from DistLoadArrowList "
                     "group by data_type order by min(id);"),
              (std::vector<std::vector<std::string>>{{"MidArrowList1", "3", "1", "3"},
                                                     {"SideArrowList1", "1", "4", "4"},
                                                     {"MidArrowList", "3", "5", "7"},
                                                     {"SideArrowList", "1", "8", "8"}}));
    EXPECT_EQ(m.ColumnTypes("DistLoadArrowList"), "itrrrri");

    CDistLoadData l;
    ASSERT_TRUE(l.LoadFromDb(m.db));
    ASSERT_EQ(l.LoadList1.size(), 2u);
    for (const auto& [key, s] : d.LoadList1) {
        const CDistLoadInfo& r = l.LoadList1.at(key);
        // The id comes back as the map key, though the saved loads never had theirs set.
        EXPECT_EQ(r.id, key);
        EXPECT_EQ(r.X1, s.X1);
        EXPECT_EQ(r.X2, s.X2);
        EXPECT_EQ(r.Load1, s.Load1);
        EXPECT_EQ(r.Load2, s.Load2);
        EXPECT_EQ(r.Angle, s.Angle);
        EXPECT_EQ(r.color, s.color);
    }
    EXPECT_EQ(l.LoadList.size(), 1u);
    EXPECT_EQ(l.MidArrowList1, d.MidArrowList1);
    EXPECT_EQ(l.SideArrowList1, d.SideArrowList1);
    EXPECT_EQ(l.MidArrowList, d.MidArrowList);
    EXPECT_EQ(l.SideArrowList, d.SideArrowList);

    // Still holding the loads read above, l must be emptied by loading from a database without
    // rows, and that counts as success.
    MemDb empty;
    ASSERT_TRUE(l.LoadFromDb(empty.db));
    EXPECT_TRUE(l.LoadList1.empty());
    EXPECT_TRUE(l.SideArrowList.empty());
}

TEST(DistLoad, FailedSaveKeepsTheOldRows)
{
    MemDb m;
    CDistLoadData d;
    d.LoadList1[0] = Load(1, 3);
    ASSERT_TRUE(d.SaveToDb(m.db));
    // The second save has two loads to insert, so the failure strikes after one insert has gone
    // through. SaveToDb must then return false with no transaction left open.
    m.FailInsertFrom("DistLoadList", 2);
    d.LoadList1[1] = Load(4, 5);
    EXPECT_FALSE(d.SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(m.Count("DistLoadList"), 1);
}

TEST(DistLoad, ArrowsOfOneLoadAreBounded)
{
    CDistLoadData d;
    d.LoadList1[0] = Load(0, 1e9);
    d.Rebuild({CPntStr(0, 0), CPntStr(1e9, 0)}, 1001);
    // At 1 m spacing this load would need a billion arrows. Spacing is widened instead, and the
    // last arrow still stands exactly on the end.
    EXPECT_LE(d.MidArrowList1.size(), 100002u);
    EXPECT_EQ(d.MidArrowList1.back().ToPnt.x, 1e9);
}

TEST(DistLoad, SteppingReachesTheFarthestGroundPoint)
{
    // A ground line that turns back (an overhang) reaches beyond its last point.
    const std::vector<CPntStr> ground = {CPntStr(0, 0), CPntStr(50, 5), CPntStr(40, 10)};
    CDistLoadData d;
    // Ground ends at x = 40 but reaches 50, so stepping limited by the last point would lose the
    // arrows from 41 to 47.
    d.LoadList1[0] = Load(30, 48, 10, 10);
    d.Rebuild(ground, 1001);
    std::vector<double> want;
    for (int x = 30; x <= 47; ++x)
        want.push_back(x);
    want.push_back(48);
    EXPECT_EQ(TipXs(d.MidArrowList1), want);
    ASSERT_EQ(d.MidArrowList1.size(), want.size());
    // Index 12 is x = 42, where the ground passes twice: at 42 * 0.1 = 4.2 on the way out and at 9
    // on the way back. The tip takes the first.
    EXPECT_DOUBLE_EQ(d.MidArrowList1.at(12).ToPnt.y, 4.2);
}

// However long and many the loads (300 of 1 km gave 300,000 arrows), their drawing together stays within a bound: beyond it
// every load spaces its arrows and outline points by one common factor. The loads stay exact
// and every load keeps its first and last arrow.
TEST(DistLoad, ArrowsOfAllLoadsTogetherAreBounded)
{
    std::vector<CPntStr> ground;
    for (int i = 0; i <= 200; ++i)
        ground.emplace_back(i * 500.0, 0.0);  // 0 to 100 km, a point every 500 m
    CDistLoadData d;
    // At 1 m spacing these loads would need 300 * 1001 = 300,300 arrows.
    for (int k = 0; k < 300; ++k)
        d.LoadList1[k] = Load(0, 1000, 10 + k, 20 + k);
    const auto loads = d.LoadList1;
    d.Rebuild(ground, 1001);
    d.Rebuild(ground, 1002);

    for (const auto* list : {&d.MidArrowList1, &d.MidArrowList}) {
        const std::size_t drawn =
            list->size() + (list == &d.MidArrowList1 ? d.SideArrowList1.size() : d.SideArrowList.size());
        // A shared bound of 50,000 plus four items per load allows for the ends that are kept
        // whatever the spacing. The lower limit below guards against thinning far more than
        // needed.
        EXPECT_LE(drawn, 50000u + 4 * 300u);
        EXPECT_GT(drawn, 25000u);
    }
    ASSERT_EQ(d.LoadList.size(), 300u);
    for (const auto& [key, load] : d.LoadList) {
        EXPECT_EQ(load.X1, loads.at(key).X1);
        EXPECT_EQ(load.X2, loads.at(key).X2);
        EXPECT_EQ(load.Load1, loads.at(key).Load1);
        EXPECT_EQ(load.Load2, loads.at(key).Load2);
    }
    // Each load starts and ends where it did, with its exact intensities.
    std::size_t starts = 0, ends = 0;
    for (const CLoadArrow& a : d.MidArrowList1) {
        if (a.ToPnt.x == 0.0)
            ++starts;
        if (a.ToPnt.x == 1000.0)
            ++ends;
    }
    EXPECT_EQ(starts, 300u);
    EXPECT_EQ(ends, 300u);
    // Load 0 starts at intensity 10, a tail of 1; load 299 ends at 20 + 299 = 319, a tail of 31.9.
    EXPECT_EQ(d.MidArrowList1.front().FormPnt, CPntStr(0, 1.0));
    EXPECT_EQ(d.SideArrowList1.back().ToPnt, CPntStr(1000, 31.9));

    // The same loads on a short ground line are drawn as before, an arrow every metre.
    CDistLoadData small;
    // Far longer than its ground, which shows that the arrow count follows the stretch drawn and
    // not the load's length.
    small.LoadList1[0] = Load(0, 100000);
    small.Rebuild(kGround, 1001);
    // Tips at 0 to 20 make 21, and the closing arrow at the ground's end makes 22.
    EXPECT_EQ(small.MidArrowList1.size(), 22u);
}
