#pragma once
// The project settings dialog, and the data exchange of numeric edits that the settings
// dialogs share.

#include <string>

#include <QDialog>
#include <QIcon>

#include "model/InputRanges.h"
#include "model/Setting.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CRegistry;

// Reads a numeric edit: the whole text must be a number (blanks around it allowed) and,
// with a range, lie within it. Otherwise the reason is shown in a message box, the edit gets
// the focus, `value` is left as it was and the answer is false.
bool DdxReadDouble(QLineEdit* edit, double& value, const CRangeD* range = nullptr);
bool DdxReadInt(QLineEdit* edit, int& value, const CRangeI* range = nullptr);
// How a real number is written into an edit by the data exchange (shortest exact form).
std::string DdxFormat(double value);

// The sliding-direction pictures: 132 and 135 to the right, 134 and 136 to the left.
enum : int { IDI_DIR_RIGHT_BTN = 132, IDI_DIR_LEFT_BTN = 134, IDI_DIR_RIGHT = 135, IDI_DIR_LEFT = 136 };
QIcon DirectionIcon(int id);

class CSettingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CSettingDlg(QWidget* parent = nullptr);

    // The dialog's copy of the settings (UnliftFactor is not edited here).
    std::string PrjName = "工程名称";
    int CalPurpose = 0;
    int SurfaceType = 0;
    int AnalysisMethod = 0;
    int CCalMethod = 1;
    int CCalMethodCheck = 3;
    int NCalMethod = 3;
    int NCalMethodCheck = 2;
    int GetSurface = 0;
    double ForceFs = 1.3;
    int SliceNum = 10;
    int Direction = 0;
    int Seismic = 0;
    double SeismicFh = 0.0;
    double SeismicFv = 0.0;
    // Store of "设为默认"; null: the shared one.
    CRegistry* m_pRegistry = nullptr;

    // The editable fields from and into a model's settings.
    void SetFrom(const CSetting& s);
    void CopyTo(CSetting& s) const;

    void OnInitDialog();
    void RefreshControls();
    // The combos into their codes, then the edits and buttons with their checks; nothing is
    // taken (and the reason is shown) when an entry is refused.
    bool ReadCombos();

    void OnPurposeFs();        // 1022
    void OnPurposeForce();     // 1023
    void OnCircle();           // 1024
    void OnPolyline();         // 1025
    void OnTotalStress();      // 1016
    void OnEffectiveStress();  // 1017
    void OnLeft();             // 1007
    void OnRight();            // 1008
    void OnSeismicChanged();   // 1026
    void OnDefaults();         // 1014 "默认值"
    void OnSetDefault();       // 1011 "设为默认"
    void OnOK();

    // Icon shown by the direction picture 1029.
    int PictureIcon() const { return m_nPictureIcon; }

    QRadioButton* m_pLeft;          // 1007
    QRadioButton* m_pRight;         // 1008
    QLineEdit* m_pPrjName;          // 1000
    QRadioButton* m_pPurposeFs;     // 1022
    QRadioButton* m_pPurposeForce;  // 1023
    QLineEdit* m_pForceFs;          // 1005
    QRadioButton* m_pCircle;        // 1024
    QRadioButton* m_pPolyline;      // 1025
    QLineEdit* m_pSliceNum;         // 1004
    QComboBox* m_pCalMethod;        // 1003
    QComboBox* m_pGetSurface;       // 1009
    QComboBox* m_pSeismic;          // 1026
    QLineEdit* m_pSeismicFh;        // 1027
    QLineEdit* m_pSeismicFv;        // 1028
    QLabel* m_pPicture;             // 1029
    QComboBox* m_pCheckMethod;      // 1006
    QRadioButton* m_pTotal;         // 1016
    QRadioButton* m_pEffective;     // 1017
    QPushButton* m_pDefaults;
    QPushButton* m_pSetDefault;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;

private:
    int m_nPictureIcon = IDI_DIR_LEFT;
    void ShowPicture(int id);
    // Values into the controls.
    void WriteControls();
    // The radio buttons from the values.
    void WriteChoices();
    void WriteDisabledEdits();
    // The entries chosen in the method and search-mode lists into their codes, before a
    // refresh fills the lists again.
    void TakeChoices();
    void ReadMethodCombos(int& cal, int& calCheck, int& n, int& nCheck) const;
    void FillMethods(bool circle);
    void SetDefaultValues();
};
