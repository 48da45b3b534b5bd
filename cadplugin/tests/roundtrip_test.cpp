// The plug-in's payload read by the program: every section arrives where it was picked, and
// an item not sent leaves the program's copy alone.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "cadplugin/DocData.h"
#include "cadplugin/tests/Fixtures.h"
#include "model/ClipData.h"
#include "model/MySlide.h"
#include "platform/Clipboard.h"
#include "platform/Prompts.h"

namespace {

namespace q = quillet;
namespace qt = quillet::test;

std::string Line(const std::vector<CPntStr>& pts)
{
    std::ostringstream o;
    // Seventeen significant digits identify a double, so equal strings mean equal coordinates and
    // not merely close ones.
    o.precision(17);
    for (const CPntStr& p : pts)
        o << p.x << ',' << p.y << ';';
    return o.str();
}

// The program's raw data, one part per item of the plug-in's tree.
std::map<std::string, std::string> Parts(const CMySlide& s)
{
    std::map<std::string, std::string> parts;
    // Writes the values one after another, each followed by a space, and stores the text under the
    // key. Comparing whole maps then shows every part that changed, appeared or vanished.
    auto put = [&](const std::string& key, auto&&... values) {
        std::ostringstream o;
        o.precision(17);
        ((o << values << ' '), ...);
        parts[key] = o.str();
    };
    const CSurfaceData& f = s.m_SurfaceData;
    put("ground", Line(s.m_GroundData.PntList1));
    put("water", Line(s.m_WaterData.PntList1));
    put("broken line", Line(f.PntList1));
    put("circle", f.Circledata, Line({f.CircleCentre1, f.ArcStart1, f.ArcEnd1}), f.CircleRadius);
    put("range", f.ScanData, Line({f.ScanCentreRange1[0], f.ScanCentreRange1[1]}));
    // The comparison prints any non-zero flag as 1, so the text always starts with one digit and a
    // space. The tests below replace exactly these two characters.
    put("left", f.CircleOutLeft != 0, Line({f.CircleOutLeftPnt[0], f.CircleOutLeftPnt[1]}));
    put("right", f.CircleOutRight != 0, Line({f.CircleOutRightPnt[0], f.CircleOutRightPnt[1]}));
    for (const auto& [k, l] : s.m_SoilData.SoilMap)
        put("soil" + std::to_string(k), l.name, Line(l.PntList1));
    for (const auto& [k, l] : s.m_PntLoadData.LoadList1)
        put("point load" + std::to_string(k), l.PosX, l.Load, l.Angle);
    for (const auto& [k, l] : s.m_DistLoadData.LoadList1)
        put("line load" + std::to_string(k), l.X1, l.X2, l.Load1, l.Load2);
    for (const auto& [k, a] : s.m_AnchorData.AnchorMap1)
        put("anchor" + std::to_string(k), a.X, a.Y, a.Length, a.Angle, a.TensileCapacity, a.BondLength);
    return parts;
}

// A model that already holds a little of everything.
void Seed(CMySlide& s)
{
    s.m_GroundData.PntList1 = {{-5, 12}, {20, 0}};
    s.m_WaterData.PntList1 = {{-5, 4}, {20, 1}};
    CSurfaceData& f = s.m_SurfaceData;
    f.PntList1 = {{0, 9}, {6, 2}};
    // Differs from the 2 that a picked circle leaves behind, so the tests can tell whether the
    // circle arrived.
    f.Circledata = 1;
    f.CircleCentre1 = CPntStr(1, 20);
    f.CircleRadius = 18;
    f.ScanData = true;
    f.ScanCentreRange1 = {CPntStr(0, 14), CPntStr(3, 16)};
    f.CircleOutLeft = 1;
    f.CircleOutLeftPnt = {CPntStr(-4, 11), CPntStr(-1, 10)};
    f.CircleOutRight = 1;
    f.CircleOutRightPnt = {CPntStr(15, 2), CPntStr(18, 1)};
    CSoilInfo own;
    own.name = "砂岩";
    own.PntList1 = {{-5, 0}, {20, 0}};
    // Layer 0 keeps its default name while layer 1 has one of its own, which is how the tests see
    // that a paste does not overwrite a given name.
    s.m_SoilData.SoilMap[0] = CSoilInfo();
    s.m_SoilData.SoilMap[0].PntList1 = {{-5, 2}, {20, 1}};
    s.m_SoilData.SoilMap[1] = own;
    // Only keys 0 and 1 exist. Key 2 stays free so that a sent third item has to create a record
    // and an unsent one has to leave it absent.
    for (int k : {0, 1}) {
        CPntLoadInfo l;
        l.PosX = 1 + k;
        l.Load = 55;
        s.m_PntLoadData.LoadList1[k] = l;
        CDistLoadInfo dl;
        dl.X1 = 2 + k;
        dl.X2 = 4 + k;
        dl.Load1 = 30;
        s.m_DistLoadData.LoadList1[k] = dl;
        CAnchorInfo a;
        a.X = 1 + k;
        a.Y = 9;
        a.Length = 6;
        a.Angle = 200;
        a.TensileCapacity = 321;
        a.BondLength = 4;
        s.m_AnchorData.AnchorMap1[k] = a;
    }
    // These two calls work on the raw values set above, the first on the ground line as well, so
    // they come last.
    s.m_SurfaceData.Rebuild(s.m_GroundData.PntList1, DATA_KIND_RAW);
    s.m_AnchorData.CalAnchorPoints();
}

// Everything picked in a drawing, each item ticked; three of each list.
q::CDocData Picked()
{
    q::CDocData d;
    qt::PickGround(d, {{0, 10}, {5, 5}, {10, 0}});
    qt::PickWater(d, {{0, 3}, {10, 2}});
    qt::PickBrokenLine(d, {{1, 8}, {5, 1}, {9, 1}});
    qt::PickArc(d, {5, 15}, 12, {1, 8}, {9, 1});
    qt::PickRange(d, {2, 12}, {8, 20});
    qt::PickLeft(d, {0.5, 9}, {2, 8});
    qt::PickRight(d, {8, 1}, {9.5, 0.5});
    // The plug-in numbers its items from 1, while the program's keys start at 0.
    for (int i = 1; i <= 3; ++i) {
        qt::PickSoil(d, i, {{0, 1.0 - i}, {10, -1.0 - i}});
        qt::PickPointLoad(d, i, {1.5 * i, 9});
        qt::PickLineLoad(d, i, {2.0 * i, 8}, {2.0 * i + 1.5, 7});
        // Offsets of 3 across and 4 down give each anchor a length of exactly 5.
        qt::PickAnchor(d, i, {2.0 * i, 8}, {2.0 * i + 3, 4});
    }
    return d;
}

class RoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program side reaches its clipboard and prompts through globals, while the plug-in's
        // export is handed the clipboard directly. Both must be the same object for the data to
        // cross.
        SetAppClipboard(&clip);
        SetPrompts(&prompts);
        format = clip.RegisterFormat(kDataClipFormat);
    }
    void TearDown() override
    {
        // The globals point to fixture members, so they are reset before those are destroyed.
        SetAppClipboard(nullptr);
        SetPrompts(nullptr);
    }

    // Exports from the drawing and pastes into a seeded model.
    std::map<std::string, std::string> Send(const q::CDocData& d, CMySlide& s)
    {
        // Seeded first, so that the paste has existing data to replace, merge with or leave alone.
        // The checks are EXPECT because an ASSERT cannot be used in a function that returns a
        // value.
        Seed(s);
        EXPECT_TRUE(q::ExportData(clip, d));
        EXPECT_TRUE(s.PasteFromClipboard());
        EXPECT_TRUE(prompts.Messages().empty());
        EXPECT_FALSE(clip.Has(format));  // read and consumed
        return Parts(s);
    }

    CMemoryClipboard clip;
    CScriptedPrompts prompts;
    ClipFormat format = 0;
};

TEST_F(RoundTrip, EveryTickedItemArrives)
{
    const q::CDocData d = Picked();
    CMySlide s;
    Send(d, s);

    EXPECT_EQ(s.m_GroundData.PntList1, d.m_GroundData.PntList);
    EXPECT_EQ(s.m_WaterData.PntList1, d.m_WaterData.PntList);
    const CSurfaceData& f = s.m_SurfaceData;
    const q::CSurfaceData& g = d.m_SurfaceData;
    EXPECT_EQ(f.PntList1, g.PntList);
    // The seeded model had 1 here, so 2 can only come from the paste.
    EXPECT_EQ(f.Circledata, 2);
    EXPECT_EQ(f.CircleCentre1, g.CircleCentre);
    EXPECT_EQ(f.CircleRadius, g.CircleRadius);
    EXPECT_EQ(f.ArcStart1, g.ArcStart);
    EXPECT_EQ(f.ArcEnd1, g.ArcEnd);
    EXPECT_TRUE(f.ScanData);
    EXPECT_EQ(f.ScanCentreRange1, g.ScanCentreRange);
    EXPECT_NE(f.CircleOutLeft, 0);
    EXPECT_EQ(f.CircleOutLeftPnt, g.CircleOutLeftPnt);
    EXPECT_NE(f.CircleOutRight, 0);
    EXPECT_EQ(f.CircleOutRightPnt, g.CircleOutRightPnt);

    // Item i of each list becomes the program's record with key i - 1.
    ASSERT_EQ(s.m_SoilData.SoilMap.size(), 3u);
    ASSERT_EQ(s.m_PntLoadData.LoadList1.size(), 3u);
    ASSERT_EQ(s.m_DistLoadData.LoadList1.size(), 3u);
    ASSERT_EQ(s.m_AnchorData.AnchorMap1.size(), 3u);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const int k = i - 1;
        EXPECT_EQ(s.m_SoilData.SoilMap.at(k).PntList1, d.m_SoilData.SoilMap.at(i).PntList);
        EXPECT_EQ(s.m_PntLoadData.LoadList1.at(k).PosX, d.m_PntLoadData.LoadList.at(i).x);
        const q::CDistLoadInfo& dl = d.m_DistLoadData.LoadList.at(i);
        EXPECT_EQ(s.m_DistLoadData.LoadList1.at(k).X1, dl.x1);
        EXPECT_EQ(s.m_DistLoadData.LoadList1.at(k).X2, dl.x2);
        const q::CAnchorInfo& qa = d.m_AnchorData.AnchorMap.at(i);
        const CAnchorInfo& a = s.m_AnchorData.AnchorMap1.at(k);
        EXPECT_EQ(a.X, qa.x1);
        EXPECT_EQ(a.Y, qa.y1);
        EXPECT_EQ(a.Length, qa.Length);
        EXPECT_EQ(a.Angle, qa.Angle);
    }
    // Properties the program keeps: names given by the user, anchor capacities.
    EXPECT_EQ(s.m_SoilData.SoilMap.at(0).name, "岩土层1");
    EXPECT_EQ(s.m_SoilData.SoilMap.at(1).name, "砂岩");
    EXPECT_EQ(s.m_SoilData.SoilMap.at(2).name, "岩土层3");
    // The capacity and the load value below come from the seed, so the paste has to update
    // existing records in place instead of replacing them.
    EXPECT_EQ(s.m_AnchorData.AnchorMap1.at(1).TensileCapacity, 321);
    EXPECT_EQ(s.m_PntLoadData.LoadList1.at(0).Load, 55);
}

TEST_F(RoundTrip, AnItemNotSentLeavesTheProgramsCopy)
{
    CMySlide seeded;
    Seed(seeded);
    const auto before = Parts(seeded);
    CMySlide all;
    // The result of sending everything serves as the baseline; each case below may differ from it
    // in one part only.
    const auto sentAll = Send(Picked(), all);

    using Untick = std::function<void(q::CDocData&)>;
    // Part names use the program's keys and the lambdas the plug-in's numbers, so "soil0" goes
    // with SoilMap[1]. For the lists, keys 0 and 1 exist in the seeded model and key 2 does not,
    // which covers both a kept and an absent record.
    const std::vector<std::pair<std::string, Untick>> items = {
        {"ground", [](q::CDocData& d) { d.m_GroundData.IsChecked = false; }},
        {"water", [](q::CDocData& d) { d.m_WaterData.IsChecked = false; }},
        {"broken line", [](q::CDocData& d) { d.m_SurfaceData.IsCheckedLine = false; }},
        {"circle", [](q::CDocData& d) { d.m_SurfaceData.IsCheckedCircle = false; }},
        {"range", [](q::CDocData& d) { d.m_SurfaceData.IsCheckedRange = false; }},
        {"left", [](q::CDocData& d) { d.m_SurfaceData.IsCheckedLeft = false; }},
        {"right", [](q::CDocData& d) { d.m_SurfaceData.IsCheckedRight = false; }},
        {"soil0", [](q::CDocData& d) { d.m_SoilData.SoilMap[1].IsChecked = false; }},
        {"soil2", [](q::CDocData& d) { d.m_SoilData.SoilMap[3].IsChecked = false; }},
        {"point load1", [](q::CDocData& d) { d.m_PntLoadData.LoadList[2].IsChecked = false; }},
        {"point load2", [](q::CDocData& d) { d.m_PntLoadData.LoadList[3].IsChecked = false; }},
        {"line load0", [](q::CDocData& d) { d.m_DistLoadData.LoadList[1].IsChecked = false; }},
        {"line load2", [](q::CDocData& d) { d.m_DistLoadData.LoadList[3].IsChecked = false; }},
        {"anchor1", [](q::CDocData& d) { d.m_AnchorData.AnchorMap[2].IsChecked = false; }},
        {"anchor2", [](q::CDocData& d) { d.m_AnchorData.AnchorMap[3].IsChecked = false; }},
    };
    for (const auto& [part, untick] : items) {
        SCOPED_TRACE(part);
        q::CDocData d = Picked();
        untick(d);
        CMySlide s;
        const auto got = Send(d, s);

        // The item's part differs between the seeded model and the one that got everything.
        ASSERT_NE(sentAll.count(part) ? sentAll.at(part) : "",
                  before.count(part) ? before.at(part) : "");
        auto expected = sentAll;
        // Only the flag changes and the seeded points stay: "1 -4,11;-1,10; " becomes "0
        // -4,11;-1,10; ".
        if (part == "left" || part == "right")
            expected[part] =
                "0 " + before.at(part).substr(2);  // an entry/exit range not sent is removed
        else if (before.count(part))
            expected[part] = before.at(part);
        else
            expected.erase(part);  // a record the program did not have stays absent
        // The whole map is compared, so leaving one item out must not disturb any of the others.
        EXPECT_EQ(got, expected);
    }
}

// Picked but unticked, or nothing picked: every section goes empty.
TEST_F(RoundTrip, NothingSentOnlyRemovesTheEntryExitRanges)
{
    q::CDocData unticked = Picked();
    unticked.m_GroundData.IsChecked = unticked.m_WaterData.IsChecked = false;
    q::CSurfaceData& f = unticked.m_SurfaceData;
    f.IsCheckedLine = f.IsCheckedCircle = f.IsCheckedRange = f.IsCheckedLeft = f.IsCheckedRight = false;
    for (auto& [i, l] : unticked.m_SoilData.SoilMap)
        l.IsChecked = false;
    for (auto& [i, l] : unticked.m_PntLoadData.LoadList)
        l.IsChecked = false;
    for (auto& [i, l] : unticked.m_DistLoadData.LoadList)
        l.IsChecked = false;
    for (auto& [i, a] : unticked.m_AnchorData.AnchorMap)
        a.IsChecked = false;

    CMySlide seeded;
    Seed(seeded);
    auto expected = Parts(seeded);
    // All parts keep their seeded text except these two, whose leading flag goes to 0 as for a
    // single range not sent.
    for (const char* side : {"left", "right"})
        expected[side] = "0 " + expected[side].substr(2);
    // A drawing with everything picked but unticked and one with nothing picked must have the same
    // effect on the program.
    for (const q::CDocData& d : {unticked, q::CDocData()}) {
        CMySlide s;
        EXPECT_EQ(Send(d, s), expected);
    }
}

TEST_F(RoundTrip, ListItemsKeepTheirNumberWithoutTheTreesFill)
{
    q::CDocData d;
    // Numbers 1 and 2 are never picked, so the export has to carry the gap: load 3 must land at
    // key 2 and not move up to key 0.
    qt::PickPointLoad(d, 3, {12.5, 4});
    qt::PickAnchor(d, 2, {3, 7}, {6, 3});
    qt::PickSoil(d, 4, {{0, -6}, {10, -7}});
    CMySlide s;
    Send(d, s);
    EXPECT_EQ(s.m_PntLoadData.LoadList1.at(2).PosX, 12.5);
    EXPECT_EQ(s.m_PntLoadData.LoadList1.at(0).PosX, 1);  // the program's own loads unchanged
    EXPECT_EQ(s.m_AnchorData.AnchorMap1.at(1).X, 3);
    // From (3, 7) to (6, 3) is 3 across and 4 down, so the length is 5.
    EXPECT_EQ(s.m_AnchorData.AnchorMap1.at(1).Length, 5);
    // Item 4 becomes key 3, and the skipped item 3 must not create a record at key 2.
    EXPECT_EQ(s.m_SoilData.SoilMap.at(3).PntList1, (std::vector<CPntStr>{{0, -6}, {10, -7}}));
    EXPECT_EQ(s.m_SoilData.SoilMap.size(), 3u);  // keys 0, 1 and 3
}

// The export's line on the command line and the import's line in the program's log say
// the same: what was passed, item by item.
TEST_F(RoundTrip, TheExportAndTheImportSayWhatWasPassed)
{
    q::CDocData fewer = Picked();
    fewer.m_WaterData.IsChecked = false;
    fewer.m_SurfaceData.IsCheckedCircle = false;
    fewer.m_SurfaceData.IsCheckedRange = false;
    fewer.m_SoilData.SoilMap.at(2).PntList = {{0, 0}};  // one point: not sent
    fewer.m_PntLoadData.LoadList.at(1).IsChecked = false;
    fewer.m_AnchorData.AnchorMap.clear();
    const struct Case {
        const char* name;
        q::CDocData data;
        const char* passed;
    } cases[] = {
        {"everything", Picked(),
         "坡面线1条，地下水位线1条，滑面数据5项，岩土层3层，点荷载3个，线荷载3个，锚杆(索)3根"},
        {"fewer", fewer,
         "坡面线1条，地下水位线0条，滑面数据3项，岩土层2层，点荷载2个，线荷载3个，锚杆(索)0根"},
        {"nothing", q::CDocData(),
         "坡面线0条，地下水位线0条，滑面数据0项，岩土层0层，点荷载0个，线荷载0个，锚杆(索)0根"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(q::ExportSummary(c.data), c.passed);
        CMySlide s;
        Send(c.data, s);
        const std::vector<std::string> log = s.CopyMessages();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), std::string(">>已导入CAD数据：") + c.passed);
    }
}

}  // namespace
