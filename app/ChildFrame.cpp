/*
 * Ties one MDI child window to its document and view, and carries the print and print-preview
 * commands between them. OnCmdMsg sends a print command to an open preview, or else to the view's
 * print path; both draw through the view's OnPrint. The frame owns the document and takes its
 * parts down in a fixed order: preview, view, document. Closing first asks the main frame about
 * unsaved changes, and only then announces itself and lets Qt close the window.
 */
#include "app/ChildFrame.h"

#include <filesystem>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include "app/MainFrame.h"
#include "app/MorvastApp.h"
#include "app/Resource.h"
#include "model/MorvastDoc.h"
#include "platform/Prompts.h"

namespace {
constexpr const char* kMsgNoPrinter = "未安装打印机，无法打印。";
constexpr const char* kMsgPrintFailed = "无法开始打印。";
}  // namespace

CView::CView(CDocument* doc, QWidget* parent) : QWidget(parent), m_pDocument(doc) {}

CView::~CView() = default;

void CView::OnFilePrint(bool direct)
{
    QPrinter& printer = theApp.Printer();
    if (!direct) {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    PrintTo(printer);
}

bool CView::PrintTo(QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        // Without any printer Qt falls back to a PDF file that has no name.
        const bool none =
            printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty();
        Prompts().AppMessageBox(none ? kMsgNoPrinter : kMsgPrintFailed);
        return false;
    }
    OnPrint(painter, printer);
    // A job that began can still fail when it is finished, so the result of end() is checked and
    // reported as well.
    if (!painter.end()) {
        Prompts().AppMessageBox(kMsgPrintFailed);
        return false;
    }
    return true;
}

CChildFrame::CChildFrame(std::unique_ptr<CDocument> doc, unsigned templateId, QWidget* parent)
    : QMdiSubWindow(parent), m_pDocument(std::move(doc)), m_nTemplateId(templateId)
{
    // An accepted close also deletes the frame, and the document with it, so no pointer to either
    // may be kept past a close.
    setAttribute(Qt::WA_DeleteOnClose);
}

CChildFrame::~CChildFrame()
{
    // The preview paints through the view, so it has to go before the view does.
    ClosePrintPreview();
    // The view goes first: it ends its worker, which uses the document.
    if (m_pView) {
        CView* view = m_pView;
        // Cleared before the delete, so GetActiveView gives null to anything that asks while the
        // view is being destroyed.
        m_pView = nullptr;
        setWidget(nullptr);
        delete view;
    }
    m_pDocument.reset();
}

void CChildFrame::SetView(CView* view)
{
    m_pView = view;
    setWidget(view);
}

// The document's path wins over the stored title: a path ending in "dir/a.x" gives "a.x",
// extension included. The title from SetTitle shows only while the path is empty.
std::string CChildFrame::GetTitle() const
{
    if (m_pDocument && !m_pDocument->GetPathName().empty())
        return std::filesystem::path(m_pDocument->GetPathName()).filename().string();
    return m_strTitle;
}

void CChildFrame::SetTitle(const std::string& title)
{
    m_strTitle = title;
    UpdateTitle();
}

void CChildFrame::UpdateTitle() { setWindowTitle(QString::fromStdString(GetTitle())); }

// m_pPreview is a QPointer, so it turns null by itself once a preview closed by the user has been
// deleted.
bool CChildFrame::IsPreviewShown() const { return m_pPreview && m_pPreview->isVisible(); }

void CChildFrame::ShowPrintPreview()
{
    if (IsPreviewShown() || !m_pView)
        return;
    // The usual preview window: its toolbar zooms, turns and sets up the page and prints.
    auto* dialog = new QPrintPreviewDialog(&theApp.Printer(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromStdString(CommandTooltip(ID_FILE_PRINT_PREVIEW)));
    m_pPreviewWidget = dialog->findChild<QPrintPreviewWidget*>();
    // A guarded pointer: a paint request that comes after the view is gone draws nothing.
    QPointer<CView> view = m_pView;
    connect(dialog, &QPrintPreviewDialog::paintRequested, this, [view](QPrinter* printer) {
        if (!view)
            return;
        QPainter painter(printer);
        view->OnPrint(painter, *printer);
    });
    connect(dialog, &QObject::destroyed, this, [this] { m_pPreviewWidget = nullptr; });
    m_pPreview = dialog;
    dialog->resize(800, 600);
    dialog->show();
}

QDialog* CChildFrame::PreviewWindow() const { return m_pPreview; }

// Finds the button by its text, translated in Qt's own context so that it matches in other
// interface languages too. Null when no text matches; OnCmdMsg then prints through the preview
// widget.
QAction* CChildFrame::PreviewPrintAction() const
{
    if (!m_pPreview)
        return nullptr;
    // The preview window's own print button.
    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* a : m_pPreview->findChildren<QAction*>())
        if (a->text() == print)
            return a;
    return nullptr;
}

void CChildFrame::ClosePrintPreview()
{
    if (m_pPreview) {
        QDialog* dialog = m_pPreview;
        m_pPreview = nullptr;
        m_pPreviewWidget = nullptr;
        delete dialog;
    }
}

bool CChildFrame::OnCmdMsg(unsigned id)
{
    switch (id) {
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
        // With a preview open, both print commands act as its print button, and the difference
        // between direct and dialog printing no longer counts.
        if (IsPreviewShown()) {
            if (QAction* print = PreviewPrintAction())
                print->trigger();
            else if (m_pPreviewWidget)
                m_pPreviewWidget->print();
            return true;
        }
        if (m_pView)
            m_pView->OnFilePrint(id == ID_FILE_PRINT_DIRECT);
        return m_pView != nullptr;
    case ID_FILE_PRINT_PREVIEW:
        if (IsPreviewShown())
            ClosePrintPreview();
        else
            ShowPrintPreview();
        return true;
    default: return false;
    }
}

bool CChildFrame::OnUpdateCmdUI(CCmdUI& ui)
{
    switch (ui.m_nID) {
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT: ui.Enable(m_pView != nullptr); return true;
    case ID_FILE_PRINT_PREVIEW:
        ui.Enable(m_pView != nullptr);
        ui.SetCheck(IsPreviewShown());
        return true;
    default: return false;
    }
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    // Without a main frame the window closes unasked. A false answer from SaveModifiedChild
    // ignores the event, which keeps the window open.
    CMainFrame* frame = CMainFrame::Get();
    if (frame && !frame->SaveModifiedChild(this)) {
        event->ignore();
        return;
    }
    // Sent before the base class handles the close, while document and view still exist for the
    // receivers.
    emit aboutToClose(this);
    QMdiSubWindow::closeEvent(event);
}
