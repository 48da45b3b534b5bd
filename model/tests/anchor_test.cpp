/*
 * Checks the path anchors take through CAnchorData: records entered in AnchorMap1 get their points
 * from CalAnchorPoints, ClipWork selects those that fit a range and slide direction into
 * AnchorMap, and OffsetWork moves that map to a new origin. The order matters, because clipping,
 * extents and drawing rely on the computed points and the Data flag. Further tests draw into a
 * recording context and save to and load from an in-memory database.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "model/AnchorData.h"
#include "model/tests/TestDb.h"
#include "platform/RecordingDC.h"

namespace {
// Sets only the inputs: Data stays 0 and the three points stay at (0, 0) until CalAnchorPoints
// runs.
CAnchorInfo Anchor(double x, double y, double length = 10, double angle = 340, double bond = 6)
{
    CAnchorInfo a;
    a.X = x;
    a.Y = y;
    a.Length = length;
    a.Angle = angle;
    a.BondLength = bond;
    return a;
}

// An anchor with its points set directly.
CAnchorInfo Placed(double sx, double sy, double ex, double ey)
{
    CAnchorInfo a = Anchor(sx, sy);
    a.PntStart = CPntStr(sx, sy);
    a.PntEnd = CPntStr(ex, ey);
    // The plain halfway point, not one derived from Length and BondLength, so clip and extents
    // tests can choose both ends freely.
    a.PntMid = CPntStr((sx + ex) / 2, (sy + ey) / 2);
    // Marks the points as computed, so CalAnchorPoints leaves them alone.
    a.Data = 1;
    return a;
}

// Keys come out in ascending order, as std::map iterates, so expected lists must be sorted.
std::vector<int> Keys(const std::map<int, CAnchorInfo>& m)
{
    std::vector<int> keys;
    for (const auto& [k, a] : m)
        keys.push_back(k);
    return keys;
}
}  // namespace

TEST(Anchor, Defaults)
{
    CAnchorInfo a;
    EXPECT_EQ(a.anchor_id, 0);
    EXPECT_EQ(a.X, 0.0);
    EXPECT_EQ(a.Y, 0.0);
    EXPECT_EQ(a.IsActive, 0);
    EXPECT_EQ(a.PlaneSpace, 1.0);
    EXPECT_EQ(a.Length, 10.0);
    EXPECT_EQ(a.Angle, 340.0);
    EXPECT_EQ(a.TensileCapacity, 100.0);
    EXPECT_EQ(a.BondLength, 6.0);
    EXPECT_EQ(a.Diameter, 0.13);
    EXPECT_EQ(a.Kn, 0.5);
    EXPECT_EQ(a.color, RGB(92, 34, 0));
    // The same colour as a number, with red in the low byte: 92 + 34 * 256 = 8796.
    EXPECT_EQ(a.color, 8796u);
    EXPECT_EQ(a.Data, 0);
    EXPECT_EQ(a.PntStart, CPntStr(0, 0));
    EXPECT_EQ(a.PntMid, CPntStr(0, 0));
    EXPECT_EQ(a.PntEnd, CPntStr(0, 0));
}

TEST(Anchor, CalAnchorPoints)
{
    // Angles are in degrees, counterclockwise from +x with y up. The end lies Length from the head
    // and the middle point Length - BondLength, here 10 - 6 = 4: at 340 degrees the end x is 10 *
    // 0.9396926 and the middle x is 4 * 0.9396926 = 3.758770.
    struct Case {
        double angle, ex, ey, mx, my;
    } cases[] = {
        {340, 9.396926, -3.420201, 3.758770, -1.368081},
        {0, 10, 0, 4, 0},
        {90, 0, 10, 0, 4},
        {180, -10, 0, -4, 0},
        {270, 0, -10, 0, -4},
        {-90, 0, -10, 0, -4},
    };
    for (const Case& c : cases) {
        CAnchorData d;
        d.AnchorMap1[0] = Anchor(0, 0, 10, c.angle, 6);
        d.CalAnchorPoints();
        const CAnchorInfo& a = d.AnchorMap1.at(0);
        EXPECT_EQ(a.Data, 1);
        EXPECT_EQ(a.PntStart, CPntStr(0, 0));
        EXPECT_NEAR(a.PntEnd.x, c.ex, 1e-6) << c.angle;
        EXPECT_NEAR(a.PntEnd.y, c.ey, 1e-6) << c.angle;
        EXPECT_NEAR(a.PntMid.x, c.mx, 1e-6) << c.angle;
        EXPECT_NEAR(a.PntMid.y, c.my, 1e-6) << c.angle;
    }
    // The axis directions are exact; 360 goes through cos and sin.
    CAnchorData d;
    d.AnchorMap1[0] = Anchor(1, 2, 10, 0, 6);
    d.AnchorMap1[1] = Anchor(1, 2, 10, 360, 6);
    d.AnchorMap1[2] = Placed(5, 5, 6, 6);
    d.AnchorMap1[2].X = 50;  // computed already: not recomputed
    d.CalAnchorPoints();
    EXPECT_EQ(d.AnchorMap1[0].PntEnd, CPntStr(11, 2));
    EXPECT_EQ(d.AnchorMap1[0].PntMid, CPntStr(5, 2));
    // Rounding in the sine of a full turn leaves a tiny remainder, so y must differ from 2 yet
    // stay within 1e-8 of it.
    EXPECT_NE(d.AnchorMap1[1].PntEnd.y, 2.0);
    EXPECT_NEAR(d.AnchorMap1[1].PntEnd.y, 2.0, 1e-8);
    EXPECT_EQ(d.AnchorMap1[2].PntStart, CPntStr(5, 5));
}

TEST(Anchor, ClipWork)
{
    CAnchorData d;
    d.AnchorMap1[0] = Placed(10, 5, 19.4, 1.6);
    d.AnchorMap1[1] = Placed(95, 5, 100, 1.6);    // end exactly at x2
    d.AnchorMap1[2] = Placed(0, 5, 9.4, 1.6);     // head exactly at x1
    d.AnchorMap1[3] = Placed(105, 5, 95.6, 1.6);  // points to -x, head beyond x2
    d.AnchorMap1[4] = Placed(90, 5, 80.6, 1.6);
    // Sliding left, an anchor stays when its head is beyond x1 and its end is short of x2, both
    // strictly. Key 1 ends at 100 and key 2 starts at 0, so both drop out; key 3 stays because its
    // end 95.6 is below 100, although its head is at 105.
    d.ClipWork(SlideDirection::Left, 0, 100);
    EXPECT_EQ(Keys(d.AnchorMap), (std::vector<int>{0, 3, 4}));
    // Sliding right, the head is held against x2 instead, so key 3 with its head at 105 drops out
    // while keys 1 and 2 come back. The map is rebuilt on each call: key 3 from the call before is
    // gone.
    d.ClipWork(SlideDirection::Right, 0, 100);
    EXPECT_EQ(Keys(d.AnchorMap), (std::vector<int>{0, 1, 2, 4}));
    // Any direction other than 0 slides to the right.
    d.ClipWork(static_cast<SlideDirection>(7), 0, 50);
    EXPECT_EQ(Keys(d.AnchorMap), (std::vector<int>{0, 2}));
}

TEST(Anchor, ExtentsAndOffset)
{
    CAnchorData d;
    d.AnchorMap1[0] = Placed(10, 5, 19.4, -1.6);
    d.AnchorMap1[0].PntMid = CPntStr(-100, 100);  // never looked at
    d.AnchorMap1[1] = Anchor(-50, -50);           // not computed: ignored
    // This box lies inside the anchor's span, so all four sides have to move outward: 12 to 10, 0
    // to -1.6, 15 to 19.4 and 3 to 5.
    CPntStr lb(12, 0), rt(15, 3);
    d.GetExtents(lb, rt);
    EXPECT_EQ(lb, CPntStr(10, -1.6));
    EXPECT_EQ(rt, CPntStr(19.4, 5));

    d.AnchorMap[0] = d.AnchorMap1[0];
    d.AnchorMap[1] = d.AnchorMap1[1];
    // The offset is subtracted: the middle point goes from (-100, 100) to (-110, 95). The record
    // that is not computed moves too, from -50 to -60, and the raw map keeps its 10.
    d.OffsetWork(10, 5);
    const CAnchorInfo& a = d.AnchorMap.at(0);
    EXPECT_EQ(a.X, 0.0);
    EXPECT_EQ(a.Y, 0.0);
    EXPECT_EQ(a.PntStart, CPntStr(0, 0));
    EXPECT_EQ(a.PntMid, CPntStr(-110, 95));
    EXPECT_NEAR(a.PntEnd.x, 9.4, 1e-12);
    EXPECT_EQ(d.AnchorMap.at(1).X, -60.0);
    EXPECT_EQ(d.AnchorMap1.at(0).X, 10.0);
}

TEST(Anchor, DrawThinWholeThenThickBond)
{
    CAnchorData d;
    d.AnchorMap1[0] = Anchor(10, 20, 10, 0, 4);
    d.AnchorMap1[0].color = RGB(1, 2, 3);
    d.AnchorMap1[1] = Anchor(0, 0);  // not computed: not drawn
    d.CalAnchorPoints();
    // CalAnchorPoints has just computed this record as well, so the flag is cleared again; it now
    // has usable points and must still be skipped.
    d.AnchorMap1[1].Data = 0;
    CRecordingDC dc;
    const DrawHandle pen = dc.SelectedPen();
    d.DrawSketch(dc, CConvert());
    // Both pens must be deleted and the pen selected beforehand put back.
    EXPECT_EQ(dc.LiveObjectCount(), 0);
    EXPECT_EQ(dc.SelectedPen(), pen);
    EXPECT_EQ(dc.CallsOf(DrawOp::CreatePen).size(), 2u);
    const auto lines = dc.CallsOf(DrawOp::LineTo);
    ASSERT_EQ(lines.size(), 2u);
    // With the default mapping y is counted from the bottom of a 500-pixel view: 500 - 20 = 480.
    EXPECT_EQ(dc.CallsOf(DrawOp::MoveTo).at(0).pts[0], (PixelPnt{10, 480}));
    EXPECT_EQ(lines[0].pts[0], (PixelPnt{20, 480}));
    EXPECT_EQ(lines[0].pen, (PenInfo{PS_SOLID, 1, RGB(1, 2, 3)}));
    // The thick stroke finishes at the middle point, 10 + (10 - 4) = 16.
    EXPECT_EQ(lines[1].pts[0], (PixelPnt{16, 480}));
    EXPECT_EQ(lines[1].pen, (PenInfo{PS_SOLID, 4, RGB(1, 2, 3)}));

    // The work drawing shows the effective map with the origin added back.
    d.AnchorMap[0] = Placed(0, 0, 1, 0);
    CConvert conv;
    conv.status = 1003;
    conv.Origin = CPntStr(100, 0);
    CRecordingDC work;
    d.DrawWork(work, conv);
    ASSERT_EQ(work.CallsOf(DrawOp::LineTo).size(), 2u);
    // The end x of 1 plus the origin's 100 gives pixel 101.
    EXPECT_EQ(work.CallsOf(DrawOp::LineTo)[0].pts[0], (PixelPnt{101, 500}));
}

TEST(Anchor, RoundTripWritesEveryRecord)
{
    MemDb m;
    CAnchorData d;
    for (int key : {0, 3, 8}) {
        CAnchorInfo a = Anchor(key, 2.0 * key, 12, 330, 5);
        a.IsActive = key == 3;
        a.PlaneSpace = 2.5;
        a.TensileCapacity = 150;
        a.Diameter = 0.15;
        a.Kn = 0.75;
        a.color = RGB(key, 0, 200);
        d.AnchorMap1[key] = a;
    }
    d.CalAnchorPoints();
    d.AnchorMap1[8].Data = 0;  // not computed yet: saved all the same
    // The lower limit is -1 because the comparison is strict: with 0, the anchor whose head is at
    // x = 0 would be dropped.
    d.ClipWork(SlideDirection::Left, -1, 100);
    // Makes Y differ between the two maps, so mixing up raw and working rows would show in the
    // comparison below.
    d.OffsetWork(0, 1);
    ASSERT_EQ(d.AnchorMap.size(), 3u);
    ASSERT_TRUE(d.SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(m.Schema("AnchorList"),
              "CREATE TABLE AnchorList(id integer primary key,anchor_id integer,data_type integer,"
              "X real,Y real,PlaneSpace real,Length real,Angle real,TensileCapacity real,"
              "BondLength real,Diameter real,IsActive integer,Kn real,color integer,Data integer,"
              "PntStartX real,PntStartY real,PntMidX real,PntMidY real,PntEndX real,PntEndY real)");
    // Ids run on through both kinds, raw rows 1 to 3 and then working rows 4 to 6, each group in
    // key order.
    EXPECT_EQ(m.Rows("select id,anchor_id,data_type,Data from AnchorList order by id;"),
              (std::vector<std::vector<std::string>>{{"1", "0", "1001", "1"},
                                                     {"2", "3", "1001", "1"},
                                                     {"3", "8", "1001", "0"},
                                                     {"4", "0", "1002", "1"},
                                                     {"5", "3", "1002", "1"},
                                                     {"6", "8", "1002", "0"}}));
    EXPECT_EQ(
        m.Rows("select X,Y,PlaneSpace,Length,Angle,TensileCapacity,BondLength,Diameter,"
               "IsActive,Kn,color,Data,PntStartX,PntStartY from AnchorList where id=2;")
            .at(0),
        (std::vector<std::string>{"3.0", "6.0", "2.5", "12.0", "330.0", "150.0", "5.0", "0.15", "1",
                                  "0.75", std::to_string(RGB(3, 0, 200)), "1", "3.0", "6.0"}));
    // Whole values such as 12 must still be stored as floating point in the real columns.
    EXPECT_EQ(m.ColumnTypes("AnchorList"), "iiirrrrrrrririirrrrrr");

    CAnchorData l;
    ASSERT_TRUE(l.LoadFromDb(m.db));
    for (const auto* maps : {&d.AnchorMap1, &d.AnchorMap}) {
        const auto& got = maps == &d.AnchorMap1 ? l.AnchorMap1 : l.AnchorMap;
        ASSERT_EQ(got.size(), maps->size());
        for (const auto& [key, s] : *maps) {
            const CAnchorInfo& r = got.at(key);
            // Compared with the map key, not with the source record, whose anchor_id the helper
            // never set.
            EXPECT_EQ(r.anchor_id, key);
            EXPECT_EQ(r.X, s.X);
            EXPECT_EQ(r.Y, s.Y);
            EXPECT_EQ(r.IsActive, s.IsActive);
            EXPECT_EQ(r.PlaneSpace, s.PlaneSpace);
            EXPECT_EQ(r.Length, s.Length);
            EXPECT_EQ(r.Angle, s.Angle);
            EXPECT_EQ(r.TensileCapacity, s.TensileCapacity);
            EXPECT_EQ(r.BondLength, s.BondLength);
            EXPECT_EQ(r.Diameter, s.Diameter);
            EXPECT_EQ(r.Kn, s.Kn);
            EXPECT_EQ(r.color, s.color);
            EXPECT_EQ(r.Data, s.Data);
            EXPECT_EQ(r.PntStart, s.PntStart);
            EXPECT_EQ(r.PntMid, s.PntMid);
            EXPECT_EQ(r.PntEnd, s.PntEnd);
        }
    }
}

TEST(Anchor, LoadTakesTheLaterOfTwoRowsAndMissingTableGivesNone)
{
    MemDb m;
    CAnchorData d;
    d.AnchorMap1[3] = Anchor(1.5, 1);
    ASSERT_TRUE(d.SaveToDb(m.db));
    // Adds a second row with the same anchor_id and data_type. Going through a temporary table
    // lets the copy get id 2 before it is inserted, so the primary keys do not collide.
    ASSERT_TRUE(m.db.Exec("create temp table t as select * from AnchorList;"
                          "update t set id=2, X=2.5; insert into AnchorList select * from t;"));
    CAnchorData l;
    ASSERT_TRUE(l.LoadFromDb(m.db));
    ASSERT_EQ(l.AnchorMap1.size(), 1u);
    EXPECT_EQ(l.AnchorMap1.at(3).X, 2.5);
    EXPECT_EQ(l.AnchorMap1.at(3).anchor_id, 3);

    MemDb empty;
    // Gives the map an entry, so the load from a database without the table has to clear it and
    // still succeed.
    l.AnchorMap[0] = Anchor(1, 1);
    ASSERT_TRUE(l.LoadFromDb(empty.db));
    EXPECT_TRUE(l.AnchorMap.empty());
}

TEST(Anchor, FailedSaveKeepsTheOldRows)
{
    MemDb m;
    CAnchorData d;
    d.AnchorMap1[0] = Anchor(1, 1);
    ASSERT_TRUE(d.SaveToDb(m.db));
    // Ids start at 1, so the next save gets its first row in and is refused at the second, in the
    // middle of the transaction.
    m.FailInsertFrom("AnchorList", 2);
    d.AnchorMap1[1] = Anchor(2, 2);
    EXPECT_FALSE(d.SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(m.Count("AnchorList"), 1);
}

// The model check passes the range first and the direction last; that order must not compile.
static_assert(!std::is_invocable_v<decltype(&CAnchorData::ClipWork), CAnchorData&, double, double, int>);
// Guards the assertion above, which would also hold if the signature had changed in some other
// way.
static_assert(
    std::is_invocable_v<decltype(&CAnchorData::ClipWork), CAnchorData&, SlideDirection, double, double>);
