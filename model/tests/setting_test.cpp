/*
 * Checks that a settings record starts from known defaults and survives the trip to a one-row
 * SQLite table and back. Sample supplies a record that differs from the defaults in all its
 * fields, so a field dropped by the save or the load shows up as a wrong value. The remaining
 * tests take the awkward paths: absent tables or columns, a NULL name, and saves that fail, after
 * which the earlier row and the transaction state are examined.
 */
#include <gtest/gtest.h>

#include "model/Setting.h"
#include "model/tests/TestDb.h"

TEST(Setting, Defaults)
{
    CSetting s;
    EXPECT_EQ(s.PrjName, "工程名称");
    EXPECT_EQ(s.CalPurpose, 0);
    EXPECT_EQ(s.SurfaceType, 0);
    EXPECT_EQ(s.AnalysisMethod, 0);
    EXPECT_EQ(s.GetSurface, 0);
    EXPECT_EQ(s.CCalMethod, 1);
    EXPECT_EQ(s.CCalMethodCheck, 3);
    EXPECT_EQ(s.NCalMethod, 3);
    EXPECT_EQ(s.NCalMethodCheck, 2);
    EXPECT_EQ(s.ForceFs, 1.3);
    EXPECT_EQ(s.Direction, 0);
    EXPECT_EQ(s.SliceNum, 10);
    EXPECT_EQ(s.Seismic, 0);
    EXPECT_EQ(s.SeismicFh, 0.0);
    EXPECT_EQ(s.SeismicFv, 0.0);
    EXPECT_EQ(s.UnliftFactor, 2.6);
}

// The codes 15 and 25 stand between 1, 2 and 3 in strength, not above them, so a code can't be
// used as a number to scale. An unknown code such as 7 yields 0.0 just as code 0 does.
TEST(Setting, SeismicPresets)
{
    const std::pair<int, double> cases[] = {{0, 0.0},    {1, 0.025}, {15, 0.038}, {2, 0.05},
                                            {25, 0.075}, {3, 0.1},   {7, 0.0}};
    for (const auto& [code, fh] : cases)
        EXPECT_EQ(CSetting::SeismicPreset(code), fh) << code;
}

// Keep each value here different from its default when adding a field; an equal one would let a
// forgotten column pass the round trip unnoticed.
static CSetting Sample()
{
    CSetting s;
    s.PrjName = "某某边坡工程 A-1";
    s.CalPurpose = 1;
    s.SurfaceType = 1;
    s.AnalysisMethod = 1;
    s.GetSurface = 3;
    s.CCalMethod = 0;
    s.CCalMethodCheck = 2;
    s.NCalMethod = 2;
    s.NCalMethodCheck = 3;
    s.ForceFs = 1.25;
    s.Direction = 1;
    s.SliceNum = 250;
    s.Seismic = 25;
    s.SeismicFh = 0.075;
    s.SeismicFv = 0.01;
    s.UnliftFactor = 3.5;
    return s;
}

TEST(Setting, SaveWritesOneRowInColumnOrder)
{
    MemDb m;
    ASSERT_TRUE(Sample().SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(m.Schema("Setting"),
              "CREATE TABLE Setting(id integer primary key,PrjName varchar(255),CalPurpose integer,"
              "ForceFs real,SurfaceType integer,SliceNum integer,GetSurface integer,CCalMethod integer,"
              "CCalMethodCheck integer,NCalMethod integer,NCalMethodCheck integer,Direction integer,"
              "Seismic integer,SeismicFh real,SeismicFv real,AnalysisMethod integer,UnliftFactor real)");
    // Rows are compared as text in table order, so the list follows the schema and not the order
    // of assignment in Sample: AnalysisMethod and UnliftFactor come last.
    const auto rows = m.Rows("select * from Setting;");
    ASSERT_EQ(rows.size(), 1u);
    const std::vector<std::string> want = {"1",    "某某边坡工程 A-1",
                                           "1",    "1.25",
                                           "1",    "250",
                                           "3",    "0",
                                           "2",    "2",
                                           "3",    "1",
                                           "25",   "0.075",
                                           "0.01", "1",
                                           "3.5"};
    EXPECT_EQ(rows[0], want);
    // One letter per column for the stored type: i integer, t text, r real.
    EXPECT_EQ(m.ColumnTypes("Setting"), "itiriiiiiiiiirrir");

    // A second save replaces the row.
    ASSERT_TRUE(CSetting().SaveToDb(m.db));
    EXPECT_EQ(m.Count("Setting"), 1);
}

TEST(Setting, RoundTrip)
{
    MemDb m;
    const CSetting saved = Sample();
    ASSERT_TRUE(saved.SaveToDb(m.db));
    CSetting s;
    ASSERT_TRUE(s.LoadFromDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(s.PrjName, saved.PrjName);
    EXPECT_EQ(s.CalPurpose, 1);
    EXPECT_EQ(s.SurfaceType, 1);
    EXPECT_EQ(s.AnalysisMethod, 1);
    EXPECT_EQ(s.GetSurface, 3);
    EXPECT_EQ(s.CCalMethod, 0);
    EXPECT_EQ(s.CCalMethodCheck, 2);
    EXPECT_EQ(s.NCalMethod, 2);
    EXPECT_EQ(s.NCalMethodCheck, 3);
    EXPECT_EQ(s.ForceFs, 1.25);
    EXPECT_EQ(s.Direction, 1);
    EXPECT_EQ(s.SliceNum, 250);
    EXPECT_EQ(s.Seismic, 25);
    EXPECT_EQ(s.SeismicFh, 0.075);
    EXPECT_EQ(s.SeismicFv, 0.01);
    EXPECT_EQ(s.UnliftFactor, 3.5);
}

// Loading from a database without usable settings counts as success and leaves the members as they
// were. Sample is loaded over, since with a default record a reset to defaults could not be told
// from values kept.
TEST(Setting, MissingOrEmptyTableKeepsValues)
{
    MemDb m;
    CSetting s = Sample();
    ASSERT_TRUE(s.LoadFromDb(m.db));
    EXPECT_EQ(s.SliceNum, 250);
    ASSERT_TRUE(m.db.Exec("create table Setting(id integer primary key,PrjName varchar(255));"));
    ASSERT_TRUE(s.LoadFromDb(m.db));  // no such column: passed over
    EXPECT_EQ(s.PrjName, "某某边坡工程 A-1");
    // The two-column table has to go so that the save can leave a table with all columns, which
    // the delete then empties.
    ASSERT_TRUE(m.db.Exec("drop table Setting;"));
    ASSERT_TRUE(CSetting().SaveToDb(m.db));
    ASSERT_TRUE(m.db.Exec("delete from Setting;"));
    ASSERT_TRUE(s.LoadFromDb(m.db));
    EXPECT_EQ(s.SliceNum, 250);
}

TEST(Setting, NullNameLoadsEmptyAndValuesAreNotRangeChecked)
{
    MemDb m;
    ASSERT_TRUE(CSetting().SaveToDb(m.db));
    // Seismic 0 has the preset 0.0, so reading back 0.05 shows that a load takes the stored
    // coefficient and does not derive it from the code.
    ASSERT_TRUE(m.db.Exec("update Setting set PrjName=NULL, CCalMethod=77, Seismic=0, SeismicFh=0.05;"));
    CSetting s;
    ASSERT_TRUE(s.LoadFromDb(m.db));
    EXPECT_EQ(s.PrjName, "");
    EXPECT_EQ(s.CCalMethod, 77);
    EXPECT_EQ(s.Seismic, 0);
    EXPECT_EQ(s.SeismicFh, 0.05);
}

// Whatever a save does to the old row must be undone when its insert fails. The surviving SliceNum
// of 250 tells Sample's row from the default one, which would hold 10.
TEST(Setting, FailedSaveRollsBack)
{
    MemDb m;
    ASSERT_TRUE(Sample().SaveToDb(m.db));
    m.FailInsertFrom("Setting", 1);
    EXPECT_FALSE(CSetting().SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(m.Rows("select SliceNum from Setting;").at(0).at(0), "250");

    // A save inside an open transaction refuses and leaves that transaction alone.
    MemDb n;
    // SQLite does not nest begin. The save must report that failure without a rollback, which
    // would end the transaction its caller opened.
    ASSERT_TRUE(n.db.Exec("begin;"));
    EXPECT_FALSE(CSetting().SaveToDb(n.db));
    EXPECT_TRUE(n.db.InTransaction());
}

// SQLite neither drops a view through drop table nor inserts into a plain view, so the save can't
// succeed; it still has to close the transaction it began.
TEST(Setting, SaveFailsWhenTableIsAView)
{
    MemDb m;
    ASSERT_TRUE(m.db.Exec("create view Setting as select 1 as id;"));
    EXPECT_FALSE(CSetting().SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
}
