#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QTimer>

#include "cadhost/Dxf.h"
#include "cadhost/qt/HostWindow.h"

using namespace cadhost;

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "cadhost_qt_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace

TEST(HostWindow, OpensADrawingAndAnswersInputFromTheCommandLineAndTheCanvas)
{
    App();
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
