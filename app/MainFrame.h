#pragma once
// The main frame: ribbon stand-in, status bar, the two panes and the tabbed MDI area.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QStatusBar>
#include <QWidget>

#include "app/ChildFrame.h"
#include "app/InfoView.h"
#include "app/OutputWnd.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QMimeData;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QTimer;
class CDocument;
class CMorvastDoc;

// The ribbon: application button with its menu, quick-access commands, category tabs with
// panels of large buttons, and buttons at the right end of the tab row.
class CRibbonBar : public QWidget
{
    Q_OBJECT
public:
    explicit CRibbonBar(QWidget* parent = nullptr);

    // Category by caption; created on first use.
    QWidget* AddCategory(const QString& caption);
    // A panel of large buttons in a category.
    QWidget* AddPanel(QWidget* category, const QString& caption);
    QToolButton* AddLargeButton(QWidget* panel, QAction* action);
    void AddQuickAccess(QAction* action);
    QToolButton* AddTabRowButton(QAction* action);
    QToolButton* AddTabRowMenu(const QString& caption, QMenu* menu);
    void SetApplicationMenu(QMenu* menu);
    void FinishPanels();

    int CategoryCount() const;
    QString CategoryCaption(int index) const;
    int ActiveCategory() const;
    void SetActiveCategory(int index);
    // Captions of the panels of a category, in order.
    QStringList PanelCaptions(int category) const;
    // Commands of the large buttons of a panel, in order.
    std::vector<unsigned> PanelCommands(int category, int panel) const;
    QToolButton* ApplicationButton() const { return m_pAppButton; }

private:
    struct Panel {
        QString caption;
        QWidget* widget = nullptr;
        std::vector<unsigned> commands;
    };
    struct Category {
        QString caption;
        QWidget* page = nullptr;
        std::vector<Panel> panels;
    };
    std::vector<Category> m_Categories;
    QToolButton* m_pAppButton = nullptr;
    QWidget* m_pQuickAccess = nullptr;
    QTabBar* m_pTabs = nullptr;
    QWidget* m_pTabRowRight = nullptr;
    QStackedWidget* m_pPages = nullptr;
};

// Ribbon status bar: the main element (pane 120) on the left and extended elements right.
class CRibbonStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit CRibbonStatusBar(QWidget* parent = nullptr);
    void AddElement(unsigned id, const QString& text);
    void AddExtendedElement(unsigned id, const QString& text);
    // Elements by position: 0 is the first main element.
    QLabel* GetElement(int index) const;
    QLabel* FindElement(unsigned id) const;
    void SetPaneText(int index, const QString& text);
    QString PaneText(int index) const;
    int ElementCount() const { return static_cast<int>(m_Elements.size()); }

private:
    std::vector<std::pair<unsigned, QLabel*>> m_Elements;
};

class CMainFrame : public QMainWindow, public CCmdTarget
{
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // The frame of the running program (the application's main window); null before start-up.
    static CMainFrame* Get();

    // Builds the ribbon, status bar, panes and MDI area; false when something fails.
    bool LoadFrame();

    // Command routing: active view, its child frame, this frame, the application.
    // False when nobody handled it (or it is disabled).
    bool OnCommand(unsigned id);
    // State of a command along the route; disabled when nobody owns it.
    CCmdUI QueryCommandState(unsigned id);
    // Refreshes every command's button (also run on a timer, as idle updates are).
    void UpdateCommandUI();
    QAction* CommandAction(unsigned id) const;

    bool OnCmdMsg(unsigned id) override;
    bool OnUpdateCmdUI(CCmdUI& ui) override;

    // MDI children.
    CChildFrame* AddChild(std::unique_ptr<CDocument> doc, CView* view, unsigned templateId,
                          const std::string& title);
    CChildFrame* GetActiveChild() const;
    CView* GetActiveView() const;
    std::vector<CChildFrame*> Children() const;
    // First view of a document that is still open; null otherwise.
    CView* FindView(const CDocument* doc) const;
    CChildFrame* FindFrame(const std::string& path) const;
    void ActivateChild(CChildFrame* frame);
    // Closes a child, asking to save a modified project first; false when the user kept it.
    bool CloseChild(CChildFrame* frame);
    // Asks to save a modified project; false when the user keeps it open (cancel or a failed save).
    bool SaveModifiedChild(CChildFrame* frame);
    // Asks to save every modified project; false when the user cancelled.
    bool SaveAllModified();
    // Save and save-as of a project; false when nothing was saved.
    bool DoSave(CChildFrame* frame, bool saveAs);
    QMdiArea* MdiArea() const { return m_pMdiArea; }

    // Visual styles (205 to 219): palette, then the profile entry.
    void OnApplicationLook(unsigned id);
    // Shows a hidden pane or hides a shown one.
    void TogglePane(QDockWidget* pane);
    void ShowPane(QDockWidget* pane, bool show, bool activate);
    // Recent files list changed: rebuild its part of the application menu.
    void RefreshRecentFiles();
    void OnSettingChange();
    // Caption: the active document's title before the application title.
    void UpdateFrameTitle();
    // Files dropped on the frame: each opens as a project, whatever its extension.
    int OpenDroppedFiles(const QMimeData* mime);
    // The coordinate pane: the view's coordinates, or (empty) its reserving text.
    void SetCoordinateText(const QString& text);
    static QString CoordinatePaneText();

    CRibbonBar m_wndRibbonBar;
    CRibbonStatusBar m_wndStatusBar;
    CInfoView m_wndInfoView;
    COutputWnd m_wndOutput;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* MakeAction(unsigned id, const QString& caption);
    void BuildRibbon();
    void BuildShortcuts();
    void OnSubWindowActivated(QMdiSubWindow* window);
    void OnChildClosing(CChildFrame* frame);
    void OnWindowManager();
    void CycleDockPane(bool forward);

    QMdiArea* m_pMdiArea = nullptr;
    std::map<unsigned, QAction*> m_Actions;
    QMenu* m_pAppMenu = nullptr;
    QMenu* m_pStyleMenu = nullptr;
    QAction* m_pRecentSeparator = nullptr;
    std::vector<QAction*> m_RecentActions;
    QTimer* m_pIdleTimer = nullptr;
    QPointer<CChildFrame> m_pLastActive;
    QToolButton* m_pDocMenuButton = nullptr;
    unsigned m_nOffice2007Style = 215;
    bool m_bClosingAll = false;
};
