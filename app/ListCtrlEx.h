#pragma once
// The program's tables: the editable grid of the data-entry dialogs (CListCtrlEx with its
// in-place editor CListCellEdit and title tip CTitleTip), the read-only result table of the
// output pane (CListCtrlMLine), and the tall, multi-line header both use (CHeaderCtrlEx).
// CListCtrl is the report-view list both grids are built on: a QTableWidget with the
// list-view operations the dialogs and the pane use.

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Color.h"

// `value` with `decimals` decimals, or with as many more as it takes to tell a value that is
// not zero from zero ("0.04" where one decimal would show "0.0").
std::string FormatCellValue(double value, int decimals);

// Column formats of InsertColumn.
enum : int { LVCFMT_LEFT = 0x0, LVCFMT_RIGHT = 0x1, LVCFMT_CENTER = 0x2 };
// Extended list styles.
enum : unsigned { LVS_EX_GRIDLINES = 0x1, LVS_EX_FULLROWSELECT = 0x20 };

// Header that is taller than usual and draws multi-line captions centred under a button frame.
class CHeaderCtrlEx : public QHeaderView
{
    Q_OBJECT
public:
    explicit CHeaderCtrlEx(QWidget* parent = nullptr);

    double m_dHeightRatio = 2.0;  // multiplier of the standard height

    // Once set, the height is the standard height times m_dHeightRatio.
    void SetScaled(bool on);
    bool IsScaled() const { return m_bScaled; }
    // Draw the items ourselves (button frame, centred multi-line text).
    void SetOwnerDraw(bool on);
    bool IsOwnerDraw() const { return m_bOwnerDraw; }
    // Height of a single-line caption as the style lays it out.
    int StandardHeight() const;
    // Height that shows every line of the tallest caption: the text starts 6 pixels down and
    // keeps clear of the frame at the bottom.
    int CaptionHeight() const;
    // The font the captions are drawn in.
    QFont CaptionFont() const;
    // Width of a section that shows every line of its caption whole.
    int CaptionWidth(int logicalIndex) const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    bool m_bScaled = false;
    bool m_bOwnerDraw = false;
};

// Report-view list: columns with a format and width, rows of texts with one item datum per
// row, grid lines, rows selected as a whole. Notifications are signals.
class CListCtrl : public QTableWidget
{
    Q_OBJECT
public:
    explicit CListCtrl(QWidget* parent = nullptr);

    int GetDlgCtrlID() const { return m_nCtrlId; }
    void SetDlgCtrlID(int id) { m_nCtrlId = id; }

    // Columns. InsertColumn returns the new index (appended when `col` is past the end), or -1.
    int InsertColumn(int col, const std::string& heading, int format = LVCFMT_LEFT, int width = -1);
    bool DeleteColumn(int col);
    int GetColumnCount() const { return columnCount(); }
    int GetColumnWidth(int col) const;
    bool SetColumnWidth(int col, int width);
    // LVCFMT_LEFT, LVCFMT_RIGHT or LVCFMT_CENTER; LVCFMT_LEFT for a column that does not exist.
    int GetColumnFormat(int col) const;

    // Rows. InsertItem returns the new index (appended when `row` is past the end), or -1.
    int InsertItem(int row, const std::string& text);
    bool DeleteItem(int row);
    bool DeleteAllItems();
    int GetItemCount() const { return rowCount(); }
    bool SetItemText(int row, int col, const std::string& text);
    std::string GetItemText(int row, int col) const;  // "" for a cell that does not exist
    bool SetItemData(int row, std::uintptr_t data);
    std::uintptr_t GetItemData(int row) const;  // 0 for a row that does not exist
    int GetFirstSelectedItem() const;           // -1 when no row is selected

    unsigned GetExtendedStyle() const { return m_nExStyle; }
    void SetExtendedStyle(unsigned style);
    // Every row this many pixels high.
    void SetRowHeight(int height);

    // Bring the row into view; false when there is no such row.
    bool EnsureVisible(int row);

    CHeaderCtrlEx& HeaderCtrl() { return *m_pHeader; }
    // Scale the header by `ratio` and draw its items ourselves.
    void SetHeaderHeight(double ratio);
    // Widen every column to its contents, never narrower than it is, within 10 to 140 pixels,
    // and to its caption.
    void AutoSizeColumns();
    // Width of the list that shows all of its columns side by side, with room for a vertical
    // scroll bar.
    int WidthForAllColumns() const;

    // Drawing rules of the rows: stripes, or a colour column painted from the rows' item data.
    virtual bool IsStriped() const { return true; }
    virtual int SwatchColumn() const { return -1; }

signals:
    // A row's selection state changed (user or program); not sent while rows are deleted.
    void itemStateChanged(int row);

private:
    CHeaderCtrlEx* m_pHeader;
    unsigned m_nExStyle = 0;
    int m_nCtrlId = 0;
    bool m_bDeleting = false;

    QTableWidgetItem* EnsureItem(int row, int col);
};

class CListCtrlEx;

// In-place editor of one cell of a CListCtrlEx. Reports the end of the edit once, to its list,
// and then deletes itself.
class CListCellEdit : public QLineEdit
{
    Q_OBJECT
public:
    CListCellEdit(CListCtrlEx* list, int row, int column, const std::string& initText);

    int Row() const { return m_nRow; }
    int Column() const { return m_nColumn; }
    bool IsCancelled() const { return m_bCancelled; }
    // Report the end of the edit (once) and go away.
    void FinishEdit();
    // Go away without reporting (the list is going).
    void Abandon();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    CListCtrlEx* m_pListCtrl;
    int m_nRow;
    int m_nColumn;
    std::string m_strInitText;
    bool m_bCancelled = false;
    bool m_bEnded = false;

    // End this edit and open the editor on another cell of the same list.
    void MoveTo(int row, int column);
    // Tab and Shift+Tab: on to the next (previous) editable cell, row after row.
    void MoveByTab(bool back);
};

// Tip over a cell too narrow for its text: shows the whole text over the cell. It never takes
// the focus or the mouse; the list hides it when the mouse leaves the cell, on keys and clicks.
class CTitleTip : public QWidget
{
    Q_OBJECT
public:
    CTitleTip();
    virtual bool Create(QWidget* parent);
    // `cell` in the parent list's viewport coordinates.
    void ShowTitleTip(const QString& text, int xOffset, const QRect& cell);
    void HideTip();
    // The area (in the tip's coordinates) in which the mouse may move without hiding the tip.
    QRect TitleRect() const { return m_rectTitle; }
    QString Text() const { return m_strText; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QWidget* m_pParentWnd = nullptr;
    QRect m_rectTitle;
    const QFont* m_pFont = nullptr;  // none: the class background and the standard text colour
    QColor m_clrBackground;
    QColor m_clrText;
    int m_nMargin = 2;
    QString m_strText;
};

// Editable grid of the data-entry dialogs.
class CListCtrlEx : public CListCtrl
{
    Q_OBJECT
public:
    static constexpr int kMaxColumns = 100;

    explicit CListCtrlEx(QWidget* parent = nullptr);
    ~CListCtrlEx() override;

    // Characters allowed in a column; empty: free text, kept as typed. Otherwise the text at the
    // end of an edit is a number, written back with three decimals.
    std::array<std::string, kMaxColumns> m_astrValidChars;
    std::array<unsigned char, kMaxColumns> m_abEditable;  // all 1
    bool m_bReadOnly = true;
    int m_nColorColumn = -1;  // column shown as a swatch and edited with the colour dialog
    // An edit ended with an empty text leaves the cell as it was (instead of "0.000").
    bool m_bEmptyKeepsCell = false;

    // Open the in-place editor over a cell; null when the cell cannot be edited.
    CListCellEdit* EditSubItem(int row, int column);
    CListCellEdit* ActiveEditor() const { return m_pEditor; }
    // Cell under a point of the viewport; false when there is none.
    bool CellFromPoint(const QPoint& pt, int& row, int& column) const;
    bool IsColumnEditable(int column) const;
    // The cell after (back: before) `row`, `column` that Tab opens: an editable column other
    // than column 0 and the colour column, on this row or the next ones. False when none.
    bool NextTabCell(bool back, int& row, int& column) const;
    // End of an edit: `text` is the editor's text, nullopt when the edit was cancelled.
    void OnEndCellEdit(int row, int column, const std::optional<std::string>& text);
    // The last edit ended with a number beyond the doubles, refused with a message.
    bool LastEditRefused() const { return m_bLastEditRefused; }
    CTitleTip& TitleTip() { return m_TitleTip; }

    bool IsStriped() const override { return m_nColorColumn < 1; }
    int SwatchColumn() const override { return m_nColorColumn >= 1 ? m_nColorColumn : -1; }

signals:
    // Sent after every finished edit (cancelled ones too) and every colour choice.
    void endLabelEdit(int row, int column);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    friend class CListCellEdit;
    CTitleTip m_TitleTip;
    QPointer<CListCellEdit> m_pEditor;
    bool m_bLastEditRefused = false;

    void EditorGone(CListCellEdit* editor);
    // The row being edited is the row shown selected.
    void SelectEditedRow(int row, int column);
};

// Read-only result table of the output pane; reports row clicks.
class CListCtrlMLine : public CListCtrl
{
    Q_OBJECT
public:
    explicit CListCtrlMLine(QWidget* parent = nullptr);

signals:
    // A click: the first selected row, or -1 when none; `ctrlId` is the list's control ID.
    void resultRowClick(int ctrlId, int row);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};
