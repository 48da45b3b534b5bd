#pragma once
// Record-grid dialogs: the numbered records of one model class in an editable grid, one row
// per record (soil-layer properties, point loads, distributed loads, anchors). Each works on
// its own copy of the records; the caller takes the copy after the dialog closes with OK.

#include <QDialog>
#include <QPointer>

#include <map>
#include <string>
#include <vector>

#include "app/ListCtrlEx.h"
#include "model/AnchorData.h"
#include "model/DistLoadData.h"
#include "model/PntLoadData.h"
#include "model/SoilData.h"

class QLineEdit;
class QPushButton;

// One column of a record grid.
struct CRecordColumn {
    const char* header;  // "\n" breaks the caption
    int width;           // pixels
    bool editable;
    const char* filter;  // accepted characters; "" for any text
};

// What the family shares: the grid, the fill, the commit, the selection and the delete.
class CRecordGridDlg : public QDialog
{
    Q_OBJECT
public:
    CListCtrlEx* m_ListCtrl;
    int m_nSelKey = -1;
    QPushButton* m_pDeleteButton = nullptr;
    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;

    // Rebuilds the rows from the records; the record shown selected stays selected.
    void FillList();
    // The end of an edit of one cell: the cell's text (or the colour in the row's item data)
    // goes into the record of that row, unless the value is refused (with a message).
    void OnEndLabelEditList(int row, int column);
    // The selection changed: m_nSelKey is the key of the row shown selected (-1: none), and
    // delete is offered only while there is one.
    void OnItemChangedList(int row);
    // Erases the record of the row shown selected.
    void OnDeleteRecord();

    // OK: an edit still open is finished first.
    void accept() override;

    // An edit still open when the dialog goes is reported to nobody.
    ~CRecordGridDlg() override;

protected:
    CRecordGridDlg(QWidget* parent, int gridId, const std::vector<CRecordColumn>& columns,
                   int colorColumn);
    // Connects the grid and fills it; the derived constructor calls it once its records are set.
    void InitGrid();
    // The standard buttons and the delete button, for the derived layouts.
    void MakeButtons(const char* deleteText);

    virtual std::vector<int> Keys() const = 0;
    virtual bool HasRecord(int key) const = 0;
    virtual COLORREF RecordColor(int key) const = 0;
    // Text of a cell other than the number and colour columns.
    virtual std::string CellText(int key, int column) const = 0;
    virtual void Commit(int key, int column, const std::string& text) = 0;
    // Why the text may not go into the record; empty when it may.
    virtual std::string Refusal(int /*column*/, const std::string& /*text*/) const { return {}; }
    virtual void CommitColor(int key, COLORREF color) = 0;
    virtual void Erase(int key) = 0;

    int KeyOfRow(int row) const;
    // Ends an edit still open; false when its value was refused.
    bool FinishOpenEdit();
    int m_nColorColumn;

private:
    std::vector<CRecordColumn> m_Columns;
    bool m_bRefused = false;            // the last edit's value was refused
    QPointer<QWidget> m_pRefusalFocus;  // where the focus went when it was

    int SelectedKey() const;
};

class CSoilInfoDlg : public CRecordGridDlg
{
    Q_OBJECT
public:
    CSoilInfoDlg(std::map<int, CSoilInfo> soils, bool hasWater, bool hasAnchor,
                 QWidget* parent = nullptr);

    std::map<int, CSoilInfo> m_mapSoil;
    bool m_bHasWater = false;
    bool m_bHasAnchor = false;
    QPushButton* m_pImportButton;

    // Takes the layer properties of another project file: layers with the same numbers get the
    // other file's properties (their lines stay), the others are added without lines.
    void OnImportSoils();

protected:
    std::vector<int> Keys() const override;
    bool HasRecord(int key) const override { return m_mapSoil.count(key) != 0; }
    COLORREF RecordColor(int key) const override { return m_mapSoil.at(key).color; }
    std::string CellText(int key, int column) const override;
    void Commit(int key, int column, const std::string& text) override;
    void CommitColor(int key, COLORREF color) override { m_mapSoil.at(key).color = color; }
    void Erase(int key) override { m_mapSoil.erase(key); }
};

class CPntloadDlg : public CRecordGridDlg
{
    Q_OBJECT
public:
    explicit CPntloadDlg(std::map<int, CPntLoadInfo> loads, QWidget* parent = nullptr);

    std::map<int, CPntLoadInfo> m_mapLoad;

protected:
    std::vector<int> Keys() const override;
    bool HasRecord(int key) const override { return m_mapLoad.count(key) != 0; }
    COLORREF RecordColor(int key) const override { return m_mapLoad.at(key).color; }
    std::string CellText(int key, int column) const override;
    void Commit(int key, int column, const std::string& text) override;
    void CommitColor(int key, COLORREF color) override { m_mapLoad.at(key).color = color; }
    void Erase(int key) override { m_mapLoad.erase(key); }
};

class CDistLoadDlg : public CRecordGridDlg
{
    Q_OBJECT
public:
    explicit CDistLoadDlg(std::map<int, CDistLoadInfo> loads, QWidget* parent = nullptr);

    std::map<int, CDistLoadInfo> m_mapLoad;

protected:
    std::vector<int> Keys() const override;
    bool HasRecord(int key) const override { return m_mapLoad.count(key) != 0; }
    COLORREF RecordColor(int key) const override { return m_mapLoad.at(key).color; }
    std::string CellText(int key, int column) const override;
    void Commit(int key, int column, const std::string& text) override;
    void CommitColor(int key, COLORREF color) override { m_mapLoad.at(key).color = color; }
    void Erase(int key) override { m_mapLoad.erase(key); }
};

class CAnchorDlg : public CRecordGridDlg
{
    Q_OBJECT
public:
    CAnchorDlg(std::map<int, CAnchorInfo> anchors, double unliftFactor, QWidget* parent = nullptr);

    std::map<int, CAnchorInfo> m_mapAnchor;
    double m_dUnliftFactor = 0.01;
    QLineEdit* m_pUnliftEdit;

    // Shows m_dUnliftFactor (false) or takes and checks it (true); false when the text is no
    // number in [0.01, 10.0], after a message.
    bool DoDataExchange(bool saveAndValidate);
    // A double click in the prestressed column toggles the anchor's prestressed flag.
    void OnDblClickList(int row, int column);
    void OnBnClickedOk();

    void accept() override { OnBnClickedOk(); }

protected:
    std::vector<int> Keys() const override;
    bool HasRecord(int key) const override { return m_mapAnchor.count(key) != 0; }
    COLORREF RecordColor(int key) const override { return m_mapAnchor.at(key).color; }
    std::string CellText(int key, int column) const override;
    void Commit(int key, int column, const std::string& text) override;
    void CommitColor(int key, COLORREF color) override;
    std::string Refusal(int column, const std::string& text) const override;
    void Erase(int key) override { m_mapAnchor.erase(key); }
};

// Reads the layer properties of the project file at `path` without changing it. False with the
// message to show when it is no project file or one of a newer version.
bool ReadProjectSoils(const std::string& path, std::map<int, CSoilInfo>& soils, std::string& error);
