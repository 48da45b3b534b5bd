/*
 * Runs two modal dialogs: one chooses which slip surfaces are shown by a range of stability
 * factors, the other which parts of a drawing are exported. Each Do...Dialog function creates its
 * dialog, calls OnInitDialog to fill the controls, runs it, and copies the members to the caller's
 * variables only after OK. The public members carry the values between caller and controls, so the
 * range dialog's members must be set before OnInitDialog. In the range dialog the edits hold the
 * current input, and UpdateData moves it into the members.
 */
#include "app/ResultDispDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Dialogs.h"
#include "app/DlgLayout.h"
#include "app/SetProjDlg.h"
#include "model/RegDefaults.h"
#include "platform/Text.h"

namespace {

constexpr double kDefaultLower = 1.0;
constexpr double kDefaultUpper = 1.3;
// Also the gap ClampDispBounds puts between crossed bounds; one step is just visible in the edits'
// single decimal.
constexpr double kStep = 0.1;

QString ToQ(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// With a range of 0 to 5, stepping 4.95 up gives 5.05 and returns 5, and stepping 0.05 down gives
// -0.05 and returns 0. A value far outside the range comes back to its nearer end in one step.
double StepDispBound(double value, int delta, CRangeD range)
{
    const double v = delta >= 1 ? value + kStep : value - kStep;
    if (!(v > range.lo))  // at or below the lower end, and NaN
        return range.lo;
    if (v >= range.hi)
        return range.hi;
    return v;
}

void ClampDispBounds(int choice, double& lower, double& upper)
{
    // With all surfaces shown the bounds are not used as a filter choice, so they pass through as
    // typed.
    if (choice != 1)
        return;
    // Both bounds are clamped before they are compared, so the comparison sees the final upper
    // bound. If 1.5 and 1.3 both lie in their ranges, the lower one becomes 1.2; equal bounds stay
    // equal.
    lower = InputRange::DispMin.Clamp(lower);
    upper = InputRange::DispMax.Clamp(upper);
    if (lower > upper)
        lower = upper - kStep;
}

CSpinButton::CSpinButton(QWidget* parent) : QWidget(parent)
{
    m_pUp = new QToolButton(this);
    m_pUp->setArrowType(Qt::UpArrow);
    m_pDown = new QToolButton(this);
    m_pDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_pUp, m_pDown}) {
        // Holding an arrow down repeats its clicked signal, so deltaPos is emitted again for each
        // further step.
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
    }
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_pUp);
    lay->addWidget(m_pDown);
    // The widget holds no value of its own; the receiver decides what a step of +1 or -1 means.
    connect(m_pUp, &QToolButton::clicked, this, [this] { emit deltaPos(1); });
    connect(m_pDown, &QToolButton::clicked, this, [this] { emit deltaPos(-1); });
}

// Builds and connects the controls but leaves them without values; OnInitDialog fills them once
// the caller has set the members.
CDispSurfDlg::CDispSurfDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("显示指定范围滑面"));
    // The two radio buttons share this dialog as parent, which makes them exclusive without a
    // button group.
    m_pAll = new QRadioButton(QStringLiteral("显示所有的滑面"), this);
    m_pRange = new QRadioButton(QStringLiteral("指定范围稳定系数：从"), this);
    m_pLower = new QLineEdit(this);
    m_pSpinLower = new CSpinButton(this);
    m_pUpper = new QLineEdit(this);
    m_pSpinUpper = new CSpinButton(this);
    m_pDefaults = new QPushButton(QStringLiteral("默认值"), this);
    m_pSetDefault = new QPushButton(QStringLiteral("设为默认"), this);
    m_pOk = new QPushButton(QStringLiteral("确认"), this);
    m_pCancel = new QPushButton(QStringLiteral("取消"), this);
    m_pOk->setDefault(true);
    for (QLineEdit* e : {m_pLower, m_pUpper})
        e->setFixedWidth(50);

    // Created without a parent; addLayout below hands it to the dialog's main layout, which then
    // owns it.
    auto* range = new QHBoxLayout;
    range->addWidget(m_pRange);
    range->addWidget(m_pLower);
    range->addWidget(m_pSpinLower);
    range->addWidget(new QLabel(QStringLiteral("到"), this));
    range->addWidget(m_pUpper);
    range->addWidget(m_pSpinUpper);
    range->addStretch();
    auto* buttons = DefaultsButtonRow(m_pDefaults, m_pSetDefault, m_pOk, m_pCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_pAll);
    lay->addLayout(range);
    lay->addLayout(buttons);

    connect(m_pSpinLower, &CSpinButton::deltaPos, this, &CDispSurfDlg::OnDeltaLower);
    connect(m_pSpinUpper, &CSpinButton::deltaPos, this, &CDispSurfDlg::OnDeltaUpper);
    connect(m_pDefaults, &QPushButton::clicked, this, &CDispSurfDlg::OnDefaults);
    connect(m_pSetDefault, &QPushButton::clicked, this, &CDispSurfDlg::OnSetDefault);
    // OK goes through OnOK rather than straight to accept, so a bad number can keep the dialog
    // open.
    connect(m_pOk, &QPushButton::clicked, this, &CDispSurfDlg::OnOK);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDispSurfDlg::OnInitDialog()
{
    (m_nChoice == 1 ? m_pRange : m_pAll)->setChecked(true);
    // UpdateData reads this rounded text back, so a bound of 1.26 is shown as 1.3 and becomes 1.3
    // on OK even without an edit.
    m_pLower->setText(ToQ(FormatFixed(m_dLower, 1)));
    m_pUpper->setText(ToQ(FormatFixed(m_dUpper, 1)));
}

bool CDispSurfDlg::UpdateData()
{
    // Both edits are read into locals first, so a bad upper bound cannot leave a new lower bound
    // beside the old upper one. A bad lower bound ends the test before the upper edit is read.
    double lower = m_dLower;
    double upper = m_dUpper;
    if (!DdxReadDouble(m_pLower, lower) || !DdxReadDouble(m_pUpper, upper))
        return false;
    m_dLower = lower;
    m_dUpper = upper;
    m_nChoice = m_pRange->isChecked() ? 1 : 0;
    return true;
}

void CDispSurfDlg::StepEdit(QLineEdit* edit, int delta, CRangeD range)
{
    // Steps from the text in the edit, not from the member, so a number just typed counts even if
    // it was not yet taken over.
    const double v = StepDispBound(TextToDouble(edit->text().toStdString()), delta, range);
    edit->setText(ToQ(FormatFixed(v, 1)));
    // The result can be ignored: OnOK and OnSetDefault read the edits again before they use the
    // members.
    UpdateData();
}

void CDispSurfDlg::OnDeltaLower(int delta) { StepEdit(m_pLower, delta, InputRange::DispMin); }
void CDispSurfDlg::OnDeltaUpper(int delta) { StepEdit(m_pUpper, delta, InputRange::DispMax); }

// Restores the built-in bounds 1.0 and 1.3, not the stored ones, and leaves the radio buttons as
// they are.
void CDispSurfDlg::OnDefaults()
{
    m_dLower = kDefaultLower;
    m_dUpper = kDefaultUpper;
    m_pLower->setText(ToQ(FormatFixed(m_dLower, 1)));
    m_pUpper->setText(ToQ(FormatFixed(m_dUpper, 1)));
}

void CDispSurfDlg::OnSetDefault()
{
    // What the edits show is what gets stored; a bad number stores nothing.
    if (!UpdateData())
        return;
    // Only the two bounds are passed on, not the choice between all surfaces and the range. This
    // happens at once, without waiting for OK.
    WriteDispDefaults(m_dLower, m_dUpper, m_pRegistry);
}

void CDispSurfDlg::OnOK()
{
    if (!UpdateData())
        return;
    // Must follow UpdateData, which overwrites the members, and precede accept, after which
    // DoDispSurfDialog copies them out.
    ClampDispBounds(m_nChoice, m_dLower, m_dUpper);
    accept();
}

CDrawOutDlg::CDrawOutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("导出图形"));
    m_pSliceStrips = new QCheckBox(QStringLiteral(" 条块竖条"), this);
    m_pSliceNumbers = new QCheckBox(QStringLiteral(" 条块编号"), this);
    m_pSlipLine = new QCheckBox(QStringLiteral(" 滑面线"), this);
    m_pOk = new QPushButton(QStringLiteral("确定"), this);
    m_pCancel = new QPushButton(QStringLiteral("取消"), this);
    m_pOk->setDefault(true);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral(" 图形导出选项："), this));
    lay->addWidget(m_pSlipLine);
    lay->addWidget(m_pSliceStrips);
    lay->addWidget(m_pSliceNumbers);
    lay->addWidget(new QLabel(QStringLiteral("说明：在CAD端点击“导入图形”，即可导入结果图形"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    lay->addLayout(buttons);

    connect(m_pOk, &QPushButton::clicked, this, &CDrawOutDlg::OnOK);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDrawOutDlg::OnInitDialog()
{
    m_pSlipLine->setChecked(true);
    m_pSliceStrips->setChecked(true);
    m_pSliceNumbers->setChecked(false);
}

// The flags change only here, so they stay false while the dialog is open.
void CDrawOutDlg::OnOK()
{
    m_bSliceStrips = m_pSliceStrips->isChecked();
    m_bSliceNumbers = m_pSliceNumbers->isChecked();
    m_bSlipLine = m_pSlipLine->isChecked();
    accept();
}

// The references are both input and output; on cancel they keep the caller's values.
int DoDispSurfDialog(QWidget* parent, int& dispRange, double& dispMinNum, double& dispMaxNum)
{
    CDispSurfDlg dlg(parent);
    dlg.m_nChoice = dispRange;
    dlg.m_dLower = dispMinNum;
    dlg.m_dUpper = dispMaxNum;
    dlg.OnInitDialog();
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    dispRange = dlg.m_nChoice;
    dispMinNum = dlg.m_dLower;
    dispMaxNum = dlg.m_dUpper;
    return IDOK;
}

// The references are output only: their incoming values do not preset the boxes, which start from
// the fixed choice of OnInitDialog.
int DoDrawOutDialog(QWidget* parent, bool& slipLine, bool& sliceStrips, bool& sliceNumbers)
{
    CDrawOutDlg dlg(parent);
    dlg.OnInitDialog();
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    slipLine = dlg.m_bSlipLine;
    sliceStrips = dlg.m_bSliceStrips;
    sliceNumbers = dlg.m_bSliceNumbers;
    return IDOK;
}
