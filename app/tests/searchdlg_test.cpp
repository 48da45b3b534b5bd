// The search options dialog and its table of search parameters.

#include "app/SearchDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "app/Dialogs.h"
#include "app/ListCtrlEx.h"
#include "app/tests/dlgtest.h"
#include "model/MySlide.h"
#include "model/SurfaceData.h"

namespace {

using dlgtest::DialogTest;

// The dialog works on its own CSearchParams, filled for one mode from a CSurfaceData. Edits land
// there, and tests that need the result in surface data call CopyTo or go through DoSearchDialog.
class SearchDlgTest : public DialogTest
{
protected:
    std::unique_ptr<CSearchDlg> Open(int mode, const CSurfaceData& s = CSurfaceData())
    {
        auto d = std::make_unique<CSearchDlg>();
        // CopyFrom has to come before OnInitDialog, which builds the title and the rows from these
        // parameters.
        d->m_Params.CopyFrom(mode, s);
        d->m_pRegistry = &store;
        d->OnInitDialog();
        return d;
    }
    // What the user confirms in the value cell of `row`, through the grid's own end of edit.
    static void Type(CSearchDlg& d, int row, const std::string& text)
    {
        // Column 1 holds the values and column 0 the labels. No edit widget is involved here, so
        // tests about Escape, Enter or an untouched cell open a real one with EditSubItem.
        d.m_pList->OnEndCellEdit(row, 1, text);
    }
    static std::string Cell(CSearchDlg& d, int row) { return d.m_pList->GetItemText(row, 1); }
};

TEST_F(SearchDlgTest, EachModeShowsItsTitleAndRows)
{
    struct Case {
        int mode;
        const char* title;
        int rows;
        const char* firstLabel;
        const char* lastValue;
    };
    // The number of decimals belongs to the row: the last step of mode 1 has two, those of modes 2
    // and 3 have three.
    const Case cases[] = {
        {0, "指定圆心与半径：", 3, "圆心X坐标", "10.000"},
        {1, "指定圆心搜索范围：", 7, "左下角X坐标", "0.50"},
        {2, "指定圆弧出口与入口范围：", 7, "左剪出入口X1坐标", "0.500"},
        {3, "全自动搜索：", 2, "遍历坡面步长(0.01-10)", "0.500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto d = Open(c.mode);
        EXPECT_EQ(d->m_pTitle->text().toStdString(), c.title);
        ASSERT_EQ(d->m_pList->GetItemCount(), c.rows);
        EXPECT_EQ(d->m_pList->GetItemText(0, 0), c.firstLabel);
        EXPECT_EQ(Cell(*d, c.rows - 1), c.lastValue);
    }
    // In mode 1 rows 0 to 3 are the corner coordinates, blank until a range is given, while the
    // counts and the step below them always have a value.
    auto grid = Open(1);
    EXPECT_EQ(grid->m_pList->GetColumnCount(), 2);
    EXPECT_EQ(grid->m_pList->GetColumnWidth(0), 160);
    EXPECT_FALSE(grid->m_pList->IsColumnEditable(0));
    EXPECT_TRUE(grid->m_pList->IsColumnEditable(1));
    EXPECT_EQ(Cell(*grid, 0), "");  // range not given yet
    EXPECT_EQ(Cell(*grid, 4), "10");
}

TEST_F(SearchDlgTest, TypedValuesAreKeptWithinTheirRanges)
{
    struct Case {
        int mode;
        int row;
        const char* typed;
        const char* shown;
    };
    // A value out of range is moved to the nearest limit, not refused. Counts are cut to whole
    // numbers, so 2.7 gives 2 and not 3, and a number too long for any integer type still ends at
    // the upper limit of 300. Limits go with the row: in mode 2 the steps of rows 2 and 5 may
    // reach 10, the one in row 6 only 5.
    const Case cases[] = {
        {0, 2, "0", "0.010"},    {0, 2, "25.5", "25.500"}, {1, 4, "0", "1"},
        {1, 4, "301", "300"},    {1, 5, "2.7", "2"},       {1, 5, "99999999999999999999", "300"},
        {1, 6, "6", "5.00"},     {1, 6, "0", "0.01"},      {1, 6, "-1", "0.01"},
        {2, 6, "9", "5.000"},    {2, 2, "20", "10.000"},   {2, 5, "0", "0.010"},
        {3, 0, "0.05", "0.100"}, {3, 0, "20", "10.000"},   {3, 1, "0.001", "0.010"},
        {3, 1, "8", "8.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.row << " " << c.typed);
        auto d = Open(c.mode);
        Type(*d, c.row, c.typed);
        EXPECT_EQ(Cell(*d, c.row), c.shown);
    }
}

TEST_F(SearchDlgTest, TypingACentreCoordinateGivesTheCentre)
{
    CSurfaceData s;
    // The centre is stored while Circledata stays 0, and that flag, not the coordinates, decides
    // whether the cells show anything.
    s.CircleCentre1 = CPntStr(4.0, 7.25);
    auto d = Open(0, s);
    EXPECT_EQ(Cell(*d, 0), "");
    EXPECT_EQ(Cell(*d, 1), "");

    Type(*d, 0, "4.0005");  // the same value within 0.001: nothing happens
    EXPECT_EQ(d->m_Params.Circledata, 0);
    EXPECT_EQ(Cell(*d, 0), "");
    // The member is still 4.0 and not 4.0005, so a value taken as unchanged is dropped, not stored
    // quietly.
    EXPECT_DOUBLE_EQ(d->m_Params.CircleCentre1.x, 4.0);

    // One changed coordinate is enough to give the whole centre. The other cell then shows the
    // stored 7.25, which was hidden until now.
    Type(*d, 0, "12.5");
    EXPECT_EQ(d->m_Params.Circledata, 1);
    EXPECT_EQ(Cell(*d, 0), "12.500");
    EXPECT_EQ(Cell(*d, 1), "7.250");
}

TEST_F(SearchDlgTest, TypingTheCentreRangeGivesTheRange)
{
    CSurfaceData s;
    // The first point is the lower-left corner and the second the upper-right. Rows 0 to 3 run x,
    // y, x, y through them.
    s.ScanCentreRange1 = {CPntStr(1.0, 2.0), CPntStr(5.0, 5.0)};
    auto d = Open(1, s);
    Type(*d, 3, "5");  // upper-right y is already 5
    EXPECT_FALSE(d->m_Params.ScanData);
    // The -8 lies left of the lower-left x of 1 and is still taken as typed: the corners are
    // neither sorted nor refused.
    Type(*d, 2, "-8");
    EXPECT_TRUE(d->m_Params.ScanData);
    const std::vector<std::string> want{"1.000", "2.000", "-8.000", "5.000"};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(Cell(*d, r), want[static_cast<std::size_t>(r)]);
}

TEST_F(SearchDlgTest, AnUndefinedExitRangeKeepsTypedValuesHidden)
{
    CSurfaceData s;
    // Only the right range is marked as defined. CircleOutLeft stays 0, which keeps the cells of
    // the left one blank.
    s.CircleOutRight = 1001;
    s.CircleOutRightPnt = {CPntStr(30.0, 1.0), CPntStr(40.0, 2.0)};
    auto d = Open(2, s);
    EXPECT_EQ(Cell(*d, 3), "30.000");
    // Unlike the centre and its range, typing an x here does not define the exit range. The 3 is
    // kept in the parameters but stays out of sight.
    Type(*d, 0, "3");
    Type(*d, 4, "45");
    EXPECT_EQ(Cell(*d, 0), "");  // the left range is still not defined
    EXPECT_EQ(Cell(*d, 4), "45.000");
    EXPECT_EQ(d->m_Params.CircleOutLeft, 0);

    // The hidden value can be seen only through CopyTo. It is written into a copy of the original
    // data, so that fields the dialog leaves alone, such as y, can be compared.
    CSurfaceData out = s;
    d->m_Params.CopyTo(out);
    EXPECT_DOUBLE_EQ(out.CircleOutLeftPnt[0].x, 3.0);
    EXPECT_DOUBLE_EQ(out.CircleOutRightPnt[1].x, 45.0);
    EXPECT_DOUBLE_EQ(out.CircleOutRightPnt[1].y, 2.0);  // only x is the dialog's
}

TEST_F(SearchDlgTest, CancelledCellEditChangesNothing)
{
    CSurfaceData s;
    s.CircleCentre1 = CPntStr(4.0, 7.0);  // stored but not given: shown empty
    auto d = Open(0, s);
    d->show();
    // A real cell editor is needed, since it is the editor that has to handle Escape. The 9
    // differs from the stored 4.0, so if it got through, the centre would become given.
    CListCellEdit* ed = d->m_pList->EditSubItem(0, 1);
    ASSERT_NE(ed, nullptr);
    ed->setText("9");
    QTest::keyClick(ed, Qt::Key_Escape);
    EXPECT_EQ(d->m_Params.Circledata, 0);
    EXPECT_DOUBLE_EQ(d->m_Params.CircleCentre1.x, 4.0);
    EXPECT_EQ(Cell(*d, 0), "");
}

TEST_F(SearchDlgTest, ACellLeftEmptyOrUnchangedChangesNothing)
{
    struct Case {
        int mode;
        int row;
        const char* typed;  // replaces the cell's text; null: the text is left as it is
    };
    // An empty text must not be read as 0. Otherwise a coordinate would turn into a given 0, and a
    // radius or step would be clamped to its lower limit, such as 0.010 for the radius in row 2 of
    // mode 0.
    const Case cases[] = {
        {0, 0, nullptr}, {0, 0, ""}, {0, 1, ""}, {0, 2, ""}, {0, 2, nullptr},
        {1, 0, ""},      {1, 3, ""}, {1, 4, ""}, {1, 6, ""}, {2, 0, ""},
        {2, 4, nullptr}, {2, 6, ""}, {3, 1, ""},
    };
    // The stored values differ from 0, so one overwritten by an empty text would be noticed.
    CSurfaceData s;
    s.CircleCentre1 = CPntStr(4.0, 7.0);  // stored but not given: shown empty
    s.CircleRadius = 12.0;
    s.ScanCentreRange1 = {CPntStr(1.0, 2.0), CPntStr(5.0, 6.0)};
    s.CircleOutLeftPnt = {CPntStr(3.0, 0.0), CPntStr(8.0, 0.0)};
    s.CircleOutRightPnt = {CPntStr(30.0, 0.0), CPntStr(40.0, 0.0)};
    s.CircleOutRight = 1001;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.mode << " " << c.row << " " << (c.typed ? "empty" : "as shown"));
        auto d = Open(c.mode, s);
        d->show();
        // A copy taken before the edit, for comparing all rows and not just the edited one.
        const CSearchParams before = d->m_Params;
        const std::string shown = Cell(*d, c.row);
        CListCellEdit* ed = d->m_pList->EditSubItem(c.row, 1);
        ASSERT_NE(ed, nullptr);
        if (c.typed) {
            // Selecting and deleting empties the cell by keys, as a user would; with a null text
            // Enter confirms what the editor opened with.
            ed->selectAll();
            QTest::keyClick(ed, Qt::Key_Backspace);
        }
        QTest::keyClick(ed, Qt::Key_Return);
        EXPECT_EQ(Cell(*d, c.row), shown);
        EXPECT_EQ(d->m_Params.Rows(), before.Rows());
        EXPECT_EQ(d->m_Params.Circledata, 0);
        EXPECT_FALSE(d->m_Params.ScanData);
        // Rows shows blanks for values that are not given, so a change to a hidden one would pass
        // the comparison above. Copying the parameters out reveals it.
        CSurfaceData out = s;
        d->m_Params.CopyTo(out);
        EXPECT_DOUBLE_EQ(out.CircleCentre1.x, 4.0);
        EXPECT_DOUBLE_EQ(out.CircleRadius, 12.0);
        EXPECT_DOUBLE_EQ(out.ScanCentreRange1[1].y, 6.0);
        EXPECT_DOUBLE_EQ(out.CircleOutLeftPnt[0].x, 3.0);
    }
}

TEST_F(SearchDlgTest, AGivenArcStaysAnArcUnlessTheCircleIsChanged)
{
    CSurfaceData arc;
    arc.Circledata = 2;  // pasted: centre, radius, start and end point
    arc.CircleCentre1 = CPntStr(20.0, 30.0);
    arc.CircleRadius = 15.0;
    struct Case {
        int row;           // -1: nothing typed
        const char* text;  // typed, then Enter
        int circledata;
    };
    // Typing the number already there, 15 for the radius or 20 for x, keeps the arc. A radius of
    // 18 or a y of 31 makes a different circle, to which the arc's end points no longer belong, so
    // Circledata drops from 2 to 1.
    const Case cases[] = {{-1, "", 2}, {2, "15", 2}, {0, "20", 2}, {2, "18", 1}, {1, "31", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << " " << c.text);
        // OK writes into this data, so each case needs a fresh copy of the arc.
        CSurfaceData s = arc;
        dlgtest::WhileModal<CSearchDlg>([&] { EXPECT_EQ(DoSearchDialog(nullptr, 0, s), IDOK); },
                                        [&](CSearchDlg& d) {
                                            if (c.row >= 0) {
                                                CListCellEdit* ed = d.m_pList->EditSubItem(c.row, 1);
                                                ASSERT_NE(ed, nullptr);
                                                ed->selectAll();
                                                QTest::keyClicks(ed, c.text);
                                                QTest::keyClick(ed, Qt::Key_Return);
                                            }
                                            // OK is clicked even when no cell was edited, because
                                            // confirming alone must not turn the arc into a plain
                                            // circle.
                                            QTest::mouseClick(d.m_pOk, Qt::LeftButton);
                                        });
        EXPECT_EQ(s.Circledata, c.circledata);
    }
    // Without a centre given, OK leaves the circle not given.
    CSurfaceData none;
    dlgtest::WhileModal<CSearchDlg>([&] { EXPECT_EQ(DoSearchDialog(nullptr, 0, none), IDOK); },
                                    [](CSearchDlg& d) { QTest::mouseClick(d.m_pOk, Qt::LeftButton); });
    EXPECT_EQ(none.Circledata, 0);
}

TEST_F(SearchDlgTest, DefaultsResetTheStepsOfTheMode)
{
    // The steps are set away from their defaults so that a reset can be seen. YNum is left alone
    // and so already has its default.
    CSurfaceData s;
    s.XNum = 40;
    s.RadiusStep = 2.0;
    s.CircleOutLeftStep = s.CircleOutRightStep = s.CircleOutRadiusStep = 3.0;
    s.AutoCircleStep = s.AutoCircleRadiusStep = 4.0;
    s.CircleRadius = 22.0;
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        auto d = Open(mode, s);
        const auto before = d->m_Params.Rows();
        d->m_pDefaults->click();
        const auto after = d->m_Params.Rows();
        // Mode 0 has no step among its rows, so the button must leave everything, including the
        // radius of 22.
        if (mode == 0) {
            EXPECT_EQ(after, before);
            continue;
        }
        for (std::size_t r = 0; r < after.size(); ++r) {
            const std::string& label = after[r].first;
            // Rows are told apart by their labels: those naming a step or a number of divisions
            // are reset, and the others must stay exactly as they were.
            const bool step =
                label.find("步长") != std::string::npos || label.find("均分数") != std::string::npos;
            // The accepted texts are one default in each format: 10 for counts, 0.50 for the step
            // with two decimals and 0.500 for those with three.
            if (step)
                EXPECT_TRUE(after[r].second == "10" || after[r].second == "0.50" ||
                            after[r].second == "0.500")
                    << label << " " << after[r].second;
            else
                EXPECT_EQ(after[r], before[r]);
        }
    }
}

TEST_F(SearchDlgTest, SetDefaultIsWhatTheNextProjectStartsWith)
{
    auto d = Open(2);
    // Three different values, so that two steps stored under each other's name would be caught
    // when they are loaded again.
    Type(*d, 2, "0.2");
    Type(*d, 5, "0.3");
    Type(*d, 6, "0.4");
    d->m_pSetDefault->click();
    // Only the three steps of this mode are stored; coordinates and the steps of other modes are
    // not.
    EXPECT_EQ(RegCount(), 3u);
    CMySlide next;
    LoadDefaultsFromRegistry(next, &store);
    EXPECT_DOUBLE_EQ(next.m_SurfaceData.CircleOutLeftStep, 0.2);
    EXPECT_DOUBLE_EQ(next.m_SurfaceData.CircleOutRightStep, 0.3);
    EXPECT_DOUBLE_EQ(next.m_SurfaceData.CircleOutRadiusStep, 0.4);

    auto centre = Open(0);
    centre->m_pSetDefault->click();
    auto grid = Open(1);
    Type(*grid, 5, "25");
    grid->m_pSetDefault->click();
    // A new project object is loaded again, as `next` was filled before the grid's defaults were
    // stored.
    CMySlide after;
    LoadDefaultsFromRegistry(after, &store);
    EXPECT_EQ(after.m_SurfaceData.YNum, 25);
}

TEST_F(SearchDlgTest, OnlyTheModesFieldsComeBackAndOnlyOnOk)
{
    CSurfaceData s;
    s.XNum = 40;
    s.AutoCircleStep = 2.0;
    s.CircleRadius = 30.0;
    // The 7 reaches the dialog's parameters but not `s`, as the copy back is made only on OK.
    dlgtest::WhileModal<CSearchDlg>([&] { EXPECT_EQ(DoSearchDialog(nullptr, 1, s), IDCANCEL); },
                                    [](CSearchDlg& d) {
                                        d.m_pList->OnEndCellEdit(4, 1, "7");
                                        d.m_pCancel->click();
                                    });
    EXPECT_EQ(s.XNum, 40);

    dlgtest::WhileModal<CSearchDlg>([&] { EXPECT_EQ(DoSearchDialog(nullptr, 1, s), IDOK); },
                                    [](CSearchDlg& d) {
                                        d.m_pList->OnEndCellEdit(4, 1, "7");
                                        // One coordinate gives the whole range, so ScanData
                                        // becomes true and the other corner keeps its x of 0.
                                        d.m_pList->OnEndCellEdit(0, 1, "-3");
                                        d.m_pOk->click();
                                    });
    EXPECT_EQ(s.XNum, 7);
    EXPECT_TRUE(s.ScanData);
    EXPECT_DOUBLE_EQ(s.ScanCentreRange1[0].x, -3.0);
    EXPECT_DOUBLE_EQ(s.ScanCentreRange1[1].x, 0.0);
    // These two belong to other modes. They hold values unlike the defaults, so a copy back of all
    // fields from a dialog opened for mode 1 would show up here.
    EXPECT_DOUBLE_EQ(s.AutoCircleStep, 2.0);
    EXPECT_DOUBLE_EQ(s.CircleRadius, 30.0);
}

}  // namespace
