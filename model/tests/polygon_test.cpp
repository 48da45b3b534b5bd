/*
 * Tests the list of coloured pieces with four corners each: how it is painted and how it goes to
 * the database and back. Draw maps the corners to pixels and fills the pieces in list order.
 * Saving replaces the rows of the table, and loading replaces the list.
 */
#include <gtest/gtest.h>

#include "model/PolygonData.h"
#include "model/tests/TestDb.h"
#include "platform/RecordingDC.h"

namespace {
// The fourth corner is at 2.5 and the third at 2, so a swap of the two would show in the stored
// values.
CPolygonInfo Piece(double x, COLORREF color)
{
    CPolygonInfo p;
    p.p1 = CPntStr(x, 0);
    p.p2 = CPntStr(x + 1, 0);
    p.p3 = CPntStr(x + 1, 2);
    p.p4 = CPntStr(x, 2.5);
    p.color = color;
    return p;
}
}  // namespace

TEST(Polygon, Defaults)
{
    CPolygonInfo p;
    EXPECT_EQ(p.p1, CPntStr(0, 0));
    EXPECT_EQ(p.p4, CPntStr(0, 0));
    EXPECT_EQ(p.color, 0u);
    EXPECT_TRUE(CPolygonData().PolygonList.empty());
}

TEST(Polygon, DrawFillsEachPieceWithoutOutline)
{
    CPolygonData d;
    CRecordingDC empty;
    d.Draw(empty, CConvert());
    EXPECT_TRUE(empty.Calls().empty());

    d.PolygonList = {Piece(0, RGB(1, 2, 3)), Piece(5, RGB(4, 5, 6))};
    CConvert conv;
    conv.Origin = CPntStr(100, 10);
    // Both states add the origin, so the expected pixels are the same.
    for (int status : {1002, 1003}) {
        conv.status = status;
        CRecordingDC dc;
        d.Draw(dc, conv);
        EXPECT_EQ(dc.LiveObjectCount(), 0);
        EXPECT_EQ(dc.BkMode(), TRANSPARENT);
        EXPECT_TRUE(dc.CallsOf(DrawOp::LineTo).empty());
        EXPECT_TRUE(dc.CallsOf(DrawOp::Polygon).empty());
        const auto fills = dc.CallsOf(DrawOp::FillPolygon);
        ASSERT_EQ(fills.size(), 2u);
        EXPECT_EQ(fills[0].brush, (BrushInfo{BrushKind::Solid, HS_HORIZONTAL, RGB(1, 2, 3)}));
        EXPECT_EQ(fills[1].brush.color, RGB(4, 5, 6));
        // The first corner gives x = 5 + 100 = 105 and y = 500 - (0 + 10) = 490. The fourth gives
        // 500 - 12.5 = 487.5, which comes out as 488, the same row as the third.
        EXPECT_EQ(fills[1].pts, (std::vector<PixelPnt>{{105, 490}, {106, 490}, {106, 488}, {105, 488}}));
    }
}

TEST(Polygon, RoundTrip)
{
    MemDb m;
    CPolygonData d;
    d.PolygonList = {Piece(0, 11), Piece(-3.25, 22), Piece(7, RGB(200, 100, 50))};
    ASSERT_TRUE(d.SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(m.Schema("PolygonList"),
              "CREATE TABLE PolygonList(id integer primary key, p1x real, p1y real, p2x real, "
              "p2y real, p3x real, p3y real, p4x real, p4y real,color integer)");
    EXPECT_EQ(m.Rows("select * from PolygonList order by id;").at(1),
              (std::vector<std::string>{"2", "-3.25", "0.0", "-2.25", "0.0", "-2.25", "2.0", "-3.25",
                                        "2.5", "22"}));
    EXPECT_EQ(m.ColumnTypes("PolygonList"), "irrrrrrrri");

    CPolygonData l;
    // Loading has to drop this piece, or the count below would be 4.
    l.PolygonList = {Piece(99, 1)};
    ASSERT_TRUE(l.LoadFromDb(m.db));
    ASSERT_EQ(l.PolygonList.size(), 3u);
    // The coordinates are multiples of a quarter and so exact in binary, which allows the corners
    // to be compared for equality.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(l.PolygonList[i].p1, d.PolygonList[i].p1);
        EXPECT_EQ(l.PolygonList[i].p2, d.PolygonList[i].p2);
        EXPECT_EQ(l.PolygonList[i].p3, d.PolygonList[i].p3);
        EXPECT_EQ(l.PolygonList[i].p4, d.PolygonList[i].p4);
        EXPECT_EQ(l.PolygonList[i].color, d.PolygonList[i].color);
    }

    // An empty sequence saves a table without rows and loads back empty.
    ASSERT_TRUE(CPolygonData().SaveToDb(m.db));
    EXPECT_EQ(m.Count("PolygonList"), 0);
    ASSERT_TRUE(l.LoadFromDb(m.db));
    EXPECT_TRUE(l.PolygonList.empty());
}

TEST(Polygon, FailedSaveKeepsTheOldRows)
{
    MemDb m;
    CPolygonData d;
    d.PolygonList = {Piece(0, 1)};
    ASSERT_TRUE(d.SaveToDb(m.db));
    m.FailInsertFrom("PolygonList", 2);
    // The second piece is needed to reach the refused insert. The 0.0 expected below can only be
    // the old row, since the new pieces start at 1 and 2.
    d.PolygonList = {Piece(1, 1), Piece(2, 2)};
    EXPECT_FALSE(d.SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(m.Rows("select p1x from PolygonList;"), (std::vector<std::vector<std::string>>{{"0.0"}}));
}
