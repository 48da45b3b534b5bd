/*
 * Drives the point list dialogs through their widgets: tests commit cell edits with OnEndCellEdit
 * or with real key and mouse events, press the buttons, then read back both the grid text and the
 * point data behind it. Ground, surface and water lists share one dialog class, while the soil
 * dialog adds a combo box that picks the layer whose points fill the grid. Some tests build a
 * dialog directly and look into it; others go through the Do...Dialog functions with RunModal to
 * see what reaches the caller's data. The fixture's prompts object records message boxes across a
 * whole test, so the test that compares messages for several lists clears it in between.
 */
#include "app/PointListDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/Dialogs.h"
#include "platform/Prompts.h"

#include "GridDlgTest.h"
#include "TestApp.h"

namespace {

// Point i gets y = 10 + i, so Points({0.0, 10.0, 20.0}) yields (0, 10), (10, 11) and (20, 12).
// Neighbours differ by 1 in y, and y alone tells a test which point it is reading. An empty
// argument gives an empty list.
std::vector<CPntStr> Points(const std::vector<double>& xs)
{
    std::vector<CPntStr> v;
    for (std::size_t i = 0; i < xs.size(); ++i)
        v.emplace_back(xs[i], 10.0 + static_cast<double>(i));
    return v;
}

using griddlgtest::Column;
using griddlgtest::RunModal;

// The base class supplies the prompts object that the tests below read; the derived name only
// gives them a suite of their own.
class PointListDlgTest : public griddlgtest::PromptedTest
{};

// OK accepts a list when each x exceeds the one before it by at least 0.001, give or take
// rounding. A press that finds a smaller step corrects that one point, shows one message and
// leaves the dialog open, so a list needing n corrections takes n + 1 presses.
TEST_F(PointListDlgTest, OkCorrectsOnePointPerPressUntilTheXValuesGrow)
{
    struct Case {
        std::vector<double> xs;
        std::vector<std::string> messages;  // one per refused OK, in order
        std::vector<double> finalXs;
    };
    // In the list 5, 3, 2 the first press moves 3 to 5 + 0.001 = 5.001. The second press compares
    // 2 with that corrected value, not with the old 3, and so arrives at 5.002.
    const std::vector<Case> cases = {
        {{0.0, 0.0005}, {"序号2坐标X的值应比序号1的值大0.001"}, {0.0, 0.001}},
        {{1.0, 1.0}, {"序号2坐标X的值应比序号1的值大0.001"}, {1.0, 1.001}},
        {{5.0, 3.0, 2.0},
         {"序号2坐标X的值应比序号1的值大0.001", "序号3坐标X的值应比序号2的值大0.001"},
         {5.0, 5.001, 5.002}},
        // Points set by the check pass the next one although 0.1 + 0.001 - 0.1 < 0.001 in doubles.
        {{0.1, 0.1, 0.1, 0.1},
         {"序号2坐标X的值应比序号1的值大0.001", "序号3坐标X的值应比序号2的值大0.001",
          "序号4坐标X的值应比序号3的值大0.001"},
         {0.1, 0.101, 0.102, 0.103}},
        {{0.0, 0.001, 7.0}, {}, {0.0, 0.001, 7.0}},
        {{3.0}, {}, {3.0}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.xs));
        // The recorder outlives the loop body, so without this the messages of earlier lists would
        // be counted against the current one.
        prompts.Clear();
        CPointListDlg dlg(CPointListDlg::Kind::Ground, Points(c.xs));
        dlg.show();
        // There is one press per expected message. The ASSERT ends the test at the first early
        // close, as further clicks on a closed dialog would say nothing about the check.
        for (std::size_t press = 0; press < c.messages.size(); ++press) {
            dlg.m_pOkButton->click();
            ASSERT_TRUE(dlg.isVisible()) << "closed at press " << press;
        }
        // Where no message is expected this is the first press, and it must close the dialog at
        // once. A single point and an empty list have no neighbouring pair to compare, so they
        // pass too.
        dlg.m_pOkButton->click();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(prompts.Messages(), c.messages);
        ASSERT_EQ(dlg.m_PntList.size(), c.finalXs.size());
        for (std::size_t i = 0; i < c.finalXs.size(); ++i) {
            // Repeated adding of 0.001 rounds in doubles, hence the tolerance for x. The y values
            // are compared exactly because the check has no business changing them.
            EXPECT_NEAR(dlg.m_PntList[i].x, c.finalXs[i], 1e-12);
            EXPECT_EQ(dlg.m_PntList[i].y, 10.0 + static_cast<double>(i));
        }
        for (const auto& shown : prompts.ShownPrompts()) {
            EXPECT_EQ(shown.caption, "Morvast");
            EXPECT_EQ(shown.type, MB_OK | MB_ICONERROR);
        }
    }
}

// After a refused OK the grid has to be refilled from the corrected points, or the user would go
// on editing the old numbers.
TEST_F(PointListDlgTest, TheCorrectionIsShownWhileTheDialogStaysOpen)
{
    CPointListDlg dlg(CPointListDlg::Kind::Surface, Points({0.0, 0.0005, 4.0}));
    dlg.show();
    dlg.m_pOkButton->click();
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_EQ(Column(*dlg.m_ListCtrl, 1), (std::vector<std::string>{"0.000", "0.001", "4.000"}));
    // Moving point 2 to 0.001 changes two differences: its own, 0.001 - 0, and the next one, 4 -
    // 0.001 = 3.999. The first row has no predecessor and shows 0.000.
    EXPECT_EQ(Column(*dlg.m_ListCtrl, 3), (std::vector<std::string>{"0.000", "0.001", "3.999"}));
}

// The three kinds share columns, captions and editing rules; they differ in title, header height
// ratio, minimum width of the first column and whether a delete button exists.
TEST_F(PointListDlgTest, GridLayoutPerKind)
{
    struct Case {
        CPointListDlg::Kind kind;
        const char* title;
        double ratio;
        // A lower bound, not an exact width: the check below uses EXPECT_GE, so the column may be
        // wider.
        int firstWidth;
        bool hasDelete;
    };
    for (const Case& c : {Case{CPointListDlg::Kind::Ground, "坡面数据", 1.2, 40, false},
                          Case{CPointListDlg::Kind::Surface, "滑面数据", 1.5, 50, false},
                          Case{CPointListDlg::Kind::Water, "水位线数据", 1.2, 40, true}}) {
        SCOPED_TRACE(c.title);
        CPointListDlg dlg(c.kind, Points({1.0, 2.0}));
        CListCtrlEx& grid = *dlg.m_ListCtrl;
        EXPECT_EQ(dlg.windowTitle().toStdString(), c.title);
        EXPECT_EQ(grid.HeaderCtrl().m_dHeightRatio, c.ratio);
        EXPECT_GE(grid.GetColumnWidth(0), c.firstWidth);
        // The delete button pointer is null for ground and surface lists, so code that handles any
        // kind has to test it before use.
        EXPECT_EQ(dlg.m_pDeleteButton != nullptr, c.hasDelete);
        ASSERT_EQ(grid.GetColumnCount(), 5);
        const std::vector<std::string> headers = {"序号", "坐标X", "坐标Y", "ΔX(m)", "ΔY(m)"};
        for (int col = 0; col < 5; ++col) {
            EXPECT_EQ(grid.horizontalHeaderItem(col)->text().toStdString(),
                      headers[static_cast<std::size_t>(col)]);
            EXPECT_EQ(grid.GetColumnFormat(col), LVCFMT_CENTER);
            // Only the two coordinates can be typed. The row number and both differences are
            // derived from the list, so an edit there would have nowhere to go.
            EXPECT_EQ(grid.IsColumnEditable(col), col == 1 || col == 2) << col;
        }
        // The minus sign is absent from both coordinate columns, which is why a later test sees
        // "-2" turned down.
        EXPECT_EQ(grid.m_astrValidChars[1], "0123456789.");
        EXPECT_EQ(grid.m_astrValidChars[2], "0123456789.");
        EXPECT_FALSE(grid.m_bReadOnly);
        EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(Column(grid, 4), (std::vector<std::string>{"0.000", "1.000"}));
        EXPECT_EQ(griddlgtest::ColumnsWithClippedCaptions(grid), std::vector<int>{});
    }
}

// One edit affects the difference of its own row and of the row after it. With x values 0, 2,
// 5.123456, setting the middle one to 3.5 gives 3.5 - 0 = 3.500 and 5.123456 - 3.5, shown as
// 1.623.
TEST_F(PointListDlgTest, EditsChangeThePointAndTheDifferencesAround)
{
    CPointListDlg dlg(CPointListDlg::Kind::Ground, {{0.0, 0.0}, {2.0, 1.0}, {5.123456, 3.0}});
    CListCtrlEx& grid = *dlg.m_ListCtrl;
    grid.OnEndCellEdit(1, 1, "3.5");
    EXPECT_EQ(dlg.m_PntList[1].x, 3.5);
    EXPECT_EQ(Column(grid, 3), (std::vector<std::string>{"0.000", "3.500", "1.623"}));
    grid.OnEndCellEdit(1, 2, "4");
    EXPECT_EQ(dlg.m_PntList[1].y, 4.0);
    // Differences may be negative although typed coordinates may not: y runs 0, 4, 3, so the last
    // row shows 3 - 4 = -1.000.
    EXPECT_EQ(Column(grid, 4), (std::vector<std::string>{"0.000", "4.000", "-1.000"}));
    // A minus sign is refused by the grid: the point keeps its value.
    grid.OnEndCellEdit(1, 1, "-2");
    EXPECT_EQ(dlg.m_PntList[1].x, 3.5);
    EXPECT_EQ(grid.GetItemText(1, 1), "3.500");
    // Leaving a cell as shown keeps the point's full precision; an empty cell is 0.
    grid.OnEndCellEdit(2, 1, "5.123");
    EXPECT_EQ(dlg.m_PntList[2].x, 5.123456);
    grid.OnEndCellEdit(2, 2, "");
    EXPECT_EQ(dlg.m_PntList[2].y, 0.0);
}

TEST_F(PointListDlgTest, TypingInTheCellEditorCommitsOnReturn)
{
    CPointListDlg dlg(CPointListDlg::Kind::Water, Points({1.0, 2.0}));
    dlg.show();
    CListCellEdit* editor = dlg.m_ListCtrl->EditSubItem(0, 2);
    ASSERT_NE(editor, nullptr);
    // Selecting the old text makes the typed characters replace it instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, "7.25");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(dlg.m_PntList[0].y, 7.25);
    EXPECT_EQ(dlg.m_ListCtrl->GetItemText(0, 2), "7.250");
}

// A coordinate or difference that three decimals would show as zero shows its digits; Enter in
// its cell keeps it, and the row being edited is the row shown selected.
TEST_F(PointListDlgTest, SmallValuesShowTheirDigitsAndStayWhenLeftAsShown)
{
    CPointListDlg dlg(CPointListDlg::Kind::Ground, {{0.0, 0.0004}, {0.0002, 1.0}, {2.0, 1.0}});
    dlg.show();
    // Mouse positions are taken from the laid-out grid, so the window has to be on screen before a
    // cell is clicked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CListCtrlEx& grid = *dlg.m_ListCtrl;
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"0.000", "0.0002", "2.000"}));
    EXPECT_EQ(Column(grid, 2), (std::vector<std::string>{"0.0004", "1.000", "1.000"}));
    // The last difference is 2 - 0.0002 = 1.9998, which rounds to 2.000. Only values that would
    // round to zero get extra digits; others keep three decimals even when rounding hides
    // something.
    EXPECT_EQ(Column(grid, 3), (std::vector<std::string>{"0.000", "0.0002", "2.000"}));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(grid.model()->index(0, 2)).center());
    ASSERT_NE(grid.ActiveEditor(), nullptr);
    QTest::keyClick(grid.ActiveEditor(), Qt::Key_Return);
    ASSERT_NE(grid.ActiveEditor(), nullptr);
    // Enter has moved the editor down one row within column 2, and the selection has followed it.
    EXPECT_EQ(grid.GetFirstSelectedItem(), 1);
    grid.ActiveEditor()->selectAll();
    QTest::keyClick(grid.ActiveEditor(), Qt::Key_Left);  // column 1 of the same row
    ASSERT_NE(grid.ActiveEditor(), nullptr);
    QTest::keyClick(grid.ActiveEditor(), Qt::Key_Return);
    EXPECT_EQ(dlg.m_PntList[0].y, 0.0004);
    EXPECT_EQ(dlg.m_PntList[1].x, 0.0002);
    EXPECT_EQ(grid.GetItemText(1, 1), "0.0002");
    // Enter in column 1 of the second row moved on to the third. Both small coordinates were left
    // as shown on the way, so neither was rounded to zero.
    EXPECT_EQ(grid.GetFirstSelectedItem(), 2);
}

// Delete in the water dialog empties the whole list without a row being selected. The caller's
// vector must not change until OK, which is why the cancelled run is compared with an untouched
// copy.
TEST_F(PointListDlgTest, WaterDeleteReachesTheCallerOnlyWithOk)
{
    const std::vector<CPntStr> water = Points({0.0, 10.0, 20.0});
    std::vector<CPntStr> points = water;
    const int cancelled = RunModal([&] { return DoWaterDialog(nullptr, points); },
                                   [](QDialog& d) {
                                       auto& dlg = static_cast<CPointListDlg&>(d);
                                       dlg.m_pDeleteButton->click();
                                       EXPECT_EQ(dlg.m_ListCtrl->GetItemCount(), 0);
                                       dlg.m_pCancelButton->click();
                                   });
    EXPECT_EQ(cancelled, IDCANCEL);
    EXPECT_EQ(points, water);

    // The emptied list passes the spacing check, so OK closes the dialog and hands the empty list
    // back.
    const int accepted = RunModal([&] { return DoWaterDialog(nullptr, points); },
                                  [](QDialog& d) {
                                      auto& dlg = static_cast<CPointListDlg&>(d);
                                      dlg.m_pDeleteButton->click();
                                      dlg.m_pOkButton->click();
                                  });
    EXPECT_EQ(accepted, IDOK);
    EXPECT_TRUE(points.empty());
}

// Covers the ground and surface entry points with one edit: x of the second point goes from 10 to
// 12. The first run ends with reject() instead of the cancel button, and must discard the edit
// just the same.
TEST_F(PointListDlgTest, GroundEditReachesTheCallerOnlyWithOk)
{
    std::vector<CPntStr> points = Points({0.0, 10.0});
    auto edit = [](QDialog& d) { static_cast<CPointListDlg&>(d).m_ListCtrl->OnEndCellEdit(1, 1, "12"); };
    EXPECT_EQ(RunModal([&] { return DoGroundDialog(nullptr, points); },
                       [&](QDialog& d) {
                           edit(d);
                           d.reject();
                       }),
              IDCANCEL);
    EXPECT_EQ(points[1].x, 10.0);
    EXPECT_EQ(RunModal([&] { return DoPolySurfaceDialog(nullptr, points); },
                       [&](QDialog& d) {
                           edit(d);
                           static_cast<CPointListDlg&>(d).m_pOkButton->click();
                       }),
              IDOK);
    EXPECT_EQ(points[1].x, 12.0);
}

// The keys 0 and 2 leave a gap, so combo index 1 stands for key 2 and any mix-up of index and key
// shows. The second layer repeats x = 1.0, which makes OK refuse it.
std::map<int, CSoilInfo> TwoLayers()
{
    std::map<int, CSoilInfo> soils;
    soils[0].name = "岩土层1";
    soils[0].PntList1 = Points({0.0, 5.0, 9.0});
    soils[2].name = "岩土层2";
    soils[2].PntList1 = Points({1.0, 1.0, 3.0});
    return soils;
}

TEST_F(PointListDlgTest, SoilDialogShowsOneLayerAtATime)
{
    CSoilDlg dlg(TwoLayers());
    EXPECT_EQ(dlg.windowTitle().toStdString(), "岩土层数据");
    ASSERT_EQ(dlg.m_pCombo->count(), 2);
    // The label starts with key + 1, not with the position in the combo box: the second entry has
    // key 2 and reads 3. The key itself travels as item data.
    EXPECT_EQ(dlg.m_pCombo->itemText(0).toStdString(), "1：岩土层1");
    EXPECT_EQ(dlg.m_pCombo->itemText(1).toStdString(), "3：岩土层2");
    EXPECT_EQ(dlg.m_pCombo->itemData(1).toInt(), 2);
    EXPECT_EQ(dlg.m_nSelKey, 0);
    EXPECT_EQ(Column(*dlg.m_ListCtrl, 1), (std::vector<std::string>{"0.000", "5.000", "9.000"}));

    // Changing the combo index must update m_nSelKey and refill the grid together, since edits are
    // written to the layer named by that key.
    dlg.m_pCombo->setCurrentIndex(1);
    EXPECT_EQ(dlg.m_nSelKey, 2);
    EXPECT_EQ(Column(*dlg.m_ListCtrl, 1), (std::vector<std::string>{"1.000", "1.000", "3.000"}));
    dlg.m_ListCtrl->OnEndCellEdit(2, 2, "8");
    EXPECT_EQ(dlg.m_mapSoil.at(2).PntList1[2].y, 8.0);
    // The other layer's third point still has y = 10 + 2 = 12, so the edit did not leak into it.
    EXPECT_EQ(dlg.m_mapSoil.at(0).PntList1[2].y, 12.0);

    dlg.m_pDeleteButton->click();
    // Delete clears the points of the selected layer but leaves the layer in the map; at(2) would
    // throw if the entry were gone.
    EXPECT_TRUE(dlg.m_mapSoil.at(2).PntList1.empty());
    EXPECT_EQ(dlg.m_mapSoil.at(0).PntList1.size(), 3u);
    EXPECT_EQ(dlg.m_ListCtrl->GetItemCount(), 0);
}

// The first layer is on show when OK is pressed, and it passes. The fault lies in the hidden
// second one, so the dialog has to correct it, put the layer name before the message and switch
// the combo box there.
TEST_F(PointListDlgTest, SoilOkSelectsTheFaultyLayer)
{
    CSoilDlg dlg(TwoLayers());
    dlg.show();
    dlg.m_pOkButton->click();
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_EQ(prompts.Messages(),
              (std::vector<std::string>{"岩土层2：序号2坐标X的值应比序号1的值大0.001"}));
    EXPECT_EQ(prompts.ShownPrompts().at(0).caption, "Morvast");
    EXPECT_EQ(prompts.ShownPrompts().at(0).type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(dlg.m_pCombo->currentIndex(), 1);
    EXPECT_EQ(dlg.m_nSelKey, 2);
    EXPECT_EQ(Column(*dlg.m_ListCtrl, 1), (std::vector<std::string>{"1.000", "1.001", "3.000"}));
    // A following edit goes to the selected layer.
    dlg.m_ListCtrl->OnEndCellEdit(0, 1, "0.5");
    EXPECT_EQ(dlg.m_mapSoil.at(2).PntList1[0].x, 0.5);
    EXPECT_EQ(dlg.m_mapSoil.at(0).PntList1[0].x, 0.0);
    dlg.m_pOkButton->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// With no layer to select, m_nSelKey is -1. Delete and a committed edit must then do nothing, and
// the final check also proves that no layer was created under a key such as -1.
TEST_F(PointListDlgTest, SoilDialogWithoutLayers)
{
    std::map<int, CSoilInfo> soils;
    EXPECT_EQ(RunModal([&] { return DoSoilDialog(nullptr, soils); },
                       [](QDialog& d) {
                           auto& dlg = static_cast<CSoilDlg&>(d);
                           EXPECT_EQ(dlg.m_pCombo->count(), 0);
                           EXPECT_EQ(dlg.m_nSelKey, -1);
                           EXPECT_EQ(dlg.m_ListCtrl->GetItemCount(), 0);
                           dlg.m_pDeleteButton->click();
                           dlg.m_ListCtrl->OnEndCellEdit(0, 1, "1");
                           dlg.m_pOkButton->click();
                       }),
              IDOK);
    EXPECT_TRUE(soils.empty());
}

TEST_F(PointListDlgTest, SoilChangesReachTheCallerOnlyWithOk)
{
    std::map<int, CSoilInfo> soils = TwoLayers();
    // Replaces the repeated x values; otherwise OK would refuse this layer and the accepting run
    // below would not close.
    soils[2].PntList1 = Points({1.0, 2.0});
    // The dialog opens on the first layer, so this clears key 0 and leaves key 2 alone.
    auto clearFirst = [](QDialog& d) { static_cast<CSoilDlg&>(d).m_pDeleteButton->click(); };
    EXPECT_EQ(RunModal([&] { return DoSoilDialog(nullptr, soils); },
                       [&](QDialog& d) {
                           clearFirst(d);
                           d.reject();
                       }),
              IDCANCEL);
    EXPECT_EQ(soils.at(0).PntList1.size(), 3u);
    EXPECT_EQ(RunModal([&] { return DoSoilDialog(nullptr, soils); },
                       [&](QDialog& d) {
                           clearFirst(d);
                           static_cast<CSoilDlg&>(d).m_pOkButton->click();
                       }),
              IDOK);
    EXPECT_TRUE(soils.at(0).PntList1.empty());
    EXPECT_EQ(soils.at(2).PntList1.size(), 2u);
}

}  // namespace
