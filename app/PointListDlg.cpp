#include "app/PointListDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstddef>
#include <utility>

#include "app/Dialogs.h"
#include "platform/Prompts.h"
#include "platform/Text.h"

namespace {

constexpr const char* kCaption = "Morvast";
// The character set given to both coordinate columns. It holds no minus sign and no exponent
// letter.
constexpr const char* kCoordChars = "0123456789.";
// A point moved by the check lands on the previous x plus the step; rounding must not make it
// fail the next check.
constexpr double kStepSlack = 1e-9;

void SetupPointGrid(CListCtrlEx& grid, int firstWidth, double headerRatio)
{
    grid.SetExtendedStyle(grid.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    grid.InsertColumn(0, "序号", LVCFMT_CENTER, firstWidth);
    grid.InsertColumn(1, "坐标X", LVCFMT_CENTER, 70);
    grid.InsertColumn(2, "坐标Y", LVCFMT_CENTER, 70);
    grid.InsertColumn(3, "ΔX(m)", LVCFMT_CENTER, 70);
    grid.InsertColumn(4, "ΔY(m)", LVCFMT_CENTER, 70);
    grid.SetHeaderHeight(headerRatio);
    grid.SetRowHeight(20);
    grid.m_bReadOnly = false;
    // Only X and Y can be edited; the number and the two differences are worked out again by
    // FillPointRows.
    for (int c = 0; c < 5; ++c)
        grid.m_abEditable[static_cast<std::size_t>(c)] = (c == 1 || c == 2) ? 1 : 0;
    grid.m_astrValidChars[1] = kCoordChars;
    grid.m_astrValidChars[2] = kCoordChars;
}

void FillPointRows(CListCtrlEx& grid, const std::vector<CPntStr>* points)
{
    grid.DeleteAllItems();
    if (!points)
        return;
    for (std::size_t i = 0; i < points->size(); ++i) {
        const CPntStr& p = (*points)[i];
        const double dx = i == 0 ? 0.0 : p.x - (*points)[i - 1].x;
        const double dy = i == 0 ? 0.0 : p.y - (*points)[i - 1].y;
        const int row = grid.InsertItem(static_cast<int>(i), StrFormat("%d", static_cast<int>(i) + 1));
        grid.SetItemText(row, 1, FormatCellValue(p.x, 3));
        grid.SetItemText(row, 2, FormatCellValue(p.y, 3));
        grid.SetItemText(row, 3, FormatCellValue(dx, 3));
        grid.SetItemText(row, 4, FormatCellValue(dy, 3));
    }
}

// Takes the edited coordinate into the point of that row. A cell left as it was shown keeps
// the point's full precision.
void CommitPointCell(CListCtrlEx& grid, std::vector<CPntStr>* points, int row, int column)
{
    if (!points || row < 0 || static_cast<std::size_t>(row) >= points->size())
        return;
    if (column != 1 && column != 2)
        return;
    CPntStr& p = (*points)[static_cast<std::size_t>(row)];
    double& target = column == 1 ? p.x : p.y;
    const double value = TextToDouble(grid.GetItemText(row, column));
    if (value == TextToDouble(FormatCellValue(target, 3)))
        return;
    target = value;
}

// Creates OK and Cancel, hands them back through the reference parameters and leaves the
// connections to the caller. A null deleteButton is left out; otherwise it sits on the left,
// parted from the others by the stretch.
void BuildButtons(QDialog& dlg, QVBoxLayout& layout, QPushButton* deleteButton, QPushButton*& ok,
                  QPushButton*& cancel)
{
    auto* row = new QHBoxLayout;
    if (deleteButton)
        row->addWidget(deleteButton);
    row->addStretch(1);
    ok = new QPushButton("确定", &dlg);
    cancel = new QPushButton("取消", &dlg);
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout.addLayout(row);
}

// Called first in both OnOK methods, so that an edit still in progress is ended before the points
// are checked.
void FinishOpenEdit(CListCtrlEx& grid)
{
    if (CListCellEdit* editor = grid.ActiveEditor())
        editor->FinishEdit();
}

}  // namespace

// Moves the first point that lies less than kMinStepX beyond its predecessor and returns its
// index, or -1 if there is none. The index is at least 1, since the first point is never moved;
// lists of fewer than two points pass. With a step of 0.001, x values of 0, 10, 4, 6 become 0, 10,
// 10.001, 6 and the result is 2. The next call moves the 6 to 10.002.
int CorrectFirstStepX(std::vector<CPntStr>& points)
{
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (points[i].x - points[i - 1].x < kMinStepX - kStepSlack) {
            points[i].x = points[i - 1].x + kMinStepX;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// CPointListDlg

CPointListDlg::CPointListDlg(Kind kind, std::vector<CPntStr> points, QWidget* parent)
    : QDialog(parent), m_Kind(kind), m_PntList(std::move(points))
{
    const char* title = kind == Kind::Ground    ? "坡面数据"
                        : kind == Kind::Surface ? "滑面数据"
                                                : "水位线数据";
    setWindowTitle(QString::fromUtf8(title));
    auto* layout = new QVBoxLayout(this);
    m_ListCtrl = new CListCtrlEx(this);
    m_ListCtrl->SetDlgCtrlID(1010);
    layout->addWidget(m_ListCtrl, 1);
    // Only the water line can be deleted as a whole here; the other kinds get no such button.
    if (kind == Kind::Water) {
        m_pDeleteButton = new QPushButton("删除", this);
        // Buttons in a QDialog are auto-default, so Enter would press this one when it has the
        // focus. Switching that off keeps Enter from clearing the points.
        m_pDeleteButton->setAutoDefault(false);
        connect(m_pDeleteButton, &QPushButton::clicked, this, [this] { OnDelete(); });
    }
    BuildButtons(*this, *layout, m_pDeleteButton, m_pOkButton, m_pCancelButton);
    connect(m_pOkButton, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pCancelButton, &QPushButton::clicked, this, &QDialog::reject);

    const bool surface = kind == Kind::Surface;
    SetupPointGrid(*m_ListCtrl, surface ? 50 : 40, surface ? 1.5 : 1.2);
    connect(m_ListCtrl, &CListCtrlEx::endLabelEdit, this,
            [this](int row, int column) { OnEndLabelEditList(row, column); });
    FillList();
    m_ListCtrl->AutoSizeColumns();
    resize(420, 360);
}

CPointListDlg::~CPointListDlg() { m_ListCtrl->disconnect(this); }

void CPointListDlg::FillList() { FillPointRows(*m_ListCtrl, &m_PntList); }

// The whole grid is filled again because one edit changes more than its own cell: a new X in row 2
// also changes ΔX in rows 2 and 3.
void CPointListDlg::OnEndLabelEditList(int row, int column)
{
    CommitPointCell(*m_ListCtrl, &m_PntList, row, column);
    FillList();
}

// Empties the dialog's copy, so Cancel still keeps the caller's points.
void CPointListDlg::OnDelete()
{
    if (m_Kind != Kind::Water)
        return;
    m_PntList.clear();
    FillList();
    update();
}

void CPointListDlg::OnOK()
{
    FinishOpenEdit(*m_ListCtrl);
    const int i = CorrectFirstStepX(m_PntList);
    // The point has already been moved when the message appears. The text counts from 1, so index
    // 2 is reported as number 3 against number 2. Staying open lets the user see the new value,
    // and the next OK checks the list from the start.
    if (i > 0) {
        Prompts().MessageBox(StrFormat("序号%d坐标X的值应比序号%d的值大0.001", i + 1, i), kCaption,
                             MB_OK | MB_ICONERROR);
        FillList();
        return;
    }
    done(QDialog::Accepted);
}

// ---------------------------------------------------------------------------------------------
// CSoilDlg

CSoilDlg::CSoilDlg(std::map<int, CSoilInfo> soils, QWidget* parent)
    : QDialog(parent), m_mapSoil(std::move(soils))
{
    setWindowTitle(QString::fromUtf8("岩土层数据"));
    auto* layout = new QVBoxLayout(this);
    m_pCombo = new QComboBox(this);
    layout->addWidget(m_pCombo);
    m_ListCtrl = new CListCtrlEx(this);
    m_ListCtrl->SetDlgCtrlID(1011);
    layout->addWidget(m_ListCtrl, 1);
    m_pDeleteButton = new QPushButton("删除", this);
    m_pDeleteButton->setAutoDefault(false);
    BuildButtons(*this, *layout, m_pDeleteButton, m_pOkButton, m_pCancelButton);
    connect(m_pDeleteButton, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_pOkButton, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pCancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The map key travels as item data, because keys may have gaps and then differ from the combo
    // positions. The label shows the key plus 1.
    for (const auto& [key, soil] : m_mapSoil)
        m_pCombo->addItem(QString::fromStdString(StrFormat("%d：%s", key + 1, soil.name.c_str())), key);
    m_pCombo->setCurrentIndex(m_pCombo->count() > 0 ? 0 : -1);
    SetupPointGrid(*m_ListCtrl, 40, 1.2);
    // Set by hand because the combo's signal is not connected yet. Connecting it earlier would run
    // FillList while items are being added, before the grid has its columns.
    m_nSelKey = m_pCombo->count() > 0 ? m_pCombo->itemData(0).toInt() : -1;
    connect(m_ListCtrl, &CListCtrlEx::endLabelEdit, this,
            [this](int row, int column) { OnEndLabelEditList(row, column); });
    connect(m_pCombo, &QComboBox::currentIndexChanged, this,
            [this](int index) { OnSelChangeCombo(index); });
    FillList();
    m_ListCtrl->AutoSizeColumns();
    resize(420, 380);
}

// Points into m_mapSoil, so edits through it change the dialog's copy directly. It is null when no
// layer is selected or the key is missing, which FillPointRows and CommitPointCell accept.
std::vector<CPntStr>* CSoilDlg::SelectedLine()
{
    if (m_nSelKey < 0)
        return nullptr;
    auto it = m_mapSoil.find(m_nSelKey);
    return it == m_mapSoil.end() ? nullptr : &it->second.PntList1;
}

CSoilDlg::~CSoilDlg() { m_ListCtrl->disconnect(this); }

void CSoilDlg::FillList() { FillPointRows(*m_ListCtrl, SelectedLine()); }

void CSoilDlg::OnEndLabelEditList(int row, int column)
{
    CommitPointCell(*m_ListCtrl, SelectedLine(), row, column);
    FillList();
}

void CSoilDlg::OnSelChangeCombo(int index)
{
    m_nSelKey = index >= 0 ? m_pCombo->itemData(index).toInt() : -1;
    FillList();
}

// Clears the points of the selected layer; the layer itself stays in the map and in the combo.
void CSoilDlg::OnDelete()
{
    if (std::vector<CPntStr>* line = SelectedLine()) {
        line->clear();
        FillList();
    }
}

// Checks every layer in key order, not just the one on screen, and stops at the first that needed
// a correction. The open edit must end before the loop, while m_nSelKey still names the layer it
// belongs to.
void CSoilDlg::OnOK()
{
    FinishOpenEdit(*m_ListCtrl);
    for (auto& [key, soil] : m_mapSoil) {
        const int i = CorrectFirstStepX(soil.PntList1);
        if (i <= 0)
            continue;
        Prompts().MessageBox(
            StrFormat("%s：序号%d坐标X的值应比序号%d的值大0.001", soil.name.c_str(), i + 1, i), kCaption,
            MB_OK | MB_ICONERROR);
        const int item = m_pCombo->findData(key);
        m_nSelKey = key;
        {
            // m_nSelKey is already set and FillList follows, so the signal is blocked to keep
            // OnSelChangeCombo from filling the grid a second time.
            const QSignalBlocker block(m_pCombo);
            m_pCombo->setCurrentIndex(item);
        }
        FillList();
        return;
    }
    done(QDialog::Accepted);
}

// ---------------------------------------------------------------------------------------------
// The view's entry points

namespace {

// The dialog takes a copy of the points. On Cancel the caller's list is untouched; on OK the
// edited copy is moved into it, as the dialog ends here anyway.
int RunPointListDialog(QWidget* parent, CPointListDlg::Kind kind, std::vector<CPntStr>& points)
{
    CPointListDlg dlg(kind, points, parent);
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    points = std::move(dlg.m_PntList);
    return IDOK;
}

}  // namespace

int DoGroundDialog(QWidget* parent, std::vector<CPntStr>& points)
{
    return RunPointListDialog(parent, CPointListDlg::Kind::Ground, points);
}

int DoPolySurfaceDialog(QWidget* parent, std::vector<CPntStr>& points)
{
    return RunPointListDialog(parent, CPointListDlg::Kind::Surface, points);
}

int DoWaterDialog(QWidget* parent, std::vector<CPntStr>& points)
{
    return RunPointListDialog(parent, CPointListDlg::Kind::Water, points);
}

// Works like RunPointListDialog, but for the whole map of layers: OK replaces them together and
// Cancel drops the edits to all of them.
int DoSoilDialog(QWidget* parent, std::map<int, CSoilInfo>& soils)
{
    CSoilDlg dlg(soils, parent);
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    soils = std::move(dlg.m_mapSoil);
    return IDOK;
}
