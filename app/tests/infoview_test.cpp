/*
 * Checks the text tree that BuildInfoTree makes from a document, and the pane that shows it. The
 * fixture gives a new document known settings, and each call of Tree() builds the tree afresh, so
 * a test changes the document and asks again. Nodes are looked up by their full displayed text,
 * counts included, so a wrong count shows up as a node not found. The last test puts the same tree
 * through CInfoView and reads back the resulting Qt items.
 */
#include <gtest/gtest.h>

#include "TestApp.h"
#include "app/InfoView.h"
#include "model/MorvastDoc.h"

namespace {

class InfoTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApp();
        ResetRegistry();
        doc = std::make_unique<CMorvastDoc>();
        CSetting& s = doc->m_Slide.m_Setting;
        // The expected texts below rest on these codes, so they are set here instead of relying on
        // the document's defaults. With SurfaceType 0 the method comes from CCalMethod, where 1
        // reads as 简化bishop, and the check method from CCalMethodCheck, where 3 reads as the
        // implicit R/K method.
        s.PrjName = "P";
        s.CalPurpose = 0;
        s.AnalysisMethod = 0;
        s.SurfaceType = 0;
        s.GetSurface = 0;
        s.CCalMethod = 1;
        s.CCalMethodCheck = 3;
        s.Direction = 0;
        s.Seismic = 0;
    }
    CInfoNode Tree() const { return BuildInfoTree(*doc); }
    std::vector<std::string> SettingTexts() const
    {
        std::vector<std::string> out;
        // The tree needs a name: Find returns a pointer into it, and a temporary used inside the
        // range expression would be destroyed before the first pass of the loop.
        const CInfoNode tree = Tree();
        for (const CInfoNode& n : tree.Find("工程设置")->children)
            out.push_back(n.text);
        return out;
    }
    std::vector<std::string> RootTexts() const
    {
        std::vector<std::string> out;
        const CInfoNode tree = Tree();
        for (const CInfoNode& n : tree.children)
            out.push_back(n.text);
        return out;
    }
    std::unique_ptr<CMorvastDoc> doc;
};

TEST_F(InfoTree, ANewProjectShowsItsSettingsAndEmptyData)
{
    const CInfoNode root = Tree();
    EXPECT_EQ(root.text, "边坡信息");
    EXPECT_TRUE(root.bold);
    EXPECT_TRUE(root.expanded);
    EXPECT_EQ(RootTexts(),
              (std::vector<std::string>{"工程设置", "岩土层（0）", "边坡几何数据", "点荷载（0）",
                                        "线荷载（0）", "锚杆(索)（0）", "滑面设置"}));
    EXPECT_EQ(SettingTexts(),
              (std::vector<std::string>{"名称：P", "目标：计算稳定系数", "应力：总应力法",
                                        "计算：简化bishop", "校核：传递系数法R/K隐式解", "方向：<-向左",
                                        "滑面：圆弧滑面", "地震：不考虑"}));
    std::vector<std::string> geo;
    for (const CInfoNode& n : root.Find("边坡几何数据")->children)
        geo.push_back(n.text);
    EXPECT_EQ(geo, (std::vector<std::string>{"坡面线（0点）", "岩土层底界线（0）", "水位线（0点）"}));
    // The surface line is the one setting here with a child of its own; with GetSurface 0 that
    // child names the search by given centre and radius.
    const CInfoNode* type = root.Find("工程设置")->Find("滑面：圆弧滑面");
    ASSERT_EQ(type->children.size(), 1u);
    EXPECT_EQ(type->children[0].text, "指定圆心与半径");
    EXPECT_TRUE(type->expanded);
    EXPECT_TRUE(root.Find("滑面设置")->expanded);
}

TEST_F(InfoTree, SettingsInWords)
{
    CSetting& s = doc->m_Slide.m_Setting;
    struct Case {
        int surfaceType, cMethod, nMethod, seismic, direction, analysis;
        const char* method;
        const char* seismicText;
        const char* directionText;
        const char* analysisText;
        const char* surfaceText;
    };
    // Surface type decides which method code counts: 0 reads cMethod, while 1 and 2 read nMethod.
    // In the fourth row cMethod 0 would give 瑞典条分法, but surface 1 makes nMethod 3 win and the
    // implicit R/K text appears. Seismic codes 15 and 25 are the half steps between 1, 2 and 3,
    // and direction 5 shows that a value other than 1 can also mean right.
    const Case cases[] = {
        {0, 0, 3, 1, 1, 1, "计算：瑞典条分法", "地震：7度0.1g", "方向：向右->", "应力：有效应力法",
         "滑面：圆弧滑面"},
        {0, 2, 3, 15, 0, 2, "计算：传递系数法KT显式解", "地震：7度0.15g", "方向：<-向左", "应力：未指定",
         "滑面：圆弧滑面"},
        {0, 7, 3, 2, 5, 0, "计算：未指定", "地震：8度0.2g", "方向：向右->", "应力：总应力法",
         "滑面：圆弧滑面"},
        {1, 0, 3, 25, 0, 0, "计算：传递系数法R/K隐式解", "地震：8度0.3g", "方向：<-向左",
         "应力：总应力法", "滑面：指定折线滑面"},
        // A broken line knows only the transfer-coefficient methods.
        {1, 0, 1, 3, 0, 0, "计算：未指定", "地震：9度0.4g", "方向：<-向左", "应力：总应力法",
         "滑面：指定折线滑面"},
        {2, 0, 2, 4, 0, 0, "计算：传递系数法KT显式解", "地震：未指定", "方向：<-向左", "应力：总应力法",
         "滑面：未指定"},
    };
    for (const Case& c : cases) {
        s.SurfaceType = c.surfaceType;
        s.CCalMethod = c.cMethod;
        s.NCalMethod = c.nMethod;
        s.Seismic = c.seismic;
        s.Direction = c.direction;
        s.AnalysisMethod = c.analysis;
        // Positions follow the order of the settings list: 2 stress, 3 method, 5 direction, 6
        // surface, 7 seismic. Positions 0, 1 and 4 do not vary in this table.
        const auto t = SettingTexts();
        EXPECT_EQ(t[2], c.analysisText);
        EXPECT_EQ(t[3], c.method);
        EXPECT_EQ(t[5], c.directionText);
        EXPECT_EQ(t[6], c.surfaceText);
        EXPECT_EQ(t[7], c.seismicText);
        // Only a circle names its search mode.
        EXPECT_EQ(Tree().Find("工程设置")->Find(c.surfaceText)->children.size(),
                  c.surfaceType == 0 ? 1u : 0u);
    }
    // The check method switches source with the surface type as well. CCalMethodCheck is still 3
    // from SetUp and would give the implicit text, so the explicit one proves that NCalMethodCheck
    // was read.
    s.SurfaceType = 1;
    s.NCalMethodCheck = 2;
    EXPECT_EQ(SettingTexts()[4], "校核：传递系数法KT显式解");
}

TEST_F(InfoTree, ResidualForceTargetCarriesTheSafetyFactor)
{
    doc->m_Slide.m_Setting.CalPurpose = 1;
    doc->m_Slide.m_Setting.ForceFs = 1.3;
    const CInfoNode tree = Tree();
    const CInfoNode* p = tree.Find("工程设置")->Find("目标：计算剩余下滑力");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->children.size(), 1u);
    EXPECT_EQ(p->children[0].text, "安全系数Fst=1.300");
    EXPECT_TRUE(p->expanded);
    // An unknown purpose still yields a target line, worded as unspecified, so the list keeps its
    // positions.
    doc->m_Slide.m_Setting.CalPurpose = 9;
    EXPECT_NE(Tree().Find("工程设置")->Find("目标：未指定"), nullptr);
}

TEST_F(InfoTree, LayerLinesListEveryLayerButCountOnlyThoseWithPoints)
{
    // Layers 0 and 2 exist, with a gap at 1. The layer heading counts both, while the
    // boundary-line heading counts just the one that has points, although its children include the
    // empty layer.
    auto& soils = doc->m_Slide.m_SoilData.SoilMap;
    soils[0].name = "粘土";
    soils[0].PntList1 = {{0, 0}, {10, 1}, {20, 2}};
    soils[2].name = "砂岩";
    soils[0].soil_id = 0;
    soils[2].soil_id = 2;
    doc->m_Slide.m_GroundData.PntList1 = {{0, 10}, {20, 5}};
    const CInfoNode root = Tree();
    EXPECT_NE(root.Find("岩土层（2）"), nullptr);
    const CInfoNode* geo = root.Find("边坡几何数据");
    EXPECT_NE(geo->Find("坡面线（2点）"), nullptr);
    const CInfoNode* lines = geo->Find("岩土层底界线（1）");
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->children.size(), 2u);
    EXPECT_EQ(lines->children[0].text, "粘土（3点）");
    EXPECT_EQ(lines->children[1].text, "砂岩（0点）");
    EXPECT_TRUE(lines->expanded);
}

TEST_F(InfoTree, LoadsAndAnchorsCountTheWorkingMaps)
{
    CMySlide& m = doc->m_Slide;
    // A bare subscript inserts a default entry, which is enough for counting. Point loads get two
    // entries in LoadList1 and one in LoadList, so the expected 1 shows that LoadList is counted;
    // the line load has an entry in LoadList1 alone and gives 0.
    m.m_PntLoadData.LoadList1[0];
    m.m_PntLoadData.LoadList1[1];
    m.m_PntLoadData.LoadList[0];
    m.m_DistLoadData.LoadList1[0];
    m.m_AnchorData.AnchorMap1[0];
    m.m_AnchorData.AnchorMap1[1];
    const auto t = RootTexts();
    EXPECT_EQ(t[3], "点荷载（1）");
    EXPECT_EQ(t[4], "线荷载（0）");
    EXPECT_EQ(t[5], "锚杆(索)（0）");  // until the check fills the effective map
    m.m_AnchorData.AnchorMap[1];
    EXPECT_EQ(RootTexts()[5], "锚杆(索)（1）");
}

TEST_F(InfoTree, QueryStateShowsTheCriticalCircleInTrueCoordinates)
{
    CMySlide& m = doc->m_Slide;
    m.m_nState = STATE_QUERY;
    // Circle centres are stored relative to this origin, and the tree adds it back: 100 + 10.5 =
    // 110.500 and 200 + 20.25 = 220.250. The radius is a length and is not shifted.
    m.m_Convert.Origin = {100.0, 200.0};
    CScanResultInfo a, b;
    a.Fs = 1.5;
    b.Fs = 1.234;
    b.CircleCentre = {10.5, 20.25};
    b.Radius = 30.0;
    m.m_ResultData.ScanResultList = {a, b};
    // A zero-based index into ScanResultList, so 1 selects b with 1.234, not a with 1.5.
    m.m_ResultData.nMinFs = 1;
    m.m_ResultData.CheckResult = "校核Fs=1.250";
    const CInfoNode root = Tree();
    const CInfoNode* res = root.Find("计算结果");
    ASSERT_NE(res, nullptr);
    EXPECT_TRUE(res->expanded);
    ASSERT_EQ(res->children.size(), 3u);
    EXPECT_EQ(res->children[0].text, "最小稳定系数Fs=1.234");
    EXPECT_EQ(res->children[1].text, "圆心C(X=110.500,Y=220.250)");
    EXPECT_EQ(res->children[2].text, "半径R=30.000");
    const CInfoNode* check = root.Find("校核结果");
    ASSERT_NE(check, nullptr);
    ASSERT_EQ(check->children.size(), 1u);
    EXPECT_EQ(check->children[0].text, "校核Fs=1.250");

    // No critical candidate, or one past the list: no items, no failure.
    for (int n : {-2, 5}) {
        m.m_ResultData.nMinFs = n;
        EXPECT_TRUE(Tree().Find("计算结果")->children.empty());
    }
    // Outside the query state the whole result node is absent, unlike the bad index above, which
    // leaves an empty heading.
    m.m_nState = STATE_CHECKED;
    EXPECT_EQ(Tree().Find("计算结果"), nullptr);
}

TEST_F(InfoTree, BrokenLineResults)
{
    CMySlide& m = doc->m_Slide;
    m.m_nState = STATE_QUERY;
    m.m_Setting.SurfaceType = 1;
    m.m_Setting.CalPurpose = 1;
    CResultListInfo r1, r2;
    r1.dF = 5;
    r2.dF = 123.4567;
    r2.dAlf = 12.34;
    m.m_ResultData.ResultList = {r1, r2};
    // For a broken line, -1 does not suppress the result. The force comes from the last row of
    // ResultList, 123.4567 rather than 5, rounded to three decimals, and the angle 12.34 to one.
    m.m_ResultData.nMinFs = -1;
    EXPECT_EQ(Tree().Find("计算结果")->children.at(0).text, "剩余下滑力F=123.457，α=12.3°");
    // The stability target reads ScanResultList instead, so the two rows in ResultList do not
    // count here.
    m.m_Setting.CalPurpose = 0;
    EXPECT_TRUE(Tree().Find("计算结果")->children.empty());  // no candidate record
    CScanResultInfo c;
    c.Fs = 1.1;
    m.m_ResultData.ScanResultList = {c};
    EXPECT_EQ(Tree().Find("计算结果")->children.at(0).text, "稳定系数Fs=1.100");

    // A failed run keeps its default record (Fs -1) and the rows the method left: no result.
    m.m_ResultData.nMinFs = -2;
    m.m_ResultData.ScanResultList = {CScanResultInfo()};
    // Both purposes are tried because they read different lists, and ResultList still holds its
    // two rows from above.
    for (int purpose : {0, 1}) {
        m.m_Setting.CalPurpose = purpose;
        EXPECT_TRUE(Tree().Find("计算结果")->children.empty()) << purpose;
    }
}

TEST_F(InfoTree, PaneFillsAndEmptiesTheTreeControl)
{
    CInfoView pane;
    ASSERT_TRUE(pane.Create(QStringLiteral("边坡信息"), nullptr));
    pane.FillInfoTree(doc.get());
    ASSERT_EQ(pane.m_wndTree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = pane.m_wndTree.topLevelItem(0);
    EXPECT_TRUE(root->font(0).bold());
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(root->childCount(), 7);
    // The path is settings, then the seventh setting (surface type), then its search mode.
    EXPECT_EQ(root->child(0)->child(6)->child(0)->text(0).toStdString(), "指定圆心与半径");
    pane.FillInfoTree(nullptr);  // kept as it was
    EXPECT_EQ(pane.m_wndTree.topLevelItemCount(), 1);
    pane.DeleteAllItems();
    EXPECT_EQ(pane.m_wndTree.topLevelItemCount(), 0);
}

}  // namespace
