/*
 * Drives the host without a window: documents with their locks and data, commands, menus, prompts,
 * plug-ins and web addresses. A ScriptedEditor stands in for the user, handing out queued answers
 * in order and recording prompts and output, and Host is built on top of it. Tests of events and
 * output compare complete sequences, so the order of calls matters as much as the results. Plug-in
 * tests are compiled only when CADHOST_TEST_PLUGIN is defined, and take their registry from a
 * temporary file.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "cadhost/Host.h"
#include "cadhost/Plugin.h"
#include "platform/Registry.h"

using namespace cadhost;

namespace {

// Puts all three kinds of event into one list, so their order across documents can be checked. The
// name is copied during the call, because the document is gone after its destruction event.
struct Recorder : DocManagerReactor {
    std::vector<std::string> events;
    void DocumentCreated(Document* d) override { events.push_back("created " + d->Name()); }
    void DocumentActivated(Document* d) override { events.push_back("activated " + d->Name()); }
    void DocumentToBeDestroyed(Document* d) override { events.push_back("destroyed " + d->Name()); }
};

// The start value 5 tells a newly made record from one that a test has set to 9.
struct Counter {
    int value = 5;
};

}  // namespace

TEST(DocManager, ReactorsHearOfActivationAndDestructionAndAnotherDocumentTakesOver)
{
    DocManager docs;
    Recorder rec;
    docs.AddReactor(&rec);
    docs.AddReactor(&rec);  // once only
    Document* a = docs.Create("a.dxf");
    Document* b = docs.Create("b.dxf");
    EXPECT_EQ(docs.Active(), b);
    EXPECT_TRUE(docs.Activate(a));
    EXPECT_TRUE(docs.Close(a));
    EXPECT_EQ(docs.Active(), b);
    EXPECT_FALSE(docs.Close(a));
    EXPECT_TRUE(docs.Close(b));
    EXPECT_EQ(docs.Active(), nullptr);
    EXPECT_EQ(docs.WorkingDatabase(), nullptr);
    // Create activates the new document. Closing the active a sends "destroyed" before b takes
    // over, while closing b, the last one, activates nothing. The refused second close of a adds
    // no event.
    const std::vector<std::string> want = {"created a.dxf",   "activated a.dxf", "created b.dxf",
                                           "activated b.dxf", "activated a.dxf", "destroyed a.dxf",
                                           "activated b.dxf", "destroyed b.dxf"};
    EXPECT_EQ(rec.events, want);
    // rec is declared after docs and so destroyed first; taking it off leaves docs no pointer to a
    // dead reactor.
    docs.RemoveReactor(&rec);
}

TEST(DocManager, LocksNestAndUnbalancedUnlockIsRefused)
{
    DocManager docs;
    Document* d = docs.Create("d");
    EXPECT_EQ(docs.UnlockDocument(d), LockStatus::NotLocked);
    {
        DocLock outer(docs, d, LockMode::Read);
        // Nests in the first lock: the mode rises from Read to Write and the count to 2. The end
        // of the scope releases both.
        DocLock inner(docs, d, LockMode::Write);
        EXPECT_EQ(d->Lock(), LockMode::Write);
        EXPECT_EQ(d->LockCount(), 2);
    }
    EXPECT_EQ(d->Lock(), LockMode::None);
    EXPECT_EQ(docs.LockDocument(nullptr, LockMode::Write), LockStatus::NoDocument);
}

TEST(DocManager, ALockedDocumentStaysOpenUntilItsLockIsReleased)
{
    DocManager docs;
    Recorder rec;
    docs.AddReactor(&rec);
    Document* a = docs.Create("a");
    Document* b = docs.Create("b");
    {
        DocLock lock(docs, b, LockMode::Read);
        // Drops the events of creation, so the list holds just what the closing causes. As b is
        // active already, closing a brings no new activation.
        rec.events.clear();
        EXPECT_FALSE(docs.Close(b));
        EXPECT_FALSE(docs.CloseAll());  // a closes, b stays
        EXPECT_FALSE(docs.IsOpen(a));
        ASSERT_TRUE(docs.IsOpen(b));
        EXPECT_EQ(docs.Active(), b);
        EXPECT_EQ(rec.events, std::vector<std::string>{"destroyed a"});  // nobody heard of b
    }
    EXPECT_TRUE(docs.CloseAll());
    EXPECT_EQ(docs.Count(), 0);
    docs.RemoveReactor(&rec);
}

TEST(DocDataManager, OneRecordPerDocumentMadeOnFirstUseAndFreedWithTheDocument)
{
    DocManager docs;
    DocDataManager<Counter> data(docs);
    EXPECT_EQ(data.ActiveData(), nullptr);
    Document* a = docs.Create("a");
    data.ActiveData()->value = 9;
    Document* b = docs.Create("b");
    // First use for b makes its own record with the start value; the 9 stored for a does not show.
    EXPECT_EQ(data.ActiveData()->value, 5);
    docs.Activate(a);
    EXPECT_EQ(data.ActiveData()->value, 9);
    docs.Close(a);
    EXPECT_FALSE(data.HasData(a));
    EXPECT_EQ(data.Size(), 1u);
    EXPECT_EQ(data.Data(a), nullptr);  // a closed document gets no record
    (void)b;
}

TEST(CommandRegistry, NamesFlagsAndTransparentRuns)
{
    CommandRegistry cmds;
    int outer = 0, inner = 0, modal = 0;
    CommandStatus nested = CommandStatus::Ok, nestedModal = CommandStatus::Ok;
    ASSERT_TRUE(cmds.Add("G", "_slope", "vtn", kCmdTransparent, [&] { ++inner; }));
    ASSERT_TRUE(cmds.Add("G", "_modal", "md", kCmdModal, [&] { ++modal; }));
    ASSERT_TRUE(cmds.Add("H", "_outer", "out", kCmdModal, [&] {
        ++outer;
        // Runs while _outer is still active. The transparent command is let through, also under
        // its upper-case name, but the modal one is answered Busy and its function is not called.
        nested = cmds.Run("VTN");
        nestedModal = cmds.Run("md");
    }));
    EXPECT_FALSE(cmds.Add("X", "_other", "vtn", 0, [] {}));  // local name taken
    EXPECT_EQ(cmds.Run("_slope"), CommandStatus::Ok);
    EXPECT_EQ(cmds.Run("slope"), CommandStatus::Ok);
    EXPECT_EQ(cmds.Run("out"), CommandStatus::Ok);
    EXPECT_EQ(nested, CommandStatus::Ok);
    EXPECT_EQ(nestedModal, CommandStatus::Busy);
    // Once each for "_slope", "slope" and the nested "VTN".
    EXPECT_EQ(inner, 3);
    EXPECT_EQ(modal, 0);
    EXPECT_EQ(cmds.Run("nothing"), CommandStatus::Unknown);
    // The group name matches without regard to case. The two removed are _slope and _modal; _outer
    // belongs to H.
    EXPECT_EQ(cmds.RemoveGroup("g"), 2);
    EXPECT_EQ(cmds.Find("vtn"), nullptr);
}

TEST(MenuBar, PopupsAndItemsAtIndices)
{
    MenuBar bar;
    PopupMenu* file = bar.AddPopup("File");
    bar.InsertInMenuBar(file, 0);
    PopupMenu* p = bar.AddPopup("Tools");
    EXPECT_EQ(bar.AddPopup("Tools"), nullptr);
    p->AddItem(0, "&A", "a ");
    p->AddSeparator(static_cast<int>(p->Items.size()));
    // An index past the end, 99 with two items present, appends the item.
    p->AddItem(99, "B", "b ");
    ASSERT_EQ(p->Items.size(), 3u);
    EXPECT_TRUE(p->Items[1].Separator);
    EXPECT_EQ(p->Items[2].Label, "B");
    // AddPopup makes a menu known by name but does not place it on the bar; that takes
    // InsertInMenuBar, which accepts a menu once.
    EXPECT_FALSE(bar.OnMenuBar(p));
    EXPECT_TRUE(bar.InsertInMenuBar(p, bar.Count()));
    EXPECT_FALSE(bar.InsertInMenuBar(p, 0));
    EXPECT_EQ(bar.Bar().back(), p);
}

TEST(Editor, InitGetOptionsRefuseAnswersAndHoldForOneInput)
{
    ScriptedEditor ed;
    int v = -1;
    ed.InitGet(kNoNull | kNoZero | kNoNegative, "Yes No");
    ed.QueueStatus(InputStatus::None);
    ed.QueueInt(0);
    ed.QueueInt(-3);
    ed.QueueKeyword("maybe");
    ed.QueueKeyword("NO");
    // One call works through the queue: the empty answer, 0, -3 and "maybe" are each refused and
    // asked again, and the fifth, "NO", matches a keyword. That makes five prompts, and the
    // keyword comes back as spelled in the list.
    EXPECT_EQ(ed.GetInt("n? ", v), InputStatus::Keyword);
    EXPECT_EQ(ed.LastKeyword(), "No");
    EXPECT_EQ(ed.Prompts().size(), 5u);
    // The options are gone for the next input.
    ed.QueueInt(0);
    EXPECT_EQ(ed.GetInt("n? ", v), InputStatus::Normal);
    EXPECT_EQ(v, 0);
    ed.QueueStatus(InputStatus::None);
    EXPECT_EQ(ed.GetInt("n? ", v), InputStatus::None);
    // An empty script cancels.
    EXPECT_EQ(ed.GetInt("n? ", v), InputStatus::Cancel);
    // Refused every time: cancelled, not stuck.
    ed.InitGet(kNoNull);
    for (int i = 0; i < 200; ++i)
        ed.QueueStatus(InputStatus::None);
    Point3d p;
    EXPECT_EQ(ed.GetPoint(nullptr, "p", p), InputStatus::Cancel);
}

TEST(Editor, PointInputRecordsTheRubberBandBaseAndVariablesKeepTheirType)
{
    ScriptedEditor ed;
    Point3d base{1, 2, 0}, p;
    ed.QueuePoint({3, 4, 0});
    EXPECT_EQ(ed.GetPoint(&base, "next", p), InputStatus::Normal);
    EXPECT_EQ(p, (Point3d{3, 4, 0}));
    ASSERT_TRUE(ed.Prompts().back().base.has_value());
    EXPECT_EQ(*ed.Prompts().back().base, base);
    SysVar v;
    ASSERT_TRUE(ed.GetVar("worlducs", v));
    EXPECT_EQ(std::get<int>(v), 1);
    // WORLDUCS holds an integer, so a string is refused, while another integer is taken.
    EXPECT_FALSE(ed.SetVar("WORLDUCS", SysVar(std::string("x"))));
    EXPECT_TRUE(ed.SetVar("WORLDUCS", SysVar(0)));
    ed.GrDraw({0, 0, 0}, {1, 1, 0}, 100, false);
    EXPECT_EQ(ed.TempVectors().size(), 1u);
    ed.Redraw();
    EXPECT_TRUE(ed.TempVectors().empty());
}

#ifdef CADHOST_TEST_PLUGIN
class PluginFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests do not share a registry. Removing the file
        // first clears what an interrupted run may have left.
        path_ = ::testing::TempDir() + "cadhost_registry_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
        std::remove(path_.c_str());
        ASSERT_TRUE(reg_.Open(path_));
    }
    void TearDown() override
    {
        reg_.Close();
        std::remove(path_.c_str());
    }
    std::string path_;
    CRegistry reg_;
};

TEST_F(PluginFixture, RegisteredPluginsLoadOnceRunAndUnload)
{
    const std::string product = "SOFTWARE\\Maker\\Host\\R1\\P-1:804";
    CRegKey key(reg_);
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, product + "\\Applications\\Test"), RegStatus::Success);
    // LOADCTRLS decides whether LoadRegistered tries an entry. Of the three, Test and Missing have
    // 2 and are tried, Manual has 4 and is not. Test alone loads, so the first call returns 1, and
    // Missing is reported in the output.
    key.SetDword("LOADCTRLS", 2);
    key.SetString("LOADER", CADHOST_TEST_PLUGIN);
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, product + "\\Applications\\Manual"), RegStatus::Success);
    key.SetDword("LOADCTRLS", 4);
    key.SetString("LOADER", "/nonexistent.so");
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, product + "\\Applications\\Missing"), RegStatus::Success);
    key.SetDword("LOADCTRLS", 2);
    key.SetString("LOADER", "/nonexistent/plugin.so");

    EXPECT_EQ(ProductKeysWithApplications(reg_), std::vector<std::string>{product});
    const std::vector<PluginRegistration> regs = RegisteredPlugins(reg_, product);
    ASSERT_EQ(regs.size(), 3u);

    ScriptedEditor ed;
    Host host(ed);
    {
        // The scope ends the loader before the host. Its destructor unloads the plug-in, which the
        // checks after the scope see by the missing command and the "unloaded" message.
        PluginLoader loader(host);
        EXPECT_EQ(loader.LoadRegistered(regs), 1);
        EXPECT_EQ(loader.LoadRegistered(regs), 0);  // loaded once
        EXPECT_NE(ed.Output().find("无法加载 Missing（/nonexistent/plugin.so）：找不到文件或无法读取"),
                  std::string::npos);
        EXPECT_EQ(host.Commands().Run("hi"), CommandStatus::Ok);
        EXPECT_NE(ed.Output().find("hello from plug-in"), std::string::npos);
        ASSERT_NE(host.Menus().FindPopup("Test"), nullptr);
    }
    EXPECT_EQ(host.Commands().Find("hi"), nullptr);
    EXPECT_NE(ed.Output().find("unloaded"), std::string::npos);
}

TEST_F(PluginFixture, ASecondLoadSendsTheLoadMessageAgainAndOneUnloadRemovesThePlugin)
{
    ScriptedEditor ed;
    Host host(ed);
    PluginLoader loader(host);
    std::string error;
    ASSERT_TRUE(loader.Load(CADHOST_TEST_PLUGIN, error)) << error;
    ASSERT_TRUE(loader.Load(CADHOST_TEST_PLUGIN, error)) << error;
    // The message comes twice, yet the loader lists the plug-in once, so the first Unload removes
    // it and the second returns false.
    EXPECT_EQ(ed.Output(), "loaded\nloaded\n");
    EXPECT_EQ(loader.LoadedPaths(), std::vector<std::string>{CADHOST_TEST_PLUGIN});
    EXPECT_TRUE(loader.Unload(CADHOST_TEST_PLUGIN));
    EXPECT_FALSE(loader.Unload(CADHOST_TEST_PLUGIN));
    EXPECT_EQ(loader.Count(), 0u);
    EXPECT_EQ(host.Commands().Find("hi"), nullptr);
}

TEST_F(PluginFixture, RefusedLoadIsReported)
{
    ScriptedEditor ed;
    ed.SetVar("REFUSELOAD", SysVar(1));
    Host host(ed);
    PluginLoader loader(host);
    std::string error;
    EXPECT_FALSE(loader.Load(CADHOST_TEST_PLUGIN, error));
    EXPECT_EQ(error, "应用程序拒绝加载");
    EXPECT_FALSE(loader.Load("/nonexistent/x.so", error));
    EXPECT_EQ(error, "找不到文件或无法读取");
    EXPECT_EQ(loader.Count(), 0u);
}
#endif

TEST(HostProduct, TheHostRegistersItsOwnProductKeyOnceAndLeavesAnExistingOneAlone)
{
    const std::string path = ::testing::TempDir() + "cadhost_registry_product.db";
    std::remove(path.c_str());
    CRegistry reg;
    ASSERT_TRUE(reg.Open(path));
    // One row of the supported versions, the 64-bit one of this host's plug-in file.
    EXPECT_EQ(HostProductKey(), "SOFTWARE\\Autodesk\\AutoCAD\\R18.2\\ACAD-A001:804");
    EXPECT_EQ(reg.OpenKey(HKEY_CURRENT_USER, HostProductKey()), RegStatus::Missing);
    EXPECT_TRUE(RegisterHostProduct(reg));
    EXPECT_EQ(reg.OpenKey(HKEY_CURRENT_USER, HostProductKey()), RegStatus::Success);

    CRegKey app(reg);
    ASSERT_EQ(app.Create(HKEY_CURRENT_USER, HostProductKey() + "\\Applications\\Veltrin"),
              RegStatus::Success);
    app.SetDword("LOADCTRLS", 2);
    EXPECT_TRUE(RegisterHostProduct(reg));
    // The application added between the two registrations is still there. at(0) throws on an empty
    // list, so a lost entry fails the test instead of reading past the end.
    EXPECT_EQ(RegisteredPlugins(reg, HostProductKey()).at(0).LoadCtrls, 2u);
    reg.Close();
    std::remove(path.c_str());
}

TEST(BrowserCommand, OnlyWebAddressesGoToTheOpener)
{
    struct Case {
        std::string argument;
        bool opened;
    };
    // Addresses up to 4096 bytes go to the browser.
    const std::string longest = "http://home.example/" + std::string(4096 - 20, 'a');
    // Blanks around an address are dropped, but a blank or line feed inside it means refusal. The
    // scheme may be in capitals, and it needs something after the slashes.
    const Case cases[] = {
        {longest, true},
        {longest + "a", false},
        {longest + std::string(3 << 20, 'a'), false},
        {" http://home.example/ ", true},
        {"HTTPS://home.example/a?b=1&c=2", true},
        {"http://", false},
        {"file:///etc/passwd", false},
        {"ftp://home.example/", false},
        {"http://home.example/a b", false},
        {"http://a\nrm -rf", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters, because one case is over three million bytes long and would flood
        // the test output.
        SCOPED_TRACE(c.argument.substr(0, 40) + " (" + std::to_string(c.argument.size()) + " bytes)");
        ScriptedEditor ed;
        Host host(ed);
        std::vector<std::string> opened;
        host.SetUrlOpener([&](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        BrowserCommand(host, c.argument);
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u);
        EXPECT_EQ(ed.Output().empty(), c.opened) << ed.Output().substr(0, 200);
        // A refused address is named by its start only.
        EXPECT_LT(ed.Output().size(), 200u);
    }
    ScriptedEditor ed;
    Host headless(ed);  // no opener
    BrowserCommand(headless, "http://home.example/");
    EXPECT_NE(ed.Output().find("无法用浏览器打开"), std::string::npos);
}
