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

enum { PAGE_LOG = 0, PAGE_SLICES = 1, PAGE_ANCHORS = 2 };

struct SliceColumn {
    const char* caption;
    double (*value)(const CResultListInfo&);
};

std::string Fixed(double v) { return StrFormat("%.3f", v); }

} // namespace

CResultTable BuildSliceTable(const CMorvastDoc& doc)
{
    const CMySlide& slide = doc.m_Slide;
    const CSetting& set = slide.m_Setting;
    const bool circle = set.SurfaceType == CSetting::SURFACE_CIRCLE;
    const int method = circle ? set.CCalMethod : set.NCalMethod;
    const bool transfer = method == CSetting::METHOD_KT || method == CSetting::METHOD_RK;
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
        cols.push_back({"孔隙水\n压力(KPa)", [](const CResultListInfo& r) { return r.dL != 0.0 ? r.U / r.dL : 0.0; }});
    if (set.Seismic != 0) {
        cols.push_back({"地震力\nQh(KN)", [](const CResultListInfo& r) { return r.Qh; }});
        cols.push_back({"地震力\nQv(KN)", [](const CResultListInfo& r) { return r.Qv; }});
    }
    if (loads) {
        cols.push_back({"外荷载\nPh(KN)", [](const CResultListInfo& r) { return r.Ph; }});
        cols.push_back({"外荷载\nPv(KN)", [](const CResultListInfo& r) { return r.Pv; }});
    }
    if (anchors) {
        cols.push_back({"锚杆\n抗滑力R(KN)", [](const CResultListInfo& r) { return r.AnchorFr; }});
        cols.push_back({"锚杆\n下滑力T(KN)", [](const CResultListInfo& r) { return -r.AnchorFt; }});
    }
    cols.push_back({"抗滑力\ndR(KN)", [](const CResultListInfo& r) { return r.dR; }});
    cols.push_back({"下滑力\ndT(KN)", [](const CResultListInfo& r) { return r.dT; }});
    if (transfer) cols.push_back({"传递\n系数ψ", [](const CResultListInfo& r) { return r.psi; }});
    if (bishop) cols.push_back({"系数\nmθ", [](const CResultListInfo& r) { return r.Msita; }});
    cols.push_back({bishop ? "累计抗滑力\nR/mθ(KN)" : "累计抗滑力\nR(KN)", [](const CResultListInfo& r) { return r.R; }});
    cols.push_back({"累计下滑力\nT(KN)", [](const CResultListInfo& r) { return r.T; }});
    cols.push_back({"本块稳定\n系数F", [](const CResultListInfo& r) { return r.dFs; }});
    if (transfer) cols.push_back({"剩余下滑力\nF(KN)", [](const CResultListInfo& r) { return r.dF; }});

    CResultTable table;
    table.captions.push_back("滑块\n编号");
    for (const SliceColumn& c : cols) table.captions.push_back(c.caption);

    std::vector<CResultListInfo> rows;
    {
        std::lock_guard<std::mutex> lock(slide.m_ResultLock);
        rows = slide.m_ResultData.ResultList;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> cells;
        cells.push_back(StrFormat("%d", static_cast<int>(i + 1)));
        for (const SliceColumn& c : cols) cells.push_back(Fixed(c.value(rows[i])));
        table.rows.push_back(std::move(cells));
    }
    return table;
}

CResultTable BuildAnchorTable(const CMorvastDoc& doc)
{
    CResultTable table;
    table.captions = {"编号", "有效锚固\n长度(m)", "锚固段\n抗拔力(KN)", "材料\n抗拉力(KN)", "计算\n采用值(KN)",
                      "与滑面\n夹角(°)", "法向力\n(KN)", "切向力\n(KN)", "水平\n间距(m)", "滑面处\n抗滑力(KN)",
                      "滑面处\n下滑力(KN)"};
    std::vector<CAnchorResultInfo> rows;
    {
        std::lock_guard<std::mutex> lock(doc.m_Slide.m_ResultLock);
        rows = doc.m_Slide.m_ResultData.AnchorResultList;
    }
    for (const CAnchorResultInfo& a : rows) {
        table.rows.push_back({StrFormat("%d", a.anchor_id + 1), Fixed(a.EffectiveBondLength), Fixed(a.BondCapacity),
                              Fixed(a.TensileCapacity), Fixed(a.AnchorF), Fixed(a.BetweenAngle), Fixed(a.NormalForce),
                              Fixed(a.TangentForce), Fixed(a.PlaneSpace), Fixed(a.AnchorFr), Fixed(-a.AnchorFt)});
    }
    return table;
}

// ---------------------------------------------------------------------------------------

CPaneResultList::CPaneResultList(QWidget* parent) : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setMinimumSectionSize(20);
    setShowGrid(true);
    setAlternatingRowColors(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(210, 234, 244));
    pal.setColor(QPalette::AlternateBase, QApplication::palette().color(QPalette::Base));
    setPalette(pal);
    horizontalHeader()->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignTop);
    SetHeaderHeight(2.0);
}

void CPaneResultList::SetHeaderHeight(double ratio)
{
    m_dHeightRatio = ratio;
    const int standard = fontMetrics().height() + 6;
    horizontalHeader()->setFixedHeight(static_cast<int>(standard * ratio));
}

void CPaneResultList::AutoSizeColumns()
{
    setUpdatesEnabled(false);
    for (int c = 0; c < columnCount(); ++c) {
        const int w0 = columnWidth(c);
        resizeColumnToContents(c);
        const int w1 = columnWidth(c);
        setColumnWidth(c, std::clamp(std::max(w0, w1), 10, 140));
    }
    setUpdatesEnabled(true);
    viewport()->update();
}

void CPaneResultList::Fill(const CResultTable& table)
{
    clear();
    setRowCount(0);
    setColumnCount(static_cast<int>(table.captions.size()));
    QStringList captions;
    for (const std::string& c : table.captions) captions << QString::fromStdString(c);
    setHorizontalHeaderLabels(captions);
    for (int c = 0; c < columnCount(); ++c) setColumnWidth(c, c == 0 ? 40 : 70);
    SetHeaderHeight(1.8);
    setRowCount(static_cast<int>(table.rows.size()));
    for (int r = 0; r < rowCount(); ++r) {
        const auto& cells = table.rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < columnCount() && c < static_cast<int>(cells.size()); ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(cells[static_cast<std::size_t>(c)]));
            item->setTextAlignment(Qt::AlignCenter);
            setItem(r, c, item);
        }
        setRowHeight(r, 20);
    }
    AutoSizeColumns();
}

int CPaneResultList::FirstSelectedRow() const
{
    int first = -1;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        if (first < 0 || i.row() < first) first = i.row();
    return first;
}

void CPaneResultList::mousePressEvent(QMouseEvent* event)
{
    // A click beside the rows removes the selection.
    if (!indexAt(event->position().toPoint()).isValid()) clearSelection();
    QTableWidget::mousePressEvent(event);
}

void CPaneResultList::mouseReleaseEvent(QMouseEvent* event)
{
    QTableWidget::mouseReleaseEvent(event);
    emit resultRowClick(FirstSelectedRow());
}

// ---------------------------------------------------------------------------------------

COutputWnd::COutputWnd() = default;

bool COutputWnd::Create(const QString& title, QWidget* parent)
{
    setParent(parent);
    setWindowTitle(title);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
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
    connect(&m_listSlices, &CPaneResultList::resultRowClick, this,
            [this](int row) { OnResultRowClick(IDC_OUTPUT_SLICES, row); });
    connect(&m_listAnchors, &CPaneResultList::resultRowClick, this,
            [this](int row) { OnResultRowClick(IDC_OUTPUT_ANCHORS, row); });
    UpdateOutputFonts();
    ShowTab(PAGE_SLICES, false);
    ShowTab(PAGE_ANCHORS, false);
    resize(200, 200);
    return true;
}

bool COutputWnd::IsTabShown(int page) const { return m_tabs.isTabVisible(page); }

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
    if (!doc) return;
    bool tables = false;
    {
        std::lock_guard<std::mutex> lock(doc->m_Slide.m_ResultLock);
        tables = doc->m_Slide.m_nState == STATE_QUERY && doc->m_Slide.m_ResultData.ShowTable;
    }
    if (tables) {
        FillSliceTable(doc);
        FillAnchorTable(doc);
        ShowTab(PAGE_SLICES, true);
        ShowTab(PAGE_LOG, false);
        ShowTab(PAGE_ANCHORS, !doc->m_Slide.m_AnchorData.AnchorMap.empty());
        return;
    }
    const std::vector<std::string> lines = doc->m_Slide.CopyMessages();
    m_listLog.setUpdatesEnabled(false);
    m_listLog.clear();
    for (const std::string& line : lines) m_listLog.addItem(QString::fromStdString(line));
    m_listLog.setUpdatesEnabled(true);
    m_listLog.scrollToBottom();
    ShowTab(PAGE_LOG, true);
    ShowTab(PAGE_SLICES, false);
    ShowTab(PAGE_ANCHORS, false);
}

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
    if (!doc) return;
    m_pShownDoc = doc;
    m_listSlices.Fill(BuildSliceTable(*doc));
}

void COutputWnd::FillAnchorTable(CMorvastDoc* doc)
{
    if (!doc) return;
    m_pShownDoc = doc;
    m_listAnchors.Fill(BuildAnchorTable(*doc));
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
    if (doc && doc == m_pShownDoc) m_pShownDoc = nullptr;
}

void COutputWnd::OnResultRowClick(unsigned listId, int row)
{
    CMorvastDoc* doc = m_pShownDoc;
    if (!doc || (m_fnIsOpen && !m_fnIsOpen(doc))) return;
    CResultData& res = doc->m_Slide.m_ResultData;
    {
        std::lock_guard<std::mutex> lock(doc->m_Slide.m_ResultLock);
        if (listId == IDC_OUTPUT_SLICES) {
            const bool ok = row >= 0 && row < static_cast<int>(res.ResultList.size());
            res.HiSlice = ok ? res.ResultList[static_cast<std::size_t>(row)].SliceNum : -1;
            res.HiAnchor = -1;
        } else if (listId == IDC_OUTPUT_ANCHORS) {
            const bool ok = row >= 0 && row < static_cast<int>(res.AnchorResultList.size());
            res.HiAnchor = ok ? res.AnchorResultList[static_cast<std::size_t>(row)].anchor_id : -1;
            res.HiSlice = -1;
        } else {
            return;
        }
    }
    if (m_fnInvalidate) m_fnInvalidate(doc);
}
