#pragma once
// The host's main window: document tabs, the drawing canvas, the command line and the dock
// area where plug-ins put their palettes.

#include <QEventLoop>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QWidget>
#include <memory>
#include <optional>

#include "cadhost/Host.h"
#include "cadhost/Plugin.h"

namespace cadhost::qt {

class HostWindow;

class Canvas : public QWidget
{
    Q_OBJECT
public:
    explicit Canvas(HostWindow& window);
    void ZoomExtents();
    Point3d ToWorld(const QPointF& pixel) const;
    QPointF ToPixel(const Point3d& p) const;
    double PixelSize() const { return m_Scale > 0 ? 1.0 / m_Scale : 1.0; }

signals:
    void Clicked(Point3d world, bool right);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // The area of the drawing in view, set by a fit or a zoom, is kept when the view's size
    // changes.
    void KeepArea();
    HostWindow& m_Window;
    double m_Scale = 10.0;  // pixels per drawing unit
    Point3d m_Centre;
    double m_AreaWidth = 0.0, m_AreaHeight = 0.0;  // drawing units; 0 until the first fit
    QPointF m_Mouse;
    std::optional<QPointF> m_PanFrom;
};

// Editor on the command line and the canvas. Input runs a local event loop until the user
// answers; Escape cancels, Enter or a right click gives no value. Clicks answer only in the
// drawing the question was asked in.
class QtEditor : public Editor
{
public:
    explicit QtEditor(HostWindow& window) : m_Window(window) {}
    void Print(std::string_view text) override;
    void PostCommandPrompt() override;
    void FocusDrawingView() override;
    void Redraw() override;
    void UpdateDisplay() override;
    const Point3d* RubberBandBase() const { return m_Base ? &*m_Base : nullptr; }
    // A question waits for its answer (one answer only: what comes after it is dropped).
    bool Asking() const { return m_Loop != nullptr && !m_Answered; }
    // Inside a question's input loop, answered or not: the command that asked still runs.
    bool InInput() const { return m_Loop != nullptr; }
    void Answer(const Answer& a);
    void TypedLine(const QString& line);
    void CanvasClick(const Point3d& world, bool right, double pixelSize);
    void Escape();

protected:
    Editor::Answer Raw(Ask kind, std::string_view prompt, const Point3d* base) override;

private:
    HostWindow& m_Window;
    QEventLoop* m_Loop = nullptr;
    Ask m_Kind = Ask::Point;
    Editor::Answer m_Answer;
    bool m_Answered = false;
    Document* m_AskingIn = nullptr;  // the drawing active when the question was asked
    std::optional<Point3d> m_Base;
};

class AppLoadDialog;

class HostWindow : public QMainWindow, public PaletteArea, private DocManagerReactor
{
    Q_OBJECT
public:
    HostWindow();
    ~HostWindow() override;

    // Start-up: registers the host's product key when it is missing, opens the drawings (a
    // new one when none is given), loads the plug-ins registered under `productKey` (every
    // product key when empty) and shows the prompt.
    void Start(const std::string& productKey, const QStringList& drawings);

    Host& TheHost() { return *m_Host; }
    QtEditor& Ed() { return *m_Editor; }
    Canvas* DrawingCanvas() { return m_Canvas; }
    void* MainWindow() override { return static_cast<QMainWindow*>(this); }
    void* DrawingView() override { return m_Canvas; }

    void AppendOutput(const QString& text);
    void ShowPrompt(const QString& prompt);
    bool OpenDrawing(const QString& path);
    void NewDrawing();
    void LoadPlugins(const std::string& productKey);
    // Loads one plug-in file ("ap", or a file dropped on the window); the outcome is printed
    // on the command line.
    bool LoadPluginFile(const QString& path);
    // Unloads one; refused while a question is open.
    bool UnloadPluginFile(const QString& path);
    PluginLoader& Plugins() { return *m_Plugins; }
    // The dialog of "ap" (made by the first "ap").
    AppLoadDialog* AppLoad() const { return m_AppLoad; }
    // Writes the drawing to its file, or to one chosen in the Save As dialog (always with
    // `askPath`, and when it has none); false when cancelled or not written.
    bool SaveDrawing(Document* doc, bool askPath);
    // Closes a drawing. A drawing locked by an input is closed once the input, cancelled
    // here, has ended; one locked otherwise is not closed. A modified drawing is asked
    // about first ("是否保存对 <name> 的更改？" 是/否/取消); 取消 keeps it open.
    void CloseDrawing(Document* doc);
    void RebuildMenus();
    void RefreshTabs();
    // Runs a typed command (or answers the input being asked; "'name" runs a transparent
    // command inside it).
    void Execute(const QString& line);
    // A menu item's macro: inside a question a transparent command runs at once, any other
    // cancels the question.
    void RunMacro(const QString& macro);

protected:
    void keyPressEvent(QKeyEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    void ShowAppLoad();
    // True when the drawing may close: not modified, saved after 是, or 否.
    bool ConfirmClose(Document* doc);
    // Closes what waited for its input to end.
    void FinishClosesAfterInput();
    void DocumentToBeDestroyed(Document* doc) override;
    void DocumentLockModeChanged(Document* doc) override;

    std::unique_ptr<QtEditor> m_Editor;
    std::unique_ptr<Host> m_Host;
    std::unique_ptr<PluginLoader> m_Plugins;
    Canvas* m_Canvas = nullptr;
    QTabBar* m_Tabs = nullptr;
    QPlainTextEdit* m_History = nullptr;
    QLineEdit* m_Command = nullptr;
    AppLoadDialog* m_AppLoad = nullptr;
    int m_Untitled = 0;
    bool m_Refreshing = false;
    std::vector<Document*> m_CloseAfterInput;
    bool m_QuitAfterInput = false;
};

}  // namespace cadhost::qt
