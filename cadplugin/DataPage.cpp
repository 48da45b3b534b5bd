// The data page: data tree, check rules, preview and the page's buttons.

#include "cadplugin/DataPage.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

#include "cadplugin/DocData.h"
#include "platform/qt/QtDrawContext.h"

namespace quillet {

namespace {

// Builds a tree of data items beside a preview and keeps both in step with the current document.
// Each leaf carries a code, base plus item number, which ResolveItem turns into a tick flag and a
// has-data answer inside the document. RefreshPage rebuilds the tree and then reads the document
// into it; a click on a tick box runs the other way, from tree to document. Picking hands the
// selected base and number to service callbacks and then re-reads the tree. Buttons must exist
// before the tree is filled, because filling disables the two pick buttons.
QRect Dlu(int x, int y, int w, int h) { return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8); }

// Folder images: yellow without data, green with data.
QIcon FolderIcon(QColor fill)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(96, 96, 96));
    p.setBrush(fill);
    p.drawRect(1, 4, 13, 10);
    p.drawRect(1, 2, 6, 2);
    return QIcon(pm);
}

// The icons are function-local statics, so they are painted on first use and not during static
// initialisation, when a QPixmap could not be made because no Qt application object exists yet.
const QIcon& ItemIcon(int image)
{
    static const QIcon empty = FolderIcon(QColor(255, 220, 80));
    static const QIcon full = FolderIcon(QColor(60, 190, 60));
    return image == IMAGE_DATA ? full : empty;
}

// The tick flag of an item and whether the item holds data. A list item beyond the
// entries of its map has neither; with `create` a missing entry within them is made.
struct ItemFlags {
    // Points into the document itself, so writing through it changes the data. Entries of a
    // std::map do not move when others are added, so the pointer holds until its entry is erased.
    bool* checked = nullptr;
    bool hasData = false;
};

// Finds the entry for a 1-based item number, or null. The bound is the number of entries, not the
// highest key, so creating depends on an ascending walk: with only item 3 held, asking for 1 makes
// it (size 2), asking for 2 makes it (size 3), and 3 is then within the bound. An empty map
// refuses every number and so never grows here.
template <class Map>
typename Map::mapped_type* ListEntry(Map& map, int index, bool create)
{
    if (index < 1 || static_cast<std::size_t>(index) > map.size())
        return nullptr;
    auto it = map.find(index);
    if (it == map.end()) {
        if (!create)
            return nullptr;
        it = map.emplace(index, typename Map::mapped_type{}).first;
    }
    return &it->second;
}

// Single place that maps an item code to its data; both directions of the tree synchronisation go
// through it. On false, for an unknown base or a list item without an entry, `out` is left as it
// was and its `checked` must not be followed.
bool ResolveItem(CDocData& d, int code, bool create, ItemFlags& out)
{
    const int base = ItemBase(code);
    const int index = ItemIndex(code);
    CSurfaceData& f = d.m_SurfaceData;
    switch (base) {
    case ITEM_GROUND: out = {&d.m_GroundData.IsChecked, d.m_GroundData.HasData()}; return true;
    case ITEM_WATER: out = {&d.m_WaterData.IsChecked, d.m_WaterData.HasData()}; return true;
    // Any non-zero kind counts as data, since both a circle (1) and an arc (2) are stored here.
    case ITEM_CIRCLE: out = {&f.IsCheckedCircle, f.Circledata != 0}; return true;
    case ITEM_BROKEN_LINE: out = {&f.IsCheckedLine, !f.PntList.empty()}; return true;
    case ITEM_CENTRE_RANGE: out = {&f.IsCheckedRange, f.ScanData == 1}; return true;
    case ITEM_LEFT_SEGMENT: out = {&f.IsCheckedLeft, f.CircleOutLeft == 1}; return true;
    case ITEM_RIGHT_SEGMENT: out = {&f.IsCheckedRight, f.CircleOutRight == 1}; return true;
    case ITEM_SOIL:
        if (CSoilInfo* e = ListEntry(d.m_SoilData.SoilMap, index, create)) {
            out = {&e->IsChecked, e->HasData()};
            return true;
        }
        return false;
    case ITEM_POINT_LOAD:
        if (CPntLoadInfo* e = ListEntry(d.m_PntLoadData.LoadList, index, create)) {
            out = {&e->IsChecked, e->HasData == 1};
            return true;
        }
        return false;
    case ITEM_LINE_LOAD:
        if (CDistLoadInfo* e = ListEntry(d.m_DistLoadData.LoadList, index, create)) {
            out = {&e->IsChecked, e->HasData == 1};
            return true;
        }
        return false;
    case ITEM_ANCHOR:
        if (CAnchorInfo* e = ListEntry(d.m_AnchorData.AnchorMap, index, create)) {
            out = {&e->IsChecked, e->HasData == 1};
            return true;
        }
        return false;
    default: return false;
    }
}

}  // namespace

// The negative base that OnSelChanged stores for a heading or no selection fails here too, so one
// call decides both whether an item is selected and whether its kind fits.
bool EntityPickAllowed(int base)
{
    return base >= 0 && base != ITEM_LEFT_SEGMENT && base != ITEM_RIGHT_SEGMENT &&
           base != ITEM_POINT_LOAD && base != ITEM_LINE_LOAD && base != ITEM_ANCHOR;
}

bool PointPickAllowed(int base) { return base >= 0 && base != ITEM_CIRCLE; }

// ---- tree ----

CMutiTreeCtrl::CMutiTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::Box);
    setIconSize(QSize(16, 16));
}

// The state is read from the tree's own role, not from Qt's check role, because STATE_NONE has no
// Qt counterpart. A null item also counts as STATE_NONE.
int CMutiTreeCtrl::GetItemCheckState(const QTreeWidgetItem* item)
{
    const QVariant v = item ? item->data(0, kStateRole) : QVariant();
    return v.isValid() ? v.toInt() : STATE_NONE;
}

// The image number is stored next to the icon because a QIcon cannot be turned back into the
// number GetItemImage returns.
void CMutiTreeCtrl::SetItemImage(QTreeWidgetItem* item, int image)
{
    item->setData(0, kImageRole, image);
    item->setIcon(0, ItemIcon(image));
}

int CMutiTreeCtrl::GetItemImage(const QTreeWidgetItem* item)
{
    return item->data(0, kImageRole).toInt();
}

// Gives -1 for a null item and for headings, which FillTree creates without a code; callers use
// the negative value to tell headings from data items.
int CMutiTreeCtrl::GetItemCode(const QTreeWidgetItem* item)
{
    const QVariant v = item ? item->data(0, kCodeRole) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

namespace {

// Writes the state twice, as the number the tree's logic reads and as the Qt value that gets
// drawn. Going through here keeps the two equal.
void ShowState(QTreeWidgetItem* item, int state)
{
    item->setData(0, CMutiTreeCtrl::kStateRole, state);
    switch (state) {
    case STATE_UNTICKED: item->setData(0, Qt::CheckStateRole, Qt::Unchecked); break;
    case STATE_PARTLY: item->setData(0, Qt::CheckStateRole, Qt::PartiallyChecked); break;
    case STATE_TICKED: item->setData(0, Qt::CheckStateRole, Qt::Checked); break;
    // An invalid value removes the box altogether, whereas Qt::Unchecked would draw an empty one.
    default: item->setData(0, Qt::CheckStateRole, QVariant()); break;
    }
}

}  // namespace

// Descendants are set before the ancestors are worked out. Without `propagate` only this item
// changes, which suits building the tree, where every new item starts unticked.
void CMutiTreeCtrl::SetItemCheckState(QTreeWidgetItem* item, int state, bool propagate)
{
    if (!item)
        return;
    ShowState(item, state);
    if (propagate && state >= STATE_UNTICKED && state <= STATE_TICKED) {
        SetDescendants(item, state);
        UpdateAncestors(item, state);
    }
}

void CMutiTreeCtrl::SetDescendants(QTreeWidgetItem* item, int state)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        // An item without a state image keeps having none; its children are still set.
        if (GetItemCheckState(child) != STATE_NONE)
            ShowState(child, state);
        SetDescendants(child, state);
    }
}

// Climbs from the changed item, giving each parent the state as long as all its children share it.
// With the left segment ticked and the right one not, their heading turns partly ticked and so
// does everything above it.
void CMutiTreeCtrl::UpdateAncestors(QTreeWidgetItem* item, int state)
{
    QTreeWidgetItem* cur = item;
    while (QTreeWidgetItem* parent = cur->parent()) {
        bool same = true;
        for (int i = 0; i < parent->childCount() && same; ++i) {
            const int s = GetItemCheckState(parent->child(i));
            // Siblings without a box have no say in the parent's state.
            same = s == STATE_NONE || s == state;
        }
        if (!same) {
            // One mixed level makes all higher levels mixed as well, so they are marked without
            // looking at their other children.
            for (QTreeWidgetItem* up = parent; up; up = up->parent())
                if (GetItemCheckState(up) != STATE_NONE)
                    ShowState(up, STATE_PARTLY);
            return;
        }
        if (GetItemCheckState(parent) != STATE_NONE)
            ShowState(parent, state);
        cur = parent;
    }
}

void CMutiTreeCtrl::ToggleCheck(QTreeWidgetItem* item)
{
    // A partly ticked heading becomes fully ticked on the first click and is cleared only by the
    // next one.
    const int next = GetItemCheckState(item) == STATE_TICKED ? STATE_UNTICKED : STATE_TICKED;
    SetItemCheckState(item, next, true);
}

// Asks the style where it draws the box, so the hit area follows the platform's look. Empty for an
// item without a box or one that is not laid out, such as a child of a collapsed heading.
QRect CMutiTreeCtrl::StateIconRect(QTreeWidgetItem* item) const
{
    if (!item || GetItemCheckState(item) == STATE_NONE)
        return {};
    const QModelIndex index = indexFromItem(item);
    QStyleOptionViewItem opt;
    const_cast<CMutiTreeCtrl*>(this)->initViewItemOption(&opt);
    opt.rect = visualRect(index);
    if (opt.rect.isEmpty())
        return {};
    opt.index = index;
    // The style places the box relative to the text and icon, so the option has to announce all
    // three and carry the item's real text, icon and icon size; otherwise the rectangle could
    // differ from the drawn box.
    opt.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                    QStyleOptionViewItem::HasDecoration;
    opt.text = item->text(0);
    opt.icon = item->icon(0);
    opt.decorationSize = iconSize();
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, this);
}

QTreeWidgetItem* CMutiTreeCtrl::StateIconAt(const QPoint& pos) const
{
    QTreeWidgetItem* item = itemAt(pos);
    return item && StateIconRect(item).contains(pos) ? item : nullptr;
}

void CMutiTreeCtrl::mousePressEvent(QMouseEvent* e)
{
    QTreeWidgetItem* hit =
        e->button() == Qt::LeftButton ? StateIconAt(e->position().toPoint()) : nullptr;
    // The toggle comes first and the signal last, so the slot already reads the new state, and any
    // selection change made by the base class has happened by then. The base class does not toggle
    // a second time because FillTree leaves out the user-checkable flag.
    if (hit)
        ToggleCheck(hit);
    QTreeWidget::mousePressEvent(e);
    if (hit)
        emit stateIconClicked(hit);
}

// ---- preview ----

CPreviewFrame::CPreviewFrame(const CPageServices& services, QWidget* parent)
    : QFrame(parent), m_Services(services)
{
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

QImage CPreviewFrame::Render() const
{
    // At least one pixel each way, because a QImage of zero size is null and cannot be painted on.
    const QSize size = contentsRect().size().expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (const CDocData* data = m_Services.Data()) {
        // The painter lives only in this block, so it has finished with the image before the image
        // is returned.
        QPainter p(&image);
        CQtDrawContext dc(p);
        data->DrawPreview(dc);
    }
    return image;
}

void CPreviewFrame::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    // Drawn at the contents rectangle so that the border painted just before stays visible.
    p.drawImage(contentsRect().topLeft(), Render());
}

// ---- page ----

CDataDlg::CDataDlg(const CPageServices& services, QWidget* parent)
    : QWidget(parent), m_Services(services)
{
    m_Preview = new CPreviewFrame(m_Services, this);
    m_Preview->setObjectName("frame100");
    m_Preview->setGeometry(Dlu(5, 4, 170, 130));

    struct ButtonDef {
        int id;
        const char* text;
        QRect rect;
        void (CDataDlg::*handler)();
    };
    const ButtonDef defs[] = {
        {IDC_PICK_ENTITY, "拾取线型", Dlu(15, 136, 45, 17), &CDataDlg::OnPickEntity},
        {IDC_PICK_POINTS, "多点连线", Dlu(67, 136, 45, 17), &CDataDlg::OnPickPoints},
        {IDC_CLEAR, "清空数据", Dlu(119, 136, 45, 17), &CDataDlg::OnClearData},
        {IDC_EXPORT, "导出数据", Dlu(30, 298, 50, 17), &CDataDlg::OnExportData},
        {IDC_IMPORT, "导入图形", Dlu(97, 298, 50, 17), &CDataDlg::OnImportDrawing},
    };
    // The loop runs before the first RefreshPage, as FillTree uses the buttons without a null
    // check.
    for (const ButtonDef& d : defs) {
        auto* b = new QPushButton(QString::fromUtf8(d.text), this);
        b->setObjectName(QString("button%1").arg(d.id));
        b->setAutoDefault(false);
        b->setGeometry(d.rect);
        // The handler is copied into the lambda since the table is local to the constructor and
        // gone when a click arrives.
        connect(b, &QPushButton::clicked, this, [this, h = d.handler] { (this->*h)(); });
        m_Buttons[d.id] = b;
    }

    m_Tree = new CMutiTreeCtrl(this);
    m_Tree->setObjectName("tree110");
    m_Tree->setGeometry(Dlu(5, 155, 170, 139));
    connect(m_Tree, &QTreeWidget::itemSelectionChanged, this, &CDataDlg::OnSelChanged);
    connect(m_Tree, &CMutiTreeCtrl::stateIconClicked, this, &CDataDlg::OnStateIconClicked);

    installEventFilter(new CPageKeyFilter(this));
    resize(Dlu(0, 0, 180, 320).size());
    RefreshPage();
}

CDataDlg::~CDataDlg() = default;

// Null for an id that is not in the constructor's table; the callers here pass only ids from it
// and use the result directly.
QPushButton* CDataDlg::Button(int id) const
{
    auto it = m_Buttons.find(id);
    return it == m_Buttons.end() ? nullptr : it->second;
}

void CDataDlg::RefreshPage()
{
    // The preview size goes into the document's transform before the repaint is requested, since
    // the drawing is scaled by it.
    if (CDocData* data = m_Services.Data()) {
        const QSize s = m_Preview->contentsRect().size();
        data->m_Convert.SetScreenSize(s.width(), s.height());
    }
    FillTree();
    if (m_Tree->topLevelItemCount() > 0)
        SyncTreeFromData(m_Tree->topLevelItem(0));
    update();
    m_Preview->update();
}

void CDataDlg::FillTree()
{
    // Clearing and reselecting would otherwise call OnSelChanged on a half-built tree. As that
    // slot stays silent, the selection fields and pick buttons are reset by hand below, matching
    // the root that ends up current.
    const QSignalBlocker block(m_Tree);
    m_Tree->clear();
    m_nBase = m_nIndex = -1;
    Button(IDC_PICK_ENTITY)->setEnabled(false);
    Button(IDC_PICK_POINTS)->setEnabled(false);
    const CDocData* data = m_Services.Data();
    if (!data)
        return;

    const auto add = [this](QTreeWidgetItem* parent, const QString& text, int code) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_Tree);
        item->setText(0, text);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        if (code >= 0)
            item->setData(0, CMutiTreeCtrl::kCodeRole, code);
        CMutiTreeCtrl::SetItemImage(item, IMAGE_EMPTY);
        m_Tree->SetItemCheckState(item, STATE_UNTICKED, false);
        return item;
    };
    const auto list = [&](QTreeWidgetItem* group, const char* pattern, int base, int limit, int cap) {
        // The document's count is held to the payload cap, so the tree offers no item that could
        // not be sent: a count of 120 soil layers gives 100 items, with codes 8001 to 8100. A
        // count of zero or less leaves the heading empty.
        const int n = std::min(limit, cap);
        for (int i = 1; i <= n; ++i)
            add(group, QString::fromUtf8(pattern).arg(i), base + i);
    };

    QTreeWidgetItem* root = add(nullptr, QString::fromUtf8("边坡特征数据"), -1);
    add(root, QString::fromUtf8("坡面数据"), ITEM_GROUND);
    add(root, QString::fromUtf8("地下水位"), ITEM_WATER);
    QTreeWidgetItem* surface = add(root, QString::fromUtf8("指定滑面数据"), -1);
    add(surface, QString::fromUtf8("指定圆弧滑面"), ITEM_CIRCLE);
    add(surface, QString::fromUtf8("指定折线滑面"), ITEM_BROKEN_LINE);
    add(surface, QString::fromUtf8("指定圆心搜索范围"), ITEM_CENTRE_RANGE);
    QTreeWidgetItem* exits = add(surface, QString::fromUtf8("指定滑面剪出入口"), -1);
    add(exits, QString::fromUtf8("指定左侧出入口"), ITEM_LEFT_SEGMENT);
    add(exits, QString::fromUtf8("指定右侧出入口"), ITEM_RIGHT_SEGMENT);
    QTreeWidgetItem* soil = add(root, QString::fromUtf8("岩土层数据"), -1);
    list(soil, "岩土层%1数据", ITEM_SOIL, data->SoilNum, kMaxSoilItems);
    QTreeWidgetItem* pnt = add(root, QString::fromUtf8("点荷载数据"), -1);
    list(pnt, "点荷载%1数据", ITEM_POINT_LOAD, data->PntLoadNum, kMaxListItems);
    QTreeWidgetItem* dist = add(root, QString::fromUtf8("线荷载数据"), -1);
    list(dist, "线荷载%1数据", ITEM_LINE_LOAD, data->DistLoadNum, kMaxListItems);
    QTreeWidgetItem* anchor = add(root, QString::fromUtf8("锚杆数据"), -1);
    list(anchor, "锚杆(索)%1数据", ITEM_ANCHOR, data->AnthorNum, kMaxListItems);

    for (QTreeWidgetItem* item : {root, surface, exits, soil, pnt, dist, anchor})
        item->setExpanded(true);
    m_Tree->setCurrentItem(root);
}

// Descends through headings and reads only coded leaves. Each leaf also recomputes its ancestors,
// so a heading's mark is settled once its last leaf has been read. Children are visited in
// ascending item number, which ListEntry relies on to fill gaps.
void CDataDlg::SyncTreeFromData(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (item->childCount() > 0 || CMutiTreeCtrl::GetItemCode(item) < 0) {
        for (int i = 0; i < item->childCount(); ++i)
            SyncTreeFromData(item->child(i));
        return;
    }
    UpdateItemFromData(item);
}

void CDataDlg::UpdateItemFromData(QTreeWidgetItem* item)
{
    CDocData* data = m_Services.Data();
    const int code = CMutiTreeCtrl::GetItemCode(item);
    ItemFlags flags;
    // Missing entries may be created here. This does not alter the payload, because a new entry is
    // unticked and WriteList sends 0 for it just as for an absent one. A list item beyond the map
    // keeps the look it already has.
    if (!data || code < 0 || !ResolveItem(*data, code, true, flags))
        return;
    CMutiTreeCtrl::SetItemImage(item, flags.hasData ? IMAGE_DATA : IMAGE_EMPTY);
    m_Tree->SetItemCheckState(item, *flags.checked ? STATE_TICKED : STATE_UNTICKED, true);
    if (QTreeWidgetItem* parent = item->parent())
        if (CMutiTreeCtrl::GetItemCheckState(parent) != STATE_NONE)
            parent->setExpanded(true);
}

// Carries a tick down to the flags of every leaf below `item`. Nothing is created on this path, so
// a leaf without an entry is passed over.
void CDataDlg::SetFlagsFromCheck(QTreeWidgetItem* item, bool ticked)
{
    if (!item)
        return;
    if (item->childCount() > 0 || CMutiTreeCtrl::GetItemCode(item) < 0) {
        for (int i = 0; i < item->childCount(); ++i)
            SetFlagsFromCheck(item->child(i), ticked);
        return;
    }
    CDocData* data = m_Services.Data();
    ItemFlags flags;
    // An item without data is never ticked in the data, whatever its box shows.
    if (data && ResolveItem(*data, CMutiTreeCtrl::GetItemCode(item), false, flags) && flags.hasData)
        *flags.checked = ticked;
}

void CDataDlg::OnSelChanged()
{
    QTreeWidgetItem* item = m_Tree->currentItem();
    const int code = CMutiTreeCtrl::GetItemCode(item);
    // Only a coded leaf can be a pick target; for anything else both bases become -1 and both pick
    // buttons go off.
    if (!item || item->childCount() > 0 || code < 0) {
        m_nBase = m_nIndex = -1;
    } else {
        m_nBase = ItemBase(code);
        m_nIndex = ItemIndex(code);
    }
    Button(IDC_PICK_ENTITY)->setEnabled(EntityPickAllowed(m_nBase));
    Button(IDC_PICK_POINTS)->setEnabled(PointPickAllowed(m_nBase));
}

void CDataDlg::OnStateIconClicked(QTreeWidgetItem* item)
{
    // ToggleCheck has already run, so this is the state the user asked for and not the one before
    // the click.
    const int state = CMutiTreeCtrl::GetItemCheckState(item);
    SetFlagsFromCheck(item, state == STATE_PARTLY || state == STATE_TICKED);
    update();
    m_Preview->update();
}

void CDataDlg::OnPickEntity()
{
    CDocData* data = m_Services.Data();
    if (!data || m_nBase < 0 || !EntityPickAllowed(m_nBase))
        return;
    // An unset check counts as passed; a check that returns false ends the command before any
    // pick.
    if (m_Services.CheckWorldUcs && !m_Services.CheckWorldUcs())
        return;
    if (m_Services.PickEntity)
        m_Services.PickEntity(*data, m_nBase, m_nIndex);
    // Re-reading the tree instead of rebuilding it keeps the selection, so the same item can be
    // picked again straight away.
    if (m_Tree->topLevelItemCount() > 0)
        SyncTreeFromData(m_Tree->topLevelItem(0));
    update();
    m_Preview->update();
}

void CDataDlg::OnPickPoints()
{
    CDocData* data = m_Services.Data();
    if (!data || m_nBase < 0 || !PointPickAllowed(m_nBase))
        return;
    if (m_Services.CheckWorldUcs && !m_Services.CheckWorldUcs())
        return;
    if (m_Services.PickPoints)
        m_Services.PickPoints(*data, m_nBase, m_nIndex);
    if (m_Tree->topLevelItemCount() > 0)
        SyncTreeFromData(m_Tree->topLevelItem(0));
    update();
    m_Preview->update();
}

void CDataDlg::OnClearData()
{
    CDocData* data = m_Services.Data();
    if (!data)
        return;
    data->m_GroundData.PntList.clear();
    data->m_GroundData.IsChecked = false;
    data->m_WaterData.PntList.clear();
    data->m_WaterData.IsChecked = false;
    CSurfaceData& f = data->m_SurfaceData;
    f.PntList.clear();
    f.IsCheckedLine = false;
    // Centre, radius, arc points and corners keep their values.
    f.Circledata = 0;
    f.IsCheckedCircle = false;
    f.ScanData = 0;
    f.IsCheckedRange = false;
    f.CircleOutLeft = 0;
    f.IsCheckedLeft = false;
    f.CircleOutRight = 0;
    f.IsCheckedRight = false;
    data->m_SoilData.SoilMap.clear();
    data->m_PntLoadData.LoadList.clear();
    data->m_DistLoadData.LoadList.clear();
    data->m_AnchorData.AnchorMap.clear();
    data->m_bExtentsValid = false;
    // A full rebuild is needed here. With the maps empty, ResolveItem fails for every list item
    // and a mere re-read would leave their old ticks and green folders standing. The item counts
    // are untouched, so the same items come back, empty.
    RefreshPage();
}

void CDataDlg::OnExportData()
{
    const CDocData* data = m_Services.Data();
    if (!data)
        return;
    // A missing clipboard service is reported to the user in the same way as a failed export.
    if (!m_Services.Clipboard || !ExportData(*m_Services.Clipboard, *data)) {
        m_Services.Write("\n命令:数据未能写入剪贴板\n");
        return;
    }
    m_Services.Write("\n命令:已导出数据：" + ExportSummary(*data) + "\n");
}

void CDataDlg::OnImportDrawing()
{
    if (m_Services.ImportDrawing)
        m_Services.ImportDrawing();
}

// A code of 0 or more is matched by code alone; a negative one searches the headings by their
// text, ignoring data items with the same caption. Returns the first match in tree order, or null.
QTreeWidgetItem* CDataDlg::FindItem(int code, const QString& text) const
{
    for (QTreeWidgetItemIterator it(m_Tree); *it; ++it) {
        const int c = CMutiTreeCtrl::GetItemCode(*it);
        if (code >= 0 ? c == code : (c < 0 && (*it)->text(0) == text))
            return *it;
    }
    return nullptr;
}

bool CDataDlg::event(QEvent* e) { return AnswerKeepFocus(e) || QWidget::event(e); }

// The preview keeps its size while the tree takes up the change in height. At the initial height
// of 520 the frame ends at 217, the upper buttons sit at 220, the tree runs from 251 to 483 and
// the lower buttons start at 488.
void CDataDlg::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int cy = e->size().height();
    const QRect frame = m_Preview->geometry();
    // Summed by hand because QRect::bottom() gives one pixel less than y plus height.
    const int frameBottom = frame.y() + frame.height();
    m_Tree->setGeometry(frame.x(), frameBottom + 34, frame.width(),
                        std::max(0, cy - frame.height() - 77));
    for (int id : {IDC_PICK_ENTITY, IDC_PICK_POINTS, IDC_CLEAR}) {
        QPushButton* b = Button(id);
        b->move(b->x(), frameBottom + 3);
    }
    for (int id : {IDC_EXPORT, IDC_IMPORT}) {
        QPushButton* b = Button(id);
        b->move(b->x(), cy - 32);
    }
}

}  // namespace quillet
