// Every file the program saves opens again: each example and each model with extreme but finite
// values, saved in every state it reaches (sketch, after a check that passed or failed, after a
// calculation that found a result or none).

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/RunController.h"

#include "examples/ExampleModels.h"
#include "examples/ExampleProjects.h"
#include "model/MorvastDoc.h"
#include "platform/Notifier.h"
#include "platform/Prompts.h"
#include "platform/Registry.h"
#include "model/tests/TestDb.h"
#include "platform/Sqlite.h"

namespace {

namespace fs = std::filesystem;


// Table by table, the first row that differs.
void ExpectSameTables(const std::map<std::string, std::vector<std::string>>& a,
                      const std::map<std::string, std::vector<std::string>>& b)
{
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [table, rows] : a) {
        const auto it = b.find(table);
        if (it == b.end()) {
            ADD_FAILURE() << "table " << table << " missing";
            continue;
        }
        EXPECT_EQ(rows.size(), it->second.size()) << table;
        for (std::size_t i = 0; i < rows.size() && i < it->second.size(); ++i) {
            if (rows[i] != it->second[i]) {
                ADD_FAILURE() << table << ": " << rows[i] << " became " << it->second[i];
                break;
            }
        }
    }
}

// Every raw coordinate of the model through f.
void MapCoordinates(CMySlide& s, const std::function<double(double)>& f)
{
    auto line = [&f](std::vector<CPntStr>& pts) {
        for (CPntStr& p : pts)
            p = CPntStr(f(p.x), f(p.y));
    };
    line(s.m_GroundData.PntList1);
    line(s.m_WaterData.PntList1);
    for (auto& [key, soil] : s.m_SoilData.SoilMap)
        line(soil.PntList1);
    CSurfaceData& sd = s.m_SurfaceData;
    line(sd.PntList1);
    for (CPntStr* p : {&sd.CircleCentre1, &sd.ArcStart1, &sd.ArcEnd1, &sd.ScanCentreRange1[0],
                       &sd.ScanCentreRange1[1], &sd.CircleOutLeftPnt[0], &sd.CircleOutLeftPnt[1],
                       &sd.CircleOutRightPnt[0], &sd.CircleOutRightPnt[1]})
        *p = CPntStr(f(p->x), f(p->y));
    sd.CircleRadius = f(sd.CircleRadius);
    for (auto& [key, load] : s.m_PntLoadData.LoadList1)
        load.PosX = f(load.PosX);
    for (auto& [key, load] : s.m_DistLoadData.LoadList1) {
        load.X1 = f(load.X1);
        load.X2 = f(load.X2);
    }
    for (auto& [key, a] : s.m_AnchorData.AnchorMap1) {
        a.X = f(a.X);
        a.Y = f(a.Y);
        a.Length = f(a.Length);
        a.BondLength = f(a.BondLength);
    }
}

// Every strength, unit weight and load value through f.
void MapValues(CMySlide& s, const std::function<double(double)>& f)
{
    for (auto& [key, soil] : s.m_SoilData.SoilMap)
        for (double* v : {&soil.r, &soil.c, &soil.rsat, &soil.csat, &soil.frbk})
            *v = f(*v);
    for (auto& [key, load] : s.m_PntLoadData.LoadList1)
        load.Load = f(load.Load);
    for (auto& [key, load] : s.m_DistLoadData.LoadList1) {
        load.Load1 = f(load.Load1);
        load.Load2 = f(load.Load2);
    }
    for (auto& [key, a] : s.m_AnchorData.AnchorMap1)
        for (double* v : {&a.TensileCapacity, &a.Diameter, &a.PlaneSpace})
            *v = f(*v);
}

struct Variant {
    const char* name;
    std::function<void(CMySlide&)> change;
};

const std::vector<Variant>& Variants()
{
    const double dmax = DBL_MAX;
    const double denorm = std::numeric_limits<double>::denorm_min();
    static const std::vector<Variant> list = {
        {"as built", [](CMySlide&) {}},
        {"coordinates near 1e300",
         [](CMySlide& s) { MapCoordinates(s, [](double v) { return v * 1e298; }); }},
        {"shifted by 1e300", [](CMySlide& s) { MapCoordinates(s, [](double v) { return v + 1e300; }); }},
        {"ground ends at DBL_MAX",
         [dmax](CMySlide& s) {
             s.m_GroundData.PntList1.back() = CPntStr(dmax, dmax);
             s.m_SoilData.SoilMap.begin()->second.PntList1.back().x = dmax;
         }},
        {"from -DBL_MAX to DBL_MAX",
         [dmax](CMySlide& s) {
             s.m_GroundData.PntList1.front().x = -dmax;
             s.m_GroundData.PntList1.back() = CPntStr(dmax, -dmax);
             for (auto& [key, soil] : s.m_SoilData.SoilMap) {
                 soil.PntList1.front().x = -dmax;
                 soil.PntList1.back().x = dmax;
             }
         }},
        {"values at DBL_MAX", [dmax](CMySlide& s) { MapValues(s, [dmax](double) { return dmax; }); }},
        {"loads from -DBL_MAX to DBL_MAX",
         [dmax](CMySlide& s) {
             for (auto& [key, load] : s.m_DistLoadData.LoadList1) {
                 load.Load1 = -dmax;
                 load.Load2 = dmax;
             }
         }},
        {"denormal coordinates",
         [](CMySlide& s) { MapCoordinates(s, [](double v) { return v * 1e-310; }); }},
        {"denormal values",
         [denorm](CMySlide& s) { MapValues(s, [denorm](double) { return denorm; }); }},
        // What a file can hold and the check refuses.
        {"a ground point at infinity",
         [](CMySlide& s) { s.m_GroundData.PntList1[1].y = std::numeric_limits<double>::infinity(); }},
        {"a layer and the ground ending at infinity",
         [](CMySlide& s) {
             const double inf = std::numeric_limits<double>::infinity();
             s.m_GroundData.PntList1.back().x = inf;
             s.m_SoilData.SoilMap.begin()->second.PntList1.back().x = inf;
         }},
        {"a layer point at infinity",
         [](CMySlide& s) {
             s.m_SoilData.SoilMap.begin()->second.PntList1.front().y =
                 -std::numeric_limits<double>::infinity();
         }},
        {"layers with infinite strengths",
         [](CMySlide& s) {
             MapValues(s, [](double) { return std::numeric_limits<double>::infinity(); });
         }},
        {"negative zeros",
         [](CMySlide& s) {
             MapCoordinates(s, [](double v) { return v == 0.0 ? -0.0 : v; });
             MapValues(s, [](double) { return -0.0; });
             s.m_Setting.SeismicFh = -0.0;
             s.m_Setting.SeismicFv = -0.0;
         }},
    };
    return list;
}

// Calculates as the calculate command does; a run that has not ended within a few seconds (a
// search over radii in steps far below the model's size) is stopped, as the user would. True when
// the run left a result.
bool Calculate(CMySlide& s)
{
    CRecordingNotifier notifier;
    CRunController run(&s, notifier);
    if (!run.OnUpdateAnalyseCalc() || !run.OnAnalyseCalc())
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (run.IsRunning() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    run.OnAnalyseStop();
    return s.m_ResultData.CalculateStatus == CALC_FINISHED && s.m_ResultData.nMinFs != -2;
}

class Reopen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("veltrin_reopen_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(registry.Open((dir / "registry.db").string()));
        SetPrompts(&prompts);
        CMorvastDoc::SetOpenCheck([](CMySlide& s) { return s.CheckData(); }, StoredResultHolds);
    }
    void TearDown() override
    {
        CMorvastDoc::SetOpenCheck(nullptr);
        SetPrompts(nullptr);
        registry.Close();
        fs::remove_all(dir);
    }
    // Saves the document, opens the file again and saves that: it opens in the state it was saved
    // in, its working data and results those of its data, and the second file holds what the first
    // does.
    void SaveAndReopen(CMorvastDoc& doc, const std::string& what)
    {
        SCOPED_TRACE(what);
        const std::string first = (dir / "first.vlt").string();
        const std::string second = (dir / "second.vlt").string();
        prompts.Clear();
        ASSERT_TRUE(doc.OnSaveDocument(first));
        CMorvastDoc again(&registry);
        ASSERT_TRUE(again.OnOpenDocument(first));
        EXPECT_TRUE(prompts.Messages().empty());
        const int state = again.m_Slide.m_nState;
        EXPECT_EQ(state, doc.m_Slide.m_nState);
        // No line that the stored working data or results are not those of its data.
        EXPECT_EQ(again.m_Slide.m_vecMessage.size(), 1u) << again.m_Slide.m_vecMessage.back();
        ASSERT_TRUE(again.OnSaveDocument(second));
        ExpectSameTables(DumpProjectTables(first), DumpProjectTables(second));
        ++saved;
    }

    fs::path dir;
    CRegistry registry;
    CScriptedPrompts prompts;
    int saved = 0;
};

}  // namespace

TEST_F(Reopen, EveryStateOfEveryModelReopens)
{
    for (const auto& example : examples::ExampleProjects()) {
        for (const Variant& variant : Variants()) {
            SCOPED_TRACE(std::string(example.file) + ", " + variant.name);
            CMorvastDoc doc(&registry);
            example.build(doc.m_Slide);
            variant.change(doc.m_Slide);
            CMySlide& s = doc.m_Slide;
            examples::BuildRawData(s);
            SaveAndReopen(doc, "sketch");

            const unsigned int code = examples::CheckModel(s);
            SaveAndReopen(doc, "after the check, code " + std::to_string(code));
            if (code != 101)
                continue;
            const bool result = Calculate(s);
            if (result) {
                s.m_nState = STATE_QUERY;
                s.m_Convert.status = STATE_QUERY;
            }
            SaveAndReopen(doc, result ? "calculated" : "calculated without a result");
            // Checked again, as the check command leaves a calculated model: not run.
            ASSERT_EQ(examples::CheckModel(s), 101u);
            SaveAndReopen(doc, "checked again after the calculation");
        }
    }
    EXPECT_GE(saved, static_cast<int>(examples::ExampleProjects().size() * Variants().size() * 2));
}
