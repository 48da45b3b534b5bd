// Opening a project saved checked or in query state: its stored working data must be those
// that a check of its raw data gives, or it opens in sketch state.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/RunController.h"
#include "examples/ExampleProjects.h"
#include "model/MorvastDoc.h"
#include "platform/Notifier.h"
#include "platform/Registry.h"
#include "platform/Sqlite.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMismatch =
    ">>文件中的计算数据与原始数据的检查结果不符，已转为草图状态，请重新检查";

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
              ("veltrin_stored_work_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(registry.Open((dir / "registry.db").string()));
        CMorvastDoc::SetOpenCheck([](CMySlide& s) { return s.CheckData(); });
    }
    void TearDown() override
    {
        CMorvastDoc::SetOpenCheck(nullptr);
        registry.Close();
        fs::remove_all(dir);
    }
    // The example written checked, calculated and saved in query state.
    std::string Calculated(const char* name)
    {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(examples::WriteExample(Example(name), path));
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
