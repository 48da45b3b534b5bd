#pragma once
// The information pane: a read-only tree summarising the active project.

#include <string>
#include <vector>

#include <QDockWidget>
#include <QToolBar>
#include <QTreeWidget>

class CMorvastDoc;
class QImageList;

// One item of the summary, before it reaches the tree control.
struct CInfoNode {
    std::string text;
    int image = 0;
    bool bold = false;
    bool expanded = false;
    std::vector<CInfoNode> children;

    // Child with this text; null when none.
    const CInfoNode* Find(const std::string& childText) const;
};

// The summary of a project document, in the tree's order.
CInfoNode BuildInfoTree(const CMorvastDoc& doc);

// Tree control: tooltips of long items stay on top of the panes.
class CViewTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CViewTree(QWidget* parent = nullptr);

protected:
    bool viewportEvent(QEvent* event) override;
};

// Toolbar whose button states are answered by the pane that owns it.
class CInfoViewToolBar : public QToolBar
{
    Q_OBJECT
public:
    explicit CInfoViewToolBar(QWidget* parent = nullptr) : QToolBar(parent) {}
};

class CInfoView : public QDockWidget
{
    Q_OBJECT
public:
    CInfoView();

    // Creates the tree and the toolbar; false when they cannot be made.
    bool Create(const QString& title, QWidget* parent);
    // Rebuilds the whole tree from a project document; nothing for null.
    void FillInfoTree(const CMorvastDoc* doc);
    // Deletes every item (the start page's activation).
    void DeleteAllItems();
    void AdjustLayout();
    // Width of the pane at start: the result lines of a calculated project show whole.
    int DefaultWidth() const;
    // Images of the tree and the toolbar for the current colour depth.
    void OnChangeVisualStyle();
    // The properties button.
    void OnProperties();

    CViewTree m_wndTree;
    QList<QIcon> m_imlTree;
    CInfoViewToolBar m_wndToolBar;

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void AddNode(QTreeWidgetItem* parent, const CInfoNode& node);
    QWidget* m_pBody = nullptr;
};
