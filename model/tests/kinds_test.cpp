// A row whose kind (data_type) is none of its table's kinds, or whose record key is no integer,
// was not written by the program: the file is refused with one log line, as a non-number is.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/MorvastDoc.h"
#include "platform/Log.h"
#include "platform/Prompts.h"
#include "platform/Registry.h"
#include "platform/Sqlite.h"

namespace fs = std::filesystem;

namespace {

// Rows in every table that has kinds or keys: raw and working points, layers, loads with their
// arrows, an anchor.
void FillModel(CMySlide& s)
{
    // Each list is filled twice, under the name ending in 1 and under the plain name, with
    // different lengths where points are listed. The cases below change rows with id 2, so a table
    // needs enough rows here for its update to hit one.
    s.m_GroundData.PntList1 = {{0, 10}, {20, 10}, {40, 30}};
    s.m_GroundData.PntList = {{0, 10}, {20, 10}};
    s.m_WaterData.PntList1 = {{0, 5}, {40, 8}};
    s.m_WaterData.PntList = {{0, 5}, {20, 6}};
    CSoilInfo soil;
    soil.PntList1 = {{0, 0}, {40, 0}};
    soil.PntList = {{0, 0}, {20, 0}};
    // Keys 0 and 2 leave a gap, so the second soil's key is not its position in the map.
    s.m_SoilData.SoilMap[0] = soil;
    s.m_SoilData.SoilMap[2] = soil;
    s.m_SurfaceData.PntList1 = {{5, 10}, {20, 2}, {35, 25}};
    s.m_SurfaceData.PntList = {{5, 10}, {20, 2}};
    CPntLoadInfo p;
    p.PosX = 30;
    s.m_PntLoadData.LoadList1[0] = p;
    s.m_PntLoadData.LoadList[0] = p;
    s.m_PntLoadData.ArrowList1 = {CLoadArrow(CPntStr(30, 22), CPntStr(30, 20), 255)};
    s.m_PntLoadData.ArrowList = s.m_PntLoadData.ArrowList1;
    CDistLoadInfo d;
    d.X1 = 22;
    d.X2 = 28;
    s.m_DistLoadData.LoadList1[1] = d;
    s.m_DistLoadData.LoadList[1] = d;
    s.m_DistLoadData.Rebuild(s.m_GroundData.PntList1, DATA_KIND_RAW);
    CAnchorInfo a;
    a.X = 25;
    a.Y = 15;
    s.m_AnchorData.AnchorMap1[0] = a;
    // This runs before the copy on the next line, so that AnchorMap receives the anchors as they
    // stand after the calculation.
    s.m_AnchorData.CalAnchorPoints();
    s.m_AnchorData.AnchorMap = s.m_AnchorData.AnchorMap1;
    CResultData& rd = s.m_ResultData;
    // The three candidates get the indexes 0, 1 and 2, and the cases below address ScanResultList
    // rows by ids 0 and 2. nMinFs = 1 therefore points at an existing candidate.
    rd.ScanResultList.resize(3);
    for (int i = 0; i < 3; ++i)
        rd.ScanResultList[static_cast<std::size_t>(i)].index = i;
    rd.AnchorResultList.resize(1);
    rd.nMinFs = 1;
    rd.CalculateStatus = CALC_FINISHED;
}

class Kinds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's files; removing the directory first clears what a process with the same id may
        // have left.
        dir = fs::temp_directory_path() / ("veltrin_kinds_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(registry.Open((dir / "registry.db").string()));
        SetPrompts(&prompts);
    }
    void TearDown() override
    {
        // The global pointer is reset while prompts still exists, because the fixture's members
        // are destroyed after TearDown. The registry is closed before the directory that holds its
        // file is removed.
        SetPrompts(nullptr);
        registry.Close();
        fs::remove_all(dir);
    }
    fs::path dir;
    CRegistry registry;
    CScriptedPrompts prompts;
};

}  // namespace

TEST_F(Kinds, ARowOfNoKindOrKeyRefusesTheFile)
{
    const std::string good = (dir / "good.vlt").string();
    {
        // This is the control: the unchanged file must save and open. Without it, a refusal below
        // could come from the model itself and not from the one changed row.
        CMorvastDoc doc(&registry);
        FillModel(doc.m_Slide);
        ASSERT_TRUE(doc.OnSaveDocument(good));
        CMorvastDoc again(&registry);
        ASSERT_TRUE(again.OnOpenDocument(good));
    }
    struct Case {
        const char* update;  // changes one row
        const char* table;
        const char* column;
        const char* row = nullptr;  // the id the log names, when the change is to the id
    };
    // Some values would pass a lenient conversion: '1001x' and 1001.5 both cut down to 1001, and
    // 4294967296, which is 2^32, becomes 0 when narrowed to 32 bits. -2147483649 is one below the
    // smallest 32-bit int. A reader must therefore check the stored type and the full range before
    // it converts.
    const Case cases[] = {
        {"update GroundPntList set data_type='1001x' where id=2;", "GroundPntList", "data_type"},
        {"update GroundPntList set data_type=NULL where id=2;", "GroundPntList", "data_type"},
        {"update GroundPntList set data_type=x'e903' where id=2;", "GroundPntList", "data_type"},
        {"update GroundPntList set data_type=1003 where id=2;", "GroundPntList", "data_type"},
        {"update GroundPntList set data_type=1001.5 where id=2;", "GroundPntList", "data_type"},
        {"update WaterPntList set data_type=0 where id=2;", "WaterPntList", "data_type"},
        {"update SoilPntList set data_type=2002 where id=2;", "SoilPntList", "data_type"},
        {"update SoilPntList set soil_id=2.5 where id=2;", "SoilPntList", "soil_id"},
        {"update SoilPntList set soil_id='zero' where id=2;", "SoilPntList", "soil_id"},
        {"update SoilList set soil_id=0.5 where id=2;", "SoilList", "soil_id"},
        {"update SoilList set soil_id=4294967296 where id=2;", "SoilList", "soil_id"},
        {"update SurfPntList set data_type=1000 where id=2;", "SurfPntList", "data_type"},
        {"update SurfSetPnt set data_type='CircleCentre2' where id=2;", "SurfSetPnt", "data_type"},
        {"update SurfSetPnt set data_type=NULL where id=2;", "SurfSetPnt", "data_type"},
        {"update PntLoadList set data_type='raw' where id=1;", "PntLoadList", "data_type"},
        {"update PntLoadList set load_id=0.25 where id=1;", "PntLoadList", "load_id"},
        {"update PntLoadArrowList set data_type=1 where id=1;", "PntLoadArrowList", "data_type"},
        {"update DistLoadList set data_type=NULL where id=2;", "DistLoadList", "data_type"},
        {"update DistLoadList set load_id=NULL where id=2;", "DistLoadList", "load_id"},
        {"update DistLoadArrowList set data_type='MidArrow' where id=2;", "DistLoadArrowList",
         "data_type"},
        {"update DistLoadArrowList set data_type=1001 where id=2;", "DistLoadArrowList", "data_type"},
        {"update AnchorList set data_type=1002.0001 where id=2;", "AnchorList", "data_type"},
        {"update AnchorList set anchor_id=x'00' where id=2;", "AnchorList", "anchor_id"},
        {"update ScanResultList set id=4294967296 where id=2;", "ScanResultList", "id", "4294967296"},
        {"update ScanResultList set id=-2147483649 where id=0;", "ScanResultList", "id", "-2147483649"},
        {"update AnchorResultList set id=1e15 where id=0;", "AnchorResultList", "id",
         "1000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.update);
        const std::string bad = (dir / "bad.vlt").string();
        // Each case starts from a fresh copy of the good file, so exactly one row is wrong and
        // changes never add up.
        fs::copy_file(good, bad, fs::copy_options::overwrite_existing);
        int id = 0;
        {
            CSqliteDb db;
            ASSERT_TRUE(db.Open(bad, false));
            ASSERT_TRUE(db.Exec(c.update));
            // An update that matches no row still succeeds in SQLite and would leave the file
            // good, so the count proves that the row was changed.
            ASSERT_EQ(db.Changes(), 1);
            const std::string u = c.update;
            // The search runs from the end because column names also end in "id=". In "set
            // soil_id=2.5 where id=2;" the last match is the where clause, and stoi reads 2 and
            // stops at the semicolon.
            id = std::stoi(u.substr(u.rfind("id=") + 3));
        }
        std::vector<std::string> log;
        SetLogSink([&log](const std::string& line) { log.push_back(line); });
        prompts.Clear();
        CMorvastDoc doc(&registry);
        EXPECT_FALSE(doc.OnOpenDocument(bad));
        // The sink refers to the local log, so it is removed before the ASSERT below, which can
        // leave the function.
        SetLogSink(nullptr);
        EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"不是正确的文件格式"});
        ASSERT_EQ(log.size(), 1u);
        // The trailing " holds " closes the id, so that a row 2 cannot match a message about row
        // 20.
        const std::string where = std::string("table ") + c.table + ", column " + c.column +
                                  ", row id " + (c.row ? c.row : std::to_string(id)) + " holds ";
        EXPECT_NE(log[0].find(where), std::string::npos) << log[0];
    }
}
