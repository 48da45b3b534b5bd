/*
 * Checks the result tables built from a document, then the pane that shows them. The first fixture
 * gives each test a fresh document with known settings, and the tests change those settings or add
 * results before calling the table builders. The derived fixture adds a live pane and replaces its
 * two callbacks, so a test can pretend the document has closed and can count redraw requests. The
 * pane tests fill the document first and then call FillOutput, because the row clicks work on the
 * document last shown.
 */
#include <gtest/gtest.h>

#include <QScrollBar>

#include "GridDlgTest.h"
#include "TestApp.h"
#include "app/OutputWnd.h"
#include "app/Resource.h"
#include "model/MorvastDoc.h"

namespace {

// Flattens captions into one string that a failed comparison prints readably. Line breaks become
// spaces, so "a\nb" followed by "c" gives "a b|c".
std::string Join(const std::vector<std::string>& v)
{
    std::string out;
    for (const std::string& s : v) {
        std::string one = s;
        for (char& c : one)
            if (c == '\n')
                c = ' ';
        out += (out.empty() ? "" : "|") + one;
    }
    return out;
}

class Output : public ::testing::Test
{
protected:
    // Runs before the members of a derived fixture are built. Qt needs its application object
    // before the first widget, and SetUp would come too late for the pane member of OutputPane.
    Output() { TestApp(); }
    void SetUp() override
    {
        TestApp();
        ResetRegistry();
        doc = std::make_unique<CMorvastDoc>();
        CSetting& s = doc->m_Slide.m_Setting;
        s.SurfaceType = 0;
        s.CCalMethod = 0;
        // Has no effect while SurfaceType is 0: the first test still gets no transfer coefficient
        // column until CCalMethod asks for one.
        s.NCalMethod = 3;
        s.AnalysisMethod = 0;
        s.Seismic = 0;
    }
    std::unique_ptr<CMorvastDoc> doc;
};

TEST_F(Output, SliceColumnsFollowTheSettingsAndTheModel)
{
    CMySlide& m = doc->m_Slide;
    // These six columns lead the table under every method tested here; optional columns follow
    // them, then the method's own.
    const std::string base = "滑块 编号|重量 W(KN)|滑面倾角 α(°)|滑面长 (L(m)|C值 (KPa)|φ值 (°)";
    EXPECT_EQ(Join(BuildSliceTable(*doc).captions),
              base + "|抗滑力 dR(KN)|下滑力 dT(KN)|累计抗滑力 R(KN)|累计下滑力 T(KN)|本块稳定 系数F");

    m.m_Setting.CCalMethod = 1;  // Bishop
    EXPECT_EQ(
        Join(BuildSliceTable(*doc).captions),
        base +
            "|抗滑力 dR(KN)|下滑力 dT(KN)|系数 mθ|累计抗滑力 R/mθ(KN)|累计下滑力 T(KN)|本块稳定 系数F");

    m.m_Setting.CCalMethod = 2;  // transfer coefficients
    EXPECT_EQ(Join(BuildSliceTable(*doc).captions),
              base + "|抗滑力 dR(KN)|下滑力 dT(KN)|传递 系数ψ|累计抗滑力 R(KN)|累计下滑力 "
                     "T(KN)|本块稳定 系数F|剩余下滑力 F(KN)");

    // A broken line reads its own method, even with a Bishop circle method set.
    m.m_Setting.SurfaceType = 1;
    m.m_Setting.CCalMethod = 1;
    m.m_Setting.NCalMethod = 3;
    m.m_Setting.AnalysisMethod = 1;
    m.m_Setting.Seismic = 15;
    // Indexing the map inserts a default entry, and one entry is enough to bring in the two load
    // columns. The next line does the same for the anchor columns.
    m.m_DistLoadData.LoadList[0];
    m.m_AnchorData.AnchorMap[0];
    EXPECT_EQ(Join(BuildSliceTable(*doc).captions),
              base + "|孔隙水 压力(KPa)|地震力 Qh(KN)|地震力 Qv(KN)|外荷载 Ph(KN)|外荷载 Pv(KN)|锚杆 "
                     "抗滑力R(KN)|锚杆 下滑力T(KN)"
                     "|抗滑力 dR(KN)|下滑力 dT(KN)|传递 系数ψ|累计抗滑力 R(KN)|累计下滑力 "
                     "T(KN)|本块稳定 系数F|剩余下滑力 F(KN)");
}

TEST_F(Output, SliceRowsNumberThePositionAndFormatThreeDecimals)
{
    CMySlide& m = doc->m_Slide;
    // Adds the pore pressure column at index 6, right after the six fixed ones. With no seismic or
    // load columns between, the anchor columns land at 7 and 8.
    m.m_Setting.AnalysisMethod = 1;
    m.m_AnchorData.AnchorMap[0];
    CResultListInfo r;
    r.SliceNum = 7;
    r.W = 12.3456;
    r.U = 10.0;
    r.dL = 4.0;
    r.AnchorFt = -2.5;
    r.AnchorFr = 1.0;
    CResultListInfo zero;
    // U / dL would be 3 / 0 here, so the builder has to test the length before dividing.
    zero.dL = 0.0;
    zero.U = 3.0;
    m.m_ResultData.ResultList = {r, zero};
    const CResultTable t = BuildSliceTable(*doc);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0][0], "1");  // position, not the slice number
    EXPECT_EQ(t.rows[1][0], "2");
    EXPECT_EQ(t.rows[0][1], "12.346");
    EXPECT_EQ(t.rows[0][6], "2.500");  // pore pressure U / dL
    EXPECT_EQ(t.rows[1][6], "0.000");  // no base length: no pressure
    EXPECT_EQ(t.rows[0][7], "1.000");
    EXPECT_EQ(t.rows[0][8], "2.500");  // anchor force along the surface, sign reversed
    EXPECT_EQ(t.rows[1][8], "0.000");  // a reversed zero is no negative number
    // Optional columns must be added to captions and rows under the same conditions, or the cells
    // would slide under the wrong headings.
    for (const auto& row : t.rows)
        EXPECT_EQ(row.size(), t.captions.size());
}

TEST_F(Output, AnchorTableHasElevenColumns)
{
    CAnchorResultInfo a;
    a.anchor_id = 4;
    a.EffectiveBondLength = 6.5;
    a.AnchorFt = 12.0;
    a.AnchorFr = -3.0;
    doc->m_Slide.m_ResultData.AnchorResultList = {a};
    const CResultTable t = BuildAnchorTable(*doc);
    ASSERT_EQ(t.captions.size(), 11u);
    EXPECT_EQ(t.captions[0], "编号");
    ASSERT_EQ(t.rows.size(), 1u);
    // The shown number is anchor_id + 1, so 4 reads as 5.
    EXPECT_EQ(t.rows[0][0], "5");
    EXPECT_EQ(t.rows[0][1], "6.500");
    EXPECT_EQ(t.rows[0][9], "-3.000");
    EXPECT_EQ(t.rows[0][10], "-12.000");
    // Plain negation of 0.0 gives minus zero, which would print as "-0.000".
    doc->m_Slide.m_ResultData.AnchorResultList[0].AnchorFt = 0.0;
    EXPECT_EQ(BuildAnchorTable(*doc).rows[0][10], "0.000");
}

class OutputPane : public Output
{
protected:
    void SetUp() override
    {
        Output::SetUp();
        ASSERT_TRUE(pane.Create(QStringLiteral("输出窗口"), nullptr));
        // Clearing the open flag makes the document count as closed while the object stays alive,
        // so the test can still read its fields.
        pane.m_fnIsOpen = [this](const CMorvastDoc* d) { return open && d == doc.get(); };
        pane.m_fnInvalidate = [this](CMorvastDoc*) { ++invalidated; };
    }
    // Sets both conditions the tables depend on. The slice numbers 5, 7 and 9 differ from the row
    // indexes 0 to 2, so mixing them up makes a test fail.
    void Query(bool tables)
    {
        doc->m_Slide.m_nState = STATE_QUERY;
        doc->m_Slide.m_ResultData.ShowTable = tables;
        CResultListInfo a, b, c;
        a.SliceNum = 5;
        b.SliceNum = 7;
        c.SliceNum = 9;
        doc->m_Slide.m_ResultData.ResultList = {a, b, c};
    }
    // The document belongs to the base fixture, so the pane is destroyed before it.
    COutputWnd pane;
    bool open = true;
    int invalidated = 0;
};

// Tab 0 is the log, tab 1 the slices and tab 2 the anchors; the log and the tables replace each
// other.
TEST_F(OutputPane, TablesOrLogByStateAndFlag)
{
    Query(true);
    pane.FillOutput(doc.get());
    EXPECT_FALSE(pane.IsTabShown(0));
    EXPECT_TRUE(pane.IsTabShown(1));
    EXPECT_FALSE(pane.IsTabShown(2));  // no anchors in the analysed range
    EXPECT_EQ(pane.m_listSlices.rowCount(), 3);
    EXPECT_EQ(pane.m_listSlices.HeaderCtrl().m_dHeightRatio, 1.8);
    EXPECT_EQ(pane.m_listSlices.columnWidth(0), 40);
    for (int c = 0; c < pane.m_listSlices.columnCount(); ++c) {
        EXPECT_GE(pane.m_listSlices.columnWidth(c), 10);
        EXPECT_LE(pane.m_listSlices.columnWidth(c), 140);
    }
    EXPECT_EQ(pane.ShownDoc(), doc.get());

    // An anchor in the model is enough to show the tab, even though no anchor result has been
    // added.
    doc->m_Slide.m_AnchorData.AnchorMap[0];
    pane.FillOutput(doc.get());
    EXPECT_TRUE(pane.IsTabShown(1));
    EXPECT_TRUE(pane.IsTabShown(2));

    // Checked state or tables off: the whole log, scrolled to its end.
    doc->m_Slide.m_vecMessage.clear();
    // Far more lines than a pane 150 pixels high can show, so the scroll check below has a real
    // range to test.
    for (int i = 0; i < 200; ++i)
        doc->m_Slide.AppendMessage(">>行" + std::to_string(i));
    // The state stays STATE_QUERY, so the flag alone switches back to the log.
    doc->m_Slide.m_ResultData.ShowTable = false;
    pane.resize(300, 150);
    pane.show();
    pane.FillOutput(doc.get());
    EXPECT_TRUE(pane.IsTabShown(0));
    EXPECT_FALSE(pane.IsTabShown(1));
    EXPECT_FALSE(pane.IsTabShown(2));
    ASSERT_EQ(pane.m_listLog.count(), 200);
    EXPECT_EQ(pane.m_listLog.item(199)->text().toStdString(), ">>行199");
    // Lets pending layout and scroll events run before the scroll bar is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.m_listLog.verticalScrollBar()->value(),
              pane.m_listLog.verticalScrollBar()->maximum());

    pane.ShowWelcome();
    ASSERT_EQ(pane.m_listLog.count(), 1);
    EXPECT_EQ(pane.m_listLog.item(0)->text().toStdString(),
              ">>欢迎使用边坡计算软件Veltrin，请点击“新建”开始使用");
    EXPECT_FALSE(pane.IsTabShown(1));
}

// Every caption of both tables shows whole, the widest slice table included.
TEST_F(OutputPane, EveryCaptionFitsItsColumn)
{
    Query(true);
    CMySlide& m = doc->m_Slide;
    m.m_Setting.SurfaceType = 1;
    m.m_Setting.NCalMethod = 3;
    m.m_Setting.AnalysisMethod = 1;
    m.m_Setting.Seismic = 15;
    m.m_DistLoadData.LoadList[0];
    m.m_AnchorData.AnchorMap[0];
    m.m_ResultData.AnchorResultList = {CAnchorResultInfo()};
    pane.FillOutput(doc.get());
    // Six fixed columns, seven optional ones (pore pressure, two seismic, two load, two anchor)
    // and seven for the transfer coefficient method.
    ASSERT_EQ(pane.m_listSlices.GetColumnCount(), 20);
    EXPECT_EQ(griddlgtest::ColumnsWithClippedCaptions(pane.m_listSlices), std::vector<int>{});
    EXPECT_EQ(griddlgtest::ColumnsWithClippedCaptions(pane.m_listAnchors), std::vector<int>{});
    for (int c = 0; c < pane.m_listSlices.columnCount(); ++c)
        EXPECT_LE(pane.m_listSlices.columnWidth(c), 140);
}

TEST_F(OutputPane, RowClicksHighlightTheRowsSliceOrAnchor)
{
    Query(true);
    CAnchorResultInfo a;
    a.anchor_id = 3;
    doc->m_Slide.m_ResultData.AnchorResultList = {a};
    pane.FillOutput(doc.get());
    CResultData& res = doc->m_Slide.m_ResultData;

    // Set beforehand to show that choosing a slice clears the anchor highlight.
    res.HiAnchor = 2;
    pane.OnResultRowClick(IDC_OUTPUT_SLICES, 2);
    EXPECT_EQ(res.HiSlice, 9);  // the slice number that row carries
    EXPECT_EQ(res.HiAnchor, -1);
    EXPECT_EQ(invalidated, 1);

    pane.OnResultRowClick(IDC_OUTPUT_ANCHORS, 0);
    // The highlight takes the raw anchor_id, not the number one higher that the table displays.
    EXPECT_EQ(res.HiAnchor, 3);
    EXPECT_EQ(res.HiSlice, -1);

    pane.OnResultRowClick(IDC_OUTPUT_SLICES, -1);  // no selection
    EXPECT_EQ(res.HiSlice, -1);
    EXPECT_EQ(res.HiAnchor, -1);
    pane.OnResultRowClick(IDC_OUTPUT_SLICES, 3);  // past the rows
    EXPECT_EQ(res.HiSlice, -1);

    // Selecting a row in the table reports it.
    pane.m_listSlices.selectRow(1);
    EXPECT_EQ(pane.m_listSlices.GetFirstSelectedItem(), 1);

    // Once the document is gone nothing is touched.
    open = false;
    // Row 0 is valid and would set HiSlice to 5, so an unchanged highlight and counter show that
    // the open check stopped the click.
    const int before = invalidated;
    pane.OnResultRowClick(IDC_OUTPUT_SLICES, 0);
    EXPECT_EQ(res.HiSlice, -1);
    EXPECT_EQ(invalidated, before);
    // The pane must drop its pointer here, so that it does not outlive the document it refers to.
    pane.OnDocumentClosed(doc.get());
    EXPECT_EQ(pane.ShownDoc(), nullptr);
}

}  // namespace
