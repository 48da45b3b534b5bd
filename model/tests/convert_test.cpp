/*
 * Checks how world coordinates in metres become screen pixels and how that mapping is kept in a
 * database. The pixel tests set scale, start, origin and status directly and compare the resulting
 * column and row, including for values that no pixel can represent. The storage tests save to an
 * in-memory database, look at the raw row, and load it into another object that already holds
 * different values, so that kept and overwritten fields can be told apart. Status takes part in
 * the mapping but is not restored by loading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/Convert.h"
#include "model/tests/TestDb.h"
#include "platform/Pixel.h"

TEST(Convert, Defaults)
{
    CConvert c;
    EXPECT_EQ(c.blc, 1.0);
    EXPECT_EQ(c.StartX, 0.0);
    EXPECT_EQ(c.StartY, 0.0);
    EXPECT_EQ(c.status, 1001);
    EXPECT_EQ(c.LBData, CPntStr(0, 0));
    EXPECT_EQ(c.RTData, CPntStr(5, 5));
    EXPECT_EQ(c.ScreenW, 300);
    EXPECT_EQ(c.ScreenH, 500);
    EXPECT_EQ(c.Origin, CPntStr(0, 0));
}

TEST(Convert, WorldToScreen)
{
    struct Case {
        int status;
        double blc, sx, sy, ox, oy, x, y;
        int col, row;
    } cases[] = {
        {1001, 0.5, 10, 20, 0, 0, 15, 25, 10, 490},
        {1002, 0.5, 10, 20, 100, 0, -85, 25, 10, 490},
        {1003, 0.5, 10, 20, 100, 0, -85, 25, 10, 490},
        {1001, 0.5, 10, 20, 100, 0, 15, 25, 10, 490},  // origin ignored in sketch state
        {1001, 1.0, 0, 0, 0, 0, -0.7, 0.7, 0, 500},    // truncation towards zero
        {1001, 1.0, 0, 0, 0, 0, -1.7, -1.7, -1, 501},
        {1002, 2.0, 0, 0, 0.5, 0.5, 0.5, 0.5, 0, 500},  // origin added before the start is taken off
    };
    // For the first case the column is (15 - 10) / 0.5 = 10 and the row 500 - (25 - 20) / 0.5 =
    // 490. The quotient is truncated before it is taken from the height: y = 0.7 gives row 500,
    // not 499.
    for (const Case& t : cases) {
        CConvert c;
        c.status = t.status;
        c.blc = t.blc;
        c.StartX = t.sx;
        c.StartY = t.sy;
        c.Origin = CPntStr(t.ox, t.oy);
        int col = 0, row = 0;
        c.WorldToScreen(t.x, t.y, col, row);
        EXPECT_EQ(col, t.col) << t.status << " " << t.x;
        EXPECT_EQ(row, t.row) << t.status << " " << t.y;
    }
}

TEST(Convert, UnusableValuesGiveDefinedPixels)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CConvert c;
    // Neither result is 7, so an output left unwritten would show.
    int col = 7, row = 7;
    c.WorldToScreen(nan, inf, col, row);
    EXPECT_EQ(col, 0);
    // NaN maps to 0, while infinity is held at the pixel limit before the height is applied.
    EXPECT_EQ(row, 500 - kPixelLimit);
    c.WorldToScreen(-1e300, 1e300, col, row);
    EXPECT_EQ(col, -kPixelLimit);

    // A scale of zero, below zero or not finite is drawn as 1 m per pixel.
    for (double blc : {0.0, -2.0, nan, inf}) {
        c.blc = blc;
        c.WorldToScreen(12.5, 3.0, col, row);
        EXPECT_EQ(col, 12) << blc;
        EXPECT_EQ(row, 497) << blc;
    }
}

TEST(Convert, RoundTripWritesSketchStatus)
{
    MemDb m;
    CConvert c;
    c.blc = 0.125;
    c.StartX = -12.5;
    c.StartY = 40.25;
    c.status = 1003;
    c.LBData = CPntStr(-123.4, 56.7);
    c.RTData = CPntStr(10, 61.7);
    c.ScreenW = 1024;
    c.ScreenH = 768;
    c.Origin = CPntStr(-200, 0);
    ASSERT_TRUE(c.SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(m.Schema("Convert"),
              "CREATE TABLE Convert(id integer primary key,status integer,blc real,LBDataX real,"
              "LBDataY real,RTDataX real,RTDataY real,OriginX real,OriginY real,StartX real,"
              "StartY real,ScreenW integer,ScreenH integer)");
    const std::vector<std::string> want = {"1",      "1001", "0.125", "-123.4", "56.7", "10.0", "61.7",
                                           "-200.0", "0.0",  "-12.5", "40.25",  "1024", "768"};
    ASSERT_EQ(m.Rows("select * from Convert;").size(), 1u);
    EXPECT_EQ(m.Rows("select * from Convert;")[0], want);
    // One letter per column, i for integer and r for real: whole values such as 10 must still be
    // stored as reals.
    EXPECT_EQ(m.ColumnTypes("Convert"), "iirrrrrrrrrii");

    CConvert l;
    // Neither the 1003 of the saved object nor the 1001 in the table, so an overwrite from either
    // would show.
    l.status = 1002;
    ASSERT_TRUE(l.LoadFromDb(m.db));
    EXPECT_EQ(l.status, 1002);  // status comes from the file header, not from this table
    EXPECT_EQ(l.blc, 0.125);
    EXPECT_EQ(l.StartX, -12.5);
    EXPECT_EQ(l.StartY, 40.25);
    EXPECT_EQ(l.LBData, c.LBData);
    EXPECT_EQ(l.RTData, c.RTData);
    EXPECT_EQ(l.ScreenW, 1024);
    EXPECT_EQ(l.ScreenH, 768);
    EXPECT_EQ(l.Origin, c.Origin);
}

TEST(Convert, LoadKeepsMappingWhenTableMissingOrEmptyAndRefusesBadScale)
{
    MemDb m;
    CConvert c;
    c.blc = 3.0;
    // A missing table counts as success, as does the empty one below; both leave the scale of 3
    // alone.
    ASSERT_TRUE(c.LoadFromDb(m.db));
    EXPECT_EQ(c.blc, 3.0);
    ASSERT_TRUE(CConvert().SaveToDb(m.db));
    ASSERT_TRUE(m.db.Exec("delete from Convert;"));
    ASSERT_TRUE(c.LoadFromDb(m.db));
    EXPECT_EQ(c.blc, 3.0);

    // NULL is how a value that is not a number was stored; text comes from no saved file.
    ASSERT_TRUE(CConvert().SaveToDb(m.db));
    ASSERT_TRUE(m.db.Exec("update Convert set blc='x';"));
    CConvert refused;
    refused.blc = 3.0;
    EXPECT_FALSE(refused.LoadFromDb(m.db));
    EXPECT_EQ(refused.blc, 3.0);
    // Unlike text, these values do not fail the load: the scale falls back to 1, and StartX = 7
    // shows that the rest of the row is still taken.
    for (const char* bad : {"0", "-1", "NULL", "9e999"}) {
        CConvert fresh;
        ASSERT_TRUE(fresh.SaveToDb(m.db));
        ASSERT_TRUE(m.db.Exec(std::string("update Convert set blc=") + bad + ", StartX=7;"));
        CConvert l;
        ASSERT_TRUE(l.LoadFromDb(m.db));
        EXPECT_EQ(l.blc, 1.0) << bad;
        EXPECT_EQ(l.StartX, 7.0) << bad;
    }
}

TEST(Convert, FailedSaveLeavesOldRow)
{
    MemDb m;
    CConvert c;
    c.blc = 4.0;
    ASSERT_TRUE(c.SaveToDb(m.db));
    // Makes the insert fail, so the old row survives only if its removal is undone with it. The
    // 4.0 differs from the default scale of 1 that the failing save would have written.
    m.FailInsertFrom("Convert", 1);
    EXPECT_FALSE(CConvert().SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(m.Rows("select blc from Convert;").at(0).at(0), "4.0");
}
