// What the record and point grids take when a user types into a cell: no number beyond the
// doubles in any numeric cell, and the layer, load and anchor values only within their ranges.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/PointListDlg.h"
#include "app/RecordDlg.h"
#include "platform/Prompts.h"

#include "GridDlgTest.h"
#include "TestApp.h"

namespace {

class GridValuesTest : public griddlgtest::PromptedTest
{};

// Every cell's text.
std::vector<std::string> Cells(const CListCtrlEx& grid)
{
    std::vector<std::string> v;
    for (int r = 0; r < grid.GetItemCount(); ++r)
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            v.push_back(grid.GetItemText(r, c));
    return v;
}

// Clicks the cell, replaces its text by typing and ends the edit with Enter.
void TypeInto(CListCtrlEx& grid, int row, int col, const std::string& text)
{
    const QPoint at = grid.visualRect(grid.model()->index(row, col)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    CListCellEdit* ed = grid.ActiveEditor();
    ASSERT_NE(ed, nullptr) << "row " << row << " column " << col;
    ed->selectAll();
    QTest::keyClick(ed, Qt::Key_Backspace);
    QTest::keyClicks(ed, QString::fromStdString(text));
    QTest::keyClick(ed, Qt::Key_Return);
    if (CListCellEdit* next = grid.ActiveEditor())
        next->FinishEdit();
    QApplication::processEvents();
}

std::map<int, CSoilInfo> OneSoil()
{
    std::map<int, CSoilInfo> soils;
    soils[0].PntList1 = {{0, 1}, {10, 2}};
    return soils;
}

std::map<int, CAnchorInfo> OneAnchor()
{
    std::map<int, CAnchorInfo> anchors;
    anchors[0].Data = 1;
    return anchors;
}

struct Dialog {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    std::function<CListCtrlEx&(QDialog&)> grid;
};

const std::vector<Dialog>& Dialogs()
{
    static const std::vector<Dialog> list = {
        {"soil layers", [] { return std::make_unique<CSoilInfoDlg>(OneSoil(), true, true); },
         [](QDialog& d) -> CListCtrlEx& { return *static_cast<CSoilInfoDlg&>(d).m_ListCtrl; }},
        {"point loads",
         [] {
             return std::make_unique<CPntloadDlg>(std::map<int, CPntLoadInfo>{{0, CPntLoadInfo()}});
         },
         [](QDialog& d) -> CListCtrlEx& { return *static_cast<CPntloadDlg&>(d).m_ListCtrl; }},
        {"distributed loads",
         [] {
             return std::make_unique<CDistLoadDlg>(std::map<int, CDistLoadInfo>{{0, CDistLoadInfo()}});
         },
         [](QDialog& d) -> CListCtrlEx& { return *static_cast<CDistLoadDlg&>(d).m_ListCtrl; }},
        {"anchors", [] { return std::make_unique<CAnchorDlg>(OneAnchor(), 1.0); },
         [](QDialog& d) -> CListCtrlEx& { return *static_cast<CAnchorDlg&>(d).m_ListCtrl; }},
        {"ground line",
         [] {
             return std::make_unique<CPointListDlg>(CPointListDlg::Kind::Ground,
                                                    std::vector<CPntStr>{{0, 5}, {10, 6}});
         },
         [](QDialog& d) -> CListCtrlEx& { return *static_cast<CPointListDlg&>(d).m_ListCtrl; }},
        {"layer lines", [] { return std::make_unique<CSoilDlg>(OneSoil()); },
         [](QDialog& d) -> CListCtrlEx& { return *static_cast<CSoilDlg&>(d).m_ListCtrl; }},
    };
    return list;
}

}  // namespace

// 310 digits are beyond every double: each numeric cell of every dialog keeps its value.
TEST_F(GridValuesTest, NumbersBeyondTheDoublesAreRefusedInEveryNumericCell)
{
    const std::string huge = std::string(310, '9');
    for (const Dialog& d : Dialogs()) {
        for (int col = 1;; ++col) {
            std::unique_ptr<QDialog> dlg = d.make();
            CListCtrlEx& grid = d.grid(*dlg);
            if (col >= grid.GetColumnCount())
                break;
            if (!grid.IsColumnEditable(col) || col == grid.m_nColorColumn ||
                grid.m_astrValidChars[static_cast<std::size_t>(col)].empty())
                continue;
            SCOPED_TRACE(std::string(d.name) + ", column " + std::to_string(col));
            dlg->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
            const std::vector<std::string> before = Cells(grid);
            // The user is told, in the column's own words.
            const std::string message =
                grid.model()->headerData(col, Qt::Horizontal).toString().remove('\n').toStdString() +
                "应为有限数值。";
            prompts.Clear();
            TypeInto(grid, grid.GetItemCount() - 1, col, huge);
            EXPECT_EQ(Cells(grid), before);
            EXPECT_EQ(prompts.Messages(), std::vector<std::string>{message});
            prompts.Clear();
            TypeInto(grid, grid.GetItemCount() - 1, col, "-" + huge);
            EXPECT_EQ(Cells(grid), before);
            // A sign where none is taken is a character outside the column's own, kept silently.
            const bool signed_ =
                grid.m_astrValidChars[static_cast<std::size_t>(col)].find('-') != std::string::npos;
            EXPECT_EQ(prompts.Messages(),
                      signed_ ? std::vector<std::string>{message} : std::vector<std::string>{});
        }
    }
    // Typed and then OK pressed: a record dialog stays open with the old value.
    CSoilInfoDlg soil(OneSoil(), false, false);
    soil.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&soil));
    CListCtrlEx& soilGrid = *soil.m_ListCtrl;
    QTest::mouseClick(soilGrid.viewport(), Qt::LeftButton, {},
                      soilGrid.visualRect(soilGrid.model()->index(0, 3)).center());
    ASSERT_NE(soilGrid.ActiveEditor(), nullptr);
    soilGrid.ActiveEditor()->selectAll();
    QTest::keyClicks(soilGrid.ActiveEditor(), QString::fromStdString(huge));
    prompts.Clear();
    QTest::mouseClick(soil.m_pOkButton, Qt::LeftButton);
    EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"容重(KN/m3)应为有限数值。"});
    EXPECT_TRUE(soil.isVisible());
    EXPECT_EQ(soil.m_mapSoil.at(0).r, OneSoil().at(0).r);
    // What the dialogs hand back holds no such value either.
    CPointListDlg ground(CPointListDlg::Kind::Ground, {{0, 5}, {10, 6}});
    ground.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ground));
    TypeInto(*ground.m_ListCtrl, 1, 2, huge);
    EXPECT_EQ(ground.m_PntList, (std::vector<CPntStr>{{0, 5}, {10, 6}}));
}

// A value outside its range keeps the record as it was, with one message naming the range; the
// bounds that belong to the range are taken (an angle then shows as its direction within 0 to 360).
TEST_F(GridValuesTest, ValuesOutsideTheirRangeAreRefusedWithAMessage)
{
    struct Case {
        int dialog;  // in Dialogs()
        int column;
        const char* typed;
        const char* message;  // nullptr: taken
    };
    const Case cases[] = {
        {0, 5, "90", "φ值应不小于0且小于90。"},
        {0, 5, "120.5", "φ值应不小于0且小于90。"},
        {0, 8, "90", "水下φ值应不小于0且小于90。"},
        {0, 5, "89.999", nullptr},
        {0, 8, "0", nullptr},
        {0, 4, "0", nullptr},
        {1, 3, "361", "荷载角度应不小于-360且不大于360。"},
        {1, 3, "-360", nullptr},
        {2, 5, "-400", "荷载角度应不小于-360且不大于360。"},
        {2, 5, "360", nullptr},
        {3, 4, "360.5", "锚杆角度应不小于-360且不大于360。"},
        {3, 4, "-361", "锚杆角度应不小于-360且不大于360。"},
        {3, 4, "-360", nullptr},
        {3, 10, "1.01", "法向力发挥系数应不小于0且不大于1。"},
        {3, 10, "1", nullptr},
        {3, 5, "0", "锚杆水平间距应大于0。"},
    };
    for (const Case& c : cases) {
        const Dialog& d = Dialogs()[static_cast<std::size_t>(c.dialog)];
        SCOPED_TRACE(std::string(d.name) + ", column " + std::to_string(c.column) + ": " + c.typed);
        std::unique_ptr<QDialog> dlg = d.make();
        CListCtrlEx& grid = d.grid(*dlg);
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        const std::string before = grid.GetItemText(0, c.column);
        prompts.Clear();
        TypeInto(grid, 0, c.column, c.typed);
        if (c.message) {
            EXPECT_EQ(prompts.Messages(), std::vector<std::string>{c.message});
            EXPECT_EQ(grid.GetItemText(0, c.column), before);
        } else {
            EXPECT_TRUE(prompts.Messages().empty());
        }
    }
    // The record itself keeps the old value.
    CSoilInfoDlg soil(OneSoil(), false, false);
    soil.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&soil));
    TypeInto(*soil.m_ListCtrl, 0, 5, "95");
    EXPECT_EQ(soil.m_mapSoil.at(0).fi, 15.0);
}
