/*
 * Saves a CResultData to an in-memory SQLite database, loads it into a second object and compares
 * the two, and also reads the raw columns to pin the stored layout. Finished() supplies the
 * reference record, and the fixture gives each test a new empty database. In most tests SaveToDb
 * runs first because it creates the tables; two tests create a table by hand to see how loading
 * and saving deal with an unexpected schema. Several tests change rows with SQL between the save
 * and the load, so that the loader meets states a plain save would not produce.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/ResultData.h"
#include "platform/Sqlite.h"

namespace {

// The three points share their x and differ in y (10, 5 and 1), so points stored in each other's
// columns are noticed.
CThreePntInfo Three(int slice, double x)
{
    CThreePntInfo t;
    t.SliceNum = slice;
    t.GroundPnt = CPntStr(x, 10);
    t.WaterPnt = CPntStr(x, 5);
    t.SurfacePnt = CPntStr(x, 1);
    return t;
}

// Every field a different value, so a swapped column shows.
CResultListInfo Row(int slice)
{
    CResultListInfo r;
    // Slice 0 gets 101 to 126 and slice 1 gets 201 to 226, so neither a swapped field nor a
    // swapped row can go unnoticed.
    double v = 100.0 * (slice + 1);
    r.SliceNum = slice;
    r.W = v + 1;
    r.B = v + 2;
    r.U = v + 3;
    r.dL = v + 4;
    r.Qv = v + 5;
    r.Qh = v + 6;
    r.kQ = v + 7;
    r.MQh = v + 8;
    r.Pv = v + 9;
    r.Ph = v + 10;
    r.kP = v + 11;
    r.MPh = v + 12;
    r.AnchorFt = v + 13;
    r.AnchorFr = v + 14;
    r.c = v + 15;
    r.fi = v + 16;
    r.dT = v + 17;
    r.dR = v + 18;
    r.psi = v + 19;
    r.Msita = v + 20;
    r.alf = v + 21;
    r.dAlf = v + 22;
    r.T = v + 23;
    r.R = v + 24;
    r.dFs = v + 25;
    r.dF = v + 26;
    return r;
}

CResultData Finished()
{
    CResultData r;
    r.Result = ">>计算结束，稳定系数Fs=1.234。耗时0.5秒。";
    r.CheckResult = "稳定系数Fs=1.240";
    r.CalculateStatus = CALC_FINISHED;
    r.CalculateTime = 1487000000;  // 2017
    // Candidate 1 has the factor 1.25 while candidate 2 has 1.0, so a loader that searched for the
    // smallest factor would not give back this index.
    r.nMinFs = 1;
    for (int i = 0; i < 3; ++i) {
        CScanResultInfo s;
        s.index = i;
        s.CircleCentre = CPntStr(i + 0.5, i + 20.5);
        s.Radius = 10 + i;
        // Gives 1.5, 1.25 and 1.0, which a double holds exactly, so the tests can compare with
        // plain equality.
        s.Fs = 1.5 - 0.25 * i;
        s.ArcStartPnt = CPntStr(i - 1, i + 1);
        s.ArcEndPnt = CPntStr(i + 7, i + 8);
        r.ScanResultList.push_back(s);
    }
    r.ResultList = {Row(0), Row(1)};
    r.ThreePntList = {Three(0, 0), Three(1, 1), Three(2, 2)};
    // After the id the fields get 1 to 16 in the order of the stored columns, so RawColumns can
    // compare each column with its own number.
    CAnchorResultInfo a;
    a.anchor_id = 4;
    a.EffectiveBondLength = 1;
    a.BondCapacity = 2;
    a.TensileCapacity = 3;
    a.AnchorF = 4;
    a.BetweenAngle = 5;
    a.TangentForce = 6;
    a.NormalForce = 7;
    a.PlaneSpace = 8;
    a.AnchorFr = 9;
    a.AnchorFt = 10;
    a.PntStart = CPntStr(11, 12);
    a.PntMid = CPntStr(13, 14);
    a.PntEnd = CPntStr(15, 16);
    r.AnchorResultList = {a};
    return r;
}

int Count(CSqliteDb& db, const std::string& table)
{
    CSqliteStmt st(db, "select count(*) from " + table + ";");
    // -1 stands for a table that cannot be queried, for example because it does not exist, and so
    // differs from 0 for an empty one.
    return st.StepRow() ? st.ColumnInt(0) : -1;
}

struct ResultDb : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(db.Open(":memory:")); }
    CSqliteDb db;
};

}  // namespace

TEST_F(ResultDb, RoundTripOfEveryList)
{
    const CResultData r = Finished();
    ASSERT_TRUE(r.SaveToDb(db));
    // The save runs in a transaction and must have ended it, or later statements on this
    // connection would still belong to it.
    EXPECT_FALSE(db.InTransaction());
    CResultData b;
    ASSERT_TRUE(b.LoadFromDb(db));
    EXPECT_EQ(b.Result, r.Result);
    EXPECT_EQ(b.CheckResult, r.CheckResult);
    EXPECT_EQ(b.CalculateStatus, CALC_FINISHED);
    EXPECT_EQ(b.CalculateTime, r.CalculateTime);
    EXPECT_EQ(b.nMinFs, 1);
    ASSERT_EQ(b.ScanResultList.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const CScanResultInfo &x = b.ScanResultList[i], &y = r.ScanResultList[i];
        EXPECT_EQ(x.index, y.index);
        EXPECT_EQ(x.CircleCentre, y.CircleCentre);
        EXPECT_EQ(x.Radius, y.Radius);
        EXPECT_EQ(x.Fs, y.Fs);
        EXPECT_EQ(x.ArcStartPnt, y.ArcStartPnt);
        EXPECT_EQ(x.ArcEndPnt, y.ArcEndPnt);
    }
    ASSERT_EQ(b.ResultList.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // A copy of the saved row is adjusted to what a load can give back: kQ and kP have no
        // column and return as 0.
        CResultListInfo want = r.ResultList[i];
        want.kQ = 0.0;  // the merged lever ratios are not stored
        want.kP = 0.0;
        const CResultListInfo& got = b.ResultList[i];
        EXPECT_EQ(got.SliceNum, want.SliceNum);
        // Both arrays must name the 26 fields in the same order, as the field number in a failure
        // message is the index into them.
        const double g[] = {got.W,    got.B,  got.U,  got.dL,  got.Qv,  got.Qh,       got.kQ,
                            got.MQh,  got.Pv, got.Ph, got.kP,  got.MPh, got.AnchorFt, got.AnchorFr,
                            got.c,    got.fi, got.dT, got.dR,  got.psi, got.Msita,    got.alf,
                            got.dAlf, got.T,  got.R,  got.dFs, got.dF};
        const double w[] = {want.W,        want.B,        want.U,   want.dL,   want.Qv, want.Qh,
                            want.kQ,       want.MQh,      want.Pv,  want.Ph,   want.kP, want.MPh,
                            want.AnchorFt, want.AnchorFr, want.c,   want.fi,   want.dT, want.dR,
                            want.psi,      want.Msita,    want.alf, want.dAlf, want.T,  want.R,
                            want.dFs,      want.dF};
        for (int k = 0; k < 26; ++k)
            EXPECT_EQ(g[k], w[k]) << "row " << i << " field " << k;
    }
    ASSERT_EQ(b.ThreePntList.size(), 3u);
    EXPECT_EQ(b.ThreePntList[2].WaterPnt, CPntStr(2, 5));
    ASSERT_EQ(b.AnchorResultList.size(), 1u);
    const CAnchorResultInfo& a = b.AnchorResultList[0];
    EXPECT_EQ(a.anchor_id, 4);
    EXPECT_EQ(a.PlaneSpace, 8);
    EXPECT_EQ(a.AnchorFt, 10);
    EXPECT_EQ(a.PntMid, CPntStr(13, 14));
    EXPECT_EQ(a.PntEnd, CPntStr(15, 16));
    // The range follows the loaded candidates.
    EXPECT_EQ(b.FsMin, 1.0);
    // The saved factors run from 1.0 to 1.5. The range itself was never set in the saved record,
    // so the loader must have worked it out.
    EXPECT_EQ(b.FsMax, 1.5);
}

TEST_F(ResultDb, RawColumns)
{
    ASSERT_TRUE(Finished().SaveToDb(db));
    {
        // The blocks end the life of each statement before the next one is prepared on the same
        // connection.
        CSqliteStmt st(
            db, "select id,Result,CalculateTime,CalculateTime2,CalculateStatus,nMinFs,CheckResult "
                "from ResultInfo;");
        ASSERT_TRUE(st.StepRow());
        EXPECT_EQ(st.ColumnInt(0), 1);
        EXPECT_EQ(st.ColumnText(1), ">>计算结束，稳定系数Fs=1.234。耗时0.5秒。");
        EXPECT_EQ(st.ColumnInt64(2), 1487000000);
        // The text depends on the time zone, so just the year, the separators and the length are
        // checked. The time lies in February, far enough from the turn of the year for the zone
        // not to change 2017.
        const std::string t2 = st.ColumnText(3);
        ASSERT_EQ(t2.size(), 20u);  // "2017/02/13/ 15:33:20" in local time
        EXPECT_EQ(t2.substr(0, 5), "2017/");
        EXPECT_EQ(t2.substr(10, 2), "/ ");
        // Compared with the number and not with CALC_FINISHED, because the stored number must stay
        // the same even if the constant is changed.
        EXPECT_EQ(st.ColumnInt(4), 1013);
        EXPECT_EQ(st.ColumnInt(5), 1);
        EXPECT_EQ(st.ColumnText(6), "稳定系数Fs=1.240");
    }
    {
        // The stored column order differs from the record's: dL before U, AnchorFr before AnchorFt.
        CSqliteStmt st(db, "select * from ResultList order by id;");
        ASSERT_TRUE(st.StepRow());
        // The id, the slice number and 24 values: the 26 fields of Row() without kQ and kP.
        ASSERT_EQ(st.ColumnCount(), 26);
        EXPECT_EQ(st.ColumnInt(0), 0);
        EXPECT_EQ(st.ColumnInt(1), 0);
        // 107 and 111 are missing because they are kQ and kP. 104 comes before 103, and 114 before
        // 113, as the stored order demands.
        const double want[] = {101, 102, 104, 103, 105, 106, 108, 109, 110, 112, 114, 113,
                               115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126};
        for (int k = 0; k < 24; ++k)
            EXPECT_EQ(st.ColumnDouble(k + 2), want[k]) << "column " << k + 2;
        ASSERT_TRUE(st.StepRow());
        EXPECT_EQ(st.ColumnInt(0), 1);
    }
    {
        CSqliteStmt st(db, "select * from ScanResultList order by id;");
        ASSERT_TRUE(st.StepRow());
        EXPECT_EQ(st.ColumnInt(0), 0);
        const double want[] = {0.5, 20.5, 10, 1.5, -1, 1, 7, 8};
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(st.ColumnDouble(k + 1), want[k]) << "column " << k + 1;
    }
    {
        CSqliteStmt st(db, "select * from AnchorResultList;");
        ASSERT_TRUE(st.StepRow());
        EXPECT_EQ(st.ColumnInt(0), 4);
        // Compares column k with the number k, using the values 1 to 16 from Finished().
        for (int k = 1; k <= 16; ++k)
            EXPECT_EQ(st.ColumnDouble(k), k) << "column " << k;
    }
    {
        CSqliteStmt st(db, "select * from ThreePntList order by SliceNum;");
        ASSERT_TRUE(st.StepRow());
        EXPECT_EQ(st.ColumnInt(0), 0);
        // The x and y of the ground, water and surface points, in that order.
        const double want[] = {0, 10, 0, 5, 0, 1};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(st.ColumnDouble(k + 1), want[k]);
    }
}

TEST_F(ResultDb, ListsOnlyForAFinishedRun)
{
    // The lists are filled in both passes, so it is the status alone that keeps them out of the
    // database. The tables are still created, since a missing one would count as -1.
    for (int status : {CALC_NOT_RUN, CALC_RUNNING}) {
        CResultData r = Finished();
        r.CalculateStatus = status;
        ASSERT_TRUE(r.SaveToDb(db));
        // Still one row after the second pass: a save replaces the previous one and does not
        // append to it.
        EXPECT_EQ(Count(db, "ResultInfo"), 1);
        for (const char* t : {"ScanResultList", "ResultList", "ThreePntList", "AnchorResultList"})
            EXPECT_EQ(Count(db, t), 0) << t << " with status " << status;
    }
    ASSERT_TRUE(Finished().SaveToDb(db));
    EXPECT_EQ(Count(db, "ScanResultList"), 3);
    EXPECT_EQ(Count(db, "ResultList"), 2);
    EXPECT_EQ(Count(db, "ThreePntList"), 3);
    EXPECT_EQ(Count(db, "AnchorResultList"), 1);
}

TEST_F(ResultDb, OneBoundaryRowPerSliceNumber)
{
    CResultData r = Finished();
    // Slices 0 and 2 have two records each. Their second ones, at x 0.5 and 2.5, are dropped, so
    // six records become four rows.
    r.ThreePntList = {Three(0, 0), Three(0, 0.5), Three(1, 1), Three(2, 2), Three(2, 2.5), Three(3, 3)};
    ASSERT_TRUE(r.SaveToDb(db));
    CResultData b;
    ASSERT_TRUE(b.LoadFromDb(db));
    ASSERT_EQ(b.ThreePntList.size(), 4u);
    const double xs[] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.ThreePntList[i].SliceNum, i);
        EXPECT_EQ(b.ThreePntList[i].SurfacePnt.x, xs[i]);  // the first record of each number
    }
}

TEST_F(ResultDb, CalculateTimeKeepsAllBits)
{
    // 2147483648 is one more than a signed 32-bit number can hold, and the last value lies before
    // 1970. Both must survive the round trip.
    for (std::int64_t t : {std::int64_t(1487000000), std::int64_t(2147483648LL),
                           std::int64_t(4102444800LL), std::int64_t(-86400)}) {
        CResultData r;
        r.CalculateTime = t;
        ASSERT_TRUE(r.SaveToDb(db));
        CResultData b;
        ASSERT_TRUE(b.LoadFromDb(db));
        EXPECT_EQ(b.CalculateTime, t);
    }
    // A value written as a signed 32-bit number reads the same.
    ASSERT_TRUE(db.Exec("update ResultInfo set CalculateTime=-1;"));
    CResultData b;
    ASSERT_TRUE(b.LoadFromDb(db));
    EXPECT_EQ(b.CalculateTime, -1);
}

TEST_F(ResultDb, LoadedStatusAndIndexAreMadeConsistent)
{
    // The first three numbers are what the database holds and the last two what the loader must
    // make of them. With 3 candidates the indexes 0 to 2 are valid, so 3 becomes -2, while -1 is a
    // value of its own and is kept.
    struct Case {
        int status, minFs, candidates;
        int wantStatus, wantMinFs;
    } cases[] = {
        {1012, 12, 0, 1011, -2},  // saved during a run
        {1099, -2, 0, 1011, -2},  // unknown status
        {1013, 2, 3, 1013, 2},    // valid index
        {1013, 3, 3, 1013, -2},   // one past the end
        {1013, -1, 1, 1013, -1},  // broken line
        {1013, -7, 3, 1013, -2}, {1011, -2, 0, 1011, -2},
    };
    for (const Case& c : cases) {
        CResultData r = Finished();
        // Cuts the three candidates down to the number the case asks for.
        r.ScanResultList.resize(c.candidates);
        ASSERT_TRUE(r.SaveToDb(db));
        // The record is saved as finished and changed afterwards. Saving it with another status
        // would leave out the candidate rows.
        ASSERT_TRUE(db.Exec("update ResultInfo set CalculateStatus=" + std::to_string(c.status) +
                            ",nMinFs=" + std::to_string(c.minFs) + ";"));
        CResultData b;
        ASSERT_TRUE(b.LoadFromDb(db));
        EXPECT_EQ(b.CalculateStatus, c.wantStatus) << c.status << "/" << c.minFs;
        EXPECT_EQ(b.nMinFs, c.wantMinFs) << c.status << "/" << c.minFs;
    }
}

TEST_F(ResultDb, LoadReadsIdsAndKeepsMissingTables)
{
    // The single row has id 7, so an index taken from the position in the list would be 0 and fail
    // the test.
    ASSERT_TRUE(db.Exec("create table ScanResultList(id integer primary key,CircleCentreX real,"
                        "CircleCentreY real,Radius real,Fs real,ArcStartPntX real,ArcStartPntY real,"
                        "ArcEndPntX real,ArcEndPntY real);"
                        "insert into ScanResultList values(7,1,2,3,1.1,4,5,6,7);"));
    // The target is filled beforehand, which shows the difference between a list that is replaced
    // and one that is kept.
    CResultData b = Finished();
    b.CheckResult = "kept";
    ASSERT_TRUE(b.LoadFromDb(db));
    ASSERT_EQ(b.ScanResultList.size(), 1u);
    EXPECT_EQ(b.ScanResultList[0].index, 7);
    EXPECT_EQ(b.ScanResultList[0].Fs, 1.1);
    // No ResultInfo and no other list tables: those members stay.
    EXPECT_EQ(b.CheckResult, "kept");
    EXPECT_EQ(b.ResultList.size(), 2u);
    EXPECT_EQ(b.ThreePntList.size(), 3u);
    EXPECT_EQ(b.AnchorResultList.size(), 1u);
    EXPECT_EQ(b.nMinFs, -2);  // index 1 no longer exists among the loaded candidates
}

TEST_F(ResultDb, FailedSaveRollsBack)
{
    // A table of the right name with the wrong columns makes the save fail when it reaches the
    // slices.
    ASSERT_TRUE(db.Exec("create table ResultList(id integer primary key, other text);"));
    EXPECT_FALSE(Finished().SaveToDb(db));
    EXPECT_FALSE(db.InTransaction());
    // -1 and not 0: even the creation of the ResultInfo table was part of the transaction and is
    // gone.
    EXPECT_EQ(Count(db, "ResultInfo"), -1);  // the whole save was undone
}
