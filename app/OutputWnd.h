#pragma once
// The output pane: the message log and the result tables of the critical surface.

#include <functional>
#include <string>
#include <vector>

#include <QDockWidget>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>

#include "app/ListCtrlEx.h"

class CMorvastDoc;

// A result table before it reaches the list control: captions and rows of cell texts.
struct CResultTable {
    std::vector<std::string> captions;  // two lines each, split by '\n'
    std::vector<std::vector<std::string>> rows;
};

// The slice table and the anchor table of a document's result.
CResultTable BuildSliceTable(const CMorvastDoc& doc);
CResultTable BuildAnchorTable(const CMorvastDoc& doc);

class COutputWnd : public QDockWidget
{
    Q_OBJECT
public:
    COutputWnd();

    bool Create(const QString& title, QWidget* parent);
    // The log, or the tables in query state with the tables flag on; nothing for null.
    void FillOutput(CMorvastDoc* doc);
    void ShowWelcome();
    void FillSliceTable(CMorvastDoc* doc);
    void FillAnchorTable(CMorvastDoc* doc);
    void UpdateOutputFonts();
    // A project document is closing: forget it as the target of row clicks.
    void OnDocumentClosed(const CMorvastDoc* doc);
    // Row click from the slice table (IDC_OUTPUT_SLICES) or the anchor table.
    void OnResultRowClick(unsigned listId, int row);

    // Asked whether a document is still open, and told to redraw its view after a click.
    std::function<bool(const CMorvastDoc*)> m_fnIsOpen;
    std::function<void(CMorvastDoc*)> m_fnInvalidate;

    // Visibility of the three pages ("输出", "条块信息", "锚杆信息").
    bool IsTabShown(int page) const;
    CMorvastDoc* ShownDoc() const { return m_pShownDoc; }

    QTabWidget m_tabs;
    QListWidget m_listLog;
    CListCtrlMLine m_listSlices;
    CListCtrlMLine m_listAnchors;
    CMorvastDoc* m_pShownDoc = nullptr;

private:
    void ShowTab(int page, bool show);
};
