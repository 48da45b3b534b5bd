/*
 * Edits the search settings for slip surfaces in a two-column grid whose rows depend on the search
 * mode. CSearchParams holds a working copy of the settings: CopyFrom fills it, Rows turns it into
 * text, ApplyEdit takes one typed cell back, and CopyTo writes it to the surface data. CSearchDlg
 * connects this copy to the grid and refills the grid after each change, so the user sees the
 * value actually stored. DoSearchDialog writes to the caller's data only after OK. Mode and row
 * numbers tie these methods together: a row added to Rows needs the same index in ApplyEdit.
 */
#include "app/SearchDlg.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Dialogs.h"
#include "app/DlgLayout.h"
#include "app/ListCtrlEx.h"
#include "model/InputRanges.h"
#include "model/RegDefaults.h"
#include "model/SurfaceData.h"
#include "platform/Text.h"

namespace {

// A typed coordinate replaces the stored one only when it differs by more than this.
constexpr double kSameValue = 0.001;

QString ToQ(const std::string& s) { return QString::fromStdString(s); }

// NaN is caught first, since comparing it with the limits would be false either way; it becomes
// the lower limit.
double Clamp(double v, CRangeD r) { return std::isnan(v) ? r.lo : r.Clamp(v); }

// The limits are tested before the cast because converting a double outside the range of int is
// undefined. For a range of 1 to 300, 12.9 gives 12 and 1e12 gives 300.
int ClampWhole(double v, CRangeI r)
{
    // Written as a negated comparison so that NaN also takes this branch.
    if (!(v >= r.lo))
        return r.lo;
    if (v >= r.hi)
        return r.hi;
    return static_cast<int>(v);  // truncated, as the text's whole part
}

// Replaces `stored` by `v` when they differ by more than kSameValue.
bool Replace(double& stored, double v)
{
    // The negated test also rejects NaN, so unreadable input that yields NaN leaves the stored
    // coordinate alone. With 5.0 stored, 5.0004 is ignored and 5.002 is taken.
    if (!(std::fabs(v - stored) > kSameValue))
        return false;
    stored = v;
    return true;
}

std::string Fixed3(double v) { return FormatFixed(v, 3); }

}  // namespace

// Takes over only the fields of the given mode; the others keep the values this object already
// has. An unknown mode copies nothing but is still remembered, which gives an empty title and no
// rows.
void CSearchParams::CopyFrom(int mode, const CSurfaceData& s)
{
    GetSurface = mode;
    switch (mode) {
    case 0:
        Circledata = s.Circledata;
        CircleCentre1 = s.CircleCentre1;
        CircleRadius = s.CircleRadius;
        break;
    case 1:
        ScanData = s.ScanData;
        ScanCentreRange1 = s.ScanCentreRange1;
        XNum = s.XNum;
        YNum = s.YNum;
        RadiusStep = s.RadiusStep;
        break;
    case 2:
        CircleOutLeft = s.CircleOutLeft;
        CircleOutRight = s.CircleOutRight;
        for (int k = 0; k < 2; ++k) {
            // Only x is exchanged for these points, here and in CopyTo, as the grid offers no y
            // for them.
            CircleOutLeftPnt[k].x = s.CircleOutLeftPnt[k].x;
            CircleOutRightPnt[k].x = s.CircleOutRightPnt[k].x;
        }
        CircleOutLeftStep = s.CircleOutLeftStep;
        CircleOutRightStep = s.CircleOutRightStep;
        CircleOutRadiusStep = s.CircleOutRadiusStep;
        break;
    case 3:
        AutoCircleStep = s.AutoCircleStep;
        AutoCircleRadiusStep = s.AutoCircleRadiusStep;
        break;
    default: break;
    }
}

// Writes only the active mode's fields, so the settings of the other modes in `s` survive. The
// field lists here and in CopyFrom must match, or an edit would be lost on OK.
void CSearchParams::CopyTo(CSurfaceData& s) const
{
    switch (GetSurface) {
    case 0:
        s.Circledata = Circledata;
        s.CircleCentre1 = CircleCentre1;
        s.CircleRadius = CircleRadius;
        break;
    case 1:
        s.ScanData = ScanData;
        s.ScanCentreRange1 = ScanCentreRange1;
        s.XNum = XNum;
        s.YNum = YNum;
        s.RadiusStep = RadiusStep;
        break;
    case 2:
        s.CircleOutLeft = CircleOutLeft;
        s.CircleOutRight = CircleOutRight;
        for (int k = 0; k < 2; ++k) {
            s.CircleOutLeftPnt[k].x = CircleOutLeftPnt[k].x;
            s.CircleOutRightPnt[k].x = CircleOutRightPnt[k].x;
        }
        s.CircleOutLeftStep = CircleOutLeftStep;
        s.CircleOutRightStep = CircleOutRightStep;
        s.CircleOutRadiusStep = CircleOutRadiusStep;
        break;
    case 3:
        s.AutoCircleStep = AutoCircleStep;
        s.AutoCircleRadiusStep = AutoCircleRadiusStep;
        break;
    default: break;
    }
}

std::string CSearchParams::Title() const
{
    switch (GetSurface) {
    case 0: return "指定圆心与半径：";
    case 1: return "指定圆心搜索范围：";
    case 2: return "指定圆弧出口与入口范围：";
    case 3: return "全自动搜索：";
    default: return "";
    }
}

// The order of the rows is a contract with ApplyEdit, which identifies a field by its row index
// alone.
std::vector<std::pair<std::string, std::string>> CSearchParams::Rows() const
{
    // A coordinate whose flag is off is shown as an empty cell instead of its stored number, so
    // the user can tell "not given" from 0.000.
    auto given = [](bool on, double v) { return on ? Fixed3(v) : std::string(); };
    switch (GetSurface) {
    case 0:
        return {{"圆心X坐标", given(Circledata != 0, CircleCentre1.x)},
                {"圆心Y坐标", given(Circledata != 0, CircleCentre1.y)},
                {"圆弧半径", Fixed3(CircleRadius)}};
    case 1:
        return {{"左下角X坐标", given(ScanData, ScanCentreRange1[0].x)},
                {"左下角Y坐标", given(ScanData, ScanCentreRange1[0].y)},
                {"右上角X坐标", given(ScanData, ScanCentreRange1[1].x)},
                {"右上角Y坐标", given(ScanData, ScanCentreRange1[1].y)},
                {"X向均分数(1-300)", StrFormat("%d", XNum)},
                {"Y向均分数(1-300)", StrFormat("%d", YNum)},
                {"半径步长(0.01-5m)", FormatFixed(RadiusStep, 2)}};
    case 2:
        return {{"左剪出入口X1坐标", given(CircleOutLeft != 0, CircleOutLeftPnt[0].x)},
                {"左剪出入口X2坐标", given(CircleOutLeft != 0, CircleOutLeftPnt[1].x)},
                {"搜索步长(0.01-10)", Fixed3(CircleOutLeftStep)},
                {"右剪出入口X1坐标", given(CircleOutRight != 0, CircleOutRightPnt[0].x)},
                {"右剪出入口X2坐标", given(CircleOutRight != 0, CircleOutRightPnt[1].x)},
                {"搜索步长(0.01-10)", Fixed3(CircleOutRightStep)},
                {"搜索半径步长(0.01-5)", Fixed3(CircleOutRadiusStep)}};
    case 3:
        return {{"遍历坡面步长(0.01-10)", Fixed3(AutoCircleStep)},
                {"搜索半径步长(0.01-5)", Fixed3(AutoCircleRadiusStep)}};
    default: return {};
    }
}

// Limits are applied here, at each edit, so the steps, counts and radius taken from the grid need
// no further check on OK. A row outside the mode's list changes nothing.
void CSearchParams::ApplyEdit(int row, const std::string& t)
{
    const double v = TextToDouble(t);
    switch (GetSurface) {
    case 0:
        if (row == 0 || row == 1) {
            if (Replace(row == 0 ? CircleCentre1.x : CircleCentre1.y, v))
                Circledata = 1;
        } else if (row == 2) {
            // NaN, zero and negative input, like anything else below the minimum, becomes the
            // minimum radius; there is no upper limit here.
            const double r =
                std::isnan(v) || v < InputRange::MinCircleRadius ? InputRange::MinCircleRadius : v;
            // A given arc whose radius is changed is a circle of that radius from now on.
            if (r != CircleRadius && Circledata != 0)
                Circledata = 1;
            // Stored after the comparison above, which needs the old radius to detect a change.
            CircleRadius = r;
        }
        break;
    case 1:
        if (row >= 0 && row <= 3) {
            // Rows 0 to 3 run x, y of the first corner, then x, y of the second: row / 2 picks the
            // corner and row % 2 the coordinate, so row 3 is y of corner 1.
            CPntStr& p = ScanCentreRange1[row / 2];
            if (Replace(row % 2 == 0 ? p.x : p.y, v))
                ScanData = true;
        } else if (row == 4 || row == 5) {
            (row == 4 ? XNum : YNum) = ClampWhole(v, InputRange::GridNum);
        } else if (row == 6) {
            RadiusStep = Clamp(v, InputRange::RadiusStep);
        }
        break;
    case 2:
        switch (row) {
        case 0:
        case 1: Replace(CircleOutLeftPnt[row].x, v); break;
        case 3:
        // The right side's coordinates start at row 3, so row 4 edits index 1.
        case 4: Replace(CircleOutRightPnt[row - 3].x, v); break;
        case 2: CircleOutLeftStep = Clamp(v, InputRange::CircleOutStep); break;
        case 5: CircleOutRightStep = Clamp(v, InputRange::CircleOutStep); break;
        case 6: CircleOutRadiusStep = Clamp(v, InputRange::CircleOutRadiusStep); break;
        default: break;
        }
        break;
    case 3:
        if (row == 0)
            AutoCircleStep = Clamp(v, InputRange::AutoCircleStep);
        else if (row == 1)
            AutoCircleRadiusStep = Clamp(v, InputRange::AutoCircleRadiusStep);
        break;
    default: break;
    }
}

// Resets only step sizes and grid counts; coordinates and the flags that mark them as given stay.
// Mode 0 has neither steps nor counts, so nothing changes there.
void CSearchParams::Defaults()
{
    // A freshly constructed object supplies the defaults, which keeps the member initialisers
    // their single source.
    const CSearchParams d;
    switch (GetSurface) {
    case 1:
        XNum = d.XNum;
        YNum = d.YNum;
        RadiusStep = d.RadiusStep;
        break;
    case 2:
        CircleOutLeftStep = d.CircleOutLeftStep;
        CircleOutRightStep = d.CircleOutRightStep;
        CircleOutRadiusStep = d.CircleOutRadiusStep;
        break;
    case 3:
        AutoCircleStep = d.AutoCircleStep;
        AutoCircleRadiusStep = d.AutoCircleRadiusStep;
        break;
    default: break;
    }
}

CSearchDlg::CSearchDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("搜索框选项"));
    m_pTitle = new QLabel(this);
    m_pList = new CListCtrlEx(this);
    m_pList->SetDlgCtrlID(1011);
    m_pDefaults = new QPushButton(QStringLiteral("默认值"), this);
    m_pSetDefault = new QPushButton(QStringLiteral("设为默认"), this);
    m_pOk = new QPushButton(QStringLiteral("确定"), this);
    m_pCancel = new QPushButton(QStringLiteral("取消"), this);
    m_pOk->setDefault(true);
    m_pList->setMinimumSize(260, 190);

    auto* buttons = DefaultsButtonRow(m_pDefaults, m_pSetDefault, m_pOk, m_pCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_pTitle);
    lay->addWidget(m_pList, 1);
    lay->addLayout(buttons);

    // Each finished cell edit goes to m_Params at once, which is why OK below can be connected
    // straight to accept.
    connect(m_pList, &CListCtrlEx::endLabelEdit, this, &CSearchDlg::OnEndLabelEdit);
    connect(m_pDefaults, &QPushButton::clicked, this, &CSearchDlg::OnDefaults);
    connect(m_pSetDefault, &QPushButton::clicked, this, &CSearchDlg::OnSetDefault);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// m_Params must be filled before this call, since the title and rows are built from it.
void CSearchDlg::OnInitDialog()
{
    m_pList->SetExtendedStyle(m_pList->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // Old columns are removed first, so a repeated call does not double them.
    while (m_pList->GetColumnCount() > 0)
        m_pList->DeleteColumn(0);
    m_pList->InsertColumn(0, "圆心", LVCFMT_CENTER, 160);
    m_pList->InsertColumn(1, "数值", LVCFMT_CENTER, 80);
    m_pList->SetHeaderHeight(1.0);
    m_pList->SetRowHeight(20);
    m_pList->m_bReadOnly = false;
    // Column 0 holds the row labels, which must not be edited; only the value column takes input.
    m_pList->m_abEditable[0] = 0;
    m_pList->m_astrValidChars[1] = "-0123456789.";
    // A value cell left empty changes nothing (a centre or range not given stays so).
    m_pList->m_bEmptyKeepsCell = true;
    FillList();
}

// Rebuilds title, rows and m_Shown together. m_Shown keeps each value's text by row index, so
// OnEndLabelEdit can tell a real change from a closed editor.
void CSearchDlg::FillList()
{
    m_pList->DeleteAllItems();
    m_pTitle->setText(ToQ(m_Params.Title()));
    m_Shown.clear();
    const auto rows = m_Params.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = m_pList->InsertItem(static_cast<int>(i), rows[i].first);
        m_pList->SetItemText(r, 1, rows[i].second);
        m_Shown.push_back(rows[i].second);
    }
}

void CSearchDlg::OnEndLabelEdit(int row, int column)
{
    if (column != 1 || row < 0 || row >= static_cast<int>(m_Shown.size()))
        return;
    // Comparing text protects digits the grid does not show: a radius of 12.34567 appears as
    // 12.346, and leaving that cell unchanged must not store 12.346.
    const std::string t = m_pList->GetItemText(row, 1);
    // A cancelled edit leaves the text as shown and changes nothing.
    if (t == m_Shown[static_cast<std::size_t>(row)])
        return;
    m_Params.ApplyEdit(row, t);
    // The whole list is refilled because one edit can alter other cells: the first coordinate
    // entered in mode 0 or 1 also makes the remaining ones visible. It also shows limited values
    // as stored.
    FillList();
}

void CSearchDlg::OnDefaults()
{
    m_Params.Defaults();
    FillList();
}

void CSearchDlg::OnSetDefault()
{
    // A temporary carries the active mode's values to WriteSearchDefaults, so the caller's surface
    // data is not touched and a later cancel still leaves it as it was.
    CSurfaceData s;
    m_Params.CopyTo(s);
    WriteSearchDefaults(m_Params.GetSurface, s, m_pRegistry);
}

// Edits work on the dialog's own copy, so on cancel `surface` is unchanged. CopyFrom has to come
// before OnInitDialog, which shows the copied values.
int DoSearchDialog(QWidget* parent, int getSurface, CSurfaceData& surface)
{
    CSearchDlg dlg(parent);
    dlg.m_Params.CopyFrom(getSurface, surface);
    dlg.OnInitDialog();
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    dlg.m_Params.CopyTo(surface);
    return IDOK;
}
