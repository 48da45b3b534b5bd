/*
 * Summarises a project document as a tree of plain CInfoNode values and shows that tree in a dock
 * pane. BuildInfoTree only reads the document and needs no widget; FillInfoTree clears the control
 * and refills it from those nodes through the recursive AddNode. Create has to run before the
 * first fill, because it also builds the icon list that AddNode takes its images from. Result
 * lines appear only in the query state and are read under the document's result lock.
 */
#include "app/InfoView.h"

#include <algorithm>
#include <mutex>

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/MorvastApp.h"
#include "app/Resource.h"
#include "model/MorvastDoc.h"
#include "platform/Prompts.h"
#include "platform/Text.h"

namespace {

// Images of the tree (positions in the image list).
enum {
    // These values index both the list filled by OnChangeVisualStyle and the colour table in
    // TreeIcon. Position 2 gets an icon but has no name here. A new last image needs a new colour,
    // a larger limit in TreeIcon and a new end for the filling loop.
    IMG_ROOT = 0,
    IMG_SETTINGS = 1,
    IMG_SOILS = 3,
    IMG_GEOMETRY = 4,
    IMG_GROUND = 5,
    IMG_LAYERS = 6,
    IMG_WATER = 7,
    IMG_PNTLOAD = 8,
    IMG_DISTLOAD = 9,
    IMG_ANCHOR = 10,
    IMG_SURFACE = 11,
    IMG_RESULT = 12,
};

// The reference points into parent.children, and the next Add to the same parent may move those
// elements. Finish with a node before adding its sibling, as BuildInfoTree does.
CInfoNode& Add(CInfoNode& parent, std::string text, int image)
{
    CInfoNode node;
    node.text = std::move(text);
    node.image = image;
    parent.children.push_back(std::move(node));
    return parent.children.back();
}

// Circles accept methods 0 to 3, broken lines only 2 and 3. Method 1 thus gives "简化bishop" for a
// circle and "未指定" for a broken line.
std::string MethodText(const char* prefix, int method, bool circle)
{
    static const char* const names[] = {"瑞典条分法", "简化bishop", "传递系数法KT显式解",
                                        "传递系数法R/K隐式解"};
    const bool known = circle ? (method >= 0 && method <= 3) : (method == 2 || method == 3);
    return std::string(prefix) + (known ? names[method] : "未指定");
}

std::string SeismicText(int seismic)
{
    switch (seismic) {
    case CSetting::SEISMIC_NONE: return "地震：不考虑";
    case CSetting::SEISMIC_7_010: return "地震：7度0.1g";
    case CSetting::SEISMIC_7_015: return "地震：7度0.15g";
    case CSetting::SEISMIC_8_020: return "地震：8度0.2g";
    case CSetting::SEISMIC_8_030: return "地震：8度0.3g";
    case CSetting::SEISMIC_9_040: return "地震：9度0.4g";
    default: return "地震：未指定";
    }
}

// An icon for each image of the tree: a small coloured mark.
QIcon TreeIcon(int image)
{
    static const QColor colours[] = {QColor(40, 90, 160),  QColor(90, 90, 90),   QColor(90, 90, 90),
                                     QColor(150, 110, 40), QColor(140, 80, 40),  QColor(60, 140, 60),
                                     QColor(120, 100, 60), QColor(40, 120, 220), QColor(200, 40, 40),
                                     QColor(220, 90, 40),  QColor(90, 60, 150),  QColor(160, 50, 130),
                                     QColor(200, 150, 20)};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // 13 is the number of colours above; an image outside 0 to 12 takes the first colour instead
    // of reading past the table.
    const QColor c = colours[image >= 0 && image < 13 ? image : 0];
    p.setBrush(c);
    p.setPen(c.darker(150));
    if (image == IMG_ROOT || image == IMG_GEOMETRY || image == IMG_SETTINGS)
        p.drawRect(2, 3, 12, 10);
    else
        p.drawEllipse(3, 3, 10, 10);
    return QIcon(pm);
}

}  // namespace

// Looks at direct children only and compares the whole text; among equal texts the first wins. The
// pointer is into this node's own vector, so it dies when the children change.
const CInfoNode* CInfoNode::Find(const std::string& childText) const
{
    for (const CInfoNode& c : children)
        if (c.text == childText)
            return &c;
    return nullptr;
}

// Copies every text it shows, so the returned tree stays valid when the document changes later.
// The order of the Add calls is the order on screen.
CInfoNode BuildInfoTree(const CMorvastDoc& doc)
{
    const CMySlide& slide = doc.m_Slide;
    const CSetting& set = slide.m_Setting;
    // Chooses between the two sets of method settings below (CCal... for circles, NCal... for the
    // rest) and later between the two forms of the result.
    const bool circle = set.SurfaceType == CSetting::SURFACE_CIRCLE;

    CInfoNode root;
    root.text = "边坡信息";
    root.image = IMG_ROOT;
    root.bold = true;
    root.expanded = true;

    CInfoNode& settings = Add(root, "工程设置", IMG_SETTINGS);
    settings.expanded = true;
    Add(settings, "名称：" + set.PrjName, IMG_SETTINGS);
    {
        const char* purpose = set.CalPurpose == 0   ? "目标：计算稳定系数"
                              : set.CalPurpose == 1 ? "目标：计算剩余下滑力"
                                                    : "目标：未指定";
        CInfoNode& p = Add(settings, purpose, IMG_SETTINGS);
        // The required safety factor matters only when the remaining sliding force is calculated,
        // so other purposes get no child line.
        if (set.CalPurpose == 1) {
            Add(p, StrFormat("安全系数Fst=%.3f", set.ForceFs), IMG_SETTINGS);
            p.expanded = true;
        }
    }
    Add(settings,
        set.AnalysisMethod == 0   ? "应力：总应力法"
        : set.AnalysisMethod == 1 ? "应力：有效应力法"
                                  : "应力：未指定",
        IMG_SETTINGS);
    Add(settings, MethodText("计算：", circle ? set.CCalMethod : set.NCalMethod, circle), IMG_SETTINGS);
    Add(settings, MethodText("校核：", circle ? set.CCalMethodCheck : set.NCalMethodCheck, circle),
        IMG_SETTINGS);
    // Only 0 reads as left; any other value is shown as right.
    Add(settings, set.Direction == 0 ? "方向：<-向左" : "方向：向右->", IMG_SETTINGS);
    {
        const char* type = circle                 ? "滑面：圆弧滑面"
                           : set.SurfaceType == 1 ? "滑面：指定折线滑面"
                                                  : "滑面：未指定";
        CInfoNode& t = Add(settings, type, IMG_SETTINGS);
        t.expanded = true;
        if (circle) {
            static const char* const modes[] = {"指定圆心与半径", "指定圆心搜索范围",
                                                "指定圆弧出口与入口范围", "全自动搜索"};
            // An unknown mode names none of them.
            if (set.GetSurface >= 0 && set.GetSurface <= 3)
                Add(t, modes[set.GetSurface], IMG_SETTINGS);
        }
    }
    Add(settings, SeismicText(set.Seismic), IMG_SETTINGS);

    Add(root, StrFormat("岩土层（%d）", static_cast<int>(slide.m_SoilData.SoilMap.size())), IMG_SOILS);

    CInfoNode& geo = Add(root, "边坡几何数据", IMG_GEOMETRY);
    geo.expanded = true;
    Add(geo, StrFormat("坡面线（%d点）", static_cast<int>(slide.m_GroundData.PntList1.size())),
        IMG_GROUND);
    {
        // The heading counts the layers that have points, while the loop below lists every layer.
        // Three layers, one of them without points, give the heading "（2）" above three lines, one
        // of which says 0点.
        int withPoints = 0;
        for (const auto& [key, soil] : slide.m_SoilData.SoilMap)
            if (!soil.PntList1.empty())
                ++withPoints;
        CInfoNode& layers = Add(geo, StrFormat("岩土层底界线（%d）", withPoints), IMG_LAYERS);
        layers.expanded = true;
        for (const auto& [key, soil] : slide.m_SoilData.SoilMap)
            Add(layers,
                StrFormat("%s（%d点）", soil.name.c_str(), static_cast<int>(soil.PntList1.size())),
                IMG_LAYERS);
    }
    Add(geo, StrFormat("水位线（%d点）", static_cast<int>(slide.m_WaterData.PntList1.size())),
        IMG_WATER);

    Add(root, StrFormat("点荷载（%d）", static_cast<int>(slide.m_PntLoadData.LoadList.size())),
        IMG_PNTLOAD);
    Add(root, StrFormat("线荷载（%d）", static_cast<int>(slide.m_DistLoadData.LoadList.size())),
        IMG_DISTLOAD);
    Add(root, StrFormat("锚杆(索)（%d）", static_cast<int>(slide.m_AnchorData.AnchorMap.size())),
        IMG_ANCHOR);
    Add(root, "滑面设置", IMG_SURFACE).expanded = true;

    if (slide.m_nState == STATE_QUERY) {
        // Held to the end of the block, because the check text at its end comes from the same
        // result record.
        std::lock_guard<std::mutex> lock(slide.m_ResultLock);
        const CResultData& res = slide.m_ResultData;
        CInfoNode& results = Add(root, "计算结果", IMG_RESULT);
        results.expanded = true;
        if (circle) {
            // nMinFs is an index into the scanned circles. A negative or too large one leaves the
            // heading without result lines.
            if (res.nMinFs >= 0 && res.nMinFs < static_cast<int>(res.ScanResultList.size())) {
                const CScanResultInfo& c = res.ScanResultList[static_cast<std::size_t>(res.nMinFs)];
                // The centre is stored relative to Origin, so Origin is added back for display: a
                // stored x of 12.5 with an origin x of 100 shows as X=112.500. The radius is a
                // length and needs no shift.
                const CPntStr& o = slide.m_Convert.Origin;
                Add(results, StrFormat("最小稳定系数Fs=%.3f", c.Fs), IMG_RESULT);
                Add(results,
                    StrFormat("圆心C(X=%.3f,Y=%.3f)", c.CircleCentre.x + o.x, c.CircleCentre.y + o.y),
                    IMG_RESULT);
                Add(results, StrFormat("半径R=%.3f", c.Radius), IMG_RESULT);
            }
        } else if (!CResultData::HasResult(res.nMinFs)) {
            // A failed broken-line run leaves its default record and rows: no result.
        } else if (set.CalPurpose == 0) {
            if (!res.ScanResultList.empty())
                Add(results, StrFormat("稳定系数Fs=%.3f", res.ScanResultList.front().Fs), IMG_RESULT);
        } else if (set.CalPurpose == 1) {
            // The remaining force is that of the last row, so the list must not be empty before
            // back() is called.
            if (!res.ResultList.empty())
                Add(results,
                    StrFormat("剩余下滑力F=%.3f，α=%.1f°", res.ResultList.back().dF,
                              res.ResultList.back().dAlf),
                    IMG_RESULT);
        }
        // Added whether or not a main result was found above.
        CInfoNode& check = Add(root, "校核结果", IMG_RESULT);
        check.expanded = true;
        Add(check, res.CheckResult, IMG_RESULT);
    }
    return root;
}

// ---------------------------------------------------------------------------------------

CViewTree::CViewTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setObjectName(QStringLiteral("InfoTree"));
    // The tree keeps dark marks on its light ground whatever the frame's style.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    // Long items scroll sideways instead of being cut.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The header is hidden but still sets the column width. A stretched last section would
    // override the fit to the contents, and long items would then not scroll sideways.
    header()->setStretchLastSection(false);
}

bool CViewTree::viewportEvent(QEvent* event)
{
    // Tooltips of long items: shown on top, as full text.
    if (event->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(event);
        // The event reaches the viewport, so its position can be passed to itemAt unchanged. Over
        // empty ground the base class handles it.
        if (QTreeWidgetItem* item = itemAt(he->pos())) {
            QToolTip::showText(he->globalPos(), item->text(0), this);
            return true;
        }
    }
    return QTreeWidget::viewportEvent(event);
}

CInfoView::CInfoView() = default;

// Meant to run once: each call makes a new body widget and adds another button to the toolbar.
bool CInfoView::Create(const QString& title, QWidget* parent)
{
    setParent(parent);
    setWindowTitle(title);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    m_pBody = new QWidget(this);
    auto* layout = new QVBoxLayout(m_pBody);
    layout->setContentsMargins(1, 0, 1, 1);
    layout->setSpacing(1);
    // The toolbar and the tree are members given a heap parent. Members are destroyed before the
    // QWidget base deletes its children, so each has left m_pBody by the time that is deleted.
    m_wndToolBar.setParent(m_pBody);
    m_wndToolBar.setMovable(false);
    m_wndToolBar.setIconSize(QSize(16, 16));
    QAction* props = m_wndToolBar.addAction(QStringLiteral("属性"));
    props->setToolTip(QString::fromStdString(CommandTooltip(ID_PROPERTIES)));
    props->setStatusTip(QString::fromStdString(CommandPrompt(ID_PROPERTIES)));
    connect(props, &QAction::triggered, this, &CInfoView::OnProperties);
    layout->addWidget(&m_wndToolBar);
    m_wndTree.setParent(m_pBody);
    m_wndTree.setFrameShape(QFrame::Box);
    layout->addWidget(&m_wndTree);
    setWidget(m_pBody);
    resize(200, 200);
    OnChangeVisualStyle();
    AdjustLayout();
    return true;
}

// Items already in the tree keep the icons they were given; a refill is needed before they show
// the new ones.
void CInfoView::OnChangeVisualStyle()
{
    m_imlTree.clear();
    for (int i = 0; i <= IMG_RESULT; ++i)
        m_imlTree.push_back(TreeIcon(i));
}

// Does nothing before Create has made the body and its layout.
void CInfoView::AdjustLayout()
{
    if (m_pBody && m_pBody->layout())
        m_pBody->layout()->activate();
}

void CInfoView::DeleteAllItems() { m_wndTree.clear(); }

// With an indentation of 20, a 16-pixel icon, a longest line of 200 and a 16-pixel scroll bar the
// width is 3 * 20 + 16 + 200 + 16 + 24 = 316.
int CInfoView::DefaultWidth() const
{
    // The longest lines of a result at their depth (root, results, line), with their icon,
    // the frames and a vertical scroll bar.
    const QFontMetrics fm(m_wndTree.font());
    int text = 0;
    for (const char* line : {"圆心C(X=0000.000,Y=0000.000)", "校核：传递系数法R/K隐式解"})
        text = std::max(text, fm.horizontalAdvance(QString::fromUtf8(line)));
    // A view whose icon size was never set reports an invalid size with a negative width, hence
    // the fallback of 16.
    const int icon = m_wndTree.iconSize().width() > 0 ? m_wndTree.iconSize().width() : 16;
    const int scrollBar = m_wndTree.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return 3 * m_wndTree.indentation() + icon + text + scrollBar + 24;
}

void CInfoView::AddNode(QTreeWidgetItem* parent, const CInfoNode& node)
{
    // The item is made inside the tree at once, because setExpanded below has no effect on an item
    // that belongs to no tree. A null parent makes a top-level item.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&m_wndTree);
    item->setText(0, QString::fromStdString(node.text));
    // Before the icon list is filled, or for an unknown image, the item simply has no icon.
    if (node.image >= 0 && node.image < m_imlTree.size())
        item->setIcon(0, m_imlTree[node.image]);
    if (node.bold) {
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
    }
    for (const CInfoNode& c : node.children)
        AddNode(item, c);
    item->setExpanded(node.expanded);
}

// Null keeps the present tree; use DeleteAllItems to empty it. A refill makes new items, so the
// user's selection, scrolling and opened or closed branches give way to the nodes' own flags.
void CInfoView::FillInfoTree(const CMorvastDoc* doc)
{
    if (!doc)
        return;
    // Painting is held back until the new tree is complete. An early return added between the two
    // calls would leave the tree frozen.
    m_wndTree.setUpdatesEnabled(false);
    m_wndTree.clear();
    AddNode(nullptr, BuildInfoTree(*doc));
    m_wndTree.setUpdatesEnabled(true);
}

void CInfoView::OnProperties() { Prompts().AppMessageBox("边坡信息", MB_OK); }

void CInfoView::focusInEvent(QFocusEvent* event)
{
    QDockWidget::focusInEvent(event);
    // The pane has nothing to do with keys itself, so the focus goes on to the tree, where the
    // arrow keys work.
    m_wndTree.setFocus();
}
