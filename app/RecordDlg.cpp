/*
 * Runs the modal grid dialogs for soil layers, point loads, distributed loads and anchors. A
 * shared base class owns the grid, and the derived dialogs translate between cells and records
 * through virtual functions that take a record key and a column index. The end of an edit goes
 * from the grid to the base class, which checks the text, commits it to the dialog's own map and
 * rebuilds the rows from that map, so the grid shows what the records hold. Derived constructors
 * create buttons and layout first and fill the grid last. The entry points at the end hand the
 * dialog a copy of the caller's records and move it back only after OK.
 */
#include "app/RecordDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "app/Dialogs.h"
#include "model/InputRanges.h"
#include "model/MorvastDoc.h"
#include "platform/Prompts.h"
#include "platform/Sqlite.h"
#include "platform/Text.h"

namespace {

// These sets limit which characters a cell takes, not the form of the number: 1.2.3 is made of
// accepted characters only. A non-empty set also marks a column as numeric when an edit ends.
constexpr const char* kSigned = "-0123456789.";
constexpr const char* kUnsigned = "0123456789.";
constexpr const char* kMsgBadFormat = "不是正确的文件格式";
constexpr const char* kMsgNewerVersion = "错误！较高版本文件";
// The refusal message in CAnchorDlg::DoDataExchange spells out both limits as text, so a change
// here needs the same change there.
constexpr double kUnliftMin = 0.01;
constexpr double kUnliftMax = 10.0;

// Dialog units of the layouts to pixels.
QSize DialogSize(int w, int h) { return {w * 7 / 4, h * 7 / 4}; }

// The angle sketch beside the grid: a load arrow coming to a point from the angle's side, or
// an anchor leaving a point, with the angle drawn counter-clockwise from the positive x axis.
QLabel* AngleIcon(QWidget* parent, bool anchor)
{
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the label takes the pixmap.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Pixmap y grows downwards, hence the negated sines. With the point at (12, 28) and 60
        // degrees, the far end lies 22 pixels away, at about (23, 9).
        const QPointF o(12, 28);
        const double a = 3.1415926535 / 3;
        const QPointF tip = o + QPointF(std::cos(a), -std::sin(a)) * 22;
        p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        p.drawLine(o, o + QPointF(26, 0));
        p.setPen(QPen(anchor ? Qt::darkGreen : Qt::red, 2));
        p.drawLine(o, tip);
        // Arrow head: at the point for a load, at the far end for an anchor.
        const QPointF head = anchor ? tip : o;
        // Direction in which the two barbs run from the head, back along the shaft: towards the
        // far end for a load, towards the point for an anchor. Each barb is turned 0.4 radians off
        // that line.
        const double back = anchor ? a + 3.1415926535 : a;
        QPainterPath path;
        path.moveTo(head);
        path.lineTo(head + QPointF(std::cos(back - 0.4), -std::sin(back - 0.4)) * 7);
        path.lineTo(head + QPointF(std::cos(back + 0.4), -std::sin(back + 0.4)) * 7);
        path.closeSubpath();
        p.fillPath(path, p.pen().color());
        p.setPen(QPen(Qt::blue, 1));
        // QPainter counts arcs in sixteenths of a degree, counter-clockwise from three o'clock, so
        // 60 * 16 spans the same 60 degrees as the shaft.
        p.drawArc(QRectF(o.x() - 9, o.y() - 9, 18, 18), 0, 60 * 16);
        p.drawText(QPointF(o.x() + 11, o.y() - 4), QString::fromUtf8("α"));
    }
    auto* label = new QLabel(parent);
    label->setPixmap(pm);
    return label;
}

// A value that is not zero never shows as zero.
std::string Fixed(double v, int decimals) { return FormatCellValue(v, decimals); }

// Why a number typed into a column that takes values within `range` is refused; empty when it
// is not. The model check refuses the same values.
std::string RangeRefusal(const char* name, const CRangeD& range, const std::string& text)
{
    if (range.Contains(TextToDouble(text)))
        return {};
    return name + InputRange::RangeText(range) + "。";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CRecordGridDlg

CRecordGridDlg::CRecordGridDlg(QWidget* parent, int gridId, const std::vector<CRecordColumn>& columns,
                               int colorColumn)
    : QDialog(parent), m_nColorColumn(colorColumn), m_Columns(columns)
{
    m_ListCtrl = new CListCtrlEx(this);
    m_ListCtrl->SetDlgCtrlID(gridId);
    CListCtrlEx& grid = *m_ListCtrl;
    grid.SetExtendedStyle(grid.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    for (std::size_t c = 0; c < m_Columns.size(); ++c)
        grid.InsertColumn(static_cast<int>(c), m_Columns[c].header, LVCFMT_CENTER, m_Columns[c].width);
    grid.SetHeaderHeight(1.8);
    grid.SetRowHeight(20);
    grid.m_nColorColumn = colorColumn;
    grid.m_bReadOnly = false;
    // Column 0 stays locked whatever its description says, because KeyOfRow reads the record's key
    // back from its text. The colour column gets no character filter, as its value travels in the
    // row's item data.
    for (std::size_t c = 0; c < m_Columns.size(); ++c) {
        grid.m_abEditable[c] = (c != 0 && m_Columns[c].editable) ? 1 : 0;
        grid.m_astrValidChars[c] = static_cast<int>(c) == colorColumn ? "" : m_Columns[c].filter;
    }
}

// When this body runs, the derived dialog and its record map are already destroyed, while the
// grid, a child widget, is still alive. A signal arriving now would reach pure virtual functions
// such as Keys(), so the grid is cut off first.
CRecordGridDlg::~CRecordGridDlg() { m_ListCtrl->disconnect(this); }

// Kept out of the base constructor because FillList calls Keys, RecordColor and CellText, which
// reach the derived versions only once the derived constructor is running. That constructor must
// have set its map, and any flags CellText reads, before the call.
void CRecordGridDlg::InitGrid()
{
    connect(m_ListCtrl, &CListCtrlEx::endLabelEdit, this,
            [this](int row, int column) { OnEndLabelEditList(row, column); });
    connect(m_ListCtrl, &CListCtrl::itemStateChanged, this, [this](int row) { OnItemChangedList(row); });
    FillList();
    m_ListCtrl->AutoSizeColumns();
    // The dialog is made wide enough for every column, the colour column at the end included.
    m_ListCtrl->setMinimumWidth(m_ListCtrl->WidthForAllColumns());
}

// Call this before InitGrid, so that the first fill can already set the state of the delete
// button. OK is the default button, and the others give up autoDefault so that they don't take
// over Enter when focused. The OK handler calls the virtual accept(), which lets CAnchorDlg add
// its own check.
void CRecordGridDlg::MakeButtons(const char* deleteText)
{
    m_pDeleteButton = new QPushButton(QString::fromUtf8(deleteText), this);
    m_pDeleteButton->setAutoDefault(false);
    m_pOkButton = new QPushButton("确定", this);
    m_pOkButton->setDefault(true);
    m_pCancelButton = new QPushButton("取消", this);
    m_pCancelButton->setAutoDefault(false);
    connect(m_pDeleteButton, &QPushButton::clicked, this, [this] { OnDeleteRecord(); });
    connect(m_pOkButton, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_pCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// A refused value keeps the dialog open with the user's other changes intact.
void CRecordGridDlg::accept()
{
    if (FinishOpenEdit())
        QDialog::accept();
}

// Covers two orders of events. If the click on OK already ended the edit through the focus change,
// the refusal was recorded with OK as the focused widget, and this click must not close the
// dialog. If an editor is still open, as when Enter is pressed, finishing it here may set
// m_bRefused anew.
bool CRecordGridDlg::FinishOpenEdit()
{
    // A click on OK ends the edit when OK takes the focus, before OK itself is pressed.
    const bool refusedForOk = m_bRefused && m_pRefusalFocus == m_pOkButton;
    // Clearing the flag makes a refusal count once: the next press of OK, with no new refusal,
    // closes the dialog.
    m_bRefused = false;
    if (CListCellEdit* editor = m_ListCtrl->ActiveEditor())
        editor->FinishEdit();
    return !refusedForOk && !m_bRefused;
}

// Column 0 shows the key plus one. Rows and keys drift apart after a delete: with keys 0 and 2
// left, row 1 shows 3 and stands for key 2, so a row index must not be used as a key.
int CRecordGridDlg::KeyOfRow(int row) const { return TextToInt(m_ListCtrl->GetItemText(row, 0)) - 1; }

int CRecordGridDlg::SelectedKey() const
{
    const int row = m_ListCtrl->GetFirstSelectedItem();
    return row < 0 ? -1 : KeyOfRow(row);
}

void CRecordGridDlg::FillList()
{
    CListCtrlEx& grid = *m_ListCtrl;
    // Must be read before the rows go, since the selected key comes from the text of the selected
    // row. It is kept as a key, not a row, because rows may have moved. If that record was erased,
    // no row matches and selectedRow stays -1.
    const int selected = SelectedKey();
    grid.DeleteAllItems();
    int row = 0;
    int selectedRow = -1;
    for (const int key : Keys()) {
        row = grid.InsertItem(row, StrFormat("%d", key + 1));
        // The item data carries the row's colour, and OnEndLabelEditList reads an edited colour
        // back from the same place. That is why the loop below writes no text into the colour
        // column.
        grid.SetItemData(row, RecordColor(key));
        for (int c = 1; c < static_cast<int>(m_Columns.size()); ++c)
            if (c != m_nColorColumn)
                grid.SetItemText(row, c, CellText(key, c));
        if (key == selected)
            selectedRow = row;
        ++row;
    }
    if (selectedRow >= 0)
        grid.selectRow(selectedRow);
    // Called directly so that m_nSelKey and the delete button match the new rows even if the
    // rebuild sent no notification.
    OnItemChangedList(selectedRow);
}

// Handles each finished edit: a colour goes straight to CommitColor, while text is compared with
// what the record shows now, then checked by Refusal, and only then passed to Commit.
void CRecordGridDlg::OnEndLabelEditList(int row, int column)
{
    if (row < 0 || row >= m_ListCtrl->GetItemCount() || column <= 0 ||
        column >= static_cast<int>(m_Columns.size()))
        return;
    m_bRefused = m_ListCtrl->LastEditRefused();  // the grid has said why
    // The focused widget is remembered so that FinishOpenEdit can tell a refusal caused by
    // clicking OK from one caused by moving elsewhere.
    if (m_bRefused)
        m_pRefusalFocus = QApplication::focusWidget();
    const int key = KeyOfRow(row);
    // Every row stands for a record; a row without one is left alone rather than made a record.
    if (HasRecord(key) && m_ListCtrl->IsColumnEditable(column)) {
        if (column == m_nColorColumn) {
            CommitColor(key, static_cast<COLORREF>(m_ListCtrl->GetItemData(row)));
        } else {
            const std::string text = m_ListCtrl->GetItemText(row, column);
            const std::string shown = CellText(key, column);
            // A cell left as it was shown keeps the record's full precision.
            const bool numeric = m_Columns[static_cast<std::size_t>(column)].filter[0] != '\0';
            // A record of 1.23456 shown as 1.235 would lose its last digits if the cell were
            // merely opened and closed. Numeric columns compare values, so retyping 1.235 as
            // 1.2350 counts as unchanged too. Unchanged text also skips the range check.
            const bool unchanged = numeric ? TextToDouble(text) == TextToDouble(shown) : text == shown;
            const std::string refusal = unchanged ? std::string() : Refusal(column, text);
            if (!refusal.empty()) {
                m_bRefused = true;
                // Taken before the message box opens, because the box moves the focus itself.
                m_pRefusalFocus = QApplication::focusWidget();
                Prompts().AppMessageBox(refusal, MB_OK | MB_ICONWARNING);
            } else if (!unchanged) {
                Commit(key, column, text);
            }
        }
    }
    // Refilling in all cases puts the record's value back after a refusal and shows an accepted
    // value in the column's own format, including any adjustment made by Commit.
    FillList();
}

void CRecordGridDlg::OnItemChangedList(int /*row*/)
{
    // Whichever row the notification names, what counts is the row shown selected.
    m_nSelKey = SelectedKey();
    if (m_pDeleteButton)
        m_pDeleteButton->setEnabled(m_nSelKey >= 0 && HasRecord(m_nSelKey));
}

// Deletes without asking. The remaining records keep their keys, so the numbers shown may have
// gaps. The refill then finds no row for the erased key and leaves none selected.
void CRecordGridDlg::OnDeleteRecord()
{
    const int key = SelectedKey();
    if (key < 0 || !HasRecord(key))
        return;
    Erase(key);
    FillList();
}

// ---------------------------------------------------------------------------------------------
// CSoilInfoDlg

namespace {

// The position in this list is the column index used by the switches in CellText and Commit, so a
// column can't be moved or inserted here alone. The water and bond columns stay visible but locked
// when the model has no water line or no anchors.
std::vector<CRecordColumn> SoilColumns(bool water, bool anchor)
{
    return {
        {"序号", 40, false, ""},
        {"颜色", 50, true, ""},
        {"岩土体名称", 120, true, ""},
        {"容重\n(KN/m3)", 70, true, kUnsigned},
        {"C值\n(kPa)", 70, true, kUnsigned},
        {"φ值\n(度)", 70, true, kUnsigned},
        {"饱和容重\n(KN/m3)", 70, water, kUnsigned},
        {"水下C值\n(kPa)", 70, water, kUnsigned},
        {"水下φ值\n(度)", 70, water, kUnsigned},
        {"粘结强度\n标准值(kPa)", 70, anchor, kUnsigned},
    };
}

// A std::map iterates in ascending key order, so the grid rows come out sorted by record number.
template <class Map>
std::vector<int> MapKeys(const Map& map)
{
    std::vector<int> keys;
    keys.reserve(map.size());
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

}  // namespace

CSoilInfoDlg::CSoilInfoDlg(std::map<int, CSoilInfo> soils, bool hasWater, bool hasAnchor,
                           QWidget* parent)
    : CRecordGridDlg(parent, 1015, SoilColumns(hasWater, hasAnchor), 1), m_mapSoil(std::move(soils)),
      m_bHasWater(hasWater), m_bHasAnchor(hasAnchor)
{
    setWindowTitle(QString::fromUtf8("岩土层属性"));
    MakeButtons("删除");
    m_pImportButton = new QPushButton(QString::fromUtf8("导入数据"), this);
    m_pImportButton->setAutoDefault(false);
    connect(m_pImportButton, &QPushButton::clicked, this, [this] { OnImportSoils(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ListCtrl, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("注意：使用有效应力分析时应采用有效应力指标。"), this));
    row->addWidget(m_pDeleteButton);
    row->addWidget(m_pImportButton);
    row->addStretch(1);
    row->addWidget(m_pOkButton);
    row->addWidget(m_pCancelButton);
    layout->addLayout(row);
    // DialogSize multiplies before its integer division: 420 by 177 units become 735 by 309
    // pixels.
    resize(DialogSize(420, 177));
    InitGrid();
}

std::vector<int> CSoilInfoDlg::Keys() const { return MapKeys(m_mapSoil); }

// Columns that don't apply show "--" in place of the stored value. The value itself stays in the
// record and returns with the dialog unchanged, because those columns are locked.
std::string CSoilInfoDlg::CellText(int key, int column) const
{
    const CSoilInfo& s = m_mapSoil.at(key);
    switch (column) {
    case 2: return s.name;
    case 3: return Fixed(s.r, 3);
    case 4: return Fixed(s.c, 3);
    case 5: return Fixed(s.fi, 3);
    case 6: return m_bHasWater ? Fixed(s.rsat, 3) : "--";
    case 7: return m_bHasWater ? Fixed(s.csat, 3) : "--";
    case 8: return m_bHasWater ? Fixed(s.fisat, 3) : "--";
    case 9: return m_bHasAnchor ? Fixed(s.frbk, 1) : "--";
    default: return {};
    }
}

// The caller has already checked that the record exists, since at() throws for an unknown key. The
// number is parsed up front for all columns and simply not used for the name.
void CSoilInfoDlg::Commit(int key, int column, const std::string& text)
{
    CSoilInfo& s = m_mapSoil.at(key);
    const double v = TextToDouble(text);
    switch (column) {
    case 2: s.name = text; break;
    case 3: s.r = v; break;
    case 4: s.c = v; break;
    case 5: s.fi = v; break;
    case 6: s.rsat = v; break;
    case 7: s.csat = v; break;
    case 8: s.fisat = v; break;
    case 9: s.frbk = v; break;
    default: break;
    }
}

std::string CSoilInfoDlg::Refusal(int column, const std::string& text) const
{
    using namespace InputRange;
    switch (column) {
    case 3: return RangeRefusal("容重", UnitWeight, text);
    case 4: return RangeRefusal("C值", Cohesion, text);
    case 5: return RangeRefusal("φ值", FrictionAngle, text);
    case 6: return RangeRefusal("饱和容重", UnitWeight, text);
    case 7: return RangeRefusal("水下C值", Cohesion, text);
    case 8: return RangeRefusal("水下φ值", FrictionAngle, text);
    case 9: return RangeRefusal("粘结强度标准值", BondStrength, text);
    default: return {};
    }
}

void CSoilInfoDlg::OnImportSoils()
{
    FileDialogOptions options;
    options.initialName = "*.vlt";
    options.defaultExt = "vlt";
    options.filter = "Data File(*.vlt)|*.vlt|All File(*.*)|*.*||";
    std::string path;
    if (!Prompts().OpenFileDialog(options, path))
        return;
    // The file is read into a separate map, so a failed import leaves the dialog's records as they
    // were.
    std::map<int, CSoilInfo> imported;
    std::string error;
    if (!ReadProjectSoils(path, imported, error)) {
        Prompts().AppMessageBox(error, MB_OK);
        return;
    }
    for (const auto& [key, from] : imported) {
        // operator[] creates the layer if the number is new. Fields are copied one by one because
        // assigning the whole record would also replace the layer's line. With layers 0, 1, 2 here
        // and 1, 3 in the file, 0 and 2 stay, 1 takes new properties and 3 is added. Only the
        // dialog's copy changes, so Cancel also undoes an import.
        CSoilInfo& to = m_mapSoil[key];
        to.soil_id = key;
        to.name = from.name;
        to.r = from.r;
        to.c = from.c;
        to.fi = from.fi;
        to.rsat = from.rsat;
        to.csat = from.csat;
        to.fisat = from.fisat;
        to.frbk = from.frbk;
        to.color = from.color;
    }
    FillList();
}

// Checks the header row before loading anything else: the file must open, hold a Morvast row with
// at least three columns, and carry a version from 0 up to kProjectFileVersion. On every failure,
// exceptions derived from std::exception included, error is set and soils is left untouched.
bool ReadProjectSoils(const std::string& path, std::map<int, CSoilInfo>& soils, std::string& error)
{
    try {
        CSqliteDb db;
        if (!db.OpenReadOnly(path)) {
            error = kMsgBadFormat;
            return false;
        }
        CSqliteStmt header;
        if (!header.Prepare(db, "select * from Morvast limit 1;") || !header.StepRow() ||
            header.ColumnCount() < 3) {
            error = kMsgBadFormat;
            return false;
        }
        // The version is the third column, which is why fewer than three were refused above. It
        // has to be copied out before the statement is finalized.
        const std::int64_t version = header.ColumnInt64(2);
        header.Finalize();
        if (version > kProjectFileVersion) {
            error = kMsgNewerVersion;
            return false;
        }
        if (version < 0) {
            error = kMsgBadFormat;
            return false;
        }
        CSoilData data;
        if (!data.LoadFromDb(db)) {
            error = kMsgBadFormat;
            return false;
        }
        // The caller's map is replaced only here, after the whole load has succeeded.
        soils = std::move(data.SoilMap);
        return true;
    } catch (const std::exception&) {
        error = kMsgBadFormat;
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Load dialogs

namespace {

// Right-hand column of the load dialogs: the angle sketch, its caption and the buttons.
void LoadLayout(CRecordGridDlg& dlg, CListCtrlEx* grid, QPushButton* del, QPushButton* ok,
                QPushButton* cancel)
{
    auto* layout = new QHBoxLayout(&dlg);
    layout->addWidget(grid, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(AngleIcon(&dlg, false), 0, Qt::AlignHCenter);
    side->addWidget(new QLabel(QString::fromUtf8("荷载角度"), &dlg), 0, Qt::AlignHCenter);
    side->addWidget(del);
    side->addStretch(1);
    side->addWidget(ok);
    side->addWidget(cancel);
    layout->addLayout(side);
}

// The grid shows the direction from the loaded point to the arrow's tail; the record holds
// the direction of action.
double LoadAngleShown(double stored) { return std::fmod(stored + 180.0, 360.0); }
// Undoes LoadAngleShown: 90 entered is stored as 270, and 270 + 180 = 450 shows as 90 again. An
// entered 360 is stored as 180 and comes back as 0. From -180 upwards the result lies in [0, 360);
// below that, fmod keeps the negative sign.
double LoadAngleStored(double entered) { return std::fmod(entered + 180.0, 360.0); }
// A negative load becomes 0 without a message. As the grid is refilled after the commit, the user
// sees the 0 at once.
double NonNegative(double v) { return v < 0.0 ? 0.0 : v; }

}  // namespace

CPntloadDlg::CPntloadDlg(std::map<int, CPntLoadInfo> loads, QWidget* parent)
    : CRecordGridDlg(parent, 1031,
                     {
                         {"序号", 40, false, ""},
                         {"荷载\nX位置", 90, true, kSigned},
                         {"荷载值\nq(KPa)", 70, true, kSigned},
                         {"荷载角度\n(0-360度)", 70, true, kSigned},
                         {"标示\n颜色", 50, true, ""},
                     },
                     4),
      m_mapLoad(std::move(loads))
{
    setWindowTitle(QString::fromUtf8("点荷载数据"));
    MakeButtons("删除");
    LoadLayout(*this, m_ListCtrl, m_pDeleteButton, m_pOkButton, m_pCancelButton);
    resize(DialogSize(242, 153));
    InitGrid();
}

std::vector<int> CPntloadDlg::Keys() const { return MapKeys(m_mapLoad); }

std::string CPntloadDlg::CellText(int key, int column) const
{
    const CPntLoadInfo& l = m_mapLoad.at(key);
    switch (column) {
    case 1: return Fixed(l.PosX, 3);
    case 2: return Fixed(l.Load, 3);
    // The angle goes through the conversion here and its inverse in Commit; both must change
    // together, or each edit would turn the load.
    case 3: return Fixed(LoadAngleShown(l.Angle), 3);
    default: return {};
    }
}

void CPntloadDlg::Commit(int key, int column, const std::string& text)
{
    CPntLoadInfo& l = m_mapLoad.at(key);
    const double v = TextToDouble(text);
    switch (column) {
    case 1: l.PosX = v; break;
    case 2: l.Load = NonNegative(v); break;
    case 3: l.Angle = LoadAngleStored(v); break;
    default: break;
    }
}

std::string CPntloadDlg::Refusal(int column, const std::string& text) const
{
    return column == 3 ? RangeRefusal("荷载角度", InputRange::Direction, text) : std::string();
}

CDistLoadDlg::CDistLoadDlg(std::map<int, CDistLoadInfo> loads, QWidget* parent)
    : CRecordGridDlg(parent, 1032,
                     {
                         {"序号", 40, false, ""},
                         {"荷载\nX1位置", 90, true, kSigned},
                         {"荷载值\nq1(KPa)", 70, true, kSigned},
                         {"荷载\nX2位置", 90, true, kSigned},
                         {"荷载值\nq2(KPa)", 70, true, kSigned},
                         {"荷载角度\n(0-360度)", 70, true, kSigned},
                         {"标示\n颜色", 50, true, ""},
                     },
                     6),
      m_mapLoad(std::move(loads))
{
    setWindowTitle(QString::fromUtf8("线荷载数据"));
    MakeButtons("删除");
    LoadLayout(*this, m_ListCtrl, m_pDeleteButton, m_pOkButton, m_pCancelButton);
    resize(DialogSize(330, 152));
    InitGrid();
}

std::vector<int> CDistLoadDlg::Keys() const { return MapKeys(m_mapLoad); }

std::string CDistLoadDlg::CellText(int key, int column) const
{
    const CDistLoadInfo& l = m_mapLoad.at(key);
    switch (column) {
    case 1: return Fixed(l.X1, 3);
    case 2: return Fixed(l.Load1, 3);
    case 3: return Fixed(l.X2, 3);
    case 4: return Fixed(l.Load2, 3);
    case 5: return Fixed(LoadAngleShown(l.Angle), 3);
    default: return {};
    }
}

// Both ends share one angle, while each end has its own position and load. An edit changes just
// the field of its own column.
void CDistLoadDlg::Commit(int key, int column, const std::string& text)
{
    CDistLoadInfo& l = m_mapLoad.at(key);
    const double v = TextToDouble(text);
    switch (column) {
    case 1: l.X1 = v; break;
    case 2: l.Load1 = NonNegative(v); break;
    case 3: l.X2 = v; break;
    case 4: l.Load2 = NonNegative(v); break;
    case 5: l.Angle = LoadAngleStored(v); break;
    default: break;
    }
}

std::string CDistLoadDlg::Refusal(int column, const std::string& text) const
{
    return column == 5 ? RangeRefusal("荷载角度", InputRange::Direction, text) : std::string();
}

// ---------------------------------------------------------------------------------------------
// CAnchorDlg

namespace {
// Must match the place of the prestressed column in the constructor's list and its case in
// CellText. The column is locked for typing and has no case in Commit; a double click is what
// changes it.
constexpr int kActiveColumn = 9;
}

CAnchorDlg::CAnchorDlg(std::map<int, CAnchorInfo> anchors, double unliftFactor, QWidget* parent)
    : CRecordGridDlg(parent, 1034,
                     {
                         {"编号", 40, false, ""},
                         {"锚杆\n位置X", 90, true, kSigned},
                         {"锚杆\n位置Y", 90, true, kSigned},
                         {"锚杆长度\n(m)", 70, true, kUnsigned},
                         {"锚杆角度\n(0-360度)", 70, true, kSigned},
                         {"锚杆水平\n间距(m)", 70, true, kUnsigned},
                         {"锚杆抗\n拉力(KN)", 70, true, kUnsigned},
                         {"锚固段\n长度(m)", 70, true, kUnsigned},
                         {"锚固段\n直径(m)", 70, true, kUnsigned},
                         {"是否\n预应力", 60, false, ""},
                         {"法向力\n发挥系数", 70, true, kUnsigned},
                         {"标示\n颜色", 50, true, ""},
                     },
                     11),
      m_mapAnchor(std::move(anchors)), m_dUnliftFactor(unliftFactor)
{
    setWindowTitle(QString::fromUtf8("锚杆数据"));
    MakeButtons("删除锚杆");
    m_pUnliftEdit = new QLineEdit(this);
    m_pUnliftEdit->setFixedWidth(64);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ListCtrl, 1);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QString::fromUtf8("锚杆角度说明："), this));
    row1->addWidget(AngleIcon(this, true));
    row1->addSpacing(24);
    row1->addWidget(new QLabel(QString::fromUtf8("锚杆锚固体抗拔安全系数K="), this));
    row1->addWidget(m_pUnliftEdit);
    row1->addStretch(1);
    layout->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(
        QString::fromUtf8(
            "注：预应力锚杆Fs=抗滑力/(下滑力-锚杆切向力)  非预应力锚杆Fs=(抗滑力+锚杆切向力)/下滑力"),
        this));
    row2->addStretch(1);
    row2->addWidget(m_pDeleteButton);
    row2->addWidget(m_pOkButton);
    row2->addWidget(m_pCancelButton);
    layout->addLayout(row2);
    resize(DialogSize(491, 191));

    // Needs the edit field created above, and shows the factor the caller passed in.
    DoDataExchange(false);
    connect(m_ListCtrl, &QTableWidget::cellDoubleClicked, this,
            [this](int r, int c) { OnDblClickList(r, c); });
    InitGrid();
}

std::vector<int> CAnchorDlg::Keys() const { return MapKeys(m_mapAnchor); }

std::string CAnchorDlg::CellText(int key, int column) const
{
    const CAnchorInfo& a = m_mapAnchor.at(key);
    switch (column) {
    case 1: return Fixed(a.X, 3);
    case 2: return Fixed(a.Y, 3);
    case 3: return Fixed(a.Length, 2);
    // Adding a full turn first shows small negative angles as positive ones: -15 appears as 345,
    // and 375 as 15. The stored angle is only rewritten when the user enters a different value.
    case 4: return Fixed(std::fmod(a.Angle + 360.0, 360.0), 2);
    case 5: return Fixed(a.PlaneSpace, 1);
    case 6: return Fixed(a.TensileCapacity, 3);
    case 7: return Fixed(a.BondLength, 2);
    case 8: return Fixed(a.Diameter, 3);
    case 9: return a.IsActive != 0 ? "是" : "否";
    case 10: return Fixed(a.Kn, 2);
    default: return {};
    }
}

void CAnchorDlg::Commit(int key, int column, const std::string& text)
{
    CAnchorInfo& a = m_mapAnchor.at(key);
    const double v = TextToDouble(text);
    switch (column) {
    case 1: a.X = v; break;
    case 2: a.Y = v; break;
    case 3: a.Length = v; break;
    case 4: a.Angle = v; break;
    case 5: a.PlaneSpace = v; break;
    case 6: a.TensileCapacity = v; break;
    case 7: a.BondLength = v; break;
    case 8: a.Diameter = v; break;
    case 10: a.Kn = v; break;
    default: break;
    }
    // Keeps the bonded part no longer than the anchor, whichever of the two was edited. With
    // length 10 and bond length 6, a new length of 5 cuts the bond length to 5, and entering a
    // bond length of 12 gives 10. Lengthening the anchor later doesn't bring the old bond length
    // back.
    if ((column == 3 || column == 7) && a.BondLength > a.Length)
        a.BondLength = a.Length;
    a.Data = 0;  // the anchor's points are worked out again
}

std::string CAnchorDlg::Refusal(int column, const std::string& text) const
{
    using namespace InputRange;
    switch (column) {
    case 3: return RangeRefusal("锚杆长度", AnchorLength, text);
    case 4: return RangeRefusal("锚杆角度", Direction, text);
    case 5: return RangeRefusal("锚杆水平间距", AnchorSpacing, text);
    case 6: return RangeRefusal("锚杆抗拉力", AnchorCapacity, text);
    case 7: return RangeRefusal("锚固段长度", AnchorLength, text);
    case 8: return RangeRefusal("锚固段直径", AnchorDiameter, text);
    case 10: return RangeRefusal("法向力发挥系数", AnchorKn, text);
    default: return {};
    }
}

void CAnchorDlg::CommitColor(int key, COLORREF color)
{
    CAnchorInfo& a = m_mapAnchor.at(key);
    a.color = color;
    a.Data = 0;
}

void CAnchorDlg::OnDblClickList(int row, int column)
{
    if (column != kActiveColumn || row < 0 || row >= m_ListCtrl->GetItemCount())
        return;
    // No HasRecord check comes before this, so find() is used rather than at(), which would throw.
    auto it = m_mapAnchor.find(KeyOfRow(row));
    if (it == m_mapAnchor.end())
        return;
    CAnchorInfo& a = it->second;
    // Any non-zero flag counts as set, and toggling leaves only 0 or 1. Just the one cell is
    // rewritten, so the rows and the selection stay as they are.
    a.IsActive = a.IsActive != 0 ? 0 : 1;
    m_ListCtrl->SetItemText(row, kActiveColumn, a.IsActive != 0 ? "是" : "否");
}

bool CAnchorDlg::DoDataExchange(bool saveAndValidate)
{
    if (!saveAndValidate) {
        m_pUnliftEdit->setText(QString::fromStdString(StrFormat("%.15g", m_dUnliftFactor)));
        return true;
    }
    // The factor is parsed into a local and stored only after both checks, so a refused text
    // leaves m_dUnliftFactor as it was. The range test is written as a negation so that a NaN,
    // which fails every comparison, is refused as well.
    double v = 0.0;
    std::string message;
    if (!ParseDouble(m_pUnliftEdit->text().toStdString(), v))
        message = "请输入一个数。";
    else if (!(v >= kUnliftMin && v <= kUnliftMax))
        message = "请输入一个介于 0.01 和 10 之间的数。";
    if (!message.empty()) {
        Prompts().AppMessageBox(message, MB_OK | MB_ICONWARNING);
        // Puts the user back in the field with the text selected, so that typing replaces it.
        m_pUnliftEdit->setFocus();
        m_pUnliftEdit->selectAll();
        return false;
    }
    m_dUnliftFactor = v;
    return true;
}

// The open grid edit is finished first, and the factor is checked only if that succeeded, so one
// press of OK doesn't bring up messages for both.
void CAnchorDlg::OnBnClickedOk()
{
    if (!FinishOpenEdit() || !DoDataExchange(true))
        return;
    // The base version is named explicitly: this class's accept() calls this method, so a plain
    // accept() would recurse without end.
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// The view's entry points

int DoSoilInfoDialog(QWidget* parent, std::map<int, CSoilInfo>& soils, bool hasWater, bool hasAnchors)
{
    // The dialog works on a copy of soils, so Cancel needs no undo. After OK the whole map is
    // replaced, which is how deleted layers disappear for the caller too.
    CSoilInfoDlg dlg(soils, hasWater, hasAnchors, parent);
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    soils = std::move(dlg.m_mapSoil);
    return IDOK;
}

int DoPntLoadDialog(QWidget* parent, std::map<int, CPntLoadInfo>& loads)
{
    CPntloadDlg dlg(loads, parent);
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    loads = std::move(dlg.m_mapLoad);
    return IDOK;
}

int DoDistLoadDialog(QWidget* parent, std::map<int, CDistLoadInfo>& loads)
{
    CDistLoadDlg dlg(loads, parent);
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    loads = std::move(dlg.m_mapLoad);
    return IDOK;
}

int DoAnchorDialog(QWidget* parent, std::map<int, CAnchorInfo>& anchors, double& unliftFactor)
{
    CAnchorDlg dlg(anchors, unliftFactor, parent);
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    // Both results are handed over together after OK; on Cancel neither the anchors nor the factor
    // changes.
    anchors = std::move(dlg.m_mapAnchor);
    unliftFactor = dlg.m_dUnliftFactor;
    return IDOK;
}
