#pragma once
// Command routing, the view base and the MDI child frame shared by both document kinds.

#include <memory>
#include <string>

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

class CDocument;
class QPainter;
class QPrinter;
class QPrintPreviewWidget;
class QAction;
class QDialog;

// State of one command's button, filled by the update handlers along the routing chain.
class CCmdUI
{
public:
    explicit CCmdUI(unsigned id) : m_nID(id) {}
    void Enable(bool on = true)
    {
        m_bEnabled = on;
        m_bHandled = true;
    }
    void SetCheck(bool on = true)
    {
        m_bChecked = on;
        m_bCheckable = true;
    }
    void SetRadio(bool on = true) { SetCheck(on); }

    unsigned m_nID;
    bool m_bHandled = false;  // someone in the chain answered
    bool m_bEnabled = false;
    bool m_bChecked = false;
    bool m_bCheckable = false;
};

// Something on the command route: answers a command and its update.
class CCmdTarget
{
public:
    virtual ~CCmdTarget() = default;
    // True when the command was handled here.
    virtual bool OnCmdMsg(unsigned id) { return false; }
    // True when this target owns the command (and set its state in `ui`).
    virtual bool OnUpdateCmdUI(CCmdUI& ui) { return false; }
};

// A document's window inside its child frame.
class CView : public QWidget, public CCmdTarget
{
    Q_OBJECT
public:
    explicit CView(CDocument* doc, QWidget* parent = nullptr);
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    // Called by the main frame when this view gains or loses the active tab.
    virtual void OnActivateView(bool activate) {}
    // Called once after the frame has been shown.
    virtual void OnInitialUpdate() {}
    // Print drawing; draws nothing unless a view fills it.
    virtual void OnPrint(QPainter& painter, QPrinter& printer) {}

    // The print commands: print dialog (or none for quick print) and the printed drawing.
    void OnFilePrint(bool direct);
    // Prints through OnPrint; a printer that cannot start (none installed) is reported.
    bool PrintTo(QPrinter& printer);

private:
    CDocument* m_pDocument;
};

// MDI child frame: owns its document and its view. Closing it destroys the view first
// (which ends any work the view runs), then the document.
class CChildFrame : public QMdiSubWindow, public CCmdTarget
{
    Q_OBJECT
public:
    CChildFrame(std::unique_ptr<CDocument> doc, unsigned templateId, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CDocument* GetDocument() const { return m_pDocument.get(); }
    CView* GetActiveView() const { return m_pView; }
    void SetView(CView* view);
    unsigned TemplateId() const { return m_nTemplateId; }

    // Title shown on the tab: the file name, or the untitled name given at creation.
    std::string GetTitle() const;
    void SetTitle(const std::string& title);
    void UpdateTitle();

    // Print preview toggling while a preview is shown.
    bool OnCmdMsg(unsigned id) override;
    bool OnUpdateCmdUI(CCmdUI& ui) override;
    bool IsPreviewShown() const;
    void ShowPrintPreview();
    void ClosePrintPreview();
    QDialog* PreviewWindow() const;

signals:
    void aboutToClose(CChildFrame* frame);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* PreviewPrintAction() const;

    std::unique_ptr<CDocument> m_pDocument;
    CView* m_pView = nullptr;
    unsigned m_nTemplateId;
    std::string m_strTitle;
    QPointer<QDialog> m_pPreview;
    QPrintPreviewWidget* m_pPreviewWidget = nullptr;
};
