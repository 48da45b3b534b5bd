/*
 * Drives the whole program in the test process, sending commands by id to the main frame and
 * reading the results back from child windows, panes, the profile and saved files. The fixture
 * clears stored state, lets a test start the program, and shuts it down afterwards. Message boxes
 * and file dialogs go through a prompt recorder: a test queues the answer before the command that
 * asks, then inspects what was asked. The print setup dialog is a real modal one, so its handler
 * has to be armed before the command that opens it. The command line parser is tested alone,
 * without a running program.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QActionGroup>
#include <QDate>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPrinterInfo>
#include <QTimer>
#include <QRegularExpression>
#include <QRadioButton>
#include <QProcess>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QThreadPool>
#include <QUrl>

#include "TestApp.h"
#include "app/MainFrame.h"
#include "app/MorvastApp.h"
#include "app/InfoView.h"
#include "app/MorvastView.h"
#include "app/Resource.h"
#include "app/StartDoc.h"
#include "app/StartView.h"
#include "examples/ExampleModels.h"
#include "model/MorvastDoc.h"

namespace {

// Goes through the document's own save, so the file has the format that opening expects. The
// project name acts as a marker: tests read it back to tell a loaded project from an empty one. A
// failed save is recorded as a test failure, yet the path is still returned.
std::string SaveProject(const std::string& name)
{
    const std::string path = TempPath(name);
    CMorvastDoc doc;
    doc.m_Slide.m_Setting.PrjName = "测试工程";
    EXPECT_TRUE(doc.OnSaveDocument(path));
    return path;
}

// Each test gets a program that is not yet running. Tests call Start themselves because some must
// write files or pick arguments first.
class Shell : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Leftovers have to go before the program starts: tests rely on the default style 210 in
        // an unset profile and on exact prompt counts.
        TestApp();
        ResetRegistry();
        TestPrompts().Clear();
    }
    void TearDown() override
    {
        // Background jobs finish first, then the events they posted are delivered while the
        // windows still exist. Only after that may ExitInstance take the program down.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // The main window is null when the program was not started or its start failed.
        if (theApp.m_pMainWnd) {
            // Nothing is asked when the program ends in a test.
            for (CChildFrame* f : theApp.m_pMainWnd->Children())
                if (f->GetDocument())
                    f->GetDocument()->SetModifiedFlag(false);
        }
        theApp.ExitInstance();
    }
    bool Start(const QStringList& args = {}) { return theApp.InitInstance(args); }
    // Dereferences the main window unchecked, so it may only be called after Start has succeeded.
    // The tests guard this with ASSERT_TRUE(Start(...)).
    CMainFrame& Frame() { return *theApp.m_pMainWnd; }
    // Returns a copy of the list, in opening order with the start page at index 0. A stored result
    // does not follow later opens or closes, so tests call this again after a change.
    std::vector<CChildFrame*> Children() { return Frame().Children(); }
};

TEST(CommandLine, SwitchesAndTheFileName)
{
    struct Case {
        QStringList args;
        int command;
        std::string file;
    };
    // Switches begin with a slash or a dash and match in any letter case, as "-PT" and
    // "/Unregister" show. For "-PT a.vlt printer" the file is a.vlt and the printer name is
    // ignored as a file; for "b.vlt c.vlt" the first name wins.
    const Case cases[] = {
        {{}, CCommandLineInfo::FileNew, ""},
        {{"a.vlt"}, CCommandLineInfo::FileOpen, "a.vlt"},
        {{"/p", "a.vlt"}, CCommandLineInfo::FilePrint, "a.vlt"},
        {{"-PT", "a.vlt", "printer"}, CCommandLineInfo::FilePrintTo, "a.vlt"},
        {{"/dde"}, CCommandLineInfo::FileDDE, ""},
        {{"/Unregister"}, CCommandLineInfo::AppUnregister, ""},
        // An absolute path is a file, not a switch.
        {{"/home/user/project.vlt"}, CCommandLineInfo::FileOpen, "/home/user/project.vlt"},
        {{"b.vlt", "c.vlt"}, CCommandLineInfo::FileOpen, "b.vlt"},
    };
    for (const Case& c : cases) {
        CCommandLineInfo info;
        info.Parse(c.args);
        EXPECT_EQ(info.m_nShellCommand, c.command) << c.args.join(' ').toStdString();
        EXPECT_EQ(info.m_strFileName, c.file) << c.args.join(' ').toStdString();
    }
}

TEST_F(Shell, StartsWithTheStartPageThenTheCommandLineProject)
{
    const std::string path = SaveProject("start.vlt");
    // A print switch prints nothing: only the file name is used.
    ASSERT_TRUE(Start({"/p", QString::fromStdString(path)}));
    // Index 0 must be the start page and index 1 the project: the start page is opened first even
    // when a file is named.
    const auto kids = Children();
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_NE(dynamic_cast<CStartDoc*>(kids[0]->GetDocument()), nullptr);
    EXPECT_EQ(kids[0]->GetTitle(), "起始页");
    auto* doc = dynamic_cast<CMorvastDoc*>(kids[1]->GetDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_Slide.m_Setting.PrjName, "测试工程");
    EXPECT_EQ(kids[1]->GetTitle(), "start.vlt");
    // The project was opened last, so it is the active window and gives the main title. Activating
    // the start page below must change that title without opening or closing anything.
    EXPECT_EQ(Frame().GetActiveChild(), kids[1]);
    EXPECT_TRUE(TestPrompts().ShownPrompts().empty());
    EXPECT_EQ(Frame().windowTitle().toStdString(), "start.vlt - Veltrin2.2");
    Frame().ActivateChild(kids[0]);
    EXPECT_EQ(Frame().windowTitle().toStdString(), "起始页 - Veltrin2.2");
}

TEST_F(Shell, AFileThatCannotBeOpenedLeavesTheStartPage)
{
    // A missing file does not make start-up fail: Start still returns true. The prompt count of
    // exactly one also rules out a second report from the application on top of the document's.
    ASSERT_TRUE(Start({QString::fromStdString(TempPath("missing.vlt"))}));
    ASSERT_EQ(Children().size(), 1u);
    EXPECT_NE(dynamic_cast<CStartDoc*>(Children()[0]->GetDocument()), nullptr);
    EXPECT_EQ(TestPrompts().ShownPrompts().size(), 1u);  // reported by the document
}

TEST_F(Shell, OleFailureEndsStartUpWithItsMessage)
{
    // The failure is forced on a local application object, leaving theApp unstarted. The start
    // must stop before a main window is made and report through a single message.
    struct NoOle : CMorvastApp {
        bool InitOle() override { return false; }
    } app;
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    const auto shown = TestPrompts().Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "OLE 初始化失败。请确保 OLE 库是正确的版本。");
}

// Qt's own buttons and dialogs speak Chinese once the program has started.
TEST_F(Shell, QtsOwnButtonsAreInChinese)
{
    ASSERT_TRUE(Start());
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), "取消");
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text().toStdString(), "确定");
    QMessageBox question(QMessageBox::Question, QStringLiteral("Veltrin"), QStringLiteral("?"),
                         QMessageBox::Yes | QMessageBox::No);
    // The text is stripped of its mnemonic mark, and rfind with position 0 can match only at the
    // very start. A result of 0 therefore means "begins with 否", which still allows a trailing
    // shortcut letter.
    EXPECT_EQ(
        question.button(QMessageBox::No)->text().remove(QLatin1Char('&')).toStdString().rfind("否", 0),
        0u);
}

TEST_F(Shell, NewAlwaysMakesAProjectDocument)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frame().OnCommand(ID_FILE_NEW));
    EXPECT_TRUE(Frame().OnCommand(ID_FILE_NEW));
    const auto kids = Children();
    // Three windows after two commands: starting without a file opens the start page alone, not an
    // empty project as well.
    ASSERT_EQ(kids.size(), 3u);
    int starts = 0;
    // The comparison adds 1 for a start page and 0 for a project. The page takes no number from
    // the title counter, so the new projects are Veltrin1 and Veltrin2.
    for (CChildFrame* f : kids)
        starts += dynamic_cast<CStartDoc*>(f->GetDocument()) != nullptr;
    EXPECT_EQ(starts, 1);
    EXPECT_NE(dynamic_cast<CMorvastView*>(kids[2]->GetActiveView()), nullptr);
    EXPECT_EQ(kids[1]->GetTitle(), "Veltrin1");
    EXPECT_EQ(kids[2]->GetTitle(), "Veltrin2");
}

TEST_F(Shell, VisualStyleComesFromTheProfileAndIsRemembered)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(theApp.m_nVisualStyle, 210u);
    EXPECT_TRUE(Frame().OnCommand(ID_VIEW_APPLOOK_OFF_2007_BLACK));
    // The choice is in the profile as soon as the command returns, before the program ends. The
    // restart below then has to read 216 back instead of the default.
    EXPECT_EQ(theApp.GetInt("ApplicationLook", 0), 216);
    theApp.ExitInstance();

    ASSERT_TRUE(Start());
    EXPECT_EQ(theApp.m_nVisualStyle, 216u);
    // The mark is checked twice: in the state the frame computes for the command, and on the
    // action that the menus and buttons show.
    EXPECT_TRUE(Frame().QueryCommandState(ID_VIEW_APPLOOK_OFF_2007_BLACK).m_bChecked);
    EXPECT_FALSE(Frame().QueryCommandState(ID_VIEW_APPLOOK_OFF_2007_BLUE).m_bChecked);
    EXPECT_TRUE(Frame().CommandAction(ID_VIEW_APPLOOK_OFF_2007_BLACK)->isChecked());
    theApp.ExitInstance();

    // A stored value that names no style is not taken.
    theApp.SetRegistryKey("Veltrin");
    // Written while the program is down, so the next start is what reads 5000. It has to reject it
    // and fall back to 210.
    ASSERT_TRUE(theApp.WriteInt("ApplicationLook", 5000));
    ASSERT_TRUE(Start());
    EXPECT_EQ(theApp.m_nVisualStyle, 210u);
}

// The style menu marks the style in use, the default one included, and only that one.
TEST_F(Shell, StyleMenuMarksTheStyleInUse)
{
    ASSERT_TRUE(Start());
    // The menu has no id here and is found by its button's caption. It stays null when no button
    // carries that text, which the assertion below catches.
    QMenu* menu = nullptr;
    for (QToolButton* b : Frame().m_wndRibbonBar.findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("样式"))
            menu = b->menu();
    ASSERT_NE(menu, nullptr);
    // Joins the captions of all marked entries, so two marks at once would give "a|b" and fail the
    // comparison with a single caption.
    auto marked = [menu] {
        QStringList out;
        for (QAction* a : menu->actions())
            if (a->isChecked())
                out << a->text();
        return out.join('|').toStdString();
    };
    // Triggers the entry as a click would. A caption that is not in the menu triggers nothing, and
    // the style check after the call then fails.
    auto choose = [menu](const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                a->trigger();
    };
    EXPECT_EQ(theApp.m_nVisualStyle, 210u);
    EXPECT_EQ(marked(), "默认样式(&D)");
    choose(QStringLiteral("银色样式(&S)"));
    EXPECT_EQ(theApp.m_nVisualStyle, 217u);
    EXPECT_EQ(marked(), "银色样式(&S)");
    choose(QStringLiteral("默认样式(&D)"));
    EXPECT_EQ(theApp.m_nVisualStyle, 210u);
    EXPECT_EQ(marked(), "默认样式(&D)");
    for (QAction* a : menu->actions())
        EXPECT_TRUE(a->actionGroup() && a->actionGroup()->isExclusive());  // radio marks
}

// The calculated example, opened in the program's default window, shows its drawing as the
// fit command leaves it, and the information pane shows its result lines whole.
TEST_F(Shell, CalculatedExampleOpensFittedWithItsResultLinesWhole)
{
    const std::filesystem::path built =
        QCoreApplication::applicationDirPath().toStdString() + "/../examples/layered_wet.vlt";
    ASSERT_TRUE(std::filesystem::exists(built)) << "written by the build: " << built;
    const std::string path = TempPath("layered_wet.vlt");
    // The test opens a copy, so nothing it does can alter the example that the build wrote.
    std::filesystem::copy_file(built, path, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(Start());
    ASSERT_NE(theApp.OpenDocumentFile(path), nullptr);
    // Lets pending layout and resize events arrive first; the view's size is compared with the
    // size stored in the conversion below.
    QCoreApplication::processEvents();
    auto* view = dynamic_cast<CMorvastView*>(Frame().GetActiveView());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetSlide()->m_nState, STATE_QUERY);
    // This has to be a copy. The fit command below changes the view's conversion in place, and a
    // reference would compare the fitted values with themselves.
    const CConvert opened = view->GetSlide()->m_Convert;
    EXPECT_EQ(opened.ScreenW, view->width());
    EXPECT_EQ(opened.ScreenH, view->height());
    EXPECT_TRUE(Frame().OnCommand(ID_VIEW_ZOOMALL));
    const CConvert& fitted = view->GetSlide()->m_Convert;
    // The scale may differ by one percent and the start position by five times the scale: with a
    // blc of 0.02, StartX may be off by 0.1.
    EXPECT_NEAR(opened.blc, fitted.blc, 0.01 * fitted.blc);
    EXPECT_NEAR(opened.StartX, fitted.StartX, 5 * fitted.blc);
    EXPECT_NEAR(opened.StartY, fitted.StartY, 5 * fitted.blc);

    CViewTree& tree = Frame().m_wndInfoView.m_wndTree;
    const QFontMetrics fm(tree.font());
    QTreeWidgetItem* root = tree.topLevelItem(0);
    ASSERT_NE(root, nullptr);
    int lines = 0;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* group = root->child(i);
        if (group->text(0) != QStringLiteral("计算结果") && group->text(0) != QStringLiteral("校核结果"))
            continue;
        for (int k = 0; k < group->childCount(); ++k) {
            QTreeWidgetItem* line = group->child(k);
            // Adds up where the text ends: the line's left edge, the icon, 6 pixels of spacing and
            // the text width. With a left edge of 40, a 16 pixel icon and 200 pixels of text this
            // gives 262, which must fit in the viewport.
            const int right = tree.visualItemRect(line).left() + tree.iconSize().width() + 6 +
                              fm.horizontalAdvance(line->text(0));
            EXPECT_LE(right, tree.viewport()->width()) << line->text(0).toStdString();
            ++lines;
        }
    }
    // Shows that the loop really measured something; without the count, a tree lacking both result
    // groups would pass.
    EXPECT_EQ(lines, 4);
}

TEST_F(Shell, PaneButtonsToggleTheirPaneOnEveryClick)
{
    ASSERT_TRUE(Start());
    for (auto [id, pane] : {std::pair<unsigned, QDockWidget*>{ID_WINDOW_OUTPUT, &Frame().m_wndOutput},
                            {ID_WINDOW_PANE, &Frame().m_wndInfoView}}) {
        ASSERT_TRUE(pane->isVisible());
        // The pane starts visible, so the first click hides it. Two full rounds show that a hidden
        // pane comes back and can be hidden again, and ending on visible matches the starting
        // state.
        for (bool expected : {false, true, false, true}) {
            EXPECT_TRUE(Frame().OnCommand(id));
            EXPECT_EQ(pane->isVisible(), expected) << id;
            const CCmdUI ui = Frame().QueryCommandState(id);
            EXPECT_TRUE(ui.m_bEnabled);
            // The buttons do not show the pane's state: they stay unmarked whether it is open or
            // closed.
            EXPECT_FALSE(ui.m_bChecked);
        }
    }
}

TEST_F(Shell, CommandsWithoutAHandlerAreDisabled)
{
    ASSERT_TRUE(Start());
    // The start page: no document commands, no editing.
    for (unsigned id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_EDIT_CUT, ID_EDIT_PASTE, ID_DATA_IN})
        EXPECT_FALSE(Frame().QueryCommandState(id).m_bEnabled) << id;
    for (unsigned id : {ID_FILE_NEW, ID_FILE_OPEN, ID_APP_ABOUT, ID_FILE_CLOSE, ID_WINDOW_MANAGER})
        EXPECT_TRUE(Frame().QueryCommandState(id).m_bEnabled) << id;
    // OnCommand returns false when nobody handles the command, in line with its disabled state.
    EXPECT_FALSE(Frame().OnCommand(ID_EDIT_CUT));
    Frame().OnCommand(ID_FILE_NEW);
    // The same command was disabled above; making a project the active window is enough to enable
    // it.
    EXPECT_TRUE(Frame().QueryCommandState(ID_FILE_SAVE).m_bEnabled);
    // Carries the computed states over to the actions. The action itself is checked only after
    // this call.
    Frame().UpdateCommandUI();
    EXPECT_TRUE(Frame().CommandAction(ID_FILE_SAVE)->isEnabled());
    // No action need exist for a command that nobody shows, so a null action counts as not
    // enabled.
    EXPECT_FALSE(Frame().CommandAction(ID_EDIT_CUT) && Frame().CommandAction(ID_EDIT_CUT)->isEnabled());
}

TEST_F(Shell, RibbonLayout)
{
    ASSERT_TRUE(Start());
    CRibbonBar& rb = Frame().m_wndRibbonBar;
    ASSERT_EQ(rb.CategoryCount(), 2);
    EXPECT_EQ(rb.CategoryCaption(0).toStdString(), "数据");
    EXPECT_EQ(rb.CategoryCaption(1).toStdString(), "查询");
    EXPECT_EQ(rb.PanelCaptions(0).join('|').toStdString(),
              "设置|数据导入|数据修改|数据检查|计算|状态切换");
    EXPECT_EQ(rb.PanelCaptions(1).join('|').toStdString(), "状态切换|查询|导出");
    // Panels are addressed by category and then position, so (0, 2) is 数据修改, the third panel of
    // 数据. Comparing vectors checks the order of the buttons as well as their presence.
    const std::vector<unsigned> edit = {ID_DATA_SOILINFO, ID_DATA_GROUND,  ID_DATA_SOIL,
                                        ID_DATA_WATER,    ID_DATA_PNTLOAD, ID_DATA_DISTLOAD,
                                        ID_DATA_ANCHOR,   ID_DATA_SURFACE};
    EXPECT_EQ(rb.PanelCommands(0, 2), edit);
    EXPECT_EQ(rb.PanelCommands(0, 0),
              (std::vector<unsigned>{ID_WINDOW_PANE, ID_WINDOW_OUTPUT, ID_SET_PROJ}));
    EXPECT_EQ(rb.PanelCommands(1, 1),
              (std::vector<unsigned>{ID_QUERY_LIST, ID_QUERY_POINT, ID_QUERY_SURFACE}));
    EXPECT_EQ(rb.PanelCommands(1, 2), (std::vector<unsigned>{ID_QUERY_DRAWOUT, ID_QUERY_DATAOUT}));
    // Captions and prompts of the commands.
    EXPECT_EQ(Frame().CommandAction(ID_QUERY_STATUS)->text().toStdString(), "计算/查询");
    EXPECT_EQ(Frame().CommandAction(ID_QUERY_DATAOUT)->statusTip().toStdString(),
              "导出计算书到EXCEL表格");
    EXPECT_EQ(Frame().CommandAction(ID_VIEW_ZOOMPAN)->statusTip().toStdString(), "图形移动");
    EXPECT_EQ(Frame().CommandAction(ID_VIEW_APPLOOK_OFF_2007_AQUA)->text().toStdString(),
              "水绿色样式(&A)");
}

TEST_F(Shell, StatusBarReservesTheCoordinatePaneAndShowsToday)
{
    ASSERT_TRUE(Start());
    CRibbonStatusBar& sb = Frame().m_wndStatusBar;
    const QString coord = sb.PaneText(0);
    // The length counts characters, not bytes, so 坐标 takes two of the 65.
    EXPECT_EQ(coord.size(), 65);
    EXPECT_TRUE(coord.startsWith(QStringLiteral("坐标")));
    EXPECT_TRUE(coord.endsWith(QLatin1Char('.')));
    // Panes can be reached by command id or by position, and both must lead to the same element.
    EXPECT_EQ(sb.FindElement(ID_STATUSBAR_PANE1), sb.GetElement(0));
    const QDate d = QDate::currentDate();
    // Month and day are padded to two digits: the fifth of March reads 03月05日.
    const QString expected = QString::asprintf("%04d年%02d月%02d日", d.year(), d.month(), d.day());
    EXPECT_EQ(sb.FindElement(ID_STATUSBAR_PANE2)->text(), expected);
    sb.SetPaneText(0, QStringLiteral("X=1.000,Y=2.000"));
    EXPECT_EQ(sb.PaneText(0).toStdString(), "X=1.000,Y=2.000");
}

TEST_F(Shell, RecentFilesAreKeptNewestFirstInTheProfile)
{
    ASSERT_TRUE(Start());
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i)
        paths.push_back(SaveProject("mru" + std::to_string(i) + ".vlt"));
    for (const std::string& p : paths)
        ASSERT_NE(theApp.OpenDocumentFile(p), nullptr);
    // Activating an open file must not move it to the front: the list checked below still begins
    // with file 7.
    ASSERT_NE(theApp.OpenDocumentFile(paths[3]), nullptr);  // already open: only activated
    // Reads the list again from the profile, so the checks below cover what was stored and not
    // just what was in memory.
    theApp.LoadStdProfileSettings(kMruCount);
    const auto& mru = theApp.RecentFiles();
    // Eight files were opened and six are kept: 7, 6, 5, 4, 3 and 2, with 0 and 1 pushed out.
    // Entries are stored as resolved paths, hence the canonical form in the comparisons.
    ASSERT_EQ(mru.size(), 6u);
    EXPECT_EQ(mru[0], std::filesystem::weakly_canonical(paths[7]).string());
    EXPECT_EQ(mru[5], std::filesystem::weakly_canonical(paths[2]).string());

    // A recent file that has gone is dropped from the list when chosen.
    const std::string gone = mru[1];
    // The window has to be closed before the file is removed; otherwise choosing the entry would
    // only activate the open document. The loop walks a copy of the list, so closing a window does
    // not disturb it.
    for (CChildFrame* f : Children())
        if (f->GetDocument()->GetPathName() == gone)
            f->close();
    std::filesystem::remove(gone);
    TestPrompts().Clear();
    // The ids count from the first entry, so adding 1 picks mru[1], the removed file. The command
    // counts as handled even though the file cannot be opened.
    EXPECT_TRUE(Frame().OnCommand(ID_FILE_MRU_FILE1 + 1));
    EXPECT_EQ(TestPrompts().ShownPrompts().size(), 1u);
    EXPECT_EQ(theApp.RecentFiles().size(), 5u);
    EXPECT_EQ(std::count(theApp.RecentFiles().begin(), theApp.RecentFiles().end(), gone), 0);
}

TEST_F(Shell, OpeningAnOpenFileActivatesItsWindow)
{
    const std::string path = SaveProject("twice.vlt");
    ASSERT_TRUE(Start());
    CChildFrame* first = theApp.OpenDocumentFile(path);
    ASSERT_NE(first, nullptr);
    // Makes another window active, so that the second open has something to switch away from. The
    // total of three is the start page, the file and this project.
    Frame().OnCommand(ID_FILE_NEW);
    EXPECT_EQ(theApp.OpenDocumentFile(path), first);
    EXPECT_EQ(Children().size(), 3u);
    EXPECT_EQ(Frame().GetActiveChild(), first);
}

TEST_F(Shell, DroppedFilesOpenAsProjectsWhateverTheirExtension)
{
    const std::string path = SaveProject("dropped.dat");
    ASSERT_TRUE(Start());
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    // The return value is the number of files opened. The project name checked below shows that
    // the .dat file was read as a project.
    EXPECT_EQ(Frame().OpenDroppedFiles(&mime), 1);
    ASSERT_EQ(Children().size(), 2u);
    auto* doc = dynamic_cast<CMorvastDoc*>(Children()[1]->GetDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_Slide.m_Setting.PrjName, "测试工程");
}

TEST_F(Shell, SavingANewProjectAsksForItsName)
{
    ASSERT_TRUE(Start());
    Frame().OnCommand(ID_FILE_NEW);
    CChildFrame* frame = Frame().GetActiveChild();
    auto* doc = dynamic_cast<CMorvastDoc*>(frame->GetDocument());
    doc->SetModifiedFlag();

    // An answer must be queued before the command, which asks while it runs. An empty answer
    // stands for a cancelled dialog, and the document has to stay modified.
    TestPrompts().QueueSaveFile(std::nullopt);  // cancelled: nothing saved
    Frame().OnCommand(ID_FILE_SAVE);
    EXPECT_TRUE(doc->IsModified());

    const std::string path = TempPath("saved.vlt");
    TestPrompts().QueueSaveFile(path);
    Frame().OnCommand(ID_FILE_SAVE);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(frame->GetTitle(), "saved.vlt");
    const auto shown = TestPrompts().ShownPrompts();
    // The prompts were not cleared in between: entry 0 is the cancelled dialog and entry 1 the
    // accepted one. Its suggested name is the window title plus the extension.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].file.initialName, "Veltrin1.vlt");
    EXPECT_EQ(shown[1].file.defaultExt, "vlt");

    // Saved again without a dialog.
    TestPrompts().Clear();
    doc->SetModifiedFlag();
    Frame().OnCommand(ID_FILE_SAVE);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(TestPrompts().ShownPrompts().empty());
}

TEST_F(Shell, SaveAsStartsBesideTheProjectAndANewProjectWhereTheLastFileWent)
{
    ASSERT_TRUE(Start());
    const std::string folder = TempPath("projects"), other = TempPath("elsewhere");
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(other);
    // Any content will do; the file only has to exist so that the replace question is asked.
    std::ofstream(folder + "/first.vlt") << "old";
    Frame().OnCommand(ID_FILE_NEW);
    CChildFrame* first = Frame().GetActiveChild();
    auto* doc = dynamic_cast<CMorvastDoc*>(first->GetDocument());
    doc->SetModifiedFlag();
    // Typed without its extension over an existing project: asked, and replaced on Yes.
    TestPrompts().Clear();
    TestPrompts().QueueSaveFile(folder + "/first");
    TestPrompts().QueueButton(IDYES);
    Frame().OnCommand(ID_FILE_SAVE);
    // The question names first.vlt although "first" was typed, so the extension is added before
    // the check for an existing file. Otherwise the old project would be overwritten unasked.
    EXPECT_EQ(TestPrompts().Messages(), (std::vector<std::string>{"first.vlt 已存在。\n要替换它吗？"}));
    EXPECT_EQ(doc->GetPathName(), folder + "/first.vlt");
    EXPECT_FALSE(doc->IsModified());

    // A new project starts where the last file went; it goes elsewhere.
    Frame().OnCommand(ID_FILE_NEW);
    CChildFrame* second = Frame().GetActiveChild();
    ASSERT_NE(second, first);
    second->GetDocument()->SetModifiedFlag();
    TestPrompts().Clear();
    TestPrompts().QueueSaveFile(other + "/second.vlt");
    Frame().OnCommand(ID_FILE_SAVE);
    auto shown = TestPrompts().ShownPrompts();
    ASSERT_EQ(shown.size(), 1u);
    // The dialog opened in the folder of the first project's save; the answer given here then
    // makes the other folder the last one used.
    EXPECT_EQ(shown[0].file.initialDir, folder);

    // Save As of the first project: in its own folder, not where the last file went.
    Frame().ActivateChild(first);
    ASSERT_EQ(Frame().GetActiveChild(), first);
    TestPrompts().Clear();
    // Cancelled on purpose: only the folder and name the dialog starts with matter here.
    TestPrompts().QueueSaveFile(std::nullopt);
    Frame().OnCommand(ID_FILE_SAVE_AS);
    shown = TestPrompts().ShownPrompts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].file.initialDir, folder);
    EXPECT_EQ(shown[0].file.initialName, "first.vlt");
}

TEST_F(Shell, ClosingAModifiedProjectAsks)
{
    ASSERT_TRUE(Start());
    Frame().OnCommand(ID_FILE_NEW);
    CChildFrame* frame = Frame().GetActiveChild();
    frame->GetDocument()->SetModifiedFlag();

    TestPrompts().QueueButton(IDCANCEL);
    // Cancel keeps the window, so CloseChild returns false and the next attempt asks again. No
    // closes it without saving.
    EXPECT_FALSE(Frame().CloseChild(frame));
    ASSERT_EQ(Children().size(), 2u);
    EXPECT_EQ(TestPrompts().Messages().back(), "是否保存对 Veltrin1 的更改?");

    TestPrompts().QueueButton(IDNO);
    EXPECT_TRUE(Frame().CloseChild(frame));
    // Lets the closed window leave the list before it is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(Children().size(), 1u);
}

TEST_F(Shell, ActivatingATabFillsOrEmptiesThePanes)
{
    ASSERT_TRUE(Start());
    Frame().OnCommand(ID_FILE_NEW);
    CChildFrame* project = Frame().GetActiveChild();
    auto* doc = dynamic_cast<CMorvastDoc*>(project->GetDocument());
    // Written straight into the document, bypassing the output pane. Switching away and back is
    // what makes the pane pick it up.
    doc->m_Slide.m_vecMessage = {">>一行"};
    CChildFrame* start = Children()[0];

    Frame().ActivateChild(start);
    EXPECT_EQ(Frame().m_wndInfoView.m_wndTree.topLevelItemCount(), 0);
    // A count of one here and after the switch back shows that the log is replaced on activation,
    // not added to.
    ASSERT_EQ(Frame().m_wndOutput.m_listLog.count(), 1);
    EXPECT_EQ(Frame().m_wndOutput.m_listLog.item(0)->text().toStdString(),
              ">>欢迎使用边坡计算软件Veltrin，请点击“新建”开始使用");

    Frame().ActivateChild(project);
    ASSERT_EQ(Frame().m_wndInfoView.m_wndTree.topLevelItemCount(), 1);
    EXPECT_EQ(Frame().m_wndInfoView.m_wndTree.topLevelItem(0)->text(0).toStdString(), "边坡信息");
    ASSERT_EQ(Frame().m_wndOutput.m_listLog.count(), 1);
    EXPECT_EQ(Frame().m_wndOutput.m_listLog.item(0)->text().toStdString(), ">>一行");
}

TEST_F(Shell, PreviewButtonTogglesThePreview)
{
    ASSERT_TRUE(Start());
    Frame().OnCommand(ID_FILE_NEW);
    CChildFrame* child = Frame().GetActiveChild();
    EXPECT_FALSE(Frame().QueryCommandState(ID_FILE_PRINT_PREVIEW).m_bChecked);
    EXPECT_TRUE(Frame().OnCommand(ID_FILE_PRINT_PREVIEW));
    EXPECT_TRUE(child->IsPreviewShown());
    EXPECT_TRUE(Frame().QueryCommandState(ID_FILE_PRINT_PREVIEW).m_bChecked);
    // The usual preview window: a toolbar with its zoom, page and print buttons.
    ASSERT_NE(child->PreviewWindow(), nullptr);
    QToolBar* toolbar = child->PreviewWindow()->findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_GE(toolbar->actions().size(), 10);
    EXPECT_TRUE(Frame().OnCommand(ID_FILE_PRINT_PREVIEW));
    EXPECT_FALSE(child->IsPreviewShown());
    EXPECT_FALSE(Frame().QueryCommandState(ID_FILE_PRINT_PREVIEW).m_bChecked);
}

// Runs `act` on the next modal dialog from inside its exec(); a dialog it leaves open is
// cancelled, so that a failing test cannot hang.
void OnNextDialog(std::function<void(QDialog*)> act)
{
    // Must be called before the command that opens the dialog, since exec() does not return until
    // the dialog closes. The dialog's own event loop keeps the timer ticking, and ticks without a
    // modal dialog are ignored.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The timer and the action are captured by value because this function has returned by the
    // time they are used.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // Stopped before the wait below, which runs events itself: another tick would otherwise
        // enter this handler again for the same dialog. The timer is deleted later because its own
        // signal is still being delivered.
        timer->stop();
        timer->deleteLater();
        if (!QTest::qWaitForWindowExposed(dlg, 2000))
            ADD_FAILURE() << "dialog not shown";
        act(dlg);
        if (dlg->isVisible())
            dlg->reject();
    });
    timer->start();
}

QRadioButton* RadioOf(QDialog* dlg, const QString& text)
{
    // The mnemonic mark is removed from a copy of the text, leaving the button unchanged. The rest
    // must match exactly, and null is returned when no button does.
    for (QRadioButton* b : dlg->findChildren<QRadioButton*>())
        if (b->text().remove('&') == text)
            return b;
    return nullptr;
}

// Landscape chosen in the print setup is what the setup shows next time and what the
// quick print and the preview print on, for the rest of the session.
TEST_F(Shell, PrintSetupHoldsForTheSession)
{
    ASSERT_TRUE(Start());
    Frame().OnCommand(ID_FILE_NEW);
    auto* view = dynamic_cast<CMorvastView*>(Frame().GetActiveView());
    ASSERT_NE(view, nullptr);
    examples::BuildHomogeneousSlope(*view->GetSlide());
    Frame().OnCommand(ID_VIEW_ZOOMALL);

    // A failed assertion inside the handler leaves only the handler, not the test. The flag is set
    // as its last step, so anything that went wrong there stops the test after the command.
    bool chosen = false;
    OnNextDialog([&](QDialog* dlg) {
        QRadioButton* landscape = RadioOf(dlg, QStringLiteral("横向"));
        ASSERT_NE(landscape, nullptr);
        ASSERT_FALSE(landscape->isChecked());
        // On the button's mark: its label is short and the button wider.
        QTest::mouseClick(landscape, Qt::LeftButton, {}, QPoint(6, landscape->height() / 2));
        ASSERT_TRUE(landscape->isChecked());
        auto* buttons = dlg->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        ASSERT_EQ(buttons->button(QDialogButtonBox::Ok)->text().remove('&').toStdString(), "确定");
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        chosen = true;
    });
    EXPECT_TRUE(Frame().OnCommand(ID_FILE_PRINT_SETUP));
    ASSERT_TRUE(chosen);

    bool shown = false;
    OnNextDialog([&](QDialog* dlg) {
        QRadioButton* landscape = RadioOf(dlg, QStringLiteral("横向"));
        ASSERT_NE(landscape, nullptr);
        EXPECT_TRUE(landscape->isChecked());
        shown = true;
        dlg->reject();
    });
    EXPECT_TRUE(Frame().OnCommand(ID_FILE_PRINT_SETUP));
    EXPECT_TRUE(shown);

    // Printed to a file (as the print dialog's file printer does): a landscape page.
    const std::string pdf = TempPath("setup_landscape.pdf");
    // A file left by an earlier run must not be mistaken for this run's output.
    std::filesystem::remove(pdf);
    // This is the application's own printer, held by reference, so the PDF settings made here
    // reach the quick print. Writing to a file also makes the test independent of installed
    // printers.
    QPrinter& printer = theApp.Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    EXPECT_TRUE(Frame().OnCommand(ID_FILE_PRINT_DIRECT));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
    ASSERT_TRUE(info.waitForFinished(30000)) << "pdfinfo (poppler-utils) is needed";
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // Captures width and height from a line such as "Page size: 841.89 x 595.276 pts (A4)". Here
    // 841.89 is greater than 595.276, so the page is landscape.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble()) << out.toStdString();

    // The preview shows the same page.
    EXPECT_TRUE(Frame().OnCommand(ID_FILE_PRINT_PREVIEW));
    CChildFrame* child = Frame().GetActiveChild();
    ASSERT_TRUE(child->IsPreviewShown());
    auto* preview = child->PreviewWindow()->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(Frame().OnCommand(ID_FILE_PRINT_PREVIEW));
}

// Every document tab carries a close button drawn as on the active tab, and each closes
// its own tab.
TEST_F(Shell, EveryDocumentTabHasACloseButton)
{
    ASSERT_TRUE(Start());
    Frame().OnCommand(ID_FILE_NEW);
    Frame().OnCommand(ID_FILE_NEW);
    QCoreApplication::processEvents();
    QTabBar* tabs = Frame().MdiArea()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    // The style decides on which side the close button sits, and tabButton returns null for the
    // other side.
    const auto side = static_cast<QTabBar::ButtonPosition>(
        tabs->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, tabs));
    auto button = [&](int i) { return tabs->tabButton(i, side); };
    ASSERT_NE(button(tabs->currentIndex()), nullptr);
    // The active tab's button serves as the reference picture; a button drawn differently on
    // another tab fails the image comparison.
    const QImage active = button(tabs->currentIndex())->grab().toImage();
    for (int i = 0; i < tabs->count(); ++i) {
        ASSERT_NE(button(i), nullptr) << i;
        EXPECT_TRUE(button(i)->isVisible()) << i;
        EXPECT_EQ(button(i)->grab().toImage(), active) << i;  // not dimmed
    }
    // The tab to be closed must not be the active one, or the click would not show that a button
    // closes its own tab.
    ASSERT_NE(tabs->currentIndex(), 0);
    QPointer<CChildFrame> first = Children()[0];
    QTest::mouseClick(button(0), Qt::LeftButton);
    // Deferred deletions are not reliably carried out by ordinary event processing outside an
    // event loop, so they are forced here. The guarded pointer then turns null, proving that the
    // first window itself was destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(Children().size(), 2u);
}

// A quick print with no printer installed says so instead of doing nothing.
TEST_F(Shell, QuickPrintWithoutAPrinterReportsIt)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed here";
    ASSERT_TRUE(Start());
    Frame().OnCommand(ID_FILE_NEW);
    // The command stays enabled without a printer, so the user can reach the message. OnCommand
    // returns true because the command was handled, even though nothing was printed.
    ASSERT_TRUE(Frame().QueryCommandState(ID_FILE_PRINT_DIRECT).m_bEnabled);
    EXPECT_TRUE(Frame().OnCommand(ID_FILE_PRINT_DIRECT));
    EXPECT_EQ(TestPrompts().Messages(), std::vector<std::string>{"未安装打印机，无法打印。"});
}

TEST_F(Shell, PopupMenusAreRegisteredByName)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(theApp.PopupMenuId("编辑"), static_cast<unsigned>(IDR_POPUP_EDIT));
    EXPECT_EQ(theApp.PopupMenuId("资源管理器"), static_cast<unsigned>(IDR_POPUP_EXPLORER));
    // The menu is made without a parent, so the test owns it and has to delete it.
    std::unique_ptr<QMenu> menu(theApp.CreatePopupMenu(IDR_POPUP_EDIT, nullptr));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    for (QAction* a : menu->actions())
        EXPECT_FALSE(a->isEnabled());  // nobody handles them
}

}  // namespace
