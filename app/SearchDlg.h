#pragma once
// The search options dialog: the parameters of the circular slip surface for one search
// mode, shown as a two-column table in the editable grid.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>

#include "geometry/Records.h"

class QLabel;
class QPushButton;
class CListCtrlEx;
class CRegistry;
class CSurfaceData;

// The dialog's own copy of the search parameters, named after the fields of CSurfaceData.
struct CSearchParams {
    int GetSurface = 0;  // the mode shown, 0 to 3
    // mode 0
    int Circledata = 0;  // 0: the centre is not given yet
    CPntStr CircleCentre1{0.0, 0.0};
    double CircleRadius = 10.0;
    // mode 1
    int XNum = 10;
    int YNum = 10;
    double RadiusStep = 0.5;
    bool ScanData = false;  // false: the range is not given yet
    std::array<CPntStr, 2> ScanCentreRange1{CPntStr(0.0, 0.0), CPntStr(5.0, 5.0)};
    // mode 2 (only the x of the range points is edited)
    int CircleOutLeft = 0;  // 0: the left range is not defined
    std::array<CPntStr, 2> CircleOutLeftPnt{};
    double CircleOutLeftStep = 0.5;
    int CircleOutRight = 0;
    std::array<CPntStr, 2> CircleOutRightPnt{};
    double CircleOutRightStep = 0.5;
    double CircleOutRadiusStep = 0.5;
    // mode 3
    double AutoCircleStep = 0.5;
    double AutoCircleRadiusStep = 0.5;

    // The fields of `mode` from the model's slip-surface data; the others keep their values.
    void CopyFrom(int mode, const CSurfaceData& s);
    // The fields of the mode back into `s`.
    void CopyTo(CSurfaceData& s) const;

    // Title line and the rows (label, value text) of the mode.
    std::string Title() const;
    std::vector<std::pair<std::string, std::string>> Rows() const;
    // The text `t` confirmed in the value cell of `row`.
    void ApplyEdit(int row, const std::string& t);
    // "默认值": the steps and counts of the mode.
    void Defaults();
};

class CSearchDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CSearchDlg(QWidget* parent = nullptr);

    CSearchParams m_Params;
    // Store of "设为默认"; null: the shared one.
    CRegistry* m_pRegistry = nullptr;

    void OnInitDialog();
    void FillList();
    // End of an edit of a cell (the grid's notification).
    void OnEndLabelEdit(int row, int column);
    void OnDefaults();    // 1014 "默认值"
    void OnSetDefault();  // 1013 "设为默认"

    QLabel* m_pTitle;      // 1042
    CListCtrlEx* m_pList;  // 1011
    QPushButton* m_pDefaults;
    QPushButton* m_pSetDefault;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;

private:
    // The value texts as last shown, to tell a cancelled edit from a confirmed one.
    std::vector<std::string> m_Shown;
};
