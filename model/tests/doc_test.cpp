// Project document: opening and saving project files.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "model/MorvastDoc.h"
#include "model/RegDefaults.h"
#include "platform/FilePath.h"
#include "platform/Log.h"
#include "platform/Prompts.h"
#include "model/tests/TestDb.h"
#include "platform/Sqlite.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// The tests compare prompts with these texts exactly, so a change of wording in the program must
// be repeated here.
constexpr const char* kBadFormat = "不是正确的文件格式";
constexpr const char* kNewer = "错误！较高版本文件";
constexpr const char* kSaveFailed = "保存文件失败";
// WriteHeaderOnly inserts its row by position, so the column order here has to match the values
// given there.
constexpr const char* kHeaderCreate =
    "create table if not exists Morvast(id integer primary key autoincrement, author varchar(20), "
    "version integer, status integer, savetime integer, savetime2  datetime);";

// A model with raw and working data in every class, and results.
void FillRichModel(CMySlide& s)
{
    // Values are picked to differ from one another and from zero, so that a field lost or swapped
    // in a save shows up in the comparison after reopening.
    s.m_Setting.PrjName = "滑坡治理工程";
    s.m_Setting.CCalMethod = 2;
    s.m_Setting.Direction = 1;
    s.m_Setting.SeismicFh = 0.05;
    s.m_Convert.blc = 0.25;
    // Working coordinates in this model are the raw ones minus this origin: raw (120, -20) becomes
    // (120 - 100, -20 + 100) = (20, 80), the first working ground point below.
    s.m_Convert.Origin = CPntStr(100, -100);
    s.m_Convert.LBData = CPntStr(120, -40);
    s.m_GroundData.PntList1 = {{120, -20}, {130, -25}, {150, -40}};
    s.m_GroundData.PntList = {{20, 80}, {30, 75}, {50, 60}};
    s.m_WaterData.PntList1 = {{120, -30}, {150, -42}};
    s.m_WaterData.PntList = {{20, 70}, {50, 58}};
    CSoilInfo a, b;
    a.name = "粉质黏土";
    a.c = 22.5;
    a.PntList1 = {{120, -35}, {150, -50}};
    a.PntList = {{20, 65}, {50, 50}};
    // This layer has a raw line but no working line, and its key leaves a gap after 0, so the map
    // keys themselves must survive a save, not just the order of the layers.
    b.fisat = 31;
    b.PntList1 = {{120, -60}, {150, -60}};
    s.m_SoilData.SoilMap[0] = a;
    s.m_SoilData.SoilMap[3] = b;
    CSurfaceData& f = s.m_SurfaceData;
    f.PntList1 = {{121, -21}, {140, -45}, {149, -40}};
    f.PntList = {{21, 79}, {40, 55}};
    f.Circledata = 2;
    f.CircleCentre1 = CPntStr(135, 0);
    f.CircleRadius = 33;
    f.CalArc = true;
    f.ScanData = true;
    f.ScanCentreRange1 = {CPntStr(130, -10), CPntStr(140, 5)};
    f.XNum = 17;
    f.CircleOutLeft = 1002;
    f.CircleOutLeftSet1 = {{121, -21}, {125, -22}};
    f.AutoCircleRadiusStep = 0.7;
    CPntLoadInfo pl;
    pl.PosX = 130;
    pl.Load = 40;
    s.m_PntLoadData.LoadList1[2] = pl;
    // The same load in working coordinates: 130 - 100 = 30. Both maps use key 2, again not the
    // first key.
    pl.PosX = 30;
    s.m_PntLoadData.LoadList[2] = pl;
    s.m_PntLoadData.ArrowList1 = {CLoadArrow(CPntStr(130, -21), CPntStr(130, -25), 255)};
    CDistLoadInfo dl;
    dl.X1 = 122;
    dl.X2 = 128;
    dl.Load2 = 35;
    s.m_DistLoadData.LoadList1[0] = dl;
    s.m_DistLoadData.MidArrowList1 = {CLoadArrow(CPntStr(122, -18), CPntStr(122, -21), 255)};
    CAnchorInfo an;
    an.X = 140;
    an.Y = -32;
    an.TensileCapacity = 250;
    s.m_AnchorData.AnchorMap1[1] = an;
    s.m_AnchorData.CalAnchorPoints();
    CPolygonInfo poly;
    poly.p3 = CPntStr(5, 6);
    poly.color = 0x123456;
    s.m_PolygonData.PolygonList = {poly};
    CResultData& r = s.m_ResultData;
    r.Result = ">>计算结束，稳定系数Fs=1.234";
    r.CheckResult = "校核";
    r.CalculateStatus = CALC_FINISHED;
    r.CalculateTime = 1700000000;
    CScanResultInfo c0, c1;
    c0.index = 0;
    c0.Fs = 1.5;
    c1.index = 1;
    c1.Fs = 1.234;
    c1.Radius = 33;
    r.ScanResultList = {c0, c1};
    // Points at c1, the entry with the lower factor (1.234 against 1.5), which agrees with the
    // number in the Result text.
    r.nMinFs = 1;
    CResultListInfo row;
    row.SliceNum = 1;
    row.W = 123.5;
    r.ResultList = {row};
    CThreePntInfo t;
    t.SliceNum = 0;
    t.SurfacePnt = CPntStr(21, 79);
    r.ThreePntList = {t};
    CAnchorResultInfo ar;
    ar.anchor_id = 1;
    ar.AnchorF = 77;
    r.AnchorResultList = {ar};
    // The state is held in two places, here and in m_Convert.status; both are set alike because
    // the reopening test expects both to be STATE_QUERY.
    s.m_nState = STATE_QUERY;
    s.m_Convert.status = STATE_QUERY;
}


// Reads the file in binary mode so that two snapshots can be compared byte for byte. A file that
// can't be opened gives an empty string.
std::string Bytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DocTest : public ::testing::Test
{
protected:
    // Gives each test its own folder, registry store and scripted prompts. The registry file lies
    // beside the projects folder, not in it, so Files() lists nothing but what saving and the test
    // itself put there.
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/veltrin-doc-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_TRUE(store.Open(dir + "/registry.db"));
        projects = dir + "/projects";
        fs::create_directory(projects);
        SetPrompts(&prompts);
    }
    void TearDown() override
    {
        // The prompts object is a member of the fixture, so it is unhooked before the fixture is
        // destroyed. The store is closed before its file is removed with the folder.
        SetPrompts(nullptr);
        store.Close();
        fs::remove_all(dir);
    }
    std::string Path(const char* name) const { return projects + "/" + name; }
    // Returns bare names, including those that start with a dot, so a leftover temporary file
    // makes a comparison fail.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(projects))
            names.push_back(e.path().filename().string());
        // Directory iteration has no defined order; the expected lists in the tests are written in
        // sorted byte order.
        std::sort(names.begin(), names.end());
        return names;
    }
    // A file holding only the header row (and whatever `extra` creates).
    void WriteHeaderOnly(const std::string& file, const std::string& version, int status,
                         long long savetime = 0, const std::string& extra = "")
    {
        // The version comes as text and goes into the SQL unchanged, which lets a test store a
        // number too large for an int. The function returns void because the ASSERT macros need
        // that.
        CSqliteDb db;
        ASSERT_TRUE(db.Open(file, true));
        ASSERT_TRUE(db.Exec(kHeaderCreate));
        ASSERT_TRUE(
            db.Exec(StrFormat("insert into Morvast values(1,'Orlane',%s,%d,%lld,'2017/2/5 9:3:7');",
                              version.c_str(), status, savetime)));
        if (!extra.empty()) {
            ASSERT_TRUE(db.Exec(extra));
        }
    }

    std::string dir, projects;
    CRegistry store;
    CScriptedPrompts prompts;
};

// Round trip of the full model: save, reopen in a second document, compare chosen fields, then
// save again and compare whole tables. The last step covers the fields that are not checked one by
// one.
TEST_F(DocTest, SavedProjectReopensWithEverything)
{
    CMorvastDoc a(&store);
    FillRichModel(a.m_Slide);
    a.SetModifiedFlag();
    const std::string first = Path("slope.vlt");
    ASSERT_TRUE(a.OnSaveDocument(first));
    // A successful save clears the modified flag and takes over the path; the failing saves
    // further down check that the flag stays set.
    EXPECT_FALSE(a.IsModified());
    EXPECT_EQ(a.GetPathName(), first);
    EXPECT_EQ(Files(), std::vector<std::string>{"slope.vlt"});  // no temporary file left

    CMorvastDoc b(&store);
    ASSERT_TRUE(b.OnOpenDocument(first));
    EXPECT_TRUE(prompts.Messages().empty());
    const CMySlide& s = b.m_Slide;
    EXPECT_EQ(s.m_nState, STATE_QUERY);
    EXPECT_EQ(s.m_Convert.status, STATE_QUERY);
    EXPECT_EQ(b.m_tSaveTime, a.m_tSaveTime);
    EXPECT_EQ(s.m_Setting.PrjName, "滑坡治理工程");
    EXPECT_EQ(s.m_Setting.Direction, 1);
    EXPECT_EQ(s.m_Convert.blc, 0.25);
    EXPECT_EQ(s.m_Convert.Origin, CPntStr(100, -100));
    EXPECT_EQ(s.m_GroundData.PntList, a.m_Slide.m_GroundData.PntList);
    EXPECT_EQ(s.m_WaterData.PntList1, a.m_Slide.m_WaterData.PntList1);
    EXPECT_EQ(s.m_SoilData.SoilMap.at(0).name, "粉质黏土");
    EXPECT_EQ(s.m_SoilData.SoilMap.at(3).PntList1, a.m_Slide.m_SoilData.SoilMap.at(3).PntList1);
    EXPECT_EQ(s.m_SurfaceData.CircleOutLeftSet1, a.m_Slide.m_SurfaceData.CircleOutLeftSet1);
    EXPECT_EQ(s.m_SurfaceData.XNum, 17);
    EXPECT_EQ(s.m_PntLoadData.LoadList.at(2).PosX, 30);
    EXPECT_EQ(s.m_DistLoadData.LoadList1.at(0).Load2, 35);
    EXPECT_EQ(s.m_AnchorData.AnchorMap1.at(1).TensileCapacity, 250);
    EXPECT_EQ(s.m_PolygonData.PolygonList.at(0).color, 0x123456u);
    EXPECT_EQ(s.m_ResultData.nMinFs, 1);
    EXPECT_EQ(s.m_ResultData.CalculateStatus, CALC_FINISHED);
    EXPECT_EQ(s.m_ResultData.ResultList.at(0).W, 123.5);
    EXPECT_EQ(s.m_ResultData.AnchorResultList.at(0).AnchorF, 77);

    // Saving the reopened project writes the same tables.
    const std::string second = Path("again.vlt");
    ASSERT_TRUE(b.OnSaveDocument(second));
    const auto tables = DumpProjectTables(first);
    // The 21 tables listed in TablesAreWrittenInClassOrder less Morvast, which the dump leaves
    // out. The header carries the save time, which may differ between the two files.
    EXPECT_EQ(tables.size(), 20u);
    EXPECT_EQ(DumpProjectTables(second), tables);
}

// The program writes numbers into its numeric columns: text, a blob or (outside the tables
// that store a value that is not a number as NULL) NULL there marks a file it did not write.
TEST_F(DocTest, ANonNumberInANumericColumnRefusesTheFile)
{
    // One good file serves as the source for every case; each case damages a fresh copy, so the
    // refusal can only come from that one change.
    CMorvastDoc a(&store);
    FillRichModel(a.m_Slide);
    const std::string good = Path("slope.vlt");
    ASSERT_TRUE(a.OnSaveDocument(good));

    // The update damages one value; table, column and row are the pieces of text that the log line
    // must contain.
    struct Case {
        const char* update;
        const char* table;
        const char* column;
        const char* row;
    };
    // SQLite converts text stored in a numeric column only if all of it reads as a number, so
    // '20kPa' stays text despite its leading digits. The header case gives no row: an empty string
    // is found in any log line, so that check has no effect there.
    const Case cases[] = {
        {"update SoilList set c='abc' where id=1;", "SoilList", "c", "id 1"},
        {"update Setting set CCalMethod='abc';", "Setting", "CCalMethod", "id 1"},
        {"update SoilPntList set y=NULL where id=2;", "SoilPntList", "y", "id 2"},
        {"update GroundPntList set x=x'00' where id=3;", "GroundPntList", "x", "id 3"},
        {"update DistLoadList set Load1='20kPa';", "DistLoadList", "Load1", "id 1"},
        {"update SurfSetting set RadiusStep=NULL;", "SurfSetting", "RadiusStep", "id 1"},
        {"update SurfPntList set y='?' where id=1;", "SurfPntList", "y", "id 1"},
        {"update AnchorList set anchor_id='one';", "AnchorList", "anchor_id", "id 1"},
        {"update ResultList set W='abc';", "ResultList", "W", "id 0"},
        {"update Morvast set status='abc';", "Morvast", "status", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.update);
        const std::string bad = Path("bad.vlt");
        fs::copy_file(good, bad, fs::copy_options::overwrite_existing);
        {
            CSqliteDb db;
            ASSERT_TRUE(db.Open(bad, false));
            ASSERT_TRUE(db.Exec(c.update));
            // Proves that the update hit exactly one row. With a misspelt id it would hit none,
            // and the copy would still be a good file. Updates without a where clause rely on the
            // rich model having one row in that table.
            ASSERT_EQ(db.Changes(), 1);
        }
        std::vector<std::string> log;
        // The sink holds a reference to the local log, so it has to be removed before this round
        // of the loop ends.
        SetLogSink([&log](const std::string& line) { log.push_back(line); });
        prompts.Clear();
        CMorvastDoc doc(&store);
        EXPECT_FALSE(doc.OnOpenDocument(bad));
        SetLogSink(nullptr);
        // The user gets the general message alone; which table, column and row were wrong goes
        // into a single log line.
        EXPECT_EQ(prompts.Messages(), std::vector<std::string>{kBadFormat});
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find(std::string("table ") + c.table), std::string::npos) << log[0];
        EXPECT_NE(log[0].find(std::string("column ") + c.column), std::string::npos) << log[0];
        EXPECT_NE(log[0].find(c.row), std::string::npos) << log[0];
    }

    // NULL is what the program stores for a result or a drawn value that is not a number.
    for (const char* update : {"update ResultList set W=NULL;", "update ScanResultList set Fs=NULL;",
                               "update Convert set StartX=NULL;", "update PolygonList set p1x=NULL;"}) {
        // These four updates put NULL into columns where it has a meaning, the counterpart of the
        // SoilPntList and SurfSetting cases above, where NULL refuses the file.
        SCOPED_TRACE(update);
        const std::string nulls = Path("nulls.vlt");
        fs::copy_file(good, nulls, fs::copy_options::overwrite_existing);
        {
            CSqliteDb db;
            ASSERT_TRUE(db.Open(nulls, false));
            ASSERT_TRUE(db.Exec(update));
        }
        prompts.Clear();
        CMorvastDoc doc(&store);
        EXPECT_TRUE(doc.OnOpenDocument(nulls));
        EXPECT_TRUE(prompts.Messages().empty());
    }
}

TEST_F(DocTest, HeaderRowHoldsVersionStateAndSaveTime)
{
    CMorvastDoc doc(&store);
    doc.m_Slide.m_nState = STATE_CHECKED;
    const std::string file = Path("h.vlt");
    // The clock is read on both sides of the save, so the stored time has to fall between t0 and
    // t1, whatever the second in which the test runs.
    const long long t0 = std::time(nullptr);
    ASSERT_TRUE(doc.OnSaveDocument(file));
    const long long t1 = std::time(nullptr);

    CSqliteDb db;
    ASSERT_TRUE(db.OpenReadOnly(file));
    // The subquery adds the number of header rows as column 6, which shows that a save leaves
    // exactly one.
    CSqliteStmt st(db, "select id,author,version,status,savetime,savetime2,(select count(*) from "
                       "Morvast) from Morvast;");
    ASSERT_TRUE(st.StepRow());
    EXPECT_EQ(st.ColumnInt(0), 1);
    EXPECT_EQ(st.ColumnText(1), "Orlane");
    // The version that a save writes. VersionCheck relies on the same limit: 20 opens and 21 is
    // refused as newer.
    EXPECT_EQ(st.ColumnInt(2), 20);
    EXPECT_EQ(st.ColumnInt(3), STATE_CHECKED);
    EXPECT_EQ(st.ColumnInt64(4), doc.m_tSaveTime);
    EXPECT_GE(doc.m_tSaveTime, t0);
    EXPECT_LE(doc.m_tSaveTime, t1);
    EXPECT_EQ(st.ColumnInt(6), 1);
    // savetime2 is the same moment as savetime, as local time without leading zeros, in the form
    // 2017/2/5 9:3:7. tm_year counts from 1900 and tm_mon from 0, so 117 and 1 give 2017 and 2.
    std::time_t t = static_cast<std::time_t>(doc.m_tSaveTime);
    std::tm lt{};
    localtime_r(&t, &lt);
    EXPECT_EQ(st.ColumnText(5), StrFormat("%d/%d/%d %d:%d:%d", lt.tm_year + 1900, lt.tm_mon + 1,
                                          lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec));
}

TEST_F(DocTest, TablesAreWrittenInClassOrder)
{
    CMorvastDoc doc(&store);
    const std::string file = Path("order.vlt");
    ASSERT_TRUE(doc.OnSaveDocument(file));
    CSqliteDb db;
    ASSERT_TRUE(db.OpenReadOnly(file));
    // In a newly written database the rowids of sqlite_master follow the order of creation. Names
    // starting with sqlite_ are left out because an autoincrement column makes SQLite add a table
    // of its own.
    CSqliteStmt st(db, "select name from sqlite_master where type='table' and name not like 'sqlite_%' "
                       "order by rowid;");
    std::vector<std::string> names;
    while (st.StepRow())
        names.push_back(st.ColumnText(0));
    // The document is empty, so this also shows that tables are created when there are no rows to
    // put in them.
    const std::vector<std::string> want = {
        "Morvast",          "Setting",      "GroundPntList",     "SoilList",    "SoilPntList",
        "WaterPntList",     "SurfSetting",  "SurfSetPnt",        "SurfPntList", "PntLoadList",
        "PntLoadArrowList", "DistLoadList", "DistLoadArrowList", "AnchorList",  "PolygonList",
        "Convert",          "ResultInfo",   "ScanResultList",    "ResultList",  "ThreePntList",
        "AnchorResultList"};
    EXPECT_EQ(names, want);
}

TEST_F(DocTest, VersionCheck)
{
    // A null message means that the file must open without any prompt.
    struct Case {
        const char* version;
        const char* message;
    };
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would become 1 and pass for an old version, so the
    // number has to be compared at its full width. Negative versions are refused with the same
    // message as newer ones.
    const std::vector<Case> cases = {
        {"20", nullptr}, {"0", nullptr}, {"21", kNewer}, {"-1", kNewer}, {"4294967297", kNewer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string file = Path((std::string("v") + c.version + ".vlt").c_str());
        // The name carries the version so that each case gets its own file. The file has no model
        // tables, which alone is no reason to refuse it.
        WriteHeaderOnly(file, c.version, STATE_SKETCH, 5000000000LL);
        prompts.Clear();
        CMorvastDoc doc(&store);
        EXPECT_EQ(doc.OnOpenDocument(file), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(prompts.Messages(), std::vector<std::string>{c.message});
        } else {
            EXPECT_TRUE(prompts.Messages().empty());
            EXPECT_EQ(doc.m_tSaveTime, 5000000000LL);  // beyond 2038
        }
    }
}

TEST_F(DocTest, FilesThatAreNoProjectAreRefused)
{
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before it is opened below.
        std::ofstream(Path("text.vlt")) << "this is not a database\n";
    }
    {
        // A valid database without the header table.
        CSqliteDb db;
        ASSERT_TRUE(db.Open(Path("other.vlt"), true));
        ASSERT_TRUE(db.Exec("create table Other(id integer primary key);"));
    }
    {
        // The header table is there but has no row, so there is no version or state to read.
        CSqliteDb db;
        ASSERT_TRUE(db.Open(Path("norow.vlt"), true));
        ASSERT_TRUE(db.Exec(kHeaderCreate));
    }
    for (const char* name : {"text.vlt", "other.vlt", "norow.vlt"}) {
        SCOPED_TRACE(name);
        prompts.Clear();
        CMorvastDoc doc(&store);
        EXPECT_FALSE(doc.OnOpenDocument(Path(name)));
        EXPECT_EQ(prompts.Messages(), std::vector<std::string>{kBadFormat});
        // A refused file must not become the document's path, or a later save could go to it.
        EXPECT_TRUE(doc.GetPathName().empty());
    }
    // A missing file and a folder are not files of a wrong format, so the one message shown has to
    // be a different one.
    for (const std::string& path : {Path("missing.vlt"), projects}) {
        SCOPED_TRACE(path);
        prompts.Clear();
        CMorvastDoc doc(&store);
        EXPECT_FALSE(doc.OnOpenDocument(path));
        ASSERT_EQ(prompts.Messages().size(), 1u);
        EXPECT_NE(prompts.Messages()[0], kBadFormat);
    }
}

TEST_F(DocTest, APipeNamedLikeAProjectIsRefusedWithoutWaitingForAWriter)
{
    const std::string pipe = Path("pipe.vlt");
    // Opening a pipe for reading normally blocks until some process opens it for writing, and here
    // none does.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opening runs on another thread so that a blocked open turns into a test failure instead of
    // hanging the whole run.
    auto opened = std::async(std::launch::async, [&] {
        CMorvastDoc doc(&store);
        return doc.OnOpenDocument(pipe);
    });
    // The future of std::async waits for its thread when destroyed, so a blocked reader has to be
    // released before FAIL returns. With O_NONBLOCK this open can't block in its turn: it fails at
    // once if no reader is there.
    if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Release the blocked reader before failing.
        const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        opened.wait();
        if (fd >= 0)
            close(fd);
        FAIL() << "opening a pipe waited for a writer";
    }
    // get() also ensures that the other thread is done with prompts before the messages are read
    // here.
    EXPECT_FALSE(opened.get());
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_NE(prompts.Messages()[0], kBadFormat);
}

TEST_F(DocTest, ProjectWithoutModelTablesKeepsTheDefaultsAndASoundState)
{
    {
        // Values under the settings key are the defaults of a new document. They are set to
        // recognisable ones, so the checks below can tell that they were kept.
        CRegKey key(store);
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kSettingsKey), RegStatus::Success);
        key.SetString("PrjName", "默认工程");
        key.SetDword("SliceNum", 40);
    }
    // Two ground points of data_type 1002, the working line. This is the one model table that some
    // of the files get.
    const std::string ground =
        "create table if not exists GroundPntList(id integer primary key,data_type integer,x real, y "
        "real);"
        "insert into GroundPntList values(1,1002,0,5);insert into GroundPntList values(2,1002,10,0);";
    // The status stored in the header, whether the file has a working ground line, and the state
    // expected after opening.
    struct Case {
        int status;
        bool working;
        int state;
    };
    // A checked or query state holds only with a working ground line; without one the document
    // falls back to STATE_SKETCH. So does a status that is no known state, such as 7, even when
    // the line is there.
    const std::vector<Case> cases = {
        {STATE_SKETCH, false, STATE_SKETCH}, {STATE_CHECKED, false, STATE_SKETCH},
        {STATE_QUERY, false, STATE_SKETCH},  {STATE_CHECKED, true, STATE_CHECKED},
        {STATE_QUERY, true, STATE_QUERY},    {7, true, STATE_SKETCH}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string file = Path(StrFormat("s%d.vlt", n++).c_str());
        WriteHeaderOnly(file, "20", c.status, 0, c.working ? ground : "");
        CMorvastDoc doc(&store);
        ASSERT_TRUE(doc.OnOpenDocument(file));
        EXPECT_EQ(doc.m_Slide.m_nState, c.state);
        // The corrected state has to reach the mapping as well, not just the slide.
        EXPECT_EQ(doc.m_Slide.m_Convert.status, c.state);
        EXPECT_EQ(doc.m_Slide.m_Setting.PrjName, "默认工程");
        EXPECT_EQ(doc.m_Slide.m_Setting.SliceNum, 40);
    }

    // Values held in a file replace the defaults.
    CMorvastDoc a(&store);
    // Differs from the name in the registry, so the last check shows which of the two wins.
    a.m_Slide.m_Setting.PrjName = "文件里的名称";
    ASSERT_TRUE(a.OnSaveDocument(Path("named.vlt")));
    CMorvastDoc b(&store);
    ASSERT_TRUE(b.OnOpenDocument(Path("named.vlt")));
    EXPECT_EQ(b.m_Slide.m_Setting.PrjName, "文件里的名称");
}

// Writes part of the model, then meets a table name taken by a view.
class FailingDoc : public CMorvastDoc
{
public:
    using CMorvastDoc::CMorvastDoc;

protected:
    bool WriteModel(CSqliteDb& db) override
    {
        // SoilList comes after Setting and GroundPntList in the write order, so the base class
        // fails with part of the model already written, which is the situation the test needs.
        db.Exec("create table Dummy(a); create view SoilList as select * from Dummy;");
        return CMorvastDoc::WriteModel(db);
    }
};

TEST_F(DocTest, FailedSaveLeavesTheOldFileAsItWas)
{
    const std::string file = Path("keep.vlt");
    {
        CMorvastDoc old(&store);
        FillRichModel(old.m_Slide);
        ASSERT_TRUE(old.OnSaveDocument(file));
    }
    // An unusual mode, so that the check at the end can tell kept permissions from those a new
    // file would get by default.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    const std::string before = Bytes(file);

    FailingDoc doc(&store);
    doc.SetModifiedFlag();
    // The save time belongs to the document's state too: it may change only when the save
    // succeeds.
    const auto oldTime = doc.m_tSaveTime;
    EXPECT_FALSE(doc.OnSaveDocument(file));
    EXPECT_EQ(prompts.Messages(), std::vector<std::string>{kSaveFailed});
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_tSaveTime, oldTime);
    // Old content unchanged to the byte and no second file in the folder: the failed attempt wrote
    // elsewhere and cleaned up after itself.
    EXPECT_EQ(Bytes(file), before);
    EXPECT_EQ(Files(), std::vector<std::string>{"keep.vlt"});

    // A good save replaces it and keeps its permissions.
    CMorvastDoc good(&store);
    ASSERT_TRUE(good.OnSaveDocument(file));
    EXPECT_NE(Bytes(file), before);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds and leaves the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(DocTest, UnwritableTargetsAreRefusedBeforeWriting)
{
    // A folder, a file in a folder that doesn't exist, and an empty path.
    for (const std::string& path : {projects, Path("nofolder/x.vlt"), std::string()}) {
        SCOPED_TRACE(path);
        prompts.Clear();
        CMorvastDoc doc(&store);
        doc.SetModifiedFlag();
        EXPECT_FALSE(doc.OnSaveDocument(path));
        ASSERT_EQ(prompts.Messages().size(), 1u);
        // Any message but the general one for a failed save, as the target is turned down before
        // writing starts. The empty folder checked after the loop confirms that no temporary file
        // was made.
        EXPECT_NE(prompts.Messages()[0], kSaveFailed);
        EXPECT_TRUE(doc.IsModified());
    }
    EXPECT_TRUE(Files().empty());
}

TEST_F(DocTest, SavingThroughALinkReplacesItsTarget)
{
    const std::string real = Path("real.vlt"), link = Path("link.vlt");
    {
        CMorvastDoc first(&store);
        ASSERT_TRUE(first.OnSaveDocument(real));
    }
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    CMorvastDoc doc(&store);
    doc.m_Slide.m_Setting.PrjName = "经由链接";
    // Putting the new file in place of the link itself would turn the link into a plain file and
    // leave real.vlt with the old name. Hence both checks: the link is still a link, and the new
    // name is read through the real path.
    ASSERT_TRUE(doc.OnSaveDocument(link));
    EXPECT_TRUE(fs::is_symlink(link));
    CMorvastDoc back(&store);
    ASSERT_TRUE(back.OnOpenDocument(real));
    EXPECT_EQ(back.m_Slide.m_Setting.PrjName, "经由链接");
}

// The sqlite3 command-line tool on a project file, fed through a pipe.
class CSqliteShell
{
public:
    // Starts the tool with its standard input and output on two pipes. If a pipe or the start
    // fails, m_Pid stays or becomes 0 and Run returns false.
    explicit CSqliteShell(const std::string& file)
    {
        int in[2], out[2];
        // With O_CLOEXEC the child keeps just the copies that dup2 puts on 0 and 1, for which the
        // flag is cleared. Otherwise it would also hold the parent's ends of the pipes.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        const char* argv[] = {"sqlite3", "-batch", file.c_str(), nullptr};
        // posix_spawnp returns an error number and may leave the pid undefined on failure, so it
        // is reset to 0.
        if (posix_spawnp(&m_Pid, "sqlite3", &fa, nullptr, const_cast<char**>(argv), environ) != 0)
            m_Pid = 0;
        posix_spawn_file_actions_destroy(&fa);
        // The child has its own copies of these ends. If the parent kept out[1] open, read would
        // never report the end of the output after the tool exits.
        close(in[0]);
        close(out[1]);
        m_In = in[1];
        m_Out = out[0];
    }
    ~CSqliteShell()
    {
        if (m_In >= 0)
            close(m_In);
        if (m_Pid > 0) {
            // Killing the tool ends it even within an open transaction, and its file locks go with
            // the process. waitpid then collects it so that no zombie remains.
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        if (m_Out >= 0)
            close(m_Out);
    }
    // Runs the statements, then waits (at most 20 s) until the tool has answered them.
    bool Run(const std::string& sql)
    {
        // The tool works through its input in order, so the word ready appears only after the
        // statements before it were handled. It does not tell whether they succeeded.
        const std::string text = sql + "\nselect 'ready';\n";
        if (m_Pid <= 0 || write(m_In, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return false;
        std::string got;
        // One deadline for the whole answer: each poll gets only the time that is left, so output
        // arriving in small pieces can't extend the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (got.find("ready\n") == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd p{m_Out, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buf[256];
            const ssize_t n = read(m_Out, buf, sizeof buf);
            // Zero means that the tool has closed its output, so the marker can no longer come.
            if (n <= 0)
                return false;
            // The marker may arrive split, such as "rea" and then "dy\n", so the search runs over
            // all the text received so far.
            got.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }

private:
    // 0 and -1 mark what was never started or opened; the destructor skips those.
    pid_t m_Pid = 0;
    int m_In = -1, m_Out = -1;
};

// Another program that holds the file locked: the user is told that it is in use, and once
// the lock is gone the file opens.
TEST_F(DocTest, AFileLockedByAnotherProgramIsReportedInUse)
{
    const std::string file = Path("locked.vlt");
    {
        CMorvastDoc doc(&store);
        FillRichModel(doc.m_Slide);
        ASSERT_TRUE(doc.OnSaveDocument(file));
    }
    CSqliteShell shell(file);
    // The exclusive transaction stays open after Run returns, so the lock is held during the
    // attempt to open the file.
    ASSERT_TRUE(shell.Run("begin exclusive; update Setting set PrjName='改名';"));
    CMorvastDoc locked(&store);
    EXPECT_FALSE(locked.OnOpenDocument(file));
    EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"文件正被其他程序使用，无法打开。"});
    EXPECT_TRUE(locked.GetPathName().empty());

    // Gives up the lock and discards the new name, so the document opened next must show the
    // original one.
    ASSERT_TRUE(shell.Run("rollback;"));
    prompts.Clear();
    CMorvastDoc doc(&store);
    ASSERT_TRUE(doc.OnOpenDocument(file));
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_EQ(doc.m_Slide.m_Setting.PrjName, "滑坡治理工程");
}

// Names up to the file system's limit (255 bytes here) save in place: the temporary file and
// its database companions get a shortened name, cut between characters.
TEST_F(DocTest, ANameAtTheLengthLimitSavesInPlace)
{
    // 80 characters of 3 bytes make 240 bytes. With ".vlt" that is 244; the longer name has 1 +
    // 240 + 9 + 1 + 4 = 255.
    std::string han;
    for (int i = 0; i < 80; ++i)
        han += "滑";  // three bytes each
    // 244 bytes, and 255 bytes with a cut that would fall inside a character.
    for (const std::string& name : {han + ".vlt", "a" + han + "边坡工b.vlt"}) {
        SCOPED_TRACE(name.size());
        ASSERT_EQ(name.size(), name[0] == 'a' ? 255u : 244u);
        const std::string file = Path(name.c_str());
        CMorvastDoc doc(&store);
        doc.m_Slide.m_Setting.PrjName = "第一次";
        ASSERT_TRUE(doc.OnSaveDocument(file));
        // The second save replaces an existing file, while the first one creates it; both have to
        // cope with the long name.
        doc.m_Slide.m_Setting.PrjName = "第二次";
        ASSERT_TRUE(doc.OnSaveDocument(file));
        EXPECT_TRUE(prompts.Messages().empty());
        EXPECT_EQ(Files(), std::vector<std::string>{name});
        CMorvastDoc back(&store);
        ASSERT_TRUE(back.OnOpenDocument(file));
        EXPECT_EQ(back.m_Slide.m_Setting.PrjName, "第二次");

        std::string temp;
        // Calls the helper directly to look at the temporary name, which is gone by the time a
        // save returns.
        const int fd = OpenTempBeside(file, temp);
        ASSERT_GE(fd, 0);
        const std::string base = BaseName(temp);
        EXPECT_TRUE(IsValidUtf8(base));
        // Compares a dot and the first three bytes of the name. In the longer name these are "a"
        // and two bytes of the next character, which is fine for a comparison of bytes.
        EXPECT_EQ(base.compare(0, 4, "." + name.substr(0, 3)), 0) << base;
        EXPECT_EQ(base.substr(base.size() - 4), ".tmp");
        // SQLite's companions fit beside it.
        for (const char* companion : {"-journal", "-wal", "-shm"}) {
            // The longest suffix, -journal, has 8 bytes, so the temporary name may have at most
            // 255 - 8 = 247. O_EXCL makes sure that the file is really created here.
            const int c = open((temp + companion).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            EXPECT_GE(c, 0) << companion << ": " << strerror(errno);
            if (c >= 0)
                close(c);
        }
        // The descriptor has to be closed first, since a temporary file that is still held counts
        // as one in use.
        close(fd);
        // The count is 1 although the three companions disappear as well, as the file list on the
        // next line shows.
        EXPECT_EQ(RemoveStaleTemps(file), 1);
        EXPECT_EQ(Files(), std::vector<std::string>{name});
        // Clears the folder for the second name, as Files() is expected to return one entry.
        fs::remove(file);
    }
}

// A save killed part-way leaves its temporary file; the next save of that file removes such
// files that no running save holds (a second process holds one with flock, as a save does).
TEST_F(DocTest, TheNextSaveRemovesTemporaryFilesThatNoSaveHolds)
{
    const std::string file = Path("slope.vlt");
    CMorvastDoc doc(&store);
    ASSERT_TRUE(doc.OnSaveDocument(file));
    auto put = [&](const char* name) { std::ofstream(Path(name)) << "partial"; };
    put(".slope.vlt.0badc0de.tmp");  // left by a killed save
    put(".slope.vlt.0badc0de.tmp-journal");
    put(".slope.vlt.12345678.tmp");  // held by a running save
    put(".other.vlt.0badc0de.tmp");  // another file's
    put(".slope.vlt.backup.tmp");    // not of the pattern
    // Lacks the leading dot, so it isn't taken for a temporary file either.
    put("slope.vlt.0badc0de.tmp");

    // The path becomes $0 of the shell script. exec replaces the shell with sleep under the same
    // pid and keeps descriptor 9 open, so the lock lasts until that pid is killed.
    const std::string held = Path(".slope.vlt.12345678.tmp");
    pid_t holder = 0;
    // One process that opens the file, locks it and keeps it open.
    const char* argv[] = {"sh", "-c", "exec 9<\"$0\" && flock -n 9 && exec sleep 60", held.c_str(),
                          nullptr};
    ASSERT_EQ(posix_spawnp(&holder, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // Wait until the second process holds its file.
    for (int i = 0; i < 1000; ++i) {
        // A separate open gives a lock of its own, which conflicts with the one the other process
        // holds.
        const int fd = open(held.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Failing to get the lock is the sign that the holder has it. If the attempt succeeds,
        // closing the descriptor gives the lock up again before the next try.
        const bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0;
        close(fd);
        if (taken)
            break;
        // 10 ms per round, so the wait ends after about 10 s at the latest.
        usleep(10000);
    }

    ASSERT_TRUE(doc.OnSaveDocument(file));
    // Of the six files put there, the dead save's file and its journal are gone and the other four
    // remain, next to the project itself.
    const std::vector<std::string> kept = {".other.vlt.0badc0de.tmp", ".slope.vlt.12345678.tmp",
                                           ".slope.vlt.backup.tmp", "slope.vlt",
                                           "slope.vlt.0badc0de.tmp"};
    EXPECT_EQ(Files(), kept);

    // Once that save has ended without cleaning up, its file goes with the next save.
    kill(holder, SIGKILL);
    int status = 0;
    // kill returns before the process has ended. Waiting for it makes sure that its lock is
    // released before the next save looks at the file.
    waitpid(holder, &status, 0);
    ASSERT_TRUE(doc.OnSaveDocument(file));
    EXPECT_EQ(Files(), (std::vector<std::string>{".other.vlt.0badc0de.tmp", ".slope.vlt.backup.tmp",
                                                 "slope.vlt", "slope.vlt.0badc0de.tmp"}));
    // Clearing up must leave the project itself readable.
    CMorvastDoc back(&store);
    EXPECT_TRUE(back.OnOpenDocument(file));
}

}  // namespace
