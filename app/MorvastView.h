#pragma once
// The drawing view of a project document: painting, navigation, query and the commands
// of a project's life cycle. The calculation runs on the view's run controller.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <QEvent>
#include <QImage>

#include "app/ChildFrame.h"
#include "engine/RunController.h"
#include "geometry/Records.h"
#include "model/Convert.h"
#include "platform/Event.h"
#include "platform/Notifier.h"

class CMorvastDoc;
class CMySlide;
class CDrawContext;
class CMainFrame;

// Mouse tools.
constexpr int TOOL_SELECT = 1;
constexpr int TOOL_ZOOMIN = 2;
constexpr int TOOL_ZOOMOUT = 3;
constexpr int TOOL_PAN = 4;

// Bounds of the zoom (world units per pixel).
constexpr double kMinBlc = 0.001;
constexpr double kMaxBlc = 20.0;

// Client point in pixels.
struct CViewPoint {
    int x = 0;
    int y = 0;
};

// Navigation on the mapping, about client pixels.
// World point (true coordinates) under a client pixel.
CPntStr ClientToWorld(const CConvert& convert, int px, int py);
// One zoom step about (px, py); at a bound the scale is clamped and the start stays.
void ZoomInAt(CConvert& convert, int px, int py);
void ZoomOutAt(CConvert& convert, int px, int py);
// Moves the drawing so that the world point under `from` ends under `to`.
void PanBy(CConvert& convert, CViewPoint from, CViewPoint to);

// Qt events carrying the worker's posted messages to the view.
class CViewMessageEvent : public QEvent
{
public:
    static QEvent::Type OutputType();      // WM_OUTPUT_MESSAGE
    static QEvent::Type ProgressType();    // WM_CALC_PROGRESS
    static QEvent::Type InvalidateType();  // the window needs painting again
    static QEvent::Type CalcEndedType();   // the worker has ended
    CViewMessageEvent(QEvent::Type type, int done = 0, int total = 0)
        : QEvent(type), m_nDone(done), m_nTotal(total)
    {
    }
    int m_nDone;
    int m_nTotal;
};

// Posts the worker's messages to a view; never waits. Safe from any thread while the view
// lives (the view ends its worker before it goes).
class CViewNotifier : public CNotifier
{
public:
    explicit CViewNotifier(QWidget* view) : m_pView(view) {}
    void PostOutputMessage() override;
    void PostProgress(int done, int total) override;
    void InvalidateView() override;
    void PostCalcEnded() override;

private:
    QWidget* m_pView;
};

class CMorvastView : public CView
{
    Q_OBJECT
public:
    explicit CMorvastView(CMorvastDoc* doc, QWidget* parent = nullptr);
    ~CMorvastView() override;

    CMorvastDoc* GetDocument() const;
    CMySlide* GetSlide() const;

    // Rebuilds the information tree and refreshes the output pane from this document.
    void OnActivateView(bool activate) override;
    void OnInitialUpdate() override;
    // Printed page: the model as on screen, scaled into the page.
    void OnPrint(QPainter& painter, QPrinter& printer) override;

    // Commands and their update rules. A command whose rule disables it does nothing.
    bool OnCmdMsg(unsigned id) override;
    bool OnUpdateCmdUI(CCmdUI& ui) override;

    // Fits everything drawn into the window with a 20-pixel margin.
    void FitToWindow();
    // Output pane refresh (WM_OUTPUT_MESSAGE).
    void OnOutputMessage();
    // Progress bar (WM_CALC_PROGRESS).
    void OnCalcProgress(int done, int total);
    // Ends a running worker: signals the stop event and waits for the thread.
    void StopWorker();
    // The stop command: signals the stop event without waiting. Until the worker's end
    // message arrives the view shows the stopping state (busy cursor, stop disabled).
    void OnAnalyseStop();
    // The worker's end message: the thread is joined and the stopping state ends.
    void OnCalcEnded();
    // Asks for a full repaint of the model (the transient drawings go).
    void Invalidate();

    // Paints the model into an image of the view's size (white background).
    QImage RenderModel() const;
    // The off-screen image of the model, as last painted.
    const QImage& Surface() const { return m_Surface; }
    // What the last paint put on the window: that image with the transient drawings over it.
    const QImage& Window() const { return m_Window; }
    bool IsInvalid() const { return m_bInvalid; }

    CRunController& Calc() { return m_Calc; }

    // Mouse handlers in client pixels (the Qt events call these).
    void OnLButtonDown(CViewPoint pt);
    void OnLButtonUp(CViewPoint pt);
    void OnRButtonDown(CViewPoint pt);
    void OnMButtonDown(CViewPoint pt);
    void OnMButtonUp(CViewPoint pt);
    void OnMButtonDblClk(CViewPoint pt);
    // `inside` tells whether the cursor lies in the client area.
    void OnMouseWheel(CViewPoint pt, int delta, bool inside);
    void OnMouseMove(CViewPoint pt);

    int m_nTool = TOOL_SELECT;
    int m_bDragging = 0;
    CViewPoint m_ptDragStart;
    int m_nHoverIndex = -1;
    CPntStr m_HoverCentre;
    double m_dHoverRadius = 0.0;
    double m_dHoverFs = -1.0;
    CPntStr m_HoverArcStart;
    CPntStr m_HoverArcEnd;

protected:
    // The main frame's panes and status bar; nothing without a main frame.
    virtual void RebuildInfoTree();
    virtual void RefreshOutputPane();
    virtual void ShowOutputPane();
    virtual void SetCoordinateText(const std::string& text);
    // Draws onto the window, over the painted model, at the next paint only.
    virtual void DrawOnWindow(const std::function<void(CDrawContext&)>& draw);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The pointer left the view: its coordinates go from the status bar.
    void leaveEvent(QEvent* event) override;

private:
    bool IsCommandEnabled(unsigned id) const;
    int CalcStatus() const;
    void SetState(int state);
    void EndDataEdit();
    void UpdateToolCursor();
    // A new client size: the mapping shows the same world area, as large as it fits.
    void KeepVisibleArea(int w, int h);
    // The coordinates of the point under the pointer, or none when it is elsewhere.
    void ShowPointerCoordinates();
    void DrawHover(CDrawContext& dc) const;

    void OnSetProj();
    void OnDataIn();
    void OnDataCommand(unsigned id);
    void OnDataSurface();
    void OnSetSketch();
    void OnSetCheck();
    void OnQueryStatus();
    void OnQueryList();
    void OnQueryPoint();
    void OnQuerySurface();
    void OnQueryDataOut();
    void OnQueryDrawOut();
    void OnAnalyseCalc();
    void OnToolCommand(int tool);

    QImage m_Surface;
    QImage m_Window;
    // Drawings for the next paint only (the hover label, the progress bar).
    std::vector<std::function<void(CDrawContext&)>> m_Transient;
    bool m_bInvalid = true;
    // The world area kept across sizes (left, bottom, right, top) and the mapping that
    // showed it last.
    bool m_bHasArea = false;
    std::array<double, 4> m_Area{};
    CConvert m_Kept;
    // The worker's messages; the controller below owns the worker thread (m_pCalcThread)
    // and the stop event (m_hStopEvent) and ends a running worker when it goes.
    CViewNotifier m_Notifier{this};
    CRunController m_Calc;
};
