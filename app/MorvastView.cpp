// The drawing view: states, commands, painting, navigation and query.
#include "app/MorvastView.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFontInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QResizeEvent>
#include <QWheelEvent>

#include "app/Dialogs.h"
#include "app/MainFrame.h"
#include "app/MorvastApp.h"
#include "app/Report.h"
#include "app/Resource.h"
#include "engine/ErrorText.h"
#include "model/MorvastDoc.h"
#include "platform/Prompts.h"
#include "platform/Text.h"
#include "platform/qt/QtDrawContext.h"

// ---------------------------------------------------------------------------------------
// The dialog set

namespace {
CViewDialogs g_DefaultDialogs;
// Null selects g_DefaultDialogs. The pointer is borrowed, so a replacement set must stay alive
// until another one, or null, is installed.
CViewDialogs* g_pDialogs = nullptr;
}  // namespace

CViewDialogs& ViewDialogs() { return g_pDialogs ? *g_pDialogs : g_DefaultDialogs; }

// Passing null brings the default set back. The view asks ViewDialogs() anew for each command, so
// a replacement takes effect from the next dialog on.
void SetViewDialogs(CViewDialogs* dialogs) { g_pDialogs = dialogs; }

// ---------------------------------------------------------------------------------------
// Navigation on the mapping

CPntStr ClientToWorld(const CConvert& c, int px, int py)
{
    // StartX and StartY are the world position of the window's lower left corner and blc is world
    // units per pixel. Pixel y grows downwards and world y upwards, hence ScreenH - py. With blc
    // 0.5, start (10, 20) and ScreenH 600, pixel (100, 500) gives (60, 70).
    return CPntStr(px * c.blc + c.StartX, (c.ScreenH - py) * c.blc + c.StartY);
}

// A step that would pass a bound stops at it; a scale already beyond the bound (a fit of a
// very large or very small model) stays where it is rather than jumping the other way.
void ZoomInAt(CConvert& c, int px, int py)
{
    // The world point under the cursor keeps its pixel. The scale falls by a quarter of its old
    // value, which is a third of the new one, so the start moves by px * blc / 3. With blc 1 and
    // px 300, the offset was 300; now it is 225 and the start moves by 75.
    const double old = c.blc;
    c.blc *= 0.75;
    if (c.blc < kMinBlc) {
        c.blc = std::min(kMinBlc, old);
        return;
    }
    c.StartX += px * c.blc / 3.0;
    c.StartY += (c.ScreenH - py) * c.blc / 3.0;
}

// The inverse of ZoomInAt, again holding the point under the cursor. The scale grows by a third of
// its old value, a quarter of the new one. With blc 0.75 and px 300, the offset was 225; at blc 1
// it is 300 and the start moves back by 75.
void ZoomOutAt(CConvert& c, int px, int py)
{
    const double old = c.blc;
    c.blc /= 0.75;
    if (c.blc > kMaxBlc) {
        c.blc = std::max(kMaxBlc, old);
        return;
    }
    c.StartX -= px * c.blc * 0.25;
    c.StartY -= (c.ScreenH - py) * c.blc * 0.25;
}

// The start moves against the drag so that the drawing follows the pointer; the y sign differs
// because pixel y points down. With blc 0.5, a drag from (100, 100) to (140, 80) changes StartX by
// -20 and StartY by -10, which moves the drawing right and up.
void PanBy(CConvert& c, CViewPoint from, CViewPoint to)
{
    c.StartX -= (to.x - from.x) * c.blc;
    c.StartY += (to.y - from.y) * c.blc;
}

// ---------------------------------------------------------------------------------------
// Posted messages

QEvent::Type CViewMessageEvent::OutputType()
{
    // The number is registered on the first call and stays the same for the whole run. Each of the
    // three functions has its own static, so event() can tell the messages apart.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type CViewMessageEvent::ProgressType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type CViewMessageEvent::InvalidateType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Safe to call from a worker thread: postEvent only queues the event, and the view handles it in
// event() on its own thread. Qt takes ownership of the event object and deletes it.
void CViewNotifier::PostOutputMessage()
{
    QCoreApplication::postEvent(m_pView, new CViewMessageEvent(CViewMessageEvent::OutputType()));
}

void CViewNotifier::PostProgress(int done, int total)
{
    // The counts travel inside the event, so the view never reads the worker's own counters.
    QCoreApplication::postEvent(m_pView,
                                new CViewMessageEvent(CViewMessageEvent::ProgressType(), done, total));
}

void CViewNotifier::InvalidateView()
{
    QCoreApplication::postEvent(m_pView, new CViewMessageEvent(CViewMessageEvent::InvalidateType()));
}

QEvent::Type CViewMessageEvent::CalcEndedType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void CViewNotifier::PostCalcEnded()
{
    QCoreApplication::postEvent(m_pView, new CViewMessageEvent(CViewMessageEvent::CalcEndedType()));
}

// ---------------------------------------------------------------------------------------
// Tool cursors

namespace {

// Draws a lens with a handle, and a plus or a minus inside. The hot spot is the lens centre (12,
// 12), so the zoom acts on the point seen in the middle of the glass.
QCursor MagnifierCursor(bool plus)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPoint(12, 12), 9, 9);
    p.setPen(QPen(Qt::black, 4));
    p.drawLine(19, 19, 29, 29);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(8, 12, 16, 12);
    if (plus)
        p.drawLine(12, 8, 12, 16);
    // The painter has to let go of the pixmap before the cursor is made from it.
    p.end();
    return QCursor(pm, 12, 12);
}

QCursor ToolCursor(int tool)
{
    switch (tool) {
    case TOOL_ZOOMIN: {
        // Built at the first use and not at program start, because a pixmap needs the running
        // application object. Later calls copy the same cursor.
        static const QCursor c = MagnifierCursor(true);  // resource 141
        return c;
    }
    case TOOL_ZOOMOUT: {
        static const QCursor c = MagnifierCursor(false);  // resource 143
        return c;
    }
    case TOOL_PAN: return QCursor(Qt::OpenHandCursor);  // resource 144
    default: return QCursor(Qt::ArrowCursor);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The view

CMorvastView::CMorvastView(CMorvastDoc* doc, QWidget* parent)
    : CView(doc, parent), m_Calc(doc ? &doc->m_Slide : nullptr, m_Notifier)
{
    // Without tracking, Qt sends moves only while a button is held, and neither the coordinates in
    // the status bar nor the hover label would follow the mouse.
    setMouseTracking(true);
    // paintEvent covers the whole widget with an image, so Qt need not erase the background first.
    // This holds only as long as the painting leaves no pixel out.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    UpdateToolCursor();
}

CMorvastView::~CMorvastView()
{
    // No worker outlives its view: it is stopped before anything of the view goes.
    m_Calc.OnAnalyseStop();
}

CMorvastDoc* CMorvastView::GetDocument() const
{
    // Null without a document and also for a document of another type, so callers outside the
    // command handlers test the result.
    return dynamic_cast<CMorvastDoc*>(CView::GetDocument());
}

CMySlide* CMorvastView::GetSlide() const
{
    CMorvastDoc* doc = GetDocument();
    return doc ? &doc->m_Slide : nullptr;
}

// The status is read under m_ResultLock, since a run may be changing the results at the same time.
// Do not call this while holding the lock: a std::mutex cannot be locked twice by one thread.
int CMorvastView::CalcStatus() const
{
    CMySlide* s = GetSlide();
    if (!s)
        return CALC_NOT_RUN;
    std::lock_guard<std::mutex> lock(s->m_ResultLock);
    return s->m_ResultData.CalculateStatus;
}

// The state is kept twice, in the slide and in its mapping, and the two must agree, so change it
// through this method. There must be a slide; OnCmdMsg makes sure of a document before it calls
// any handler that gets here.
void CMorvastView::SetState(int state)
{
    CMySlide* s = GetSlide();
    s->m_nState = state;
    s->m_Convert.status = state;
}

void CMorvastView::StopWorker()
{
    m_Calc.OnAnalyseStop();
    UpdateToolCursor();
}

void CMorvastView::OnAnalyseStop()
{
    m_Calc.RequestStop();
    UpdateToolCursor();
}

void CMorvastView::OnCalcEnded()
{
    m_Calc.OnCalcEnded();
    UpdateToolCursor();
}

// Marks the cached image stale and throws away overlays still waiting. To show an overlay on a
// fresh image, call this first and DrawOnWindow afterwards. The drawing itself waits for
// paintEvent.
void CMorvastView::Invalidate()
{
    m_bInvalid = true;
    m_Transient.clear();
    update();
}

// --- Frame links -----------------------------------------------------------------------

void CMorvastView::RebuildInfoTree()
{
    // The frame may be absent; the methods of this group then do nothing and the view still works.
    if (CMainFrame* f = CMainFrame::Get())
        f->m_wndInfoView.FillInfoTree(GetDocument());
}

void CMorvastView::RefreshOutputPane()
{
    if (CMainFrame* f = CMainFrame::Get())
        f->m_wndOutput.FillOutput(GetDocument());
}

void CMorvastView::ShowOutputPane()
{
    if (CMainFrame* f = CMainFrame::Get())
        f->ShowPane(&f->m_wndOutput, true, true);
}

void CMorvastView::SetCoordinateText(const std::string& text)
{
    if (CMainFrame* f = CMainFrame::Get())
        f->SetCoordinateText(QString::fromStdString(text));
}

void CMorvastView::DrawOnWindow(const std::function<void(CDrawContext&)>& draw)
{
    // The function runs later, in paintEvent, so it must not hold references to locals of the
    // caller. m_bInvalid is left alone: the cached model image is reused and only the overlay is
    // new.
    m_Transient.push_back(draw);
    update();
}

// --- Activation and printing -------------------------------------------------------------

void CMorvastView::OnActivateView(bool activate)
{
    if (activate && GetDocument()) {
        RebuildInfoTree();
        RefreshOutputPane();
        ShowPointerCoordinates();
    }
    CView::OnActivateView(activate);
}

void CMorvastView::ShowPointerCoordinates()
{
    CMySlide* s = GetSlide();
    const QPoint p = mapFromGlobal(QCursor::pos());
    if (!s || !isVisible() || !rect().contains(p)) {
        SetCoordinateText(std::string());
        return;
    }
    const CPntStr w = ClientToWorld(s->m_Convert, p.x(), p.y());
    SetCoordinateText(StrFormat("X=%.3f,Y=%.3f", w.x, w.y));
}

void CMorvastView::leaveEvent(QEvent* event)
{
    // A tab going to the background leaves the status bar to the active one.
    CMainFrame* f = CMainFrame::Get();
    if (!f || f->GetActiveView() == this)
        SetCoordinateText(std::string());
    CView::leaveEvent(event);
}

void CMorvastView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    KeepVisibleArea(width(), height());
    Invalidate();
}

void CMorvastView::OnPrint(QPainter& painter, QPrinter&)
{
    CMySlide* s = GetSlide();
    if (!s)
        return;
    // A page of screen pixels: the model, the legend, crosses, arrows, line widths and texts
    // all at one scale and at the size they have on screen. On it, what the window shows of
    // the drawing is fitted as "全部" fits it. Drawn through the drawing context, so that lines
    // stay lines and texts text.
    const QRect page = painter.viewport();
    const QPaintDevice* device = painter.device();
    const double k =
        device ? static_cast<double>(device->logicalDpiX()) / std::max(logicalDpiX(), 1) : 0.0;
    s->UpdateExtents();
    const CConvert screen = s->m_Convert;
    if (!(k > 0.0) || !std::isfinite(k) || !std::isfinite(screen.blc) || screen.blc <= 0.0)
        return;
    CConvert print = screen;
    print.ScreenW = std::max(static_cast<int>(page.width() / k), 1);
    print.ScreenH = std::max(static_cast<int>(page.height() / k), 1);
    CPntStr lb = screen.LBData, rt = screen.RTData;
    s->WidenByDrawnResults(lb, rt);
    const CPntStr shownLb(screen.StartX, screen.StartY);
    const CPntStr shownRt(screen.StartX + screen.ScreenW * screen.blc,
                          screen.StartY + screen.ScreenH * screen.blc);
    lb = CPntStr(std::max(lb.x, shownLb.x), std::max(lb.y, shownLb.y));
    rt = CPntStr(std::min(rt.x, shownRt.x), std::min(rt.y, shownRt.y));
    if (!(lb.x < rt.x && lb.y < rt.y)) {
        lb = shownLb;
        rt = shownRt;
    }
    s->FitBesideLegend(print, lb, rt);
    // Only the page's top part that the drawing needs, or the legend (its last label at 342).
    const int least = s->DrawsLegend() ? 350 : 0;
    const double needed = std::ceil((rt.y - lb.y) / print.blc) + 40.0;
    if (std::isfinite(needed) && needed < print.ScreenH) {
        const int used = std::max(static_cast<int>(needed), least);
        print.ScreenH = std::min(print.ScreenH, used);
    }

    const std::vector<CHitPntInfo> hits = s->m_ResultData.HitPntList;
    s->m_Convert = print;
    painter.save();
    painter.scale(k, k);
    painter.setClipRect(QRect(0, 0, print.ScreenW, print.ScreenH));
    QFont f = font();
    f.setPixelSize(std::max(QFontInfo(font()).pixelSize(), 1));
    painter.setFont(f);
    {
        CQtDrawContext dc(painter, true);
        s->Draw(dc);
    }
    painter.restore();
    // The window keeps its mapping, and the hover goes on finding the window's centres.
    s->m_Convert = screen;
    s->m_ResultData.HitPntList = hits;
}

// --- Painting ------------------------------------------------------------------------------

QImage CMorvastView::RenderModel() const
{
    // An image without width or height cannot be painted on, so a collapsed view still gets one
    // pixel.
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage holds undefined pixels. The fill also gives a view without a slide its plain
    // white background.
    image.fill(Qt::white);
    if (CMySlide* s = GetSlide()) {
        QPainter painter(&image);
        CQtDrawContext dc(painter);
        s->Draw(dc);  // reads the running result under the result lock
    }
    return image;
}

void CMorvastView::paintEvent(QPaintEvent*)
{
    // The model is drawn again only when something marked it stale or the size changed. Uncovering
    // the window or showing an overlay reuses m_Surface.
    if (m_bInvalid || m_Surface.size() != size()) {
        m_Surface = RenderModel();
        m_bInvalid = false;
    }
    // The hover label and the progress bar go over the copy of the model's image that is
    // shown, never into the image itself, and only this once: the next repaint shows the
    // model alone again.
    m_Window = m_Surface;
    if (!m_Transient.empty()) {
        // m_Window shares its pixels with m_Surface until this painter opens on it. Qt then makes
        // a separate copy, so m_Surface stays free of overlays.
        QPainter over(&m_Window);
        CQtDrawContext dc(over);
        for (const auto& draw : m_Transient)
            draw(dc);
        m_Transient.clear();
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_Window);
}

void CMorvastView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    KeepVisibleArea(event->size().width(), event->size().height());
    m_bInvalid = true;
}

void CMorvastView::KeepVisibleArea(int w, int h)
{
    CMySlide* s = GetSlide();
    if (!s)
        return;
    CConvert& c = s->m_Convert;
    // The area to show is the one the mapping showed when it was last set by someone else
    // (a fit, a zoom, a pan, an opened file): passing through other sizes does not change it.
    const bool unchanged = m_bHasArea && c.blc == m_Kept.blc && c.StartX == m_Kept.StartX &&
                           c.StartY == m_Kept.StartY && c.ScreenW == m_Kept.ScreenW &&
                           c.ScreenH == m_Kept.ScreenH;
    if (!unchanged) {
        m_bHasArea = c.ScreenW > 0 && c.ScreenH > 0 && std::isfinite(c.blc) && c.blc > 0.0 &&
                     std::isfinite(c.StartX) && std::isfinite(c.StartY);
        if (m_bHasArea)
            m_Area = {c.StartX, c.StartY, c.StartX + c.ScreenW * c.blc, c.StartY + c.ScreenH * c.blc};
    }
    if (m_bHasArea && w > 0 && h > 0) {
        // The whole area, as large as it fits, about its centre.
        const double blc = std::max((m_Area[2] - m_Area[0]) / w, (m_Area[3] - m_Area[1]) / h);
        if (std::isfinite(blc) && blc > 0.0) {
            c.blc = blc;
            c.StartX = (m_Area[0] + m_Area[2]) / 2.0 - w * blc / 2.0;
            c.StartY = (m_Area[1] + m_Area[3]) / 2.0 - h * blc / 2.0;
        }
    }
    c.ScreenW = w;
    c.ScreenH = h;
    m_Kept = c;
}

bool CMorvastView::event(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == CViewMessageEvent::OutputType()) {
        OnOutputMessage();
        return true;
    }
    if (type == CViewMessageEvent::ProgressType()) {
        auto* e = static_cast<CViewMessageEvent*>(event);
        OnCalcProgress(e->m_nDone, e->m_nTotal);
        return true;
    }
    if (type == CViewMessageEvent::InvalidateType()) {
        Invalidate();
        return true;
    }
    if (type == CViewMessageEvent::CalcEndedType()) {
        OnCalcEnded();
        return true;
    }
    return CView::event(event);
}

void CMorvastView::OnOutputMessage()
{
    if (!GetDocument())
        return;
    // The worker's last message follows the end of its run: the finished state is painted
    // at once, without the running text.
    if (CalcStatus() != CALC_RUNNING)
        Invalidate();
    // The pane shows the active project: a run in a background tab is shown again when its
    // tab is activated.
    if (CMainFrame* f = CMainFrame::Get(); f && f->GetActiveView() && f->GetActiveView() != this)
        return;
    RefreshOutputPane();
}

void CMorvastView::OnCalcProgress(int done, int total)
{
    const int w = width();
    // The first reports of a run draw the model afresh, in its running state. This has to come
    // before DrawOnWindow, because Invalidate empties the list of overlays.
    if (done < 2)
        Invalidate();
    // With no total there is no fraction to show, and the division below would fail.
    if (total == 0)
        return;
    // Computed in 64 bits because width times count can pass the int range: 2000 * 2000000 is
    // 4000000000. With width 1000, 250 of 1000 steps end the bar at x = 250.
    const long long x = static_cast<long long>(w) * done / total;
    const int xi = static_cast<int>(std::clamp<long long>(x, -0x7fffffffLL, 0x7fffffffLL));
    // xi is captured by value, as this function has returned by the time the bar is painted.
    DrawOnWindow([xi](CDrawContext& dc) {
        DrawHandle pen = dc.CreatePen(PS_SOLID, 3, RGB(0, 128, 255));
        DrawHandle old = dc.SelectObject(pen);
        dc.MoveTo(0, 1);
        dc.LineTo(xi, 1);
        // The old pen goes back first, so that the new one is no longer selected when it is
        // deleted.
        dc.SelectObject(old);
        dc.DeleteObject(pen);
    });
}

// --- Fit and tools -------------------------------------------------------------------------

void CMorvastView::FitToWindow()
{
    CMySlide* s = GetSlide();
    if (!s)
        return;
    s->FitDrawing();
    Invalidate();
}

void CMorvastView::OnToolCommand(int tool)
{
    // Choosing the active tool a second time switches it off and returns to selection.
    m_nTool = m_nTool == tool ? TOOL_SELECT : tool;
    UpdateToolCursor();
}

void CMorvastView::UpdateToolCursor()
{
    setCursor(m_Calc.IsStopping() ? QCursor(Qt::BusyCursor) : ToolCursor(m_nTool));
}

// --- Mouse ---------------------------------------------------------------------------------

namespace {
CViewPoint PointOf(const QPointF& p)
{
    // Rounds towards minus infinity, so a point just outside the left or top edge stays outside:
    // -0.4 becomes -1, where a plain cast would give 0.
    return CViewPoint{static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}
}  // namespace

void CMorvastView::mousePressEvent(QMouseEvent* event)
{
    const CViewPoint pt = PointOf(event->position());
    switch (event->button()) {
    case Qt::LeftButton: OnLButtonDown(pt); break;
    case Qt::MiddleButton: OnMButtonDown(pt); break;
    case Qt::RightButton: OnRButtonDown(pt); break;
    // Other buttons go to the base class, which decides whether they are accepted; hence the
    // return before accept().
    default: CView::mousePressEvent(event); return;
    }
    event->accept();
}

void CMorvastView::mouseReleaseEvent(QMouseEvent* event)
{
    const CViewPoint pt = PointOf(event->position());
    switch (event->button()) {
    case Qt::LeftButton: OnLButtonUp(pt); break;
    case Qt::MiddleButton: OnMButtonUp(pt); break;
    case Qt::RightButton: break;  // nothing at all: the mouse opens no menu
    default: CView::mouseReleaseEvent(event); return;
    }
    event->accept();
}

void CMorvastView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        // No drag starts here. The release that follows this double click finds m_bDragging at 0
        // and does not pan the fitted drawing.
        OnMButtonDblClk(PointOf(event->position()));
        event->accept();
        return;
    }
    // Qt reports the second press of a quick pair as a double click and not as a press. Passing it
    // on lets fast repeated clicks count one by one.
    mousePressEvent(event);
}

void CMorvastView::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(PointOf(event->position()));
    event->accept();
}

void CMorvastView::wheelEvent(QWheelEvent* event)
{
    // Accepted even when nothing happens, so that the turn is not passed on to a parent widget.
    event->accept();
    // Only a turn of the vertical wheel is a wheel message; sideways scrolling and the
    // begin and end notices of a touchpad gesture carry no vertical turn.
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    const CViewPoint pt = PointOf(event->position());
    OnMouseWheel(pt, delta, rect().contains(pt.x, pt.y));
}

void CMorvastView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (event->reason() != QContextMenuEvent::Keyboard)
        return;
    // The edit popup through the application's context-menu manager: the view handles none
    // of its commands, so they show disabled.
    theApp.ShowPopupMenu(theApp.PopupMenuId(LoadResString(IDS_EDIT_MENU)), event->globalPos(), this);
}

void CMorvastView::OnLButtonDown(CViewPoint pt)
{
    // Remembers where the pan began; the drawing moves once, at the release. The same two fields
    // serve the middle button.
    if (m_nTool == TOOL_PAN) {
        m_ptDragStart = pt;
        m_bDragging = 1;
    }
    CMySlide* s = GetSlide();
    // A click pins the hovered centre only in the query state, for circular surfaces, while the
    // points are shown and the mouse is on one of them.
    if (!s || s->m_nState != STATE_QUERY || s->m_Setting.SurfaceType != CSetting::SURFACE_CIRCLE ||
        !s->m_ResultData.QueryPoint || m_nHoverIndex == -1)
        return;
    COnePointResulte pin;
    pin.index = m_nHoverIndex;
    pin.CircleCentre = m_HoverCentre;
    // The box is left, top, right, bottom in world coordinates, where the top has the larger y.
    // Centre (10, 20) with radius 5 gives 5, 25, 15, 15.
    pin.CircleBox[0] = m_HoverCentre.x - m_dHoverRadius;
    pin.CircleBox[1] = m_HoverCentre.y + m_dHoverRadius;
    pin.CircleBox[2] = m_HoverCentre.x + m_dHoverRadius;
    pin.CircleBox[3] = m_HoverCentre.y - m_dHoverRadius;
    pin.ArcStartPnt = m_HoverArcStart;
    pin.ArcEndPnt = m_HoverArcEnd;
    pin.FsText = StrFormat("%.3f", m_dHoverFs);
    auto& list = s->m_ResultData.PointResultList;
    // The pin is added first and std::unique then joins neighbours with the same index, so
    // repeated clicks on one centre leave a single pin: 4, 7, 7 becomes 4, 7.
    list.push_back(pin);
    list.erase(std::unique(list.begin(), list.end(),
                           [](const COnePointResulte& a, const COnePointResulte& b) {
                               return a.index == b.index;
                           }),
               list.end());
}

// Zoom and pan act when the button comes up. The pan also needs m_bDragging: without a press on
// record, m_ptDragStart would be left over from an earlier drag.
void CMorvastView::OnLButtonUp(CViewPoint pt)
{
    CMySlide* s = GetSlide();
    if (!s)
        return;
    CConvert& c = s->m_Convert;
    if (m_nTool == TOOL_ZOOMIN) {
        ZoomInAt(c, pt.x, pt.y);
        Invalidate();
    } else if (m_nTool == TOOL_ZOOMOUT) {
        ZoomOutAt(c, pt.x, pt.y);
        Invalidate();
    } else if (m_nTool == TOOL_PAN && m_bDragging) {
        PanBy(c, m_ptDragStart, pt);
        m_bDragging = 0;
        Invalidate();
    }
}

void CMorvastView::OnRButtonDown(CViewPoint)
{
    m_nTool = TOOL_SELECT;
    UpdateToolCursor();
}

// With any tool but selection, the middle button pans too, so the drawing can be moved without
// leaving a zoom tool.
void CMorvastView::OnMButtonDown(CViewPoint pt)
{
    if (m_nTool != TOOL_SELECT) {
        m_ptDragStart = pt;
        m_bDragging = 1;
    }
}

void CMorvastView::OnMButtonUp(CViewPoint pt)
{
    CMySlide* s = GetSlide();
    if (!s || m_nTool == TOOL_SELECT || !m_bDragging)
        return;
    PanBy(s->m_Convert, m_ptDragStart, pt);
    m_bDragging = 0;
    Invalidate();
}

void CMorvastView::OnMButtonDblClk(CViewPoint) { FitToWindow(); }

void CMorvastView::OnMouseWheel(CViewPoint pt, int delta, bool inside)
{
    CMySlide* s = GetSlide();
    if (!inside || !s)
        return;
    // The wheel ends a drag in progress. Its start point was taken at the old scale, and the later
    // release would pan by a wrong distance.
    m_bDragging = 0;
    if (delta >= 0)
        ZoomInAt(s->m_Convert, pt.x, pt.y);
    else
        ZoomOutAt(s->m_Convert, pt.x, pt.y);
    Invalidate();
}

void CMorvastView::OnMouseMove(CViewPoint pt)
{
    CMySlide* s = GetSlide();
    if (!s)
        return;
    const CPntStr w = ClientToWorld(s->m_Convert, pt.x, pt.y);
    SetCoordinateText(StrFormat("X=%.3f,Y=%.3f", w.x, w.y));

    CResultData& rd = s->m_ResultData;
    if (s->m_nState != STATE_QUERY || s->m_Setting.SurfaceType != CSetting::SURFACE_CIRCLE ||
        !rd.QueryPoint)
        return;
    // Points into ScanResultList and is valid only during this call. What the label and a later
    // click need is therefore copied into the m_Hover members below.
    const CScanResultInfo* hit = nullptr;
    for (const CHitPntInfo& h : rd.HitPntList) {
        // The catch area is a square, less than 3 pixels away on each axis. The first centre in
        // list order decides, even if its result proves unusable; the loop does not go on to a
        // neighbour.
        if (std::fabs(pt.x - h.Pnt.x) < 3.0 && std::fabs(pt.y - h.Pnt.y) < 3.0) {
            // The index is checked before use, as the list of drawn points and the list of results
            // are separate. A result with Fs above 999 counts as no hit.
            if (h.index >= 0 && static_cast<std::size_t>(h.index) < rd.ScanResultList.size() &&
                rd.ScanResultList[h.index].Fs <= 999.0)
                hit = &rd.ScanResultList[h.index];
            break;
        }
    }
    if (!hit) {
        // Only the move that leaves a centre repaints, which removes the label; moves over empty
        // ground cost nothing.
        if (m_nHoverIndex != -1) {
            Invalidate();
            m_nHoverIndex = -1;
        }
        return;
    }
    // The label for this centre is already on screen, so small moves around it do not queue it
    // again.
    if (hit->index == m_nHoverIndex)
        return;
    m_nHoverIndex = hit->index;
    m_HoverCentre = hit->CircleCentre;
    m_dHoverRadius = hit->Radius;
    m_dHoverFs = hit->Fs;
    m_HoverArcStart = hit->ArcStartPnt;
    m_HoverArcEnd = hit->ArcEndPnt;
    // Capturing this is sound because the function is kept and run by this same view. The overlay
    // takes the place of an earlier label, since each repaint starts from the model image.
    DrawOnWindow([this](CDrawContext& dc) { DrawHover(dc); });
}

void CMorvastView::DrawHover(CDrawContext& dc) const
{
    CMySlide* s = GetSlide();
    if (!s)
        return;
    const CConvert& c = s->m_Convert;
    const CPntStr& C = m_HoverCentre;
    const double R = m_dHoverRadius;
    int x1, y1, x2, y2, cx, cy, ax, ay, ex, ey;
    // Upper left and lower right corners of the circle's box. World y points up, so the upper
    // corner is at +R.
    c.WorldToScreen(C.x - R, C.y + R, x1, y1);
    c.WorldToScreen(C.x + R, C.y - R, x2, y2);
    c.WorldToScreen(C, cx, cy);
    c.WorldToScreen(m_HoverArcStart, ax, ay);
    c.WorldToScreen(m_HoverArcEnd, ex, ey);
    // The label adds Origin to the centre, while the shapes are placed from the stored coordinates
    // without it.
    dc.TextOut(
        cx, cy - 12,
        StrFormat("C(%.3f,%0.3f) R=%0.3f Fs=%.3f", C.x + c.Origin.x, C.y + c.Origin.y, R, m_dHoverFs));
    // Two radii, from the arc's start to the centre and on to its end; the arc between them
    // follows.
    dc.MoveTo(ax, ay);
    dc.LineTo(cx, cy);
    dc.LineTo(ex, ey);
    dc.Arc(x1, y1, x2, y2, ax, ay, ex, ey);
}

// --- Commands ------------------------------------------------------------------------------

namespace {

// The commands that edit the model. IsCommandEnabled allows them in the sketch state alone, so
// checked or calculated data is not changed under its result.
bool IsDataCommand(unsigned id)
{
    switch (id) {
    case ID_SET_PROJ:
    case ID_DATA_IN:
    case ID_DATA_SOILINFO:
    case ID_DATA_GROUND:
    case ID_DATA_SOIL:
    case ID_DATA_WATER:
    case ID_DATA_PNTLOAD:
    case ID_DATA_DISTLOAD:
    case ID_DATA_ANCHOR:
    case ID_DATA_SURFACE: return true;
    default: return false;
    }
}

// Decides which commands the view claims; for the rest, OnUpdateCmdUI and OnCmdMsg return false
// and routing goes on. A new view command needs an entry here, a rule in IsCommandEnabled and a
// handler in OnCmdMsg.
bool IsViewCommand(unsigned id)
{
    if (IsDataCommand(id))
        return true;
    switch (id) {
    case ID_SET_SKETCH:
    case ID_SET_CHECK:
    case ID_ANALYSE_CALC:
    case ID_ANALYSE_STOP:
    case ID_QUERY_STATUS:
    case ID_QUERY_LIST:
    case ID_QUERY_DRAWOUT:
    case ID_QUERY_DATAOUT:
    case ID_QUERY_POINT:
    case ID_QUERY_SURFACE:
    case ID_VIEW_ZOOMALL:
    case ID_VIEW_ZOOMIN:
    case ID_VIEW_ZOOMOUT:
    case ID_VIEW_ZOOMPAN: return true;
    default:
        // The print commands go on to the child frame, which prints and previews
        // through OnPrint.
        return false;
    }
}

// Sliding towards the lower end of a ground line of three or more points.
void SetDirectionFromGround(CMySlide& s)
{
    const std::vector<CPntStr>& g = s.m_GroundData.PntList1;
    // A line running from y 12 to y 4 gives 1; a rising or level one gives 0. With fewer than
    // three points the direction stays as it was.
    if (g.size() >= 3)
        s.m_Setting.Direction = g.front().y > g.back().y ? 1 : 0;
}

}  // namespace

bool CMorvastView::OnUpdateCmdUI(CCmdUI& ui)
{
    const unsigned id = ui.m_nID;
    if (!IsViewCommand(id))
        return false;
    ui.Enable(IsCommandEnabled(id));
    // May be null; the query commands then show unchecked, while the tool checks depend on the
    // view alone.
    CMySlide* s = GetSlide();
    switch (id) {
    case ID_QUERY_STATUS: ui.SetCheck(s && s->m_nState == STATE_QUERY); break;
    case ID_QUERY_POINT: ui.SetCheck(s && s->m_ResultData.QueryPoint); break;
    case ID_QUERY_SURFACE: ui.SetCheck(s && s->m_ResultData.QuerySurface); break;
    case ID_VIEW_ZOOMIN: ui.SetCheck(m_nTool == TOOL_ZOOMIN); break;
    case ID_VIEW_ZOOMOUT: ui.SetCheck(m_nTool == TOOL_ZOOMOUT); break;
    case ID_VIEW_ZOOMPAN: ui.SetCheck(m_nTool == TOOL_PAN); break;
    default: break;
    }
    return true;
}

bool CMorvastView::IsCommandEnabled(unsigned id) const
{
    // The navigation commands come before the slide test, so they stay enabled in a view without a
    // document.
    switch (id) {
    case ID_VIEW_ZOOMALL:
    case ID_VIEW_ZOOMIN:
    case ID_VIEW_ZOOMOUT:
    case ID_VIEW_ZOOMPAN: return true;
    default: break;
    }
    CMySlide* s = GetSlide();
    if (!s)
        return false;
    const int state = s->m_nState;
    if (IsDataCommand(id))
        return state == STATE_SKETCH;
    const int status = CalcStatus();
    switch (id) {
    case ID_SET_SKETCH:
    // From the query state the way back to editing leads through the query toggle first. A running
    // calculation blocks both commands, since it works on this model.
    case ID_SET_CHECK: return state != STATE_QUERY && status != CALC_RUNNING;
    case ID_ANALYSE_CALC: return state == STATE_CHECKED && status != CALC_RUNNING;
    case ID_ANALYSE_STOP: return m_Calc.OnUpdateAnalyseStop();
    case ID_QUERY_STATUS:
        return (state == STATE_CHECKED || state == STATE_QUERY) && status != CALC_RUNNING;
    case ID_QUERY_LIST:
    case ID_QUERY_DRAWOUT:
    case ID_QUERY_DATAOUT:
    case ID_QUERY_POINT:
    case ID_QUERY_SURFACE: return state == STATE_QUERY;
    default: return false;
    }
}

bool CMorvastView::OnCmdMsg(unsigned id)
{
    if (!IsViewCommand(id))
        return false;
    // Commands arrive here through the frame, which asks the update rule first; one that
    // comes while its rule disables it (a stale button, a queued shortcut) does nothing.
    // The query toggle checks the state itself and logs why it refuses.
    if (id != ID_QUERY_STATUS && !IsCommandEnabled(id))
        return true;
    switch (id) {
    case ID_VIEW_ZOOMALL:
        if (CMySlide* s = GetSlide()) {
            s->m_Convert.ScreenW = width();
            s->m_Convert.ScreenH = height();
        }
        FitToWindow();
        return true;
    case ID_VIEW_ZOOMIN: OnToolCommand(TOOL_ZOOMIN); return true;
    case ID_VIEW_ZOOMOUT: OnToolCommand(TOOL_ZOOMOUT); return true;
    case ID_VIEW_ZOOMPAN: OnToolCommand(TOOL_PAN); return true;
    default: break;
    }
    if (!GetDocument())
        return true;
    switch (id) {
    case ID_SET_PROJ: OnSetProj(); break;
    case ID_DATA_IN: OnDataIn(); break;
    case ID_DATA_SURFACE: OnDataSurface(); break;
    case ID_SET_SKETCH: OnSetSketch(); break;
    case ID_SET_CHECK: OnSetCheck(); break;
    case ID_ANALYSE_CALC: OnAnalyseCalc(); break;
    case ID_ANALYSE_STOP: OnAnalyseStop(); break;
    case ID_QUERY_STATUS: OnQueryStatus(); break;
    case ID_QUERY_LIST: OnQueryList(); break;
    case ID_QUERY_POINT: OnQueryPoint(); break;
    case ID_QUERY_SURFACE: OnQuerySurface(); break;
    case ID_QUERY_DATAOUT: OnQueryDataOut(); break;
    case ID_QUERY_DRAWOUT: OnQueryDrawOut(); break;
    default: OnDataCommand(id); break;
    }
    return true;
}

// The common end of an edit, called after the new data is stored because the tree is filled from
// the document. The return to the sketch state means that a new check must pass before the next
// calculation.
void CMorvastView::EndDataEdit()
{
    SetState(STATE_SKETCH);
    GetDocument()->SetModifiedFlag(true);
    RebuildInfoTree();
    Invalidate();
}

void CMorvastView::OnSetProj()
{
    CMySlide& s = *GetSlide();
    // The dialog works on a copy, so cancelling leaves the settings and the state untouched.
    CSetting copy = s.m_Setting;
    if (ViewDialogs().Setting(this, copy) != IDOK)
        return;
    const double unlift = s.m_Setting.UnliftFactor;
    s.m_Setting = copy;
    s.m_Setting.UnliftFactor = unlift;  // edited by the anchor dialog only
    EndDataEdit();
}

// Each case copies its data, lets the dialog edit the copy and stores it on OK. A cancelled dialog
// returns before EndDataEdit, so the document is not marked as changed and keeps its state.
void CMorvastView::OnDataCommand(unsigned id)
{
    CMySlide& s = *GetSlide();
    CViewDialogs& dlg = ViewDialogs();
    switch (id) {
    case ID_DATA_SOILINFO: {
        std::map<int, CSoilInfo> soils = s.m_SoilData.SoilMap;
        if (dlg.SoilInfo(this, soils, !s.m_WaterData.PntList1.empty(),
                         !s.m_AnchorData.AnchorMap1.empty()) != IDOK)
            return;
        s.m_SoilData.SoilMap = std::move(soils);
        break;
    }
    case ID_DATA_GROUND: {
        std::vector<CPntStr> pts = s.m_GroundData.PntList1;
        if (dlg.Ground(this, pts) != IDOK)
            return;
        // PntList is emptied when PntList1 is replaced, so that no points from before the edit
        // remain in it. The water, load and anchor cases do the same with their own pairs.
        s.m_GroundData.PntList.clear();
        s.m_GroundData.PntList1 = std::move(pts);
        SetDirectionFromGround(s);
        SetState(STATE_SKETCH);
        // Loads and slip surface are rebuilt against the ground line, so a new line means all
        // three again, and only after PntList1 has been replaced.
        s.m_PntLoadData.Rebuild(s.m_GroundData.PntList1, DATA_KIND_RAW);
        s.m_DistLoadData.Rebuild(s.m_GroundData.PntList1, DATA_KIND_RAW);
        s.m_SurfaceData.Rebuild(s.m_GroundData.PntList1, DATA_KIND_RAW);
        break;
    }
    case ID_DATA_SOIL: {
        std::map<int, CSoilInfo> soils = s.m_SoilData.SoilMap;
        if (dlg.Soil(this, soils) != IDOK)
            return;
        s.m_SoilData.SoilMap = std::move(soils);
        break;
    }
    case ID_DATA_WATER: {
        std::vector<CPntStr> pts = s.m_WaterData.PntList1;
        if (dlg.Water(this, pts) != IDOK)
            return;
        s.m_WaterData.PntList.clear();
        s.m_WaterData.PntList1 = std::move(pts);
        break;
    }
    case ID_DATA_PNTLOAD: {
        std::map<int, CPntLoadInfo> loads = s.m_PntLoadData.LoadList1;
        if (dlg.PntLoad(this, loads) != IDOK)
            return;
        s.m_PntLoadData.LoadList.clear();
        s.m_PntLoadData.LoadList1 = std::move(loads);
        s.m_PntLoadData.Rebuild(s.m_GroundData.PntList1, DATA_KIND_RAW);
        break;
    }
    case ID_DATA_DISTLOAD: {
        std::map<int, CDistLoadInfo> loads = s.m_DistLoadData.LoadList1;
        if (dlg.DistLoad(this, loads) != IDOK)
            return;
        s.m_DistLoadData.LoadList.clear();
        s.m_DistLoadData.LoadList1 = std::move(loads);
        s.m_DistLoadData.Rebuild(s.m_GroundData.PntList1, DATA_KIND_RAW);
        break;
    }
    case ID_DATA_ANCHOR: {
        std::map<int, CAnchorInfo> anchors = s.m_AnchorData.AnchorMap1;
        // The factor lives in the settings but is edited here together with the anchors; OnSetProj
        // takes care to preserve it.
        double unlift = s.m_Setting.UnliftFactor;
        if (dlg.Anchor(this, anchors, unlift) != IDOK)
            return;
        s.m_AnchorData.AnchorMap.clear();
        s.m_AnchorData.AnchorMap1 = std::move(anchors);
        // Must follow the assignment, because it works on the anchors just stored.
        s.m_AnchorData.CalAnchorPoints();
        s.m_Setting.UnliftFactor = unlift;
        break;
    }
    // An id that is not handled changes nothing and so skips EndDataEdit.
    default: return;
    }
    EndDataEdit();
}

void CMorvastView::OnDataSurface()
{
    CMySlide& s = *GetSlide();
    CSurfaceData& sd = s.m_SurfaceData;
    if (s.m_Setting.SurfaceType == CSetting::SURFACE_POLYLINE) {
        std::vector<CPntStr> pts = sd.PntList1;
        if (ViewDialogs().PolySurface(this, pts) != IDOK)
            return;
        sd.PntList.clear();
        sd.PntList1 = std::move(pts);
        EndDataEdit();
        return;
    }
    const int mode = s.m_Setting.GetSurface;
    // Relies on the enumerators lying in one unbroken range from GET_CENTRE_RADIUS to GET_AUTO. A
    // mode outside it opens no dialog.
    if (mode < CSetting::GET_CENTRE_RADIUS || mode > CSetting::GET_AUTO)
        return;
    // The dialog gets a copy of everything, but only the fields of the current mode are taken
    // back. Parameters of the other modes survive, whatever the dialog did to its copy.
    CSurfaceData copy = sd;
    if (ViewDialogs().Search(this, mode, copy) != IDOK)
        return;
    switch (mode) {
    case CSetting::GET_CENTRE_RADIUS:
        sd.CircleCentre1 = copy.CircleCentre1;
        sd.CircleRadius = copy.CircleRadius;
        // The dialog marks the circle as given by centre and radius once either is changed;
        // a pasted arc that was left alone stays an arc.
        sd.Circledata = copy.Circledata;
        break;
    case CSetting::GET_CENTRE_RANGE:
        sd.ScanData = copy.ScanData;
        sd.ScanCentreRange1 = copy.ScanCentreRange1;
        sd.XNum = copy.XNum;
        sd.YNum = copy.YNum;
        sd.RadiusStep = copy.RadiusStep;
        break;
    case CSetting::GET_ENTRY_EXIT:
        for (int k = 0; k < 2; ++k) {
            // Only x is taken over for the two points on each side; their y values are not read
            // from the dialog.
            sd.CircleOutLeftPnt[k].x = copy.CircleOutLeftPnt[k].x;
            sd.CircleOutRightPnt[k].x = copy.CircleOutRightPnt[k].x;
        }
        sd.CircleOutLeftStep = copy.CircleOutLeftStep;
        sd.CircleOutRightStep = copy.CircleOutRightStep;
        sd.CircleOutRadiusStep = copy.CircleOutRadiusStep;
        sd.CircleOutLeft = 1001;
        sd.CircleOutRight = 1001;
        break;
    case CSetting::GET_AUTO:
        sd.AutoCircleStep = copy.AutoCircleStep;
        sd.AutoCircleRadiusStep = copy.AutoCircleRadiusStep;
        break;
    default: break;
    }
    SetState(STATE_SKETCH);
    // Runs after the fields are stored, so that the surface is rebuilt from the new values and the
    // current ground line.
    sd.Rebuild(s.m_GroundData.PntList1, DATA_KIND_RAW);
    EndDataEdit();
}

void CMorvastView::OnDataIn()
{
    CMorvastDoc& doc = *GetDocument();
    CMySlide& s = doc.m_Slide;
    // The document merges the payload (and reports a missing one) and turns the sliding
    // direction towards the lower end of the ground line; a refused paste changes no data.
    doc.PasteModelData();
    doc.SetModifiedFlag(true);
    SetState(STATE_SKETCH);
    s.UpdateExtents();
    FitToWindow();
    RebuildInfoTree();
    m_Notifier.PostOutputMessage();  // the log says what was imported
    Invalidate();
}

void CMorvastView::OnSetSketch()
{
    CMySlide& s = *GetSlide();
    SetState(STATE_SKETCH);
    GetDocument()->SetModifiedFlag(true);
    s.AppendMessage(">>处于草图修改状态");
    // The text is appended before the message is posted. The pane is refilled later, from the
    // event loop, and finds the line there.
    m_Notifier.PostOutputMessage();
    FitToWindow();  // updates the extents first
}

void CMorvastView::OnSetCheck()
{
    CMySlide& s = *GetSlide();
    GetDocument()->SetModifiedFlag(true);
    const unsigned int code = s.CheckData();
    // 101 is the code for a check that found nothing wrong; the other codes are turned into a text
    // for the output pane.
    if (code == 101) {
        SetState(STATE_CHECKED);
        s.AppendMessage(">>检查结束，未发现错误");
        s.AppendMessage(">>处于可计算分析状态");
    } else {
        s.AppendMessage(GetErrorText(static_cast<int32_t>(code)));
        // A failed check may have rebuilt part of the working geometry: whatever state the
        // model had (a project opened checked), nothing is calculated on it.
        SetState(STATE_SKETCH);
    }
    m_Notifier.PostOutputMessage();
    {
        // The check makes an earlier result obsolete. With the status reset, OnQueryStatus refuses
        // to enter the query state until a new run has finished. The block releases the lock
        // before the calls that follow.
        std::lock_guard<std::mutex> lock(s.m_ResultLock);
        s.m_ResultData.CalculateStatus = CALC_NOT_RUN;
    }
    FitToWindow();
    RebuildInfoTree();  // the check fills the effective loads and anchors
}

void CMorvastView::OnAnalyseCalc()
{
    // The document counts as changed only when m_Calc reports true.
    if (m_Calc.OnAnalyseCalc())
        GetDocument()->SetModifiedFlag(true);
}

void CMorvastView::OnQueryStatus()
{
    CMySlide& s = *GetSlide();
    CResultData& rd = s.m_ResultData;
    if (s.m_nState == STATE_SKETCH) {
        s.AppendMessage(">>错误：草图状态，不能查询");
    } else if (s.m_nState != STATE_QUERY && CalcStatus() != CALC_FINISHED) {
        // Leaving the query state needs no result: a project opened in it without one
        // would otherwise keep every edit out of reach.
        s.AppendMessage(">>错误：数据未计算，不能查询");
    } else if (s.m_nState != STATE_QUERY) {
        // Entering starts with a fresh view: the range of Fs is updated, both displays are off and
        // the pins of an earlier query are gone.
        SetState(STATE_QUERY);
        s.AppendMessage(">>进入查询状态");
        rd.UpdateFsRange();
        rd.QueryPoint = false;
        rd.PointResultList.clear();
        rd.QuerySurface = false;
    } else {
        // Leaving leads to the checked state and not to the sketch, so the model can be calculated
        // again at once, while editing still needs the sketch command.
        SetState(STATE_CHECKED);
        s.AppendMessage(">>离开查询状态");
    }
    // Reached by the refusals too: table, highlights and hover are reset in each case, with -1
    // meaning none. The direct refresh below then shows the message without a posted event.
    rd.ShowTable = false;
    rd.HiSlice = -1;
    rd.HiAnchor = -1;
    m_nHoverIndex = -1;
    RebuildInfoTree();
    RefreshOutputPane();
    Invalidate();
}

void CMorvastView::OnQueryList()
{
    CResultData& rd = GetSlide()->m_ResultData;
    rd.HiSlice = -1;
    rd.ShowTable = !rd.ShowTable;
    rd.HiAnchor = -1;
    // The pane is brought up whether the table is switched on or off, so the effect of the command
    // can be seen.
    ShowOutputPane();
    RefreshOutputPane();
    Invalidate();
}

void CMorvastView::OnQueryPoint()
{
    CResultData& rd = GetSlide()->m_ResultData;
    rd.QueryPoint = !rd.QueryPoint;
    // The repaint removes the label. Forgetting the index lets it appear again at the same centre,
    // which OnMouseMove would otherwise take as already shown.
    m_nHoverIndex = -1;
    Invalidate();
}

void CMorvastView::OnQuerySurface()
{
    CResultData& rd = GetSlide()->m_ResultData;
    // Only switching on asks for a range. The dialog edits local copies, so cancelling keeps the
    // previous range and leaves the display off.
    if (!rd.QuerySurface) {
        int range = rd.DispRange;
        double lo = rd.DispMinNum;
        double hi = rd.DispMaxNum;
        if (ViewDialogs().DispSurf(this, range, lo, hi) == IDOK) {
            rd.DispRange = range;
            rd.DispMinNum = lo;
            rd.DispMaxNum = hi;
            rd.QuerySurface = true;
        }
    } else {
        rd.QuerySurface = false;
    }
    Invalidate();
}

void CMorvastView::OnQueryDataOut()
{
    CMySlide& s = *GetSlide();
    if (CalcStatus() != CALC_FINISHED)
        return;
    std::string path;
    const bool written = ::OnQueryDataOut(s, Prompts(), GetDocument()->GetPathName(), &path);
    if (path.empty())
        return;  // cancelled
    s.AppendMessage(written ? ">>计算书已导出：" + path : ">>错误：计算书未能写入：" + path);
    // The log shows the line: the pane is brought back and leaves the tables for it.
    CResultData& rd = s.m_ResultData;
    if (rd.ShowTable) {
        rd.ShowTable = false;
        rd.HiSlice = -1;
        rd.HiAnchor = -1;
        Invalidate();
    }
    ShowOutputPane();
    RefreshOutputPane();
}

void CMorvastView::OnQueryDrawOut()
{
    CMySlide& s = *GetSlide();
    if (CalcStatus() != CALC_FINISHED)
        return;
    // Starting choices for the dialog: slip line and strips on, numbers off. They are local, so
    // each export begins with them again.
    bool slipLine = true, strips = true, numbers = false;
    if (ViewDialogs().DrawOut(this, slipLine, strips, numbers) != IDOK)
        return;
    s.CopyDrawToClipboard(slipLine, strips, numbers);
}
