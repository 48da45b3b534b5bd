// The data page: tree items and codes, check propagation and the rules between the check
// boxes and the drawing's data, the buttons, the preview and the layout.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "cadplugin/DataPage.h"
#include "cadplugin/tests/Fixtures.h"
#include "cadplugin/tests/ui/UiFixtures.h"

namespace quillet::test {
namespace {

// Fixture that holds a drawing with its services and the page shown over them. The page is built
// on the first call of Page(), directly or through Item() or Group(), so a test can set counts,
// picks and service callbacks beforehand and the new page sees them.
class DataPage : public ::testing::Test
{
protected:
    CDataDlg& Page()
    {
        // Later calls return the same page. Data changed after the first call therefore needs a
        // button, a click or RefreshPage() to reach the tree.
        if (!page)
            page = std::make_unique<CDataDlg>(w.services);
        return *page;
    }
    QTreeWidgetItem* Item(int code) { return Page().FindItem(code); }
    // Looks an item up by its caption, with -1 in place of an item code. It serves the headings,
    // which stand for no single piece of data.
    QTreeWidgetItem* Group(const char* text) { return Page().FindItem(-1, QString::fromUtf8(text)); }
    int State(QTreeWidgetItem* item) { return CMutiTreeCtrl::GetItemCheckState(item); }
    // A click on the item's state icon, as the user makes it.
    void ClickBox(QTreeWidgetItem* item)
    {
        CMutiTreeCtrl* tree = Page().Tree();
        // The click below uses viewport coordinates, so the row has to be scrolled into view
        // first; otherwise the icon's rectangle could lie outside the visible part.
        tree->scrollToItem(item);
        const QRect r = tree->StateIconRect(item);
        // A fatal assertion in a helper returns from the helper alone: the test is marked failed,
        // but its body goes on after the call.
        ASSERT_FALSE(r.isEmpty());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Declared before the page so that it is destroyed after it; the page is built on w.services
    // and must not outlive them.
    PageWorld w;
    std::unique_ptr<CDataDlg> page;
};

TEST_F(DataPage, TreeListsEveryItemWithItsCode)
{
    // The counts differ from list to list, so a list built from the wrong count shows up. They are
    // set before the first Item() call, which builds the tree.
    w.data.SoilNum = 2;
    w.data.PntLoadNum = 3;
    w.data.DistLoadNum = 1;
    w.data.AnthorNum = 2;
    struct Row {
        int code;
        const char* text;
        const char* parent;
    } rows[] = {
        {1000, "坡面数据", "边坡特征数据"},           {2000, "地下水位", "边坡特征数据"},
        {3000, "指定圆弧滑面", "指定滑面数据"},       {4000, "指定折线滑面", "指定滑面数据"},
        {5000, "指定圆心搜索范围", "指定滑面数据"},   {6000, "指定左侧出入口", "指定滑面剪出入口"},
        {7000, "指定右侧出入口", "指定滑面剪出入口"}, {8001, "岩土层1数据", "岩土层数据"},
        {8002, "岩土层2数据", "岩土层数据"},          {9003, "点荷载3数据", "点荷载数据"},
        {10001, "线荷载1数据", "线荷载数据"},         {11002, "锚杆(索)2数据", "锚杆数据"},
    };
    // A numbered item's code is its base plus an index from 1: 8002 is soil layer 2 and 11002 is
    // anchor 2. The parent's caption is checked too, since a right code under the wrong heading
    // would break the group ticks.
    for (const Row& r : rows) {
        QTreeWidgetItem* item = Item(r.code);
        ASSERT_NE(item, nullptr) << r.code;
        EXPECT_EQ(item->text(0), QString::fromUtf8(r.text));
        EXPECT_EQ(item->parent()->text(0), QString::fromUtf8(r.parent));
        EXPECT_EQ(State(item), STATE_UNTICKED);
        EXPECT_EQ(CMutiTreeCtrl::GetItemImage(item), IMAGE_EMPTY);
    }
    // One past the end of each list: two layers stop at 8002 and three point loads at 9003.
    EXPECT_EQ(Item(8003), nullptr);
    EXPECT_EQ(Item(9004), nullptr);
    EXPECT_EQ(Group("岩土层数据")->childCount(), 2);
    EXPECT_EQ(Group("锚杆数据")->childCount(), 2);
    EXPECT_EQ(Page().Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(Page().Tree()->currentItem(), Group("边坡特征数据"));
    EXPECT_TRUE(Group("指定滑面剪出入口")->isExpanded());
    EXPECT_TRUE(Group("点荷载数据")->isExpanded());
}

TEST_F(DataPage, ListsAreCappedWhateverTheLimit)
{
    // The counts are written straight into the drawing, past the settings page and its range
    // check, so the page has to limit them itself: 200 layers become 100, 600 loads become 500,
    // and 0 or -4 gives an empty list.
    w.data.SoilNum = 200;
    w.data.PntLoadNum = 600;
    w.data.DistLoadNum = 0;
    w.data.AnthorNum = -4;
    EXPECT_EQ(Group("岩土层数据")->childCount(), 100);
    EXPECT_EQ(Group("点荷载数据")->childCount(), 500);
    EXPECT_EQ(Group("线荷载数据")->childCount(), 0);
    EXPECT_EQ(Group("锚杆数据")->childCount(), 0);
}

TEST_F(DataPage, SelectionEnablesThePickButtonsTheItemAllows)
{
    struct Case {
        int code;  // -1: the root
        bool entity, points;
    } cases[] = {
        {1000, true, true},  {2000, true, true},   {3000, true, false},  {4000, true, true},
        {5000, true, true},  {6000, false, true},  {7000, false, true},  {8001, true, true},
        {9001, false, true}, {10002, false, true}, {11003, false, true}, {-1, false, false},
    };
    QPushButton* entity = Page().Button(IDC_PICK_ENTITY);
    QPushButton* points = Page().Button(IDC_PICK_POINTS);
    // One page goes through the whole table, so each row also checks that the button states left
    // by the row before are replaced.
    for (const Case& c : cases) {
        Page().Tree()->setCurrentItem(c.code < 0 ? Group("边坡特征数据") : Item(c.code));
        EXPECT_EQ(entity->isEnabled(), c.entity) << c.code;
        EXPECT_EQ(points->isEnabled(), c.points) << c.code;
        // The selection is reported as the two parts of the code: 11003 gives base 11000 and index
        // 3. With the root selected both are -1.
        EXPECT_EQ(Page().SelectedBase(), c.code < 0 ? -1 : ItemBase(c.code));
        EXPECT_EQ(Page().SelectedIndex(), c.code < 0 ? -1 : ItemIndex(c.code));
    }
    // A heading below the root allows no pick either, although the items under it do.
    Page().Tree()->setCurrentItem(Group("点荷载数据"));
    EXPECT_FALSE(entity->isEnabled());
    EXPECT_FALSE(points->isEnabled());
}

TEST_F(DataPage, RefreshShowsDataAndTicksAndFillsTheListsUpToTheHighestPick)
{
    PickGround(w.data, {{0, 0}, {10, 5}});
    w.data.m_GroundData.IsChecked = false;  // held, not sent
    PickCircle(w.data, {5, 5}, 3);
    // Item 3 is picked while 1 and 2 are not, which leaves the gap that the page has to fill.
    PickPointLoad(w.data, 3, {12.5, 1});
    // The call is made for its effect: building the page reads the drawing and fills the lists.
    Page();
    // Icon and tick are separate: the icon tells whether data is held, the tick whether it is to
    // be sent. The ground line has the first without the second.
    EXPECT_EQ(CMutiTreeCtrl::GetItemImage(Item(1000)), IMAGE_DATA);
    EXPECT_EQ(State(Item(1000)), STATE_UNTICKED);
    EXPECT_EQ(CMutiTreeCtrl::GetItemImage(Item(3000)), IMAGE_DATA);
    EXPECT_EQ(State(Item(3000)), STATE_TICKED);
    EXPECT_EQ(CMutiTreeCtrl::GetItemImage(Item(2000)), IMAGE_EMPTY);
    EXPECT_EQ(State(Item(9003)), STATE_TICKED);
    EXPECT_EQ(State(Item(9001)), STATE_UNTICKED);

    const auto& loads = w.data.m_PntLoadData.LoadList;
    // Entries 1 and 2 were added empty and unticked. The map ends at the highest pick, 3, and does
    // not grow to the number of rows in the tree.
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(loads.at(1).HasData, 0);
    EXPECT_FALSE(loads.at(2).IsChecked);
    EXPECT_TRUE(w.data.m_SoilData.SoilMap.empty());  // empty until its first pick

    // Groups follow their items: one of ten point loads ticked.
    EXPECT_EQ(State(Group("点荷载数据")), STATE_PARTLY);
    // The circle is ticked and its neighbours are not, so this group is grey as well, and the grey
    // state carries on up to the root.
    EXPECT_EQ(State(Group("指定滑面数据")), STATE_PARTLY);
    EXPECT_EQ(State(Group("边坡特征数据")), STATE_PARTLY);
    EXPECT_EQ(State(Group("岩土层数据")), STATE_UNTICKED);
}

TEST_F(DataPage, TickingTheSoilGroupTicksOnlyLayersThatHoldLines)
{
    PickSoil(w.data, 1, {{0, 0}, {5, 1}});
    PickSoil(w.data, 3, {{0, -2}, {5, -1}});
    // The pick helper ticks what it stores, so the ticks are taken off again to start from an
    // unticked group.
    for (auto& [i, layer] : w.data.m_SoilData.SoilMap)
        layer.IsChecked = false;
    Page();
    ClickBox(Group("岩土层数据"));
    // Every box under the group shows a tick after the click, with or without lines. The checks
    // after this loop show that the drawing takes the tick just for layers 1 and 3.
    for (int code = 8001; code <= 8005; ++code)
        EXPECT_EQ(State(Item(code)), STATE_TICKED) << code;
    const auto& soil = w.data.m_SoilData.SoilMap;
    EXPECT_TRUE(soil.at(1).IsChecked);
    // Entry 2 exists because the page filled the gap below layer 3; having no lines, it stays
    // unticked in the data.
    EXPECT_FALSE(soil.at(2).IsChecked);
    EXPECT_TRUE(soil.at(3).IsChecked);
    EXPECT_EQ(soil.size(), 3u);  // items 4 and 5 lie beyond the map and stay alone

    // A refresh sets the boxes from the drawing again, so the ticks of the empty layers 2 and 4 go
    // and the group falls back from ticked to partly ticked.
    Page().RefreshPage();
    EXPECT_EQ(State(Item(8001)), STATE_TICKED);
    EXPECT_EQ(State(Item(8002)), STATE_UNTICKED);
    EXPECT_EQ(State(Item(8004)), STATE_UNTICKED);
    EXPECT_EQ(State(Group("岩土层数据")), STATE_PARTLY);
}

TEST_F(DataPage, UntickingOneOfThreeTickedLoadsGreysTheGroupAndTheRoot)
{
    // The list is cut to the three picked loads; with more rows, the unticked ones would keep the
    // group grey from the start.
    w.data.PntLoadNum = 3;
    for (int i = 1; i <= 3; ++i)
        PickPointLoad(w.data, i, {double(i), 0});
    Page();
    EXPECT_EQ(State(Group("点荷载数据")), STATE_TICKED);
    // Unticking load 2 leaves two of three ticked, which greys the group and the root and also
    // clears the flag in the drawing.
    ClickBox(Item(9002));
    EXPECT_EQ(State(Item(9002)), STATE_UNTICKED);
    EXPECT_EQ(State(Group("点荷载数据")), STATE_PARTLY);
    EXPECT_EQ(State(Group("边坡特征数据")), STATE_PARTLY);
    EXPECT_FALSE(w.data.m_PntLoadData.LoadList.at(2).IsChecked);
    EXPECT_TRUE(w.data.m_PntLoadData.LoadList.at(1).IsChecked);

    // Ticking it again makes the group whole; a greyed group becomes ticked on a click.
    ClickBox(Item(9002));
    EXPECT_EQ(State(Group("点荷载数据")), STATE_TICKED);
    EXPECT_TRUE(w.data.m_PntLoadData.LoadList.at(2).IsChecked);
}

TEST_F(DataPage, ClickingARootBoxSetsEveryItemThatHoldsData)
{
    // One plain item, one slip-surface item and one numbered item, so the root's click has to
    // reach data at different depths of the tree.
    PickGround(w.data, {{0, 0}, {10, 5}});
    PickRange(w.data, {0, 0}, {4, 4});
    PickAnchor(w.data, 1, {10, 20}, {5, 15});
    Page();
    QTreeWidgetItem* root = Group("边坡特征数据");
    ASSERT_EQ(State(root), STATE_PARTLY);
    // Two clicks are needed to clear everything: a grey box goes to ticked first, and a ticked one
    // then goes to unticked.
    ClickBox(root);  // greyed: becomes ticked
    EXPECT_EQ(State(root), STATE_TICKED);
    ClickBox(root);  // ticked: becomes unticked
    EXPECT_EQ(State(root), STATE_UNTICKED);
    EXPECT_EQ(State(Item(11001)), STATE_UNTICKED);
    EXPECT_FALSE(w.data.m_GroundData.IsChecked);
    EXPECT_FALSE(w.data.m_SurfaceData.IsCheckedRange);
    EXPECT_FALSE(w.data.m_AnchorData.AnchorMap.at(1).IsChecked);
    // The payload now sends nothing but the counts.
    const std::vector<std::uint8_t> bytes = Payload(w.data);
    // Seven zeros stand for the two lines and the five slip-surface blocks, three more for the
    // soil, point load and line load counts. The anchor map still has its entry, so its count is
    // 1, followed by a 0 for the unticked anchor: twelve int32 values in all.
    EXPECT_EQ(Bytes().zeros(7).i32(0).i32(0).i32(0).i32(1).i32(0).b, bytes);
}

TEST_F(DataPage, ClickOutsideTheBoxChangesNoTick)
{
    PickGround(w.data, {{0, 0}, {10, 5}});
    Page();
    CMutiTreeCtrl* tree = Page().Tree();
    const QRect text = tree->visualItemRect(Item(1000));
    // A point near the right end of the row's rectangle, at mid height, well away from the state
    // icon. The click still selects the row, which the last check confirms.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(text.right() - 2, text.center().y()));
    EXPECT_EQ(State(Item(1000)), STATE_TICKED);
    EXPECT_TRUE(w.data.m_GroundData.IsChecked);
    EXPECT_EQ(tree->currentItem(), Item(1000));
}

TEST_F(DataPage, PickButtonsRunThePickerForTheSelectedItemThenSync)
{
    std::vector<std::pair<int, int>> entityPicks, pointPicks;
    bool worldUcs = true;
    // Captured by reference, so changing the variable later changes the answer without touching
    // the services again.
    w.services.CheckWorldUcs = [&] { return worldUcs; };
    w.services.PickEntity = [&](CDocData& d, int base, int index) {
        entityPicks.emplace_back(base, index);
        PickSoil(d, index, {{0, 0}, {3, 3}});
    };
    w.services.PickPoints = [&](CDocData& d, int base, int index) {
        pointPicks.emplace_back(base, index);
        PickPointLoad(d, index, {2, 2});
    };
    Page().Tree()->setCurrentItem(Item(8002));
    Page().Button(IDC_PICK_ENTITY)->click();
    // Item 8002 reaches the picker split into base 8000 and index 2. The check is fatal because
    // the tree checks below rest on this pick.
    ASSERT_EQ(entityPicks, (std::vector<std::pair<int, int>>{{8000, 2}}));
    EXPECT_EQ(CMutiTreeCtrl::GetItemImage(Item(8002)), IMAGE_DATA);
    EXPECT_EQ(State(Item(8002)), STATE_TICKED);
    EXPECT_EQ(w.data.m_SoilData.SoilMap.size(), 2u);      // entry 1 made by the sync
    EXPECT_EQ(Page().Tree()->currentItem(), Item(8002));  // the pick keeps the selection

    Page().Tree()->setCurrentItem(Item(9004));
    Page().Button(IDC_PICK_POINTS)->click();
    EXPECT_EQ(pointPicks, (std::vector<std::pair<int, int>>{{9000, 4}}));
    // Load 4 was the one picked; entries 1 to 3 come from the synchronisation after it.
    EXPECT_EQ(w.data.m_PntLoadData.LoadList.size(), 4u);

    worldUcs = false;
    // With the coordinate system check failing, the click must end before the picker, so the
    // number of recorded calls stays at 1.
    Page().Button(IDC_PICK_POINTS)->click();
    EXPECT_EQ(pointPicks.size(), 1u);
}

TEST_F(DataPage, ClearEmptiesEverythingAndTheExportSendsEmptySections)
{
    // Every kind of data is filled in, so that a kind left out of the clearing would show up
    // below.
    PickGround(w.data, {{0, 0}, {10, 5}});
    PickWater(w.data, {{0, -1}, {10, -1}});
    PickBrokenLine(w.data, {{1, 1}, {2, 0}});
    PickArc(w.data, {5, 5}, 3, {2, 5}, {8, 5});
    PickRange(w.data, {0, 0}, {4, 4});
    PickLeft(w.data, {0, 0}, {1, 0});
    PickRight(w.data, {9, 0}, {10, 0});
    PickSoil(w.data, 2, {{0, -3}, {10, -3}});
    PickPointLoad(w.data, 1, {3, 3});
    PickLineLoad(w.data, 1, {1, 1}, {2, 1});
    PickAnchor(w.data, 1, {10, 20}, {5, 15});
    w.data.SoilNum = 3;
    // Set by hand so that the reset to false can be seen.
    w.data.m_bExtentsValid = true;
    Page().Button(IDC_CLEAR)->click();

    const CSurfaceData& f = w.data.m_SurfaceData;
    EXPECT_TRUE(w.data.m_GroundData.PntList.empty());
    EXPECT_FALSE(w.data.m_WaterData.IsChecked);
    EXPECT_EQ(f.Circledata, 0);
    // Clearing resets the flags and leaves the circle's numbers in the record. With Circledata at
    // 0 they are not sent, as the eleven zeros of the export at the end confirm.
    EXPECT_EQ(f.CircleRadius, 3.0);  // kept
    EXPECT_EQ(f.CircleCentre.x, 5.0);
    EXPECT_EQ(f.ScanData + f.CircleOutLeft + f.CircleOutRight, 0);
    EXPECT_FALSE(f.IsCheckedCircle || f.IsCheckedRange || f.IsCheckedLeft || f.IsCheckedRight ||
                 f.IsCheckedLine);
    EXPECT_TRUE(w.data.m_SoilData.SoilMap.empty());
    EXPECT_TRUE(w.data.m_AnchorData.AnchorMap.empty());
    EXPECT_FALSE(w.data.m_bExtentsValid);
    // The counts are settings, not picked data, so they outlast the clearing and the rebuilt tree
    // still lists three layers.
    EXPECT_EQ(w.data.SoilNum, 3);
    EXPECT_EQ(State(Group("边坡特征数据")), STATE_UNTICKED);
    EXPECT_EQ(Group("岩土层数据")->childCount(), 3);

    // Exporting a cleared drawing is not refused: it writes a complete payload of empty sections.
    Page().Button(IDC_EXPORT)->click();
    std::vector<std::uint8_t> clip;
    ASSERT_TRUE(w.clipboard.Get(w.clipboard.RegisterFormat(kDataClipFormat), clip));
    // Two empty lines, five empty slip-surface blocks and four zero counts.
    EXPECT_EQ(clip, Bytes().zeros(11).b);
}

TEST_F(DataPage, ExportWritesTheActiveDrawingsPayload)
{
    PickGround(w.data, {{0, 0}, {10, 5}});
    // The page adds empty entries 1 and 2 below this load. The printed message still counts one
    // point load, so it counts what is sent and not the size of the map.
    PickPointLoad(w.data, 3, {12.5, 1});
    Page().Button(IDC_EXPORT)->click();
    std::vector<std::uint8_t> clip;
    ASSERT_TRUE(w.clipboard.Get(w.clipboard.RegisterFormat(kDataClipFormat), clip));
    // Serialised after the click, when the page has filled the gaps, so both sides see the same
    // map of three loads.
    EXPECT_EQ(clip, Payload(w.data));
    // The command line says what was passed.
    EXPECT_EQ(w.printed,
              "\n命令:已导出数据：坡面线1条，地下水位线0条，滑面数据0项，岩土层0层，点荷载1个，"
              "线荷载0个，锚杆(索)0根\n");
}

// Clipboard that refuses every write and inherits the rest, which drives the export into its
// failure path.
class RefusingClipboard : public CMemoryClipboard
{
public:
    bool Set(ClipFormat, const void*, std::size_t) override { return false; }
};

TEST_F(DataPage, RefusedExportIsReported)
{
    RefusingClipboard refusing;
    // Replaced before the page is first built, so the page works with the refusing clipboard from
    // the start.
    w.services.Clipboard = &refusing;
    Page().Button(IDC_EXPORT)->click();
    // Looks for one word of the message, so the rest of the wording can change without breaking
    // the test.
    EXPECT_NE(w.printed.find("剪贴板"), std::string::npos) << w.printed;
}

TEST_F(DataPage, ImportButtonRunsTheImport)
{
    int imports = 0;
    w.services.ImportDrawing = [&] { ++imports; };
    Page().Button(IDC_IMPORT)->click();
    EXPECT_EQ(imports, 1);
}

TEST_F(DataPage, NoDrawingLeavesAnEmptyTreeAndIdleButtons)
{
    // Set before the first Page() call, so the page is also built without a drawing, and both
    // buttons have to cope with that.
    w.active = nullptr;
    Page().Button(IDC_CLEAR)->click();
    Page().Button(IDC_EXPORT)->click();
    EXPECT_EQ(Page().Tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(Page().Button(IDC_PICK_ENTITY)->isEnabled());
    EXPECT_FALSE(w.clipboard.Has(w.clipboard.RegisterFormat(kDataClipFormat)));
    w.active = &w.data;
    // Making a drawing active does not rebuild the tree by itself in this test; the refresh does,
    // and the root appears.
    Page().RefreshPage();
    EXPECT_EQ(Page().Tree()->topLevelItemCount(), 1);
}

TEST_F(DataPage, PreviewShowsTickedDataOnlyAndTakesTheFramesSize)
{
    Page();
    // The area inside the frame's border, which the page hands to the drawing's coordinate
    // conversion when it is built.
    const QSize frame = Page().Preview()->contentsRect().size();
    EXPECT_EQ(w.data.m_Convert.ScreenW, frame.width());
    EXPECT_EQ(w.data.m_Convert.ScreenH, frame.height());

    const auto darkPixels = [&] {
        // Each call renders a new image, so a change in the drawing shows without a page refresh.
        // A pixel counts as dark when its grey value is below 128.
        const QImage img = Page().Preview()->Render();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    EXPECT_EQ(darkPixels(), 0);
    PickGround(w.data, {{0, 0}, {100, 50}});
    // The points were added after the page was built, so the scale has to be worked out again
    // before the line is drawn within the frame.
    w.data.FitPreview();
    // A loose lower bound, because the exact number of pixels depends on the frame's size.
    EXPECT_GT(darkPixels(), 50);
    // The points stay in the list; taking off the tick is enough to empty the preview.
    w.data.m_GroundData.IsChecked = false;
    EXPECT_EQ(darkPixels(), 0);
}

TEST_F(DataPage, ResizeMovesTreeAndButtonsKeepsTheFrame)
{
    // Qt holds back resize events for a widget that is not shown, so without this the layout code
    // would not run on resize().
    Page().show();
    const QRect frame = Page().Preview()->geometry();
    const int bottom = frame.y() + frame.height();
    for (int cy : {520, 700}) {
        Page().resize(270, cy);
        QCoreApplication::processEvents();
        EXPECT_EQ(Page().Preview()->geometry(), frame);
        // The tree takes up the change in height: from 520 to 700 it grows by 180 while its top
        // stays put. The first button row hangs from the frame, the second from the lower edge, at
        // y 488 and then 668.
        EXPECT_EQ(Page().Tree()->geometry(),
                  QRect(frame.x(), bottom + 34, frame.width(), cy - frame.height() - 77));
        for (int id : {IDC_PICK_ENTITY, IDC_PICK_POINTS, IDC_CLEAR})
            EXPECT_EQ(Page().Button(id)->y(), bottom + 3) << id;
        for (int id : {IDC_EXPORT, IDC_IMPORT})
            EXPECT_EQ(Page().Button(id)->y(), cy - 32) << id;
    }
}

TEST(MutiTree, PropagationDownAndUp)
{
    // Works on a bare tree without page or drawing. The items belong to the tree through their
    // parents and are deleted with it.
    CMutiTreeCtrl tree;
    auto* root = new QTreeWidgetItem(&tree);
    auto* a = new QTreeWidgetItem(root);
    auto* b = new QTreeWidgetItem(root);
    auto* a1 = new QTreeWidgetItem(a);
    auto* a2 = new QTreeWidgetItem(a);
    auto* plain = new QTreeWidgetItem(b);  // no state image
    auto* b1 = new QTreeWidgetItem(plain);
    // Propagation is off here, so each listed item gets its own box and the one left out keeps
    // none.
    for (QTreeWidgetItem* i : {root, a, b, a1, a2, b1})
        tree.SetItemCheckState(i, STATE_UNTICKED, false);

    // One of two children ticked greys the parent, and a grey child greys the root in turn.
    tree.SetItemCheckState(a1, STATE_TICKED, true);
    EXPECT_EQ(CMutiTreeCtrl::GetItemCheckState(a), STATE_PARTLY);
    EXPECT_EQ(CMutiTreeCtrl::GetItemCheckState(root), STATE_PARTLY);
    tree.SetItemCheckState(a2, STATE_TICKED, true);
    EXPECT_EQ(CMutiTreeCtrl::GetItemCheckState(a), STATE_TICKED);
    EXPECT_EQ(CMutiTreeCtrl::GetItemCheckState(root), STATE_PARTLY);  // b differs

    // Going down, the tick passes through the item without a box and reaches b1 below it, while
    // that item stays without a state. With both branches ticked, the root becomes ticked.
    tree.SetItemCheckState(b, STATE_TICKED, true);
    EXPECT_EQ(CMutiTreeCtrl::GetItemCheckState(plain), STATE_NONE);
    EXPECT_EQ(CMutiTreeCtrl::GetItemCheckState(b1), STATE_TICKED);
    EXPECT_EQ(CMutiTreeCtrl::GetItemCheckState(root), STATE_TICKED);

    tree.SetItemCheckState(root, STATE_UNTICKED, true);
    for (QTreeWidgetItem* i : {a, b, a1, a2, b1})
        EXPECT_EQ(CMutiTreeCtrl::GetItemCheckState(i), STATE_UNTICKED);
    // Without propagation only the item changes.
    tree.SetItemCheckState(a1, STATE_TICKED, false);
    EXPECT_EQ(CMutiTreeCtrl::GetItemCheckState(a), STATE_UNTICKED);
}

}  // namespace
}  // namespace quillet::test
