/*
 * Drives the editable grid, its cell editor, its header and the multi-line result table with real
 * key, mouse and wheel events, and checks texts, focus, signals and drawn pixels. The GridTest
 * fixture shows a small dialog with a five-column grid and records each end of an edit in m_Ends,
 * which most tests compare with the cells they edited. An edit is opened by a click or by
 * EditSubItem(), typed into, and then ended by a key or by a change of focus. Editors are deleted
 * late, so FlushDeletes() comes before checks that depend on which of them still exist. The tests
 * at the end need no fixture and cover number formatting, the header's height and the result
 * table's clicks.
 */
#include "app/ListCtrlEx.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Prompts.h"

#include "TestApp.h"

namespace {

// Typed text, characters outside ASCII included.
void Type(QWidget* w, const QString& text)
{
    // keyClick() takes a Latin-1 character and derives the key from it. A character such as 层 has
    // no key of its own, so it is sent as an unknown key that carries the character as its text.
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(w, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Press, release, double click, release: what a real double click delivers.
void DoubleClick(QWidget* w, QPoint pos)
{
    QTest::mousePress(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}

// Carries out pending deleteLater() calls at once. Without a running event loop they would stay
// queued, and a finished editor would still be found among the viewport's children.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A grid as the point-list dialogs set it up: number, two filtered coordinates, a read-only
// difference, and a free-text column; three rows.
class GridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        m_Window = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(m_Window.get());
        m_pList = new CListCtrlEx(m_Window.get());
        m_pOk = new QPushButton("OK", m_Window.get());
        // As the default button, OK would be pressed by any Enter that the cell editor let through
        // to the dialog, and the dialog would close. The tests of Enter rely on this.
        m_pOk->setDefault(true);
        QObject::connect(m_pOk, &QPushButton::clicked, m_Window.get(), &QDialog::accept);
        layout->addWidget(m_pList);
        layout->addWidget(m_pOk);
        // Each reported end of an edit is kept in order, so a test sees a missing report, a second
        // one and a wrong cell alike.
        QObject::connect(m_pList, &CListCtrlEx::endLabelEdit,
                         [this](int row, int column) { m_Ends.emplace_back(row, column); });

        CListCtrlEx& l = *m_pList;
        l.SetExtendedStyle(l.GetExtendedStyle() | 0x21);
        l.InsertColumn(0, "序号", LVCFMT_CENTER, 40);
        l.InsertColumn(1, "坐标X", LVCFMT_CENTER, 70);
        l.InsertColumn(2, "坐标Y", LVCFMT_RIGHT, 70);
        l.InsertColumn(3, "ΔX(m)", LVCFMT_CENTER, 70);
        l.InsertColumn(4, "名称", LVCFMT_LEFT, 80);
        l.SetHeaderHeight(1.2);
        l.SetRowHeight(20);
        l.m_bReadOnly = false;
        // Columns 0 and 3 are closed to editing; columns 1, 2 and 4 stay open. Moving right from
        // column 2 therefore meets a barrier, which the arrow and Tab tests use.
        l.m_abEditable[0] = 0;
        l.m_abEditable[3] = 0;
        // The filter has digits and a point but no minus sign, so a negative number counts as a
        // bad character. Column 4 gets no filter and takes free text.
        l.m_astrValidChars[1] = "0123456789.";
        l.m_astrValidChars[2] = "0123456789.";
        // Row 1, for example, reads "2", "1.250", "11.000", "0.000", "层1". The tests expect these
        // texts when an edit leaves the old value in place.
        for (int r = 0; r < 3; ++r) {
            l.InsertItem(r, std::to_string(r + 1));
            l.SetItemText(r, 1, std::to_string(r) + ".250");
            l.SetItemText(r, 2, "1" + std::to_string(r) + ".000");
            l.SetItemText(r, 3, "0.000");
            l.SetItemText(r, 4, "层" + std::to_string(r));
        }
        m_Window->resize(420, 300);
        m_Window->show();
        m_Window->activateWindow();
        // Keyboard focus exists only in an active window, and the focus is what opens, keeps and
        // ends an edit here, so the fixture stops if activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_Window.get()));
        m_pList->setFocus();
    }
    void TearDown() override
    {
        // The window owns the list and the button, so this deletes both. A list that a test has
        // deleted itself has already left its parent and is not deleted twice.
        m_Window.reset();
        FlushDeletes();
        SetPrompts(nullptr);
    }

    QPoint CellCenter(int row, int col) const
    {
        // visualRect() gives viewport coordinates, which is why the clicks go to the viewport and
        // not to the list itself.
        return m_pList->visualRect(m_pList->model()->index(row, col)).center();
    }
    void Click(int row, int col)
    {
        QTest::mouseClick(m_pList->viewport(), Qt::LeftButton, {}, CellCenter(row, col));
    }
    CListCellEdit* Editor() const { return m_pList->ActiveEditor(); }
    // After a key that leaves a cell: the editor is open at (row, column) and has the focus, or,
    // with row -1, no editor is open and the list has the focus.
    void ExpectEditorAt(int row, int column) const
    {
        if (row < 0) {
            EXPECT_EQ(Editor(), nullptr);
            EXPECT_TRUE(m_pList->hasFocus());
            return;
        }
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(Editor()->Row(), row);
        EXPECT_EQ(Editor()->Column(), column);
        EXPECT_TRUE(Editor()->hasFocus());
    }
    // Type into the open editor, replacing its text, then leave it by giving the list the focus.
    void TypeAndLeave(const QString& text)
    {
        CListCellEdit* e = Editor();
        ASSERT_NE(e, nullptr);
        e->selectAll();
        // Backspace removes the selected text, so that an empty `text` really leaves the cell's
        // editor empty instead of leaving the old value selected.
        QTest::keyClick(e, Qt::Key_Backspace);
        Type(e, text);
        // Taking the focus away is what ends the edit and writes the value; the editor is then
        // deleted by the flush below.
        m_pList->setFocus();
        FlushDeletes();
    }

    std::unique_ptr<QDialog> m_Window;
    CListCtrlEx* m_pList = nullptr;
    QPushButton* m_pOk = nullptr;
    // (row, column) of each endLabelEdit signal since the last clear().
    std::vector<std::pair<int, int>> m_Ends;
};

TEST_F(GridTest, EndOfEditNormalisesFilteredColumnsAndKeepsFreeText)
{
    struct Case {
        int column;
        const char* typed;
        const char* expected;
    };
    const std::string huge(400, '9');  // beyond any double: refused like a bad character
    const Case cases[] = {
        {1, "12a", "1.250"},  // a character outside the filter keeps the old value, reformatted
        {1, "", "0.000"},     // nothing typed
        {1, "1.5", "1.500"},
        {1, "1.2.3", "1.200"},  // the longest number at the start
        {1, "...", "0.000"},    // allowed characters but no number
        {1, "-4", "1.250"},     // no minus sign in this filter
        {1, huge.c_str(), "1.250"},
        {1, "0.0004", "0.0004"},  // more digits rather than a zero that is none
        {1, "0.00004999", "0.00005"},
        {4, " 自由 text 1.5", " 自由 text 1.5"},  // free text as typed
        {4, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Set with two decimals on purpose: when a refused entry leaves "1.250", the old value has
        // been kept and also formatted again to three decimals.
        m_pList->SetItemText(1, 1, "1.25");
        m_pList->SetItemText(1, 4, "层1");
        m_Ends.clear();
        ASSERT_NE(m_pList->EditSubItem(1, c.column), nullptr);
        TypeAndLeave(QString::fromUtf8(c.typed));
        EXPECT_EQ(m_pList->GetItemText(1, c.column), c.expected);
        // One report for each edit, even when the typed text was refused and the old value stayed.
        EXPECT_EQ(m_Ends, (std::vector<std::pair<int, int>>{{1, c.column}}));
        EXPECT_EQ(Editor(), nullptr);
    }
}

// Escape puts back the text from the start of the edit and ends the edit: the editor goes,
// nothing is written, the parent is still told, and the dialog stays open.
TEST_F(GridTest, EscapeEndsTheEditWithoutWritingAndRemovesTheEditor)
{
    // Selects row 1 and makes (1, 1) the current cell before the first picture, as the click on
    // that cell will do anyway. The two pictures can then differ only by what the editor leaves
    // behind.
    Click(1, 0);
    m_pList->selectionModel()->setCurrentIndex(m_pList->model()->index(1, 1),
                                               QItemSelectionModel::NoUpdate);
    const QImage before = m_pList->viewport()->grab().toImage();
    Click(1, 1);
    CListCellEdit* e = Editor();
    ASSERT_NE(e, nullptr);
    // Opening by a click selects the whole text, so "99" replaces it. The value "1.250" found
    // afterwards therefore comes from the cancelled edit and not from typing that had no effect.
    Type(e, "99");
    m_Ends.clear();
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(m_pList->hasFocus());
    EXPECT_TRUE(m_Window->isVisible());
    EXPECT_EQ(m_pList->GetItemText(1, 1), "1.250");
    EXPECT_EQ(m_Ends, (std::vector<std::pair<int, int>>{{1, 1}}));
    FlushDeletes();
    // An editor that still exists is accepted as long as it is hidden.
    for (const CListCellEdit* left : m_pList->viewport()->findChildren<CListCellEdit*>())
        EXPECT_FALSE(left->isVisible());
    // No frame of the editor is left in the grid: it looks as before the edit.
    EXPECT_EQ(m_pList->viewport()->grab().toImage(), before);
}

TEST_F(GridTest, AfterEscapeTheNextEditIsKept)
{
    Click(0, 1);
    ASSERT_NE(Editor(), nullptr);
    QTest::keyClick(Editor(), Qt::Key_Escape);
    ASSERT_EQ(Editor(), nullptr);
    Click(0, 1);
    ASSERT_NE(Editor(), nullptr);
    // The cancelled state belongs to one edit. If it carried over, the "7" typed next would be
    // dropped and the cell would keep "0.250".
    EXPECT_FALSE(Editor()->IsCancelled());
    TypeAndLeave("7");
    EXPECT_EQ(m_pList->GetItemText(0, 1), "7.000");
}

// The row being edited is the row shown selected, however the editor got there.
TEST_F(GridTest, TheRowBeingEditedIsTheRowShownSelected)
{
    std::vector<int> selected;
    // Sends one key to the open editor and notes the row selected afterwards. A failed ASSERT
    // leaves only this lambda, but the row is then not added, so the comparison of the whole list
    // fails as well.
    auto step = [&](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        ASSERT_NE(Editor(), nullptr);
        QTest::keyClick(Editor(), key, mods);
        FlushDeletes();
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(m_pList->GetFirstSelectedItem(), Editor()->Row());
        EXPECT_EQ(m_pList->selectionModel()->selectedRows().size(), 1);
        selected.push_back(m_pList->GetFirstSelectedItem());
    };
    Click(0, 1);
    EXPECT_EQ(m_pList->GetFirstSelectedItem(), 0);
    step(Qt::Key_Return);
    step(Qt::Key_Down);
    step(Qt::Key_Up);
    step(Qt::Key_Right);
    step(Qt::Key_Tab);  // from column 2 over the read-only column to column 4
    step(Qt::Key_Tab);  // on to the next row
    step(Qt::Key_Backtab, Qt::ShiftModifier);
    // From (0, 1) the keys lead to (1, 1), (2, 1), (1, 1), (1, 2), (1, 4), (2, 1) and back to (1,
    // 4); these are the rows of that path.
    EXPECT_EQ(selected, (std::vector<int>{1, 2, 1, 1, 1, 2, 1}));
    // Opened by the program as well.
    m_pList->EditSubItem(2, 2);
    EXPECT_EQ(m_pList->GetFirstSelectedItem(), 2);
    EXPECT_EQ(m_pList->selectionModel()->selectedRows().size(), 1);
}

TEST_F(GridTest, EnterAndArrowsMoveBetweenEditableCells)
{
    struct Case {
        int row, column;
        Qt::Key key;
        int toRow, toColumn;  // -1: the edit ended and the list has the focus
        bool ended;           // the first edit was reported
    };
    const Case cases[] = {
        {0, 1, Qt::Key_Return, 1, 1, true},
        {0, 1, Qt::Key_Enter, 1, 1, true},
        {1, 2, Qt::Key_Down, 2, 2, true},
        {2, 1, Qt::Key_Return, -1, -1, true},
        {2, 1, Qt::Key_Down, -1, -1, true},
        {2, 2, Qt::Key_Up, 1, 2, true},
        {0, 2, Qt::Key_Up, -1, -1, true},
        {0, 1, Qt::Key_Right, 0, 2, true},
        {0, 2, Qt::Key_Left, 0, 1, true},
        {0, 2, Qt::Key_Right, 0, 2, false},  // column 3 is not editable: nothing happens
        {0, 1, Qt::Key_Left, 0, 1, false},   // column 0 is not editable
        {0, 4, Qt::Key_Right, 0, 4, false},  // last column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " key " << c.key);
        m_Ends.clear();
        CListCellEdit* first = m_pList->EditSubItem(c.row, c.column);
        ASSERT_NE(first, nullptr);
        // The fresh editor has its text selected, so "5" replaces it, and values left by earlier
        // cases do not matter.
        QTest::keyClicks(first, "5");
        QTest::keyClick(first, c.key);
        FlushDeletes();
        // Row -1 stands for moves beyond the first or last row: Enter in row 2 has no row below,
        // so the edit is written and the list gets the focus.
        ExpectEditorAt(c.toRow, c.toColumn);
        if (c.ended) {
            EXPECT_EQ(m_Ends, (std::vector<std::pair<int, int>>{{c.row, c.column}}));
            EXPECT_EQ(m_pList->GetItemText(c.row, c.column), c.column == 4 ? "5" : "5.000");
        } else {
            EXPECT_TRUE(m_Ends.empty());
            // A refused move must leave the very same editor open; closing it and opening a new
            // one on the same cell would also have reported an end.
            EXPECT_EQ(Editor(), first);
            EXPECT_EQ(first->text(), "5");  // the caret keys did not edit the text either
        }
        // Ends whatever edit the move left open, so that the next case starts without an editor
        // and its report cannot be mistaken for the next one's.
        m_pList->setFocus();
        FlushDeletes();
    }
}

// Unlike the arrow keys, Tab passes over closed columns and runs on into the neighbouring row: (0,
// 2) leads to (0, 4), and (0, 4) to (1, 1). Past the last cell the focus stays in the list and
// does not go to the OK button. Going backwards works both as Backtab and as Tab with Shift.
TEST_F(GridTest, TabCommitsAndMovesToTheNextEditableCell)
{
    struct Case {
        int row, column;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int toRow, toColumn;  // -1: the edit ended and the list has the focus
    };
    const Case cases[] = {
        {0, 1, Qt::Key_Tab, {}, 0, 2},
        {0, 2, Qt::Key_Tab, {}, 0, 4},  // over the column that is not editable
        {0, 4, Qt::Key_Tab, {}, 1, 1},  // on to the next row
        {2, 4, Qt::Key_Tab, {}, -1, -1},
        {1, 1, Qt::Key_Backtab, Qt::ShiftModifier, 0, 4},
        {1, 4, Qt::Key_Tab, Qt::ShiftModifier, 1, 2},
        {0, 1, Qt::Key_Backtab, Qt::ShiftModifier, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " key " << c.key);
        m_Ends.clear();
        CListCellEdit* first = m_pList->EditSubItem(c.row, c.column);
        ASSERT_NE(first, nullptr);
        QTest::keyClicks(first, "5");
        QTest::keyClick(first, c.key, c.mods);
        FlushDeletes();
        EXPECT_EQ(m_Ends, (std::vector<std::pair<int, int>>{{c.row, c.column}}));
        EXPECT_EQ(m_pList->GetItemText(c.row, c.column), c.column == 4 ? "5" : "5.000");
        ExpectEditorAt(c.toRow, c.toColumn);
        EXPECT_TRUE(m_Window->isVisible());
        m_pList->setFocus();
        FlushDeletes();
    }
}

TEST_F(GridTest, ArrowsDoNotEnterTheColourColumn)
{
    m_pList->m_nColorColumn = 3;
    // Column 3 is opened for editing, so only its role as colour column can stop the arrows. It is
    // approached from both sides, from column 2 and from column 4.
    m_pList->m_abEditable[3] = 1;
    CListCellEdit* e = m_pList->EditSubItem(0, 2);
    QTest::keyClick(e, Qt::Key_Right);
    EXPECT_EQ(Editor(), e);
    e = m_pList->EditSubItem(0, 4);
    QTest::keyClick(e, Qt::Key_Left);
    EXPECT_EQ(Editor(), e);
}

TEST_F(GridTest, EnterAndEscapeInTheEditorDoNotCloseTheDialog)
{
    CListCellEdit* e = m_pList->EditSubItem(0, 2);
    ASSERT_NE(e, nullptr);
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_TRUE(m_Window->isVisible());
    // No FlushDeletes() comes between the two keys, because `e` must still exist to receive the
    // Return after its edit has ended.
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_TRUE(m_Window->isVisible());
    // 0 is the result of a dialog that has been neither accepted nor, so far, closed with another
    // code.
    EXPECT_EQ(m_Window->result(), 0);
    // Clicking OK ends the open edit before the dialog closes.
    e = m_pList->EditSubItem(1, 2);
    QTest::keyClicks(e, "3");
    // Drops the report of the edit cancelled above, so that only the one ended by the click on OK
    // remains.
    m_Ends.clear();
    QTest::mouseClick(m_pOk, Qt::LeftButton);
    EXPECT_EQ(m_Ends, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(m_pList->GetItemText(1, 2), "3.000");
    EXPECT_EQ(m_Window->result(), QDialog::Accepted);
}

TEST_F(GridTest, ClicksOpenTheEditorOnlyOnEditableCellsOfAnEditableGrid)
{
    Click(1, 0);  // column 0 selects the row, never edits
    EXPECT_EQ(m_pList->GetFirstSelectedItem(), 1);
    EXPECT_EQ(Editor(), nullptr);
    // Opening column 0 for editing changes nothing for clicks: they still only select the row.
    m_pList->m_abEditable[0] = 1;
    Click(2, 0);
    EXPECT_EQ(m_pList->GetFirstSelectedItem(), 2);
    EXPECT_EQ(Editor(), nullptr);

    Click(0, 3);  // not editable
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(m_pList->GetFirstSelectedItem(), 0);

    Click(1, 2);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->Row(), 1);
    EXPECT_EQ(Editor()->Column(), 2);
    // The whole text is selected, so typing replaces it; the right alignment below comes from the
    // column's format.
    EXPECT_EQ(Editor()->selectedText(), "11.000");
    EXPECT_TRUE(Editor()->hasFocus());
    EXPECT_EQ(Editor()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // The editor lies over its cell, inside the list.
    const QRect cell = m_pList->visualRect(m_pList->model()->index(1, 2));
    // The editor starts 4 pixels inside the cell, while its top edge is the cell's own.
    EXPECT_EQ(Editor()->geometry().left(), cell.left() + 4);
    EXPECT_EQ(Editor()->geometry().top(), cell.top());

    // Ends the open edit first, so that the checks below see only what clicks do in a read-only
    // grid.
    m_pList->setFocus();
    FlushDeletes();
    m_pList->m_bReadOnly = true;
    Click(1, 2);
    EXPECT_EQ(Editor(), nullptr);
    DoubleClick(m_pList->viewport(), CellCenter(0, 3));
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(GridTest, ClickInTheColourColumnStoresTheChosenColour)
{
    CScriptedPrompts prompts;
    SetPrompts(&prompts);
    m_pList->m_nColorColumn = 3;
    m_pList->m_abEditable[3] = 1;
    // The row's item data holds its colour, and the colour prompt must start from it.
    m_pList->SetItemData(1, RGB(255, 0, 0));
    // The answer is queued before the click, because the prompt is asked while the click is being
    // handled.
    prompts.QueueColor(RGB(1, 2, 3));
    Click(1, 3);
    EXPECT_EQ(m_pList->GetItemData(1), RGB(1, 2, 3));
    EXPECT_EQ(m_Ends, (std::vector<std::pair<int, int>>{{1, 3}}));
    ASSERT_EQ(prompts.ShownPrompts().size(), 1u);
    EXPECT_EQ(prompts.ShownPrompts()[0].initialColor, RGB(255, 0, 0));
    EXPECT_EQ(Editor(), nullptr);

    m_Ends.clear();
    prompts.QueueColor(std::nullopt);  // cancelled: nothing changes, nothing is sent
    Click(1, 3);
    EXPECT_EQ(m_pList->GetItemData(1), RGB(1, 2, 3));
    EXPECT_TRUE(m_Ends.empty());
}

TEST_F(GridTest, EditSubItemRefusesCellsThatCannotBeShown)
{
    // The grid has rows 0 to 2 and columns 0 to 4, so row 3 and column 5 are the first ones past
    // the end. Column 4 is made 4 pixels wide, one less than the least width that can be edited.
    m_pList->SetColumnWidth(4, 4);
    EXPECT_EQ(m_pList->EditSubItem(3, 1), nullptr);
    EXPECT_EQ(m_pList->EditSubItem(-1, 1), nullptr);
    EXPECT_EQ(m_pList->EditSubItem(0, 5), nullptr);
    EXPECT_EQ(m_pList->EditSubItem(0, -1), nullptr);
    EXPECT_EQ(m_pList->EditSubItem(0, 4), nullptr);  // narrower than 5 pixels
    m_pList->SetColumnWidth(4, 5);
    EXPECT_NE(m_pList->EditSubItem(0, 4), nullptr);
    // Refused calls report no end of an edit, and the editor opened last is still open.
    EXPECT_TRUE(m_Ends.empty());
}

TEST_F(GridTest, OpeningAnotherEditorEndsTheFirst)
{
    CListCellEdit* first = m_pList->EditSubItem(0, 1);
    QTest::keyClicks(first, "8");
    CListCellEdit* second = m_pList->EditSubItem(2, 2);
    FlushDeletes();
    EXPECT_EQ(Editor(), second);
    // The first edit is written, not dropped: "8" becomes "8.000", and its end is reported once.
    EXPECT_EQ(m_pList->GetItemText(0, 1), "8.000");
    EXPECT_EQ(m_Ends, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(m_pList->viewport()->findChildren<CListCellEdit*>().size(), 1);
}

TEST_F(GridTest, EditorWidensWithItsTextUpToTheClientArea)
{
    CListCellEdit* e = m_pList->EditSubItem(0, 1);
    const int before = e->width();
    // Forty wide letters need far more than the 70 pixels of the column, so the editor has to grow
    // and then meets the limit of the viewport.
    QTest::keyClicks(e, QString(40, 'W'));
    EXPECT_GT(e->width(), before);
    EXPECT_LE(e->geometry().right(), m_pList->viewport()->width());
}

TEST_F(GridTest, GridGoingAwayWhileEditingReportsNothing)
{
    CListCellEdit* e = m_pList->EditSubItem(0, 1);
    QTest::keyClicks(e, "4");
    // The editor is a child of the viewport and goes down with the grid in the middle of its edit.
    // Nothing may be signalled from a grid that is being destroyed.
    delete m_pList;
    m_pList = nullptr;
    FlushDeletes();
    EXPECT_TRUE(m_Ends.empty());
}

TEST_F(GridTest, EditingACellOutOfViewScrollsItIn)
{
    // Brings the grid to 40 rows. At 20 pixels each, row 35 starts 700 pixels down, far outside a
    // window 200 pixels high.
    for (int r = 3; r < 40; ++r) {
        m_pList->InsertItem(r, std::to_string(r + 1));
        m_pList->SetItemText(r, 4, "row" + std::to_string(r));
    }
    m_Window->resize(200, 200);
    // Lets the new size take effect before the edit, so that the scrolling is worked out for the
    // small viewport.
    QCoreApplication::processEvents();
    CListCellEdit* e = m_pList->EditSubItem(35, 4);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), "row35");
    // Read after EditSubItem(), because scrolling has moved the cell; the editor must lie over the
    // new position.
    const QRect cell = m_pList->visualRect(m_pList->model()->index(35, 4));
    EXPECT_TRUE(m_pList->viewport()->rect().intersects(cell));
    EXPECT_EQ(e->geometry().left(), cell.left() + 4);
    EXPECT_EQ(e->geometry().top(), cell.top());
    EXPECT_LE(e->geometry().right(), m_pList->viewport()->width());
}

TEST_F(GridTest, WheelOverTheRowsTakesTheFocusAndEndsTheEdit)
{
    CListCellEdit* e = m_pList->EditSubItem(0, 1);
    QTest::keyClicks(e, "6");
    // One wheel notch downwards (-120), over row 1 and so outside the editor in row 0.
    QWheelEvent wheel(CellCenter(1, 1), m_pList->viewport()->mapToGlobal(CellCenter(1, 1)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_pList->viewport(), &wheel);
    FlushDeletes();
    EXPECT_TRUE(m_pList->hasFocus());
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(m_pList->GetItemText(0, 1), "6.000");
}

TEST_F(GridTest, DoubleClickIsReportedWithItsCell)
{
    std::vector<std::pair<int, int>> cells;
    QObject::connect(m_pList, &QTableWidget::cellDoubleClicked,
                     [&cells](int row, int column) { cells.emplace_back(row, column); });
    // Column 3 is closed to editing, yet its double click still reaches the listeners and opens no
    // editor.
    DoubleClick(m_pList->viewport(), CellCenter(2, 3));
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{2, 3}}));
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(m_Ends.empty());
}

TEST_F(GridTest, CellUnderAPoint)
{
    const QRect r0 = m_pList->visualRect(m_pList->model()->index(0, 0));
    const int y = r0.center().y();
    struct Case {
        int x, y, row, column;
    };
    // The widths 40, 70, 70, 70 and 80 put the right edges at 40, 110, 180, 250 and 330. A point
    // on an edge counts for the column on its left: x = 110 is column 1, x = 111 column 2. Rows
    // have no such overlap; the first pixel of row 1 is already row 1.
    const Case cases[] = {
        {0, y, 0, 0},
        {39, y, 0, 0},
        {40, y, 0, 0},  // both edges of a column belong to it
        {41, y, 0, 1},
        {110, y, 0, 1},
        {111, y, 0, 2},
        {330, y, 0, 4},
        {331, y, -1, -1},  // right of the last column
        {5, m_pList->rowViewportPosition(1) - 1, 0, 0},
        {5, m_pList->rowViewportPosition(1), 1, 0},
        {5, m_pList->rowViewportPosition(2) + 20, -1, -1},  // below the last row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // 7 is no valid cell here, so a miss has to write -1 into both values and not just return
        // false.
        int row = 7, column = 7;
        EXPECT_EQ(m_pList->CellFromPoint({c.x, c.y}, row, column), c.row >= 0);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
}

TEST_F(GridTest, AutoSizeColumnsWidensToContentsWithinLimits)
{
    // The widths end up between 10 and 140 pixels: column 0 is raised from 3, and column 1 is cut
    // from 200 although its text would fit. In between, a column only grows, so columns 2 and 3
    // keep their 70 and 100.
    m_pList->SetColumnWidth(0, 3);
    m_pList->SetColumnWidth(1, 200);
    m_pList->SetItemText(0, 4, std::string(60, 'M'));
    m_pList->SetColumnWidth(3, 100);
    m_pList->AutoSizeColumns();
    EXPECT_GE(m_pList->GetColumnWidth(0), 10);
    EXPECT_EQ(m_pList->GetColumnWidth(1), 140);
    EXPECT_EQ(m_pList->GetColumnWidth(2), 70);  // contents narrower: kept
    EXPECT_EQ(m_pList->GetColumnWidth(3), 100);
    EXPECT_EQ(m_pList->GetColumnWidth(4), 140);  // contents wider than the limit
}

TEST_F(GridTest, TitleTipShowsOnlyTextThatDoesNotFit)
{
    m_pList->SetItemText(0, 4, "short");
    m_pList->SetItemText(1, 4, std::string(50, 'L'));
    QTest::mouseMove(m_pList->viewport(), CellCenter(0, 4));
    EXPECT_FALSE(m_pList->TitleTip().isVisible());
    QTest::mouseMove(m_pList->viewport(), CellCenter(1, 4));
    ASSERT_TRUE(m_pList->TitleTip().isVisible());
    EXPECT_EQ(m_pList->TitleTip().Text(), QString(50, 'L'));
    // The tip is as wide as its text plus 6 pixels, measured in the list's own font, and so
    // reaches beyond the cell.
    EXPECT_EQ(m_pList->TitleTip().width(),
              QFontMetrics(m_pList->font()).horizontalAdvance(QString(50, 'L')) + 6);
    const QRect cell = m_pList->visualRect(m_pList->model()->index(1, 4));
    EXPECT_EQ(m_pList->TitleTip().height(), cell.height() + 1);
    QTest::mouseMove(m_pList->viewport(), CellCenter(1, 4) + QPoint(3, 0));  // inside the cell: stays
    EXPECT_TRUE(m_pList->TitleTip().isVisible());
    QTest::mouseMove(m_pList->viewport(), CellCenter(0, 4));  // another cell that fits
    EXPECT_FALSE(m_pList->TitleTip().isVisible());
    QTest::mouseMove(m_pList->viewport(), CellCenter(1, 4));
    EXPECT_TRUE(m_pList->TitleTip().isVisible());
    // The pointer has not moved since the tip came up, so only the key can have hidden it.
    QTest::keyClick(m_pList, Qt::Key_Down);  // keys hide it
    EXPECT_FALSE(m_pList->TitleTip().isVisible());
}

TEST_F(GridTest, SelectionChangesAreReportedButRefillsAreNot)
{
    std::vector<int> rows;
    QObject::connect(m_pList, &CListCtrl::itemStateChanged, [&rows](int row) { rows.push_back(row); });
    Click(2, 0);
    // Nothing was selected before, so one row changes. The next click changes two, the newly
    // selected row 1 and the row 2 it replaces, in that order.
    EXPECT_EQ(rows, std::vector<int>{2});
    rows.clear();
    Click(1, 0);
    EXPECT_EQ(rows, (std::vector<int>{1, 2}));
    rows.clear();
    // Row 1 is still selected here, so clearing the grid does lose a selection; it must happen
    // without a signal, or a refill would look like a choice of the user.
    m_pList->DeleteAllItems();
    for (int r = 0; r < 3; ++r)
        m_pList->InsertItem(r, std::to_string(r + 1));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(m_pList->GetFirstSelectedItem(), -1);
}

TEST_F(GridTest, RowsKeepTheirItemDataAndColumnsTheirFormat)
{
    m_pList->SetItemData(2, 0x00abcdefu);
    // With three rows present, position 99 becomes row 3, and the new row starts with item data 0.
    EXPECT_EQ(m_pList->InsertItem(99, "4"), 3);  // past the end: appended
    EXPECT_EQ(m_pList->GetItemData(3), 0u);
    EXPECT_EQ(m_pList->GetItemData(2), 0x00abcdefu);
    EXPECT_TRUE(m_pList->DeleteItem(0));
    // Deleting row 0 turns the former row 2 into row 1. Its data and its text "层2" must move up
    // with it.
    EXPECT_EQ(m_pList->GetItemData(1), 0x00abcdefu);
    EXPECT_EQ(m_pList->GetItemText(1, 4), "层2");
    // A row that does not exist reads as empty text and refuses to be written.
    EXPECT_EQ(m_pList->GetItemText(9, 4), "");
    EXPECT_FALSE(m_pList->SetItemText(9, 0, "x"));
    EXPECT_EQ(m_pList->GetColumnFormat(2), LVCFMT_RIGHT);
    EXPECT_EQ(m_pList->item(0, 2)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_TRUE(m_pList->showGrid());
}

// Draws the viewport into an image and reads one pixel, `offset` away from the cell's centre, so
// that a test can step aside from the cell's text.
QColor PixelAt(CListCtrl& list, int row, int col, QPoint offset = {})
{
    const QImage img = list.viewport()->grab().toImage();
    const QRect r = list.visualRect(list.model()->index(row, col));
    return img.pixelColor(r.center() + offset);
}

TEST_F(GridTest, RowsAreStripedUnlessAColourColumnIsShown)
{
    // Both the selection and the current cell are removed, because their highlighting would cover
    // the row colours being measured.
    m_pList->clearSelection();
    m_pList->setCurrentCell(-1, -1);
    // 30 pixels right of the centre of an 80-pixel column lies past the short left-aligned text.
    // Rows 0 and 2 carry the stripe, row 1 the plain background.
    EXPECT_EQ(PixelAt(*m_pList, 0, 4, {30, 0}), QColor(210, 234, 244));
    EXPECT_EQ(PixelAt(*m_pList, 2, 4, {30, 0}), QColor(210, 234, 244));
    EXPECT_EQ(PixelAt(*m_pList, 1, 4, {30, 0}), m_pList->palette().color(QPalette::Base));

    // With a colour column each cell in it shows its row's item data, and the stripes disappear
    // from the other columns too.
    m_pList->m_nColorColumn = 3;
    m_pList->SetItemData(0, RGB(10, 200, 30));
    m_pList->SetItemData(1, RGB(250, 5, 5));
    EXPECT_EQ(PixelAt(*m_pList, 0, 3), QColor(10, 200, 30));
    EXPECT_EQ(PixelAt(*m_pList, 1, 3), QColor(250, 5, 5));
    EXPECT_NE(PixelAt(*m_pList, 0, 4, {30, 0}), QColor(210, 234, 244));
}

// Decimals are added until rounding leaves a digit other than zero: 0.00096 gives 0.00 with two
// and 0.001 with three. A value that already shows one keeps the decimals asked for, as 12.5 does
// with "12.500", and a true zero stays "0.0".
TEST(FormatCellValue, AValueThatIsNotZeroNeverShowsAsZero)
{
    struct Case {
        double value;
        int decimals;
        const char* shown;
    };
    const Case cases[] = {
        {0.04, 1, "0.04"},     {0.05, 1, "0.1"},       {-0.04, 1, "-0.04"},          {0.0, 1, "0.0"},
        {0.0004, 3, "0.0004"}, {1e-7, 3, "0.0000001"}, {0.00096, 2, "0.001"},        {12.5, 3, "12.500"},
        {-3.0, 2, "-3.00"},    {0.123456, 3, "0.123"}, {1e-12, 0, "0.000000000001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCellValue(c.value, c.decimals), c.shown) << c.value;
    // The least double has its first digit at the 324th decimal.
    const std::string least = FormatCellValue(std::numeric_limits<double>::denorm_min(), 3);
    // "0." and 324 decimals. The value is about 4.94e-324, so the last digit is rounded to 5.
    EXPECT_EQ(least.size(), 2u + 324u);
    EXPECT_EQ(least.back(), '5');
}

TEST(HeaderCtrlEx, HeightIsTheStandardHeightTimesTheRatioButFitsEveryLine)
{
    EnsureApp();
    CListCtrlEx grid;
    grid.InsertColumn(0, "编号", LVCFMT_CENTER, 40);
    const int standard = grid.HeaderCtrl().StandardHeight();
    grid.SetHeaderHeight(1.8);
    EXPECT_TRUE(grid.HeaderCtrl().IsOwnerDraw());
    // The product is cut down to whole pixels, not rounded.
    EXPECT_EQ(grid.HeaderCtrl().sizeHint().height(), static_cast<int>(standard * 1.8));
    grid.SetHeaderHeight(4.0);
    EXPECT_EQ(grid.HeaderCtrl().sizeHint().height(), static_cast<int>(standard * 4.0));

    // More lines than the ratio leaves room for: the font's line height decides.
    grid.InsertColumn(1, "滑块\n编号\n(m)", LVCFMT_CENTER, 40);
    // The ratio 1.0 leaves room for about one line, but three are needed: two line spacings, one
    // font height and 6 pixels of margin.
    grid.SetHeaderHeight(1.0);
    const QFontMetrics fm(grid.HeaderCtrl().CaptionFont());
    EXPECT_GE(grid.HeaderCtrl().sizeHint().height(), 6 + 2 * fm.lineSpacing() + fm.height());

    CListCtrlMLine table;  // the result tables are tall from the start
    table.InsertColumn(0, "Ab\nCd", LVCFMT_CENTER, 40);
    EXPECT_FALSE(table.HeaderCtrl().IsOwnerDraw());
    EXPECT_GE(table.HeaderCtrl().sizeHint().height(),
              static_cast<int>(table.HeaderCtrl().StandardHeight() * 2.0));
    table.SetHeaderHeight(1.8);
    const int tableHeight = table.HeaderCtrl().sizeHint().height();
    // A lower bound only, because the two-line caption may need more than 1.8 times the standard
    // height.
    EXPECT_GE(tableHeight, static_cast<int>(table.HeaderCtrl().StandardHeight() * 1.8));
    table.resize(300, 200);
    table.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    EXPECT_EQ(table.HeaderCtrl().height(), tableHeight);

    // Owner-drawn: a button face with the caption starting 6 pixels down, second line below the first.
    const QImage img = table.HeaderCtrl().grab().toImage();
    // The point (3, 3) is inside the frame and above the caption, so it gives the plain face
    // colour. Any other colour in the scan below counts as ink.
    const QColor face = img.pixelColor(3, 3);
    int firstInk = -1, lastInk = -1;
    for (int y = 2; y < img.height() - 2; ++y)  // inside the 2-pixel frame
        for (int x = 4; x < 36; ++x)
            if (img.pixelColor(x, y) != face) {
                if (firstInk < 0)
                    firstInk = y;
                lastInk = y;
            }
    // Also fails when no ink is found, since firstInk is then still -1.
    EXPECT_GE(firstInk, 6);
    // Ink spread over more than one font height shows that the caption was drawn on two lines.
    EXPECT_GT(lastInk - firstInk, QFontMetrics(table.HeaderCtrl().font()).height());
}

TEST(ListCtrlMLine, ClickReportsTheFirstSelectedRowOrNone)
{
    EnsureApp();
    CListCtrlMLine table;
    table.SetDlgCtrlID(33);
    table.InsertColumn(0, "编号", LVCFMT_CENTER, 40);
    table.InsertColumn(1, "值", LVCFMT_CENTER, 70);
    for (int r = 0; r < 4; ++r)
        table.InsertItem(r, std::to_string(r + 1));
    table.resize(200, 300);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    std::vector<std::pair<int, int>> clicks;
    QObject::connect(&table, &CListCtrlMLine::resultRowClick,
                     [&clicks](int id, int row) { clicks.emplace_back(id, row); });
    const auto center = [&](int row) { return table.visualRect(table.model()->index(row, 1)).center(); };
    // The second click, with Shift, extends the selection to rows 2 and 3; the report names the
    // first selected row, so it is 2 again. The click below the last row clears the selection and
    // reports -1. The table's control id 33 comes with each report.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, center(2));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::ShiftModifier, center(3));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      QPoint(20, table.viewport()->height() - 3));  // empty space
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{33, 2}, {33, 2}, {33, -1}}));
    EXPECT_EQ(PixelAt(table, 0, 1, {25, 0}), QColor(210, 234, 244));
}

}  // namespace
