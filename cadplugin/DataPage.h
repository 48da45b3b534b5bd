#pragma once
// The palette's data page: the tree of data items with tri-state check boxes, the preview
// of what is ticked, the pick buttons and the export, import and clear buttons.

#include <QFrame>
#include <QTreeWidget>
#include <QWidget>

#include <map>

#include "cadplugin/PageCommon.h"

class QPushButton;

namespace quillet {

// State images of the tree's check boxes.
enum : int { STATE_NONE = 0, STATE_UNTICKED = 1, STATE_PARTLY = 2, STATE_TICKED = 3 };
// Item images: an item without data, an item with data.
enum : int { IMAGE_EMPTY = 0, IMAGE_DATA = 1 };

// Button and control ids of the page.
enum : int {
    IDC_PREVIEW = 100,
    IDC_EXPORT = 107,
    IDC_PICK_ENTITY = 108,
    IDC_IMPORT = 109,
    IDC_TREE = 110,
    IDC_PICK_POINTS = 112,
    IDC_CLEAR = 122,
};

// An item code's base code and index (code = base + index).
inline int ItemBase(int code) { return code / 1000 * 1000; }
inline int ItemIndex(int code) { return code % 1000; }

// Whether the pick buttons work for an item of this base code.
bool EntityPickAllowed(int base);
bool PointPickAllowed(int base);

class CMutiTreeCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    static constexpr int kCodeRole = Qt::UserRole;       // item code, absent for groups
    static constexpr int kStateRole = Qt::UserRole + 1;  // state image 0..3
    static constexpr int kImageRole = Qt::UserRole + 2;  // item image 0..1

    explicit CMutiTreeCtrl(QWidget* parent = nullptr);

    // Sets the state image; images 1 to 3 are passed down to every descendant and up to
    // the ancestors when `propagate` is set.
    void SetItemCheckState(QTreeWidgetItem* item, int state, bool propagate);
    static int GetItemCheckState(const QTreeWidgetItem* item);
    static void SetItemImage(QTreeWidgetItem* item, int image);
    static int GetItemImage(const QTreeWidgetItem* item);
    // The item's code, -1 for the root and the groups.
    static int GetItemCode(const QTreeWidgetItem* item);
    // What a click on the state icon does: a tick becomes an empty box, anything else a tick.
    void ToggleCheck(QTreeWidgetItem* item);
    // Where the item's state icon is, in viewport coordinates (empty when not shown).
    QRect StateIconRect(QTreeWidgetItem* item) const;
    // The item whose state icon is under `pos` (viewport coordinates), else null.
    QTreeWidgetItem* StateIconAt(const QPoint& pos) const;

signals:
    // A click on an item's state icon, after the tree has changed the images.
    void stateIconClicked(QTreeWidgetItem* item);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void SetDescendants(QTreeWidgetItem* item, int state);
    void UpdateAncestors(QTreeWidgetItem* item, int state);
};

// The preview frame; paints the ticked data of the active drawing.
class CPreviewFrame : public QFrame
{
    Q_OBJECT
public:
    CPreviewFrame(const CPageServices& services, QWidget* parent);
    // The preview as painted: white, then the data classes.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const CPageServices& m_Services;
};

class CDataDlg : public QWidget
{
    Q_OBJECT
public:
    CDataDlg(const CPageServices& services, QWidget* parent = nullptr);
    ~CDataDlg() override;

    // Rebuilds the page for the active drawing: preview size, tree, check marks, repaint.
    void RefreshPage();
    void FillTree();
    // Brings the leaves below `item` in line with the drawing's data.
    void SyncTreeFromData(QTreeWidgetItem* item);
    void UpdateItemFromData(QTreeWidgetItem* item);
    // Sets the ticks of the leaves below `item` that hold data.
    void SetFlagsFromCheck(QTreeWidgetItem* item, bool ticked);

    void OnPickEntity();
    void OnPickPoints();
    void OnClearData();
    void OnExportData();
    void OnImportDrawing();

    CMutiTreeCtrl* Tree() const { return m_Tree; }
    CPreviewFrame* Preview() const { return m_Preview; }
    QPushButton* Button(int id) const;
    int SelectedBase() const { return m_nBase; }
    int SelectedIndex() const { return m_nIndex; }
    // The tree item with this code, or with this text when `code` is -1.
    QTreeWidgetItem* FindItem(int code, const QString& text = {}) const;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void OnSelChanged();
    void OnStateIconClicked(QTreeWidgetItem* item);

    const CPageServices& m_Services;
    CPreviewFrame* m_Preview = nullptr;
    CMutiTreeCtrl* m_Tree = nullptr;
    std::map<int, QPushButton*> m_Buttons;
    int m_nBase = -1;   // selected item's base code, -1 none
    int m_nIndex = -1;  // and index
};

}  // namespace quillet
