/*
 * Exercises the record grids for point loads, distributed loads, anchors and soil properties,
 * where one row stands for one entry of a map and is tied to it by key, not by position. Edits go
 * in through OnEndCellEdit or through real clicks and keys, and the tests then compare the
 * dialog's map with the text shown. Other tests run the Do...Dialog functions to check that only
 * OK changes the caller's data. The import tests write project files into the temporary folder,
 * queue the file choice in the fixture's prompts object before pressing the button, and check the
 * merged layers.
 */
#include "app/RecordDlg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Dialogs.h"
#include "model/MorvastDoc.h"
#include "platform/Prompts.h"
#include "platform/Sqlite.h"

#include "GridDlgTest.h"
#include "TestApp.h"

namespace {

using griddlgtest::Column;
using griddlgtest::RunModal;

// Works for the map of whichever record type a dialog holds. std::map iterates in key order, so
// the result is ascending and can be compared with a plain list.
std::vector<int> Keys(const auto& map)
{
    std::vector<int> v;
    for (const auto& entry : map)
        v.push_back(entry.first);
    return v;
}

// Press, release, double click, release: what a real double click delivers.
void DoubleClick(QWidget* w, QPoint pos)
{
    QTest::mousePress(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}

// Takes the prompts object from its base, which answers colour and file dialogs from queued values
// and records the message boxes.
class RecordDlgTest : public griddlgtest::PromptedTest
{};

// A default record is enough where only headers and column widths are measured.
std::map<int, CAnchorInfo> OneAnchorForLayout() { return {{0, CAnchorInfo()}}; }

// The positions are 0, 10 and 20, and the colours differ in the last digit, so a test can tell
// which record it is reading. The stored angle 270 appears in the grid as 90.
std::map<int, CPntLoadInfo> ThreeLoads()
{
    std::map<int, CPntLoadInfo> loads;
    for (int k = 0; k < 3; ++k) {
        loads[k].PosX = 10.0 * k;
        loads[k].Load = 5.0;
        loads[k].Angle = 270.0;
        loads[k].color = 0x102030u + static_cast<COLORREF>(k);
    }
    return loads;
}

// Angles are stored turned by 180 degrees and brought into 0 to 360: typing 350 stores 350 + 180 -
// 360 = 170, and typing -30 stores 150, which is shown again as 330. A negative load becomes 0,
// while a position may be negative.
TEST_F(RecordDlgTest, PointLoadAngleAndIntensityRules)
{
    struct Case {
        int column;
        const char* typed;
        double stored;  // the field of that column
        const char* shown;
    };
    const std::vector<Case> cases = {
        {3, "90", 270.0, "90.000"},    {3, "350", 170.0, "350.000"}, {3, "-30", 150.0, "330.000"},
        {3, "0", 180.0, "0.000"},      {2, "-5", 0.0, "0.000"},      {2, "12.5", 12.5, "12.500"},
        {1, "-7.25", -7.25, "-7.250"}, {2, "1x", 5.0, "5.000"},  // refused by the grid: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in column " + std::to_string(c.column));
        // Each case starts from fresh records, so a stored value cannot come from an earlier edit.
        CPntloadDlg dlg(ThreeLoads());
        dlg.m_ListCtrl->OnEndCellEdit(1, c.column, c.typed);
        const CPntLoadInfo& l = dlg.m_mapLoad.at(1);
        // Picks the field that belongs to the edited column, so one table can cover position, load
        // and angle.
        const double field = c.column == 1 ? l.PosX : c.column == 2 ? l.Load : l.Angle;
        EXPECT_DOUBLE_EQ(field, c.stored);
        EXPECT_EQ(dlg.m_ListCtrl->GetItemText(1, c.column), c.shown);
        EXPECT_EQ(dlg.m_mapLoad.at(0).Angle, 270.0);  // the other rows stay
    }
}

TEST_F(RecordDlgTest, PointLoadGridLayoutAndFill)
{
    CPntloadDlg dlg(ThreeLoads());
    CListCtrlEx& grid = *dlg.m_ListCtrl;
    EXPECT_EQ(dlg.windowTitle().toStdString(), "点荷载数据");
    ASSERT_EQ(grid.GetColumnCount(), 5);
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text().toStdString(), "荷载\nX位置");
    EXPECT_EQ(grid.HeaderCtrl().m_dHeightRatio, 1.8);
    EXPECT_EQ(grid.m_nColorColumn, 4);
    EXPECT_FALSE(grid.IsColumnEditable(0));
    EXPECT_EQ(grid.m_astrValidChars[3], "-0123456789.");
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Column(grid, 3), (std::vector<std::string>{"90.000", "90.000", "90.000"}));
    // The colour column carries no text. The colour is kept as the row's item data, which is why
    // the third row answers 0x102030 + 2 = 0x102032 there.
    EXPECT_EQ(Column(grid, 4), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(grid.GetItemData(2), 0x102032u);
}

// Last row of ink of a header caption, drawn as the header draws it but with room to spare.
int CaptionInkBottom(const CHeaderCtrlEx& header, int section)
{
    const QString text = header.model()->headerData(section, Qt::Horizontal).toString();
    // The image is as wide as the section, so the caption is laid out at its real width, but far
    // taller than a header, so a lower line is not cut off before it can be measured.
    QImage img(header.sectionSize(section), 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read below.
        QPainter p(&img);
        p.setFont(header.CaptionFont());
        p.setPen(Qt::black);
        p.drawText(QRect(0, 6, img.width(), img.height() - 6), Qt::AlignHCenter | Qt::AlignTop, text);
    }
    // Rows are scanned from top to bottom and each inked pixel overwrites the result, so the
    // lowest row wins. A caption without ink gives -1.
    int last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != Qt::white)
                last = y;
    return last;
}

TEST_F(RecordDlgTest, TwoLineHeadersShowBothLinesAndEveryColumnFits)
{
    // Holding the dialogs by their common base lets the same measurements run over four different
    // sets of columns.
    std::vector<std::unique_ptr<CRecordGridDlg>> dialogs;
    dialogs.push_back(std::make_unique<CPntloadDlg>(ThreeLoads()));
    dialogs.push_back(
        std::make_unique<CDistLoadDlg>(std::map<int, CDistLoadInfo>{{0, CDistLoadInfo()}}));
    dialogs.push_back(std::make_unique<CAnchorDlg>(OneAnchorForLayout(), 1.0));
    dialogs.push_back(
        std::make_unique<CSoilInfoDlg>(std::map<int, CSoilInfo>{{0, CSoilInfo()}}, true, true));
    for (auto& dlg : dialogs) {
        SCOPED_TRACE(dlg->windowTitle().toStdString());
        dlg->show();
        // Header height and column widths are measured as laid out on screen, so the window must
        // be up first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        CListCtrlEx& grid = *dlg->m_ListCtrl;
        CHeaderCtrlEx& header = grid.HeaderCtrl();
        for (int c = 0; c < grid.GetColumnCount(); ++c) {
            // The second line ends above the frame at the bottom.
            EXPECT_LT(CaptionInkBottom(header, c), header.height() - 2) << "column " << c;
        }
        // ... and no line is clipped at the sides.
        EXPECT_EQ(griddlgtest::ColumnsWithClippedCaptions(grid), std::vector<int>{});
        // The last column, the colour column of the load dialogs included, is wholly in view.
        const int last = grid.GetColumnCount() - 1;
        EXPECT_LE(grid.columnViewportPosition(last) + grid.columnWidth(last), grid.viewport()->width());
        // A maximum of 0 means the horizontal scroll bar has no range, so the columns fit together
        // without scrolling.
        EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);
    }
}

// Follows the same rules as point loads: stored 270 is shown as 90, typing -30 stores 150 and
// shows 330, and both loads are raised to 0 when negative.
TEST_F(RecordDlgTest, DistributedLoadRules)
{
    std::map<int, CDistLoadInfo> loads;
    loads[0].X1 = 1.0;
    loads[0].X2 = 4.0;
    loads[0].Load1 = 2.0;
    loads[0].Load2 = 3.0;
    loads[0].Angle = 270.0;
    CDistLoadDlg dlg(loads);
    CListCtrlEx& grid = *dlg.m_ListCtrl;
    EXPECT_EQ(dlg.windowTitle().toStdString(), "线荷载数据");
    EXPECT_EQ(grid.m_nColorColumn, 6);
    EXPECT_EQ(grid.GetItemText(0, 5), "90.000");
    // Columns 2 and 4 hold the two loads; each is limited by itself.
    grid.OnEndCellEdit(0, 2, "-1");
    grid.OnEndCellEdit(0, 4, "-2");
    grid.OnEndCellEdit(0, 1, "9");  // not ordered here
    grid.OnEndCellEdit(0, 5, "-30");
    const CDistLoadInfo& l = dlg.m_mapLoad.at(0);
    EXPECT_EQ(l.Load1, 0.0);
    EXPECT_EQ(l.Load2, 0.0);
    EXPECT_EQ(l.X1, 9.0);
    // X1 is now 9 and X2 still 4. The dialog keeps the pair as typed and neither swaps nor adjusts
    // it.
    EXPECT_EQ(l.X2, 4.0);
    EXPECT_DOUBLE_EQ(l.Angle, 150.0);
    EXPECT_EQ(grid.GetItemText(0, 5), "330.000");
}

// Clicks on the cells of a grid that is shown.
struct GridClicks {
    // Only a reference is kept, so the grid, and the dialog owning it, must outlive this object.
    CListCtrlEx& grid;
    void operator()(int row, int col, Qt::KeyboardModifiers mods = {}) const
    {
        // visualRect gives viewport coordinates, so the click has to be sent to the viewport and
        // not to the grid widget itself.
        const QPoint at = grid.visualRect(grid.model()->index(row, col)).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, at);
    }
};

// Follows the link between the selected row, m_nSelKey and the delete button. The button is
// enabled only while a row is shown selected, and m_nSelKey holds that row's map key, or -1 when
// there is none.
TEST_F(RecordDlgTest, DeleteActsOnlyOnTheRowShownSelected)
{
    CPntloadDlg dlg(ThreeLoads());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CListCtrlEx& grid = *dlg.m_ListCtrl;
    const GridClicks click{grid};
    QPushButton& del = *dlg.m_pDeleteButton;
    EXPECT_FALSE(del.isEnabled());  // nothing selected yet
    QTest::mouseClick(&del, Qt::LeftButton);
    EXPECT_EQ(Keys(dlg.m_mapLoad), (std::vector<int>{0, 1, 2}));

    // Column 0 is not editable, so this click selects the row without opening an editor.
    click(1, 0);
    EXPECT_EQ(dlg.m_nSelKey, 1);
    EXPECT_TRUE(del.isEnabled());
    QTest::mouseClick(&del, Qt::LeftButton);
    EXPECT_EQ(Keys(dlg.m_mapLoad), (std::vector<int>{0, 2}));
    // The row number is key + 1 and is not recounted after a deletion: keys 0 and 2 read 1 and 3.
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(dlg.m_nSelKey, -1);  // the deleted row is not shown selected any more
    EXPECT_FALSE(del.isEnabled());

    // A selection that is cleared again leaves nothing to delete.
    click(1, 0);
    // The same row position now stands for another record: row 1 held key 1 before the deletion
    // and holds key 2 after it.
    EXPECT_EQ(dlg.m_nSelKey, 2);
    // A Ctrl click on the selected row takes the selection away, and the button has to follow.
    click(1, 0, Qt::ControlModifier);
    EXPECT_EQ(grid.GetFirstSelectedItem(), -1);
    EXPECT_FALSE(del.isEnabled());
    QTest::mouseClick(&del, Qt::LeftButton);
    EXPECT_EQ(Keys(dlg.m_mapLoad), (std::vector<int>{0, 2}));

    // Rows are found by their number, not their position; the refill after an edit keeps the
    // record shown selected, and that is the one deleted.
    click(1, 1);
    ASSERT_NE(grid.ActiveEditor(), nullptr);
    grid.ActiveEditor()->selectAll();
    QTest::keyClicks(grid.ActiveEditor(), "44");
    QTest::keyClick(grid.ActiveEditor(), Qt::Key_Return);
    // The edit was made in row 1 but belongs to key 2. Using the row as the key would miss the
    // record, since key 1 no longer exists.
    EXPECT_EQ(dlg.m_mapLoad.at(2).PosX, 44.0);
    EXPECT_EQ(dlg.m_mapLoad.at(0).PosX, 0.0);
    EXPECT_EQ(grid.GetFirstSelectedItem(), 1);
    EXPECT_EQ(dlg.m_nSelKey, 2);
    QTest::mouseClick(&del, Qt::LeftButton);
    EXPECT_EQ(Keys(dlg.m_mapLoad), (std::vector<int>{0}));
    EXPECT_FALSE(del.isEnabled());
}

// A click in the colour column asks for a colour, and each click here uses up one queued answer,
// so the answer must be queued before the click.
TEST_F(RecordDlgTest, ColourColumnTakesTheChosenColour)
{
    CPntloadDlg dlg(ThreeLoads());
    dlg.show();
    CListCtrlEx& grid = *dlg.m_ListCtrl;
    const QRect cell = grid.visualRect(grid.model()->index(0, 4));
    prompts.QueueColor(std::nullopt);  // cancelled
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    // A cancelled choice leaves the stored colour alone.
    EXPECT_EQ(dlg.m_mapLoad.at(0).color, 0x102030u);
    prompts.QueueColor(0x00ff00u);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(dlg.m_mapLoad.at(0).color, 0x00ff00u);
    // The map and the row's item data both have to take the new colour, as the grid paints from
    // one and the caller receives the other.
    EXPECT_EQ(grid.GetItemData(0), 0x00ff00u);
}

// The editor starts at row 0, column 1. Enter goes down to row 1, Right goes to column 2, and
// Enter goes down again to row 2, each move committing the cell it leaves.
TEST_F(RecordDlgTest, TypingMovesFromCellToCellAndOkTakesTheOpenEdit)
{
    CPntloadDlg dlg(ThreeLoads());
    dlg.show();
    auto typeIn = [](CListCellEdit* editor, const char* text, Qt::Key key) {
        // In a lambda ASSERT_NE returns from the lambda only. The test is marked as failed, but
        // the steps after the call still run.
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, key);
    };
    typeIn(dlg.m_ListCtrl->EditSubItem(0, 1), "5", Qt::Key_Return);
    typeIn(dlg.m_ListCtrl->ActiveEditor(), "6", Qt::Key_Right);
    typeIn(dlg.m_ListCtrl->ActiveEditor(), "-7", Qt::Key_Return);
    CListCellEdit* last = dlg.m_ListCtrl->ActiveEditor();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Row(), 2);
    EXPECT_EQ(last->Column(), 2);
    // No selectAll here: the stored result is 8, not 8 mixed with the old 5.000, so an editor
    // reached by moving replaces its text on the first key.
    QTest::keyClicks(last, "8");
    // OK is pressed with the editor still open and must commit its text before the dialog closes.
    dlg.m_pOkButton->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_mapLoad.at(0).PosX, 5.0);
    EXPECT_EQ(dlg.m_mapLoad.at(1).PosX, 6.0);
    // The -7 typed on the way was raised to 0, so the limit also holds for values typed by hand.
    EXPECT_EQ(dlg.m_mapLoad.at(1).Load, 0.0);
    EXPECT_EQ(dlg.m_mapLoad.at(2).Load, 8.0);
}

// The grid shows 1.23456 as 1.235. Committing exactly that text counts as no change and keeps the
// five decimals, while 1.236 differs from the text shown and is stored as typed.
TEST_F(RecordDlgTest, CellLeftAsShownKeepsFullPrecision)
{
    auto loads = ThreeLoads();
    loads[0].PosX = 1.23456;
    CPntloadDlg dlg(loads);
    dlg.m_ListCtrl->OnEndCellEdit(0, 1, "1.235");
    EXPECT_EQ(dlg.m_mapLoad.at(0).PosX, 1.23456);
    dlg.m_ListCtrl->OnEndCellEdit(0, 1, "1.236");
    EXPECT_EQ(dlg.m_mapLoad.at(0).PosX, 1.236);
}

// The bond length 6 is shorter than the length 10, so tests can push either past the other. Data
// starts at 1 to make visible which edits reset it, and the angle -20 shows how a negative
// direction is displayed.
std::map<int, CAnchorInfo> OneAnchor()
{
    std::map<int, CAnchorInfo> anchors;
    CAnchorInfo& a = anchors[0];
    a.X = 3.0;
    a.Y = 4.0;
    a.Length = 10.0;
    a.BondLength = 6.0;
    a.Angle = -20.0;
    a.IsActive = 0;
    a.Data = 1;
    return anchors;
}

// The bond length may not exceed the length. Shortening the length to 4 pulls the bond from 6 down
// to 4, typing a bond of 12 stops at the length 10, and lengthening to 20 leaves the bond at 6.
// These edits also reset Data to 0.
TEST_F(RecordDlgTest, AnchorLengthsAngleAndRecompute)
{
    struct Case {
        int column;
        const char* typed;
        double length, bond;
    };
    for (const Case& c : {Case{3, "4", 4.0, 4.0}, Case{7, "12", 10.0, 10.0}, Case{7, "5", 10.0, 5.0},
                          Case{3, "20", 20.0, 6.0}}) {
        SCOPED_TRACE(c.typed);
        // A new dialog for each case starts again from length 10, bond 6 and Data 1.
        CAnchorDlg dlg(OneAnchor(), 1.0);
        dlg.m_ListCtrl->OnEndCellEdit(0, c.column, c.typed);
        EXPECT_EQ(dlg.m_mapAnchor.at(0).Length, c.length);
        EXPECT_EQ(dlg.m_mapAnchor.at(0).BondLength, c.bond);
        EXPECT_EQ(dlg.m_mapAnchor.at(0).Data, 0);
    }
    CAnchorDlg dlg(OneAnchor(), 1.0);
    CListCtrlEx& grid = *dlg.m_ListCtrl;
    EXPECT_EQ(grid.GetItemText(0, 0), "1");
    EXPECT_EQ(grid.GetItemText(0, 3), "10.00");
    // The stored -20 is shown as -20 + 360 = 340, but the record itself is not rewritten by being
    // displayed.
    EXPECT_EQ(grid.GetItemText(0, 4), "340.00");
    EXPECT_EQ(grid.m_nColorColumn, 11);
    EXPECT_FALSE(grid.IsColumnEditable(9));
    grid.OnEndCellEdit(0, 1, "8");
    EXPECT_EQ(dlg.m_mapAnchor.at(0).Angle, -20.0);  // stays until its own cell is committed
    grid.OnEndCellEdit(0, 4, "340");                // as shown: the same direction, left as stored
    EXPECT_EQ(dlg.m_mapAnchor.at(0).Angle, -20.0);
    grid.OnEndCellEdit(0, 4, "350");
    // Unlike load angles, an anchor angle is stored as typed, without the turn by 180 degrees.
    EXPECT_EQ(dlg.m_mapAnchor.at(0).Angle, 350.0);
    EXPECT_EQ(grid.GetItemText(0, 4), "350.00");
}

// Zero and empty text are refused whether the edit ends with Enter or with OK. A refusal shows one
// message and keeps both the old spacing and Data, so nothing counts as changed.
TEST_F(RecordDlgTest, AnchorSpacingMustBePositive)
{
    CAnchorDlg dlg(OneAnchor(), 1.0);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CListCtrlEx& grid = *dlg.m_ListCtrl;
    const GridClicks click{grid};
    // With ok set, the editor is left open and the OK button has to deal with its text; otherwise
    // Enter ends the edit.
    auto type = [&](const char* text, bool ok) {
        click(0, 5);
        CListCellEdit* ed = grid.ActiveEditor();
        ASSERT_NE(ed, nullptr);
        ed->selectAll();
        // Clears the cell first. For the empty text no keys follow, so the old value would
        // otherwise stay and nothing would be refused.
        QTest::keyClick(ed, Qt::Key_Backspace);
        QTest::keyClicks(ed, text);
        if (ok)
            QTest::mouseClick(dlg.m_pOkButton, Qt::LeftButton);
        else
            QTest::keyClick(ed, Qt::Key_Return);
    };
    for (const char* refused : {"0", "", "0.0"}) {
        SCOPED_TRACE(refused);
        prompts.Clear();
        type(refused, false);
        EXPECT_EQ(prompts.Messages(), (std::vector<std::string>{"锚杆水平间距应大于0。"}));
        EXPECT_EQ(dlg.m_mapAnchor.at(0).PlaneSpace, 1.0);
        EXPECT_EQ(dlg.m_mapAnchor.at(0).Data, 1);  // nothing was committed
        // The cell goes back to the old value and does not keep the refused text.
        EXPECT_EQ(grid.GetItemText(0, 5), "1.0");
    }
    // Refused on OK as well: the dialog stays open with the old spacing.
    prompts.Clear();
    type("0", true);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(dlg.m_mapAnchor.at(0).PlaneSpace, 1.0);

    prompts.Clear();
    type("2.5", true);
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_mapAnchor.at(0).PlaneSpace, 2.5);

    // A refusal the user has seen does not hold up a later OK.
    CAnchorDlg again(OneAnchor(), 1.0);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    GridClicks{*again.m_ListCtrl}(0, 5);
    ASSERT_NE(again.m_ListCtrl->ActiveEditor(), nullptr);
    again.m_ListCtrl->ActiveEditor()->selectAll();
    QTest::keyClicks(again.m_ListCtrl->ActiveEditor(), "0");
    QTest::keyClick(again.m_ListCtrl->ActiveEditor(), Qt::Key_Return);
    // Enter has already reported the zero, so OK finds no refused text left and closes with the
    // old spacing of 1.0.
    QTest::mouseClick(again.m_pOkButton, Qt::LeftButton);
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(again.m_mapAnchor.at(0).PlaneSpace, 1.0);
}

// Column 9 has no editor; a double click switches IsActive between 0 and 1 and the text changes
// with it. Data stays at 1, so this change does not reset it as the length edits do.
TEST_F(RecordDlgTest, AnchorPrestressToggleByDoubleClick)
{
    CAnchorDlg dlg(OneAnchor(), 1.0);
    dlg.show();
    CListCtrlEx& grid = *dlg.m_ListCtrl;
    EXPECT_EQ(grid.GetItemText(0, 9), "否");
    const QPoint at = grid.visualRect(grid.model()->index(0, 9)).center();
    DoubleClick(grid.viewport(), at);
    EXPECT_EQ(dlg.m_mapAnchor.at(0).IsActive, 1);
    EXPECT_EQ(grid.GetItemText(0, 9), "是");
    DoubleClick(grid.viewport(), at);
    EXPECT_EQ(dlg.m_mapAnchor.at(0).IsActive, 0);
    EXPECT_EQ(grid.GetItemText(0, 9), "否");
    EXPECT_EQ(dlg.m_mapAnchor.at(0).Data, 1);
    // A double click elsewhere toggles nothing.
    DoubleClick(grid.viewport(), grid.visualRect(grid.model()->index(0, 8)).center());
    EXPECT_EQ(dlg.m_mapAnchor.at(0).IsActive, 0);
}

// Both ends of the range 0.01 to 10 are accepted. The factor is read from its edit box only on OK,
// and a refused text leaves m_dUnliftFactor at its old 1.5 with the dialog still open.
TEST_F(RecordDlgTest, AnchorFactorIsCheckedOnOk)
{
    struct Case {
        const char* typed;
        bool accepted;
    };
    for (const Case& c : {Case{"0.005", false}, Case{"10.5", false}, Case{"abc", false}, Case{"", false},
                          Case{"0.01", true}, Case{"10", true}, Case{"2.5", true}}) {
        SCOPED_TRACE(c.typed);
        prompts.Clear();
        CAnchorDlg dlg(OneAnchor(), 1.5);
        dlg.show();
        EXPECT_EQ(dlg.m_pUnliftEdit->text().toStdString(), "1.5");
        dlg.m_pUnliftEdit->setText(c.typed);
        dlg.m_pOkButton->click();
        EXPECT_EQ(dlg.isVisible(), !c.accepted);
        EXPECT_EQ(prompts.Messages().size(), c.accepted ? 0u : 1u);
        // std::stod runs only for accepted texts, so "abc" and the empty text, on which it would
        // throw, do not reach it.
        EXPECT_EQ(dlg.m_dUnliftFactor, c.accepted ? std::stod(c.typed) : 1.5);
    }
}

// Two results leave this dialog, the anchor map and the factor. Cancel must leave both as they
// were, and OK must hand back both.
TEST_F(RecordDlgTest, AnchorDialogReachesTheCallerOnlyWithOk)
{
    std::map<int, CAnchorInfo> anchors = OneAnchor();
    double unlift = 1.0;
    auto edit = [](QDialog& d) {
        auto& dlg = static_cast<CAnchorDlg&>(d);
        dlg.m_ListCtrl->OnEndCellEdit(0, 2, "9");
        dlg.m_pUnliftEdit->setText("3");
    };
    EXPECT_EQ(RunModal([&] { return DoAnchorDialog(nullptr, anchors, unlift); },
                       [&](QDialog& d) {
                           edit(d);
                           static_cast<CAnchorDlg&>(d).m_pCancelButton->click();
                       }),
              IDCANCEL);
    EXPECT_EQ(anchors.at(0).Y, 4.0);
    EXPECT_EQ(unlift, 1.0);
    EXPECT_EQ(RunModal([&] { return DoAnchorDialog(nullptr, anchors, unlift); },
                       [&](QDialog& d) {
                           edit(d);
                           static_cast<CAnchorDlg&>(d).m_pOkButton->click();
                       }),
              IDOK);
    EXPECT_EQ(anchors.at(0).Y, 9.0);
    EXPECT_EQ(unlift, 3.0);
}

TEST_F(RecordDlgTest, LoadDialogsReachTheCallerOnlyWithOk)
{
    std::map<int, CPntLoadInfo> pnt = ThreeLoads();
    // A row has to be selected first, because the delete button is disabled without one. Row 0 is
    // key 0 here, so keys 1 and 2 remain.
    auto select = [](QDialog& d) {
        auto& dlg = static_cast<CRecordGridDlg&>(d);
        dlg.m_ListCtrl->selectRow(0);
        dlg.m_pDeleteButton->click();
    };
    // The callback neither accepts nor rejects; a dialog left open like this comes back as
    // IDCANCEL, and the deletion is lost.
    EXPECT_EQ(RunModal([&] { return DoPntLoadDialog(nullptr, pnt); }, [&](QDialog& d) { select(d); }),
              IDCANCEL);
    EXPECT_EQ(pnt.size(), 3u);
    EXPECT_EQ(RunModal([&] { return DoPntLoadDialog(nullptr, pnt); },
                       [&](QDialog& d) {
                           select(d);
                           static_cast<CRecordGridDlg&>(d).m_pOkButton->click();
                       }),
              IDOK);
    EXPECT_EQ(Keys(pnt), (std::vector<int>{1, 2}));

    std::map<int, CDistLoadInfo> dist;
    // The only record has key 4 but sits in row 0, so the edit below must be led from row to key.
    dist[4].Load1 = 1.0;
    EXPECT_EQ(RunModal([&] { return DoDistLoadDialog(nullptr, dist); },
                       [&](QDialog& d) {
                           static_cast<CRecordGridDlg&>(d).m_ListCtrl->OnEndCellEdit(0, 2, "7");
                           static_cast<CRecordGridDlg&>(d).m_pOkButton->click();
                       }),
              IDOK);
    EXPECT_EQ(dist.at(4).Load1, 7.0);
}

// Unit weight and saturated values rise by 1 per layer, as in rsat 20, 21, 22, and so do the
// names, which lets a test recognise a layer. Each layer also has a two-point line, to show that
// property edits leave lines alone.
std::map<int, CSoilInfo> ThreeSoils()
{
    std::map<int, CSoilInfo> soils;
    for (int k = 0; k < 3; ++k) {
        CSoilInfo& s = soils[k];
        s.soil_id = k;
        s.name = "层" + std::to_string(k + 1);
        s.r = 18.0 + k;
        s.rsat = 20.0 + k;
        s.csat = 5.0;
        s.fisat = 12.0;
        s.frbk = 55.5;
        s.color = 0x0000ffu;
        s.PntList1 = {{0.0, -1.0 - k}, {10.0, -1.0 - k}};
    }
    return soils;
}

// Columns 6 to 8 depend on the water flag and column 9 on the anchor flag. Without its flag a
// column shows dashes and cannot be edited, but the values stay in the records.
TEST_F(RecordDlgTest, SoilColumnsFollowWaterAndAnchors)
{
    struct Case {
        bool water, anchor;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::to_string(c.water) + std::to_string(c.anchor));
        CSoilInfoDlg dlg(ThreeSoils(), c.water, c.anchor);
        dlg.show();
        CListCtrlEx& grid = *dlg.m_ListCtrl;
        for (int col : {6, 7, 8}) {
            EXPECT_EQ(grid.IsColumnEditable(col), c.water);
            EXPECT_EQ(grid.GetItemText(0, col) == "--", !c.water);
        }
        // The second layer's rsat is 20 + 1 = 21.
        EXPECT_EQ(grid.GetItemText(1, 6), c.water ? "21.000" : "--");
        EXPECT_EQ(grid.IsColumnEditable(9), c.anchor);
        EXPECT_EQ(grid.GetItemText(0, 9), c.anchor ? "55.5" : "--");
        // A click on a dashed cell opens no editor.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualRect(grid.model()->index(0, 7)).center());
        EXPECT_EQ(grid.ActiveEditor() != nullptr, c.water);
        // Closes the editor opened by the click, so that the OK below starts from a plain grid in
        // each case.
        if (grid.ActiveEditor())
            grid.ActiveEditor()->FinishEdit();
        dlg.m_pOkButton->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // The dashes are display only: after OK the hidden values must be the stored ones, not
        // something parsed from "--".
        EXPECT_EQ(dlg.m_mapSoil.at(1).rsat, 21.0);
        EXPECT_EQ(dlg.m_mapSoil.at(1).csat, 5.0);
    }
}

// Names take Chinese text, blanks and a minus sign, and each edit reaches only its own field of
// the second layer.
TEST_F(RecordDlgTest, SoilEditsNameAndValues)
{
    CSoilInfoDlg dlg(ThreeSoils(), true, true);
    CListCtrlEx& grid = *dlg.m_ListCtrl;
    EXPECT_EQ(dlg.windowTitle().toStdString(), "岩土层属性");
    EXPECT_EQ(grid.m_nColorColumn, 1);
    EXPECT_EQ(grid.m_astrValidChars[2], "");
    grid.OnEndCellEdit(1, 2, "粉质黏土 A-1");
    grid.OnEndCellEdit(1, 3, "19.5");
    grid.OnEndCellEdit(1, 5, "400");  // not clamped
    grid.OnEndCellEdit(1, 9, "80");
    const CSoilInfo& s = dlg.m_mapSoil.at(1);
    EXPECT_EQ(s.name, "粉质黏土 A-1");
    EXPECT_EQ(s.r, 19.5);
    EXPECT_EQ(s.fi, 400.0);
    EXPECT_EQ(s.frbk, 80.0);
    EXPECT_EQ(grid.GetItemText(1, 2), "粉质黏土 A-1");
    EXPECT_EQ(grid.GetItemText(1, 9), "80.0");
    EXPECT_EQ(s.PntList1.size(), 2u);
}

// A file in the temporary folder whose name no other test process uses at the same time.
std::string TempFile(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
}

// A project file with the given layers, written by the project-file code.
std::string WriteProject(const std::string& name, const std::map<int, CSoilInfo>& soils,
                         int version = 20)
{
    const std::string path = TempFile(name);
    // Removes what an earlier run may have left under this name, so the save starts without an old
    // file.
    std::remove(path.c_str());
    CMorvastDoc doc;
    doc.m_Slide.m_SoilData.SoilMap = soils;
    EXPECT_TRUE(doc.SaveProjectFile(path));
    // The project is saved normally first and only its version number is changed afterwards, so a
    // test with another version meets a file that is otherwise well formed.
    if (version != 20) {
        CSqliteDb db;
        EXPECT_TRUE(db.Open(path, false));
        EXPECT_TRUE(db.Exec("update Morvast set version=" + std::to_string(version) + ";"));
    }
    return path;
}

// Reads the file unchanged in binary mode, for comparing it before and after an import. A file
// that cannot be opened yields an empty string.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The file has layers 0 and 3, the dialog 0, 1 and 2. Key 0 takes the imported name, values and
// colour, key 3 is added, and 1 and 2 stay as they were.
TEST_F(RecordDlgTest, ImportReplacesLayersWithTheSameNumbersAndAddsTheOthers)
{
    std::map<int, CSoilInfo> other;
    other[0].soil_id = 0;
    other[0].name = "砂岩";
    other[0].r = 24.0;
    other[0].c = 300.0;
    other[0].fi = 35.0;
    other[0].rsat = 25.0;
    other[0].csat = 250.0;
    other[0].fisat = 33.0;
    other[0].frbk = 400.0;
    other[0].color = 0x123456u;
    // Three points here against two in the dialog's own layer, so lines copied by mistake would be
    // noticed.
    other[0].PntList1 = {{0.0, 0.0}, {1.0, 1.0}, {2.0, 2.0}};
    other[3].soil_id = 3;
    other[3].name = "泥岩";
    other[3].PntList1 = {{0.0, 5.0}, {1.0, 5.0}};
    const std::string path = WriteProject("veltrin_import_ok.vlt", other);
    const std::string before = Bytes(path);

    CSoilInfoDlg dlg(ThreeSoils(), true, true);
    // The answer has to be queued before the click, since the file dialog is answered while the
    // click is being handled.
    prompts.QueueOpenFile(path);
    dlg.m_pImportButton->click();
    EXPECT_TRUE(prompts.Messages().empty());
    const FileDialogOptions opened = prompts.ShownPrompts().at(0).file;
    EXPECT_EQ(opened.initialName, "*.vlt");
    EXPECT_EQ(opened.filter, "Data File(*.vlt)|*.vlt|All File(*.*)|*.*||");

    EXPECT_EQ(Keys(dlg.m_mapSoil), (std::vector<int>{0, 1, 2, 3}));
    const CSoilInfo& first = dlg.m_mapSoil.at(0);
    EXPECT_EQ(first.name, "砂岩");
    EXPECT_EQ(first.r, 24.0);
    EXPECT_EQ(first.c, 300.0);
    EXPECT_EQ(first.fisat, 33.0);
    EXPECT_EQ(first.frbk, 400.0);
    EXPECT_EQ(first.color, 0x123456u);
    EXPECT_EQ(first.PntList1, ThreeSoils().at(0).PntList1);  // the lines stay
    EXPECT_EQ(dlg.m_mapSoil.at(1).name, "层2");
    EXPECT_EQ(dlg.m_mapSoil.at(3).name, "泥岩");
    // An added layer comes without points although the file has two for it: the import takes
    // properties, not lines.
    EXPECT_TRUE(dlg.m_mapSoil.at(3).PntList1.empty());
    EXPECT_EQ(Column(*dlg.m_ListCtrl, 2), (std::vector<std::string>{"砂岩", "层2", "层3", "泥岩"}));
    EXPECT_EQ(Bytes(path), before);  // read only
    std::remove(path.c_str());
}

// Covers a version above the supported one, a text file, an SQLite database without the project
// tables, a path that does not exist and a cancelled choice. In each case the layers must stay as
// they were, and only the cancelled choice is silent.
TEST_F(RecordDlgTest, ImportFailuresChangeNothing)
{
    std::map<int, CSoilInfo> other;
    other[5].name = "x";
    const std::string newer = WriteProject("veltrin_import_v21.vlt", other, 21);
    const std::string junk = TempFile("veltrin_import_junk.vlt");
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the import reads it.
    std::ofstream(junk) << "not a project";
    const std::string foreign = TempFile("veltrin_import_foreign.vlt");
    // A leftover database would already contain the table, and creating it again would fail.
    std::remove(foreign.c_str());
    {
        CSqliteDb db;
        ASSERT_TRUE(db.Open(foreign));
        ASSERT_TRUE(db.Exec("create table Other(a);"));
    }
    const std::string missing = TempFile("veltrin_import_missing.vlt");
    std::remove(missing.c_str());

    struct Case {
        // No value stands for a cancelled file dialog.
        std::optional<std::string> path;
        std::vector<std::string> messages;
    };
    for (const Case& c : {Case{newer, {"错误！较高版本文件"}}, Case{junk, {"不是正确的文件格式"}},
                          Case{foreign, {"不是正确的文件格式"}}, Case{missing, {"不是正确的文件格式"}},
                          Case{std::nullopt, {}}}) {
        SCOPED_TRACE(c.path.value_or("cancelled"));
        prompts.Clear();
        CSoilInfoDlg dlg(ThreeSoils(), false, false);
        prompts.QueueOpenFile(c.path);
        dlg.m_pImportButton->click();
        EXPECT_EQ(prompts.Messages(), c.messages);
        for (const auto& shown : prompts.ShownPrompts()) {
            // The list also records the file dialog itself, so the caption is compared for message
            // boxes only.
            if (shown.kind == CScriptedPrompts::Kind::MessageBox) {
                EXPECT_EQ(shown.caption, AppTitle());
            }
        }
        EXPECT_EQ(Keys(dlg.m_mapSoil), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(dlg.m_mapSoil.at(0).name, "层1");
    }
    // SQLite can create a database when asked to open a path that does not exist; the import must
    // not leave such an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(missing));
    for (const auto& p : {newer, junk, foreign})
        std::remove(p.c_str());
}

// Column 4 stays editable with both flags off. The first run leaves the dialog open after the
// edit, which ends as IDCANCEL and drops the 33.
TEST_F(RecordDlgTest, SoilDialogReachesTheCallerOnlyWithOk)
{
    std::map<int, CSoilInfo> soils = ThreeSoils();
    auto edit = [](QDialog& d) { static_cast<CSoilInfoDlg&>(d).m_ListCtrl->OnEndCellEdit(0, 4, "33"); };
    EXPECT_EQ(RunModal([&] { return DoSoilInfoDialog(nullptr, soils, false, false); }, edit), IDCANCEL);
    EXPECT_EQ(soils.at(0).c, ThreeSoils().at(0).c);
    EXPECT_EQ(RunModal([&] { return DoSoilInfoDialog(nullptr, soils, false, false); },
                       [&](QDialog& d) {
                           edit(d);
                           static_cast<CSoilInfoDlg&>(d).m_pOkButton->click();
                       }),
              IDOK);
    EXPECT_EQ(soils.at(0).c, 33.0);
}

// Whichever record grid it is: a value typed in the first row and Enter move the editor to the
// second row, which is then the row shown selected, and delete removes that row's record.
TEST_F(RecordDlgTest, DeleteRemovesTheRowBeingEdited)
{
    std::map<int, CDistLoadInfo> dist;
    std::map<int, CAnchorInfo> anchors;
    for (int k = 0; k < 3; ++k) {
        dist[k].X1 = k;
        dist[k].X2 = k + 1.0;
        anchors[k] = OneAnchor().at(0);
    }
    std::vector<std::unique_ptr<CRecordGridDlg>> dialogs;
    dialogs.push_back(std::make_unique<CSoilInfoDlg>(ThreeSoils(), true, true));
    dialogs.push_back(std::make_unique<CPntloadDlg>(ThreeLoads()));
    dialogs.push_back(std::make_unique<CDistLoadDlg>(dist));
    dialogs.push_back(std::make_unique<CAnchorDlg>(anchors, 1.0));
    // The maps live in the derived classes and hold different record types, so the dialog type is
    // tested step by step. The last line can use static_cast because the anchor dialog is the only
    // one left in this list.
    auto keys = [](CRecordGridDlg& d) -> std::vector<int> {
        if (auto* soil = dynamic_cast<CSoilInfoDlg*>(&d))
            return Keys(soil->m_mapSoil);
        if (auto* pnt = dynamic_cast<CPntloadDlg*>(&d))
            return Keys(pnt->m_mapLoad);
        if (auto* line = dynamic_cast<CDistLoadDlg*>(&d))
            return Keys(line->m_mapLoad);
        return Keys(static_cast<CAnchorDlg&>(d).m_mapAnchor);
    };
    for (auto& dlg : dialogs) {
        SCOPED_TRACE(dlg->windowTitle().toStdString());
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        CListCtrlEx& grid = *dlg->m_ListCtrl;
        // The first column holding a plain number: in the soil grid columns 1 and 2 are the colour
        // and the name.
        const int column = dynamic_cast<CSoilInfoDlg*>(dlg.get()) ? 3 : 1;
        GridClicks{grid}(0, column);
        ASSERT_NE(grid.ActiveEditor(), nullptr);
        grid.ActiveEditor()->selectAll();
        QTest::keyClicks(grid.ActiveEditor(), "9");
        QTest::keyClick(grid.ActiveEditor(), Qt::Key_Return);
        ASSERT_NE(grid.ActiveEditor(), nullptr);
        EXPECT_EQ(grid.ActiveEditor()->Row(), 1);
        EXPECT_EQ(grid.GetFirstSelectedItem(), 1);
        // Moving the editor has to move m_nSelKey too; if it stayed at key 0, delete would remove
        // the record just typed instead of the one being edited.
        EXPECT_EQ(dlg->m_nSelKey, 1);
        QTest::mouseClick(dlg->m_pDeleteButton, Qt::LeftButton);
        EXPECT_EQ(keys(*dlg), (std::vector<int>{0, 2}));
        EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"1", "3"}));
        // The 9 typed in the first row was committed and survived the refill after the deletion.
        EXPECT_EQ(grid.GetItemText(0, column), "9.000");
    }
}

// A value that a column's format would show as zero is shown with the digits that tell it from
// zero, and a cell left as shown keeps it.
TEST_F(RecordDlgTest, ValuesTheFormatWouldShowAsZeroShowTheirDigits)
{
    std::map<int, CAnchorInfo> anchors = OneAnchor();
    anchors[0].Length = 0.004;  // "%.2f"
    // Equal to the length, so the rule that the bond may not exceed it does not come into play.
    anchors[0].BondLength = 0.004;
    anchors[0].Kn = 0.001;
    CAnchorDlg dlg(anchors, 1.0);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CListCtrlEx& grid = *dlg.m_ListCtrl;
    EXPECT_EQ(grid.GetItemText(0, 3), "0.004");
    EXPECT_EQ(grid.GetItemText(0, 7), "0.004");
    EXPECT_EQ(grid.GetItemText(0, 10), "0.001");
    EXPECT_EQ(grid.GetItemText(0, 5), "1.0");

    // The spacing typed as a user does: accepted, and shown as no zero.
    GridClicks{grid}(0, 5);
    ASSERT_NE(grid.ActiveEditor(), nullptr);
    grid.ActiveEditor()->selectAll();
    QTest::keyClicks(grid.ActiveEditor(), "0.04");
    QTest::keyClick(grid.ActiveEditor(), Qt::Key_Return);
    // Shown with one decimal, 0.04 would read 0.0, and leaving the cell again would look like the
    // refused spacing 0.
    EXPECT_EQ(dlg.m_mapAnchor.at(0).PlaneSpace, 0.04);
    EXPECT_EQ(grid.GetItemText(0, 5), "0.04");

    // Opened and left with Enter: nothing refused, nothing changed.
    for (int column : {5, 3, 10}) {
        SCOPED_TRACE(column);
        GridClicks{grid}(0, column);
        ASSERT_NE(grid.ActiveEditor(), nullptr);
        // Enter commits the text on show, so a value displayed as zero would be overwritten here
        // or, in the spacing column, refused.
        QTest::keyClick(grid.ActiveEditor(), Qt::Key_Return);
    }
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_EQ(dlg.m_mapAnchor.at(0).PlaneSpace, 0.04);
    EXPECT_EQ(dlg.m_mapAnchor.at(0).Length, 0.004);
    EXPECT_EQ(dlg.m_mapAnchor.at(0).Kn, 0.001);
    EXPECT_EQ(grid.GetItemText(0, 5), "0.04");

    std::map<int, CSoilInfo> soils = ThreeSoils();
    soils[0].frbk = 0.04;  // "%.1f"
    soils[0].c = 0.0002;   // "%.3f"
    soils[1].frbk = 0.05;  // shows as a tenth: no zero
    soils[1].c = 0.0;
    CSoilInfoDlg soil(soils, true, true);
    EXPECT_EQ(soil.m_ListCtrl->GetItemText(0, 9), "0.04");
    EXPECT_EQ(soil.m_ListCtrl->GetItemText(0, 4), "0.0002");
    // The double nearest to 0.05 lies slightly above it, so one decimal gives 0.1. That is no
    // zero, and the column's normal format stays in use.
    EXPECT_EQ(soil.m_ListCtrl->GetItemText(1, 9), "0.1");
    EXPECT_EQ(soil.m_ListCtrl->GetItemText(1, 4), "0.000");  // a zero stays "0.000"
}

}  // namespace
