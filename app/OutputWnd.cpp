/*
 * Fills the dock pane that shows either a document's message log or, in query state with the table
 * flag on, tables of its slices and anchors. The results are first turned into plain caption and
 * cell texts, which FillResultList then puts into a list control. Result data is read and written
 * under the slide's m_ResultLock, held for short blocks that call nothing that takes it again.
 * Filling a table stores the document in m_pShownDoc; a row click goes back through that pointer,
 * sets the highlight in the result and asks for a redraw by callback.
 */
#include "app/OutputWnd.h"

#include <algorithm>
#include <mutex>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include "app/Resource.h"
#include "model/MorvastDoc.h"
#include "platform/Text.h"

namespace {

// Tab indices. They must match the order of the addTab calls in Create.
enum { PAGE_LOG = 0, PAGE_SLICES = 1, PAGE_ANCHORS = 2 };

// A caption and the function that reads the column's value. The reader is a plain function
// pointer, so the lambdas below cannot capture anything; a column that depends on the settings is
// added or left out as a whole.
struct SliceColumn {
    const char* caption;
    double (*value)(const CResultListInfo&);
};

// A zero shows as 0.000 whatever its sign (a reversed force of 0 is no negative number).
std::string Fixed(double v) { return StrFormat("%.3f", v == 0.0 ? 0.0 : v); }

}  // namespace

// Chooses the columns first and then writes one row per slice from that same list, so captions and
// cells cannot get out of step. Without results the table still has its captions.
CResultTable BuildSliceTable(const CMorvastDoc& doc)
{
    const CMySlide& slide = doc.m_Slide;
    const CSetting& set = slide.m_Setting;
    const bool circle = set.SurfaceType == CSetting::SURFACE_CIRCLE;
    // Circular and other surfaces keep their method in separate fields; the field of the current
    // surface type decides on the columns.
    const int method = circle ? set.CCalMethod : set.NCalMethod;
    const bool transfer = method == CSetting::METHOD_KT || method == CSetting::METHOD_RK;
    // The circle is tested as well because CCalMethod can hold this method while another surface
    // type is set.
    const bool bishop = circle && set.CCalMethod == CSetting::METHOD_BISHOP;
    const bool loads = !slide.m_PntLoadData.LoadList.empty() || !slide.m_DistLoadData.LoadList.empty();
    const bool anchors = !slide.m_AnchorData.AnchorMap.empty();

    std::vector<SliceColumn> cols = {
        {"重量\nW(KN)", [](const CResultListInfo& r) { return r.W; }},
        {"滑面倾角\nα(°)", [](const CResultListInfo& r) { return r.dAlf; }},
        {"滑面长\n(L(m)", [](const CResultListInfo& r) { return r.dL; }},
        {"C值\n(KPa)", [](const CResultListInfo& r) { return r.c; }},
        {"φ值\n(°)", [](const CResultListInfo& r) { return r.fi; }},
    };
    // A base of no length carries no pressure (instead of an undefined quotient).
    if (set.AnalysisMethod == CSetting::ANALYSIS_EFFECTIVE_STRESS)
        cols.push_back({"孔隙水\n压力(KPa)",
                        [](const CResultListInfo& r) { return r.dL != 0.0 ? r.U / r.dL : 0.0; }});
    if (set.Seismic != 0) {
        cols.push_back({"地震力\nQh(KN)", [](const CResultListInfo& r) { return r.Qh; }});
        cols.push_back({"地震力\nQv(KN)", [](const CResultListInfo& r) { return r.Qv; }});
    }
    if (loads) {
        cols.push_back({"外荷载\nPh(KN)", [](const CResultListInfo& r) { return r.Ph; }});
        cols.push_back({"外荷载\nPv(KN)", [](const CResultListInfo& r) { return r.Pv; }});
    }
    // These columns depend on the anchors in the input data, not on the results, so they appear
    // even when the forces are 0.
    if (anchors) {
        cols.push_back({"锚杆\n抗滑力R(KN)", [](const CResultListInfo& r) { return r.AnchorFr; }});
        // The sign is turned for display: a stored -12.5 shows as 12.500. A stored 0 becomes -0.0
        // here, which Fixed prints as 0.000.
        cols.push_back({"锚杆\n下滑力T(KN)", [](const CResultListInfo& r) { return -r.AnchorFt; }});
    }
    cols.push_back({"抗滑力\ndR(KN)", [](const CResultListInfo& r) { return r.dR; }});
    cols.push_back({"下滑力\ndT(KN)", [](const CResultListInfo& r) { return r.dT; }});
    if (transfer)
        cols.push_back({"传递\n系数ψ", [](const CResultListInfo& r) { return r.psi; }});
    if (bishop)
        cols.push_back({"系数\nmθ", [](const CResultListInfo& r) { return r.Msita; }});
    // Bishop changes the caption only; the value is r.R in both cases.
    cols.push_back({bishop ? "累计抗滑力\nR/mθ(KN)" : "累计抗滑力\nR(KN)",
                    [](const CResultListInfo& r) { return r.R; }});
    cols.push_back({"累计下滑力\nT(KN)", [](const CResultListInfo& r) { return r.T; }});
    cols.push_back({"本块稳定\n系数F", [](const CResultListInfo& r) { return r.dFs; }});
    if (transfer)
        cols.push_back({"剩余下滑力\nF(KN)", [](const CResultListInfo& r) { return r.dF; }});

    CResultTable table;
    table.captions.push_back("滑块\n编号");
    for (const SliceColumn& c : cols)
        table.captions.push_back(c.caption);

    std::vector<CResultListInfo> rows;
    {
        // The rows are copied under the lock and formatted after its release, so another thread
        // does not wait for the text work.
        std::lock_guard<std::mutex> lock(slide.m_ResultLock);
        rows = slide.m_ResultData.ResultList;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> cells;
        // The number is the position in the list counted from 1, not SliceNum; OnResultRowClick
        // maps the row back to its SliceNum.
        cells.push_back(StrFormat("%d", static_cast<int>(i + 1)));
        for (const SliceColumn& c : cols)
            cells.push_back(Fixed(c.value(rows[i])));
        table.rows.push_back(std::move(cells));
    }
    return table;
}

// Has a fixed set of columns, unlike the slice table. The first cell is anchor_id + 1 and not the
// row position, so a list that begins with anchor_id 4 begins with number 5.
CResultTable BuildAnchorTable(const CMorvastDoc& doc)
{
    CResultTable table;
    table.captions = {"编号",
                      "有效锚固\n长度(m)",
                      "锚固段\n抗拔力(KN)",
                      "材料\n抗拉力(KN)",
                      "计算\n采用值(KN)",
                      "与滑面\n夹角(°)",
                      "法向力\n(KN)",
                      "切向力\n(KN)",
                      "水平\n间距(m)",
                      "滑面处\n抗滑力(KN)",
                      "滑面处\n下滑力(KN)"};
    std::vector<CAnchorResultInfo> rows;
    {
        std::lock_guard<std::mutex> lock(doc.m_Slide.m_ResultLock);
        rows = doc.m_Slide.m_ResultData.AnchorResultList;
    }
    for (const CAnchorResultInfo& a : rows) {
        // The cells follow the order of the captions above, and a change to one list needs the
        // same change in the other. AnchorFt has its sign turned, as in the slice table.
        table.rows.push_back({StrFormat("%d", a.anchor_id + 1), Fixed(a.EffectiveBondLength),
                              Fixed(a.BondCapacity), Fixed(a.TensileCapacity), Fixed(a.AnchorF),
                              Fixed(a.BetweenAngle), Fixed(a.NormalForce), Fixed(a.TangentForce),
                              Fixed(a.PlaneSpace), Fixed(a.AnchorFr), Fixed(-a.AnchorFt)});
    }
    return table;
}

// ---------------------------------------------------------------------------------------

// Fills a result table: the list's columns, header, row height and rows.
static void FillResultList(CListCtrlMLine& list, const CResultTable& table)
{
    list.DeleteAllItems();
    // The old columns go too, because the next table may have a different set. Column 0 is removed
    // until none is left, as the rest move up each time.
    while (list.GetColumnCount() > 0)
        list.DeleteColumn(0);
    list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    for (std::size_t c = 0; c < table.captions.size(); ++c)
        list.InsertColumn(static_cast<int>(c), table.captions[c], LVCFMT_CENTER, c == 0 ? 40 : 70);
    list.SetHeaderHeight(1.8);
    list.SetRowHeight(20);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& cells = table.rows[r];
        const int row = list.InsertItem(static_cast<int>(r), cells.empty() ? std::string() : cells[0]);
        // Column 0 was set by InsertItem. The second bound drops cells that have no caption.
        for (std::size_t c = 1; c < cells.size() && c < table.captions.size(); ++c)
            list.SetItemText(row, static_cast<int>(c), cells[c]);
        for (int c = 0; c < list.GetColumnCount(); ++c)
            if (QTableWidgetItem* it = list.item(row, c))
                it->setTextAlignment(Qt::AlignCenter);
    }
    list.AutoSizeColumns();
}

// ---------------------------------------------------------------------------------------

COutputWnd::COutputWnd() = default;

// Sets up the pages, the click connections and the start state, in which the log is the one
// visible page. The control ids matter later: OnResultRowClick tells the two lists apart by them.
bool COutputWnd::Create(const QString& title, QWidget* parent)
{
    setParent(parent);
    setWindowTitle(title);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    // The tab widget and the lists are members that also become Qt children. Members are destroyed
    // in reverse order of declaration, so the lists detach before m_tabs goes, and m_tabs before
    // the dock deletes its children. Declaring m_tabs after the lists would make it delete members
    // that it does not own.
    m_tabs.setParent(this);
    m_tabs.setTabPosition(QTabWidget::South);
    m_tabs.setDocumentMode(true);
    m_tabs.setTabsClosable(false);
    m_listLog.setParent(&m_tabs);
    m_listLog.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_listLog.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_listLog.setObjectName(QStringLiteral("OutputLog"));
    m_tabs.addTab(&m_listLog, QStringLiteral("输出"));
    m_tabs.addTab(&m_listSlices, QStringLiteral("条块信息"));
    m_tabs.addTab(&m_listAnchors, QStringLiteral("锚杆信息"));
    setWidget(&m_tabs);
    m_listSlices.SetDlgCtrlID(IDC_OUTPUT_SLICES);
    m_listAnchors.SetDlgCtrlID(IDC_OUTPUT_ANCHORS);
    auto rowClick = [this](int ctrlId, int row) {
        OnResultRowClick(static_cast<unsigned>(ctrlId), row);
    };
    connect(&m_listSlices, &CListCtrlMLine::resultRowClick, this, rowClick);
    connect(&m_listAnchors, &CListCtrlMLine::resultRowClick, this, rowClick);
    UpdateOutputFonts();
    ShowTab(PAGE_SLICES, false);
    ShowTab(PAGE_ANCHORS, false);
    resize(200, 200);
    return true;
}

bool COutputWnd::IsTabShown(int page) const { return m_tabs.isTabVisible(page); }

// Shows or hides a page and, if the current page is hidden afterwards, moves to the first visible
// one. Callers show the page they want before hiding others, so there is one to move to. A current
// page that is still visible is kept.
void COutputWnd::ShowTab(int page, bool show)
{
    m_tabs.setTabVisible(page, show);
    if (!m_tabs.isTabVisible(m_tabs.currentIndex()))
        for (int i = 0; i < m_tabs.count(); ++i)
            if (m_tabs.isTabVisible(i)) {
                m_tabs.setCurrentIndex(i);
                break;
            }
}

void COutputWnd::FillOutput(CMorvastDoc* doc)
{
    if (!doc)
        return;
    bool tables = false;
    {
        // State and flag are read together. The block must end before the tables are built,
        // because BuildSliceTable and BuildAnchorTable lock the same std::mutex and would
        // deadlock.
        std::lock_guard<std::mutex> lock(doc->m_Slide.m_ResultLock);
        tables = doc->m_Slide.m_nState == STATE_QUERY && doc->m_Slide.m_ResultData.ShowTable;
    }
    if (tables) {
        FillSliceTable(doc);
        FillAnchorTable(doc);
        // If the log was open, hiding it moves the pane to the slice page. A user on the anchor
        // page stays there while the document has anchors.
        ShowTab(PAGE_SLICES, true);
        ShowTab(PAGE_LOG, false);
        ShowTab(PAGE_ANCHORS, !doc->m_Slide.m_AnchorData.AnchorMap.empty());
        return;
    }
    const std::vector<std::string> lines = doc->m_Slide.CopyMessages();
    // Painting is off while the lines go in, so a long log is not redrawn line by line.
    m_listLog.setUpdatesEnabled(false);
    m_listLog.clear();
    for (const std::string& line : lines)
        m_listLog.addItem(QString::fromStdString(line));
    m_listLog.setUpdatesEnabled(true);
    m_listLog.scrollToBottom();
    // Again once the list has laid itself out.
    QMetaObject::invokeMethod(
        &m_listLog, [this] { m_listLog.scrollToBottom(); }, Qt::QueuedConnection);
    ShowTab(PAGE_LOG, true);
    ShowTab(PAGE_SLICES, false);
    ShowTab(PAGE_ANCHORS, false);
}

// Replaces the log with a greeting and hides the tables. m_pShownDoc is left as it is.
void COutputWnd::ShowWelcome()
{
    m_listLog.clear();
    m_listLog.addItem(QStringLiteral(">>欢迎使用边坡计算软件Veltrin，请点击“新建”开始使用"));
    ShowTab(PAGE_LOG, true);
    ShowTab(PAGE_SLICES, false);
    ShowTab(PAGE_ANCHORS, false);
}

void COutputWnd::FillSliceTable(CMorvastDoc* doc)
{
    if (!doc)
        return;
    // Makes this document the target of row clicks. The pane does not own it, so OnDocumentClosed
    // has to clear the pointer before the document goes.
    m_pShownDoc = doc;
    FillResultList(m_listSlices, BuildSliceTable(*doc));
}

void COutputWnd::FillAnchorTable(CMorvastDoc* doc)
{
    if (!doc)
        return;
    m_pShownDoc = doc;
    FillResultList(m_listAnchors, BuildAnchorTable(*doc));
}

void COutputWnd::UpdateOutputFonts()
{
    const QFont font = QApplication::font();
    m_listLog.setFont(font);
    m_listSlices.setFont(font);
    m_listAnchors.setFont(font);
}

void COutputWnd::OnDocumentClosed(const CMorvastDoc* doc)
{
    // The addresses are compared and not followed; closing some other document leaves the target
    // alone.
    if (doc && doc == m_pShownDoc)
        m_pShownDoc = nullptr;
}

// Turns a clicked row into a highlighted slice or anchor. Without m_fnIsOpen the stored document
// is taken to be open.
void COutputWnd::OnResultRowClick(unsigned listId, int row)
{
    CMorvastDoc* doc = m_pShownDoc;
    if (!doc || (m_fnIsOpen && !m_fnIsOpen(doc)))
        return;
    CResultData& res = doc->m_Slide.m_ResultData;
    {
        std::lock_guard<std::mutex> lock(doc->m_Slide.m_ResultLock);
        if (listId == IDC_OUTPUT_SLICES) {
            // The row is checked against the list as it is now, since the result may have changed
            // after the table was filled. Row 7 in a list of 5 gives -1.
            const bool ok = row >= 0 && row < static_cast<int>(res.ResultList.size());
            res.HiSlice = ok ? res.ResultList[static_cast<std::size_t>(row)].SliceNum : -1;
            // Choosing a slice clears the anchor, and the branch below does the reverse, so one
            // highlight is set at a time.
            res.HiAnchor = -1;
        } else if (listId == IDC_OUTPUT_ANCHORS) {
            const bool ok = row >= 0 && row < static_cast<int>(res.AnchorResultList.size());
            res.HiAnchor = ok ? res.AnchorResultList[static_cast<std::size_t>(row)].anchor_id : -1;
            res.HiSlice = -1;
        } else {
            // An unknown list changes nothing and asks for no redraw.
            return;
        }
    }
    // The lock is released by now, so the callback may take m_ResultLock itself.
    if (m_fnInvalidate)
        m_fnInvalidate(doc);
}
