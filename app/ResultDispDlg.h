#pragma once
// The result display dialogs of the query state: the Fs range of the slip surfaces drawn
// (CDispSurfDlg) and the parts of the result drawing sent to the CAD plug-in (CDrawOutDlg).

#include <QDialog>

#include "model/InputRanges.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class CRegistry;

// One step of a display-bound spin: +0.1 for delta >= 1, else -0.1; a result at or beyond
// either end of `range` becomes that end.
double StepDispBound(double value, int delta, CRangeD range);
// The bounds taken on OK: with the range choice (1) each bound is kept within its range and
// a lower bound above the upper one becomes the upper bound - 0.1; choice 0 keeps them.
void ClampDispBounds(int choice, double& lower, double& upper);

// Two arrow buttons standing in for an up-down control; reports +1 or -1.
class CSpinButton : public QWidget
{
    Q_OBJECT
public:
    explicit CSpinButton(QWidget* parent = nullptr);
    QToolButton* m_pUp;
    QToolButton* m_pDown;
signals:
    void deltaPos(int delta);
};

class CDispSurfDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CDispSurfDlg(QWidget* parent = nullptr);

    // Members exchanged with the view.
    double m_dLower = 1.0;  // edit 1027
    double m_dUpper = 1.3;  // edit 1024
    int m_nChoice = 0;      // 0 all surfaces, 1 the Fs range
    // Store of "设为默认"; null: the shared one.
    CRegistry* m_pRegistry = nullptr;

    // Members into the controls (bounds as "%.1f").
    void OnInitDialog();
    // Controls into the members; false (members unchanged, message shown) for a bad number.
    bool UpdateData();
    void OnDeltaLower(int delta);  // spin 1013
    void OnDeltaUpper(int delta);  // spin 1026
    void OnDefaults();             // 1014 "默认值"
    void OnSetDefault();           // 1011 "设为默认"
    void OnOK();                   // "确认"

    CSpinButton* m_pSpinLower;
    QLineEdit* m_pLower;
    QLineEdit* m_pUpper;
    CSpinButton* m_pSpinUpper;
    QRadioButton* m_pAll;    // 1021
    QRadioButton* m_pRange;  // 1022
    QPushButton* m_pDefaults;
    QPushButton* m_pSetDefault;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;

private:
    void StepEdit(QLineEdit* edit, int delta, CRangeD range);
};

class CDrawOutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CDrawOutDlg(QWidget* parent = nullptr);

    bool m_bSliceStrips = false;   // 1045
    bool m_bSliceNumbers = false;  // 1029
    bool m_bSlipLine = false;      // 1044

    // Checks the slip line and the slice strips, not the numbers.
    void OnInitDialog();
    // The flags from the check boxes; closes with OK.
    void OnOK();

    QCheckBox* m_pSliceStrips;
    QCheckBox* m_pSliceNumbers;
    QCheckBox* m_pSlipLine;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
};
