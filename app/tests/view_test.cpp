// The drawing view: navigation, tools, states and commands, query and the calculation.
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "app/Dialogs.h"
#include "app/InfoView.h"
#include "app/MainFrame.h"
#include "app/MorvastApp.h"
#include "app/MorvastView.h"
#include "app/Resource.h"
#include "app/SearchDlg.h"
#include "app/ListCtrlEx.h"
#include "app/tests/dlgtest.h"
#include "examples/ExampleModels.h"
#include "model/ClipData.h"
#include "model/MorvastDoc.h"
#include "platform/Clipboard.h"
#include "platform/Prompts.h"
#include "platform/RecordingDC.h"
#include "platform/Text.h"
#include "platform/qt/QtDrawContext.h"

#include "TestApp.h"

namespace {

// The shared application, with a registry store of these tests unless one is set.
void EnsureViewApp()
{
    static std::string registry = TempPath("view_test_registry.db");
    setenv("VELTRIN_REGISTRY", registry.c_str(), 0);
    EnsureApp();
}

// Processes events until the view's worker has ended and a stop has finished (its end message
// handled); false after the time limit.
bool WaitForRunEnd(CMorvastView& view, int seconds = 120)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (view.Calc().IsRunning() || view.cursor().shape() == Qt::BusyCursor) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QCoreApplication::processEvents();
    return true;
}

// Scripted prompts for the frame tests, the program's own put back at the end.
struct FramePrompts {
    FramePrompts() : old(&Prompts()) { SetPrompts(&prompts); }
    ~FramePrompts() { SetPrompts(old); }
    CPrompts* old;
    CScriptedPrompts prompts;
};

// A view whose panes, status bar and window drawing are recorded.
class TestView : public CMorvastView
{
public:
    using CMorvastView::CMorvastView;
    // The counters stand in for the panes of a main frame, so a test can compare how often the
    // view asked for a refresh before and after a command.
    int treeRebuilds = 0;
    int outputRefreshes = 0;
    int outputShown = 0;
    std::string coordinates;
    CRecordingDC window;  // what was drawn straight onto the window

protected:
    // This and the next three overrides do not call the base class, so the fixture's tests need no
    // main frame.
    void RebuildInfoTree() override { ++treeRebuilds; }
    void RefreshOutputPane() override { ++outputRefreshes; }
    void ShowOutputPane() override { ++outputShown; }
    void SetCoordinateText(const std::string& text) override { coordinates = text; }
    void DrawOnWindow(const std::function<void(CDrawContext&)>& draw) override
    {
        // The drawing function runs twice, once into the recorder and once through the real path,
        // so it must give the same result when repeated.
        draw(window);
        CMorvastView::DrawOnWindow(draw);
    }
};

// Dialogs answered by the test: each answer edits the copies and says OK or cancel.
class ScriptedDialogs : public CViewDialogs
{
public:
    // The answer applies to all dialogs until the test changes it, and the opened counter includes
    // cancelled ones.
    int answer = IDOK;
    int opened = 0;
    // An empty callback means that the dialog is confirmed without an edit. Ground, water and
    // broken-line surface share the points callback, so a test that sets it must know which
    // command it sends.
    std::function<void(CSetting&)> setting;
    std::function<void(std::vector<CPntStr>&)> points;
    std::function<void(std::map<int, CAnchorInfo>&, double&)> anchors;
    std::function<void(int, CSurfaceData&)> search;
    std::function<void(int&, double&, double&)> dispSurf;
    std::function<void(bool&, bool&, bool&)> drawOut;

    int Setting(QWidget*, CSetting& s) override
    {
        return Run([&] {
            if (setting)
                setting(s);
        });
    }
    int SoilInfo(QWidget*, std::map<int, CSoilInfo>& m, bool, bool) override
    {
        // A confirmed soil dialog empties its copy, so a view that wrote back after a cancel would
        // visibly lose its layers.
        return Run([&] { m.clear(); });
    }
    int Ground(QWidget*, std::vector<CPntStr>& v) override
    {
        return Run([&] {
            if (points)
                points(v);
        });
    }
    int Soil(QWidget*, std::map<int, CSoilInfo>& m) override
    {
        return Run([&] { m.clear(); });
    }
    int Water(QWidget*, std::vector<CPntStr>& v) override
    {
        return Run([&] {
            if (points)
                points(v);
        });
    }
    int PntLoad(QWidget*, std::map<int, CPntLoadInfo>&) override
    {
        return Run([] {});
    }
    int DistLoad(QWidget*, std::map<int, CDistLoadInfo>&) override
    {
        return Run([] {});
    }
    int Anchor(QWidget*, std::map<int, CAnchorInfo>& m, double& f) override
    {
        return Run([&] {
            if (anchors)
                anchors(m, f);
        });
    }
    int PolySurface(QWidget*, std::vector<CPntStr>& v) override
    {
        return Run([&] {
            if (points)
                points(v);
        });
    }
    int Search(QWidget*, int mode, CSurfaceData& s) override
    {
        return Run([&] {
            if (search)
                search(mode, s);
        });
    }
    int DispSurf(QWidget*, int& r, double& lo, double& hi) override
    {
        return Run([&] {
            if (dispSurf)
                dispSurf(r, lo, hi);
        });
    }
    int DrawOut(QWidget*, bool& a, bool& b, bool& c) override
    {
        return Run([&] {
            if (drawOut)
                drawOut(a, b, c);
        });
    }

private:
    template <class F>
    int Run(F&& edit)
    {
        // The opening is counted before the answer is looked at, and the edit runs only for OK. A
        // cancelled dialog therefore hands back the copy as it received it.
        ++opened;
        if (answer == IDOK)
            edit();
        return answer;
    }
};

class ViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureViewApp();
        oldPrompts = &Prompts();
        oldClipboard = &AppClipboard();
        SetViewDialogs(&dialogs);
        SetPrompts(&prompts);
        SetAppClipboard(&clipboard);
        doc = std::make_unique<CMorvastDoc>();
        view = std::make_unique<TestView>(doc.get());
        view->resize(640, 480);
        view->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        view.reset();
        doc.reset();
        // What other tests of the program set up stays as it was.
        SetViewDialogs(nullptr);
        SetPrompts(oldPrompts);
        SetAppClipboard(oldClipboard);
    }
    CMySlide& slide() { return doc->m_Slide; }
    bool Enabled(unsigned id)
    {
        CCmdUI ui(id);
        EXPECT_TRUE(view->OnUpdateCmdUI(ui));
        return ui.m_bEnabled;
    }
    bool Checked(unsigned id)
    {
        CCmdUI ui(id);
        view->OnUpdateCmdUI(ui);
        return ui.m_bChecked;
    }
    std::string LastLog()
    {
        auto log = slide().CopyMessages();
        return log.empty() ? std::string() : log.back();
    }
    // Processes events until the worker has ended and a stop has finished (its end message
    // handled); false after the time limit.
    bool WaitForCalc(int seconds = 120) { return WaitForRunEnd(*view, seconds); }
    // Builds a model, checks it through the view and runs a calculation to its end.
    void CheckedModel(const std::function<void(CMySlide&)>& build)
    {
        build(slide());
        ASSERT_TRUE(view->OnCmdMsg(ID_SET_CHECK));
        ASSERT_EQ(slide().m_nState, STATE_CHECKED) << LastLog();
    }
    void Calculated(const std::function<void(CMySlide&)>& build)
    {
        CheckedModel(build);
        ASSERT_TRUE(Enabled(ID_ANALYSE_CALC));
        view->OnCmdMsg(ID_ANALYSE_CALC);
        ASSERT_TRUE(WaitForCalc());
        ASSERT_EQ(slide().m_ResultData.CalculateStatus, CALC_FINISHED);
    }

    CPrompts* oldPrompts = nullptr;
    CClipboard* oldClipboard = nullptr;
    ScriptedDialogs dialogs;
    CScriptedPrompts prompts;
    CMemoryClipboard clipboard;
    std::unique_ptr<CMorvastDoc> doc;
    std::unique_ptr<TestView> view;
};

// The scale blc is in world units per pixel, so a smaller value shows a larger picture. At 0.5 a
// drag of 60 pixels shifts the drawing by 30 world units.
CConvert Mapping(double blc, double sx, double sy, int w = 640, int h = 480)
{
    CConvert c;
    c.blc = blc;
    c.StartX = sx;
    c.StartY = sy;
    c.ScreenW = w;
    c.ScreenH = h;
    return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Navigation on the mapping

TEST(ViewNavigation, ZoomStepKeepsThePointUnderTheCursorAndStopsAtTheBounds)
{
    // The rows lie close to the bounds on purpose: 0.0013 * 0.75 = 0.000975 falls below the lower
    // bound and is cut to it, while 0.00134 * 0.75 = 0.001005 is still a free step. At the other
    // end 16 / 0.75 = 21.3 is cut to the upper bound.
    struct Case {
        double blc;
        bool in;
        double expectBlc;  // 0: not at a bound
    } cases[] = {
        {1.0, true, 0},
        {0.5, false, 0},
        {0.0013, true, kMinBlc},
        {0.001, true, kMinBlc},
        {16.0, false, kMaxBlc},
        {20.0, false, kMaxBlc},
        {0.00134, true, 0},
        // A fitted scale beyond a bound stays; it never jumps the other way.
        {30.0, false, 30.0},
        {0.0005, true, 0.0005},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.blc);
        CConvert c = Mapping(k.blc, 100.0, -50.0);
        // This is the world point under the cursor before the step. It is compared afterwards only
        // in the rows where a full step is made.
        const CPntStr before = ClientToWorld(c, 123, 321);
        if (k.in)
            ZoomInAt(c, 123, 321);
        else
            ZoomOutAt(c, 123, 321);
        // A step cut at a bound sets the scale alone and leaves the start point where it was, so
        // in these rows the cursor's point need not stay fixed.
        if (k.expectBlc > 0) {
            EXPECT_DOUBLE_EQ(c.blc, k.expectBlc);
            EXPECT_DOUBLE_EQ(c.StartX, 100.0);
            EXPECT_DOUBLE_EQ(c.StartY, -50.0);
        } else {
            // In and out use the same factor, so one step each way returns to the start: 1.0
            // becomes 0.75 and then 0.75 / 0.75 = 1.0.
            EXPECT_DOUBLE_EQ(c.blc, k.in ? k.blc * 0.75 : k.blc / 0.75);
            const CPntStr after = ClientToWorld(c, 123, 321);
            EXPECT_NEAR(after.x, before.x, 1e-9);
            EXPECT_NEAR(after.y, before.y, 1e-9);
        }
    }
}

TEST(ViewNavigation, PanMovesThePressedPointUnderTheRelease)
{
    CConvert c = Mapping(0.37, 12.0, 7.0);
    const CPntStr pressed = ClientToWorld(c, 50, 400);
    // The drag goes 260 pixels right and 380 up. At 0.37 per pixel StartX becomes 12 - 96.2 =
    // -84.2 and StartY 7 - 140.6 = -133.6, which brings the pressed world point under the release.
    PanBy(c, {50, 400}, {310, 20});
    const CPntStr released = ClientToWorld(c, 310, 20);
    EXPECT_NEAR(released.x, pressed.x, 1e-9);
    EXPECT_NEAR(released.y, pressed.y, 1e-9);
}

TEST(ViewNavigation, FitPutsTheExtentsInsideA20PixelMargin)
{
    // The wide row is limited by the window's width and the tall one by its height. In the last
    // row the two margins of 20 leave 41 - 40 = 1 pixel for the model, the smallest size that
    // still works without a guard.
    struct Case {
        CPntStr lb, rt;
        int w, h;
    } cases[] = {
        {{0, 0}, {100, 20}, 640, 480},   // wide model
        {{-5, 10}, {5, 300}, 640, 480},  // tall model
        {{1000, 2000}, {1060, 2030}, 41, 41},
    };
    for (const Case& k : cases) {
        CConvert c = Mapping(1.0, 0, 0, k.w, k.h);
        c.LBData = k.lb;
        c.RTData = k.rt;
        FitExtents(c);
        int x1, y1, x2, y2;
        c.WorldToScreen(k.lb, x1, y1);
        c.WorldToScreen(k.rt, x2, y2);
        // The checks allow 19 instead of 20 because whole screen pixels can differ by one from the
        // exact position. Screen y grows downwards, so the lower left corner is tested against the
        // bottom edge and the upper right one against the top.
        EXPECT_GE(x1, 19);
        EXPECT_LE(y1, k.h - 19);
        EXPECT_LE(x2, k.w - 19);
        EXPECT_GE(y2, 19);
    }
}

TEST(ViewNavigation, FitGuardsATinyWindowAndEmptyExtents)
{
    // A window of 30 by 10 is smaller than its two margins: 30 - 40 = -10. Without a guard the
    // scale would come out negative, and every later conversion would mirror the drawing.
    CConvert tiny = Mapping(1.0, 0, 0, 30, 10);
    tiny.LBData = CPntStr(0, 0);
    tiny.RTData = CPntStr(50, 50);
    FitExtents(tiny);
    EXPECT_TRUE(std::isfinite(tiny.blc));
    EXPECT_GT(tiny.blc, 0.0);

    CConvert point = Mapping(0.25, 0, 0);
    point.LBData = point.RTData = CPntStr(3, 4);
    FitExtents(point);
    // Extents of a single point give no size to divide by, so the old scale stays. The start still
    // moves and puts the point 20 pixels from the left edge: 3 - 20 * 0.25 = -2.
    EXPECT_DOUBLE_EQ(point.blc, 0.25);
    EXPECT_DOUBLE_EQ(point.StartX, 3 - 20 * 0.25);
}

// ---------------------------------------------------------------------------------------
// Tools and mouse

TEST_F(ViewTest, ToolButtonsToggleAndTheRightButtonReturnsToTheArrow)
{
    // The state runs on from row to row. Pressing the active tool again switches it off, pressing
    // another one changes over directly, and the right button ends whatever tool is on.
    struct Step {
        unsigned id;  // 0: right button
        int tool;
    } steps[] = {
        {ID_VIEW_ZOOMIN, TOOL_ZOOMIN},   {ID_VIEW_ZOOMIN, TOOL_SELECT},  {ID_VIEW_ZOOMIN, TOOL_ZOOMIN},
        {ID_VIEW_ZOOMOUT, TOOL_ZOOMOUT}, {ID_VIEW_ZOOMPAN, TOOL_PAN},    {0, TOOL_SELECT},
        {ID_VIEW_ZOOMPAN, TOOL_PAN},     {ID_VIEW_ZOOMPAN, TOOL_SELECT},
    };
    for (const Step& s : steps) {
        if (s.id)
            EXPECT_TRUE(view->OnCmdMsg(s.id));
        else
            QTest::mouseClick(view.get(), Qt::RightButton, {}, QPoint(10, 10));
        EXPECT_EQ(view->m_nTool, s.tool);
        // The three check marks are compared with the one tool number, so at most one button can
        // appear pressed.
        EXPECT_EQ(Checked(ID_VIEW_ZOOMIN), s.tool == TOOL_ZOOMIN);
        EXPECT_EQ(Checked(ID_VIEW_ZOOMOUT), s.tool == TOOL_ZOOMOUT);
        EXPECT_EQ(Checked(ID_VIEW_ZOOMPAN), s.tool == TOOL_PAN);
        EXPECT_TRUE(Enabled(ID_VIEW_ZOOMALL));
        // The arrow cursor must be there exactly when no tool is active; the comparison fails in
        // both directions.
        EXPECT_EQ(view->cursor().shape() == Qt::ArrowCursor, s.tool == TOOL_SELECT);
    }
}

TEST_F(ViewTest, ButtonsPanOnlyWithTheirTools)
{
    struct Case {
        int tool;
        Qt::MouseButton button;
        bool pans;
    } cases[] = {
        {TOOL_SELECT, Qt::MiddleButton, false}, {TOOL_ZOOMIN, Qt::MiddleButton, true},
        {TOOL_ZOOMOUT, Qt::MiddleButton, true}, {TOOL_PAN, Qt::MiddleButton, true},
        {TOOL_SELECT, Qt::LeftButton, false},   {TOOL_PAN, Qt::LeftButton, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tool);
        // Every case starts from the same mapping, since the case before it may have moved the
        // drawing.
        slide().m_Convert = Mapping(0.5, 10.0, 20.0);
        view->m_nTool = k.tool;
        QTest::mousePress(view.get(), k.button, {}, QPoint(100, 100));
        // The release lies 60 pixels to the right of the press and 20 above it.
        QTest::mouseRelease(view.get(), k.button, {}, QPoint(160, 80));
        const CConvert& c = slide().m_Convert;
        if (k.button == Qt::LeftButton && k.tool != TOOL_PAN) {
            EXPECT_DOUBLE_EQ(c.blc, 0.5);  // the arrow tool neither zooms nor pans
        }
        if (k.pans) {
            // At half a unit per pixel the start moves to 10 - 30 = -20 and 20 - 10 = 10.
            EXPECT_DOUBLE_EQ(c.StartX, 10.0 - 60 * 0.5);
            EXPECT_DOUBLE_EQ(c.StartY, 20.0 - 20 * 0.5);
        } else {
            EXPECT_DOUBLE_EQ(c.StartX, 10.0);
            EXPECT_DOUBLE_EQ(c.StartY, 20.0);
        }
        // The drag flag must be down after the release in every case, also where the press never
        // started a pan.
        EXPECT_EQ(view->m_bDragging, 0);
    }
}

// A keyboard request shows the edit popup, whose commands the view leaves disabled; the
// mouse opens no menu.
TEST_F(ViewTest, OnlyTheKeyboardOpensTheEditPopup)
{
    theApp.PreLoadState();
    // An open popup is a visible top-level widget of its own, so it is searched for in the
    // application and not among the view's children.
    auto popups = [] {
        std::vector<QMenu*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
                out.push_back(m);
        return out;
    };
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(20, 20), view->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(view.get(), &mouse);
    EXPECT_TRUE(popups().empty());

    QContextMenuEvent keys(QContextMenuEvent::Keyboard, QPoint(20, 20),
                           view->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(view.get(), &keys);  // returns at once: the popup is not modal
    const auto shown = popups();
    ASSERT_EQ(shown.size(), 1u);
    const auto actions = shown[0]->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->text().startsWith(QStringLiteral("剪切")));
    EXPECT_TRUE(actions[1]->text().startsWith(QStringLiteral("复制")));
    EXPECT_TRUE(actions[2]->text().startsWith(QStringLiteral("粘贴")));
    for (QAction* a : actions)
        EXPECT_FALSE(a->isEnabled());
    // The popup is closed by hand, as it would otherwise stay open into the next tests.
    shown[0]->close();
    QCoreApplication::processEvents();
}

TEST_F(ViewTest, LeftClickZoomsWithTheZoomTools)
{
    slide().m_Convert = Mapping(1.0, 0.0, 0.0);
    view->OnCmdMsg(ID_VIEW_ZOOMIN);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_DOUBLE_EQ(slide().m_Convert.blc, 0.75);
    view->OnCmdMsg(ID_VIEW_ZOOMOUT);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_DOUBLE_EQ(slide().m_Convert.blc, 1.0);
    // Both clicks hit the same pixel, so the second undoes the first. The start is compared with a
    // tolerance because 0.75 is multiplied in and divided out again.
    EXPECT_NEAR(slide().m_Convert.StartX, 0.0, 1e-9);
}

TEST_F(ViewTest, WheelZoomsAboutTheCursorOnlyInsideTheView)
{
    // The view's real size is used, as the test aims at points just outside its edges.
    slide().m_Convert = Mapping(1.0, 5.0, 5.0, view->width(), view->height());
    auto wheel = [&](QPointF pos, int delta, int sideways = 0) {
        QWheelEvent e(pos, view->mapToGlobal(pos), QPoint(), QPoint(sideways, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.get(), &e);
    };
    // The first point lies 5 pixels left of the view, the next one 3 pixels below it.
    wheel(QPointF(-5, 40), 120);
    wheel(QPointF(40, view->height() + 3), -120);
    wheel(QPointF(300, 200), 0, 120);  // sideways scrolling is no wheel turn
    EXPECT_DOUBLE_EQ(slide().m_Convert.blc, 1.0);
    // The two outside turns go in opposite directions, so the scale alone would be 1.0 again even
    // if both had counted. StartX would not, because they turn about different points: it would
    // end at -6.25.
    EXPECT_DOUBLE_EQ(slide().m_Convert.StartX, 5.0);

    // A drag is set as running by hand, since a wheel turn has to end it.
    view->m_bDragging = 1;
    wheel(QPointF(300, 200), 720);  // one step whatever the delta
    EXPECT_DOUBLE_EQ(slide().m_Convert.blc, 0.75);
    EXPECT_EQ(view->m_bDragging, 0);
    // A delta of -1 is far below one notch of 120 and still gives a full step: only the sign
    // decides.
    wheel(QPointF(300, 200), -1);
    EXPECT_DOUBLE_EQ(slide().m_Convert.blc, 1.0);
}

// A very long model fits at a scale beyond the zoom-out bound; zooming out from there
// leaves the drawing as it is instead of jumping in.
TEST_F(ViewTest, ZoomOutFromAFitBeyondTheBoundStaysPut)
{
    // The model is 50000 units wide and the view has 640 - 40 = 600 pixels for it, so the fit
    // needs about 83 units per pixel.
    slide().m_GroundData.PntList1 = {{0, 0}, {50000, 100}};
    view->OnCmdMsg(ID_VIEW_ZOOMALL);
    const CConvert fitted = slide().m_Convert;
    ASSERT_GT(fitted.blc, kMaxBlc);
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(300, 200), view->mapToGlobal(QPointF(300, 200)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.get(), &e);
    };
    wheel(-120);
    EXPECT_DOUBLE_EQ(slide().m_Convert.blc, fitted.blc);
    EXPECT_DOUBLE_EQ(slide().m_Convert.StartX, fitted.StartX);
    wheel(120);  // zooming in works as usual
    EXPECT_DOUBLE_EQ(slide().m_Convert.blc, fitted.blc * 0.75);
}

TEST_F(ViewTest, StatusBarShowsTrueWorldCoordinatesInSketchAndCheckedStates)
{
    // The model far from the world origin, so that the working shift is not zero.
    examples::BuildHomogeneousSlope(slide());
    // All the geometry must move by the same amount. If only the ground were shifted, the soil
    // layer and the centre range would no longer belong to it and the check could fail.
    const CPntStr shift(1234.0, 567.0);
    auto move = [&](CPntStr& p) { p = CPntStr(p.x + shift.x, p.y + shift.y); };
    for (CPntStr& p : slide().m_GroundData.PntList1)
        move(p);
    for (CPntStr& p : slide().m_SoilData.SoilMap.at(0).PntList1)
        move(p);
    for (CPntStr& p : slide().m_SurfaceData.ScanCentreRange1)
        move(p);
    view->OnCmdMsg(ID_VIEW_ZOOMALL);
    const CPntStr crest(40 + shift.x, 30 + shift.y);  // a raw ground vertex
    // The helper places the mouse on a point given in the mapping's current coordinates, but
    // compares the status bar with the crest in raw ones. That is why the two calls pass different
    // points and expect the same text.
    auto readAt = [&](const CPntStr& mapped) {
        int px, py;
        slide().m_Convert.WorldToScreen(mapped, px, py);
        QTest::mouseMove(view.get(), QPoint(px, py));
        double x = 0, y = 0;
        EXPECT_EQ(std::sscanf(view->coordinates.c_str(), "X=%lf,Y=%lf", &x, &y), 2) << view->coordinates;
        // The mouse stands on whole pixels, so the reading may be off by up to one pixel, which is
        // blc world units; the factor 1.01 covers rounding.
        EXPECT_NEAR(x, crest.x, slide().m_Convert.blc * 1.01);
        EXPECT_NEAR(y, crest.y, slide().m_Convert.blc * 1.01);
    };
    readAt(crest);
    ASSERT_TRUE(view->OnCmdMsg(ID_SET_CHECK));
    ASSERT_EQ(slide().m_nState, STATE_CHECKED);
    // The check moves the model near zero and keeps the shift as the origin. It must differ from
    // zero here, or the second reading would prove nothing.
    const CPntStr origin = slide().m_Convert.Origin;
    ASSERT_NE(origin.x, 0.0);
    readAt(CPntStr(crest.x - origin.x, crest.y - origin.y));  // working coordinates
}

// ---------------------------------------------------------------------------------------
// States and commands

TEST_F(ViewTest, UpdateRulesFollowStateAndStatus)
{
    // The order of this list fixes the meaning of the strings below. In a checked model
    // "00001110100" enables letters 5, 6, 7 and 9: back to sketch, check, calculate and the query
    // switch.
    const unsigned ids[] = {ID_SET_PROJ,     ID_DATA_IN,    ID_DATA_GROUND,  ID_DATA_SURFACE,
                            ID_SET_SKETCH,   ID_SET_CHECK,  ID_ANALYSE_CALC, ID_ANALYSE_STOP,
                            ID_QUERY_STATUS, ID_QUERY_LIST, ID_QUERY_POINT};
    struct Case {
        int state, status;
        const char* expect;  // one letter per id: 1 enabled, 0 disabled
    } cases[] = {
        {STATE_SKETCH, CALC_NOT_RUN, "11111100000"},  {STATE_SKETCH, CALC_FINISHED, "11111100000"},
        {STATE_CHECKED, CALC_NOT_RUN, "00001110100"}, {STATE_CHECKED, CALC_FINISHED, "00001110100"},
        {STATE_QUERY, CALC_FINISHED, "00000000111"},
    };
    for (const Case& k : cases) {
        // State and status are set directly, so the rules are tested apart from the commands that
        // normally lead there.
        slide().m_nState = k.state;
        slide().m_ResultData.CalculateStatus = k.status;
        std::string got;
        for (unsigned id : ids)
            got += Enabled(id) ? '1' : '0';
        EXPECT_EQ(got, k.expect) << k.state << " " << k.status;
    }
}

TEST_F(ViewTest, DisabledCommandDoesNothing)
{
    slide().m_nState = STATE_CHECKED;
    dialogs.points = [](std::vector<CPntStr>& v) { v = {{0, 0}, {1, 1}}; };
    // The command counts as handled although it is disabled, so it is not passed on to anybody
    // else; the dialog counter shows that nothing was done.
    EXPECT_TRUE(view->OnCmdMsg(ID_DATA_GROUND));
    EXPECT_EQ(dialogs.opened, 0);
    EXPECT_EQ(slide().m_nState, STATE_CHECKED);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ViewTest, GroundEditSetsDirectionAndRebuildsLoadsAndSurface)
{
    // The direction compares the ends of the line and needs at least three points. From 30 down to
    // 10 gives 1; a rise or equal heights give 0; a line of two points leaves the old value.
    struct Case {
        std::vector<CPntStr> ground;
        int direction;  // expected after the edit, starting from 7
    } cases[] = {
        {{{0, 30}, {60, 10}}, 7},
        {{{0, 30}, {20, 20}, {60, 10}}, 1},
        {{{0, 10}, {20, 20}, {60, 30}}, 0},
        {{{0, 10}, {20, 20}, {60, 10}}, 0},
    };
    for (const Case& k : cases) {
        examples::BuildLayeredWetSlope(slide());
        examples::SetEntryExit(slide(), 1.0, 1.0);
        // The start value 7 is one the edit never produces, so an untouched direction can be told
        // from a newly set one.
        slide().m_Setting.Direction = 7;
        // The derived lists are emptied beforehand. If they hold something afterwards, the ground
        // edit has rebuilt them, as they depend on the ground line.
        slide().m_PntLoadData.ArrowList1.clear();
        slide().m_DistLoadData.MidArrowList1.clear();
        slide().m_SurfaceData.CircleOutLeftSet1.clear();
        // The effective ground list belongs to the last check. A stale point is planted here to
        // see that the edit removes it.
        slide().m_GroundData.PntList = {{1, 1}};
        doc->SetModifiedFlag(false);
        const int trees = view->treeRebuilds;
        dialogs.points = [&](std::vector<CPntStr>& v) { v = k.ground; };
        view->OnCmdMsg(ID_DATA_GROUND);
        EXPECT_EQ(slide().m_Setting.Direction, k.direction);
        EXPECT_EQ(slide().m_GroundData.PntList1.size(), k.ground.size());
        EXPECT_TRUE(slide().m_GroundData.PntList.empty());
        EXPECT_FALSE(slide().m_PntLoadData.ArrowList1.empty());
        EXPECT_FALSE(slide().m_DistLoadData.MidArrowList1.empty());
        EXPECT_FALSE(slide().m_SurfaceData.CircleOutLeftSet1.empty());
        EXPECT_EQ(slide().m_nState, STATE_SKETCH);
        // The mapping keeps its own copy of the state, and both must change together, because the
        // drawing reads its coordinates by it.
        EXPECT_EQ(slide().m_Convert.status, STATE_SKETCH);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(view->treeRebuilds, trees + 1);
        EXPECT_TRUE(view->IsInvalid());
    }
}

TEST_F(ViewTest, CancelledDialogChangesNothing)
{
    examples::BuildLayeredWetSlope(slide());
    dialogs.answer = IDCANCEL;
    dialogs.points = [](std::vector<CPntStr>& v) { v.clear(); };
    for (unsigned id : {ID_SET_PROJ, ID_DATA_SOILINFO, ID_DATA_GROUND, ID_DATA_SOIL, ID_DATA_WATER,
                        ID_DATA_PNTLOAD, ID_DATA_DISTLOAD, ID_DATA_ANCHOR, ID_DATA_SURFACE})
        view->OnCmdMsg(id);
    // Nine commands, nine dialogs: every command did open its dialog, so the unchanged data below
    // come from the cancel and not from a command that was ignored.
    EXPECT_EQ(dialogs.opened, 9);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(slide().m_GroundData.PntList1.size(), 6u);
    EXPECT_EQ(slide().m_SoilData.SoilMap.size(), 2u);
    EXPECT_EQ(slide().m_WaterData.PntList1.size(), 4u);
    EXPECT_EQ(view->treeRebuilds, 0);
}

TEST_F(ViewTest, SettingsKeepTheUpliftFactorAndAnchorsLeaveNoEffectiveAnchors)
{
    examples::BuildLayeredWetSlope(slide());
    slide().m_Setting.UnliftFactor = 0.8;
    dialogs.setting = [](CSetting& s) {
        s.PrjName = "新项目";
        // The settings dialog changes the factor in its copy, but the view must not take it over:
        // the anchor dialog further down is the one that may set it.
        s.UnliftFactor = 5.0;
    };
    view->OnCmdMsg(ID_SET_PROJ);
    EXPECT_EQ(slide().m_Setting.PrjName, "新项目");
    EXPECT_DOUBLE_EQ(slide().m_Setting.UnliftFactor, 0.8);

    // The effective anchors are filled in so that their removal can be seen. An edit makes them
    // out of date until the next check.
    slide().m_AnchorData.AnchorMap = slide().m_AnchorData.AnchorMap1;
    dialogs.anchors = [](std::map<int, CAnchorInfo>& m, double& f) {
        // The new anchor leaves a gap in the numbers, 0 and 3, so the view must go by the map's
        // keys and not by a count.
        m[3] = m.at(0);
        m[3].anchor_id = 3;
        m[3].Data = 0;
        f = 0.6;
    };
    view->OnCmdMsg(ID_DATA_ANCHOR);
    EXPECT_EQ(slide().m_AnchorData.AnchorMap1.size(), 2u);
    EXPECT_TRUE(slide().m_AnchorData.AnchorMap.empty());
    EXPECT_DOUBLE_EQ(slide().m_Setting.UnliftFactor, 0.6);
    const CAnchorInfo& added = slide().m_AnchorData.AnchorMap1.at(3);
    EXPECT_NE(added.PntEnd.x, 0.0);  // its points were computed
}

TEST_F(ViewTest, SearchDialogWritesBackOnlyTheModesParameters)
{
    examples::BuildHomogeneousSlope(slide());
    slide().m_Setting.GetSurface = CSetting::GET_ENTRY_EXIT;
    slide().m_SurfaceData.CircleOutLeftPnt = {CPntStr(8, 10), CPntStr(18, 10)};
    slide().m_SurfaceData.CircleOutRightPnt = {CPntStr(42, 30), CPntStr(52, 30)};
    const int xNum = slide().m_SurfaceData.XNum;
    dialogs.search = [](int mode, CSurfaceData& s) {
        EXPECT_EQ(mode, CSetting::GET_ENTRY_EXIT);
        s.CircleOutLeftPnt[0] = CPntStr(6, 99);  // only the x is exchanged
        s.CircleOutLeftStep = 2.0;
        s.XNum = 77;  // another mode's field
        s.CircleOutLeft = 0;
    };
    view->OnCmdMsg(ID_DATA_SURFACE);
    const CSurfaceData& sd = slide().m_SurfaceData;
    EXPECT_DOUBLE_EQ(sd.CircleOutLeftPnt[0].x, 6.0);
    EXPECT_DOUBLE_EQ(sd.CircleOutLeftPnt[0].y, 10.0);
    EXPECT_DOUBLE_EQ(sd.CircleOutLeftStep, 2.0);
    EXPECT_EQ(sd.XNum, xNum);
    EXPECT_EQ(sd.CircleOutLeft, 1001);
    EXPECT_EQ(sd.CircleOutRight, 1001);
    EXPECT_FALSE(sd.CircleOutLeftSet1.empty());

    slide().m_Setting.GetSurface = CSetting::GET_CENTRE_RADIUS;
    dialogs.search = [](int, CSurfaceData& s) {
        s.CircleCentre1 = CPntStr(30, 50);
        s.CircleRadius = 33.0;
        s.Circledata = 1;  // as the dialog marks a changed circle
    };
    view->OnCmdMsg(ID_DATA_SURFACE);
    EXPECT_EQ(sd.Circledata, 1);
    EXPECT_DOUBLE_EQ(sd.CircleRadius, 33.0);
}

TEST_F(ViewTest, APastedArcConfirmedUnchangedInTheSearchDialogStaysAnArc)
{
    examples::BuildHomogeneousSlope(slide());
    slide().m_Setting.GetSurface = CSetting::GET_CENTRE_RADIUS;
    CSurfaceData& sd = slide().m_SurfaceData;
    // In this test 2 marks a circle that came in as an arc and 1 one entered by centre and radius.
    // A confirmation without typing must not turn the first into the second.
    sd.Circledata = 2;
    sd.CircleCentre1 = CPntStr(30, 50);
    sd.CircleRadius = 35.0;
    sd.ArcStart1 = CPntStr(10, 20);
    sd.ArcEnd1 = CPntStr(45, 30);
    const char* radius = nullptr;  // typed into the radius cell; null: nothing typed
    // The scripted answer opens the real search dialog on the copy. The second function acts on it
    // while the first is still inside the modal call. The radius is captured by reference, so the
    // later assignment reaches this same callback.
    dialogs.search = [&radius](int mode, CSurfaceData& s) {
        dlgtest::WhileModal<CSearchDlg>([&] { EXPECT_EQ(DoSearchDialog(nullptr, mode, s), IDOK); },
                                        [&](CSearchDlg& d) {
                                            if (radius) {
                                                CListCellEdit* ed = d.m_pList->EditSubItem(2, 1);
                                                ASSERT_NE(ed, nullptr);
                                                ed->selectAll();
                                                QTest::keyClicks(ed, radius);
                                                // Return ends the cell's editing and stores the
                                                // number before OK is pressed.
                                                QTest::keyClick(ed, Qt::Key_Return);
                                            }
                                            QTest::mouseClick(d.m_pOk, Qt::LeftButton);
                                        });
    };
    view->OnCmdMsg(ID_DATA_SURFACE);
    EXPECT_EQ(sd.Circledata, 2);
    EXPECT_DOUBLE_EQ(sd.CircleRadius, 35.0);

    radius = "36";
    view->OnCmdMsg(ID_DATA_SURFACE);
    EXPECT_EQ(sd.Circledata, 1);
    EXPECT_DOUBLE_EQ(sd.CircleRadius, 36.0);
}

TEST_F(ViewTest, CheckMovesToCheckedOrLogsTheErrorAndAlwaysResetsTheStatus)
{
    // An old finished status is set to show that even a failing check removes it; results of an
    // earlier model must not stay valid.
    slide().m_ResultData.CalculateStatus = CALC_FINISHED;
    view->OnCmdMsg(ID_SET_CHECK);      // an empty model fails the check
    EXPECT_EQ(view->treeRebuilds, 1);  // the tree follows every check
    EXPECT_EQ(slide().m_nState, STATE_SKETCH);
    EXPECT_EQ(slide().m_ResultData.CalculateStatus, CALC_NOT_RUN);
    // A search from the end with start position 0 can match only at the beginning, so this tests
    // the prefix of the line.
    EXPECT_EQ(LastLog().rfind(">>错误", 0), 0u) << LastLog();
    EXPECT_TRUE(doc->IsModified());

    examples::BuildHomogeneousSlope(slide());
    slide().m_ResultData.CalculateStatus = CALC_FINISHED;
    const int refreshes = view->outputRefreshes;
    view->OnCmdMsg(ID_SET_CHECK);
    EXPECT_EQ(view->treeRebuilds, 2);  // e.g. the effective anchors the check found
    EXPECT_EQ(slide().m_nState, STATE_CHECKED);
    EXPECT_EQ(slide().m_Convert.status, STATE_CHECKED);
    EXPECT_EQ(slide().m_ResultData.CalculateStatus, CALC_NOT_RUN);
    auto log = slide().CopyMessages();
    ASSERT_GE(log.size(), 2u);
    // A successful check writes two lines, first the result and then the new state, so the result
    // is the last but one.
    EXPECT_EQ(log[log.size() - 2], ">>检查结束，未发现错误");
    EXPECT_EQ(log.back(), ">>处于可计算分析状态");
    QCoreApplication::processEvents();  // the posted output message arrives
    EXPECT_GT(view->outputRefreshes, refreshes);
}

// A range that no longer reaches into the ground line (after a ground edit) fails the
// re-check instead of keeping the state of the last check.
TEST_F(ViewTest, ARangeOffTheGroundLineFailsTheReCheck)
{
    examples::BuildHomogeneousSlope(slide());
    examples::SetEntryExit(slide(), 1.0, 1.0);
    view->OnCmdMsg(ID_SET_CHECK);
    ASSERT_EQ(slide().m_nState, STATE_CHECKED) << LastLog();
    ASSERT_EQ(slide().m_SurfaceData.CircleOutRight, 1002);
    // The ground can be edited in the sketch state only, so the model goes back there before the
    // edit.
    view->OnCmdMsg(ID_SET_SKETCH);
    // The new line ends at x = 40, so the right range from 42 to 52 no longer has any ground under
    // it.
    dialogs.points = [](std::vector<CPntStr>& v) { v = {{0, 10}, {20, 10}, {40, 30}}; };
    view->OnCmdMsg(ID_DATA_GROUND);  // ends before the right range (42 to 52)
    view->OnCmdMsg(ID_SET_CHECK);
    EXPECT_EQ(LastLog(), ">>错误：缺少圆弧剪出口或剪出口数据");
    EXPECT_EQ(slide().m_nState, STATE_SKETCH);
    EXPECT_FALSE(Enabled(ID_ANALYSE_CALC));
}

// A project saved checked whose check now fails (here: saved with a range that had missed
// the ground line) goes back to sketch: nothing is calculated on half-rebuilt geometry.
TEST_F(ViewTest, AFailedCheckOfAProjectOpenedCheckedLeavesSketchState)
{
    // Opened without the program's open check, which would send this file to sketch at once
    // (a test of the program's start-up earlier in this process may have left it set).
    CMorvastDoc::SetOpenCheck(nullptr);
    CMorvastDoc old;
    examples::BuildHomogeneousSlope(old.m_Slide);
    examples::SetEntryExit(old.m_Slide, 1.0, 1.0);
    ASSERT_EQ(examples::CheckModel(old.m_Slide), 101u);
    old.m_Slide.m_GroundData.PntList1 = {{0, 10}, {20, 10}, {40, 30}};
    old.m_Slide.m_SurfaceData.CircleOutRightSet1.clear();
    const std::string path = TempPath("view_test_checked.vlt");
    ASSERT_TRUE(old.OnSaveDocument(path));
    view.reset();
    doc = std::make_unique<CMorvastDoc>();
    ASSERT_TRUE(doc->OnOpenDocument(path));
    std::remove(path.c_str());
    view = std::make_unique<TestView>(doc.get());
    ASSERT_EQ(slide().m_nState, STATE_CHECKED);
    EXPECT_TRUE(Enabled(ID_ANALYSE_CALC));

    const int trees = view->treeRebuilds;
    view->OnCmdMsg(ID_SET_CHECK);
    EXPECT_EQ(LastLog(), ">>错误：缺少圆弧剪出口或剪出口数据");
    EXPECT_EQ(slide().m_nState, STATE_SKETCH);
    EXPECT_EQ(slide().m_Convert.status, STATE_SKETCH);
    EXPECT_FALSE(Enabled(ID_ANALYSE_CALC));
    EXPECT_EQ(view->treeRebuilds, trees + 1);  // the tree follows every check
}

// A project whose file holds a point at infinity: the check names it and leaves the sketch state,
// and the project saved after it opens again.
TEST_F(ViewTest, ACheckRefusesAnInfiniteCoordinateAndTheSavedProjectReopens)
{
    const std::string path = TempPath("view_test_infinite.vlt");
    {
        CMorvastDoc old;
        examples::BuildHomogeneousSlope(old.m_Slide);
        old.m_Slide.m_SoilData.SoilMap.at(0).PntList1[0].y = -1e300 * 1e300;
        ASSERT_TRUE(old.OnSaveDocument(path));
    }
    view.reset();
    doc = std::make_unique<CMorvastDoc>();
    ASSERT_TRUE(doc->OnOpenDocument(path));
    view = std::make_unique<TestView>(doc.get());
    ASSERT_EQ(slide().m_SoilData.SoilMap.at(0).PntList1[0].y, -1e300 * 1e300);

    view->OnCmdMsg(ID_SET_CHECK);
    const std::vector<std::string> log = slide().CopyMessages();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], ">>错误：岩土层1的层线数据第1行的坐标Y（-inf）应为有限数值");
    EXPECT_EQ(log.back(), ">>错误：模型数据无效，请修改后重新检查");
    EXPECT_EQ(slide().m_nState, STATE_SKETCH);
    EXPECT_FALSE(Enabled(ID_ANALYSE_CALC));

    ASSERT_TRUE(doc->OnSaveDocument(path));
    CMorvastDoc again;
    EXPECT_TRUE(again.OnOpenDocument(path));
    EXPECT_TRUE(prompts.Messages().empty());
    std::remove(path.c_str());
}

// A broken-line run that fails keeps its default candidate record: the tree and the report
// show no result, as for a failed circle.
TEST_F(ViewTest, AFailedBrokenLineRunShowsAndReportsNoResult)
{
    Calculated([](CMySlide& s) {
        examples::BuildBrokenLineSlope(s);
        s.m_Setting.NCalMethod = 9;  // e.g. from a file: no such method, the run fails
    });
    ASSERT_EQ(slide().m_ResultData.nMinFs, -2);
    view->OnCmdMsg(ID_QUERY_STATUS);
    ASSERT_EQ(slide().m_nState, STATE_QUERY);
    const CInfoNode tree = BuildInfoTree(*doc);
    ASSERT_NE(tree.Find("计算结果"), nullptr);
    EXPECT_TRUE(tree.Find("计算结果")->children.empty());

    const std::string path = TempPath("view_test_failed.xls");
    prompts.QueueSaveFile(path);
    view->OnCmdMsg(ID_QUERY_DATAOUT);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    std::remove(path.c_str());
    const QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral(">计算结果:错误！<")));
    EXPECT_FALSE(text.contains(QStringLiteral("稳定系数Fs=-1.000")));
}

TEST_F(ViewTest, QueryToggleIsRefusedWithoutAFinishedCalculation)
{
    examples::BuildHomogeneousSlope(slide());
    // Leftovers of an earlier query are planted here. The refused command has to clear them too,
    // so that no table or highlighted slice stays on show.
    slide().m_ResultData.ShowTable = true;
    slide().m_ResultData.HiSlice = 3;
    slide().m_nState = STATE_SKETCH;
    EXPECT_FALSE(Enabled(ID_QUERY_STATUS));
    // Unlike the data commands, this one acts even while disabled in the sketch state: it logs the
    // reason and resets the display.
    view->OnCmdMsg(ID_QUERY_STATUS);
    EXPECT_EQ(LastLog(), ">>错误：草图状态，不能查询");
    EXPECT_EQ(slide().m_nState, STATE_SKETCH);
    EXPECT_FALSE(slide().m_ResultData.ShowTable);
    EXPECT_EQ(slide().m_ResultData.HiSlice, -1);

    // Once the model is checked the first reason no longer applies, and the missing calculation is
    // reported instead.
    view->OnCmdMsg(ID_SET_CHECK);
    slide().m_ResultData.ShowTable = true;
    slide().m_ResultData.HiSlice = 3;
    const int trees = view->treeRebuilds, outputs = view->outputRefreshes;
    view->OnCmdMsg(ID_QUERY_STATUS);
    EXPECT_EQ(LastLog(), ">>错误：数据未计算，不能查询");
    EXPECT_EQ(slide().m_nState, STATE_CHECKED);
    EXPECT_FALSE(slide().m_ResultData.ShowTable);
    EXPECT_EQ(slide().m_ResultData.HiSlice, -1);
    // The display was reset, so the tree and the output pane are each brought up to date once.
    EXPECT_EQ(view->treeRebuilds, trees + 1);
    EXPECT_EQ(view->outputRefreshes, outputs + 1);
}

// A project opened in query state without a finished calculation (a file written
// elsewhere) still leaves the query state, so editing and checking stay reachable.
TEST_F(ViewTest, QueryStateWithoutAFinishedCalculationCanBeLeft)
{
    examples::BuildHomogeneousSlope(slide());
    ASSERT_TRUE(view->OnCmdMsg(ID_SET_CHECK));
    // The state is forced, since the commands themselves lead into a query only after a finished
    // run.
    slide().m_nState = STATE_QUERY;
    slide().m_Convert.status = STATE_QUERY;
    slide().m_ResultData.CalculateStatus = CALC_NOT_RUN;
    ASSERT_TRUE(Enabled(ID_QUERY_STATUS));
    EXPECT_FALSE(Enabled(ID_SET_SKETCH));
    view->OnCmdMsg(ID_QUERY_STATUS);
    EXPECT_EQ(slide().m_nState, STATE_CHECKED);
    EXPECT_EQ(slide().m_Convert.status, STATE_CHECKED);
    EXPECT_EQ(LastLog(), ">>离开查询状态");
    EXPECT_TRUE(Enabled(ID_SET_SKETCH));
    // Leaving the query must not turn a missing calculation into a finished one.
    EXPECT_EQ(slide().m_ResultData.CalculateStatus, CALC_NOT_RUN);
}

TEST_F(ViewTest, PasteWithoutThePayloadReportsAndStaysInSketch)
{
    examples::BuildHomogeneousSlope(slide());
    slide().m_Setting.Direction = 1;
    view->OnCmdMsg(ID_DATA_IN);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(slide().m_nState, STATE_SKETCH);
    // The document counts as modified even though the paste was refused.
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(slide().m_Setting.Direction, 1);  // a refused paste changes no data
    EXPECT_GT(slide().m_Convert.blc, 0.0);
}

TEST_F(ViewTest, PasteMergesTheGroundTurnsTheDirectionAndFits)
{
    // The plug-in's payload with only a ground line sent: little-endian int32 and doubles.
    std::vector<std::uint8_t> bytes;
    auto i32 = [&](std::int32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k)));
    };
    auto f64 = [&](double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int k = 0; k < 8; ++k)
            bytes.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
    };
    i32(3);
    for (const CPntStr& p : {CPntStr(100, 50), CPntStr(150, 30), CPntStr(300, 20)}) {
        f64(p.x);
        f64(p.y);
    }
    for (int k = 0; k < 10; ++k)
        i32(0);  // water, slip surface, layers, loads and anchors not sent
    const ClipFormat format = clipboard.RegisterFormat("MY_SLOPE_DATA_FORMAT23");
    ASSERT_TRUE(clipboard.Set(format, bytes.data(), bytes.size()));

    slide().m_Setting.Direction = 0;
    slide().m_Convert.blc = 123.0;
    const int outputs = view->outputRefreshes;
    view->OnCmdMsg(ID_DATA_IN);
    EXPECT_TRUE(prompts.Messages().empty());
    // The output pane says what was imported.
    EXPECT_EQ(LastLog(), ">>已导入CAD数据：坡面线1条，地下水位线0条，滑面数据0项，岩土层0层，"
                         "点荷载0个，线荷载0个，锚杆(索)0根");
    QCoreApplication::processEvents();
    EXPECT_GT(view->outputRefreshes, outputs);
    EXPECT_EQ(slide().m_GroundData.PntList1.size(), 3u);
    EXPECT_EQ(slide().m_Setting.Direction, 1);
    EXPECT_EQ(slide().m_nState, STATE_SKETCH);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(clipboard.Has(format));
    EXPECT_EQ(view->treeRebuilds, 1);
    int x1, y1, x2, y2;  // fitted: the line's ends lie inside the margin
    slide().m_Convert.WorldToScreen(100, 50, x1, y1);
    slide().m_Convert.WorldToScreen(300, 20, x2, y2);
    EXPECT_GE(x1, 19);
    EXPECT_LE(x2, view->width() - 19);
}

// ---------------------------------------------------------------------------------------
// Calculation, query, hover and pins

TEST_F(ViewTest, CalculationRunsOnTheWorkerAndTheQueryCycleResetsTheDisplay)
{
    Calculated([](CMySlide& s) {
        examples::BuildHomogeneousSlope(s);
        examples::SetCentreGrid(s, 4, 4, 1.0);
    });
    EXPECT_GE(slide().m_ResultData.nMinFs, 0);
    EXPECT_TRUE(doc->IsModified());

    // Going back to the sketch keeps the finished status; it is the next check that makes the
    // result invalid.
    view->OnCmdMsg(ID_SET_SKETCH);  // keeps the finished status
    EXPECT_EQ(LastLog(), ">>处于草图修改状态");
    EXPECT_EQ(slide().m_ResultData.CalculateStatus, CALC_FINISHED);
    view->OnCmdMsg(ID_SET_CHECK);
    EXPECT_EQ(slide().m_ResultData.CalculateStatus, CALC_NOT_RUN);
    view->OnCmdMsg(ID_QUERY_STATUS);
    EXPECT_EQ(LastLog(), ">>错误：数据未计算，不能查询");

    view->OnCmdMsg(ID_ANALYSE_CALC);
    ASSERT_TRUE(WaitForCalc());
    CResultData& rd = slide().m_ResultData;
    // The switches and the two pinned points are set as if left over from an earlier query.
    // Entering the query state must start with none of them.
    rd.QueryPoint = rd.QuerySurface = true;
    rd.PointResultList.resize(2);
    view->OnCmdMsg(ID_QUERY_STATUS);
    EXPECT_EQ(slide().m_nState, STATE_QUERY);
    EXPECT_EQ(slide().m_Convert.status, STATE_QUERY);
    EXPECT_EQ(LastLog(), ">>进入查询状态");
    EXPECT_FALSE(rd.QueryPoint);
    EXPECT_FALSE(rd.QuerySurface);
    EXPECT_TRUE(rd.PointResultList.empty());
    EXPECT_TRUE(Checked(ID_QUERY_STATUS));

    view->OnCmdMsg(ID_QUERY_LIST);
    EXPECT_TRUE(rd.ShowTable);
    // The list command also brings the output pane to the front, since its table appears there.
    EXPECT_EQ(view->outputShown, 1);
    view->OnCmdMsg(ID_QUERY_STATUS);
    EXPECT_EQ(slide().m_nState, STATE_CHECKED);
    EXPECT_EQ(LastLog(), ">>离开查询状态");
    // The table belongs to the query state and goes when that state is left.
    EXPECT_FALSE(rd.ShowTable);
}

TEST_F(ViewTest, SecondCalculateWhileRunningIsRefusedAndClosingTheViewStopsTheWorker)
{
    CheckedModel([](CMySlide& s) {
        examples::BuildHomogeneousSlope(s);
        examples::SetCentreGrid(s, 120, 120, 0.2);
    });
    view->OnCmdMsg(ID_ANALYSE_CALC);
    ASSERT_TRUE(view->Calc().IsRunning());
    EXPECT_FALSE(Enabled(ID_ANALYSE_CALC));
    EXPECT_TRUE(Enabled(ID_ANALYSE_STOP));
    EXPECT_FALSE(Enabled(ID_SET_CHECK));
    EXPECT_FALSE(Enabled(ID_QUERY_STATUS));
    EXPECT_FALSE(view->Calc().OnAnalyseCalc());
    auto interruptions = [&] {
        int n = 0;
        for (const std::string& line : slide().CopyMessages())
            n += line.find("用户中断") != std::string::npos;
        return n;
    };
    view->OnCmdMsg(ID_ANALYSE_STOP);  // returns at once; the worker's end message finishes it
    ASSERT_TRUE(WaitForCalc());
    EXPECT_FALSE(view->Calc().IsRunning());
    EXPECT_EQ(slide().m_ResultData.CalculateStatus, CALC_FINISHED);
    EXPECT_EQ(interruptions(), 1);
    EXPECT_FALSE(Enabled(ID_ANALYSE_STOP));

    view->OnCmdMsg(ID_ANALYSE_CALC);
    ASSERT_TRUE(view->Calc().IsRunning());
    view.reset();  // closing the view stops and ends the worker first
    EXPECT_EQ(slide().m_ResultData.CalculateStatus, CALC_FINISHED);
    EXPECT_EQ(interruptions(), 2);
}

// The stop command never waits for the worker: while the worker cannot end (it waits for
// the result lock, held here) the command returns and the view shows the stopping state,
// a busy cursor and the command disabled, until the worker's end message arrives.
TEST_F(ViewTest, TheStopCommandShowsTheStoppingStateUntilTheWorkerHasEnded)
{
    CheckedModel([](CMySlide& s) {
        examples::BuildHomogeneousSlope(s);
        examples::SetCentreGrid(s, 120, 120, 0.2);
    });
    view->OnCmdMsg(ID_ANALYSE_CALC);
    ASSERT_TRUE(view->Calc().IsRunning());
    ASSERT_TRUE(Enabled(ID_ANALYSE_STOP));
    {
        // The command itself, past its update rule (which takes the lock).
        std::lock_guard<std::mutex> hold(slide().m_ResultLock);
        view->OnAnalyseStop();
        EXPECT_TRUE(view->Calc().IsRunning());
        EXPECT_EQ(view->cursor().shape(), Qt::BusyCursor);
    }
    EXPECT_FALSE(Enabled(ID_ANALYSE_STOP));
    ASSERT_TRUE(WaitForCalc());
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(slide().m_ResultData.CalculateStatus, CALC_FINISHED);
    EXPECT_TRUE(Enabled(ID_ANALYSE_CALC));
    EXPECT_FALSE(Enabled(ID_ANALYSE_STOP));
    int interruptions = 0;
    for (const std::string& line : slide().CopyMessages())
        interruptions += line.find("用户中断") != std::string::npos;
    EXPECT_EQ(interruptions, 1);
}

TEST_F(ViewTest, AViewWithoutADocumentDoesNothing)
{
    TestView empty(nullptr);
    empty.resize(200, 100);
    for (unsigned id : {ID_SET_PROJ, ID_DATA_IN, ID_DATA_GROUND, ID_DATA_SURFACE, ID_SET_SKETCH,
                        ID_SET_CHECK, ID_ANALYSE_CALC, ID_ANALYSE_STOP, ID_QUERY_STATUS, ID_QUERY_LIST,
                        ID_QUERY_POINT, ID_QUERY_SURFACE, ID_QUERY_DATAOUT, ID_QUERY_DRAWOUT}) {
        CCmdUI ui(id);
        // Without a document the commands still belong to the view, but they are disabled, and
        // sending one is handled without effect.
        EXPECT_TRUE(empty.OnUpdateCmdUI(ui));
        EXPECT_FALSE(ui.m_bEnabled) << id;
        EXPECT_TRUE(empty.OnCmdMsg(id));
    }
    empty.OnCmdMsg(ID_VIEW_ZOOMALL);
    // The handlers are called directly to make sure that each of them copes with the missing
    // document by itself.
    empty.OnMouseMove({5, 5});
    empty.OnMouseWheel({5, 5}, 120, true);
    empty.OnLButtonDown({5, 5});
    empty.OnLButtonUp({5, 5});
    empty.OnMButtonDblClk({5, 5});
    empty.OnCalcProgress(1, 2);
    empty.OnActivateView(true);
    EXPECT_EQ(dialogs.opened, 0);
    EXPECT_EQ(empty.treeRebuilds + empty.outputRefreshes, 0);
    // Rendering must give a valid white picture, not an empty image.
    EXPECT_EQ(empty.RenderModel().pixelColor(10, 10), QColor(Qt::white));
}

TEST_F(ViewTest, HoverShowsACentreOncePinAddsItOnceAndAnUnusableFsShowsNothing)
{
    Calculated([](CMySlide& s) {
        examples::BuildHomogeneousSlope(s);
        examples::SetCentreGrid(s, 4, 4, 1.0);
    });
    view->OnCmdMsg(ID_QUERY_STATUS);
    view->OnCmdMsg(ID_QUERY_POINT);
    ASSERT_TRUE(slide().m_ResultData.QueryPoint);
    view->repaint();  // the result drawing lists the drawn centres
    CResultData& rd = slide().m_ResultData;
    ASSERT_GE(rd.HitPntList.size(), 2u);
    // The hit and its result are copied, because later repaints build the hit list anew.
    const CHitPntInfo hit = rd.HitPntList[0];
    const CScanResultInfo cand = rd.ScanResultList[hit.index];

    view->window.Clear();
    // The mouse must be within 2 pixels of the centre in x and in y. An offset of 3 misses, while
    // the next move at (2, -2) still counts.
    QTest::mouseMove(view.get(), QPoint(static_cast<int>(hit.Pnt.x) + 3, static_cast<int>(hit.Pnt.y)));
    EXPECT_EQ(view->m_nHoverIndex, -1);  // 3 pixels away is no longer on the centre
    QTest::mouseMove(view.get(),
                     QPoint(static_cast<int>(hit.Pnt.x) + 2, static_cast<int>(hit.Pnt.y) - 2));
    EXPECT_EQ(view->m_nHoverIndex, hit.index);
    auto texts = view->window.CallsOf(DrawOp::TextOut);
    ASSERT_EQ(texts.size(), 1u);
    // The results are kept in working coordinates. The label shows true ones, so the origin of the
    // mapping is added to the centre.
    const CPntStr o = slide().m_Convert.Origin;
    EXPECT_EQ(texts[0].text, StrFormat("C(%.3f,%0.3f) R=%0.3f Fs=%.3f", cand.CircleCentre.x + o.x,
                                       cand.CircleCentre.y + o.y, cand.Radius, cand.Fs));
    EXPECT_EQ(view->window.CallsOf(DrawOp::Arc).size(), 1u);
    QTest::mouseMove(view.get(), QPoint(static_cast<int>(hit.Pnt.x) + 1, static_cast<int>(hit.Pnt.y)));
    // The count stays at one because the record was not cleared: moving about on the same centre
    // must not draw the label again.
    EXPECT_EQ(view->window.CallsOf(DrawOp::TextOut).size(), 1u);  // the same centre: drawn once

    QTest::mousePress(view.get(), Qt::LeftButton, {},
                      QPoint(static_cast<int>(hit.Pnt.x), static_cast<int>(hit.Pnt.y)));
    QTest::mousePress(view.get(), Qt::LeftButton, {},
                      QPoint(static_cast<int>(hit.Pnt.x), static_cast<int>(hit.Pnt.y)));
    // Two presses on the same centre give one pin, so a pin is looked up by its index before it is
    // added.
    ASSERT_EQ(rd.PointResultList.size(), 1u);
    const COnePointResulte& pin = rd.PointResultList[0];
    EXPECT_EQ(pin.index, hit.index);
    EXPECT_EQ(pin.FsText, StrFormat("%.3f", cand.Fs));
    // The box starts with the left edge, centre x minus radius, and the upper edge, centre y plus
    // radius, as y grows upwards in the model.
    EXPECT_DOUBLE_EQ(pin.CircleBox[0], cand.CircleCentre.x - cand.Radius);
    EXPECT_DOUBLE_EQ(pin.CircleBox[1], cand.CircleCentre.y + cand.Radius);

    // The view has to be up to date first, or the invalid state after the next move could come
    // from something earlier.
    view->repaint();
    ASSERT_FALSE(view->IsInvalid());
    QTest::mouseMove(view.get(), QPoint(1, 1));  // away: the label is erased
    EXPECT_EQ(view->m_nHoverIndex, -1);
    EXPECT_TRUE(view->IsInvalid());

    view->repaint();
    // A centre with such an Fs stays in the hit list, yet the hover must pass over it. The index
    // is read again here, as the repaint has renewed the list.
    rd.ScanResultList[rd.HitPntList[0].index].Fs = 1000.0;
    view->window.Clear();
    QTest::mouseMove(view.get(), QPoint(static_cast<int>(rd.HitPntList[0].Pnt.x),
                                        static_cast<int>(rd.HitPntList[0].Pnt.y)));
    EXPECT_EQ(view->m_nHoverIndex, -1);
    EXPECT_TRUE(view->window.CallsOf(DrawOp::TextOut).empty());
}

// On a dense map (the view zoomed far out, the crosses on top of each other) the label of
// the least Fs is drawn over every cross: each pixel that the label inks alone is inked on
// the view too.
TEST_F(ViewTest, TheLeastFsLabelStaysReadableOnADenseMap)
{
    Calculated([](CMySlide& s) {
        examples::BuildHomogeneousSlope(s);
        examples::SetCentreGrid(s, 21, 21, 1.0);
    });
    view->OnCmdMsg(ID_QUERY_STATUS);
    view->OnCmdMsg(ID_VIEW_ZOOMALL);
    const CResultData& rd = slide().m_ResultData;
    ASSERT_GE(rd.nMinFs, 0);
    const CScanResultInfo& critical = rd.ScanResultList[static_cast<std::size_t>(rd.nMinFs)];
    int cx = 0, cy = 0;
    for (int i = 0; i < 6; ++i) {  // the wheel, about the critical centre
        slide().m_Convert.WorldToScreen(critical.CircleCentre, cx, cy);
        QWheelEvent wheel(QPointF(cx, cy), view->mapToGlobal(QPointF(cx, cy)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.get(), &wheel);
    }
    slide().m_Convert.WorldToScreen(critical.CircleCentre, cx, cy);
    view->repaint();
    const QImage shown = view->Surface();

    QImage alone(shown.size(), QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        QPainter painter(&alone);
        CQtDrawContext dc(painter);
        dc.SetTextAlign(TA_BOTTOM);
        dc.TextOut(cx, cy, StrFormat("%.3f", critical.Fs));
    }
    auto dark = [](QRgb c, int limit) {
        return qRed(c) < limit && qGreen(c) < limit && qBlue(c) < limit;
    };
    int inked = 0, covered = 0;
    for (int y = 0; y < alone.height(); ++y)
        for (int x = 0; x < alone.width(); ++x)
            if (dark(alone.pixel(x, y), 90)) {
                ++inked;
                covered += !dark(shown.pixel(x, y), 120);
            }
    ASSERT_GT(inked, 10);
    EXPECT_EQ(covered, 0) << "of " << inked << " label pixels";
}

// The legend's labels stay readable where the searched centres reach under them: the
// automatic search of the seismic slope, fitted and moved left with the middle button, puts its
// crosses all over the legend's column.
TEST_F(ViewTest, TheLegendStaysReadableOverTheSearchedCentres)
{
    Calculated([](CMySlide& s) { examples::BuildSeismicSlope(s); });
    view->OnCmdMsg(ID_QUERY_STATUS);
    view->OnCmdMsg(ID_VIEW_ZOOMALL);
    view->OnCmdMsg(ID_VIEW_ZOOMPAN);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(200, 200));
    view->repaint();
    const QImage shown = view->Surface();
    const CLegend& legend = slide().m_ResultData.Legend;
    ASSERT_GT(slide().m_ResultData.ScanResultList.size(), 1u);

    std::vector<std::pair<PixelPnt, std::string>> labels = {
        {{10, 28}, "边坡稳定系数"}, {{30, 342}, StrFormat("%.3f+", legend.LegendMax)}};
    for (int k = 0; k < CLegend::kClasses; ++k)
        labels.push_back({{30, 43 + 25 * k}, StrFormat("%.3f", legend.Bounds[k])});
    auto dark = [](QRgb c, int limit) {
        return qRed(c) < limit && qGreen(c) < limit && qBlue(c) < limit;
    };
    // The crosses do reach the legend's column, right of its colour boxes.
    int crosses = 0;
    for (int y = 20; y < 345; ++y)
        for (int x = 31; x < 90; ++x) {
            const QRgb c = shown.pixel(x, y);
            crosses += qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
        }
    EXPECT_GT(crosses, 20);
    // Each label's pixels show as they do when it is drawn alone on white.
    for (const auto& [at, text] : labels) {
        QImage alone(shown.size(), QImage::Format_RGB32);
        alone.fill(Qt::white);
        {
            QPainter painter(&alone);
            CQtDrawContext dc(painter);
            dc.SetTextAlign(TA_BOTTOM);
            dc.TextOut(at.x, at.y, text);
        }
        int inked = 0, covered = 0;
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 31; x < alone.width(); ++x)  // right of the colour boxes
                if (dark(alone.pixel(x, y), 90)) {
                    ++inked;
                    covered += !dark(shown.pixel(x, y), 120);
                }
        ASSERT_GT(inked, 5) << text;
        EXPECT_EQ(covered, 0) << text << ": of " << inked << " label pixels";
    }
}

// After the fit nothing of the drawing lies under the legend: the layered slope's toe, its
// lines and the searched centres keep clear of the legend's column.
TEST_F(ViewTest, TheFitOfTheResultMapLeavesTheLegendsColumnFree)
{
    Calculated([](CMySlide& s) { examples::BuildLayeredWetSlope(s); });
    view->OnCmdMsg(ID_QUERY_STATUS);
    view->OnCmdMsg(ID_VIEW_ZOOMALL);
    view->repaint();
    const QImage map = view->Surface();
    ASSERT_GT(slide().m_ResultData.ScanResultList.size(), 1u);
    // The legend alone, where it is drawn.
    QImage legend(map.size(), QImage::Format_RGB32);
    legend.fill(Qt::white);
    {
        QPainter painter(&legend);
        CQtDrawContext dc(painter);
        dc.SetTextAlign(TA_BOTTOM);
        slide().m_ResultData.Legend.Draw(dc);
    }
    int right = 0;
    for (int y = 0; y < legend.height(); ++y)
        for (int x = 0; x < legend.width(); ++x)
            if (legend.pixel(x, y) != qRgb(255, 255, 255))
                right = std::max(right, x);
    ASSERT_GT(right, 40);
    int others = 0;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x <= right + 2; ++x)
            others += map.pixel(x, y) != legend.pixel(x, y);
    EXPECT_EQ(others, 0) << "pixels of the drawing left of x " << right + 2;
    // The rest of the window is used: the drawing reaches the margin on the right or at the bottom.
    int drawnRight = 0, drawnBottom = 0;
    for (int y = 0; y < map.height(); ++y)
        for (int x = right + 3; x < map.width(); ++x)
            if (map.pixel(x, y) != qRgb(255, 255, 255)) {
                drawnRight = std::max(drawnRight, x);
                drawnBottom = std::max(drawnBottom, y);
            }
    EXPECT_TRUE(drawnRight >= map.width() - 22 || drawnBottom >= map.height() - 22)
        << drawnRight << ", " << drawnBottom;
}

// In the query state the fit takes in what the result map draws: with entry and exit
// ranges the searched centres lie high above the slope, and each of them, the critical one
// included, is inside the view after the fit.
TEST_F(ViewTest, FitTakesInTheSearchedCentres)
{
    Calculated([](CMySlide& s) {
        examples::BuildHomogeneousSlope(s);
        examples::SetEntryExit(s, 1.0, 1.0);
    });
    view->OnCmdMsg(ID_QUERY_STATUS);
    view->OnCmdMsg(ID_VIEW_ZOOMALL);
    view->repaint();
    const CResultData& rd = slide().m_ResultData;
    ASSERT_GE(rd.nMinFs, 0);
    ASSERT_GT(rd.HitPntList.size(), 10u);
    int outside = 0;
    for (const CHitPntInfo& h : rd.HitPntList)
        outside +=
            !(h.Pnt.x >= 0 && h.Pnt.x < view->width() && h.Pnt.y >= 0 && h.Pnt.y < view->height());
    EXPECT_EQ(outside, 0);
    int cx = 0, cy = 0;
    slide().m_Convert.WorldToScreen(rd.ScanResultList[static_cast<std::size_t>(rd.nMinFs)].CircleCentre,
                                    cx, cy);
    EXPECT_GE(cy, 16);  // room for its label above it
    // The model extents themselves are the model's.
    const CConvert fitted = slide().m_Convert;
    slide().UpdateExtents();
    EXPECT_EQ(slide().m_Convert.RTData, fitted.RTData);
    EXPECT_EQ(slide().m_Convert.Origin, fitted.Origin);

    // Back in the checked state the results are not drawn and the fit is the model's.
    view->OnCmdMsg(ID_QUERY_STATUS);
    view->OnCmdMsg(ID_VIEW_ZOOMALL);
    EXPECT_LT(slide().m_Convert.blc, fitted.blc);
}

// A large load draws a long arrow above the crest: "全部" takes in both its ends, in the sketch
// and after the check, as every other thing drawn.
TEST_F(ViewTest, FitTakesInTheLoadArrows)
{
    examples::BuildHomogeneousSlope(slide());
    CPntLoadInfo p;
    p.id = 0;
    p.PosX = 50.0;
    p.Load = 400.0;  // a 40 m arrow
    p.Angle = 270.0;
    slide().m_PntLoadData.LoadList1[0] = p;
    slide().m_PntLoadData.Rebuild(slide().m_GroundData.PntList1, 1001);
    view->resize(640, 480);
    auto inside = [&](const std::vector<CLoadArrow>& arrows) {
        EXPECT_EQ(arrows.size(), 1u);
        for (const CLoadArrow& a : arrows)
            for (const CPntStr& q : {a.FormPnt, a.ToPnt}) {
                int x = 0, y = 0;
                slide().m_Convert.WorldToScreen(q, x, y);
                EXPECT_TRUE(x >= 0 && x < 640 && y >= 0 && y < 480) << q.x << " " << q.y;
            }
    };
    view->OnCmdMsg(ID_VIEW_ZOOMALL);
    inside(slide().m_PntLoadData.ArrowList1);
    ASSERT_TRUE(view->OnCmdMsg(ID_SET_CHECK));
    ASSERT_EQ(slide().m_nState, STATE_CHECKED) << LastLog();
    view->OnCmdMsg(ID_VIEW_ZOOMALL);
    inside(slide().m_PntLoadData.ArrowList);
}

TEST_F(ViewTest, SurfaceToggleOpensTheDialogOnlyToSwitchOn)
{
    Calculated([](CMySlide& s) {
        examples::BuildHomogeneousSlope(s);
        examples::SetCentreGrid(s, 2, 2, 1.0);
    });
    view->OnCmdMsg(ID_QUERY_STATUS);
    CResultData& rd = slide().m_ResultData;
    dialogs.answer = IDCANCEL;
    // The cancelled dialog leaves the switch off, and the range stays as it was.
    view->OnCmdMsg(ID_QUERY_SURFACE);
    EXPECT_FALSE(rd.QuerySurface);
    dialogs.answer = IDOK;
    dialogs.dispSurf = [](int& r, double& lo, double& hi) {
        r = 1;
        lo = 1.1;
        hi = 1.2;
    };
    view->OnCmdMsg(ID_QUERY_SURFACE);
    EXPECT_TRUE(rd.QuerySurface);
    EXPECT_EQ(rd.DispRange, 1);
    EXPECT_DOUBLE_EQ(rd.DispMinNum, 1.1);
    EXPECT_TRUE(Checked(ID_QUERY_SURFACE));
    view->OnCmdMsg(ID_QUERY_SURFACE);
    EXPECT_FALSE(rd.QuerySurface);
    // Three commands but only two dialogs: switching off needs no question.
    EXPECT_EQ(dialogs.opened, 2);
}

TEST_F(ViewTest, ExportsNeedAFinishedCalculationAndACancelledNameWritesNothing)
{
    Calculated([](CMySlide& s) {
        examples::BuildHomogeneousSlope(s);
        examples::SetCentreGrid(s, 2, 2, 1.0);
    });
    view->OnCmdMsg(ID_QUERY_STATUS);
    const std::string path = TempPath("view_test_report.xls");
    std::remove(path.c_str());
    prompts.QueueSaveFile(std::nullopt);
    prompts.QueueSaveFile(std::string());
    view->OnCmdMsg(ID_QUERY_DATAOUT);
    view->OnCmdMsg(ID_QUERY_DATAOUT);
    EXPECT_EQ(prompts.ShownPrompts().size(), 2u);
    EXPECT_EQ(prompts.ShownPrompts()[0].file.filter, "导出结果文件(*.xls)|*.xls||");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));

    dialogs.answer = IDCANCEL;
    view->OnCmdMsg(ID_QUERY_DRAWOUT);
    const ClipFormat drawFormat = clipboard.RegisterFormat("MY_SLOPE_DRAW_FORMAT23");
    EXPECT_FALSE(clipboard.Has(drawFormat));
    dialogs.answer = IDOK;
    view->OnCmdMsg(ID_QUERY_DRAWOUT);
    EXPECT_TRUE(clipboard.Has(drawFormat));

    slide().m_ResultData.CalculateStatus = CALC_NOT_RUN;  // e.g. a file saved in a bad state
    clipboard.Clear();
    const int opened = dialogs.opened;
    view->OnCmdMsg(ID_QUERY_DRAWOUT);
    view->OnCmdMsg(ID_QUERY_DATAOUT);
    EXPECT_EQ(dialogs.opened, opened);
    EXPECT_EQ(prompts.ShownPrompts().size(), 2u);
}

// The report command says in the output pane which file it wrote, or that it could not.
TEST_F(ViewTest, ReportExportNamesTheFileWrittenInTheLog)
{
    Calculated([](CMySlide& s) {
        examples::BuildHomogeneousSlope(s);
        examples::SetCentreGrid(s, 2, 2, 1.0);
    });
    view->OnCmdMsg(ID_QUERY_STATUS);
    const std::string path = TempPath("view_test_报告.xls");
    std::remove(path.c_str());
    const std::size_t lines = slide().CopyMessages().size();
    const int refreshes = view->outputRefreshes;
    prompts.QueueSaveFile(path);
    view->OnCmdMsg(ID_QUERY_DATAOUT);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    EXPECT_EQ(LastLog(), ">>计算书已导出：" + path);
    EXPECT_EQ(slide().CopyMessages().size(), lines + 1);
    EXPECT_EQ(view->outputRefreshes, refreshes + 1);
    EXPECT_TRUE(prompts.Messages().empty());
    std::remove(path.c_str());

    const std::string bad = TempPath("view_test_no_such_folder/报告.xls");
    prompts.QueueSaveFile(bad);
    view->OnCmdMsg(ID_QUERY_DATAOUT);
    EXPECT_EQ(LastLog(), ">>错误：计算书未能写入：" + bad);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_NE(prompts.Messages()[0].find("无法写入文件"), std::string::npos);
    EXPECT_EQ(view->outputRefreshes, refreshes + 2);

    // Cancelled: no line.
    prompts.QueueSaveFile(std::nullopt);
    view->OnCmdMsg(ID_QUERY_DATAOUT);
    EXPECT_EQ(slide().CopyMessages().size(), lines + 2);
}

// ---------------------------------------------------------------------------------------
// Posted messages and painting

TEST_F(ViewTest, ProgressBarClearsAtTheStartAndGrowsToTheFullWidth)
{
    view->repaint();
    ASSERT_FALSE(view->IsInvalid());
    // The first step asks for a repaint, which removes the bar of an earlier run before the new
    // one grows.
    view->OnCalcProgress(1, 10);
    EXPECT_TRUE(view->IsInvalid());
    view->repaint();
    view->window.Clear();
    // A total of zero gives no fraction to draw, and the bar is left out instead of dividing by
    // it.
    view->OnCalcProgress(5, 0);
    EXPECT_TRUE(view->window.Calls().empty());
    view->OnCalcProgress(10, 10);
    EXPECT_FALSE(view->IsInvalid());
    auto moves = view->window.CallsOf(DrawOp::MoveTo);
    auto lines = view->window.CallsOf(DrawOp::LineTo);
    ASSERT_EQ(moves.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(moves[0].pts.at(0), (PixelPnt{0, 1}));
    // At 10 of 10 the line goes from x = 0 across the whole width. It lies at y = 1, so a pen 3
    // pixels wide covers rows 0 to 2.
    EXPECT_EQ(lines[0].pts.at(0), (PixelPnt{view->width(), 1}));
    EXPECT_EQ(lines[0].pen.width, 3);
    EXPECT_EQ(lines[0].pen.color, RGB(0, 128, 255));
    view->repaint();
    EXPECT_EQ(view->Window().pixelColor(view->width() / 2, 1), QColor(0, 128, 255));
}

TEST_F(ViewTest, PaintingDrawsTheModelOnWhite)
{
    examples::BuildHomogeneousSlope(slide());
    view->OnCmdMsg(ID_VIEW_ZOOMALL);
    const QImage image = view->RenderModel();
    ASSERT_EQ(image.size(), view->size());
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    int inked = 0;
    // Every second pixel in both directions is enough for a rough count. The test asks only
    // whether something was drawn, not what.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            inked += image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(inked, 50);
}

// The hover label and the progress bar are drawn over the shown copy of the model's image:
// the image itself stays clean, and the next plain repaint shows the model alone.
TEST_F(ViewTest, TransientDrawingsLastUntilTheNextRepaintOnly)
{
    Calculated([](CMySlide& s) {
        examples::BuildHomogeneousSlope(s);
        examples::SetCentreGrid(s, 4, 4, 1.0);
    });
    view->OnCmdMsg(ID_QUERY_STATUS);
    view->OnCmdMsg(ID_QUERY_POINT);
    view->repaint();
    const CResultData& rd = slide().m_ResultData;
    ASSERT_FALSE(rd.HitPntList.empty());
    // The image is kept by value. Later drawing into the view's own image would not change this
    // copy, so a difference would show.
    const QImage model = view->Surface();
    ASSERT_EQ(view->Window(), model);

    const CHitPntInfo hit = rd.HitPntList[0];
    QTest::mouseMove(view.get(), QPoint(static_cast<int>(hit.Pnt.x), static_cast<int>(hit.Pnt.y)));
    ASSERT_EQ(view->m_nHoverIndex, hit.index);
    QCoreApplication::processEvents();  // the paint that shows the label
    view->repaint();                    // (in case the platform did not paint)
    EXPECT_EQ(view->Surface(), model);  // nothing drawn into the model's image
    // The handler is called again on the same centre after the repaint that showed the label; the
    // hover index must still be set.
    view->OnMouseMove({static_cast<int>(hit.Pnt.x), static_cast<int>(hit.Pnt.y)});
    EXPECT_EQ(view->m_nHoverIndex, hit.index);  // the same centre: drawn once

    view->window.Clear();
    // Step and total are equal, so the bar has its full length and crosses the pixel tested below.
    view->OnCalcProgress(view->width(), view->width());
    view->repaint();
    ASSERT_EQ(view->window.CallsOf(DrawOp::LineTo).size(), 1u);
    EXPECT_EQ(view->Window().pixelColor(view->width() / 2, 1), QColor(0, 128, 255));
    EXPECT_EQ(view->Surface(), model);
    view->repaint();  // a plain repaint, as when the window is uncovered
    EXPECT_FALSE(view->IsInvalid());
    EXPECT_EQ(view->Window(), model);
}

// When the worker's end message arrives the view paints the finished state at once: the
// running text goes without another command.
TEST_F(ViewTest, TheEndOfARunRepaintsTheView)
{
    CheckedModel([](CMySlide& s) { examples::BuildHomogeneousSlope(s); });
    CResultData& rd = slide().m_ResultData;
    auto setRun = [&](int status, const char* text) {
        // Status and text change together under the result lock, so a reader that takes the lock
        // sees no mixture of the two.
        std::lock_guard<std::mutex> lock(slide().m_ResultLock);
        rd.CalculateStatus = status;
        rd.Result = text;
    };
    // The worker's running state as the view paints it.
    setRun(CALC_RUNNING, ">>计算中，稳定系数Fs=1.234（1/121）");
    view->Invalidate();
    view->repaint();
    const QImage running = view->Window();
    // The run ends: the worker sets its status and posts its last message.
    setRun(CALC_FINISHED, ">>计算结束，稳定系数Fs=1.234。耗时0.1秒。");
    // The message is posted from another thread, as a worker would do it. The join makes sure it
    // is waiting before the events are processed.
    std::thread([this] { view->Calc().Notifier().PostOutputMessage(); }).join();
    QCoreApplication::processEvents();
    view->repaint();
    EXPECT_NE(view->Window(), running);
    // RenderModel draws the model afresh, so an equal window holds nothing besides the model.
    EXPECT_EQ(view->Window(), view->RenderModel());  // no running text

    // A real search ends the same way, with its closing line as the status text.
    examples::SetCentreGrid(slide(), 4, 4, 1.0);
    // The grid has just been changed, so the model must pass the check again before it can be
    // calculated.
    view->OnCmdMsg(ID_SET_CHECK);
    view->OnCmdMsg(ID_ANALYSE_CALC);
    ASSERT_TRUE(WaitForCalc());
    view->repaint();
    EXPECT_EQ(view->Window(), view->RenderModel());
    EXPECT_EQ(rd.Result.rfind(">>计算结束，稳定系数Fs=", 0), 0u) << rd.Result;
}

TEST_F(ViewTest, PostedMessagesReachTheViewFromAnotherThread)
{
    std::thread worker([this] {
        CNotifier& n = view->Calc().Notifier();
        n.PostOutputMessage();
        n.PostProgress(3, 3);
        n.InvalidateView();
    });
    worker.join();
    // The counter is read after the thread has ended but before the events run. Posting alone must
    // not touch the view; the refresh comes with the event loop.
    const int before = view->outputRefreshes;
    view->window.Clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->outputRefreshes, before + 1);
    // Step 3 of 3 draws the whole bar, which is a single line.
    EXPECT_EQ(view->window.CallsOf(DrawOp::LineTo).size(), 1u);
    EXPECT_TRUE(view->IsInvalid());
}

TEST_F(ViewTest, ActivationRefreshesBothPanes)
{
    view->OnActivateView(true);
    EXPECT_EQ(view->treeRebuilds, 1);
    EXPECT_EQ(view->outputRefreshes, 1);
    view->OnActivateView(false);
    // The count stays at 1, as losing the activation refreshes nothing.
    EXPECT_EQ(view->treeRebuilds, 1);
}

TEST_F(ViewTest, PrintDrawsTheModelScaledIntoThePage)
{
    examples::BuildHomogeneousSlope(slide());
    view->OnCmdMsg(ID_VIEW_ZOOMALL);
    QImage page(320, 900, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPrinter printer;
    {
        QPainter painter(&page);
        view->OnPrint(painter, printer);
    }
    // The model's extent, 60 by 48, fitted to the page's width within its margin of 20: 280
    // by 224 pixels from the top left corner (20, 20), aspect kept.
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixelColor(x, y) != QColor(Qt::white)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_NEAR(left, 20, 1);
    EXPECT_NEAR(right, 300, 1);
    EXPECT_GE(top, 19);
    EXPECT_NEAR(bottom, 244, 1);
    CCmdUI ui(ID_FILE_PRINT);
    EXPECT_FALSE(view->OnUpdateCmdUI(ui));  // printing belongs to the child frame
}

// Printing draws through the drawing context in the printer's own pixels: a PDF printed
// from the query state holds the drawing's texts as text and no picture, and the screen's
// mapping is as it was.
TEST_F(ViewTest, PrintingToAPdfFileDrawsVectorsAndText)
{
    Calculated([](CMySlide& s) {
        examples::BuildHomogeneousSlope(s);
        examples::SetCentreGrid(s, 4, 4, 1.0);
    });
    view->OnCmdMsg(ID_QUERY_STATUS);
    view->repaint();
    const CResultData& rd = slide().m_ResultData;
    ASSERT_GE(rd.nMinFs, 0);
    const QString fs = QString::fromStdString(
        StrFormat("%.3f", rd.ScanResultList[static_cast<std::size_t>(rd.nMinFs)].Fs));
    const CConvert screen = slide().m_Convert;
    const std::size_t hits = rd.HitPntList.size();
    ASSERT_GT(hits, 0u);
    const CPntStr firstHit = rd.HitPntList[0].Pnt;

    const QString path = QString::fromStdString(TempPath("view_test_print.pdf"));
    QFile::remove(path);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    ASSERT_TRUE(view->PrintTo(printer));
    EXPECT_DOUBLE_EQ(slide().m_Convert.blc, screen.blc);
    EXPECT_EQ(slide().m_Convert.ScreenW, screen.ScreenW);
    EXPECT_EQ(slide().m_Convert.ScreenH, screen.ScreenH);
    ASSERT_EQ(rd.HitPntList.size(), hits);  // the hover still finds the screen's centres
    EXPECT_EQ(rd.HitPntList[0].Pnt, firstHit);

    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed";
    ASSERT_EQ(pdftotext.exitCode(), 0);
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(text.contains(fs)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("边坡稳定系数"))) << text.toStdString();
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_FALSE(pdf.readAll().contains("/Subtype /Image"));  // no bitmap of the screen
    pdf.close();
    QFile::remove(path);
}

// A printed factor map is the fitted drawing at one scale, at the size it has on screen, as
// large as the printable area takes it: the positions of its texts give one scale for the
// legend and the model, one screen pixel per pixel of the screen's resolution; the drawing's
// extent fills the printable width or height, the window's shape whatever it is; and
// rasterised back at the screen's resolution it is what a window of that size shows after
// "全部" (the crosses, line widths and texts at their size against the drawing, the legend
// with them).
TEST_F(ViewTest, APrintedMapIsTheFittedDrawingAtOneScaleFillingThePrintableArea)
{
    struct Case {
        const char* name;
        std::function<void(CMySlide&)> build;
        QSize window;
    };
    const Case cases[] = {
        {"grid of centres",
         [](CMySlide& s) {
             examples::BuildHomogeneousSlope(s);
             examples::SetCentreGrid(s, 11, 11, 1.0);
         },
         QSize(640, 480)},
        // Centres high above the slope, in a wide window: on screen the drawing takes a third
        // of the width.
        {"automatic search", [](CMySlide& s) { examples::BuildSeismicSlope(s); }, QSize(900, 440)},
    };
    auto run = [](const QString& tool, const QStringList& args) {
        QProcess p;
        p.start(tool, args);
        EXPECT_TRUE(p.waitForFinished(30000)) << tool.toStdString() << " (poppler-utils) is needed";
        EXPECT_EQ(p.exitCode(), 0) << tool.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.reset();
        doc = std::make_unique<CMorvastDoc>();
        view = std::make_unique<TestView>(doc.get());
        view->show();
        Calculated(c.build);
        view->resize(c.window);
        view->OnCmdMsg(ID_QUERY_STATUS);
        view->OnCmdMsg(ID_VIEW_ZOOMALL);
        view->repaint();
        const CResultData& rd = slide().m_ResultData;
        ASSERT_GE(rd.nMinFs, 0);
        const CScanResultInfo& critical = rd.ScanResultList[static_cast<std::size_t>(rd.nMinFs)];
        const CConvert screen = slide().m_Convert;

        const QString dir = QString::fromStdString(TempPath("view_test_print_scale"));
        QDir(dir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString pdf = dir + QStringLiteral("/map.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        ASSERT_TRUE(view->PrintTo(printer));
        EXPECT_DOUBLE_EQ(slide().m_Convert.blc, screen.blc);  // the window's mapping is kept
        EXPECT_EQ(slide().m_Convert.StartX, screen.StartX);
        const QRectF area = printer.pageLayout().paintRect(QPageLayout::Point);

        // Words with their boxes, in points from the page's top left.
        const QString html =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        struct Word {
            double x0, y0, x1, y1;
        };
        std::map<std::string, std::vector<Word>> words;
        const QRegularExpression re(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                           "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
        for (auto it = re.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            words[m.captured(5).toStdString()].push_back(
                {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                 m.captured(4).toDouble()});
        }
        const std::string title = "边坡稳定系数", top = StrFormat("%.3f+", rd.Legend.LegendMax);
        const std::string fs = StrFormat("%.3f", critical.Fs);
        ASSERT_EQ(words[title].size(), 1u) << html.toStdString();
        ASSERT_EQ(words[top].size(), 1u) << html.toStdString();
        ASSERT_FALSE(words[fs].empty()) << html.toStdString();
        const Word t = words[title][0], l = words[top][0];
        Word f = words[fs][0];
        for (const Word& w : words[fs])  // the critical label, not a legend label of that value
            if (w.x0 > f.x0)
                f = w;
        // Legend: title at window x 10, the top label's bottom at y 342, the size they have on
        // screen. The page's mapping has the same scale: the label of the least Fs lies on the
        // critical centre, and two candidates' crosses as far apart as their centres.
        const int dpi = view->logicalDpiX();
        const double k = 72.0 / dpi;  // points per screen pixel
        const double kLegend = (l.y1 - t.y1) / (342.0 - 28.0);
        EXPECT_NEAR(kLegend, k, 0.02 * k);

        // Rasterised at the screen's resolution over the printable area.
        const int w = static_cast<int>(area.width() / k), h = static_cast<int>(area.height() / k);
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-x"),
             QString::number(std::lround(area.left() / k)), QStringLiteral("-y"),
             QString::number(std::lround(area.top() / k)), QStringLiteral("-W"), QString::number(w),
             QStringLiteral("-H"), QString::number(h), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), pdf, dir + QStringLiteral("/map")});
        const QImage page(dir + QStringLiteral("/map.png"));
        ASSERT_EQ(page.size(), QSize(w, h));
        auto ink = [](const QImage& img, int x, int y) {
            const QRgb c = img.pixel(x, y);
            return qRed(c) < 200 || qGreen(c) < 200 || qBlue(c) < 200;
        };
        int left = w, right = -1, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 100; x < w; ++x)  // right of the legend
                if (ink(page, x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GT(right, left);
        // From the fit's margin of 20 pixels at the left and top to the one at the right or the
        // bottom.
        EXPECT_TRUE(right >= w - 23 || bottom >= h - 23)
            << "drawing from x " << left << " to " << right << " down to " << bottom << " of " << w
            << " x " << h;

        // The same picture as a window of the page's width, down to the drawing's end, fitted.
        const QSize shown(w, bottom + 24 >= h ? h : bottom + 21);
        view->resize(shown);
        view->OnCmdMsg(ID_VIEW_ZOOMALL);
        view->repaint();
        const QImage fitted = view->Surface();
        ASSERT_EQ(fitted.size(), shown);
        const double kModel = (f.x0 - t.x0) / k;
        int cx = 0, cy = 0;
        slide().m_Convert.WorldToScreen(critical.CircleCentre, cx, cy);
        EXPECT_NEAR(kModel, cx - 10.0, 3.0);
        auto near = [&](const QImage& img, int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && y + dy >= 0 && x + dx < shown.width() &&
                        y + dy < shown.height() && ink(img, x + dx, y + dy))
                        return true;
            return false;
        };
        int inked = 0, missing = 0, extra = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                if (ink(fitted, x, y)) {
                    ++inked;
                    missing += !near(page, x, y);
                }
                extra += ink(page, x, y) && !near(fitted, x, y);
            }
        ASSERT_GT(inked, 1000);
        EXPECT_LT(missing, inked / 50) << "window pixels not on the page, of " << inked;
        EXPECT_LT(extra, inked / 50) << "page pixels not in the window, of " << inked;
        QDir(dir).removeRecursively();
    }
}

namespace {

// A search on a grid of n x m centres with its radius step.
struct SlopeGrid {
    int n = 0;
    int m = 0;
    double radiusStep = 0.0;
};

// A project view of the homogeneous slope in a tab of its own in the frame, searched on the
// grid when one is given.
CChildFrame* AddSlopeView(CMainFrame& frame, CMorvastDoc*& doc, CMorvastView*& view, SlopeGrid grid = {})
{
    auto owned = std::make_unique<CMorvastDoc>();
    doc = owned.get();
    examples::BuildHomogeneousSlope(doc->m_Slide);
    if (grid.n > 0)
        examples::SetCentreGrid(doc->m_Slide, grid.n, grid.m, grid.radiusStep);
    view = new CMorvastView(doc);
    return frame.AddChild(std::move(owned), view, IDR_MorvastTYPE, "项目1");
}

}  // namespace

// The real main frame: the status bar, the log of the output pane and the tree.
TEST(ViewInFrame, PanesAndStatusBarFollowTheView)
{
    EnsureViewApp();
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    ASSERT_EQ(CMainFrame::Get(), &frame);
    CMorvastDoc doc;
    examples::BuildHomogeneousSlope(doc.m_Slide);
    {
        // The inner scope destroys the view before the document and the frame, both of which it
        // uses.
        CMorvastView view(&doc);
        view.resize(400, 300);
        view.show();
        view.OnCmdMsg(ID_VIEW_ZOOMALL);
        QTest::mouseMove(&view, QPoint(3, 297));
        const CPntStr w = ClientToWorld(doc.m_Slide.m_Convert, 3, 297);
        // The expected text is worked out from the same pixel with the current mapping, so it must
        // match digit for digit.
        EXPECT_EQ(frame.m_wndStatusBar.PaneText(0).toStdString(), StrFormat("X=%.3f,Y=%.3f", w.x, w.y));

        view.OnCmdMsg(ID_SET_CHECK);
        QCoreApplication::processEvents();  // the posted refresh
        ASSERT_GT(frame.m_wndOutput.m_listLog.count(), 0);
        EXPECT_EQ(frame.m_wndOutput.m_listLog.item(frame.m_wndOutput.m_listLog.count() - 1)
                      ->text()
                      .toStdString(),
                  ">>处于可计算分析状态");
        // The tree is emptied by hand, so the items found afterwards can come only from the
        // activation.
        frame.m_wndInfoView.DeleteAllItems();
        view.OnActivateView(true);
        EXPECT_GT(frame.m_wndInfoView.m_wndTree.topLevelItemCount(), 0);
    }
}

// Hiding the panes gives the view more room: it shows the same part of the model, as large
// as it fits and about the same centre, and showing them again brings back the same picture.
TEST(ViewInFrame, TheViewKeepsItsVisibleAreaWhenThePanesComeAndGo)
{
    EnsureViewApp();
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.resize(1000, 750);
    frame.show();
    CMorvastDoc* doc = nullptr;
    CMorvastView* view = nullptr;
    CChildFrame* child = AddSlopeView(frame, doc, view);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.OnCommand(ID_VIEW_ZOOMALL));
    const CConvert before = doc->m_Slide.m_Convert;
    const QSize small = view->size();
    auto centre = [&] {
        return ClientToWorld(doc->m_Slide.m_Convert, view->width() / 2, view->height() / 2);
    };
    const CPntStr middle = centre();

    EXPECT_TRUE(frame.OnCommand(ID_WINDOW_PANE));
    EXPECT_TRUE(frame.OnCommand(ID_WINDOW_OUTPUT));
    QCoreApplication::processEvents();
    ASSERT_GT(view->width(), small.width());
    ASSERT_GT(view->height(), small.height());
    const CConvert& c = doc->m_Slide.m_Convert;
    EXPECT_EQ(c.ScreenW, view->width());
    EXPECT_EQ(c.ScreenH, view->height());
    EXPECT_NEAR(centre().x, middle.x, 2 * c.blc);
    EXPECT_NEAR(centre().y, middle.y, 2 * c.blc);
    // What was shown is shown whole and fills the larger view's width or height.
    const double w = before.ScreenW * before.blc / c.blc, h = before.ScreenH * before.blc / c.blc;
    EXPECT_LE(w, view->width() + 1e-6);
    EXPECT_LE(h, view->height() + 1e-6);
    EXPECT_GT(std::max(w / view->width(), h / view->height()), 0.999);
    EXPECT_LT(c.blc, before.blc);

    EXPECT_TRUE(frame.OnCommand(ID_WINDOW_PANE));
    EXPECT_TRUE(frame.OnCommand(ID_WINDOW_OUTPUT));
    QCoreApplication::processEvents();
    ASSERT_EQ(view->size(), small);
    EXPECT_NEAR(c.blc, before.blc, 1e-9 * before.blc);
    EXPECT_NEAR(c.StartX, before.StartX, 1e-6);
    EXPECT_NEAR(c.StartY, before.StartY, 1e-6);
    delete child;
}

// Switching tabs shows the coordinates of the view now under the pointer, or none when the
// pointer is elsewhere; leaving the view takes them away.
TEST(ViewInFrame, StatusBarCoordinatesFollowTheTabUnderThePointer)
{
    EnsureViewApp();
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.resize(900, 700);
    frame.show();
    CMorvastView* views[2] = {};
    CChildFrame* children[2] = {};
    for (int i = 0; i < 2; ++i) {
        auto owned = std::make_unique<CMorvastDoc>();
        examples::BuildHomogeneousSlope(owned->m_Slide);
        for (CPntStr& p : owned->m_Slide.m_GroundData.PntList1)
            p.x += 100.0 * i;  // another place: other coordinates under the same pixel
        views[i] = new CMorvastView(owned.get());
        children[i] = frame.AddChild(std::move(owned), views[i], IDR_MorvastTYPE, "项目");
        views[i]->OnCmdMsg(ID_VIEW_ZOOMALL);
    }
    QCoreApplication::processEvents();
    auto text = [&] { return frame.m_wndStatusBar.PaneText(0).toStdString(); };
    auto coords = [](CMorvastView* v, QPoint p) {
        const CPntStr w = ClientToWorld(v->GetSlide()->m_Convert, p.x(), p.y());
        return StrFormat("X=%.3f,Y=%.3f", w.x, w.y);
    };
    const QPoint p(50, 60);
    frame.ActivateChild(children[0]);
    QCoreApplication::processEvents();
    QCursor::setPos(views[0]->mapToGlobal(p));
    QTest::mouseMove(views[0], p);
    ASSERT_EQ(text(), coords(views[0], p));

    frame.ActivateChild(children[1]);
    QCoreApplication::processEvents();
    ASSERT_EQ(views[1]->mapFromGlobal(QCursor::pos()), p);  // both tabs fill the same area
    EXPECT_NE(coords(views[1], p), coords(views[0], p));
    EXPECT_EQ(text(), coords(views[1], p));
    QEvent hidden(QEvent::Leave);  // the tab gone to the background
    QCoreApplication::sendEvent(views[0], &hidden);
    EXPECT_EQ(text(), coords(views[1], p));

    QCursor::setPos(frame.mapToGlobal(QPoint(-500, -500)));
    frame.ActivateChild(children[0]);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.m_wndStatusBar.PaneText(0), CMainFrame::CoordinatePaneText());

    QCursor::setPos(views[0]->mapToGlobal(p));
    QTest::mouseMove(views[0], p);
    ASSERT_EQ(text(), coords(views[0], p));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(views[0], &leave);
    EXPECT_EQ(frame.m_wndStatusBar.PaneText(0), CMainFrame::CoordinatePaneText());
    for (CChildFrame* c : children)
        delete c;
}

// A project child of the main frame: its commands arrive through the frame's routing, and
// closing the child with a calculation running ends the worker first.
TEST(ViewInFrame, CommandsReachTheActiveViewAndClosingTheChildEndsTheWorker)
{
    EnsureViewApp();
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.resize(900, 700);
    frame.show();
    CMorvastDoc* doc = nullptr;
    CMorvastView* view = nullptr;
    CChildFrame* child = AddSlopeView(frame, doc, view, {150, 150, 0.2});
    ASSERT_EQ(frame.GetActiveView(), view);

    EXPECT_FALSE(frame.QueryCommandState(ID_ANALYSE_CALC).m_bEnabled);
    EXPECT_TRUE(frame.OnCommand(ID_SET_CHECK));
    ASSERT_EQ(doc->m_Slide.m_nState, STATE_CHECKED);
    EXPECT_TRUE(frame.QueryCommandState(ID_ANALYSE_CALC).m_bEnabled);
    EXPECT_FALSE(frame.QueryCommandState(ID_DATA_GROUND).m_bEnabled);
    EXPECT_TRUE(frame.OnCommand(ID_ANALYSE_CALC));
    ASSERT_TRUE(view->Calc().IsRunning());
    EXPECT_TRUE(frame.QueryCommandState(ID_ANALYSE_STOP).m_bEnabled);

    QPointer<CMorvastView> watch(view);
    delete child;  // the view goes first and stops its worker; then the document
    EXPECT_TRUE(watch.isNull());
    QCoreApplication::processEvents();
}

// A click on a row of the output pane's slice table redraws the document's view with the
// highlight: the view paints its model again, not the last picture.
TEST(ViewInFrame, RowClickInTheOutputPaneRepaintsTheView)
{
    EnsureApp();
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.resize(900, 700);
    frame.show();
    CMorvastDoc* doc = nullptr;
    CMorvastView* view = nullptr;
    CChildFrame* child = AddSlopeView(frame, doc, view);
    CResultData& rd = doc->m_Slide.m_ResultData;
    CResultListInfo a, b;
    a.SliceNum = 4;
    b.SliceNum = 6;
    rd.ResultList = {a, b};
    doc->m_Slide.m_nState = STATE_QUERY;
    rd.ShowTable = true;
    frame.m_wndOutput.FillOutput(doc);
    QCoreApplication::processEvents();
    view->repaint();
    ASSERT_TRUE(view->isVisible());
    ASSERT_FALSE(view->IsInvalid());

    frame.m_wndOutput.OnResultRowClick(IDC_OUTPUT_SLICES, 1);
    EXPECT_EQ(rd.HiSlice, 6);
    EXPECT_TRUE(view->IsInvalid());
    delete child;
}

// The line naming the report written is shown in the output pane also when the pane held the
// slice table or was hidden.
TEST(ViewInFrame, ReportExportShowsItsLineOverTheTablesAndTheHiddenPane)
{
    EnsureApp();
    FramePrompts scripted;
    CScriptedPrompts& prompts = scripted.prompts;
    {
        CMainFrame frame;
        ASSERT_TRUE(frame.LoadFrame());
        frame.resize(900, 700);
        frame.show();
        CMorvastDoc* doc = nullptr;
        CMorvastView* view = nullptr;
        CChildFrame* child = AddSlopeView(frame, doc, view, {2, 2, 1.0});
        ASSERT_TRUE(frame.OnCommand(ID_SET_CHECK));
        ASSERT_TRUE(frame.OnCommand(ID_ANALYSE_CALC));
        ASSERT_TRUE(WaitForRunEnd(*view));
        ASSERT_EQ(doc->m_Slide.m_ResultData.CalculateStatus, CALC_FINISHED);
        ASSERT_TRUE(frame.OnCommand(ID_QUERY_STATUS));
        COutputWnd& pane = frame.m_wndOutput;
        const std::string path = TempPath("view_test_计算书 表.xls");
        for (bool hidden : {false, true}) {
            SCOPED_TRACE(hidden);
            ASSERT_TRUE(frame.OnCommand(ID_QUERY_LIST));
            ASSERT_TRUE(pane.IsTabShown(1));
            ASSERT_FALSE(pane.IsTabShown(0));
            if (hidden) {
                ASSERT_TRUE(frame.OnCommand(ID_WINDOW_OUTPUT));
                ASSERT_FALSE(pane.isVisible());
            }
            std::remove(path.c_str());
            prompts.QueueSaveFile(path);
            ASSERT_TRUE(frame.OnCommand(ID_QUERY_DATAOUT));
            QCoreApplication::processEvents();
            EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
            EXPECT_TRUE(pane.isVisible());
            EXPECT_TRUE(pane.IsTabShown(0));
            ASSERT_GT(pane.m_listLog.count(), 0);
            EXPECT_EQ(pane.m_listLog.item(pane.m_listLog.count() - 1)->text().toStdString(),
                      ">>计算书已导出：" + path);
        }
        std::remove(path.c_str());
        delete child;
    }
}

// A project is never written while its calculation runs: the save command waits for the
// run's end, and saving on the way out (closing the tab) ends the run first.
TEST(ViewInFrame, NoSaveWhileTheCalculationRuns)
{
    EnsureApp();
    FramePrompts scripted;
    CScriptedPrompts& prompts = scripted.prompts;
    {
        CMainFrame frame;
        ASSERT_TRUE(frame.LoadFrame());
        frame.show();
        CMorvastDoc* doc = nullptr;
        CMorvastView* view = nullptr;
        CChildFrame* child = AddSlopeView(frame, doc, view, {150, 150, 0.2});
        ASSERT_TRUE(frame.OnCommand(ID_SET_CHECK));
        EXPECT_TRUE(frame.QueryCommandState(ID_FILE_SAVE).m_bEnabled);
        ASSERT_TRUE(frame.OnCommand(ID_ANALYSE_CALC));
        ASSERT_TRUE(view->Calc().IsRunning());
        EXPECT_FALSE(frame.QueryCommandState(ID_FILE_SAVE).m_bEnabled);
        EXPECT_FALSE(frame.QueryCommandState(ID_FILE_SAVE_AS).m_bEnabled);
        EXPECT_FALSE(frame.OnCommand(ID_FILE_SAVE));
        EXPECT_TRUE(prompts.ShownPrompts().empty());

        const std::string path = TempPath("view_test_running.vlt");
        std::remove(path.c_str());
        prompts.QueueButton(IDYES);
        prompts.QueueSaveFile(path);
        ASSERT_TRUE(frame.SaveModifiedChild(child));
        EXPECT_FALSE(view->Calc().IsRunning());
        EXPECT_EQ(doc->m_Slide.m_ResultData.CalculateStatus, CALC_FINISHED);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
        EXPECT_TRUE(frame.QueryCommandState(ID_FILE_SAVE).m_bEnabled);
        delete child;
        std::remove(path.c_str());
    }
}

// The worker's refresh messages of a project in a background tab leave the output pane on
// the active project.
TEST(ViewInFrame, ABackgroundCalculationKeepsTheOutputPaneOnTheActiveProject)
{
    EnsureApp();
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.show();
    CMorvastDoc* a = nullptr;
    CMorvastView* viewA = nullptr;
    CChildFrame* childA = AddSlopeView(frame, a, viewA, {6, 6, 1.0});
    ASSERT_TRUE(frame.OnCommand(ID_SET_CHECK));
    ASSERT_TRUE(frame.OnCommand(ID_ANALYSE_CALC));

    auto ownedB = std::make_unique<CMorvastDoc>();
    CMorvastDoc* b = ownedB.get();
    b->m_Slide.AppendMessage(">>项目2的记录");
    CChildFrame* childB =
        frame.AddChild(std::move(ownedB), new CMorvastView(b), IDR_MorvastTYPE, "项目2");
    ASSERT_EQ(frame.GetActiveChild(), childB);
    ASSERT_TRUE(WaitForRunEnd(*viewA));
    QListWidget& log = frame.m_wndOutput.m_listLog;
    ASSERT_GT(log.count(), 0);
    EXPECT_EQ(log.item(log.count() - 1)->text().toStdString(), ">>项目2的记录");

    frame.ActivateChild(childA);  // back on the first project: its whole log
    QCoreApplication::processEvents();
    EXPECT_EQ(log.count(), static_cast<int>(a->m_Slide.CopyMessages().size()));
    delete childB;
    delete childA;
}
