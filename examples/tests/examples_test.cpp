#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/RunController.h"
#include "examples/ExampleModels.h"
#include "examples/ExampleProjects.h"
#include "model/MorvastDoc.h"
#include "platform/Notifier.h"
#include "platform/Registry.h"

namespace {

struct RunResult {
    int nMinFs = -2;
    double fs = -1.0;
    std::string check;
    size_t rows = 0;
    size_t anchors = 0;
    double force = 0.0;  // residual sliding force of the last slice
};

// What a finished calculation left in the model.
RunResult Outcome(const CMySlide& s)
{
    const CResultData& rd = s.m_ResultData;
    RunResult r;
    r.nMinFs = rd.nMinFs;
    r.fs = rd.ScanResultList.empty() ? -1.0 : rd.ScanResultList[rd.nMinFs >= 0 ? rd.nMinFs : 0].Fs;
    r.check = rd.CheckResult;
    r.rows = rd.ResultList.size();
    r.anchors = rd.AnchorResultList.size();
    r.force = rd.ResultList.empty() ? 0.0 : rd.ResultList.back().dF;
    return r;
}

RunResult Calculate(CMySlide& s)
{
    EXPECT_TRUE(examples::RunCalculation(s));
    return Outcome(s);
}

class Examples : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("veltrin_examples_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(registry.Open((dir / "registry.db").string()));
    }
    void TearDown() override
    {
        registry.Close();
        std::filesystem::remove_all(dir);
    }
    // Writes the example into the folder and opens it again; null when either fails.
    std::unique_ptr<CMorvastDoc> WriteAndOpen(const examples::ExampleProject& example)
    {
        const std::string path = (dir / example.file).string();
        auto doc = std::make_unique<CMorvastDoc>(&registry);
        if (!examples::WriteExample(example, path) || !doc->OnOpenDocument(path))
            return nullptr;
        return doc;
    }
    std::filesystem::path dir;
    CRegistry registry;
};

}  // namespace

// Every example is written checked (or calculated), reopens so, and calculates as the model it was
// made from.
TEST_F(Examples, WrittenProjectsCalculateLikeTheirModels)
{
    for (const auto& example : examples::ExampleProjects()) {
        SCOPED_TRACE(example.file);
        const auto opened = WriteAndOpen(example);
        ASSERT_TRUE(opened);
        CMySlide& s = opened->m_Slide;
        RunResult fromFile;
        if (example.calculated) {
            // Opened with its results, ready to query.
            EXPECT_EQ(s.m_nState, STATE_QUERY);
            const CResultData& rd = s.m_ResultData;
            EXPECT_EQ(rd.CalculateStatus, CALC_FINISHED);
            fromFile = Outcome(s);
        } else {
            EXPECT_EQ(s.m_nState, STATE_CHECKED);
            fromFile = Calculate(s);
        }

        CMorvastDoc fresh(&registry);
        example.build(fresh.m_Slide);
        ASSERT_EQ(examples::CheckModel(fresh.m_Slide), 101u);
        const RunResult fromModel = Calculate(fresh.m_Slide);

        EXPECT_NE(fromFile.nMinFs, -2);
        if (fresh.m_Slide.m_Setting.CalPurpose == CSetting::PURPOSE_RESIDUAL_FORCE) {
            EXPECT_GT(fromFile.force, 0.0);  // the slope falls short of the required factor
        } else {
            EXPECT_GT(fromFile.fs, 0.5);
            EXPECT_LT(fromFile.fs, 5.0);
        }
        EXPECT_EQ(fromFile.nMinFs, fromModel.nMinFs);
        EXPECT_DOUBLE_EQ(fromFile.fs, fromModel.fs);
        EXPECT_DOUBLE_EQ(fromFile.force, fromModel.force);
        EXPECT_EQ(fromFile.check, fromModel.check);
        EXPECT_EQ(fromFile.rows, fromModel.rows);
        EXPECT_EQ(fromFile.anchors, fromModel.anchors);
    }
}

// The examples are saved as a user's project is: the raw data carry their load arrows, anchor
// points and range lines, so the sketch shows everything the checked model does.
TEST_F(Examples, RawDataDrawInTheSketch)
{
    for (const auto& example : examples::ExampleProjects()) {
        SCOPED_TRACE(example.file);
        const auto opened = WriteAndOpen(example);
        ASSERT_TRUE(opened);
        const CMySlide& s = opened->m_Slide;
        EXPECT_EQ(s.m_PntLoadData.ArrowList1.size(), s.m_PntLoadData.ArrowList.size());
        EXPECT_EQ(s.m_DistLoadData.SideArrowList1.size(), s.m_DistLoadData.SideArrowList.size());
        EXPECT_EQ(s.m_DistLoadData.MidArrowList1.size(), s.m_DistLoadData.MidArrowList.size());
        for (const auto& [key, a] : s.m_AnchorData.AnchorMap1)
            EXPECT_EQ(a.Data, 1) << key;
        if (s.m_Setting.GetSurface == CSetting::GET_ENTRY_EXIT && s.m_Setting.SurfaceType == 0) {
            EXPECT_FALSE(s.m_SurfaceData.CircleOutLeftSet1.empty());
            EXPECT_FALSE(s.m_SurfaceData.CircleOutRightSet1.empty());
        }
    }
}

// The layered example carries every kind of data and its anchor crosses the critical surface.
TEST_F(Examples, LayeredExampleUsesWaterLoadsAndAnchor)
{
    CMySlide s;
    examples::BuildLayeredWetSlope(s);
    ASSERT_EQ(examples::CheckModel(s), 101u);
    EXPECT_EQ(s.m_SoilData.SoilMap.size(), 2u);
    EXPECT_GE(s.m_WaterData.PntList.size(), 3u);
    EXPECT_EQ(s.m_PntLoadData.LoadList.size(), 1u);
    EXPECT_EQ(s.m_DistLoadData.LoadList.size(), 1u);
    EXPECT_EQ(s.m_AnchorData.AnchorMap.size(), 1u);
    const RunResult r = Calculate(s);
    EXPECT_GE(r.nMinFs, 0);
    EXPECT_EQ(r.anchors, 1u);
}
