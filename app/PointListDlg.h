#pragma once
// Point-list dialogs: the coordinates of the ground line, the given broken-line slip surface,
// the water line and the lower boundary lines of the soil layers, corrected in a table. Each
// edits its own copy; the caller takes the copy after the dialog closes with OK.

#include <QDialog>

#include <map>
#include <string>
#include <vector>

#include "app/ListCtrlEx.h"
#include "geometry/Records.h"
#include "model/SoilData.h"

class QComboBox;
class QPushButton;

// Smallest growth of x from one point of a line to the next.
inline constexpr double kMinStepX = 0.001;

// Finds the first point whose x has not grown by kMinStepX from the previous one, moves it to
// the previous x plus kMinStepX and returns its index; -1 when every point is in order.
int CorrectFirstStepX(std::vector<CPntStr>& points);

// The ground line, the given slip surface and the water line share one dialog.
class CPointListDlg : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { Ground, Surface, Water };

    CPointListDlg(Kind kind, std::vector<CPntStr> points, QWidget* parent = nullptr);
    // An edit still open when the dialog goes is reported to nobody.
    ~CPointListDlg() override;

    Kind m_Kind;
    std::vector<CPntStr> m_PntList;
    CListCtrlEx* m_ListCtrl;
    QPushButton* m_pDeleteButton = nullptr;  // the water dialog only
    QPushButton* m_pOkButton;
    QPushButton* m_pCancelButton;

    void FillList();
    void OnEndLabelEditList(int row, int column);
    void OnDelete();
    // The increasing-x check: closes with OK only when every point is in order.
    void OnOK();

    void accept() override { OnOK(); }
};

// The lower boundary line of each soil layer, one layer at a time.
class CSoilDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CSoilDlg(std::map<int, CSoilInfo> soils, QWidget* parent = nullptr);
    ~CSoilDlg() override;

    int m_nSelKey = -1;
    QComboBox* m_pCombo;
    std::map<int, CSoilInfo> m_mapSoil;
    CListCtrlEx* m_ListCtrl;
    QPushButton* m_pDeleteButton;
    QPushButton* m_pOkButton;
    QPushButton* m_pCancelButton;

    void FillList();
    void OnEndLabelEditList(int row, int column);
    void OnSelChangeCombo(int index);
    void OnDelete();
    void OnOK();

    void accept() override { OnOK(); }

private:
    std::vector<CPntStr>* SelectedLine();
};
