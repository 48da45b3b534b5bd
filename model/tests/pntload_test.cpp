/*
 * Tests point loads, which are placed by x on the ground line, and the arrows that show them.
 * LoadList1 holds the loads as entered; Rebuild picks those lying on the ground into LoadList and
 * derives their arrows, into ArrowList1 for status 1001 and ArrowList for 1002. Drawing and saving
 * use these lists as they stand, so Rebuild has to run after loads or ground change, or the arrows
 * are stale.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "model/PntLoadData.h"
#include "model/tests/Segments.h"
#include "model/tests/TestDb.h"
#include "platform/RecordingDC.h"

namespace {
const std::vector<CPntStr> kFlat = {CPntStr(0, 10), CPntStr(20, 10)};

CPntLoadInfo Load(double x, double load = 20, double angle = 270, COLORREF color = 255)
{
    CPntLoadInfo l;
    l.PosX = x;
    l.Load = load;
    l.Angle = angle;
    l.color = color;
    return l;
}
}  // namespace

TEST(PntLoad, Defaults)
{
    CPntLoadInfo l;
    EXPECT_EQ(l.id, 0);
    EXPECT_EQ(l.PosX, 0.0);
    EXPECT_EQ(l.Load, 20.0);
    EXPECT_EQ(l.Angle, 270.0);
    EXPECT_EQ(l.color, 255u);
}

TEST(PntLoad, RebuildSelectsLoadsOnTheGround)
{
    CPntLoadData d;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The tolerance beyond each end of the ground lies between 0.00005 and 0.0002: 20.00005 is
    // accepted and 20.0002 is not. NaN must drop out as well. Load i is stored under key 2 * i, so
    // the result also shows that keys are kept and not renumbered.
    const double xs[] = {0, -0.00005, 20, 20.00005, -0.0002, 20.0002, 5, nan};
    for (int i = 0; i < 8; ++i)
        d.LoadList1[2 * i] = Load(xs[i]);
    d.Rebuild(kFlat, 1001);
    std::vector<int> keys;
    for (const auto& [key, l] : d.LoadList)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<int>{0, 2, 4, 6, 12}));
    EXPECT_EQ(d.ArrowList1.size(), 5u);
    EXPECT_TRUE(d.ArrowList.empty());
    // Load 20 gives an arrow 2 units long. At 270 degrees it points down, so the tail is at y = 10
    // + 2 and the tip on the ground.
    EXPECT_EQ(d.ArrowList1.back(), CLoadArrow(CPntStr(5, 12), CPntStr(5, 10), 255));
}

TEST(PntLoad, RebuildWithoutGroundKeepsWorkingMap)
{
    CPntLoadData d;
    d.LoadList1[0] = Load(5);
    d.Rebuild(kFlat, 1002);
    ASSERT_EQ(d.ArrowList.size(), 1u);
    d.ArrowList1 = d.ArrowList;

    // One point is no ground line. Status 1002 then clears only its own arrows, 1001 below clears
    // both lists, and the selected loads stay either way.
    d.Rebuild({CPntStr(0, 0)}, 1002);
    EXPECT_TRUE(d.ArrowList.empty());
    EXPECT_EQ(d.ArrowList1.size(), 1u);
    EXPECT_EQ(d.LoadList.size(), 1u);

    d.ArrowList = d.ArrowList1;
    d.Rebuild({CPntStr(0, 0)}, 1001);
    EXPECT_TRUE(d.ArrowList.empty());
    EXPECT_TRUE(d.ArrowList1.empty());
    EXPECT_EQ(d.LoadList.size(), 1u);
}

TEST(PntLoad, ArrowTails)
{
    struct Case {
        double load, angle, tx, ty;
    } cases[] = {
        {20, 270, 5, 12},
        {30, 0, 2, 10},
        {30, 90, 5, 7},
        {30, 180, 8, 10},
        {20, 45, 5 - std::sqrt(2.0), 10 - std::sqrt(2.0)},
        {20, 360, 3, 10},  // through cos and sin
    };
    // The tail lies a tenth of the load away from the tip, against the direction of the load: load
    // 30 at 0 degrees gives x = 5 - 3 = 2, and load 20 at 45 degrees gives 5 - 2 * cos 45 = 5 -
    // sqrt(2).
    for (const Case& c : cases) {
        CPntLoadData d;
        d.LoadList1[3] = Load(5, c.load, c.angle);
        double tx = 0, ty = 0;
        d.GetArrowTail(3, 5, 10, tx, ty);
        EXPECT_NEAR(tx, c.tx, 1e-9) << c.angle;
        EXPECT_NEAR(ty, c.ty, 1e-9) << c.angle;
    }
    // Exact offsets for the four axis directions.
    double tx = 0, ty = 0;
    // The second argument is the arrow length, not the load.
    LoadArrowTail(90, 3, 5, 10, tx, ty);
    EXPECT_EQ(tx, 5.0);
    EXPECT_EQ(ty, 7.0);
}

TEST(PntLoad, DrawArrowHead)
{
    CRecordingDC dc;
    DrawArrow(dc, 0, 0, 0, 100);
    // After the shaft come two strokes from the tip, each ending 10 pixels back along the shaft
    // and 3 to one side, here (3, 90) and (-3, 90). The MoveTo between them returns to the tip.
    EXPECT_EQ(PathPoints(dc), (std::vector<PixelPnt>{{0, 0}, {0, 100}, {3, 90}, {0, 100}, {-3, 90}}));
    EXPECT_EQ(dc.Calls()[3].op, DrawOp::MoveTo);

    // Tail and tip on one pixel: the head opens to the right.
    CRecordingDC same;
    DrawArrow(same, 50, 50, 50, 50);
    EXPECT_EQ(PathPoints(same),
              (std::vector<PixelPnt>{{50, 50}, {50, 50}, {60, 53}, {50, 50}, {60, 47}}));

    // Pixels at the int limits draw without overflow.
    CRecordingDC far;
    // INT_MAX - INT_MIN does not fit in an int, so the differences have to be taken in a wider
    // type.
    DrawArrow(far, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(far.CallsOf(DrawOp::LineTo).size(), 3u);
}

TEST(PntLoad, DrawListsWithTheirPens)
{
    CPntLoadData d;
    d.ArrowList1 = {CLoadArrow(CPntStr(5, 12), CPntStr(5, 10), RGB(0, 128, 0))};
    d.ArrowList = {CLoadArrow(CPntStr(1, 2), CPntStr(1, 0), 255),
                   CLoadArrow(CPntStr(2, 2), CPntStr(2, 0), 255)};
    CConvert conv;
    CRecordingDC sketch;
    d.DrawSketch(sketch, conv);
    EXPECT_EQ(sketch.LiveObjectCount(), 0);
    ASSERT_EQ(sketch.CallsOf(DrawOp::LineTo).size(), 3u);
    EXPECT_EQ(sketch.CallsOf(DrawOp::LineTo)[0].pen, (PenInfo{PS_SOLID, 2, RGB(0, 128, 0)}));
    EXPECT_EQ(sketch.CallsOf(DrawOp::LineTo)[0].pts[0], (PixelPnt{5, 490}));

    conv.status = 1002;
    conv.Origin = CPntStr(10, 0);
    CRecordingDC work;
    d.DrawWork(work, conv);
    EXPECT_EQ(work.LiveObjectCount(), 0);
    // Each arrow gets its own pen, even when the colour is the same.
    EXPECT_EQ(work.CallsOf(DrawOp::CreatePen).size(), 2u);
    EXPECT_EQ(work.CallsOf(DrawOp::MoveTo)[0].pts[0], (PixelPnt{11, 498}));

    CRecordingDC none;
    CPntLoadData().DrawWork(none, conv);
    EXPECT_TRUE(none.Calls().empty());
}

TEST(PntLoad, OffsetWork)
{
    CPntLoadData d;
    d.LoadList1[0] = Load(130);
    d.Rebuild({CPntStr(100, 10), CPntStr(200, 10)}, 1002);
    // Load and arrow move together, from 130 to 30, so no Rebuild is needed afterwards; the
    // entered load keeps its place.
    d.OffsetWork(100, 0);
    EXPECT_EQ(d.LoadList.at(0).PosX, 30.0);
    EXPECT_EQ(d.LoadList1.at(0).PosX, 130.0);
    EXPECT_EQ(d.ArrowList.at(0), CLoadArrow(CPntStr(30, 12), CPntStr(30, 10), 255));
}

TEST(PntLoad, RoundTripAndRawColumns)
{
    MemDb m;
    CPntLoadData d;
    d.LoadList1[0] = Load(1, 10, 250, RGB(1, 2, 3));
    d.LoadList1[2] = Load(2.5, 30, 0, 255);
    // This load lies beyond the end of the ground at 20, so it is saved among the raw rows but
    // gets no working row and no arrow.
    d.LoadList1[5] = Load(30, 40, 90, 17);
    d.Rebuild(kFlat, 1001);
    d.Rebuild(kFlat, 1002);
    ASSERT_TRUE(d.SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(m.Schema("PntLoadList"),
              "CREATE TABLE PntLoadList(id integer primary key,load_id integer,data_type integer,"
              "PosX real,Load real,Angle real,color integer)");
    EXPECT_EQ(m.Schema("PntLoadArrowList"),
              "CREATE TABLE PntLoadArrowList(id integer primary key,data_type integer,FormPntX real,"
              "FormPntY real,ToPntX real,ToPntY real,color integer )");
    // load_id carries the map key while id only counts the rows, which lets the keys 0, 2 and 5
    // survive the round trip.
    EXPECT_EQ(m.Rows("select id,load_id,data_type from PntLoadList order by id;"),
              (std::vector<std::vector<std::string>>{{"1", "0", "1001"},
                                                     {"2", "2", "1001"},
                                                     {"3", "5", "1001"},
                                                     {"4", "0", "1002"},
                                                     {"5", "2", "1002"}}));
    EXPECT_EQ(m.Rows("select * from PntLoadList where id=1;").at(0),
              (std::vector<std::string>{"1", "0", "1001", "1.0", "10.0", "250.0",
                                        std::to_string(RGB(1, 2, 3))}));
    EXPECT_EQ(m.ColumnTypes("PntLoadList"), "iiirrri");
    // 197121 is RGB(1, 2, 3) as a number: 1 + 2 * 256 + 3 * 65536.
    EXPECT_EQ(m.Rows("select id,data_type,ToPntX,ToPntY,color from PntLoadArrowList order by id;"),
              (std::vector<std::vector<std::string>>{{"1", "1001", "1.0", "10.0", "197121"},
                                                     {"2", "1001", "2.5", "10.0", "255"},
                                                     {"3", "1002", "1.0", "10.0", "197121"},
                                                     {"4", "1002", "2.5", "10.0", "255"}}));
    EXPECT_EQ(m.ColumnTypes("PntLoadArrowList"), "iirrrri");

    CPntLoadData l;
    ASSERT_TRUE(l.LoadFromDb(m.db));
    ASSERT_EQ(l.LoadList1.size(), 3u);
    for (const auto& [key, s] : d.LoadList1) {
        const CPntLoadInfo& r = l.LoadList1.at(key);
        EXPECT_EQ(r.id, key);
        EXPECT_EQ(r.PosX, s.PosX);
        EXPECT_EQ(r.Load, s.Load);
        EXPECT_EQ(r.Angle, s.Angle);
        EXPECT_EQ(r.color, s.color);
    }
    EXPECT_EQ(l.LoadList.size(), 2u);
    EXPECT_EQ(l.ArrowList1, d.ArrowList1);
    EXPECT_EQ(l.ArrowList, d.ArrowList);

    MemDb empty;
    ASSERT_TRUE(l.LoadFromDb(empty.db));
    EXPECT_TRUE(l.LoadList1.empty());
    EXPECT_TRUE(l.ArrowList.empty());
}

TEST(PntLoad, FailedSaveKeepsTheOldRows)
{
    MemDb m;
    CPntLoadData d;
    d.LoadList1[0] = Load(1);
    ASSERT_TRUE(d.SaveToDb(m.db));
    // In SQLite an abort undoes only the failing statement and leaves the transaction open, so the
    // save has to roll back itself. Otherwise the refused arrow could leave new load rows behind
    // without their arrows.
    ASSERT_TRUE(m.db.Exec("create trigger no_arrows before insert on PntLoadArrowList "
                          "begin select raise(abort,'refused'); end;"));
    d.LoadList1[1] = Load(2);
    d.Rebuild(kFlat, 1001);
    EXPECT_FALSE(d.SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(m.Count("PntLoadList"), 1);
}
