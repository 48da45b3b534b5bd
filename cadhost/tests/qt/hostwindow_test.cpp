#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cadhost/Dxf.h"
#include "cadhost/qt/AppLoadDialog.h"
#include "cadhost/qt/HostWindow.h"
#include "cadhost/tests/qt/Deadline.h"
#include "platform/Prompts.h"
#include "platform/Registry.h"

using namespace cadhost;

namespace {

// Builds the application on the first call and returns the same one afterwards, since Qt allows
// one per process. argc and argv are static because QApplication keeps referring to them. Every
// test calls this before it creates a widget.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "cadhost_qt_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Takes the first QPlainTextEdit found beneath the window, so adding another one to the window
// could change which text is returned.
QString History(qt::HostWindow& w) { return w.findChild<QPlainTextEdit*>()->toPlainText(); }

// A scratch registry store for one test, named by VELTRIN_REGISTRY.
struct ScratchRegistry {
    // Construct this before the window starts, so that the variable already names the scratch file
    // when the registry is opened. Deleting an old file first makes the test begin without keys.
    ScratchRegistry()
    {
        path = ::testing::TempDir() + "cadhost_qt_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
        std::remove(path.c_str());
        setenv("VELTRIN_REGISTRY", path.c_str(), 1);
    }
    ~ScratchRegistry()
    {
        // The shared registry outlives the test. Closing it lets go of the scratch file before
        // that is deleted and keeps later tests from carrying on with it.
        CRegistry::Shared().Close();
        unsetenv("VELTRIN_REGISTRY");
        std::remove(path.c_str());
    }
    std::string path;
};

// Something a plug-in keeps for each drawing.
struct Record {
    int value = 0;
};

}  // namespace

TEST(HostWindow, OpensADrawingAndAnswersInputFromTheCommandLineAndTheCanvas)
{
    App();
    test::Deadline deadline;
    const std::string path = ::testing::TempDir() + "cadhost_window_test.dxf";
    Database db;
    Line l;
    l.Start = {0, 0, 0};
    l.End = {10, 0, 0};
    const ObjectId lineIdInFile = db.Append(l);
    std::string error;
    ASSERT_TRUE(WriteDxfFile(db, path, error)) << error;

    qt::HostWindow w;
    w.resize(800, 600);
    w.show();
    EXPECT_FALSE(w.OpenDrawing(QStringLiteral("/nonexistent-dir/x.dxf")));
    ASSERT_TRUE(w.OpenDrawing(QString::fromStdString(path)));
    Database& drawing = w.TheHost().Docs().Active()->Db();
    ASSERT_EQ(drawing.EntityCount(), 1u);
    (void)lineIdInFile;

    Point3d got;
    InputStatus pointStatus = InputStatus::Cancel, entStatus = InputStatus::Cancel;
    ObjectId picked = kNullId;
    ASSERT_TRUE(w.TheHost().Commands().Add("T", "_ask", "ask", kCmdModal, [&] {
        Editor& ed = w.TheHost().Ed();
        pointStatus = ed.GetPoint(nullptr, "point: ", got);
        Point3d pick;
        entStatus = ed.EntSel("entity: ", picked, pick);
    }));
    // Typed point, then a click on the line.
    QTimer::singleShot(0, &w, [&] {
        w.Execute(QStringLiteral("3,4"));
        QTimer::singleShot(0, &w, [&] {
            qt::Canvas* c = w.DrawingCanvas();
            w.Ed().CanvasClick(c->ToWorld(c->ToPixel({5, 0, 0}) + QPointF(1, 1)), false, c->PixelSize());
        });
    });
    w.Execute(QStringLiteral("ask"));
    EXPECT_EQ(pointStatus, InputStatus::Normal);
    EXPECT_EQ(got, (Point3d{3, 4, 0}));
    EXPECT_EQ(entStatus, InputStatus::Normal);
    EXPECT_EQ(picked, drawing.ModelSpace()[0]);

    // A transparent command runs inside a question without ending it.
    int shown = 0;
    w.TheHost().Commands().Add("T", "_palette", "pal", kCmdTransparent, [&] { ++shown; });
    QTimer::singleShot(0, &w, [&] {
        w.Execute(QStringLiteral("'pal"));
        w.RunMacro(QStringLiteral("pal "));
        w.Execute(QStringLiteral("1,2"));
        QTimer::singleShot(0, &w, [&] { w.Ed().Escape(); });
    });
    w.Execute(QStringLiteral("ask"));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(got, (Point3d{1, 2, 0}));

    // Escape cancels a question; an unknown command is reported.
    QTimer::singleShot(0, &w, [&] {
        w.Ed().Escape();
        QTimer::singleShot(0, &w, [&] { w.Ed().Escape(); });
    });
    w.Execute(QStringLiteral("ask"));
    EXPECT_EQ(pointStatus, InputStatus::Cancel);
    EXPECT_EQ(entStatus, InputStatus::Cancel);
    w.Execute(QStringLiteral("nosuchcommand"));
    EXPECT_TRUE(History(w).contains(QStringLiteral("未知命令“nosuchcommand”。")));
    // A name of 3 MB is shown by its start only, at once.
    const int before = History(w).size();
    w.Execute(QString(3 << 20, QLatin1Char('x')));
    EXPECT_TRUE(History(w).contains(QStringLiteral("未知命令“xxx")));
    EXPECT_LT(History(w).size() - before, 300);

    // A plug-in's popup shows on the menu bar once placed there.
    PopupMenu* p = w.TheHost().Menus().AddPopup("插件");
    p->AddItem(0, "&Ask", "ask ");
    w.TheHost().Menus().InsertInMenuBar(p, w.TheHost().Menus().Count());
    bool found = false;
    for (QAction* a : w.menuBar()->actions())
        found = found || a->text() == QStringLiteral("插件");
    EXPECT_TRUE(found);
    EXPECT_EQ(w.MainWindow(), static_cast<QMainWindow*>(&w));
    std::remove(path.c_str());
}

TEST(HostWindow, StartRegistersTheHostsProductKeyWhenItIsMissing)
{
    App();
    ScratchRegistry scratch;
    {
        // Confirms in a scope of its own that the key is missing, so this registry object is gone
        // before the window opens the same file.
        CRegistry before;
        ASSERT_TRUE(before.Open(scratch.path));
        EXPECT_EQ(before.OpenKey(HKEY_CURRENT_USER, HostProductKey()), RegStatus::Missing);
    }
    qt::HostWindow w;
    w.Start("", {});
    EXPECT_EQ(w.TheHost().Docs().Count(), 1);
    // A separate registry object reads the file itself, which shows that the key was stored and
    // not just held by the window.
    CRegistry after;
    ASSERT_TRUE(after.Open(scratch.path));
    EXPECT_EQ(after.OpenKey(HKEY_CURRENT_USER, HostProductKey()), RegStatus::Success);
}

TEST(HostWindow, BrowserCommandHandsTheAddressToTheOpener)
{
    App();
    qt::HostWindow w;
    w.NewDrawing();
    std::vector<std::string> opened;
    w.TheHost().SetUrlOpener([&](const std::string& url) {
        opened.push_back(url.substr(0, 100));
        return true;
    });
    w.RunMacro(QStringLiteral("_browser http://home.example/ "));
    w.Execute(QStringLiteral("browser https://home.example/a?b=1"));
    w.Execute(QStringLiteral("_browser file:///etc/passwd"));
    w.Execute(QStringLiteral("_browser"));
    // An address of 3 MB is refused at once, and shown by its start only.
    const int before = History(w).size();
    w.Execute(QStringLiteral("_browser http://home.example/") + QString(3 << 20, QLatin1Char('a')));
    EXPECT_TRUE(History(w).contains(QStringLiteral("不是有效的网址：http://home.example/aaa")));
    EXPECT_LT(History(w).size() - before, 200);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://home.example/", "https://home.example/a?b=1"}));
    EXPECT_FALSE(History(w).contains(QStringLiteral("未知命令")));
    EXPECT_TRUE(History(w).contains(QStringLiteral("不是有效的网址：file:///etc/passwd")));
}

// The desktop's own opener, xdg-open, hands the address to the browser it finds; here the
// BROWSER variable names a script that writes down what it was given.
TEST(HostWindow, BrowserCommandOpensTheAddressWithXdgOpen)
{
    App();
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "cadhost_browser";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path script = dir / "browser.sh", got = dir / "opened.txt";
    // The script writes to tmp.txt and then renames it, so the loop below cannot find opened.txt
    // half written. The temporary stream closes at the end of this statement, before the script is
    // run.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << (dir / "tmp.txt").string()
                          << "\" && mv \"" << (dir / "tmp.txt").string() << "\" \"" << got.string()
                          << "\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // Keeps the old values for later tests. With a desktop named, xdg-open may use that desktop's
    // own tool and pass over BROWSER.
    const QByteArray display = qgetenv("DISPLAY"), desktop = qgetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DISPLAY");
    qunsetenv("XDG_CURRENT_DESKTOP");
    qputenv("BROWSER", QByteArray::fromStdString(script.string()));

    qt::HostWindow w;
    w.NewDrawing();
    w.Execute(QStringLiteral("_browser http://home.example/page?x=1&y=2"));
    // The script runs in another process, so the result is polled for: 200 waits of 50 ms give it
    // up to 10 seconds, and the loop stops as soon as the file exists.
    for (int i = 0; i < 200 && !std::filesystem::exists(got); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string text;
    std::getline(std::ifstream(got), text);
    // The "&" and "?" must arrive unchanged in a single argument; a shell splitting the command at
    // "&" would cut off "y=2".
    EXPECT_EQ(text, "http://home.example/page?x=1&y=2");

    // The environment belongs to the whole process. The check above is an EXPECT, so this
    // restoring is reached even when it fails.
    qunsetenv("BROWSER");
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    if (!desktop.isEmpty())
        qputenv("XDG_CURRENT_DESKTOP", desktop);
    std::filesystem::remove_all(dir);
}

TEST(HostWindow, ApLoadsAndUnloadsPluginsAndADroppedPluginFileIsLoaded)
{
    App();
    CScriptedPrompts prompts;
    SetPrompts(&prompts);
    qt::HostWindow w;
    w.NewDrawing();
    w.Execute(QStringLiteral("ap"));
    qt::AppLoadDialog* dlg = w.AppLoad();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("加载/卸载应用程序"));

    prompts.QueueOpenFile(std::string(CADHOST_TEST_PLUGIN));
    dlg->LoadButton()->click();
    ASSERT_EQ(dlg->List()->count(), 1);
    EXPECT_NE(w.TheHost().Commands().Find("hi"), nullptr);
    prompts.QueueOpenFile(std::nullopt);  // cancelled: nothing happens
    dlg->LoadButton()->click();
    EXPECT_EQ(dlg->List()->count(), 1);
    // The dialog starts in the host's own folder, where the plug-in is staged, then where
    // the last plug-in was chosen, whatever other dialogs chose meanwhile.
    prompts.QueueOpenFile("/tmp/other-drawing.dxf");
    std::string ignored;
    Prompts().OpenFileDialog(FileDialogOptions{}, ignored);
    prompts.QueueOpenFile(std::nullopt);
    dlg->LoadButton()->click();
    std::vector<std::string> startedIn;
    for (const CScriptedPrompts::Shown& shown : prompts.ShownPrompts())
        if (shown.kind == CScriptedPrompts::Kind::OpenFile && !shown.file.title.empty())
            startedIn.push_back(shown.file.initialDir);
    const std::string pluginDir = std::filesystem::path(CADHOST_TEST_PLUGIN).parent_path().string();
    EXPECT_EQ(startedIn, (std::vector<std::string>{QCoreApplication::applicationDirPath().toStdString(),
                                                   pluginDir, pluginDir}));

    dlg->List()->setCurrentRow(0);
    dlg->UnloadButton()->click();
    EXPECT_EQ(dlg->List()->count(), 0);
    EXPECT_EQ(w.TheHost().Commands().Find("hi"), nullptr);
    dlg->accept();

    // Dragging the file onto the window loads it; other files are not taken.
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/slope.txt"))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &refused);
    EXPECT_FALSE(refused.isAccepted());
    const std::string arx = ::testing::TempDir() + "cadhost_dropped.ARX";
    std::filesystem::copy_file(CADHOST_TEST_PLUGIN, arx,
                               std::filesystem::copy_options::overwrite_existing);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(arx))});
    // A file manager proposes a move (Shift held); the host takes a copy, so the source
    // keeps its file.
    const Qt::DropActions either = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(QPoint(10, 10), either, &mime, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(enter.proposedAction(), Qt::MoveAction);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(QPoint(12, 12), either, &mime, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&w, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(12, 12), either, &mime, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&w, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(std::filesystem::exists(arx));
    EXPECT_EQ(w.Plugins().Count(), 1u);
    EXPECT_EQ(w.TheHost().Commands().Run("hi"), CommandStatus::Ok);
    EXPECT_TRUE(History(w).contains(QStringLiteral("cadhost_dropped.ARX 已成功加载。")));
    w.Plugins().UnloadAll();
    std::filesystem::remove(arx);
    SetPrompts(nullptr);
}

// A file that is no plug-in, chosen in "ap", and a registered plug-in whose file is gone
// (the install folder was moved) are refused in the host's own language.
TEST(HostWindow, APluginThatCannotLoadIsReportedInChinese)
{
    App();
    ScratchRegistry scratch;
    CScriptedPrompts prompts;
    SetPrompts(&prompts);
    const std::string notPlugin = ::testing::TempDir() + "cadhost_not_a_plugin.arx";
    std::ofstream(notPlugin) << "0\nSECTION\n";
    const std::string gone = ::testing::TempDir() + "cadhost_moved/vtn1023x64.arx";
    {
        CRegKey app(CRegistry::Shared());
        ASSERT_EQ(app.Create(HKEY_CURRENT_USER, HostProductKey() + "\\Applications\\Veltrin"),
                  RegStatus::Success);
        app.SetDword("LOADCTRLS", 2);
        app.SetString("LOADER", gone);
    }
    qt::HostWindow w;
    w.Start(HostProductKey(), {});
    w.Execute(QStringLiteral("ap"));
    prompts.QueueOpenFile(notPlugin);
    w.AppLoad()->LoadButton()->click();
    w.AppLoad()->accept();
    const QString history = History(w);
    EXPECT_TRUE(history.contains(
        QString::fromStdString("无法加载 Veltrin（" + gone + "）：找不到文件或无法读取")))
        << history.toStdString();
    EXPECT_TRUE(history.contains(QString::fromStdString("无法加载 " + notPlugin +
                                                        "：不是可加载的应用程序文件，或缺少它所需的库")))
        << history.toStdString();
    // Nothing of the system loader's English reasons.
    for (const char* english : {"cannot", "ELF", "No such", "refused"})
        EXPECT_FALSE(history.contains(QLatin1String(english))) << english;
    EXPECT_EQ(w.Plugins().Count(), 0u);
    std::remove(notPlugin.c_str());
    SetPrompts(nullptr);
}

// A command asks for a point in a locked drawing, keeping what hangs on that drawing, while
// the user closes the drawing (its tab) or the window.
TEST(HostWindow, ADrawingClosedDuringAnInputClosesAfterTheInputHasEnded)
{
    App();
    test::Deadline deadline;
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "window" : "tab");
        qt::HostWindow w;
        w.show();
        w.NewDrawing();
        Document* doc = w.TheHost().Docs().Active();
        DocDataManager<Record> records(w.TheHost().Docs());
        InputStatus status = InputStatus::Normal;
        w.TheHost().Commands().Add("T", "_lockask", "lockask", kCmdModal, [&] {
            DocManager& docs = w.TheHost().Docs();
            DocLock lock(docs, docs.Active(), LockMode::Write);
            Record& r = *records.Data(docs.Active());
            Point3d p;
            status = w.TheHost().Ed().GetPoint(nullptr, "point: ", p);
            r.value = 1;  // the record is still there
        });
        QTimer::singleShot(0, &w, [&] {
            if (window)
                w.close();
            else
                emit w.findChild<QTabBar*>()->tabCloseRequested(0);
            EXPECT_TRUE(w.TheHost().Docs().IsOpen(doc));
        });
        w.Execute(QStringLiteral("lockask"));
        EXPECT_EQ(status, InputStatus::Cancel);
        ASSERT_TRUE(w.TheHost().Docs().IsOpen(doc));
        EXPECT_EQ(records.Data(doc)->value, 1);
        QApplication::processEvents();
        EXPECT_EQ(w.TheHost().Docs().Count(), 0);
        EXPECT_EQ(w.isVisible(), !window);
    }
}

TEST(HostWindow, ADrawingLockedWithoutAQuestionIsNotClosed)
{
    App();
    qt::HostWindow w;
    w.NewDrawing();
    Document* doc = w.TheHost().Docs().Active();
    {
        // Even a Read lock blocks closing. No question is waiting that could be cancelled, so the
        // request is refused with a message.
        DocLock lock(w.TheHost().Docs(), doc, LockMode::Read);
        w.CloseDrawing(doc);
        EXPECT_TRUE(w.TheHost().Docs().IsOpen(doc));
        EXPECT_TRUE(History(w).contains(QStringLiteral("图形正在使用中，不能关闭。")));
    }
    // With the lock released, the same call closes the drawing at once, without any events being
    // processed.
    w.CloseDrawing(doc);
    EXPECT_EQ(w.TheHost().Docs().Count(), 0);
}

// A palette docked beside the drawing, or a smaller window, leaves the whole drawing in view.
TEST(HostWindow, TheVisiblePartOfTheDrawingStaysInViewWhenTheViewChangesSize)
{
    App();
    const std::string path = ::testing::TempDir() + "cadhost_resize_test.dxf";
    {
        Database db;
        Line l;
        l.Start = {0, 0, 0};
        l.End = {100, 50, 0};
        db.Append(l);
        std::string error;
        ASSERT_TRUE(WriteDxfFile(db, path, error)) << error;
    }
    qt::HostWindow w;
    w.resize(1000, 700);
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(w.OpenDrawing(QString::fromStdString(path)));
    qt::Canvas* c = w.DrawingCanvas();
    const auto inView = [c](const Point3d& p) {
        const QPointF px = c->ToPixel(p);
        return px.x() >= 0 && px.x() <= c->width() && px.y() >= 0 && px.y() <= c->height();
    };
    ASSERT_TRUE(inView({0, 0, 0}) && inView({100, 50, 0}));

    auto* dock = new QDockWidget(QStringLiteral("面板"), &w);
    auto* content = new QWidget(dock);
    content->setMinimumWidth(300);
    dock->setWidget(content);
    const int before = c->width();
    const double fitted = c->PixelSize();
    const int beforeHeight = c->height();
    w.addDockWidget(Qt::LeftDockWidgetArea, dock);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_LT(c->width(), before - 250);
    EXPECT_TRUE(inView({0, 0, 0}));
    EXPECT_TRUE(inView({100, 50, 0}));
    // The palette hidden and shown again and again: the view shows the area it showed at
    // first, not a smaller drawing each time.
    const auto keepsTheArea = [&] {
        const double expected =
            std::max(before * fitted / c->width(), beforeHeight * fitted / c->height());
        return std::abs(c->PixelSize() - expected) < 1e-9 * expected;
    };
    EXPECT_TRUE(keepsTheArea());
    for (int round = 0; round < 3; ++round) {
        dock->hide();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        ASSERT_EQ(c->width(), before);
        EXPECT_TRUE(keepsTheArea()) << round;
        dock->show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(keepsTheArea()) << round;
    }

    w.resize(700, 500);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(inView({0, 0, 0}));
    EXPECT_TRUE(inView({100, 50, 0}));
    std::remove(path.c_str());
}

namespace {

// Triggers the host's menu action with this text.
bool TriggerMenu(qt::HostWindow& w, const QString& text)
{
    for (QAction* menu : w.menuBar()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == text) {
                    a->trigger();
                    return true;
                }
    return false;
}

std::size_t EntitiesInFile(const std::string& path)
{
    Database db;
    return ReadDxfFile(path, db).Ok ? db.EntityCount() : 0;
}

// Writes a drawing of one line.
void WriteOneLineDrawing(const std::string& path)
{
    Database db;
    Line l;
    l.End = {10, 0, 0};
    db.Append(l);
    std::string error;
    ASSERT_TRUE(WriteDxfFile(db, path, error)) << error;
}

}  // namespace

// Work in a drawing (entities added or erased by a command) is asked about before the
// drawing or the host closes: 取消 keeps it open, 否 drops the work, 是 saves it (to a file
// chosen then when the drawing has none). A drawing just opened or saved is not asked about.
TEST(HostWindow, UnsavedWorkIsAskedAboutBeforeADrawingOrTheHostCloses)
{
    App();
    test::Deadline deadline;
    CScriptedPrompts prompts;
    SetPrompts(&prompts);
    const std::string path = ::testing::TempDir() + "cadhost_unsaved.dxf";
    const std::string saveAs = ::testing::TempDir() + "cadhost_unsaved_new.dxf";
    std::remove(saveAs.c_str());
    ASSERT_NO_FATAL_FAILURE(WriteOneLineDrawing(path));
    qt::HostWindow w;
    w.show();
    w.TheHost().Commands().Add("T", "_addline", "addline", kCmdModal, [&] {
        Line l;
        l.End = {0, 10, 0};
        w.TheHost().Docs().Active()->Db().Append(l);
    });
    w.TheHost().Commands().Add("T", "_eraselast", "eraselast", kCmdModal, [&] {
        Database& db = w.TheHost().Docs().Active()->Db();
        db.Erase(db.ModelSpace().back());
    });
    QTabBar* tabs = w.findChild<QTabBar*>();
    const std::string question = "是否保存对 cadhost_unsaved.dxf 的更改？";

    // Just opened: closes without a question.
    ASSERT_TRUE(w.OpenDrawing(QString::fromStdString(path)));
    EXPECT_FALSE(w.TheHost().Docs().Active()->IsModified());
    emit tabs->tabCloseRequested(0);
    EXPECT_EQ(w.TheHost().Docs().Count(), 0);
    EXPECT_TRUE(prompts.Messages().empty());

    for (const char* change : {"addline", "eraselast"}) {
        SCOPED_TRACE(change);
        prompts.Clear();
        ASSERT_TRUE(w.OpenDrawing(QString::fromStdString(path)));
        w.Execute(QString::fromLatin1(change));
        EXPECT_TRUE(w.TheHost().Docs().Active()->IsModified());
        prompts.QueueButton(IDCANCEL);
        emit tabs->tabCloseRequested(0);
        EXPECT_EQ(w.TheHost().Docs().Count(), 1);
        prompts.QueueButton(IDNO);
        emit tabs->tabCloseRequested(0);
        EXPECT_EQ(w.TheHost().Docs().Count(), 0);
        EXPECT_EQ(prompts.Messages(), (std::vector<std::string>{question, question}));
        EXPECT_EQ(prompts.ShownPrompts().at(0).type, MB_YESNOCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(EntitiesInFile(path), 1u);  // the work was dropped
    }

    // Saved: not modified any more.
    prompts.Clear();
    ASSERT_TRUE(w.OpenDrawing(QString::fromStdString(path)));
    w.Execute(QStringLiteral("addline"));
    ASSERT_TRUE(TriggerMenu(w, QStringLiteral("保存(&S)")));
    EXPECT_FALSE(w.TheHost().Docs().Active()->IsModified());
    EXPECT_EQ(EntitiesInFile(path), 2u);
    w.Execute(QStringLiteral("addline"));
    prompts.QueueButton(IDYES);
    TriggerMenu(w, QStringLiteral("关闭(&C)"));
    EXPECT_EQ(w.TheHost().Docs().Count(), 0);
    EXPECT_EQ(EntitiesInFile(path), 3u);
    EXPECT_EQ(prompts.Messages(), (std::vector<std::string>{question}));

    // Quitting: 取消 keeps the host and the drawing; 是 on a new drawing asks for its file.
    prompts.Clear();
    ASSERT_TRUE(TriggerMenu(w, QStringLiteral("新建(&N)")));
    const std::string newName = w.TheHost().Docs().Active()->Name();
    w.Execute(QStringLiteral("addline"));
    prompts.QueueButton(IDCANCEL);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.TheHost().Docs().Count(), 1);
    prompts.QueueButton(IDYES);
    prompts.QueueSaveFile(std::nullopt);  // Save As cancelled: nothing closes
    EXPECT_FALSE(w.close());
    EXPECT_EQ(w.TheHost().Docs().Count(), 1);
    prompts.QueueButton(IDYES);
    prompts.QueueSaveFile(saveAs);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(w.TheHost().Docs().Count(), 0);
    EXPECT_EQ(EntitiesInFile(saveAs), 1u);
    const std::string asked = "是否保存对 " + newName + " 的更改？";
    EXPECT_EQ(prompts.Messages(), (std::vector<std::string>{asked, asked, asked}));
    SetPrompts(nullptr);
    std::remove(path.c_str());
    std::remove(saveAs.c_str());
}

// "另存为" of a drawing read from a file starts in the drawing's own folder, so that 保存
// right away writes the drawing where it was, not into the folder the host was started in.
TEST(HostWindow, SaveAsStartsInTheFolderOfTheDrawing)
{
    App();
    CScriptedPrompts prompts;
    SetPrompts(&prompts);
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "cadhost_saveas";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "slope.dxf").string();
    ASSERT_NO_FATAL_FAILURE(WriteOneLineDrawing(path));
    qt::HostWindow w;
    ASSERT_TRUE(w.OpenDrawing(QString::fromStdString(path)));
    prompts.QueueSaveFile(std::nullopt);
    ASSERT_TRUE(TriggerMenu(w, QStringLiteral("另存为(&A)...")));
    std::vector<std::string> startedIn;
    for (const CScriptedPrompts::Shown& shown : prompts.ShownPrompts())
        if (shown.kind == CScriptedPrompts::Kind::SaveFile)
            startedIn.push_back(shown.file.initialDir + "/" + shown.file.initialName);
    EXPECT_EQ(startedIn, std::vector<std::string>{path});
    std::filesystem::remove_all(dir);
    SetPrompts(nullptr);
}

// A drawing whose lines lie in paper space is told so when it opens, by its name: they are not
// of a kind the host cannot draw.
TEST(HostWindow, OpeningSaysWhatIsNotShownAndInWhichDrawing)
{
    App();
    const std::string path = ::testing::TempDir() + "cadhost_layout.dxf";
    std::ofstream(path)
        << "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n9\n 21\n0\n"
           "  0\nLINE\n  8\n0\n 67\n1\n 10\n0\n 20\n0\n 11\n5\n 21\n5\n  0\nENDSEC\n  0\nEOF\n";
    qt::HostWindow w;
    ASSERT_TRUE(w.OpenDrawing(QString::fromStdString(path)));
    EXPECT_EQ(w.TheHost().Docs().Active()->Db().EntityCount(), 1u);
    EXPECT_TRUE(History(w).contains(QStringLiteral(
        "cadhost_layout.dxf：1 个实体不能显示（不支持的类型，或在图纸空间中），保存时原样保留")))
        << History(w).toStdString();
    std::remove(path.c_str());
}

// Opening a drawing that is open already shows it: two copies of one file would let the save
// of one overwrite the work in the other.
TEST(HostWindow, ADrawingOpenAlreadyIsShownNotOpenedTwice)
{
    App();
    CScriptedPrompts prompts;
    SetPrompts(&prompts);
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "cadhost_twice";
    std::filesystem::create_directories(dir / "sub");
    const std::string a = (dir / "A.dxf").string(), b = (dir / "B.dxf").string();
    for (const std::string& path : {a, b})
        ASSERT_NO_FATAL_FAILURE(WriteOneLineDrawing(path));
    qt::HostWindow w;
    ASSERT_TRUE(w.OpenDrawing(QString::fromStdString(a)));
    Document* first = w.TheHost().Docs().Active();
    ASSERT_TRUE(w.OpenDrawing(QString::fromStdString(b)));
    Document* second = w.TheHost().Docs().Active();
    first->Db().Append(Line{});  // work in A
    prompts.QueueOpenFile((dir / "sub" / ".." / "A.dxf").string());
    ASSERT_TRUE(TriggerMenu(w, QStringLiteral("打开(&O)...")));
    EXPECT_EQ(w.TheHost().Docs().Count(), 2);
    EXPECT_EQ(w.TheHost().Docs().Active(), first);
    EXPECT_TRUE(first->IsModified());
    EXPECT_EQ(first->Db().EntityCount(), 2u);
    EXPECT_TRUE(History(w).contains(QStringLiteral("图形 A.dxf 已经打开。")));
    EXPECT_EQ(w.findChild<QTabBar*>()->currentIndex(), 0);

    // Nor is another drawing saved over its file: a new drawing closed with 是 and saved as
    // A.dxf stays open with its work, and B's 另存为 onto A.dxf is refused too.
    const std::string refused = "图形 A.dxf 已经打开，不能覆盖它的文件，请另选文件名。";
    ASSERT_TRUE(TriggerMenu(w, QStringLiteral("新建(&N)")));
    Document* fresh = w.TheHost().Docs().Active();
    fresh->Db().Append(Line{});
    prompts.QueueButton(IDYES);
    prompts.QueueSaveFile((dir / "sub" / ".." / "A.dxf").string());
    prompts.QueueButton(IDYES);  // replace the file that exists
    w.CloseDrawing(fresh);
    EXPECT_EQ(prompts.Messages().back(), refused);
    ASSERT_TRUE(w.TheHost().Docs().IsOpen(fresh));
    EXPECT_TRUE(fresh->IsModified());
    EXPECT_TRUE(fresh->Path().empty());
    w.TheHost().Docs().Activate(second);
    prompts.QueueSaveFile(a);
    prompts.QueueButton(IDYES);
    ASSERT_TRUE(TriggerMenu(w, QStringLiteral("另存为(&A)...")));
    EXPECT_EQ(prompts.Messages().back(), refused);
    EXPECT_EQ(second->Path(), b);
    Database onDisk;
    ASSERT_TRUE(ReadDxfFile(a, onDisk).Ok);
    EXPECT_EQ(onDisk.EntityCount(), 1u);

    prompts.QueueButton(IDNO);
    prompts.QueueButton(IDNO);
    w.close();
    std::filesystem::remove_all(dir);
    SetPrompts(nullptr);
}

// A click picks what the user sees: a line on a layer that is off or frozen is not drawn, so a
// click on it, or beside the drawn line it lies on, does not take it.
TEST(HostWindow, AClickPicksOnlyWhatIsDrawn)
{
    App();
    test::Deadline deadline;
    const std::string path = ::testing::TempDir() + "cadhost_hidden_layers.dxf";
    Database db;
    for (const char* name : {"OLD", "FROZEN"}) {
        LayerRecord layer;
        layer.Name = name;
        layer.Off = std::string(name) == "OLD";
        layer.Frozen = !layer.Off;
        db.AddLayer(layer);
    }
    Line shown;
    shown.Start = {0, 0, 0};
    shown.End = {100, 0, 0};
    db.Append(shown);
    for (const char* name : {"OLD", "FROZEN"}) {
        Line hidden;
        hidden.Layer = name;
        hidden.Start = {0, 0.05, 0};
        hidden.End = {100, 0.05, 0};
        db.Append(hidden);  // drawn after the shown line, on top of it
        Line alone = hidden;
        alone.Start = {0, 40, 0};
        alone.End = {100, 40, 0};
        db.Append(alone);
    }
    std::string error;
    ASSERT_TRUE(WriteDxfFile(db, path, error)) << error;

    qt::HostWindow w;
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(w.OpenDrawing(QString::fromStdString(path)));
    Database& drawing = w.TheHost().Docs().Active()->Db();
    std::vector<std::pair<InputStatus, ObjectId>> picks;
    ASSERT_TRUE(w.TheHost().Commands().Add("T", "_pick", "pick", kCmdModal, [&] {
        ObjectId id = kNullId;
        Point3d at;
        const InputStatus s = w.TheHost().Ed().EntSel("entity: ", id, at);
        picks.emplace_back(s, id);
    }));
    for (const Point3d& at : {Point3d{50, 0.05, 0}, Point3d{50, 40, 0}}) {
        QTimer::singleShot(0, &w, [&w, at] {
            qt::Canvas* c = w.DrawingCanvas();
            const QPointF px = c->ToPixel(at);
            QMouseEvent press(QEvent::MouseButtonPress, px, c->mapToGlobal(px), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(c, &press);
        });
        w.Execute(QStringLiteral("pick"));
    }
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0].first, InputStatus::Normal);
    EXPECT_EQ(picks[0].second, drawing.ModelSpace()[0]);
    EXPECT_EQ(picks[1].first, InputStatus::Error);
    EXPECT_EQ(picks[1].second, kNullId);
    std::remove(path.c_str());
}

// The tab shows the drawing's file name as it is, a '&' included.
TEST(HostWindow, TheTabShowsTheFileNameAsItIs)
{
    App();
    const std::string path = ::testing::TempDir() + "R&D slope.dxf";
    std::string error;
    ASSERT_TRUE(WriteDxfFile(Database(), path, error)) << error;
    qt::HostWindow w;
    ASSERT_TRUE(w.OpenDrawing(QString::fromStdString(path)));
    QTabBar* tabs = w.findChild<QTabBar*>();
    ASSERT_EQ(tabs->count(), 1);
    // What the tab bar paints: its text with the shortcut marks taken out.
    QString shown = tabs->tabText(0);
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    EXPECT_EQ(shown, QStringLiteral("R&D slope.dxf"));
    std::remove(path.c_str());
}
