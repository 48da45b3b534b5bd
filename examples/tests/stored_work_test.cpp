// Opening a project saved checked or in query state: its stored working data must be those
// that a check of its raw data gives, or it opens in sketch state; its results must be those
// that its data give, or it opens checked.

#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "engine/RunController.h"
#include "examples/ExampleModels.h"
#include "examples/ExampleProjects.h"
#include "model/MorvastDoc.h"
#include "model/SameData.h"
#include "platform/Notifier.h"
#include "platform/Registry.h"
#include "platform/Sqlite.h"
#include "platform/Text.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMismatch =
    ">>文件中的计算数据与原始数据的检查结果不符，已转为草图状态，请重新检查";
constexpr const char* kResultMismatch =
    ">>文件中的计算结果与按文件数据重新计算的结果不符，已转为可计算分析状态，请重新计算";

const examples::ExampleProject& Example(const std::string& file)
{
    if (const examples::ExampleProject* e = examples::FindExample(file))
        return *e;
    throw std::runtime_error(file);
}

double Calculate(CMySlide& s)
{
    EXPECT_TRUE(examples::RunCalculation(s));
    const CResultData& rd = s.m_ResultData;
    if (rd.ScanResultList.empty())
        return -1.0;
    return rd.ScanResultList[rd.nMinFs >= 0 ? rd.nMinFs : 0].Fs;
}

std::string Bytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class StoredWork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("veltrin_stored_work_" + std::to_string(::getpid()) + "_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(registry.Open((dir / "registry.db").string()));
        CMorvastDoc::SetOpenCheck([](CMySlide& s) { return s.CheckData(); }, StoredResultHolds);
    }
    void TearDown() override
    {
        CMorvastDoc::SetOpenCheck(nullptr);
        registry.Close();
        fs::remove_all(dir);
    }
    // The example written checked, calculated and saved in query state.
    std::string Calculated(const char* name) { return Calculated(Example(name)); }
    std::string Calculated(const examples::ExampleProject& example)
    {
        const char* name = example.file;
        const std::string path = (dir / name).string();
        EXPECT_TRUE(examples::WriteExample(example, path));
        CMorvastDoc doc(&registry);
        EXPECT_TRUE(doc.OnOpenDocument(path));
        // Out of the query state, as the view's query command leaves it, to calculate anew.
        doc.m_Slide.m_nState = STATE_CHECKED;
        doc.m_Slide.m_Convert.status = STATE_CHECKED;
        fs_[name] = Calculate(doc.m_Slide);
        doc.m_Slide.m_nState = STATE_QUERY;
        doc.m_Slide.m_Convert.status = STATE_QUERY;
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }
    void Change(const std::string& path, const char* sql)
    {
        CSqliteDb db;
        ASSERT_TRUE(db.Open(path, false));
        ASSERT_TRUE(db.Exec(sql));
        ASSERT_GT(db.Changes(), 0) << sql;
    }

    fs::path dir;
    CRegistry registry;
    std::map<std::string, double> fs_;
};

}  // namespace

// The program's own files, checked or with results, open as they were saved.
TEST_F(StoredWork, FilesThatTheProgramWroteOpenInTheirState)
{
    for (const auto& example : examples::ExampleProjects()) {
        SCOPED_TRACE(example.file);
        const std::string checked = (dir / ("checked_" + std::string(example.file))).string();
        ASSERT_TRUE(examples::WriteExample(example, checked));
        CMorvastDoc a(&registry);
        ASSERT_TRUE(a.OnOpenDocument(checked));
        EXPECT_EQ(a.m_Slide.m_nState, example.calculated ? STATE_QUERY : STATE_CHECKED);
        EXPECT_EQ(a.m_Slide.m_vecMessage.size(), 1u);

        const std::string queried = Calculated(example.file);
        CMorvastDoc b(&registry);
        ASSERT_TRUE(b.OnOpenDocument(queried));
        EXPECT_EQ(b.m_Slide.m_nState, STATE_QUERY);
        EXPECT_EQ(b.m_Slide.m_vecMessage.size(), 1u);
        EXPECT_EQ(b.m_Slide.m_ResultData.CalculateStatus, CALC_FINISHED);
    }
}

// One changed working row, or a working water line cut to one point: the file opens in
// sketch state with one log line and is never calculated from; what it holds stays in the
// model and in the file until the user saves. A new check gives the sound result.
TEST_F(StoredWork, WorkingDataThatNoCheckGivesOpenInSketchState)
{
    struct Case {
        const char* file;
        const char* change;
    };
    const Case cases[] = {
        {"broken_line.vlt", "update SurfPntList set y=y+0.8 where data_type=1002 and "
                            "id=(select min(id)+1 from SurfPntList where data_type=1002);"},
        {"layered_wet.vlt", "delete from WaterPntList where data_type=1002 and id>(select min(id) "
                            "from WaterPntList where data_type=1002);"},
        {"homogeneous.vlt", "update SoilPntList set x=x+0.5 where data_type=1002 and "
                            "id=(select max(id) from SoilPntList where data_type=1002);"},
        {"entry_exit.vlt", "update SurfSetting set CalArc=1-CalArc, CircleOutLeft=1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Calculated(c.file);
        Change(path, c.change);
        const std::string bytes = Bytes(path);

        CMorvastDoc doc(&registry);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        CMySlide& s = doc.m_Slide;
        EXPECT_EQ(s.m_nState, STATE_SKETCH);
        EXPECT_EQ(s.m_Convert.status, STATE_SKETCH);
        ASSERT_EQ(s.m_vecMessage.size(), 2u);
        EXPECT_EQ(s.m_vecMessage[1], kMismatch);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(Bytes(path), bytes);
        // The stored results are kept as they were read.
        EXPECT_EQ(s.m_ResultData.CalculateStatus, CALC_FINISHED);
        EXPECT_FALSE(s.m_ResultData.ScanResultList.empty());
        CRecordingNotifier notifier;
        EXPECT_FALSE(CRunController(&s, notifier).OnUpdateAnalyseCalc());

        ASSERT_EQ(s.CheckData(), 101u);
        s.m_nState = STATE_CHECKED;
        s.m_Convert.status = STATE_CHECKED;
        EXPECT_DOUBLE_EQ(Calculate(s), fs_.at(c.file));
    }
}

// Outside edits that change what the file's data give, and forged results: the stored critical
// surface, calculated again, does not give the stored factor, so the file opens checked and
// ready to calculate, with one log line; the file and its results stay as they were.
TEST_F(StoredWork, ResultsThatTheDataNoLongerGiveOpenChecked)
{
    const examples::ExampleProject given = {"given_circle.vlt", [](CMySlide& s) {
                                                examples::BuildHomogeneousSlope(s);
                                                examples::SetGivenCircle(s);
                                            }};
    // Radii so fine that opening gives up repeating the candidate's search before it reaches
    // the stored circle, and calculates that circle alone.
    const examples::ExampleProject fine = {"fine_steps.vlt", [](CMySlide& s) {
                                               examples::BuildHomogeneousSlope(s);
                                               examples::SetCentreGrid(s, 1, 1, 0.01, CPntStr(10, 70),
                                                                       CPntStr(30, 90));
                                           }};
    const std::map<std::string, const examples::ExampleProject*> own = {{given.file, &given},
                                                                        {fine.file, &fine}};
    struct Case {
        const char* file;
        const char* change;
    };
    const Case cases[] = {
        {"layered_wet.vlt", "update Setting set SliceNum=SliceNum+7;"},
        {"layered_wet.vlt", "update Setting set CCalMethod=0;"},
        {"layered_wet.vlt", "update Setting set CCalMethodCheck=0;"},
        {"layered_wet.vlt", "update ResultInfo set CheckResult='稳定系数Fs=9.999';"},
        {"layered_wet.vlt", "update SurfSetting set RadiusStep=RadiusStep*1.37;"},
        {"layered_wet.vlt", "update AnchorList set TensileCapacity=TensileCapacity*0.2;"},
        {"layered_wet.vlt", "update Setting set Seismic=2, SeismicFh=0.2;"},
        {"layered_wet.vlt",
         "update ScanResultList set Fs=1.5 where id=(select nMinFs from ResultInfo);"},
        {"layered_wet.vlt", "update ScanResultList set Radius=Radius+0.5 where id=(select nMinFs "
                            "from ResultInfo);"},
        {"layered_wet.vlt", "update ResultInfo set nMinFs=nMinFs+1;"},
        {"entry_exit.vlt", "update SurfSetting set CircleOutRadiusStep=CircleOutRadiusStep*1.37;"},
        {"seismic.vlt", "update Setting set SeismicFh=0.12;"},
        {"broken_line.vlt", "update ScanResultList set Fs=1.5;"},
        {"broken_line.vlt", "update Setting set NCalMethod=2;"},
        {"broken_line.vlt", "update Setting set NCalMethodCheck=3;"},
        {"broken_line_force.vlt", "update Setting set NCalMethodCheck=3;"},
        {"broken_line_force.vlt", "update Setting set ForceFs=1.4;"},
        {"broken_line_force.vlt",
         "update ResultList set dF=dF+1 where id=(select max(id) from ResultList);"},
        {"given_circle.vlt", "update Setting set SliceNum=30;"},
        {"given_circle.vlt", "update ScanResultList set Fs=1.5;"},
        {"fine_steps.vlt", "update Setting set SliceNum=SliceNum+7;"},
        {"fine_steps.vlt", "update ScanResultList set Fs=Fs*1.001 where id=(select nMinFs from "
                           "ResultInfo);"},
    };
    std::map<std::string, std::string> saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.change);
        if (!saved.count(c.file)) {
            const std::string path =
                own.count(c.file) ? Calculated(*own.at(c.file)) : Calculated(c.file);
            saved[c.file] = Bytes(path);
            // Untouched, it opens with its results.
            CMorvastDoc doc(&registry);
            ASSERT_TRUE(doc.OnOpenDocument(path));
            EXPECT_EQ(doc.m_Slide.m_nState, STATE_QUERY);
            EXPECT_EQ(doc.m_Slide.m_vecMessage.size(), 1u);
        }
        const std::string path = (dir / "changed.vlt").string();
        {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << saved[c.file];
        }
        Change(path, c.change);
        const std::string bytes = Bytes(path);

        CMorvastDoc doc(&registry);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        CMySlide& s = doc.m_Slide;
        EXPECT_EQ(s.m_nState, STATE_CHECKED);
        EXPECT_EQ(s.m_Convert.status, STATE_CHECKED);
        ASSERT_EQ(s.m_vecMessage.size(), 2u);
        EXPECT_EQ(s.m_vecMessage[1], kResultMismatch);
        EXPECT_EQ(s.m_ResultData.CalculateStatus, CALC_NOT_RUN);
        EXPECT_FALSE(s.m_ResultData.ScanResultList.empty());
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(Bytes(path), bytes);
        CRecordingNotifier notifier;
        EXPECT_TRUE(CRunController(&s, notifier).OnUpdateAnalyseCalc());
    }
}

// Data that only the drawing reads (soil-block cells, load arrows, extents) stored otherwise
// than a fresh check gives them, as by an earlier version with other bounds: the file opens in
// its state, with the fresh check's drawing data.
TEST_F(StoredWork, DrawingOnlyDataAreRebuiltNotCompared)
{
    const char* many = "with recursive n(i) as (select (select max(id) from %s)+1 union all select "
                       "i+1 from n where i<(select max(id) from %s)+%d) ";
    const std::string cells = StrFormat(many, "PolygonList", "PolygonList", 250000) +
                              "insert into PolygonList select i,0,0,1,0,1,1,0,1,255 from n;";
    const std::string arrows = StrFormat(many, "DistLoadArrowList", "DistLoadArrowList", 60000) +
                               "insert into DistLoadArrowList select i,'MidArrowList',0,0,0,1,255 "
                               "from n;";
    const std::string changes[] = {
        cells,
        "delete from PolygonList where id%2=0;",
        "update PolygonList set color=0;",
        arrows,
        "update DistLoadArrowList set ToPntY=ToPntY+2 where data_type='SideArrowList';",
        "update PntLoadArrowList set FormPntY=FormPntY+3 where data_type=1002;",
        "update Convert set RTDataX=RTDataX+40, LBDataY=LBDataY-7;",
    };
    const std::string good = Calculated("layered_wet.vlt");
    CMorvastDoc fresh(&registry);
    ASSERT_TRUE(fresh.OnOpenDocument(good));
    ASSERT_EQ(fresh.m_Slide.m_nState, STATE_QUERY);
    for (const std::string& change : changes) {
        SCOPED_TRACE(change);
        const std::string path = (dir / "drawing.vlt").string();
        fs::copy_file(good, path, fs::copy_options::overwrite_existing);
        Change(path, change.c_str());

        CMorvastDoc doc(&registry);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        const CMySlide& s = doc.m_Slide;
        EXPECT_EQ(s.m_nState, STATE_QUERY);
        EXPECT_EQ(s.m_vecMessage.size(), 1u);
        EXPECT_EQ(s.m_ResultData.CalculateStatus, CALC_FINISHED);
        EXPECT_TRUE(SameModelData(s, fresh.m_Slide));
        EXPECT_FALSE(s.m_PolygonData.PolygonList.empty());
    }
}

// A stop that cut the critical candidate's search short leaves the best of its first circles:
// such a file reopens with its results.
TEST_F(StoredWork, ARunStoppedPartWayReopensWithItsResults)
{
    const std::string path = Calculated("layered_wet.vlt");
    {
        CMorvastDoc doc(&registry);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        CMySlide& s = doc.m_Slide;
        CResultData& rd = s.m_ResultData;
        const auto i = static_cast<std::size_t>(rd.nMinFs);
        std::vector<CScanResultInfo> list;
        ASSERT_GT(s.BuildSearchList(list), 0);
        CScanResultInfo cand = list.at(i);
        int trials = 0;
        CSearchStop stop{[&trials] { return ++trials > 8; }};
        std::vector<CResultListInfo> rows;
        std::vector<CSurfPntInfo> points;
        std::vector<CAnchorResultInfo> anchors;
        ASSERT_EQ(s.SearchByCentre(cand, rows, points, anchors, &stop), 101);
        ASSERT_TRUE(stop.stopped);
        ASSERT_GT(cand.Fs, rd.ScanResultList[i].Fs);  // the whole search finds less
        // No other candidate had finished.
        rd.ScanResultList = list;
        rd.ScanResultList[i] = cand;
        rd.ResultList = rows;
        // The run ends with the check calculation on that circle's slice boundaries.
        rd.ThreePntList.clear();
        for (const CSurfPntInfo& p : points) {
            rd.ThreePntList.emplace_back();
            rd.ThreePntList.back().SliceNum = p.index;
            rd.ThreePntList.back().SurfacePnt = p.Pnt;
        }
        s.CalThreePnt(rd.ThreePntList);
        std::vector<CSurfPntInfo> checkPoints;
        for (const CThreePntInfo& t : rd.ThreePntList)
            checkPoints.emplace_back(static_cast<int>(checkPoints.size()), t.SurfacePnt);
        CScanResultInfo check = cand;
        std::vector<CResultListInfo> checkRows;
        ASSERT_EQ(s.CheckCircle(checkPoints, check, checkRows), 101);
        rd.CheckResult = StrFormat("稳定系数Fs=%.3f", check.Fs);
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    CMorvastDoc doc(&registry);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.m_Slide.m_nState, STATE_QUERY);
    EXPECT_EQ(doc.m_Slide.m_vecMessage.size(), 1u);
    EXPECT_EQ(doc.m_Slide.m_ResultData.CalculateStatus, CALC_FINISHED);
}
