// The plug-in in the host's own window, driven as a user drives it: drawings in tabs, the
// palette's buttons, clicks at drawing points on the canvas, the command line.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "cadhost/Dxf.h"
#include "cadhost/qt/HostWindow.h"
#include "cadhost/tests/qt/Deadline.h"
#include "cadplugin/DataPage.h"
#include "cadplugin/PaletteSet.h"
#include "cadplugin/QuilletApp.h"
#include "cadplugin/ResultImport.h"
#include "cadplugin/tests/ui/UiFixtures.h"
#include "platform/Archive.h"

namespace quillet::test {
namespace {

// Two drawings, each with one line of its own, open in the host window with the plug-in
// loaded and its palette shown by "vtn".
class InHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.Services().Registry = &temp.store;
        app.Services().Prompt = &prompts;
        app.Services().Clipboard = &clipboard;
        app.SetHomePage("http://home.example/");
        SetPrompts(&prompts);
        window.resize(1100, 760);
        window.show();
        window.TheHost().SetRoamableRoot(temp.dir);
        ASSERT_TRUE(window.OpenDrawing(Write("A.dxf", lineA)));
        ASSERT_TRUE(window.OpenDrawing(Write("B.dxf", lineB)));
        docs = window.TheHost().Docs().Documents();
        ASSERT_EQ(docs.size(), 2u);
        ASSERT_EQ(app.On_kInitAppMsg(&window.TheHost()), 1);
        ClickTab(0);
        QLineEdit* commandLine = window.centralWidget()->findChild<QLineEdit*>();
        QTest::keyClicks(commandLine, QStringLiteral("vtn"));
        QTest::keyClick(commandLine, Qt::Key_Return);
        ASSERT_NE(app.Palette(), nullptr);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (app.Host())
            app.On_kUnloadAppMsg();
        SetPrompts(nullptr);
    }
    QString Write(const std::string& name, const std::vector<CPntStr>& pts)
    {
        cadhost::Database db;
        cadhost::LwPolyline pl;
        for (const CPntStr& p : pts)
            pl.Vertices.push_back({p.x, p.y, 0, 0, 0});
        db.Append(pl);
        const std::string path = temp.dir + "/" + name;
        std::string error;
        EXPECT_TRUE(cadhost::WriteDxfFile(db, path, error)) << error;
        return QString::fromStdString(path);
    }
    void ClickTab(int i)
    {
        QTabBar* tabs = window.centralWidget()->findChild<QTabBar*>();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
        QApplication::processEvents();
    }
    // A left click on the canvas at a drawing point.
    void ClickAt(const CPntStr& p)
    {
        cadhost::qt::Canvas* c = window.DrawingCanvas();
        QTest::mouseClick(c, Qt::LeftButton, {}, c->ToPixel({p.x, p.y, 0}).toPoint());
    }
    // Runs the steps one by one, each while a question waits for its answer (a step that
    // answers one waits for the next), from the event loop; then presses `button`.
    void WhileAsked(std::vector<std::function<void()>> steps, QPushButton* button)
    {
        QTimer driver;
        std::size_t next = 0;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (next < steps.size() && window.Ed().Asking())
                steps[next++]();
        });
        driver.start(1);
        button->click();
        driver.stop();
        EXPECT_EQ(next, steps.size());
    }
    CDataDlg* Page() { return app.Palette()->ChildDlg()->DataPage(); }
    void Select(int code) { Page()->Tree()->setCurrentItem(Page()->FindItem(code)); }
    QString CommandLine() { return window.centralWidget()->findChild<QPlainTextEdit*>()->toPlainText(); }
    static CPntStr Mid(const CPntStr& a, const CPntStr& b)
    {
        return CPntStr((a.x + b.x) / 2, (a.y + b.y) / 2);
    }

    const std::vector<CPntStr> lineA{{0, 30}, {20, 25}, {60, 10}};
    const std::vector<CPntStr> lineB{{100, 40}, {110, 38}, {125, 30}, {140, 20}};
    TempStore temp;
    CScriptedPrompts prompts;
    CMemoryClipboard clipboard;
    cadhost::qt::HostWindow window;
    CQuilletApp app;
    std::vector<cadhost::Document*> docs;
};

}  // namespace

// A pick started in A: a click in B (its tab chosen meanwhile) is not taken and is reported;
// the click back in A is, and A's data hold A's line; B's data stay empty.
TEST_F(InHost, APickBelongsToTheDrawingThatAskedForIt)
{
    cadhost::test::Deadline deadline;
    Select(ITEM_GROUND);
    bool askedInB = false;
    WhileAsked({[&] { ClickTab(1); },
                [&] {
                    ClickAt(Mid(lineB[1], lineB[2]));
                    askedInB = window.Ed().Asking();
                },
                [&] { ClickTab(0); }, [&] { ClickAt(Mid(lineA[0], lineA[1])); }},
               Page()->Button(IDC_PICK_ENTITY));
    EXPECT_TRUE(askedInB);
    EXPECT_TRUE(CommandLine().contains(
        QStringLiteral("点取未采用：正在等待图形 A.dxf 中的输入，请切换回该图形后点取。")))
        << CommandLine().toStdString();
    EXPECT_FALSE(window.Ed().Asking());
    const std::vector<CPntStr>& got = app.DocData(docs[0])->m_GroundData.PntList;
    ASSERT_EQ(got.size(), lineA.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i].x == lineA[i].x && got[i].y == lineA[i].y) << i;
    EXPECT_TRUE(app.DocData(docs[1])->m_GroundData.PntList.empty());
    EXPECT_TRUE(CommandLine().contains(QStringLiteral("共拾取到3个数据点")));
    EXPECT_FALSE(CommandLine().contains(QStringLiteral("共拾取到4个数据点")));

    // Points given one by one: the clicks in B are not taken either.
    Select(ITEM_WATER);
    WhileAsked({[&] { ClickTab(1); }, [&] { ClickAt(lineB[0]); }, [&] { ClickAt(lineB[3]); },
                [&] { ClickTab(0); }, [&] { ClickAt(CPntStr(5, 5)); }, [&] { ClickAt(CPntStr(55, 2)); },
                [&] { QTest::mouseClick(window.DrawingCanvas(), Qt::RightButton); }},
               Page()->Button(IDC_PICK_POINTS));
    const std::vector<CPntStr>& water = app.DocData(docs[0])->m_WaterData.PntList;
    ASSERT_EQ(water.size(), 2u);
    EXPECT_NEAR(water[0].x, 5, 0.5);
    EXPECT_NEAR(water[1].x, 55, 0.5);
    EXPECT_TRUE(app.DocData(docs[1])->m_WaterData.PntList.empty());
}

// "导出数据" says on the command line what it passed; a result drawing imported with
// "导入图形" is unsaved work that closing the drawing asks about.
TEST_F(InHost, TheExportSaysWhatItPassedAndAnImportedResultIsUnsavedWork)
{
    cadhost::test::Deadline deadline;
    Select(ITEM_GROUND);
    WhileAsked({[&] { ClickAt(Mid(lineA[1], lineA[2])); }}, Page()->Button(IDC_PICK_ENTITY));
    Page()->Button(IDC_EXPORT)->click();
    EXPECT_TRUE(CommandLine().contains(QStringLiteral(
        "命令:已导出数据：坡面线1条，地下水位线0条，滑面数据0项，岩土层0层，点荷载0个，线荷载0个，锚杆("
        "索)0根")))
        << CommandLine().toStdString();
    EXPECT_FALSE(docs[0]->IsModified());  // picking changes nothing in the drawing

    CArchiveWriter result;
    result.WriteInt32(3);
    for (const CPntStr& p : {CPntStr(5, 26), CPntStr(20, 15), CPntStr(45, 14)}) {
        result.WriteDouble(p.x);
        result.WriteDouble(p.y);
    }
    result.WriteInt32(0);
    result.WriteInt32(0);
    ASSERT_TRUE(
        clipboard.Set(clipboard.RegisterFormat(kDrawClipFormat), result.Data().data(), result.Size()));
    Page()->Button(IDC_IMPORT)->click();
    EXPECT_EQ(docs[0]->Db().EntityCount(), 2u);
    EXPECT_TRUE(docs[0]->IsModified());
    EXPECT_FALSE(docs[1]->IsModified());

    QTabBar* tabs = window.centralWidget()->findChild<QTabBar*>();
    prompts.QueueButton(IDCANCEL);
    emit tabs->tabCloseRequested(0);
    EXPECT_EQ(window.TheHost().Docs().Count(), 2);
    EXPECT_EQ(prompts.Messages().back(), "是否保存对 A.dxf 的更改？");
    prompts.QueueButton(IDYES);
    emit tabs->tabCloseRequested(0);
    EXPECT_EQ(window.TheHost().Docs().Count(), 1);
    cadhost::Database saved;
    ASSERT_TRUE(cadhost::ReadDxfFile(temp.dir + "/A.dxf", saved).Ok);
    EXPECT_EQ(saved.EntityCount(), 2u);
    EXPECT_TRUE(saved.Layers().Has("Veltrin"));
}

}  // namespace quillet::test
