/*
 * Runs the Qt program around the host: it paints the working drawing, asks questions for commands,
 * and turns typed lines, clicks, menus, tabs and drops into calls on the host. A question waits in
 * a nested event loop inside QtEditor::Raw, so the window goes on handling events while the asking
 * command is still on the stack. Closing a drawing, quitting and unloading a plug-in therefore
 * look for a lock or an open question first. A close asked for during a question cancels it, and
 * is carried out from the event loop once the lock is released.
 */
#include "cadhost/qt/HostWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "cadhost/Dxf.h"
#include "cadhost/Geometry.h"
#include "cadhost/qt/AppLoadDialog.h"
#include "platform/Prompts.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace cadhost::qt {

namespace {

// The length is passed on because a string_view need not end in a zero byte.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Takes the bytes from the top down: 0xFF8000 gives red 255, green 128, blue 0.
QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Pick radius on the screen. CanvasClick multiplies it by the size of a pixel in drawing units, so
// the reach looks the same at any zoom: at 0.1 units a pixel it is 0.5 units.
constexpr double kPickPixels = 5.0;

// Local plug-in files among dropped addresses.
QStringList PluginFiles(const QMimeData* data)
{
    QStringList out;
    if (!data)
        return out;
    // Web addresses and other file types are left out; the suffix may be in either case.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() &&
            QFileInfo(url.toLocalFile()).suffix().compare(QStringLiteral("arx"), Qt::CaseInsensitive) ==
                0)
            out << url.toLocalFile();
    return out;
}

// Goes through UTF-8 because the limit counts bytes: of a long name in three-byte characters, 26
// characters (78 bytes) remain.
QString Shortened(const QString& name) { return Q(ShortenedForPrint(name.toStdString())); }

const QString kDrawingInUse = QStringLiteral("\n图形正在使用中，不能关闭。\n");

}  // namespace

// Canvas -----------------------------------------------------------------------------------

Canvas::Canvas(HostWindow& window) : QWidget(&window), m_Window(window)
{
    // Without tracking, Qt sends moves only while a button is held, and the cross-hair and the
    // coordinates would stand still.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 240);
    // paintEvent fills the whole area itself, so Qt need not clear it first.
    setAutoFillBackground(false);
}

// The middle of the widget shows m_Centre, and y is turned over because pixels count downwards. In
// an 800 by 600 view with centre (0, 0) and scale 10, pixel (500, 200) is the point (10, 10).
// ToPixel is the exact inverse, so the two must change together.
Point3d Canvas::ToWorld(const QPointF& px) const
{
    return {m_Centre.x + (px.x() - width() / 2.0) / m_Scale,
            m_Centre.y - (px.y() - height() / 2.0) / m_Scale, 0.0};
}

QPointF Canvas::ToPixel(const Point3d& p) const
{
    return {width() / 2.0 + (p.x - m_Centre.x) * m_Scale, height() / 2.0 - (p.y - m_Centre.y) * m_Scale};
}

void Canvas::ZoomExtents()
{
    Database* db = m_Window.TheHost().Docs().WorkingDatabase();
    Point3d lo, hi;
    if (!db || !Extents(*db, lo, hi)) {
        // With no drawing or nothing in it, the view goes to the origin at ten pixels a unit.
        m_Centre = {};
        m_Scale = 10.0;
    } else {
        m_Centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0};
        // The floor keeps a single point or a straight horizontal line from dividing by zero.
        const double w = std::max(hi.x - lo.x, 1e-9), h = std::max(hi.y - lo.y, 1e-9);
        // The 40 pixels leave a margin of 20 on each side, and the smaller ratio wins so that both
        // directions fit. A drawing of 100 by 50 in a view of 840 by 640 gives 8 and 12, so the
        // scale is 8. The clamp also catches a view narrower than its margins, where the ratio
        // would be negative.
        m_Scale = std::clamp(std::min((width() - 40) / w, (height() - 40) / h), 1e-9, 1e9);
    }
    KeepArea();
    update();
}

void Canvas::KeepArea()
{
    if (width() <= 0 || height() <= 0)
        return;
    // The visible part in drawing units, as resizeEvent wants to restore it. It is recorded after
    // a zoom but not after a resize. A view 1000 pixels wide at scale 10 keeps 100 units: shrunk
    // to 500 the scale drops to 5, and widened again it returns to 10.
    m_AreaWidth = width() / m_Scale;
    m_AreaHeight = height() / m_Scale;
}

void Canvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(33, 40, 48));
    p.setRenderHint(QPainter::Antialiasing);
    Database* db = m_Window.TheHost().Docs().WorkingDatabase();
    if (db) {
        for (ObjectId id : db->ModelSpace()) {
            const Entity* e = db->Get(id);
            if (!e)
                continue;
            // An entity whose layer has no record is still drawn.
            const LayerRecord* layer = db->Layers().Find(e->Layer);
            if (layer && (layer->Off || layer->Frozen))
                continue;
            const QColor colour = Rgb(ColorIndexToRgb(db->EffectiveColor(*e)));
            p.setPen(QPen(colour, 1));
            if (const auto* t = EntityCast<Text>(e)) {
                // Text with left and baseline alignment hangs on Position; any other alignment
                // uses AlignmentPoint.
                const Point3d& at = t->HorizontalMode == Text::kLeft && t->VerticalMode == Text::kBase
                                        ? t->Position
                                        : t->AlignmentPoint;
                QFont f = p.font();
                // The height in pixels follows the zoom: 2.5 units at scale 10 make 25 pixels. Qt
                // needs a size above zero, and the upper limit keeps a close zoom from asking for
                // enormous glyphs.
                f.setPixelSize(std::clamp(static_cast<int>(t->Height * m_Scale), 1, 2000));
                p.setFont(f);
                const QString s = Q(t->TextString);
                const QPointF at_px = ToPixel(at);
                const double w = p.fontMetrics().horizontalAdvance(s);
                // drawText starts at the left end of the baseline, so centred text moves left by
                // half its width and right-aligned text by all of it.
                double x = at_px.x();
                if (t->HorizontalMode == Text::kCenter || t->HorizontalMode == Text::kMid)
                    x -= w / 2;
                if (t->HorizontalMode == Text::kRight)
                    x -= w;
                p.drawText(
                    QPointF(x, at_px.y() -
                                   (t->VerticalMode == Text::kBottom ? p.fontMetrics().descent() : 0)),
                    s);
                continue;
            }
            for (const auto& run : Tessellate(*e)) {
                QPolygonF poly;
                for (const Point3d& q : run)
                    poly << ToPixel(q);
                // A polyline of one point would leave no mark, so the point is drawn by itself.
                if (poly.size() == 1)
                    p.drawPoint(poly[0]);
                else
                    p.drawPolyline(poly);
            }
        }
    }
    for (const TempVector& v : m_Window.Ed().TempVectors()) {
        p.setPen(QPen(Rgb(ColorIndexToRgb(v.Color)), v.Highlight ? 2 : 1,
                      v.Highlight ? Qt::DashLine : Qt::SolidLine));
        p.drawLine(ToPixel(v.From), ToPixel(v.To));
    }
    if (const Point3d* base = m_Window.Ed().RubberBandBase()) {
        p.setPen(QPen(Qt::white, 1, Qt::DashLine));
        // The free end is the mouse in pixels already, so only the base point is converted.
        p.drawLine(ToPixel(*base), m_Mouse);
    }
    // Cross-hair cursor.
    p.setPen(QPen(QColor(200, 200, 200), 1));
    p.drawLine(QPointF(m_Mouse.x() - 10, m_Mouse.y()), QPointF(m_Mouse.x() + 10, m_Mouse.y()));
    p.drawLine(QPointF(m_Mouse.x(), m_Mouse.y() - 10), QPointF(m_Mouse.x(), m_Mouse.y() + 10));
}

void Canvas::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::MiddleButton) {
        // Only the start of a pan is noted here; the view moves in mouseMoveEvent.
        m_PanFrom = e->position();
        return;
    }
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)
        emit Clicked(ToWorld(e->position()), e->button() == Qt::RightButton);
}

void Canvas::mouseMoveEvent(QMouseEvent* e)
{
    m_Mouse = e->position();
    // m_PanFrom keeps its value after the button is released, so the button state must be tested
    // as well.
    if (m_PanFrom && (e->buttons() & Qt::MiddleButton)) {
        const QPointF d = e->position() - *m_PanFrom;
        // The drawing follows the hand: 20 pixels to the right at scale 10 move the centre 2 units
        // to the left. The sign for y is opposite because pixels count downwards.
        m_Centre.x -= d.x() / m_Scale;
        m_Centre.y += d.y() / m_Scale;
        // The next move is measured from here; keeping the first position would add the earlier
        // distance again.
        m_PanFrom = e->position();
    }
    const Point3d w = ToWorld(m_Mouse);
    m_Window.statusBar()->showMessage(QString::asprintf("%.3f, %.3f", w.x, w.y));
    update();
}

void Canvas::wheelEvent(QWheelEvent* e)
{
    // The point under the cursor stays in place: it is taken before and after the scale changes,
    // and the centre moves by the difference. With the centre at 0 and the cursor 100 pixels to
    // its right, going from scale 10 to 12.5 turns 10 into 8, so the centre moves to 2.
    const Point3d before = ToWorld(e->position());
    // 0.8 is the inverse of 1.25, so a step in and a step out give the old scale again.
    const double f = e->angleDelta().y() > 0 ? 1.25 : 0.8;
    m_Scale = std::clamp(m_Scale * f, 1e-9, 1e9);
    const Point3d after = ToWorld(e->position());
    m_Centre.x += before.x - after.x;
    m_Centre.y += before.y - after.y;
    KeepArea();
    update();
}

void Canvas::resizeEvent(QResizeEvent* e)
{
    // What was visible stays visible: a docked palette or a smaller window shows the same
    // part of the drawing, smaller, and the palette gone shows it as before.
    const QSize after = e->size();
    if (m_AreaWidth > 0 && m_AreaHeight > 0 && after.width() > 0 && after.height() > 0)
        m_Scale =
            std::clamp(std::min(after.width() / m_AreaWidth, after.height() / m_AreaHeight), 1e-9, 1e9);
    update();
}

// Editor -----------------------------------------------------------------------------------

void QtEditor::Print(std::string_view text) { m_Window.AppendOutput(Q(text)); }

void QtEditor::PostCommandPrompt() { m_Window.ShowPrompt(QStringLiteral("命令: ")); }

void QtEditor::FocusDrawingView() { m_Window.DrawingCanvas()->setFocus(); }

void QtEditor::Redraw()
{
    Editor::Redraw();
    m_Window.DrawingCanvas()->update();
}

void QtEditor::UpdateDisplay() { m_Window.DrawingCanvas()->update(); }

Editor::Answer QtEditor::Raw(Ask kind, std::string_view prompt, const Point3d* base)
{
    // The prompt is shown even when a question is already open and this one gets the default
    // answer at once.
    Print(prompt);
    if (m_Loop)
        return Editor::Answer{};  // one question at a time
    m_Kind = kind;
    m_Answer = Editor::Answer{};
    m_Answered = false;
    // Remembered because the user can switch tabs while the question waits; CanvasClick compares
    // it with the active drawing.
    m_AskingIn = m_Window.TheHost().Docs().Active();
    m_Base.reset();
    if (base)
        m_Base = *base;
    QEventLoop loop;
    // This pointer also marks that a question is open: Answer does nothing without it. It points
    // to a local object, so it is cleared as soon as exec returns.
    m_Loop = &loop;
    loop.exec();
    m_Loop = nullptr;
    m_AskingIn = nullptr;
    m_Base.reset();
    m_Window.DrawingCanvas()->update();
    return m_Answer;
}

void QtEditor::Answer(const Editor::Answer& a)
{
    // Two clicks handled before the loop ends: the first one answers.
    if (!m_Loop || m_Answered)
        return;
    m_Answer = a;
    m_Answered = true;
    m_Loop->quit();
}

// Harmless when no question is open, because Answer then returns at once. Otherwise Raw hands the
// Cancel status to the command that asked.
void QtEditor::Escape()
{
    Editor::Answer a;
    a.status = InputStatus::Cancel;
    Answer(a);
}

void QtEditor::TypedLine(const QString& line)
{
    Editor::Answer a;
    const QString t = line.trimmed();
    if (t.isEmpty()) {
        // An empty line means that the user pressed Enter without a value, which differs from a
        // cancel.
        a.status = InputStatus::None;
        Answer(a);
        return;
    }
    if (m_Kind == Ask::Integer) {
        int v = 0;
        // Text that is no integer falls through and is answered as a keyword.
        if (ParseInt(t.toStdString(), v)) {
            a.status = InputStatus::Normal;
            a.value = v;
            Answer(a);
            return;
        }
    } else if (m_Kind == Ask::Point) {
        const QStringList parts = t.split(',');
        double x = 0, y = 0;
        // "3,4" gives the point (3, 4, 0). "3,4,5" has three parts and so goes on as a keyword.
        if (parts.size() == 2 && ParseDouble(parts[0].toStdString(), x) &&
            ParseDouble(parts[1].toStdString(), y)) {
            a.status = InputStatus::Normal;
            a.point = {x, y, 0};
            Answer(a);
            return;
        }
    }
    // Anything else counts as a keyword; the options decide whether it is taken.
    a.status = InputStatus::Keyword;
    a.keyword = t.toStdString();
    Answer(a);
}

void QtEditor::CanvasClick(const Point3d& world, bool right, double pixelSize)
{
    if (!Asking())
        return;
    // The question belongs to the drawing it was asked in: a click in another one is not
    // taken.
    DocManager& docs = m_Window.TheHost().Docs();
    if (docs.Active() != m_AskingIn) {
        // m_AskingIn may point to a drawing that has been destroyed, so IsOpen must agree before
        // its name is read.
        if (docs.IsOpen(m_AskingIn))
            Print("\n点取未采用：正在等待图形 " + m_AskingIn->Name() +
                  " 中的输入，请切换回该图形后点取。\n");
        else
            Print("\n点取未采用：等待输入的图形已关闭。\n");
        return;
    }
    Editor::Answer a;
    // A right click answers like Enter on an empty line, whatever kind of value is asked for.
    if (right) {
        a.status = InputStatus::None;
        Answer(a);
        return;
    }
    // A left click cannot give a number; the question stays open.
    if (m_Kind == Ask::Integer)
        return;
    a.point = world;
    if (m_Kind == Ask::Entity) {
        Database* db = m_AskingIn ? &m_AskingIn->Db() : nullptr;
        a.id = db ? NearestEntity(*db, world, kPickPixels * pixelSize) : kNullId;
        // A click on empty space still ends the question, with the Error status, and the caller
        // decides whether to ask again.
        a.status = a.id == kNullId ? InputStatus::Error : InputStatus::Normal;
    } else {
        a.status = InputStatus::Normal;
    }
    Answer(a);
}

// Window -----------------------------------------------------------------------------------

HostWindow::HostWindow()
{
    setWindowTitle(QStringLiteral("cadhost"));
    // The host keeps a reference to the editor, so the editor is made first. The window itself
    // serves as the host's palette area.
    m_Editor = std::make_unique<QtEditor>(*this);
    m_Host = std::make_unique<Host>(*m_Editor, this);
    const QString roam = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    m_Host->SetRoamableRoot(roam.toStdString());

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    m_Tabs = new QTabBar(central);
    m_Tabs->setTabsClosable(true);
    m_Canvas = new Canvas(*this);
    auto* split = new QSplitter(Qt::Vertical, central);
    split->addWidget(m_Canvas);
    auto* cmd = new QWidget(split);
    auto* cmdLayout = new QVBoxLayout(cmd);
    cmdLayout->setContentsMargins(2, 2, 2, 2);
    m_History = new QPlainTextEdit(cmd);
    m_History->setReadOnly(true);
    // Old lines drop off the top, so a long session does not grow the history without end.
    m_History->setMaximumBlockCount(5000);
    m_Command = new QLineEdit(cmd);
    cmdLayout->addWidget(m_History);
    cmdLayout->addWidget(m_Command);
    split->addWidget(cmd);
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    layout->addWidget(m_Tabs);
    layout->addWidget(split);
    setCentralWidget(central);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    statusBar();

    connect(m_Command, &QLineEdit::returnPressed, this, [this] {
        const QString line = m_Command->text();
        // Taken and cleared before Execute: the command may ask a question in a nested loop, and
        // the answer is typed into this same field.
        m_Command->clear();
        Execute(line);
    });
    connect(m_Canvas, &Canvas::Clicked, this, [this](Point3d w, bool right) {
        if (m_Editor->Asking())
            m_Editor->CanvasClick(w, right, m_Canvas->PixelSize());
    });
    connect(m_Tabs, &QTabBar::currentChanged, this, [this](int i) {
        // Also fires while RefreshTabs rebuilds the tabs. Acting on it then would switch drawings
        // and reset the view for changes the user did not make.
        if (m_Refreshing || i < 0)
            return;
        // A tab's index is the drawing's position in Documents(), since RefreshTabs adds the tabs
        // in that order.
        const auto docs = m_Host->Docs().Documents();
        if (i < static_cast<int>(docs.size()))
            m_Host->Docs().Activate(docs[i]);
        m_Canvas->ZoomExtents();
    });
    connect(m_Tabs, &QTabBar::tabCloseRequested, this, [this](int i) {
        const auto docs = m_Host->Docs().Documents();
        if (i >= 0 && i < static_cast<int>(docs.size()))
            CloseDrawing(docs[i]);
    });
    m_Host->Docs().AddReactor(this);
    m_Host->SetUrlOpener([](const std::string& url) {
        // The address is an argument of its own with no shell in between, so '&' or '?' in it has
        // no special meaning. True means that the process started, not that a page was shown.
        return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(url)});
    });
    m_Host->Commands().Add("cadhost", "_appload", "ap", kCmdModal, [this] { ShowAppLoad(); });
    setAcceptDrops(true);
    // Set before any plug-in is loaded, so a popup added in its load message shows up at once.
    m_Host->Menus().Changed = [this] { RebuildMenus(); };
    m_Plugins = std::make_unique<PluginLoader>(*m_Host);
    RebuildMenus();
    resize(1200, 800);
}

HostWindow::~HostWindow()
{
    // The callbacks are cut before the plug-ins go: a plug-in that changes documents or menus
    // while unloading would otherwise call back into a window being destroyed. The loader is reset
    // last, while the host it passes to the plug-ins still exists.
    m_Host->Docs().RemoveReactor(this);
    m_Host->Menus().Changed = nullptr;
    m_Plugins.reset();
}

void HostWindow::Start(const std::string& productKey, const QStringList& drawings)
{
    // A failure is reported and start-up goes on.
    if (!RegisterHostProduct(CRegistry::Shared()))
        AppendOutput(
            QStringLiteral("\n无法在注册表中登记本程序：%1\n").arg(Q(CRegistry::Shared().Path())));
    if (drawings.isEmpty())
        NewDrawing();
    for (const QString& f : drawings)
        OpenDrawing(f);
    // Comes after the drawings, so the ones that opened are already there when a plug-in gets its
    // load message.
    LoadPlugins(productKey);
    m_Editor->PostCommandPrompt();
}

void HostWindow::AppendOutput(const QString& text)
{
    // The user may have clicked into the history, and insertPlainText writes at the cursor. It is
    // used because it starts no new paragraph; the texts bring their own line breaks.
    m_History->moveCursor(QTextCursor::End);
    m_History->insertPlainText(text);
    m_History->verticalScrollBar()->setValue(m_History->verticalScrollBar()->maximum());
}

void HostWindow::ShowPrompt(const QString& prompt) { AppendOutput(QStringLiteral("\n") + prompt); }

void HostWindow::NewDrawing()
{
    // The drawing gets a name but no path here, so its first save asks for a file. Names count up
    // from Drawing1.dxf.
    m_Host->Docs().Create(QStringLiteral("Drawing%1.dxf").arg(++m_Untitled).toStdString());
    RefreshTabs();
    m_Canvas->ZoomExtents();
}

bool HostWindow::OpenDrawing(const QString& path)
{
    // A second copy of an open drawing would let one save overwrite the other's work: the open
    // one is shown instead.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (Document* open : m_Host->Docs().Documents())
        if (!canonical.isEmpty() && QFileInfo(Q(open->Path())).canonicalFilePath() == canonical) {
            m_Host->Docs().Activate(open);
            RefreshTabs();
            m_Canvas->ZoomExtents();
            AppendOutput(QStringLiteral("\n图形 %1 已经打开。\n").arg(Q(open->Name())));
            return true;
        }
    // Read into a separate database first, so a file that cannot be read leaves no empty drawing
    // behind.
    Database db;
    const DxfResult r = ReadDxfFile(path.toStdString(), db);
    if (!r.Ok) {
        Prompts().AppMessageBox(QStringLiteral("无法读取 %1：%2").arg(path, Q(r.Error)).toStdString());
        return false;
    }
    Document* doc = m_Host->Docs().Create(QFileInfo(path).fileName().toStdString());
    doc->SetPath(path.toStdString());
    doc->ReplaceDb(std::move(db));
    if (r.Skipped > 0)
        AppendOutput(
            QStringLiteral("\n%1：%2 个实体不能显示（不支持的类型，或在图纸空间中），保存时原样保留\n")
                .arg(QFileInfo(path).fileName())
                .arg(r.Skipped));
    RefreshTabs();
    m_Canvas->ZoomExtents();
    return true;
}

bool HostWindow::SaveDrawing(Document* doc, bool askPath)
{
    // IsOpen checks the pointer before the drawing is used.
    if (!doc || !m_Host->Docs().IsOpen(doc))
        return false;
    QString path = Q(doc->Path());
    if (askPath || path.isEmpty()) {
        FileDialogOptions o;
        o.initialName = doc->Name();
        // A drawing read from a file is saved beside it unless the user goes elsewhere.
        if (!path.isEmpty())
            o.initialDir = QFileInfo(path).absolutePath().toStdString();
        o.defaultExt = "dxf";
        o.filter = "DXF (*.dxf)|*.dxf||";
        std::string chosen;
        if (!Prompts().SaveFileDialog(o, chosen))
            return false;
        path = Q(chosen);
        // The file of another open drawing is not written over: that drawing's save would then
        // overwrite this one.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        for (Document* open : m_Host->Docs().Documents())
            if (open != doc && !canonical.isEmpty() &&
                QFileInfo(Q(open->Path())).canonicalFilePath() == canonical) {
                Prompts().AppMessageBox("图形 " + open->Name() +
                                        " 已经打开，不能覆盖它的文件，请另选文件名。");
                return false;
            }
    }
    std::string error;
    // Path, name and saved mark change only after the file is written. A failed write leaves the
    // drawing modified and under its old name.
    if (!WriteDxfFile(doc->Db(), path.toStdString(), error)) {
        Prompts().AppMessageBox(error);
        return false;
    }
    if (doc->Path() != path.toStdString()) {
        doc->SetPath(path.toStdString());
        doc->SetName(QFileInfo(path).fileName().toStdString());
        RefreshTabs();
    }
    doc->SetSaved();
    return true;
}

// True means that the close may go on. After "yes" that depends on the save, so cancelling the
// file dialog also cancels the close.
bool HostWindow::ConfirmClose(Document* doc)
{
    if (!doc->IsModified())
        return true;
    const std::string question = "是否保存对 " + doc->Name() + " 的更改？";
    switch (Prompts().AppMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return SaveDrawing(doc, false);
    case IDNO: return true;
    default: return false;
    }
}

void HostWindow::CloseDrawing(Document* doc)
{
    DocManager& docs = m_Host->Docs();
    if (!docs.IsOpen(doc))
        return;
    if (doc->LockCount() > 0) {
        // Locked with no question open means that a command is busy, and there is nothing to
        // cancel; the close is refused.
        if (!m_Editor->InInput()) {
            AppendOutput(kDrawingInUse);
            return;
        }
        // The question ends now; the drawing closes when its command lets go of it.
        if (std::find(m_CloseAfterInput.begin(), m_CloseAfterInput.end(), doc) ==
            m_CloseAfterInput.end())
            m_CloseAfterInput.push_back(doc);
        // Cancelling lets the command finish and release its lock. DocumentLockModeChanged then
        // schedules FinishClosesAfterInput, which calls CloseDrawing again for the noted drawing.
        m_Editor->Escape();
        return;
    }
    // Unsaved work is asked about; the drawing may have gone or been locked meanwhile.
    if (!ConfirmClose(doc) || !docs.IsOpen(doc) || doc->LockCount() > 0)
        return;
    docs.Close(doc);
    RefreshTabs();
    m_Canvas->ZoomExtents();
}

void HostWindow::FinishClosesAfterInput()
{
    // The list is moved out before the loop because CloseDrawing can change it, either by noting a
    // drawing again or through DocumentToBeDestroyed. A drawing that vanished meanwhile is caught
    // by the IsOpen test there.
    const std::vector<Document*> pending = std::move(m_CloseAfterInput);
    m_CloseAfterInput.clear();
    for (Document* doc : pending)
        CloseDrawing(doc);
    if (m_QuitAfterInput) {
        // Cleared before close(), because closeEvent may set it again if another question is open.
        m_QuitAfterInput = false;
        close();
    }
}

// A stale pointer left in the list could later match a new drawing at the same address.
void HostWindow::DocumentToBeDestroyed(Document* doc) { std::erase(m_CloseAfterInput, doc); }

void HostWindow::DocumentLockModeChanged(Document* doc)
{
    // Locks are counted, so releasing an inner one changes nothing yet.
    if (doc->LockCount() > 0)
        return;
    // For a pending quit the release of any drawing counts; closeEvent then checks all of them
    // again.
    const bool waited = m_QuitAfterInput || std::find(m_CloseAfterInput.begin(), m_CloseAfterInput.end(),
                                                      doc) != m_CloseAfterInput.end();
    // Later, from the event loop: the command that held the lock is still running.
    if (waited)
        QTimer::singleShot(0, this, [this] { FinishClosesAfterInput(); });
}

void HostWindow::RefreshTabs()
{
    // Removing and adding tabs emits currentChanged, and the flag tells its handler to ignore
    // that.
    m_Refreshing = true;
    while (m_Tabs->count() > 0)
        m_Tabs->removeTab(0);
    const auto docs = m_Host->Docs().Documents();
    for (std::size_t i = 0; i < docs.size(); ++i) {
        // A '&' in a file name is shown, not taken as a shortcut mark.
        m_Tabs->addTab(Q(docs[i]->Name()).replace(QLatin1Char('&'), QStringLiteral("&&")));
        if (docs[i] == m_Host->Docs().Active())
            m_Tabs->setCurrentIndex(static_cast<int>(i));
    }
    m_Refreshing = false;
}

void HostWindow::LoadPlugins(const std::string& productKey)
{
    CRegistry& reg = CRegistry::Shared();
    std::vector<std::string> keys;
    // A given key limits loading to that product; without one, all the product keys found are
    // tried. A file registered under two keys is loaded once, since LoadRegistered skips it the
    // second time.
    if (!productKey.empty())
        keys.push_back(productKey);
    else
        keys = ProductKeysWithApplications(reg);
    for (const std::string& key : keys)
        m_Plugins->LoadRegistered(RegisteredPlugins(reg, key));
    RebuildMenus();
}

bool HostWindow::LoadPluginFile(const QString& path)
{
    const QFileInfo info(path);
    std::string error;
    // The loader compares paths as text, so a relative one is made absolute first. It also keeps
    // dlopen from searching the library folders for a name without a slash.
    const bool ok = m_Plugins->Load(info.absoluteFilePath().toStdString(), error);
    if (ok)
        AppendOutput(QStringLiteral("\n%1 已成功加载。\n").arg(info.fileName()));
    else
        AppendOutput(QStringLiteral("\n无法加载 %1：%2\n").arg(path, Q(error)));
    RebuildMenus();
    // The dialog is made on first use, so it may not exist yet.
    if (m_AppLoad)
        m_AppLoad->Refresh();
    return ok;
}

bool HostWindow::UnloadPluginFile(const QString& path)
{
    // The plug-in's code may be the one asking.
    if (m_Editor->InInput()) {
        AppendOutput(QStringLiteral("\n正在等待输入，不能卸载应用程序。\n"));
        return false;
    }
    // The path is used as given and must be spelled as the loader holds it; the dialog passes the
    // text from its list.
    const bool ok = m_Plugins->Unload(path.toStdString());
    if (ok)
        AppendOutput(QStringLiteral("\n%1 已卸载。\n").arg(QFileInfo(path).fileName()));
    RebuildMenus();
    if (m_AppLoad)
        m_AppLoad->Refresh();
    return ok;
}

void HostWindow::ShowAppLoad()
{
    // Made once and owned by the window, so it remembers the last folder between uses.
    if (!m_AppLoad)
        m_AppLoad = new AppLoadDialog(*this);
    m_AppLoad->Refresh();
    // open() returns at once, so the command ends while the dialog is still showing and does not
    // keep others busy.
    m_AppLoad->open();
}

void HostWindow::RebuildMenus()
{
    QMenuBar* bar = menuBar();
    // The bar is built anew each time: the fixed menus first, then the popups in bar order.
    bar->clear();
    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(QStringLiteral("新建(&N)"), this, [this] { NewDrawing(); });
    file->addAction(QStringLiteral("打开(&O)..."), this, [this] {
        FileDialogOptions o;
        o.filter = "DXF (*.dxf)|*.dxf||";
        std::string chosen;
        if (Prompts().OpenFileDialog(o, chosen))
            OpenDrawing(Q(chosen));
    });
    file->addAction(QStringLiteral("保存(&S)"), this,
                    [this] { SaveDrawing(m_Host->Docs().Active(), false); });
    file->addAction(QStringLiteral("另存为(&A)..."), this,
                    [this] { SaveDrawing(m_Host->Docs().Active(), true); });
    file->addAction(QStringLiteral("关闭(&C)"), this, [this] { CloseDrawing(m_Host->Docs().Active()); });
    file->addSeparator();
    file->addAction(QStringLiteral("退出(&X)"), this, [this] { close(); });
    QMenu* view = bar->addMenu(QStringLiteral("视图(&V)"));
    view->addAction(QStringLiteral("范围缩放(&E)"), this, [this] { m_Canvas->ZoomExtents(); });
    view->addAction(QStringLiteral("重画(&R)"), this, [this] { m_Editor->Redraw(); });
    for (PopupMenu* popup : m_Host->Menus().Bar()) {
        QMenu* m = bar->addMenu(Q(popup->Name));
        for (const MenuItem& item : popup->Items) {
            if (item.Separator) {
                m->addSeparator();
                continue;
            }
            // Copied, because the action can outlive the item: the plug-in may change its popup
            // before the bar is rebuilt.
            const QString macro = Q(item.Macro);
            m->addAction(Q(item.Label), this, [this, macro] { RunMacro(macro); });
        }
    }
}

void HostWindow::Execute(const QString& line)
{
    if (m_Editor->InInput()) {
        // "'name" starts a transparent command inside the question; anything else answers it.
        const QString t = line.trimmed();
        // A lone quote is not a command and goes on as an answer.
        if (t.startsWith('\'') && t.size() > 1) {
            // Only the first word counts: "'pan fast" runs "pan" and drops the rest.
            const QString name = t.mid(1).section(' ', 0, 0);
            if (m_Host->Commands().Run(name.toStdString()) != CommandStatus::Ok)
                AppendOutput(QStringLiteral("\n不能透明执行“%1”。\n").arg(Shortened(name)));
            RebuildMenus();
            return;
        }
        m_Editor->TypedLine(line);
        return;
    }
    const QString name = line.trimmed().section(' ', 0, 0);
    if (name.isEmpty())
        return;
    AppendOutput(QStringLiteral("\n命令: ") + Shortened(name) + QStringLiteral("\n"));
    // The built-in names are tested before the registry, so a registered command called "redraw"
    // or "zoom" is not reached by typing it.
    if (name.compare(QStringLiteral("redraw"), Qt::CaseInsensitive) == 0) {
        m_Editor->Redraw();
        return;
    }
    if (name.compare(QStringLiteral("zoom"), Qt::CaseInsensitive) == 0) {
        m_Canvas->ZoomExtents();
        return;
    }
    if (name.compare(QStringLiteral("_browser"), Qt::CaseInsensitive) == 0 ||
        name.compare(QStringLiteral("browser"), Qt::CaseInsensitive) == 0) {
        // Passes on what follows the name, leading blank included, and BrowserCommand trims it.
        BrowserCommand(*m_Host, line.trimmed().mid(name.size()).toStdString());
        return;
    }
    // Returns when the command has finished, its questions included.
    switch (m_Host->Commands().Run(name.toStdString())) {
    case CommandStatus::Unknown:
        AppendOutput(QStringLiteral("未知命令“%1”。\n").arg(Shortened(name)));
        break;
    case CommandStatus::Busy: AppendOutput(QStringLiteral("另一命令正在执行。\n")); break;
    case CommandStatus::Ok: break;
    }
    // Adding an item to a popup does not call Changed, so the bar is built again after a command.
    RebuildMenus();
    m_Canvas->update();
}

void HostWindow::RunMacro(const QString& macro)
{
    // A menu item chosen during a question runs its command transparently when it may.
    const QString name = macro.trimmed().section(' ', 0, 0);
    if (m_Editor->InInput()) {
        const Command* c = m_Host->Commands().Find(name.toStdString());
        if (c && (c->Flags & kCmdTransparent)) {
            // The quote sends the name through the transparent branch of Execute, so it is not
            // taken as an answer to the question.
            Execute(QStringLiteral("'") + name);
            return;
        }
        // Any other macro only cancels the question; its command is not started.
        m_Editor->Escape();
        return;
    }
    Execute(macro);
}

void HostWindow::keyPressEvent(QKeyEvent* e)
{
    // Outside a question Escape is left to Qt.
    if (e->key() == Qt::Key_Escape && m_Editor->InInput()) {
        m_Editor->Escape();
        return;
    }
    // Typing anywhere goes to the command line.
    if (!e->text().isEmpty() && e->text()[0].isPrint() && !m_Command->hasFocus()) {
        // The focus moves and the first character is put in by hand, since this key press has
        // already gone elsewhere.
        m_Command->setFocus();
        m_Command->insert(e->text());
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) &&
        !m_Command->hasFocus()) {
        // Enter outside the command line acts as an empty line: it answers an open question with
        // None and otherwise does nothing.
        Execute(QString());
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void HostWindow::closeEvent(QCloseEvent* e)
{
    const auto docs = m_Host->Docs().Documents();
    if (std::any_of(docs.begin(), docs.end(), [](const Document* d) { return d->LockCount() > 0; })) {
        // A command still works in a drawing: end its question and close after it.
        e->ignore();
        if (m_Editor->InInput()) {
            // Noted before the cancel, so the quit is known when the command releases its lock and
            // DocumentLockModeChanged looks for it.
            m_QuitAfterInput = true;
            m_Editor->Escape();
        } else {
            AppendOutput(kDrawingInUse);
        }
        return;
    }
    // Every drawing with unsaved work is asked about; 取消 keeps them all open.
    for (Document* doc : docs)
        if (m_Host->Docs().IsOpen(doc) && !ConfirmClose(doc)) {
            e->ignore();
            return;
        }
    // Reached once each drawing has been confirmed, so a cancel at the last one still leaves the
    // earlier ones open, saved or not.
    m_Host->Docs().CloseAll();
    e->accept();
}

// An enter is taken as the moves after it are.
void HostWindow::dragEnterEvent(QDragEnterEvent* e) { dragMoveEvent(e); }

void HostWindow::dragMoveEvent(QDragMoveEvent* e)
{
    // The file stays where it is: the drag source is told it was copied.
    if (!PluginFiles(e->mimeData()).isEmpty() && (e->possibleActions() & Qt::CopyAction)) {
        // Set explicitly, because the source may propose a move, after which it could delete its
        // file.
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        QMainWindow::dragMoveEvent(e);
    }
}

void HostWindow::dropEvent(QDropEvent* e)
{
    const QStringList files = PluginFiles(e->mimeData());
    // Applies the same test as the drag moves; a drop without plug-in files goes to the base
    // class.
    if (files.isEmpty() || !(e->possibleActions() & Qt::CopyAction)) {
        QMainWindow::dropEvent(e);
        return;
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
    // Files are loaded one by one, and a failure is printed without stopping the rest.
    for (const QString& f : files)
        LoadPluginFile(f);
}

}  // namespace cadhost::qt
