#include "app/MorvastView.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>

#include "app/MainFrame.h"
#include "model/MorvastDoc.h"
#include "platform/qt/QtDrawContext.h"

QEvent::Type CViewMessageEvent::OutputType()
{
    static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + 201));
    return t;
}

QEvent::Type CViewMessageEvent::ProgressType()
{
    static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + 202));
    return t;
}

void CViewNotifier::PostOutputMessage()
{
    QCoreApplication::postEvent(m_pView, new CViewMessageEvent(CViewMessageEvent::OutputType()));
}

void CViewNotifier::PostProgress(int done, int total)
{
    QCoreApplication::postEvent(m_pView, new CViewMessageEvent(CViewMessageEvent::ProgressType(), done, total));
}

void CViewNotifier::InvalidateView()
{
    QWidget* view = m_pView;
    QMetaObject::invokeMethod(view, [view] { view->update(); }, Qt::QueuedConnection);
}

CMorvastView::CMorvastView(CMorvastDoc* doc, QWidget* parent) : CView(doc, parent)
{
    // Event types are registered on the user-interface thread, before any worker posts.
    CViewMessageEvent::OutputType();
    CViewMessageEvent::ProgressType();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(100, 100);
}

CMorvastView::~CMorvastView()
{
    StopWorker();
}

CMorvastDoc* CMorvastView::GetDocument() const { return static_cast<CMorvastDoc*>(CView::GetDocument()); }

void CMorvastView::StopWorker()
{
    if (!m_pCalcThread) return;
    m_hStopEvent.Set();
    if (m_pCalcThread->joinable()) m_pCalcThread->join();
    m_pCalcThread.reset();
}

void CMorvastView::OnActivateView(bool activate)
{
    if (!activate) return;
    CMorvastDoc* doc = GetDocument();
    CMainFrame* frame = CMainFrame::Get();
    if (!doc || !frame) return;
    frame->m_wndInfoView.FillInfoTree(doc);
    frame->m_wndOutput.FillOutput(doc);
}

void CMorvastView::OnInitialUpdate()
{
    if (CMorvastDoc* doc = GetDocument()) {
        doc->m_Slide.m_Convert.ScreenW = width();
        doc->m_Slide.m_Convert.ScreenH = height();
    }
}

bool CMorvastView::OnCmdMsg(unsigned id)
{
    return false;
}

bool CMorvastView::OnUpdateCmdUI(CCmdUI& ui)
{
    return false;
}

void CMorvastView::FitToWindow()
{
    CMorvastDoc* doc = GetDocument();
    if (!doc) return;
    CMySlide& slide = doc->m_Slide;
    slide.UpdateExtents();
    CConvert& cv = slide.m_Convert;
    // A window of 40 pixels or less still gets a mapping.
    const double w = std::max(cv.ScreenW - 40, 1);
    const double h = std::max(cv.ScreenH - 40, 1);
    const double blc = std::max((cv.RTData.x - cv.LBData.x) / w, (cv.RTData.y - cv.LBData.y) / h);
    if (std::isfinite(blc) && blc > 0.0) cv.blc = blc;
    cv.StartX = cv.LBData.x - 20.0 * cv.blc;
    cv.StartY = cv.LBData.y - 20.0 * cv.blc;
    update();
}

void CMorvastView::OnOutputMessage()
{
    CMorvastDoc* doc = GetDocument();
    CMainFrame* frame = CMainFrame::Get();
    if (doc && frame) frame->m_wndOutput.FillOutput(doc);
}

void CMorvastView::OnCalcProgress(int done, int total)
{
    if (done < 2) update();
}

QImage CMorvastView::RenderModel() const
{
    QImage image(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (CMorvastDoc* doc = GetDocument()) {
        QPainter painter(&image);
        CQtDrawContext dc(painter);
        doc->m_Slide.Draw(dc);
    }
    return image;
}

void CMorvastView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, RenderModel());
}

void CMorvastView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    if (CMorvastDoc* doc = GetDocument()) {
        doc->m_Slide.m_Convert.ScreenW = event->size().width();
        doc->m_Slide.m_Convert.ScreenH = event->size().height();
    }
}

bool CMorvastView::event(QEvent* e)
{
    if (e->type() == CViewMessageEvent::OutputType()) {
        OnOutputMessage();
        return true;
    }
    if (e->type() == CViewMessageEvent::ProgressType()) {
        const auto* m = static_cast<CViewMessageEvent*>(e);
        OnCalcProgress(m->m_nDone, m->m_nTotal);
        return true;
    }
    return CView::event(e);
}
