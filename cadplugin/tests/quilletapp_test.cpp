// The plug-in application: load and unload, the palette command, the menu items and the
// document reactor; and the plug-in object loaded the way the host loads it.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "cadhost/Plugin.h"
#include "cadplugin/DataPage.h"
#include "cadplugin/QuilletApp.h"
#include "cadplugin/SettingsPage.h"
#include "cadplugin/tests/ui/UiFixtures.h"

namespace quillet::test {
namespace {

// Hands the host a real QMainWindow, so a test can ask Qt in which dock area the palette set ended
// up. The pointer from MainWindow() refers to the member, so the area has to live as long as
// anything docked in it.
class MainWindowArea : public cadhost::PaletteArea
{
public:
    void* MainWindow() override { return &window; }
    QMainWindow window;
};

// Members are destroyed in reverse order: app goes first, then the host, then the editor and area
// the host refers to, and last the prompts and registry store whose addresses the app holds. Keep
// a new member above whatever points to it.
class QuilletAppTest : public ::testing::Test
{
protected:
    // Prepares the app but does not load it, so a test can still seed the registry, write a
    // position file or open drawings first. The home page has to be set before Load() because its
    // address ends up inside a menu macro.
    void SetUp() override
    {
        host.SetRoamableRoot(temp.dir);
        app.Services().Registry = &temp.store;
        app.Services().Prompt = &prompts;
        app.SetHomePage("http://home.example/");
    }
    void TearDown() override
    {
        // Not every test calls Load(), so the unload runs only while the app has a host. It
        // happens here rather than in a destructor so that all fixture members, including those of
        // derived fixtures, are still alive.
        if (app.Host())
            app.On_kUnloadAppMsg();
    }
    // A fatal assertion in a helper leaves only the helper, so a test goes on after a failed load.
    // The same result of 1 is expected from a load while already loaded.
    void Load() { ASSERT_EQ(app.On_kInitAppMsg(&host), 1); }
    // Flattens the popup into one string per entry, "-" for a separator and "label|macro" for an
    // item, so order and content are compared together. The trailing space of a macro is part of
    // the comparison. Without the popup the result is empty.
    std::vector<std::string> MenuLines()
    {
        std::vector<std::string> out;
        if (cadhost::PopupMenu* p = host.Menus().FindPopup(kMenuPopupName))
            for (const cadhost::MenuItem& i : p->Items)
                out.push_back(i.Separator ? "-" : i.Label + "|" + i.Macro);
        return out;
    }
    // Returns -1 when the group item is not in the tree, which keeps that apart from a group with
    // no children. The palette must exist, so call it only after the command has run.
    int SoilItems()
    {
        QTreeWidgetItem* g =
            app.Palette()->ChildDlg()->DataPage()->FindItem(-1, QString::fromUtf8("岩土层数据"));
        return g ? g->childCount() : -1;
    }
    // Lies directly under the roamable root that SetUp() gave the host, so the plug-in and the
    // tests meet at the same file.
    std::string PositionFile() { return temp.dir + "/VeltrinPosition.xml"; }

    TempStore temp;
    CScriptedPrompts prompts;
    cadhost::ScriptedEditor editor;
    MainWindowArea area;
    cadhost::Host host{editor, &area};
    CQuilletApp app;
};

TEST_F(QuilletAppTest, LoadRegistersTheTransparentCommandAndTheMenuItems)
{
    // One popup is already at position 0 of the menu bar, so the plug-in's own popup must follow
    // it at index 1 and bring the count to 2.
    host.Menus().InsertInMenuBar(host.Menus().AddPopup("文件"), 0);
    Load();
    const cadhost::Command* c = host.Commands().Find("vtn");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Group, kCommandGroup);
    EXPECT_EQ(c->GlobalName, "_slope");
    EXPECT_EQ(c->Flags, cadhost::kCmdTransparent);
    // The local and the global name must lead to the same command record, not to two
    // registrations.
    EXPECT_EQ(host.Commands().Find("_slope"), c);

    // The popup is new here, so there is no leading separator: three entries, with the only
    // separator between the two items.
    EXPECT_EQ(MenuLines(), (std::vector<std::string>{"&Veltrin|vtn ", "-",
                                                     "边坡主页|_browser http://home.example/ "}));
    ASSERT_EQ(host.Menus().Count(), 2);
    EXPECT_EQ(host.Menus().Bar()[1]->Name, kMenuPopupName);

    EXPECT_TRUE(app.Reactor()->IsAttached());
    EXPECT_TRUE(host.Docs().HasReactor(app.Reactor()));
}

TEST_F(QuilletAppTest, ItemsGoAfterASeparatorInAnExistingPopupAndAgainOnASecondLoad)
{
    cadhost::PopupMenu* other = host.Menus().AddPopup(kMenuPopupName);
    other->AddItem(0, "其他", "other ");
    // Each load adds four entries to a popup that already has content: a separator, the palette
    // item, a separator and the home page item. With the one foreign item, three loads give 1 + 3
    // * 4 = 13 lines. The unload in between takes none away.
    Load();
    app.On_kUnloadAppMsg();
    Load();
    Load();  // while loaded
    EXPECT_EQ(MenuLines(),
              (std::vector<std::string>{
                  "其他|other ", "-", "&Veltrin|vtn ", "-", "边坡主页|_browser http://home.example/ ",
                  "-", "&Veltrin|vtn ", "-", "边坡主页|_browser http://home.example/ ", "-",
                  "&Veltrin|vtn ", "-", "边坡主页|_browser http://home.example/ "}));
    // The load while loaded repeats the menu items but must not register the command twice.
    EXPECT_EQ(host.Commands().Commands().size(), 1u);
    EXPECT_FALSE(host.Menus().OnMenuBar(other));  // an existing popup is not moved
}

TEST_F(QuilletAppTest, HomePageIsTheMakersSiteUnlessSet)
{
    // A separate app is needed because SetUp() has already replaced the address in the fixture's
    // one.
    CQuilletApp fresh;
    // A result of 0 from rfind with start position 0 means the string begins with this prefix.
    EXPECT_EQ(fresh.HomePage().rfind("http://", 0), 0u);
    EXPECT_EQ(fresh.HomePage().back(), '/');
}

TEST_F(QuilletAppTest, UnloadRemovesTheCommandTheReactorAndThePalette)
{
    host.Docs().Create("A");
    Load();
    host.Commands().Run("vtn");
    // A QPointer turns null when its object is destroyed, so the later check proves that the set
    // was deleted and not merely hidden.
    QPointer<CMyPaletteSet> set = app.PaletteSet();
    ASSERT_TRUE(set);
    // Fetched before the unload, because the old address is needed afterwards to ask the document
    // manager whether it still lists the reactor.
    CDocReactor* reactor = app.Reactor();
    app.On_kUnloadAppMsg();
    EXPECT_EQ(host.Commands().Find("vtn"), nullptr);
    EXPECT_FALSE(host.Docs().HasReactor(reactor));
    EXPECT_FALSE(set);
    EXPECT_EQ(MenuLines().size(), 3u);  // menu items stay
    EXPECT_FALSE(app.Services().ActiveData);
    EXPECT_EQ(app.Services().Registry, &temp.store);  // given from outside: kept
    EXPECT_EQ(app.Services().Prompt, &prompts);
    host.Docs().Create("B");  // nothing of the plug-in hears of it any more
}

TEST(DocReactor, StaysUnattachedWithoutADocumentManager)
{
    CQuilletApp app;
    CDocReactor reactor(app, nullptr);
    EXPECT_FALSE(reactor.IsAttached());
    reactor.DocumentActivated(nullptr);  // no palette: nothing to refresh
}

TEST_F(QuilletAppTest, FirstRunReadsTheLimitsOnceIntoTheActiveDrawingAndDocksTheSet)
{
    // Only this one limit is in the registry. The others are missing, which lets the test see both
    // a value read and a default written back.
    temp.SetDword("SoilNum", 7);
    cadhost::Document* a = host.Docs().Create("A");
    Load();
    ASSERT_EQ(host.Commands().Run("vtn"), cadhost::CommandStatus::Ok);
    CMyPaletteSet* set = app.PaletteSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(app.DocData(a)->SoilNum, 7);
    EXPECT_EQ(temp.Dword("PntLoadNum"), 10u);  // missing values written back
    EXPECT_EQ(set->windowTitle(), "Veltrin");
    EXPECT_EQ(app.Palette()->objectName(), QString::fromUtf8("数据"));
    EXPECT_EQ(area.window.dockWidgetArea(set), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(set->isHidden());
    EXPECT_EQ(set->windowOpacity(), 1.0);
    EXPECT_EQ(editor.FocusCount(), 1);
    EXPECT_EQ(SoilItems(), 7);

    // The registry changes after the first run. The second run must only show the hidden set
    // again, so A keeps 7 and does not pick up 9.
    temp.SetDword("SoilNum", 9);
    set->hide();
    host.Commands().Run("_slope");
    EXPECT_EQ(app.PaletteSet(), set);
    EXPECT_FALSE(set->isHidden());
    EXPECT_EQ(app.DocData(a)->SoilNum, 7);

    cadhost::Document* b = host.Docs().Create("B");
    // A drawing created later starts from the built-in 5, neither the 7 read at the first run nor
    // the 9 now stored.
    EXPECT_EQ(app.DocData(b)->SoilNum, 5);
    EXPECT_EQ(app.DocData(b)->AnthorNum, 10);
}

TEST_F(QuilletAppTest, CommandRunsInsideAnotherCommand)
{
    host.Docs().Create("A");
    Load();
    // Starts as Unknown so that the test also fails if the outer command never calls its function.
    cadhost::CommandStatus inner = cadhost::CommandStatus::Unknown;
    // The outer command is modal and still running when it starts vtn; the transparent flag of vtn
    // is what this case depends on.
    host.Commands().Add("Other", "_busy", "busy", cadhost::kCmdModal,
                        [&] { inner = host.Commands().Run("vtn"); });
    ASSERT_EQ(host.Commands().Run("busy"), cadhost::CommandStatus::Ok);
    EXPECT_EQ(inner, cadhost::CommandStatus::Ok);
    EXPECT_NE(app.PaletteSet(), nullptr);
}

TEST_F(QuilletAppTest, SwitchingDrawingsShowsTheActiveDrawingsData)
{
    cadhost::Document* a = host.Docs().Create("A");
    cadhost::Document* b = host.Docs().Create("B");
    host.Docs().Activate(a);
    Load();
    // Both counts are set before the palette exists. The registry store holds no SoilNum here, so
    // the first run leaves A's 3 in place instead of replacing it.
    app.DocData(a)->SoilNum = 3;
    app.DocData(b)->SoilNum = 8;
    host.Commands().Run("vtn");
    EXPECT_EQ(SoilItems(), 3);
    host.Docs().Activate(b);
    EXPECT_EQ(SoilItems(), 8);
    host.Docs().Activate(a);
    EXPECT_EQ(SoilItems(), 3);
}

TEST_F(QuilletAppTest, ClosingTheLastDrawingSavesThePositionAndHidesTheSet)
{
    cadhost::Document* a = host.Docs().Create("A");
    cadhost::Document* b = host.Docs().Create("B");
    Load();
    host.Commands().Run("vtn");
    area.window.addDockWidget(Qt::RightDockWidgetArea, app.PaletteSet());

    // One drawing remains after this, so the set stays visible, no file is written and the page
    // moves on to A. Saving and hiding belong to the last close only.
    host.Docs().Close(b);
    EXPECT_FALSE(app.PaletteSet()->isHidden());
    EXPECT_FALSE(std::filesystem::exists(PositionFile()));
    EXPECT_EQ(SoilItems(), 5);  // the page shows A

    host.Docs().Close(a);
    EXPECT_TRUE(app.PaletteSet()->isHidden());
    ASSERT_TRUE(std::filesystem::exists(PositionFile()));

    // The hidden set must come back for a new drawing, and with that drawing's own five items
    // rather than leftovers of A.
    host.Docs().Create("C");
    host.Commands().Run("vtn");
    EXPECT_FALSE(app.PaletteSet()->isHidden());
    EXPECT_EQ(SoilItems(), 5);
}

TEST_F(QuilletAppTest, SavedPositionIsUsedWhenTheSetIsCreated)
{
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // command creates the set and reads it.
    std::ofstream(PositionFile()) << "<QUILLET><PaletteSet floating='0' dock='right' x='0' y='0' "
                                     "width='300' height='600'/></QUILLET>";
    host.Docs().Create("A");
    Load();
    host.Commands().Run("vtn");
    EXPECT_EQ(area.window.dockWidgetArea(app.PaletteSet()), Qt::RightDockWidgetArea);
    EXPECT_TRUE(editor.Output().empty()) << editor.Output();
}

TEST_F(QuilletAppTest, BadPositionFileIsReportedAndTheSetStaysOnTheLeft)
{
    // The value of floating is not one the reader accepts. The command must still create the set,
    // dock it at the default left side and name the file in the editor's output.
    std::ofstream(PositionFile()) << "<QUILLET><PaletteSet floating='yes'/></QUILLET>";
    host.Docs().Create("A");
    Load();
    host.Commands().Run("vtn");
    EXPECT_EQ(area.window.dockWidgetArea(app.PaletteSet()), Qt::LeftDockWidgetArea);
    EXPECT_NE(editor.Output().find("VeltrinPosition.xml"), std::string::npos) << editor.Output();
}

TEST_F(QuilletAppTest, SettingsApplyReachesTheActiveDrawingAndTheRegistry)
{
    cadhost::Document* a = host.Docs().Create("A");
    Load();
    host.Commands().Run("vtn");
    CSetDlg* settings = app.Palette()->ChildDlg()->SettingsPage();
    // Edit(0) holds the soil count. Applying has to change both the active drawing's data and the
    // stored value.
    settings->Edit(0)->setText("12");
    ASSERT_TRUE(settings->OnApply());
    EXPECT_EQ(app.DocData(a)->SoilNum, 12);
    EXPECT_EQ(temp.Dword("SoilNum"), 12u);
}

TEST_F(QuilletAppTest, SettingsPageFollowsTheActiveDrawing)
{
    cadhost::Document* a = host.Docs().Create("A");
    cadhost::Document* b = host.Docs().Create("B");
    host.Docs().Activate(a);
    Load();
    app.DocData(a)->PntLoadNum = 3;
    app.DocData(b)->PntLoadNum = 8;
    host.Commands().Run("vtn");
    CSetDlg* settings = app.Palette()->ChildDlg()->SettingsPage();
    EXPECT_EQ(settings->Edit(1)->text(), "3");
    host.Docs().Activate(b);
    EXPECT_EQ(settings->Edit(1)->text(), "8");
    // Applied without an edit after the switch: the page must write B's 8 to B. If it still held
    // A's values or pointed at A, one of the next two checks would fail.
    ASSERT_TRUE(settings->OnApply());
    EXPECT_EQ(app.DocData(b)->PntLoadNum, 8);
    EXPECT_EQ(app.DocData(a)->PntLoadNum, 3);
    host.Docs().Close(b);  // A is active again
    EXPECT_EQ(settings->Edit(1)->text(), "3");
}

// Starts with a drawing open, the plug-in loaded and the palette shown, so a test can press page
// buttons at once. The clipboard is a member of this class and dies before the app, which is fine
// because TearDown() unloads earlier.
class QuilletAppInput : public QuilletAppTest
{
protected:
    void SetUp() override
    {
        QuilletAppTest::SetUp();
        app.Services().Clipboard = &clipboard;
        host.Docs().Create("slope.dxf");
        Load();
        host.Commands().Run("vtn");
    }
    CDataDlg* Page() { return app.Palette()->ChildDlg()->DataPage(); }
    CMemoryClipboard clipboard;
};

TEST_F(QuilletAppInput, PickButtonPicksFromTheActiveDrawing)
{
    cadhost::Line l;
    // Drawn from right to left on purpose: the first stored point has x = 0, so the picked list
    // runs opposite to the line's direction.
    l.Start = {10, 5, 0};
    l.End = {0, 0, 0};
    const cadhost::ObjectId id = host.Docs().Active()->Db().Append(l);
    // The current tree item decides which data the pick fills, so it is set before the click. The
    // editor's answer is queued first too, since the click asks for it immediately.
    Page()->Tree()->setCurrentItem(Page()->FindItem(ITEM_GROUND));
    editor.QueueEntity(id, {5, 2.5, 0});
    Page()->Button(IDC_PICK_ENTITY)->click();
    const CDocData* data = app.ActiveDocData();
    ASSERT_EQ(data->m_GroundData.PntList.size(), 2u);
    EXPECT_EQ(data->m_GroundData.PntList[0].x, 0.0);
    EXPECT_EQ(CMutiTreeCtrl::GetItemCheckState(Page()->FindItem(ITEM_GROUND)), STATE_TICKED);
    EXPECT_EQ(CMutiTreeCtrl::GetItemImage(Page()->FindItem(ITEM_GROUND)), IMAGE_DATA);
}

TEST_F(QuilletAppInput, NoPickOutsideTheWorldCoordinateSystem)
{
    // With WORLDUCS at 0 the pick is refused with one message before the editor is asked. The
    // queued point therefore stays pending and no load is stored.
    editor.SetVar("WORLDUCS", cadhost::SysVar(0));
    Page()->Tree()->setCurrentItem(Page()->FindItem(ITEM_POINT_LOAD + 1));
    editor.QueuePoint({1, 1, 0});
    Page()->Button(IDC_PICK_POINTS)->click();
    EXPECT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(editor.Pending(), 1u);  // nothing was asked
    EXPECT_TRUE(app.ActiveDocData()->m_PntLoadData.LoadList.empty());
}

TEST_F(QuilletAppInput, ImportWithoutTheResultOnTheClipboardShowsTheVersionMessage)
{
    Page()->Button(IDC_IMPORT)->click();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0], "错误！请核对软件版本");
}

TEST(PluginObject, LoadsRegistersAndUnloadsThroughTheHostsLoader)
{
    TempStore temp;
    cadhost::ScriptedEditor editor;
    // No palette area is passed to this host: the test stays with commands and menus and never
    // runs vtn.
    cadhost::Host host(editor);
    cadhost::PluginLoader loader(host);
    std::string error;
    ASSERT_TRUE(loader.Load(QUILLET_PLUGIN_FILE, error)) << error;
    const cadhost::Command* c = host.Commands().Find("vtn");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Group, kCommandGroup);
    ASSERT_NE(host.Menus().FindPopup(kMenuPopupName), nullptr);
    EXPECT_EQ(host.Menus().FindPopup(kMenuPopupName)->Items.size(), 3u);
    // Loaded again while loaded: a second separator and a second pair of items.
    ASSERT_TRUE(loader.Load(QUILLET_PLUGIN_FILE, error)) << error;
    // Three entries from the first load, then a separator and three more: 3 + 1 + 3 = 7. Index 3
    // is the new separator, so the repeated palette item is at index 4.
    EXPECT_EQ(host.Menus().FindPopup(kMenuPopupName)->Items.size(), 7u);
    EXPECT_EQ(host.Menus().FindPopup(kMenuPopupName)->Items[4].Label, kPaletteMenuLabel);
    EXPECT_EQ(host.Menus().Count(), 1);
    loader.UnloadAll();
    EXPECT_EQ(host.Commands().Find("vtn"), nullptr);
}

}  // namespace
}  // namespace quillet::test
