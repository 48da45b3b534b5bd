#pragma once
// The drawing view of a project document.

#include <memory>
#include <thread>

#include <QEvent>

#include "app/ChildFrame.h"
#include "engine/geometry/Records.h"
#include "platform/Event.h"
#include "platform/Notifier.h"

class CMorvastDoc;
class CMainFrame;

// Mouse tools.
constexpr int TOOL_SELECT = 1;
constexpr int TOOL_ZOOMIN = 2;
constexpr int TOOL_ZOOMOUT = 3;
constexpr int TOOL_PAN = 4;

// Client point in pixels.
struct CViewPoint {
    int x = 0;
    int y = 0;
};

// Qt events carrying the worker's posted messages to the view.
class CViewMessageEvent : public QEvent {
public:
    static QEvent::Type OutputType();     // WM_OUTPUT_MESSAGE
    static QEvent::Type ProgressType();   // WM_CALC_PROGRESS
    CViewMessageEvent(QEvent::Type type, int done = 0, int total = 0)
        : QEvent(type), m_nDone(done), m_nTotal(total) {}
    int m_nDone;
    int m_nTotal;
};

// Posts the worker's messages to a view; never waits. Safe from any thread while the view
// lives (the view ends its worker before it goes).
class CViewNotifier : public CNotifier {
public:
    explicit CViewNotifier(QWidget* view) : m_pView(view) {}
    void PostOutputMessage() override;
    void PostProgress(int done, int total) override;
    void InvalidateView() override;

private:
    QWidget* m_pView;
};

class CMorvastView : public CView {
    Q_OBJECT
public:
    explicit CMorvastView(CMorvastDoc* doc, QWidget* parent = nullptr);
    ~CMorvastView() override;

    CMorvastDoc* GetDocument() const;

    // Rebuilds the information tree and refreshes the output pane from this document.
    void OnActivateView(bool activate) override;
    void OnInitialUpdate() override;

    // Commands and their update rules (filled by the view's command code).
    bool OnCmdMsg(unsigned id) override;
    bool OnUpdateCmdUI(CCmdUI& ui) override;

    // Fits the model extents into the window with a 20-pixel margin.
    void FitToWindow();
    // Output pane refresh (WM_OUTPUT_MESSAGE).
    void OnOutputMessage();
    // Progress bar (WM_CALC_PROGRESS).
    void OnCalcProgress(int done, int total);
    // Ends a running worker: signals the stop event and waits for the thread.
    void StopWorker();

    // Paints the model into an image of the view's size (white background).
    QImage RenderModel() const;

    int m_nTool = TOOL_SELECT;
    int m_bDragging = 0;
    CViewPoint m_ptDragStart;
    int m_nHoverIndex = -1;
    CPntStr m_HoverCentre;
    double m_dHoverRadius = 0.0;
    double m_dHoverFs = -1.0;
    CPntStr m_HoverArcStart;
    CPntStr m_HoverArcEnd;
    std::unique_ptr<std::thread> m_pCalcThread;
    CManualResetEvent m_hStopEvent{false};
    CViewNotifier m_Notifier{this};

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
};
