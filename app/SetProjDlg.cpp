/*
 * Runs the project settings dialog on a private copy of a model's settings and hands the result
 * back only when the user confirms. DoSettingDialog loads the copy with SetFrom, OnInitDialog
 * shows it, and CopyTo returns it. In between, the radio button handlers change the fields, and
 * RefreshControls rebuilds the lists and the enabled states from them. That rebuild empties the
 * method lists, so a handler that needs it calls TakeChoices first. Typed numbers stay in their
 * edits until ReadCombos checks them for OK or for storing defaults.
 */
#include "app/SetProjDlg.h"

#include <array>
#include <cmath>

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/Dialogs.h"
#include "app/DlgLayout.h"
#include "model/RegDefaults.h"
#include "platform/Prompts.h"
#include "platform/Text.h"

namespace {

QString ToQ(const std::string& s) { return QString::fromStdString(s); }

// The message box is modal and takes the focus, so the edit gets it back afterwards. Its whole
// text is selected, so the next key typed replaces the refused entry.
void Refuse(QLineEdit* edit, const std::string& text)
{
    Prompts().AppMessageBox(text, MB_OK | MB_ICONWARNING);
    edit->setFocus();
    edit->selectAll();
}

// One row of the seismic list: the text shown, the code kept in Seismic, and the horizontal
// coefficient that choosing the row fills in. The code is not the row number: code 15 stands in
// row 2.
struct SeismicLevel {
    const char* text;
    int code;
    double fh;
};
// The order is that of the combo box. The entry without seismic influence must stay first, because
// RefreshControls enables the coefficients for rows above 0 and OnSeismicChanged compares with
// kSeismic[0].
constexpr std::array<SeismicLevel, 6> kSeismic{{
    {"不考虑", 0, 0.0},
    {"7度0.10g", 1, 0.025},
    {"7度0.15g", 15, 0.038},
    {"8度0.20g", 2, 0.05},
    {"8度0.30g", 25, 0.075},
    {"9度0.40g", 3, 0.1},
}};

// The position of a text is the value stored in GetSurface, so reordering the list would change
// the meaning of stored settings.
constexpr std::array<const char*, 4> kSearchModes{"指定圆心与半径", "指定圆心搜索范围",
                                                  "指定圆弧入口与出口", "全自动搜索"};
// The position is the code in CCalMethod and CCalMethodCheck. The last two entries carry codes 2
// and 3, which the polyline methods use as well, although they stand in rows 0 and 1 of the
// shorter polyline list.
constexpr std::array<const char*, 4> kCircleMethods{"瑞典条分法", "简化BISHOP", "传递系数法(KT显式)",
                                                    "传递系数法(R/K隐式)"};
constexpr const char* kKT = "传递系数法(KT显式)";
constexpr const char* kRK = "传递系数法(R/K隐式)";

// Index of `text` in `list`, or `otherwise`.
template <std::size_t N>
int IndexOf(const std::array<const char*, N>& list, const QString& text, int otherwise)
{
    // An empty text, as from a combo box without a selection, matches no entry and gives
    // `otherwise`.
    for (std::size_t i = 0; i < N; ++i)
        if (text == QString::fromUtf8(list[i]))
            return static_cast<int>(i);
    return otherwise;
}

// Row of a stored code, for example 25 gives 4; a code that is not in the table gives -1, which
// RefreshControls handles.
int SeismicIndex(int code)
{
    for (std::size_t i = 0; i < kSeismic.size(); ++i)
        if (kSeismic[i].code == code)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

// Fifteen significant digits keep 0.1 as "0.1"; seventeen would show 0.10000000000000001 in the
// edit.
std::string DdxFormat(double value) { return StrFormat("%.15g", value); }

bool DdxReadDouble(QLineEdit* edit, double& value, const CRangeD* range)
{
    double v = 0.0;
    if (!ParseDouble(edit->text().toStdString(), v)) {
        Refuse(edit, "请输入一个数。");
        return false;
    }
    // Without a range, a text that parses is enough. ReadCombos relies on this for the seismic
    // coefficients and for edits that are switched off.
    if (range && !range->Contains(v)) {
        Refuse(edit,
               "请输入介于 " + DdxFormat(range->lo) + " 和 " + DdxFormat(range->hi) + " 之间的数。");
        return false;
    }
    value = v;
    return true;
}

// Works like DdxReadDouble. The limits go straight into %d, so CRangeI has to hold them as int.
bool DdxReadInt(QLineEdit* edit, int& value, const CRangeI* range)
{
    int v = 0;
    if (!ParseInt(edit->text().toStdString(), v)) {
        Refuse(edit, "请输入一个整数。");
        return false;
    }
    if (range && !range->Contains(v)) {
        Refuse(edit, StrFormat("请输入介于 %d 和 %d 之间的整数。", range->lo, range->hi));
        return false;
    }
    value = v;
    return true;
}

// Draws the picture in fractions of its size, so the 48 pixel picture and the 32 pixel button icon
// have the same shape. At 48 pixels the ground to the right runs through (0,12), (14.4,12),
// (33.6,36) and (48,36); the left one is its mirror image. An id other than the two right ones
// gives the left picture.
QIcon DirectionIcon(int id)
{
    // A slope with an arrow along it, sliding down to the left or to the right.
    const bool right = id == IDI_DIR_RIGHT || id == IDI_DIR_RIGHT_BTN;
    const int size = id == IDI_DIR_RIGHT || id == IDI_DIR_LEFT ? 48 : 32;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QPainterPath ground;
    if (right) {
        ground.moveTo(0, 0.25 * s);
        ground.lineTo(0.3 * s, 0.25 * s);
        ground.lineTo(0.7 * s, 0.75 * s);
        ground.lineTo(s, 0.75 * s);
    } else {
        ground.moveTo(s, 0.25 * s);
        ground.lineTo(0.7 * s, 0.25 * s);
        ground.lineTo(0.3 * s, 0.75 * s);
        ground.lineTo(0, 0.75 * s);
    }
    // The soil area follows the ground line, drops to the bottom corner below its end, goes back
    // to the corner below its start and closes. The corners swap for the left picture because its
    // ground line is drawn from right to left.
    QPainterPath body = ground;
    body.lineTo(right ? s : 0, s);
    body.lineTo(right ? 0 : s, s);
    body.closeSubpath();
    p.fillPath(body, QColor(200, 170, 120));
    p.setPen(QPen(Qt::black, 1.5));
    p.drawPath(ground);
    p.setPen(QPen(Qt::red, 2.0));
    const QPointF a(right ? 0.35 * s : 0.65 * s, 0.45 * s);
    const QPointF b(right ? 0.6 * s : 0.4 * s, 0.76 * s);
    p.drawLine(a, b);
    // The arrow head: d points along the arrow with 0.15 of the picture size, 7.2 at 48 pixels,
    // and n is d turned by a right angle. Both strokes run back from the tip b, one to each side.
    // The ends a and b differ at both directions, so the division is by a length above zero.
    const QPointF d = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y()) * (0.15 * s);
    const QPointF n(-d.y(), d.x());
    p.drawLine(b, b - d + n * 0.6);
    p.drawLine(b, b - d - n * 0.6);
    return QIcon(pm);
}

// Builds and connects the widgets but shows no settings yet; SetFrom and then OnInitDialog have to
// follow before the dialog is run.
CSettingDlg::CSettingDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("工程设置"));
    // The dialog is the first parent; adding a button to the layout of a group box later moves it
    // into that box. Either way Qt deletes it with the dialog.
    auto radio = [this](const char* text) { return new QRadioButton(QString::fromUtf8(text), this); };
    m_pLeft = radio("向左");
    m_pRight = radio("向右");
    m_pPrjName = new QLineEdit(this);
    m_pPurposeFs = radio("计算稳定系数");
    m_pPurposeForce = radio("计算剩余下滑力");
    m_pForceFs = new QLineEdit(this);
    m_pCircle = radio("圆弧滑面");
    m_pPolyline = radio("指定折线滑面");
    m_pSliceNum = new QLineEdit(this);
    m_pCalMethod = new QComboBox(this);
    m_pGetSurface = new QComboBox(this);
    m_pSeismic = new QComboBox(this);
    m_pSeismicFh = new QLineEdit(this);
    m_pSeismicFv = new QLineEdit(this);
    m_pPicture = new QLabel(this);
    m_pCheckMethod = new QComboBox(this);
    m_pTotal = radio("总应力法");
    m_pEffective = radio("有效应力法。考虑孔隙水压力。");
    m_pDefaults = new QPushButton(QStringLiteral("默认值"), this);
    m_pSetDefault = new QPushButton(QStringLiteral("设为默认"), this);
    m_pOk = new QPushButton(QStringLiteral("确定"), this);
    m_pCancel = new QPushButton(QStringLiteral("取消"), this);
    m_pOk->setDefault(true);
    m_pLeft->setIconSize(QSize(32, 32));
    m_pRight->setIconSize(QSize(32, 32));
    m_pPicture->setFixedSize(48, 48);
    for (QLineEdit* e : {m_pForceFs, m_pSliceNum})
        e->setMinimumWidth(60);

    // Each pair of radio buttons is a group of its own.
    auto group = [this](QRadioButton* a, QRadioButton* b) {
        // An explicit group keeps a pair exclusive whatever box its buttons are laid out in.
        auto* g = new QButtonGroup(this);
        g->addButton(a);
        g->addButton(b);
    };
    group(m_pLeft, m_pRight);
    group(m_pPurposeFs, m_pPurposeForce);
    group(m_pCircle, m_pPolyline);
    group(m_pTotal, m_pEffective);

    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    auto box = [this](const char* title) { return new QGroupBox(QString::fromUtf8(title), this); };

    auto* top = new QHBoxLayout;
    top->addWidget(label("工程名称："));
    top->addWidget(m_pPrjName, 1);

    QGroupBox* purpose = box("计算目标");
    auto* lp = new QGridLayout(purpose);
    lp->addWidget(m_pPurposeFs, 0, 0);
    lp->addWidget(m_pPurposeForce, 1, 0);
    lp->addWidget(label("安全系数(0.01-10):"), 1, 1);
    lp->addWidget(m_pForceFs, 1, 2);

    QGroupBox* surface = box("滑面类型");
    auto* ls = new QGridLayout(surface);
    ls->addWidget(m_pCircle, 0, 0);
    ls->addWidget(label("圆弧条分块数(5-500)："), 0, 1);
    ls->addWidget(m_pSliceNum, 0, 2);
    ls->addWidget(m_pPolyline, 1, 0);
    ls->addWidget(label("指定圆弧滑面的方法："), 2, 0);
    ls->addWidget(m_pGetSurface, 2, 1, 1, 2);

    QGroupBox* methods = box("计算及校核方法");
    auto* lm = new QGridLayout(methods);
    lm->addWidget(label("计算方法"), 0, 0);
    lm->addWidget(m_pCalMethod, 0, 1);
    lm->addWidget(label("校核方法"), 1, 0);
    lm->addWidget(m_pCheckMethod, 1, 1);

    QGroupBox* stress = box("应力分析方法");
    auto* lt = new QVBoxLayout(stress);
    lt->addWidget(m_pTotal);
    lt->addWidget(m_pEffective);
    lt->addWidget(label("采用近似方法计算，既孔隙水压力=静水压力。"));

    QGroupBox* seismic = box("地震影响");
    auto* le = new QGridLayout(seismic);
    le->addWidget(m_pSeismic, 0, 0, 1, 2);
    le->addWidget(label("水平加荷系数"), 1, 0);
    le->addWidget(m_pSeismicFh, 1, 1);
    le->addWidget(label("垂直加荷系数"), 2, 0);
    le->addWidget(m_pSeismicFv, 2, 1);
    le->addWidget(label("说明：地震力=条块重量×水平(垂直)加荷系数"), 3, 0, 1, 2);

    QGroupBox* direction = box("滑动方向");
    auto* ld = new QHBoxLayout(direction);
    ld->addWidget(m_pLeft);
    ld->addWidget(m_pRight);
    ld->addWidget(m_pPicture);

    auto* buttons = DefaultsButtonRow(m_pDefaults, m_pSetDefault, m_pOk, m_pCancel);

    auto* grid = new QGridLayout;
    grid->addWidget(purpose, 0, 0);
    grid->addWidget(surface, 0, 1);
    grid->addWidget(methods, 1, 0);
    grid->addWidget(stress, 1, 1);
    grid->addWidget(seismic, 2, 0);
    grid->addWidget(direction, 2, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(grid);
    lay->addLayout(buttons);

    // The signal is clicked, not toggled, because WriteChoices checks buttons from code. That
    // emits toggled but not clicked, so a refresh does not start the handlers again.
    connect(m_pPurposeFs, &QRadioButton::clicked, this, &CSettingDlg::OnPurposeFs);
    connect(m_pPurposeForce, &QRadioButton::clicked, this, &CSettingDlg::OnPurposeForce);
    connect(m_pCircle, &QRadioButton::clicked, this, &CSettingDlg::OnCircle);
    connect(m_pPolyline, &QRadioButton::clicked, this, &CSettingDlg::OnPolyline);
    connect(m_pTotal, &QRadioButton::clicked, this, &CSettingDlg::OnTotalStress);
    connect(m_pEffective, &QRadioButton::clicked, this, &CSettingDlg::OnEffectiveStress);
    connect(m_pLeft, &QRadioButton::clicked, this, &CSettingDlg::OnLeft);
    connect(m_pRight, &QRadioButton::clicked, this, &CSettingDlg::OnRight);
    // activated comes from a choice by the user. Refilling the list in RefreshControls does not
    // emit it, so coefficients typed by hand survive a refresh.
    connect(m_pSeismic, &QComboBox::activated, this, &CSettingDlg::OnSeismicChanged);
    connect(m_pDefaults, &QPushButton::clicked, this, &CSettingDlg::OnDefaults);
    connect(m_pSetDefault, &QPushButton::clicked, this, &CSettingDlg::OnSetDefault);
    connect(m_pOk, &QPushButton::clicked, this, &CSettingDlg::OnOK);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Changes the fields alone; the controls follow with WriteControls and RefreshControls. A new
// setting has to be added here, in CopyTo and in ReadCombos, or it is lost on the way.
void CSettingDlg::SetFrom(const CSetting& s)
{
    PrjName = s.PrjName;
    CalPurpose = s.CalPurpose;
    ForceFs = s.ForceFs;
    SurfaceType = s.SurfaceType;
    AnalysisMethod = s.AnalysisMethod;
    SliceNum = s.SliceNum;
    GetSurface = s.GetSurface;
    CCalMethod = s.CCalMethod;
    CCalMethodCheck = s.CCalMethodCheck;
    NCalMethod = s.NCalMethod;
    NCalMethodCheck = s.NCalMethodCheck;
    Direction = s.Direction;
    Seismic = s.Seismic;
    SeismicFh = s.SeismicFh;
    SeismicFv = s.SeismicFv;
}

// Fields of `s` that are not listed here keep the values they had.
void CSettingDlg::CopyTo(CSetting& s) const
{
    s.PrjName = PrjName;
    s.CalPurpose = CalPurpose;
    s.ForceFs = ForceFs;
    s.SurfaceType = SurfaceType;
    s.AnalysisMethod = AnalysisMethod;
    s.SliceNum = SliceNum;
    s.GetSurface = GetSurface;
    s.CCalMethod = CCalMethod;
    s.CCalMethodCheck = CCalMethodCheck;
    s.NCalMethod = NCalMethod;
    s.NCalMethodCheck = NCalMethodCheck;
    s.Direction = Direction;
    s.Seismic = Seismic;
    s.SeismicFh = SeismicFh;
    s.SeismicFv = SeismicFv;
}

// Overwrites the edits, including what was typed, so it is called just when the dialog opens and
// when defaults are loaded. The combo boxes are left to RefreshControls, which both callers run
// next.
void CSettingDlg::WriteControls()
{
    m_pPrjName->setText(ToQ(PrjName));
    m_pForceFs->setText(ToQ(DdxFormat(ForceFs)));
    m_pSliceNum->setText(QString::number(SliceNum));
    m_pSeismicFh->setText(ToQ(DdxFormat(SeismicFh)));
    m_pSeismicFv->setText(ToQ(DdxFormat(SeismicFv)));
    WriteChoices();
}

// Checking one button unchecks its partner through their button group.
void CSettingDlg::WriteChoices()
{
    (Direction == 1 ? m_pRight : m_pLeft)->setChecked(true);
    (CalPurpose == 1 ? m_pPurposeForce : m_pPurposeFs)->setChecked(true);
    (SurfaceType == 1 ? m_pPolyline : m_pCircle)->setChecked(true);
    (AnalysisMethod == 1 ? m_pEffective : m_pTotal)->setChecked(true);
}

// Has to run after the enabled states are set. If "abc" was typed as the safety factor and the
// user then switches to the stability coefficient, the edit is disabled and shows ForceFs again.
void CSettingDlg::WriteDisabledEdits()
{
    // An edit the user can no longer correct shows the stored value again, so that text typed
    // into it before cannot hold up OK.
    if (!m_pForceFs->isEnabled())
        m_pForceFs->setText(ToQ(DdxFormat(ForceFs)));
    if (!m_pSliceNum->isEnabled())
        m_pSliceNum->setText(QString::number(SliceNum));
    if (!m_pSeismicFh->isEnabled())
        m_pSeismicFh->setText(ToQ(DdxFormat(SeismicFh)));
    if (!m_pSeismicFv->isEnabled())
        m_pSeismicFv->setText(ToQ(DdxFormat(SeismicFv)));
}

// Sets the pair of codes that belongs to SurfaceType and leaves the other pair untouched. It
// compares texts because the same method has different rows: KT is row 2 of the circle list but
// row 0 of the polyline list. A circle text that is not found counts as code 1.
void CSettingDlg::ReadMethodCombos(int& cal, int& calCheck, int& n, int& nCheck) const
{
    // The lists hold the methods of the surface type of the last refresh.
    if (SurfaceType != 0) {
        n = m_pCalMethod->currentText() == QString::fromUtf8(kKT) ? 2 : 3;
        nCheck = m_pCheckMethod->currentText() == QString::fromUtf8(kKT) ? 2 : 3;
    } else {
        cal = IndexOf(kCircleMethods, m_pCalMethod->currentText(), 1);
        calCheck = IndexOf(kCircleMethods, m_pCheckMethod->currentText(), 1);
    }
}

// Call this before changing SurfaceType, since the lists still hold the methods of the old type.
void CSettingDlg::TakeChoices()
{
    ReadMethodCombos(CCalMethod, CCalMethodCheck, NCalMethod, NCalMethodCheck);
    // With no row selected the index is -1, and the stored search mode is kept.
    if (m_pGetSurface->currentIndex() >= 0)
        GetSurface = m_pGetSurface->currentIndex();
}

void CSettingDlg::ShowPicture(int id)
{
    m_nPictureIcon = id;
    m_pPicture->setPixmap(DirectionIcon(id).pixmap(48, 48));
}

// The order matters: WriteControls fills the edits, then the search list must have its entries
// before RefreshControls selects one by index. Clearing the list first keeps a second call from
// doubling the entries.
void CSettingDlg::OnInitDialog()
{
    WriteControls();
    if (m_pLeft->icon().isNull())
        m_pLeft->setIcon(DirectionIcon(IDI_DIR_LEFT_BTN));
    if (m_pRight->icon().isNull())
        m_pRight->setIcon(DirectionIcon(IDI_DIR_RIGHT_BTN));
    m_pGetSurface->clear();
    for (const char* t : kSearchModes)
        m_pGetSurface->addItem(QString::fromUtf8(t));
    m_pGetSurface->setCurrentIndex(GetSurface);
    RefreshControls();
}

// Fills both method lists for one surface type and selects the rows of the stored codes.
void CSettingDlg::FillMethods(bool circle)
{
    for (QComboBox* c : {m_pCalMethod, m_pCheckMethod}) {
        c->clear();
        if (circle) {
            for (const char* t : kCircleMethods)
                c->addItem(QString::fromUtf8(t));
        } else {
            c->addItem(QString::fromUtf8(kKT));
            c->addItem(QString::fromUtf8(kRK));
        }
    }
    if (circle) {
        // For circles the row equals the code; a code outside 0 to 3, such as 7, selects row 1.
        auto entry = [](int m) { return m >= 0 && m <= 3 ? m : 1; };
        m_pCalMethod->setCurrentIndex(entry(CCalMethod));
        m_pCheckMethod->setCurrentIndex(entry(CCalMethodCheck));
    } else {
        // The polyline list has two rows: code 2 selects row 0, and another code selects row 1.
        m_pCalMethod->setCurrentIndex(NCalMethod == 2 ? 0 : 1);
        m_pCheckMethod->setCurrentIndex(NCalMethodCheck == 2 ? 0 : 1);
    }
}

// Brings lists, enabled states and picture in line with the fields. Method choices not yet taken
// into the fields are lost here, because FillMethods clears both lists.
void CSettingDlg::RefreshControls()
{
    // A mode outside the list is shown as no selection, while GetSurface itself keeps its value.
    m_pGetSurface->setCurrentIndex(GetSurface >= 0 && GetSurface < m_pGetSurface->count() ? GetSurface
                                                                                          : -1);
    bool searchEnabled = false;
    // The remaining sliding force is calculated for a polyline only, so the circle button is
    // switched off and SurfaceType is forced to 1, whatever was stored.
    if (CalPurpose == 1) {
        FillMethods(false);
        m_pForceFs->setEnabled(true);
        m_pSliceNum->setEnabled(false);
        m_pCircle->setEnabled(false);
        SurfaceType = 1;
    } else {
        m_pForceFs->setEnabled(false);
        m_pCircle->setEnabled(true);
        if (SurfaceType != 0) {
            FillMethods(false);
            m_pSliceNum->setEnabled(false);
            SurfaceType = 1;
        } else {
            FillMethods(true);
            m_pSliceNum->setEnabled(true);
            searchEnabled = true;
        }
    }
    m_pGetSurface->setEnabled(searchEnabled);

    m_pSeismic->clear();
    for (const SeismicLevel& l : kSeismic)
        m_pSeismic->addItem(QString::fromUtf8(l.text));
    const int index = SeismicIndex(Seismic);
    // An unknown code is shown as no seismic influence, and taken as such.
    if (index < 0)
        Seismic = 0;
    m_pSeismic->setCurrentIndex(index < 0 ? 0 : index);
    // False for row 0 and also for an unknown code, whose index is -1.
    m_pSeismicFh->setEnabled(index > 0);
    m_pSeismicFv->setEnabled(index > 0);

    ShowPicture(Direction != 0 ? IDI_DIR_RIGHT : IDI_DIR_LEFT);
    // The edits keep what was typed into them; only the choices and the edits that are
    // switched off show the dialog's values.
    WriteChoices();
    WriteDisabledEdits();
}

// Reads into local variables first and assigns the fields at the end, so a refused entry leaves
// the dialog's copy as it was.
bool CSettingDlg::ReadCombos()
{
    // The locals start from the fields because ReadMethodCombos sets one pair; the codes of the
    // other surface type pass through unchanged.
    int cal = CCalMethod, calCheck = CCalMethodCheck, n = NCalMethod, nCheck = NCalMethodCheck;
    ReadMethodCombos(cal, calCheck, n, nCheck);
    const int search = IndexOf(kSearchModes, m_pGetSurface->currentText(), 0);

    // The edits in the order of the data exchange; the first refusal stops the reading.
    // A disabled edit cannot be corrected by the user, so its value is not held to its range
    // (it is not used with the current choices).
    double forceFs = ForceFs, fh = SeismicFh, fv = SeismicFv;
    int sliceNum = SliceNum;
    // Takes the range by reference, so the pointer it returns refers to the InputRange constant
    // itself and stays valid after the call.
    auto rangeIf = [](const QLineEdit* e, const auto& r) { return e->isEnabled() ? &r : nullptr; };
    if (!DdxReadDouble(m_pForceFs, forceFs, rangeIf(m_pForceFs, InputRange::ForceFs)) ||
        !DdxReadInt(m_pSliceNum, sliceNum, rangeIf(m_pSliceNum, InputRange::SliceNum)) ||
        !DdxReadDouble(m_pSeismicFh, fh) || !DdxReadDouble(m_pSeismicFv, fv))
        return false;

    // Nothing below can be refused any more.
    CCalMethod = cal;
    CCalMethodCheck = calCheck;
    NCalMethod = n;
    NCalMethodCheck = nCheck;
    GetSurface = search;
    Direction = m_pRight->isChecked() ? 1 : 0;
    PrjName = m_pPrjName->text().toStdString();
    CalPurpose = m_pPurposeForce->isChecked() ? 1 : 0;
    ForceFs = forceFs;
    SurfaceType = m_pPolyline->isChecked() ? 1 : 0;
    SliceNum = sliceNum;
    SeismicFh = fh;
    SeismicFv = fv;
    AnalysisMethod = m_pEffective->isChecked() ? 1 : 0;
    return true;
}

// Leaves SurfaceType alone: coming from the sliding force, the polyline stays chosen until the
// user picks the circle.
void CSettingDlg::OnPurposeFs()
{
    TakeChoices();
    CalPurpose = 0;
    RefreshControls();
}

void CSettingDlg::OnPurposeForce()
{
    TakeChoices();
    CalPurpose = 1;
    // Set after TakeChoices. With the circle lists still filled and SurfaceType already 1, "瑞典条分法"
    // would be read as polyline code 3 and the circle choice would be lost.
    SurfaceType = 1;
    RefreshControls();
}

void CSettingDlg::OnCircle()
{
    TakeChoices();
    SurfaceType = 0;
    RefreshControls();
}

void CSettingDlg::OnPolyline()
{
    TakeChoices();
    SurfaceType = 1;
    RefreshControls();
}

// No list or enabled state depends on the stress method, so no refresh is needed.
void CSettingDlg::OnTotalStress() { AnalysisMethod = 0; }
void CSettingDlg::OnEffectiveStress() { AnalysisMethod = 1; }

void CSettingDlg::OnLeft()
{
    Direction = 0;
    ShowPicture(IDI_DIR_LEFT);
}

void CSettingDlg::OnRight()
{
    Direction = 1;
    ShowPicture(IDI_DIR_RIGHT);
}

// Choosing a level replaces both coefficients, even ones typed by hand: "8度0.20g" sets code 2,
// horizontal 0.05 and vertical 0. The first entry sets both to 0 and switches their edits off.
void CSettingDlg::OnSeismicChanged()
{
    const QString text = m_pSeismic->currentText();
    for (const SeismicLevel& l : kSeismic) {
        if (text == QString::fromUtf8(l.text)) {
            Seismic = l.code;
            SeismicFh = l.fh;
            SeismicFv = 0.0;
            break;
        }
    }
    const bool on = text != QString::fromUtf8(kSeismic[0].text);
    m_pSeismicFh->setEnabled(on);
    m_pSeismicFv->setEnabled(on);
    m_pSeismicFh->setText(ToQ(FormatFixed(SeismicFh, 3)));
    m_pSeismicFv->setText(ToQ(FormatFixed(SeismicFv, 3)));
}

// The defaults are the values of a newly constructed CSetting. SetFrom copies the project name
// with them.
void CSettingDlg::SetDefaultValues() { SetFrom(CSetting()); }

// WriteControls is needed because RefreshControls leaves enabled edits as typed. TakeChoices is
// left out on purpose of order: it would put the old list choices over the defaults just loaded.
void CSettingDlg::OnDefaults()
{
    SetDefaultValues();
    WriteControls();
    RefreshControls();
}

void CSettingDlg::OnSetDefault()
{
    if (!ReadCombos())
        return;
    // Starts from a new CSetting, so a field that CopyTo does not set goes on with its initial
    // value.
    CSetting s;
    CopyTo(s);
    WriteSettingDefaults(s, m_pRegistry);
}

// After a refused entry the dialog stays open with the focus in that edit.
void CSettingDlg::OnOK()
{
    if (ReadCombos())
        accept();
}

// `setting` is written only after acceptance; on cancel it keeps its values.
int DoSettingDialog(QWidget* parent, CSetting& setting)
{
    CSettingDlg dlg(parent);
    dlg.SetFrom(setting);
    dlg.OnInitDialog();
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    dlg.CopyTo(setting);
    return IDOK;
}
