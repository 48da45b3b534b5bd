/*
 * Saves CSurfaceData records to an in-memory SQLite database and checks what comes back. Filled()
 * supplies a record with telling values and ExpectSame() compares two records field by field, so a
 * round trip shows which value was lost or swapped. Other tests read SurfSetting, SurfSetPnt and
 * SurfPntList with plain SQL, which pins column values, row order and ids apart from the loading
 * code. The last two start from a database whose tables are absent, partly filled or of the wrong
 * shape. The fixture opens a new database for each test, so no rows carry over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/SurfaceData.h"
#include "platform/Sqlite.h"

namespace {

// Left and right, raw and working values differ, so two fields swapped on the way to or from the
// database make a comparison fail. The fractions, such as 0.125 and 12.75, are exact in binary,
// which lets the tests compare doubles with EXPECT_EQ and no tolerance. SettingColumns,
// PointRowsInKeyOrder and MissingTablesKeepValues repeat some of these numbers and list lengths,
// so a change here must be made there too.
CSurfaceData Filled()
{
    CSurfaceData s;
    s.PntList1 = {{1, 2}, {3, 4}, {5, 6}};
    s.PntList = {{-1, -2}, {7, 8}};
    s.Circledata = 2;
    s.CircleCentre1 = CPntStr(10.5, 20.25);
    s.CircleCentre = CPntStr(0.5, 0.25);
    s.CircleRadius = 12.75;
    s.CalArc = true;
    s.ArcStart1 = CPntStr(1.5, 2.5);
    s.ArcStart = CPntStr(3.5, 4.5);
    s.ArcEnd1 = CPntStr(5.5, 6.5);
    s.ArcEnd = CPntStr(7.5, 8.5);
    s.ScanData = true;
    s.ScanCentreRange1 = {CPntStr(11, 12), CPntStr(13, 14)};
    s.ScanCentreRange = {CPntStr(15, 16), CPntStr(17, 18)};
    s.XNum = 7;
    s.YNum = 9;
    s.RadiusStep = 0.25;
    s.CircleOutRight = 1002;
    s.CircleOutRightPnt = {CPntStr(30, 31), CPntStr(32, 33)};
    s.CircleOutRightStep = 0.75;
    s.CircleOutLeft = 1001;
    s.CircleOutLeftPnt = {CPntStr(20, 21), CPntStr(22, 23)};
    s.CircleOutLeftStep = 0.125;
    s.CircleOutRadiusStep = 1.5;
    s.CircleOutRightSet1 = {{30, 1}, {31, 2}};
    s.CircleOutRightSet = {{0, 1}};
    s.CircleOutLeftSet1 = {{20, 1}, {21, 2}, {22, 3}};
    s.CircleOutLeftSet = {{2, 1}, {3, 2}};
    s.AutoCircleStep = 2.5;
    s.AutoCircleRadiusStep = 3.5;
    return s;
}

// EXPECT rather than ASSERT lets one run report each field that differs. A field added to
// CSurfaceData needs a line here and a value in Filled(), or its loss in a round trip would go
// unnoticed.
void ExpectSame(const CSurfaceData& a, const CSurfaceData& b)
{
    EXPECT_EQ(a.PntList1, b.PntList1);
    EXPECT_EQ(a.PntList, b.PntList);
    EXPECT_EQ(a.Circledata, b.Circledata);
    EXPECT_EQ(a.CircleCentre1, b.CircleCentre1);
    EXPECT_EQ(a.CircleCentre, b.CircleCentre);
    EXPECT_EQ(a.CircleRadius, b.CircleRadius);
    EXPECT_EQ(a.CalArc, b.CalArc);
    EXPECT_EQ(a.ArcStart1, b.ArcStart1);
    EXPECT_EQ(a.ArcStart, b.ArcStart);
    EXPECT_EQ(a.ArcEnd1, b.ArcEnd1);
    EXPECT_EQ(a.ArcEnd, b.ArcEnd);
    EXPECT_EQ(a.ScanData, b.ScanData);
    EXPECT_EQ(a.ScanCentreRange1, b.ScanCentreRange1);
    EXPECT_EQ(a.ScanCentreRange, b.ScanCentreRange);
    EXPECT_EQ(a.XNum, b.XNum);
    EXPECT_EQ(a.YNum, b.YNum);
    EXPECT_EQ(a.RadiusStep, b.RadiusStep);
    EXPECT_EQ(a.CircleOutRight, b.CircleOutRight);
    EXPECT_EQ(a.CircleOutRightPnt, b.CircleOutRightPnt);
    EXPECT_EQ(a.CircleOutRightStep, b.CircleOutRightStep);
    EXPECT_EQ(a.CircleOutLeft, b.CircleOutLeft);
    EXPECT_EQ(a.CircleOutLeftPnt, b.CircleOutLeftPnt);
    EXPECT_EQ(a.CircleOutLeftStep, b.CircleOutLeftStep);
    EXPECT_EQ(a.CircleOutRadiusStep, b.CircleOutRadiusStep);
    EXPECT_EQ(a.CircleOutRightSet1, b.CircleOutRightSet1);
    EXPECT_EQ(a.CircleOutRightSet, b.CircleOutRightSet);
    EXPECT_EQ(a.CircleOutLeftSet1, b.CircleOutLeftSet1);
    EXPECT_EQ(a.CircleOutLeftSet, b.CircleOutLeftSet);
    EXPECT_EQ(a.AutoCircleStep, b.AutoCircleStep);
    EXPECT_EQ(a.AutoCircleRadiusStep, b.AutoCircleRadiusStep);
}

struct SurfaceDb : ::testing::Test {
    // Each ":memory:" connection has its own database, which vanishes when the connection closes.
    // If opening fails, the fatal ASSERT keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(db.Open(":memory:")); }
    CSqliteDb db;
};

}  // namespace

TEST_F(SurfaceDb, RoundTrip)
{
    const CSurfaceData s = Filled();
    ASSERT_TRUE(s.SaveToDb(db));
    // The load below uses the same connection and would see uncommitted rows too, so only this
    // check shows that the save ended its transaction.
    EXPECT_FALSE(db.InTransaction());
    CSurfaceData back;
    ASSERT_TRUE(back.LoadFromDb(db));
    ExpectSame(back, s);

    // Saving again replaces the rows.
    CSurfaceData other;
    ASSERT_TRUE(other.SaveToDb(db));
    // Starting from the full record shows that a load overwrites: PntList1 has to shrink from
    // three points to none. Loading into a new object could not tell cleared values from values
    // never touched.
    CSurfaceData again = s;
    ASSERT_TRUE(again.LoadFromDb(db));
    ExpectSame(again, other);
}

TEST_F(SurfaceDb, SettingColumns)
{
    ASSERT_TRUE(Filled().SaveToDb(db));
    // The indices below follow this column list, in which left comes before right: 1001 is column
    // 8 and 1002 is column 10.
    CSqliteStmt st(db, "select id,Circledata,CircleRadius,CalArc,ScanData,XNum,YNum,RadiusStep,"
                       "CircleOutLeft,CircleOutLeftStep,CircleOutRight,CircleOutRightStep,"
                       "CircleOutRadiusStep,AutoCircleStep,AutoCircleRadiusStep from SurfSetting;");
    ASSERT_TRUE(st.StepRow());
    EXPECT_EQ(st.ColumnInt(0), 1);
    EXPECT_EQ(st.ColumnInt(1), 2);
    EXPECT_EQ(st.ColumnDouble(2), 12.75);
    // ColumnInt would also turn a text '1' into 1, so the storage type is checked on its own.
    EXPECT_EQ(st.ColumnType(3), SQLITE_INTEGER);
    EXPECT_EQ(st.ColumnInt(3), 1);
    EXPECT_EQ(st.ColumnInt(4), 1);
    EXPECT_EQ(st.ColumnInt(5), 7);
    EXPECT_EQ(st.ColumnInt(6), 9);
    EXPECT_EQ(st.ColumnDouble(7), 0.25);
    EXPECT_EQ(st.ColumnInt(8), 1001);
    EXPECT_EQ(st.ColumnDouble(9), 0.125);
    EXPECT_EQ(st.ColumnInt(10), 1002);
    EXPECT_EQ(st.ColumnDouble(11), 0.75);
    EXPECT_EQ(st.ColumnDouble(12), 1.5);
    EXPECT_EQ(st.ColumnDouble(13), 2.5);
    EXPECT_EQ(st.ColumnDouble(14), 3.5);
    // No second row may exist, so the settings stay a single row with id 1.
    EXPECT_FALSE(st.StepRow());
}

TEST_F(SurfaceDb, PointRowsInKeyOrder)
{
    // Even a default record writes its fixed points: six single ones and four ranges of two, 6 + 4
    // * 2 = 14 rows. Its empty range lines add none.
    CSurfaceData empty;
    ASSERT_TRUE(empty.SaveToDb(db));
    const char* keys[] = {"CircleCentre1",   "CircleCentre",    "ArcStart1",        "ArcStart",
                          "ArcEnd1",         "ArcEnd",          "ScanCentreRange1", "ScanCentreRange1",
                          "ScanCentreRange", "ScanCentreRange", "CircleOutLeft",    "CircleOutLeft",
                          "CircleOutRight",  "CircleOutRight"};
    CSqliteStmt st(db, "select id,data_type,x,y from SurfSetPnt order by id;");
    int n = 0;
    while (st.StepRow()) {
        // Stops the test before a fifteenth row could index past the end of keys.
        ASSERT_LT(n, 14);
        EXPECT_EQ(st.ColumnInt(0), n + 1);
        EXPECT_EQ(st.ColumnType(1), SQLITE_TEXT);
        EXPECT_EQ(st.ColumnText(1), keys[n]);
        ++n;
    }
    // The loop alone would also pass with too few rows, or with none.
    EXPECT_EQ(n, 14);

    // With range lines, their rows follow their range points.
    ASSERT_TRUE(Filled().SaveToDb(db));
    // This save must replace the 14 rows of the first one. The 14 fixed points plus range lines of
    // 3, 2, 2 and 1 points make the 22 names expected below.
    std::vector<std::string> got;
    CSqliteStmt all(db, "select data_type,x,y from SurfSetPnt order by id;");
    while (all.StepRow())
        got.push_back(all.ColumnText(0));
    const std::vector<std::string> want = {"CircleCentre1",
                                           "CircleCentre",
                                           "ArcStart1",
                                           "ArcStart",
                                           "ArcEnd1",
                                           "ArcEnd",
                                           "ScanCentreRange1",
                                           "ScanCentreRange1",
                                           "ScanCentreRange",
                                           "ScanCentreRange",
                                           "CircleOutLeft",
                                           "CircleOutLeft",
                                           "CircleOutLeftSet1",
                                           "CircleOutLeftSet1",
                                           "CircleOutLeftSet1",
                                           "CircleOutLeftSet",
                                           "CircleOutLeftSet",
                                           "CircleOutRight",
                                           "CircleOutRight",
                                           "CircleOutRightSet1",
                                           "CircleOutRightSet1",
                                           "CircleOutRightSet"};
    EXPECT_EQ(got, want);
}

TEST_F(SurfaceDb, PolylineRowsKeepEveryPoint)
{
    CSurfaceData s;
    // The points run (0,0), (1,-1) up to (5999,-5999), all different, so a lost, repeated or
    // reordered one shows in the final comparison.
    for (int i = 0; i < 6000; ++i)
        s.PntList1.emplace_back(i, -i);
    s.PntList = {{1, 1}, {2, 2}};
    ASSERT_TRUE(s.SaveToDb(db));
    CSqliteStmt st(db, "select id,data_type,x,y from SurfPntList order by id;");
    int raw = 0, work = 0, id = 0;
    while (st.StepRow()) {
        // Ids count from 1 without a gap across both lines, ending at 6002.
        EXPECT_EQ(st.ColumnInt(0), ++id);
        // The type is an integer here, unlike the text keys of SurfSetPnt. 1001 counts as a raw
        // point, any other value as a working one.
        EXPECT_EQ(st.ColumnType(1), SQLITE_INTEGER);
        (st.ColumnInt(1) == 1001 ? raw : work)++;
    }
    EXPECT_EQ(raw, 6000);
    EXPECT_EQ(work, 2);
    CSurfaceData back;
    ASSERT_TRUE(back.LoadFromDb(db));
    EXPECT_EQ(back.PntList1, s.PntList1);
}

TEST_F(SurfaceDb, MissingTablesKeepValues)
{
    CSurfaceData s = Filled();
    // Loading succeeds without any table. Starting from Filled() makes a field reset to its
    // default show up.
    ASSERT_TRUE(s.LoadFromDb(db));  // nothing there
    ExpectSame(s, Filled());

    // A key with fewer rows leaves the rest as it was.
    ASSERT_TRUE(db.Exec(
        "create table SurfSetPnt(id integer primary key, data_type varchar(100), x real, y real);"
        "insert into SurfSetPnt values(1,'ScanCentreRange1',-5,-6);"));
    // Only the first of the two range points has a row, so element 0 becomes (-5,-6) while element
    // 1 stays (13,14).
    ASSERT_TRUE(s.LoadFromDb(db));
    EXPECT_EQ(s.ScanCentreRange1[0], CPntStr(-5, -6));
    EXPECT_EQ(s.ScanCentreRange1[1], CPntStr(13, 14));
    EXPECT_EQ(s.CircleCentre1, CPntStr(10.5, 20.25));
    EXPECT_TRUE(s.CircleOutLeftSet1.empty());  // the table exists: the line is read as empty
    EXPECT_EQ(s.PntList1, Filled().PntList1);  // SurfPntList still missing
}

TEST_F(SurfaceDb, SaveFailureLeavesNoTransaction)
{
    // A table of that name with other columns makes the insert fail.
    ASSERT_TRUE(db.Exec("create table SurfSetting(id integer primary key, other text);"));
    EXPECT_FALSE(Filled().SaveToDb(db));
    EXPECT_FALSE(db.InTransaction());
    // SQLite undoes CREATE TABLE along with inserted rows, so a table made during the failed save
    // must not be listed here.
    CSqliteStmt st(db, "select count(*) from sqlite_master where name='SurfSetPnt';");
    ASSERT_TRUE(st.StepRow());
    EXPECT_EQ(st.ColumnInt(0), 0);  // rolled back as a whole
}
