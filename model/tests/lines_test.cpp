/*
 * Tests the ground and water lines, each of which keeps a raw line in PntList1 and a working line
 * in PntList. Sketch drawing takes the raw line and work drawing the working one, while offsetting
 * and the insertion of crossings act on the working line. Both lines are saved to one table, where
 * a type column tells them apart. The tests read back recorded draw calls and stored rows.
 */
#include <gtest/gtest.h>

#include "model/GroundData.h"
#include "model/WaterData.h"
#include "model/tests/Segments.h"
#include "model/tests/TestDb.h"
#include "platform/RecordingDC.h"

TEST(GroundWater, DrawPensAndPoints)
{
    CConvert conv;
    conv.status = 1002;
    conv.Origin = CPntStr(100, 0);
    CGroundData g;
    g.PntList1 = Line({{100, 10}, {110, 20}});
    g.PntList = Line({{0, 10}, {10, 20}, {20, 20}});

    CRecordingDC dc;
    const DrawHandle before = dc.SelectedPen();
    // Working points are relative to Origin, so drawing adds it back: (0, 10) becomes x = 0 + 100
    // = 100 and y = 500 - 10 = 490, since pixel rows count downwards.
    g.DrawWork(dc, conv);
    // The pen made for the line must be deselected and deleted again, or each repaint would leak a
    // GDI object.
    EXPECT_EQ(dc.LiveObjectCount(), 0);
    EXPECT_EQ(dc.SelectedPen(), before);
    const auto lines = dc.CallsOf(DrawOp::LineTo);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].pen, (PenInfo{PS_SOLID, 2, RGB(0, 0, 0)}));
    EXPECT_EQ(PathPoints(dc), (std::vector<PixelPnt>{{100, 490}, {110, 480}, {120, 480}}));

    // The sketch draws the raw line without the origin.
    CRecordingDC sketch;
    conv.status = 1001;
    g.DrawSketch(sketch, conv);
    EXPECT_EQ(PathPoints(sketch), (std::vector<PixelPnt>{{100, 490}, {110, 480}}));

    CWaterData w;
    w.PntList1 = Line({{0, 5}, {4, 6}});
    CRecordingDC wdc;
    w.DrawSketch(wdc, conv);
    EXPECT_EQ(wdc.LiveObjectCount(), 0);
    ASSERT_EQ(wdc.CallsOf(DrawOp::LineTo).size(), 1u);
    EXPECT_EQ(wdc.CallsOf(DrawOp::LineTo)[0].pen, (PenInfo{PS_DASHDOT, 1, RGB(0, 0, 255)}));

    // Empty lines draw nothing at all; a single point only moves.
    CRecordingDC empty;
    w.DrawWork(empty, conv);
    EXPECT_TRUE(empty.Calls().empty());
    w.PntList = Line({{1, 1}});
    w.DrawWork(empty, conv);
    EXPECT_TRUE(empty.CallsOf(DrawOp::LineTo).empty());
}

TEST(GroundWater, OffsetWorkMovesOnlyTheWorkingLine)
{
    CGroundData g;
    g.PntList1 = Line({{100, 50}});
    g.PntList = Line({{100, 50}, {130, 60}});
    g.OffsetWork(100, 50);
    EXPECT_EQ(g.PntList, Line({{0, 0}, {30, 10}}));
    EXPECT_EQ(g.PntList1, Line({{100, 50}}));
    CWaterData w;
    w.PntList = Line({{1, 2}});
    w.OffsetWork(-1, 2);
    EXPECT_EQ(w.PntList, Line({{2, 0}}));
}

TEST(GroundWater, WaterTrimAndLayerCrossings)
{
    const auto ground = Line({{0, 0}, {10, 10}, {20, 0}});
    CWaterData w;
    w.PntList = Line({{0, 5}, {20, 5}});
    auto copy = ground;
    // No water point is cut away, even where the water lies above the ground; the line only gains
    // its crossings. At y = 5 it meets the rising slope at x = 5 and the falling one at x = 15.
    w.TrimWork(copy);
    EXPECT_EQ(copy, ground);
    EXPECT_EQ(w.PntList, Line({{0, 5}, {5, 5}, {15, 5}, {20, 5}}));

    CWaterData one;
    one.PntList = Line({{3, 3}});
    // A single point forms no line, and both calls clear it rather than leave it.
    one.TrimWork(ground);
    EXPECT_TRUE(one.PntList.empty());
    one.PntList = Line({{3, 3}});
    one.InsertLayerCross({});
    EXPECT_TRUE(one.PntList.empty());

    CWaterData two;
    two.PntList = Line({{0, 5}, {20, 5}});
    two.InsertLayerCross({});
    EXPECT_EQ(two.PntList, Line({{0, 5}, {20, 5}}));

    std::map<int, CSoilInfo> soils;
    soils[3].PntList = Line({{0, 0}, {20, 8}});   // crosses at x = 12.5
    soils[1].PntList = Line({{0, 10}, {20, 0}});  // crosses at x = 10
    soils[1].PntList1 = Line({{0, 4}, {20, 6}});  // raw lines take no part
    // Soil 1 gives 10 - 0.5x = 5 at x = 10 and soil 3 gives 0.4x = 5 at x = 12.5; the new points
    // must end up in order of x between the old ones.
    two.InsertLayerCross(soils);
    EXPECT_EQ(two.PntList, Line({{0, 5}, {10, 5}, {12.5, 5}, {20, 5}}));
}

TEST(GroundWater, SaveWritesRawRowsFirstAndEveryPoint)
{
    MemDb m;
    CGroundData g;
    g.PntList1 = Line({{0, 1}, {2, 3}, {4, 5}});
    g.PntList = Line({{-1, -2}, {6, 7}});
    ASSERT_TRUE(g.SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    // The stored SQL is compared character by character, so even the space before y counts; the
    // water table below has none there.
    EXPECT_EQ(m.Schema("GroundPntList"),
              "CREATE TABLE GroundPntList(id integer primary key,data_type integer,x real, y real)");
    // Ids run on across both lines, raw rows as 1001 first and working rows as 1002 after them, so
    // reading by id restores the point order of each line.
    EXPECT_EQ(m.Rows("select * from GroundPntList order by id;"),
              (std::vector<std::vector<std::string>>{{"1", "1001", "0.0", "1.0"},
                                                     {"2", "1001", "2.0", "3.0"},
                                                     {"3", "1001", "4.0", "5.0"},
                                                     {"4", "1002", "-1.0", "-2.0"},
                                                     {"5", "1002", "6.0", "7.0"}}));
    EXPECT_EQ(m.ColumnTypes("GroundPntList"), "iirr");

    CWaterData w;
    for (int i = 0; i < 6000; ++i)
        w.PntList1.emplace_back(i * 0.5, 1.0);
    ASSERT_TRUE(w.SaveToDb(m.db));
    EXPECT_EQ(m.Schema("WaterPntList"),
              "CREATE TABLE WaterPntList(id integer primary key,data_type integer,x real,y real)");
    CWaterData l;
    ASSERT_TRUE(l.LoadFromDb(m.db));
    EXPECT_EQ(l.PntList1, w.PntList1);
    EXPECT_TRUE(l.PntList.empty());

    CGroundData lg;
    // The loaded line must replace this point, not follow it.
    lg.PntList = Line({{9, 9}});
    ASSERT_TRUE(lg.LoadFromDb(m.db));
    EXPECT_EQ(lg.PntList1, g.PntList1);
    EXPECT_EQ(lg.PntList, g.PntList);
}

TEST(GroundWater, MissingTableGivesEmptyLines)
{
    MemDb m;
    CWaterData w;
    w.PntList1 = Line({{0, 0}, {1, 1}});
    w.PntList = Line({{0, 0}, {1, 1}});
    ASSERT_TRUE(w.LoadFromDb(m.db));
    EXPECT_TRUE(w.PntList1.empty());
    EXPECT_TRUE(w.PntList.empty());
    EXPECT_FALSE(m.db.InTransaction());
}

TEST(GroundWater, FailedSaveKeepsTheOldRows)
{
    MemDb m;
    CGroundData g;
    g.PntList1 = Line({{0, 0}, {1, 1}});
    ASSERT_TRUE(g.SaveToDb(m.db));
    m.FailInsertFrom("GroundPntList", 3);
    // Three points are needed to reach the refused insert. The two old rows must then still be
    // there, whatever the save had already removed or written.
    g.PntList1 = Line({{5, 5}, {6, 6}, {7, 7}});
    EXPECT_FALSE(g.SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(m.Rows("select x from GroundPntList order by id;"),
              (std::vector<std::vector<std::string>>{{"0.0"}, {"1.0"}}));
}

TEST(GroundWater, UnreadableTableLeavesLinesUnchanged)
{
    MemDb m;
    // The select prepares but fails while stepping (integer overflow at run time).
    ASSERT_TRUE(m.db.Exec("create view GroundPntList as select 1 as id,1001 as data_type,"
                          "abs(-9223372036854775807-1) as x,0.0 as y;"));
    CGroundData g;
    g.PntList1 = Line({{1, 2}});
    // A missing table loads as empty and clears the lines, but a read error must return false and
    // leave them as they were, so that a half-read result cannot replace them.
    EXPECT_FALSE(g.LoadFromDb(m.db));
    EXPECT_EQ(g.PntList1, Line({{1, 2}}));
    EXPECT_FALSE(m.db.InTransaction());
}
