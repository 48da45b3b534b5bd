/*
 * Builds the main window of a tabbed multi-document program and routes its commands. A command id
 * goes from a QAction or shortcut into OnCommand, which checks through QueryCommandState that the
 * id is enabled and then offers it to the active view, its child frame, this frame and the
 * application until one takes it. A timer puts the same state query to the registered actions to
 * refresh their enabled and checked marks. LoadFrame must follow construction, because it creates
 * the MDI area, ribbon, status bar and panes that other methods work on. Closing a document first
 * asks about unsaved changes, and m_bClosingAll stops a second question.
 */
#include "app/MainFrame.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/MorvastApp.h"
#include "app/MorvastView.h"
#include "app/Resource.h"
#include "model/MorvastDoc.h"
#include "platform/FilePath.h"
#include "platform/Prompts.h"
#include "platform/Text.h"

namespace {

// QString::fromStdString reads the bytes as UTF-8, so strings passed in must be UTF-8 to display
// correctly.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Set in the constructor and cleared in the destructor, so Get() returns null when no frame
// exists. OnCommand also compares it with this to notice that a handler destroyed the frame.
CMainFrame* g_pMainFrame = nullptr;

// Draws the close button of every document tab as on the active tab; the platform styles
// dim it on the other tabs until the mouse is over it, so that only one tab seems closable.
class CTabCloseStyle : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_IndicatorTabClose && option) {
            // The option is const and belongs to the caller, so the extra state flag goes on a
            // copy.
            QStyleOption shown(*option);
            shown.state |= State_Selected;
            QProxyStyle::drawPrimitive(element, &shown, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// Every tab's close button drawn alike; the style lives as long as the application.
void ShowEveryCloseButton(QMdiArea* area)
{
    // QMdiArea keeps its tab bar as an internal child, hence the lookup by type; without a tab bar
    // there is nothing to restyle.
    QTabBar* tabs = area ? area->findChild<QTabBar*>() : nullptr;
    if (!tabs)
        return;
    // QPointer becomes null when the application object deletes the style, so this static never
    // dangles. One style object serves all the buttons.
    static QPointer<QStyle> style;
    if (!style) {
        style = new CTabCloseStyle;
        style->setParent(QCoreApplication::instance());
    }
    // The platform decides on which side the close button sits, and tabButton returns null for the
    // side without one. Buttons that already have the style are skipped, so a repeated call
    // changes only the tabs added since.
    for (int i = 0; i < tabs->count(); ++i)
        for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
            if (QWidget* button = tabs->tabButton(i, side); button && button->style() != style)
                button->setStyle(style);
}

// A simple picture for a large button: a rounded square with the caption's first character.
QIcon MakeButtonIcon(const QString& caption, QColor colour)
{
    // Painted at 32 by 32, the icon size AddLargeButton sets; smaller uses are scaled from this
    // pixmap.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(140));
    // The half-pixel offset centres the one-pixel outline on whole pixels and keeps it inside the
    // pixmap: the square runs from 1.5 to 30.5 on both axes.
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    // The caption "岩土层" gives "岩"; an empty caption leaves the coloured square without a letter.
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, caption.left(1));
    return QIcon(pm);
}

// Colours group related commands on the ribbon. The data commands are tested as a range, so an id
// placed between ID_DATA_IN and ID_DATA_SURFACE turns green too; ids not covered by a test get the
// last colour.
QColor CommandColour(unsigned id)
{
    if (id == ID_WINDOW_PANE || id == ID_WINDOW_OUTPUT || id == ID_SET_PROJ)
        return QColor(70, 110, 170);
    if (id >= ID_DATA_IN && id <= ID_DATA_SURFACE)
        return QColor(60, 140, 90);
    if (id == ID_SET_SKETCH || id == ID_SET_CHECK)
        return QColor(170, 120, 40);
    if (id == ID_ANALYSE_CALC || id == ID_ANALYSE_STOP)
        return QColor(180, 60, 60);
    return QColor(110, 80, 160);
}

// Palette of a visual style.
QPalette StylePalette(unsigned look)
{
    // Starting from the style's standard palette, and not from the application's current one,
    // keeps colours of the previous look from lingering after a switch.
    QPalette pal = QApplication::style()->standardPalette();
    auto light = [&](QColor window, QColor button) {
        pal.setColor(QPalette::Window, window);
        pal.setColor(QPalette::Button, button);
        pal.setColor(QPalette::AlternateBase, window.lighter(108));
    };
    switch (look) {
    case ID_VIEW_APPLOOK_WIN_2000: break;
    case ID_VIEW_APPLOOK_OFF_XP: light(QColor(0xEC, 0xE9, 0xD8), QColor(0xF5, 0xF4, 0xEE)); break;
    case ID_VIEW_APPLOOK_WIN_XP: light(QColor(0xEC, 0xE9, 0xD8), QColor(0xE3, 0xEE, 0xFB)); break;
    case ID_VIEW_APPLOOK_OFF_2003: light(QColor(0xC3, 0xDA, 0xF9), QColor(0xDD, 0xEC, 0xFE)); break;
    case ID_VIEW_APPLOOK_VS_2005: light(QColor(0xEE, 0xED, 0xE5), QColor(0xF7, 0xF6, 0xF1)); break;
    case ID_VIEW_APPLOOK_VS_2008: light(QColor(0xE9, 0xEC, 0xEE), QColor(0xF3, 0xF5, 0xF7)); break;
    case ID_VIEW_APPLOOK_OFF_2007_BLUE: light(QColor(0xC4, 0xD9, 0xF1), QColor(0xDB, 0xE8, 0xF7)); break;
    case ID_VIEW_APPLOOK_OFF_2007_SILVER:
        light(QColor(0xD8, 0xDC, 0xE3), QColor(0xE9, 0xEC, 0xF0));
        break;
    case ID_VIEW_APPLOOK_OFF_2007_AQUA: light(QColor(0xC9, 0xE3, 0xE6), QColor(0xDF, 0xEF, 0xF1)); break;
    case ID_VIEW_APPLOOK_WINDOWS_7: light(QColor(0xDD, 0xE6, 0xF0), QColor(0xF0, 0xF4, 0xF9)); break;
    // The dark look sets text colours as well, since the lambda above changes only backgrounds and
    // dark text would be hard to read on this grey.
    case ID_VIEW_APPLOOK_OFF_2007_BLACK:
        pal.setColor(QPalette::Window, QColor(0x53, 0x53, 0x53));
        pal.setColor(QPalette::WindowText, Qt::white);
        pal.setColor(QPalette::Button, QColor(0x6A, 0x6A, 0x6A));
        pal.setColor(QPalette::ButtonText, Qt::white);
        pal.setColor(QPalette::AlternateBase, QColor(0xE4, 0xE4, 0xE4));
        pal.setColor(QPalette::Highlight, QColor(0xF2, 0x9C, 0x36));
        pal.setColor(QPalette::HighlightedText, Qt::black);
        // setColor without a group writes the active, inactive and disabled groups alike, so the
        // white set above also reached disabled text. This loop must come after it to make
        // disabled entries grey again.
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            pal.setColor(QPalette::Disabled, role, QColor(0x98, 0x98, 0x98));
        break;
    default: break;
    }
    return pal;
}

// The drawing view of a child whose calculation is running; null otherwise.
CMorvastView* RunningView(CChildFrame* frame)
{
    // Calc() belongs to CMorvastView, so the cast sorts out other view types, and a frame without
    // a view, before the running state is read.
    auto* view = frame ? dynamic_cast<CMorvastView*>(frame->GetActiveView()) : nullptr;
    return view && view->Calc().IsRunning() ? view : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Ribbon

CRibbonBar::CRibbonBar(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(0);

    auto* tabRow = new QHBoxLayout;
    tabRow->setSpacing(4);
    m_pAppButton = new QToolButton(this);
    m_pAppButton->setText(QStringLiteral("文件"));
    // InstantPopup opens the menu on a plain click; the menu itself arrives later through
    // SetApplicationMenu.
    m_pAppButton->setPopupMode(QToolButton::InstantPopup);
    m_pAppButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_pAppButton->setObjectName(QStringLiteral("ApplicationButton"));
    // The selectors match the object name set above. The second rule hides the small arrow that Qt
    // draws on a button with a menu.
    m_pAppButton->setStyleSheet(
        QStringLiteral("QToolButton#ApplicationButton{background:#2a5aa0;color:white;font-weight:bold;"
                       "padding:3px 12px;border-radius:3px;} "
                       "QToolButton#ApplicationButton::menu-indicator{image:none;}"));
    tabRow->addWidget(m_pAppButton);

    m_pQuickAccess = new QWidget(this);
    auto* qa = new QHBoxLayout(m_pQuickAccess);
    qa->setContentsMargins(0, 0, 6, 0);
    qa->setSpacing(1);
    tabRow->addWidget(m_pQuickAccess);

    m_pTabs = new QTabBar(this);
    m_pTabs->setDrawBase(false);
    m_pTabs->setExpanding(false);
    tabRow->addWidget(m_pTabs);
    // The stretch takes up the free width and so pushes the widget added after it to the right
    // edge.
    tabRow->addStretch(1);

    m_pTabRowRight = new QWidget(this);
    auto* right = new QHBoxLayout(m_pTabRowRight);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(1);
    tabRow->addWidget(m_pTabRowRight);
    outer->addLayout(tabRow);

    m_pPages = new QStackedWidget(this);
    m_pPages->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(m_pPages);
    // Tabs and pages are linked by index alone. AddCategory appends to both in one step; a tab
    // moved or inserted on its own would show the wrong page.
    connect(m_pTabs, &QTabBar::currentChanged, m_pPages, &QStackedWidget::setCurrentIndex);
}

// Categories are identified by caption, and a known caption returns its existing page. BuildRibbon
// relies on this: its nine panel rows name only two captions and produce two tabs.
QWidget* CRibbonBar::AddCategory(const QString& caption)
{
    for (const Category& c : m_Categories)
        if (c.caption == caption)
            return c.page;
    auto* page = new QWidget(m_pPages);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(2);
    // The page must be in the stack before its tab is added, because the first tab becomes current
    // at once and currentChanged then selects page 0.
    m_pPages->addWidget(page);
    m_pTabs->addTab(caption);
    m_Categories.push_back({caption, page, {}});
    return page;
}

// Returns the inner widget that holds the buttons, not the framed panel around it; AddLargeButton
// recognises a panel by exactly this pointer. A widget that did not come from AddCategory gives
// null.
QWidget* CRibbonBar::AddPanel(QWidget* category, const QString& caption)
{
    for (Category& c : m_Categories) {
        if (c.page != category)
            continue;
        auto* panel = new QFrame(category);
        panel->setFrameShape(QFrame::StyledPanel);
        auto* v = new QVBoxLayout(panel);
        v->setContentsMargins(3, 2, 3, 1);
        v->setSpacing(0);
        auto* buttons = new QWidget(panel);
        auto* h = new QHBoxLayout(buttons);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(1);
        v->addWidget(buttons);
        auto* label = new QLabel(caption, panel);
        label->setAlignment(Qt::AlignCenter);
        // Disabling the label merely draws the caption in the muted text colour.
        label->setEnabled(false);
        v->addWidget(label);
        // The cast relies on AddCategory having given the page a QHBoxLayout. Panels stand from
        // left to right in the order of the calls.
        static_cast<QHBoxLayout*>(category->layout())->addWidget(panel);
        c.panels.push_back({caption, buttons, {}});
        return buttons;
    }
    return nullptr;
}

// Besides creating the button, this records the command id for PanelCommands, so the action must
// carry its id as data, as MakeAction sets it. A panel that AddPanel did not return gives null and
// no button is made.
QToolButton* CRibbonBar::AddLargeButton(QWidget* panel, QAction* action)
{
    for (Category& c : m_Categories)
        for (Panel& p : c.panels) {
            if (p.widget != panel)
                continue;
            auto* b = new QToolButton(panel);
            // Text, icon, tooltip, enabled state and check mark come from the action and follow
            // it, so UpdateCommandUI never has to know the buttons.
            b->setDefaultAction(action);
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setIconSize(QSize(32, 32));
            b->setAutoRaise(true);
            b->setMinimumWidth(52);
            panel->layout()->addWidget(b);
            p.commands.push_back(action->data().toUInt());
            return b;
        }
    return nullptr;
}

// The button keeps following its action, which lets BuildRibbon replace the icons after the
// buttons have been added.
void CRibbonBar::AddQuickAccess(QAction* action)
{
    auto* b = new QToolButton(m_pQuickAccess);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    b->setIconSize(QSize(16, 16));
    m_pQuickAccess->layout()->addWidget(b);
}

QToolButton* CRibbonBar::AddTabRowButton(QAction* action)
{
    auto* b = new QToolButton(m_pTabRowRight);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    m_pTabRowRight->layout()->addWidget(b);
    return b;
}

// The button has no action behind it, so UpdateCommandUI leaves it alone and refreshes only the
// entries of its menu. setMenu does not take ownership: the menu needs a parent of its own.
QToolButton* CRibbonBar::AddTabRowMenu(const QString& caption, QMenu* menu)
{
    auto* b = new QToolButton(m_pTabRowRight);
    b->setText(caption);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setAutoRaise(true);
    m_pTabRowRight->layout()->addWidget(b);
    return b;
}

void CRibbonBar::SetApplicationMenu(QMenu* menu) { m_pAppButton->setMenu(menu); }

// The trailing stretch packs the panels to the left. Call this once, after the last AddPanel,
// because a panel added later would land to the right of the stretch.
void CRibbonBar::FinishPanels()
{
    for (Category& c : m_Categories)
        static_cast<QHBoxLayout*>(c.page->layout())->addStretch(1);
}

int CRibbonBar::CategoryCount() const { return static_cast<int>(m_Categories.size()); }

QString CRibbonBar::CategoryCaption(int index) const
{
    return index >= 0 && index < CategoryCount() ? m_Categories[index].caption : QString();
}

int CRibbonBar::ActiveCategory() const { return m_pTabs->currentIndex(); }
void CRibbonBar::SetActiveCategory(int index) { m_pTabs->setCurrentIndex(index); }

QStringList CRibbonBar::PanelCaptions(int category) const
{
    QStringList out;
    if (category >= 0 && category < CategoryCount())
        for (const Panel& p : m_Categories[category].panels)
            out << p.caption;
    return out;
}

// Ids come back in the order in which the buttons were added; an index out of range gives an empty
// list, as in PanelCaptions.
std::vector<unsigned> CRibbonBar::PanelCommands(int category, int panel) const
{
    if (category < 0 || category >= CategoryCount())
        return {};
    const auto& panels = m_Categories[category].panels;
    if (panel < 0 || panel >= static_cast<int>(panels.size()))
        return {};
    return panels[panel].commands;
}

// ---------------------------------------------------------------------------------------
// Status bar

CRibbonStatusBar::CRibbonStatusBar(QWidget* parent) : QStatusBar(parent) {}

void CRibbonStatusBar::AddElement(unsigned id, const QString& text)
{
    auto* label = new QLabel(text, this);
    // The first text fixes the minimum width, so shorter texts set later do not make the
    // neighbouring elements jump. The padded text from CoordinatePaneText is made for this.
    label->setMinimumWidth(label->sizeHint().width());
    addWidget(label);
    // Main elements come before the extended ones.
    auto it = std::find_if(m_Elements.begin(), m_Elements.end(),
                           [](const auto& e) { return e.second->property("extended").toBool(); });
    // With A and the extended X present, adding B gives A, B, X. The first main element therefore
    // keeps index 0 whatever is added later, and SetCoordinateText writes to index 0.
    m_Elements.insert(it, {id, label});
}

void CRibbonStatusBar::AddExtendedElement(unsigned id, const QString& text)
{
    auto* label = new QLabel(text, this);
    // This property is the mark AddElement searches for when it looks for the end of the main
    // elements.
    label->setProperty("extended", true);
    addPermanentWidget(label);
    m_Elements.push_back({id, label});
}

QLabel* CRibbonStatusBar::GetElement(int index) const
{
    return index >= 0 && index < ElementCount() ? m_Elements[index].second : nullptr;
}

QLabel* CRibbonStatusBar::FindElement(unsigned id) const
{
    for (const auto& e : m_Elements)
        if (e.first == id)
            return e.second;
    return nullptr;
}

void CRibbonStatusBar::SetPaneText(int index, const QString& text)
{
    if (QLabel* l = GetElement(index)) {
        l->setText(text);
        // repaint draws at once, where update would wait for the event loop, so the text appears
        // even while the caller is still busy.
        l->repaint();
    }
}

QString CRibbonStatusBar::PaneText(int index) const
{
    QLabel* l = GetElement(index);
    return l ? l->text() : QString();
}

// ---------------------------------------------------------------------------------------
// Main frame

CMainFrame::CMainFrame()
{
    // Registered before LoadFrame runs, so code called while the window is being built can already
    // reach the frame through Get().
    g_pMainFrame = this;
    int look = theApp.GetInt("ApplicationLook", ID_VIEW_APPLOOK_VS_2008);
    // A stored value outside the style commands is not a style: keep the default.
    if (look < ID_VIEW_APPLOOK_WIN_2000 || look > ID_VIEW_APPLOOK_WINDOWS_7)
        look = ID_VIEW_APPLOOK_VS_2008;
    // Only the number is kept here. LoadFrame applies it through OnApplicationLook once the ribbon
    // and panes exist.
    theApp.m_nVisualStyle = static_cast<std::uint32_t>(look);
}

CMainFrame::~CMainFrame()
{
    // No more timed command updates from here on, while the children are being taken down.
    if (m_pIdleTimer)
        m_pIdleTimer->stop();
    // Children go first: their views reach the panes while they end.
    m_bClosingAll = true;
    // Children() returns a copy of the list, so deleting a frame does not disturb the loop.
    if (m_pMdiArea) {
        for (CChildFrame* f : Children())
            delete f;
    }
    // If another frame has registered itself in the meantime, its entry stays.
    if (g_pMainFrame == this)
        g_pMainFrame = nullptr;
}

CMainFrame* CMainFrame::Get() { return g_pMainFrame; }

// Creates the action for a command id and enters it in m_Actions, where CommandAction finds it and
// UpdateCommandUI refreshes it. A second call with the same id replaces the entry and the first
// action is no longer refreshed, so code that may share an action must ask CommandAction first.
QAction* CMainFrame::MakeAction(unsigned id, const QString& caption)
{
    auto* a = new QAction(caption, this);
    a->setData(id);
    const std::string prompt = CommandPrompt(id);
    const std::string tip = CommandTooltip(id);
    a->setStatusTip(Q(prompt));
    // Without a tip of its own the command shows its caption. The prompt follows on a second line
    // unless it says the same as the first.
    QString tooltip = Q(tip.empty() ? caption.toStdString() : tip);
    if (!prompt.empty() && Q(prompt) != tooltip)
        tooltip += QStringLiteral("\n") + Q(prompt);
    a->setToolTip(tooltip);
    a->setIcon(MakeButtonIcon(caption, CommandColour(id)));
    // The drawn picture is meant for buttons; menus show the text alone.
    a->setIconVisibleInMenu(false);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_Actions[id] = a;
    return a;
}

QAction* CMainFrame::CommandAction(unsigned id) const
{
    auto it = m_Actions.find(id);
    return it == m_Actions.end() ? nullptr : it->second;
}

// The order matters: the application menu creates the file actions, quick access then looks them
// up by id, and the panels reuse an action that already exists before they make a new one.
void CMainFrame::BuildRibbon()
{
    // Application menu.
    m_pAppMenu = new QMenu(this);
    m_pAppMenu->setToolTipsVisible(true);
    m_pAppMenu->addAction(MakeAction(ID_FILE_NEW, QStringLiteral("新建(&N)")));
    m_pAppMenu->addAction(MakeAction(ID_FILE_OPEN, QStringLiteral("打开(&O)...")));
    m_pAppMenu->addAction(MakeAction(ID_FILE_SAVE, QStringLiteral("保存(&S)")));
    m_pAppMenu->addAction(MakeAction(ID_FILE_SAVE_AS, QStringLiteral("另存为(&A)...")));
    QMenu* print = m_pAppMenu->addMenu(QStringLiteral("打印"));
    print->setToolTipsVisible(true);
    print->addSection(QStringLiteral("预览并打印文档"));
    QAction* printAction = MakeAction(ID_FILE_PRINT, QStringLiteral("打印"));
    // The submenu's own entry is not in m_Actions, only the print action inside it. The id stored
    // here lets UpdateCommandUI find the entry and grey it together with the command.
    print->menuAction()->setData(ID_FILE_PRINT);
    print->addAction(printAction);
    print->addAction(MakeAction(ID_FILE_PRINT_DIRECT, QStringLiteral("快速打印(&Q)")));
    print->addAction(MakeAction(ID_FILE_PRINT_PREVIEW, QStringLiteral("打印预览(&V)")));
    print->addAction(MakeAction(ID_FILE_PRINT_SETUP, QStringLiteral("打印设置(&U)")));
    m_pAppMenu->addSeparator();
    m_pAppMenu->addAction(MakeAction(ID_FILE_CLOSE, QStringLiteral("关闭(&C)")));
    // RefreshRecentFiles uses this heading as its anchor and inserts the files between it and the
    // separator that follows.
    m_pRecentSeparator = m_pAppMenu->addSection(QStringLiteral("最近使用的文档"));
    m_pAppMenu->addSeparator();
    m_pAppMenu->addAction(MakeAction(ID_APP_EXIT, QStringLiteral("退出(&X)")));
    m_wndRibbonBar.SetApplicationMenu(m_pAppMenu);

    // Quick access: new, open, save, quick print.
    m_wndRibbonBar.AddQuickAccess(CommandAction(ID_FILE_NEW));
    m_wndRibbonBar.AddQuickAccess(CommandAction(ID_FILE_OPEN));
    m_wndRibbonBar.AddQuickAccess(CommandAction(ID_FILE_SAVE));
    m_wndRibbonBar.AddQuickAccess(CommandAction(ID_FILE_PRINT_DIRECT));
    // Platform icons replace the drawn letters on these three; quick print keeps its drawn
    // picture.
    CommandAction(ID_FILE_NEW)->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    CommandAction(ID_FILE_OPEN)->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    CommandAction(ID_FILE_SAVE)->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    // Categories and panels.
    struct Button {
        unsigned id;
        const char* caption;
    };
    struct PanelDef {
        const char* category;
        const char* caption;
        std::vector<Button> buttons;
    };
    // One row makes one panel. A category is created when it is first named, so the row order
    // fixes the tab order: "数据" gets index 0, which the key tips below depend on, and "查询" index
    // 1.
    const std::vector<PanelDef> panels = {
        {"数据",
         "设置",
         {{ID_WINDOW_PANE, "信息栏"}, {ID_WINDOW_OUTPUT, "输出栏"}, {ID_SET_PROJ, "工程设置"}}},
        {"数据", "数据导入", {{ID_DATA_IN, "导入"}}},
        {"数据",
         "数据修改",
         {{ID_DATA_SOILINFO, "岩土层"},
          {ID_DATA_GROUND, "坡面线"},
          {ID_DATA_SOIL, "地层线"},
          {ID_DATA_WATER, "水位线"},
          {ID_DATA_PNTLOAD, "点荷载"},
          {ID_DATA_DISTLOAD, "线荷载"},
          {ID_DATA_ANCHOR, "锚杆"},
          {ID_DATA_SURFACE, "滑面"}}},
        {"数据", "数据检查", {{ID_SET_SKETCH, "草图"}, {ID_SET_CHECK, "检查"}}},
        {"数据", "计算", {{ID_ANALYSE_CALC, "计算"}, {ID_ANALYSE_STOP, "停止"}}},
        {"数据", "状态切换", {{ID_QUERY_STATUS, "计算/查询"}}},
        {"查询", "状态切换", {{ID_QUERY_STATUS, "计算/查询"}}},
        {"查询",
         "查询",
         {{ID_QUERY_LIST, "条块信息"}, {ID_QUERY_POINT, "各个圆心"}, {ID_QUERY_SURFACE, "所有滑面"}}},
        {"查询", "导出", {{ID_QUERY_DRAWOUT, "图形"}, {ID_QUERY_DATAOUT, "计算书"}}},
    };
    for (const PanelDef& p : panels) {
        QWidget* cat = m_wndRibbonBar.AddCategory(QString::fromUtf8(p.category));
        QWidget* panel = m_wndRibbonBar.AddPanel(cat, QString::fromUtf8(p.caption));
        for (const Button& b : p.buttons) {
            // ID_QUERY_STATUS stands in both categories. The second time its existing action is
            // reused, so both buttons show the same state and m_Actions keeps a single entry for
            // the id.
            QAction* a = CommandAction(b.id);
            if (!a)
                a = MakeAction(b.id, QString::fromUtf8(b.caption));
            m_wndRibbonBar.AddLargeButton(panel, a);
        }
    }
    m_wndRibbonBar.FinishPanels();

    // Tab-row buttons.
    m_wndRibbonBar.AddTabRowButton(MakeAction(ID_VIEW_ZOOMALL, QStringLiteral("全部")));
    m_wndRibbonBar.AddTabRowButton(MakeAction(ID_VIEW_ZOOMIN, QStringLiteral("放大")));
    m_wndRibbonBar.AddTabRowButton(MakeAction(ID_VIEW_ZOOMOUT, QStringLiteral("缩小")));
    m_wndRibbonBar.AddTabRowButton(MakeAction(ID_VIEW_ZOOMPAN, QStringLiteral("移动")));
    // The program's default style is offered too, so that the menu marks the style in use
    // from the first start on and the default can be chosen again.
    m_pStyleMenu = new QMenu(this);
    m_pStyleMenu->addAction(MakeAction(ID_VIEW_APPLOOK_VS_2008, QStringLiteral("默认样式(&D)")));
    m_pStyleMenu->addAction(MakeAction(ID_VIEW_APPLOOK_OFF_2007_BLUE, QStringLiteral("蓝色样式(&B)")));
    m_pStyleMenu->addAction(MakeAction(ID_VIEW_APPLOOK_OFF_2007_BLACK, QStringLiteral("黑色样式(&L)")));
    m_pStyleMenu->addAction(MakeAction(ID_VIEW_APPLOOK_OFF_2007_SILVER, QStringLiteral("银色样式(&S)")));
    m_pStyleMenu->addAction(MakeAction(ID_VIEW_APPLOOK_OFF_2007_AQUA, QStringLiteral("水绿色样式(&A)")));
    // Radio marks: at most one style is marked (none for a style the menu does not offer).
    auto* styles = new QActionGroup(m_pStyleMenu);
    // Under this policy a click on the style already in use unchecks it. The UpdateCommandUI call
    // at the end of OnCommand then sets the mark again from m_nVisualStyle.
    styles->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : m_pStyleMenu->actions()) {
        a->setCheckable(true);
        styles->addAction(a);
    }
    QToolButton* styleButton = m_wndRibbonBar.AddTabRowMenu(QStringLiteral("样式"), m_pStyleMenu);
    m_wndRibbonBar.AddTabRowButton(MakeAction(ID_APP_ABOUT, QStringLiteral("关于")));

    // Key tips: Alt with the letter.
    auto keyTip = [this](const char* keys, std::function<void()> fn) {
        // Being a child of the frame, the shortcut works while this window is active and is
        // deleted with it.
        auto* sc = new QShortcut(QKeySequence(QString::fromUtf8(keys)), this);
        connect(sc, &QShortcut::activated, this, std::move(fn));
    };
    keyTip("Alt+F", [this] { m_wndRibbonBar.ApplicationButton()->showMenu(); });
    keyTip("Alt+D", [this] { m_wndRibbonBar.SetActiveCategory(0); });
    keyTip("Alt+W", [this] { m_wndRibbonBar.SetActiveCategory(0); });
    keyTip("Alt+S", [styleButton] { styleButton->showMenu(); });
    keyTip("Alt+A", [this] { OnCommand(ID_APP_ABOUT); });
    keyTip("Alt+P", [this] { OnCommand(ID_FILE_PRINT); });
}

// Shortcuts pass the id straight to OnCommand instead of triggering an action, so commands that
// have no button or menu entry, such as undo and the pane keys, work as well. Disabled commands
// are refused there.
void CMainFrame::BuildShortcuts()
{
    // The accelerator table: new, open, save, print, panes, and the edit keys.
    const std::vector<std::pair<const char*, unsigned>> keys = {
        {"Ctrl+N", ID_FILE_NEW},   {"Ctrl+O", ID_FILE_OPEN},
        {"Ctrl+S", ID_FILE_SAVE},  {"Ctrl+P", ID_FILE_PRINT},
        {"F6", ID_NEXT_PANE},      {"Shift+F6", ID_PREV_PANE},
        {"Ctrl+Z", ID_EDIT_UNDO},  {"Alt+Backspace", ID_EDIT_UNDO},
        {"Ctrl+X", ID_EDIT_CUT},   {"Shift+Del", ID_EDIT_CUT},
        {"Ctrl+C", ID_EDIT_COPY},  {"Ctrl+Ins", ID_EDIT_COPY},
        {"Ctrl+V", ID_EDIT_PASTE}, {"Shift+Ins", ID_EDIT_PASTE},
    };
    for (const auto& [key, id] : keys) {
        auto* sc = new QShortcut(QKeySequence(QString::fromUtf8(key)), this);
        // Before C++20 a lambda cannot capture a structured binding, hence the plain copy.
        const unsigned cmd = id;
        connect(sc, &QShortcut::activated, this, [this, cmd] { OnCommand(cmd); });
    }
}

// Builds the window in order of dependence: first the MDI area, which GetActiveChild asks, then
// ribbon and status bar, then the panes, whose fonts OnApplicationLook refreshes, and the timer at
// the end. If a pane cannot be created it returns false before any command state is polled.
bool CMainFrame::LoadFrame()
{
    setWindowTitle(Q(LoadResString(IDR_MAINFRAME)));
    setAcceptDrops(true);
    resize(1200, 800);

    // Tabbed MDI area.
    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setViewMode(QMdiArea::TabbedView);
    m_pMdiArea->setTabsClosable(true);
    m_pMdiArea->setTabsMovable(true);
    m_pMdiArea->setDocumentMode(true);
    m_pMdiArea->setTabShape(QTabWidget::Rounded);
    // QMdiArea creates its tab bar when it switches to tabbed view, so this lookup has to come
    // after setViewMode.
    if (auto* tabs = m_pMdiArea->findChild<QTabBar*>()) {
        tabs->setExpanding(false);
        tabs->setElideMode(Qt::ElideRight);
    }
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
    // The document menu at the right edge of the tab area.
    m_pDocMenuButton = new QToolButton(m_pMdiArea);
    m_pDocMenuButton->setArrowType(Qt::DownArrow);
    m_pDocMenuButton->setAutoRaise(true);
    m_pDocMenuButton->setPopupMode(QToolButton::InstantPopup);
    auto* docMenu = new QMenu(m_pDocMenuButton);
    m_pDocMenuButton->setMenu(docMenu);
    // The menu is filled anew each time it opens, so no other code has to keep it in step with
    // opened, closed or renamed children.
    connect(docMenu, &QMenu::aboutToShow, this, [this, docMenu] {
        docMenu->clear();
        for (CChildFrame* f : Children()) {
            QAction* a = docMenu->addAction(f->windowTitle());
            a->setCheckable(true);
            a->setChecked(f == GetActiveChild());
            // The child may be gone by the time its entry is chosen; the QPointer is null then and
            // the click does nothing.
            QPointer<CChildFrame> pf = f;
            connect(a, &QAction::triggered, this, [this, pf] {
                if (pf)
                    ActivateChild(pf);
            });
        }
        docMenu->addSeparator();
        QAction* wm = docMenu->addAction(Q(LoadResString(ID_WINDOW_MANAGER)));
        connect(wm, &QAction::triggered, this, [this] { OnCommand(ID_WINDOW_MANAGER); });
    });
    // The button is in no layout. eventFilter places it whenever the area is resized or shown.
    m_pMdiArea->installEventFilter(this);
    setCentralWidget(m_pMdiArea);

    // Ribbon.
    m_wndRibbonBar.setParent(this);
    BuildRibbon();
    // The ribbon takes the place of the menu bar. Like the status bar and the panes it is a member
    // object with a Qt parent: it is destroyed before the QMainWindow base and leaves the parent's
    // child list, so it is not deleted twice.
    setMenuWidget(&m_wndRibbonBar);
    BuildShortcuts();

    // Status bar: the coordinate pane reserves its width; the date is set once.
    m_wndStatusBar.setParent(this);
    setStatusBar(&m_wndStatusBar);
    m_wndStatusBar.AddElement(ID_STATUSBAR_PANE1, CoordinatePaneText());
    // Month and day are padded to two digits, so month 5 shows as 05.
    const QDate today = QDate::currentDate();
    m_wndStatusBar.AddExtendedElement(ID_STATUSBAR_PANE2,
                                      QStringLiteral("%1年%2月%3日")
                                          .arg(today.year(), 4, 10, QLatin1Char('0'))
                                          .arg(today.month(), 2, 10, QLatin1Char('0'))
                                          .arg(today.day(), 2, 10, QLatin1Char('0')));

    // Docking panes.
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks |
                   QMainWindow::AllowNestedDocks);
    if (!m_wndInfoView.Create(Q(LoadResString(IDS_INFO_VIEW)), this))
        return false;
    if (!m_wndOutput.Create(Q(LoadResString(IDS_OUTPUT_WND)), this))
        return false;
    m_wndInfoView.setObjectName(QStringLiteral("InfoView"));
    m_wndOutput.setObjectName(QStringLiteral("OutputWnd"));
    addDockWidget(Qt::LeftDockWidgetArea, &m_wndInfoView);
    addDockWidget(Qt::BottomDockWidgetArea, &m_wndOutput);
    // Sizes are set after addDockWidget, because resizeDocks works on panes that already have a
    // place in the layout.
    resizeDocks({&m_wndInfoView}, {m_wndInfoView.DefaultWidth()}, Qt::Horizontal);
    resizeDocks({&m_wndOutput}, {200}, Qt::Vertical);
    m_wndInfoView.setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_wndOutput.setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    // FindView passes over children marked as closing, so a document counts as not open as soon as
    // its frame begins to close.
    m_wndOutput.m_fnIsOpen = [this](const CMorvastDoc* doc) { return FindView(doc) != nullptr; };
    m_wndOutput.m_fnInvalidate = [this](CMorvastDoc* doc) {
        // The drawing view paints its model again only when invalidated.
        if (auto* v = dynamic_cast<CMorvastView*>(FindView(doc)))
            v->Invalidate();
        else if (CView* other = FindView(doc))
            other->update();
    };

    OnApplicationLook(theApp.m_nVisualStyle);
    RefreshRecentFiles();

    m_pIdleTimer = new QTimer(this);
    connect(m_pIdleTimer, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    // Polling every 200 ms, five times a second, lets the buttons follow changes that no command
    // causes, such as a calculation coming to its end. The direct call below gives the right state
    // without waiting for the first tick.
    m_pIdleTimer->start(200);
    UpdateCommandUI();
    return true;
}

bool CMainFrame::event(QEvent* e)
{
    // The event still reaches the base class below, so Qt's own handling of the font change takes
    // place too.
    if (e->type() == QEvent::ApplicationFontChange)
        OnSettingChange();
    // Files dropped anywhere on the frame open as projects; the main window's own
    // handling of drops is for dragging panes.
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::Drop) {
        // QDragEnterEvent derives from QDropEvent, so one cast serves both event types. A drag
        // without URLs falls through to QMainWindow.
        auto* d = static_cast<QDropEvent*>(e);
        if (d->mimeData() && d->mimeData()->hasUrls()) {
            if (e->type() == QEvent::Drop)
                dropEvent(d);
            else
                dragEnterEvent(static_cast<QDragEnterEvent*>(e));
            return true;
        }
    }
    return QMainWindow::event(e);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_pMdiArea && m_pDocMenuButton &&
        (e->type() == QEvent::Resize || e->type() == QEvent::Show)) {
        // The button is 20 pixels wide with a 2 pixel margin: in an area 800 wide it starts at x =
        // 778. raise() keeps it above the tab bar, which shares the same parent.
        const int w = 20;
        m_pDocMenuButton->setGeometry(m_pMdiArea->width() - w - 2, 2, w, 20);
        m_pDocMenuButton->raise();
    }
    return QMainWindow::eventFilter(watched, e);
}

// Two characters, 62 spaces and a dot. This text gives the pane its reserved width and returns
// when there are no coordinates to show.
QString CMainFrame::CoordinatePaneText()
{
    return QStringLiteral("坐标") + QString(62, QLatin1Char(' ')) + QStringLiteral(".");
}

void CMainFrame::SetCoordinateText(const QString& text)
{
    m_wndStatusBar.SetPaneText(0, text.isEmpty() ? CoordinatePaneText() : text);
}

// ----- routing

CCmdUI CMainFrame::QueryCommandState(unsigned id)
{
    // The first object whose OnUpdateCmdUI returns true decides, even if its answer is "disabled".
    // The order of view, child, frame and application must stay the same as in OnCommand, so that
    // the object which answers for a command is also the one to run it.
    CCmdUI ui(id);
    CChildFrame* child = GetActiveChild();
    CView* view = child ? child->GetActiveView() : nullptr;
    if (view && view->OnUpdateCmdUI(ui))
        return ui;
    if (child && child->OnUpdateCmdUI(ui))
        return ui;
    if (OnUpdateCmdUI(ui))
        return ui;
    if (theApp.OnUpdateCmdUI(ui))
        return ui;
    // An id that nobody claimed counts as disabled, and OnCommand therefore refuses it.
    ui.m_bEnabled = false;
    return ui;
}

bool CMainFrame::OnCommand(unsigned id)
{
    // The state is asked afresh because shortcuts come here without an action, and the state shown
    // on an action may be up to one timer interval old.
    if (!QueryCommandState(id).m_bEnabled)
        return false;
    // A handler may delete the child even if it then returns false. The QPointer is null in that
    // case and the following tests skip the child.
    QPointer<CChildFrame> child = GetActiveChild();
    bool done = false;
    if (child && child->GetActiveView() && child->GetActiveView()->OnCmdMsg(id))
        done = true;
    else if (child && child->OnCmdMsg(id))
        done = true;
    else if (OnCmdMsg(id))
        done = true;
    else if (theApp.OnCmdMsg(id))
        done = true;
    // The handler may have destroyed this frame. The global can be compared without touching a
    // member, which would no longer exist.
    if (g_pMainFrame == this)
        UpdateCommandUI();
    return done;
}

void CMainFrame::UpdateCommandUI()
{
    for (auto& [id, action] : m_Actions) {
        if (!action)
            continue;
        const CCmdUI ui = QueryCommandState(id);
        action->setEnabled(ui.m_bEnabled);
        // Once checkable, an action stays so and gets its mark on each pass, which also clears old
        // marks. setChecked emits toggled and not triggered, so refreshing a mark does not run the
        // command.
        if (ui.m_bCheckable || action->isCheckable()) {
            action->setCheckable(true);
            action->setChecked(ui.m_bChecked);
        }
    }
    // Covers the heading of the print submenu, which the loop above does not reach.
    if (m_pAppMenu)
        for (QAction* a : m_pAppMenu->actions())
            if (a->menu() && a->data().toUInt() == ID_FILE_PRINT)
                a->setEnabled(QueryCommandState(ID_FILE_PRINT).m_bEnabled);
}

// Handles the commands of the window itself after view and child have passed on them. True means
// the id was taken, not that it succeeded: a cancelled save dialog still returns true.
bool CMainFrame::OnCmdMsg(unsigned id)
{
    if (id >= ID_VIEW_APPLOOK_WIN_2000 && id <= ID_VIEW_APPLOOK_WINDOWS_7) {
        OnApplicationLook(id);
        return true;
    }
    switch (id) {
    case ID_WINDOW_OUTPUT: TogglePane(&m_wndOutput); return true;
    case ID_WINDOW_PANE: TogglePane(&m_wndInfoView); return true;
    case ID_WINDOW_MANAGER: OnWindowManager(); return true;
    case ID_NEXT_PANE: CycleDockPane(true); return true;
    case ID_PREV_PANE: CycleDockPane(false); return true;
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS: DoSave(GetActiveChild(), id == ID_FILE_SAVE_AS); return true;
    case ID_FILE_CLOSE:
        if (CChildFrame* f = GetActiveChild())
            CloseChild(f);
        return true;
    default: return false;
    }
}

// Returning false passes the question on to the application. For save and close this happens when
// there is no suitable child, and the command ends up disabled if nobody else claims it.
bool CMainFrame::OnUpdateCmdUI(CCmdUI& ui)
{
    const unsigned id = ui.m_nID;
    if (id >= ID_VIEW_APPLOOK_WIN_2000 && id <= ID_VIEW_APPLOOK_WINDOWS_7) {
        ui.Enable();
        ui.SetRadio(theApp.m_nVisualStyle == id);
        return true;
    }
    switch (id) {
    case ID_WINDOW_OUTPUT:
    case ID_WINDOW_PANE:
    case ID_WINDOW_MANAGER:
    case ID_NEXT_PANE:
    case ID_PREV_PANE: ui.Enable(); return true;
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS: {
        CChildFrame* f = GetActiveChild();
        if (!f || !dynamic_cast<CMorvastDoc*>(f->GetDocument()))
            return false;
        // The worker is still writing the results.
        ui.Enable(!RunningView(f));
        return true;
    }
    case ID_FILE_CLOSE:
        if (!GetActiveChild())
            return false;
        ui.Enable();
        return true;
    default: return false;
    }
}

// ----- children

CChildFrame* CMainFrame::AddChild(std::unique_ptr<CDocument> doc, CView* view, unsigned templateId,
                                  const std::string& title)
{
    // The frame takes over the document. View and title are set before addSubWindow, because
    // adding and showing the window can already run OnSubWindowActivated, which uses both.
    auto* frame = new CChildFrame(std::move(doc), templateId);
    frame->SetView(view);
    frame->SetTitle(title);
    connect(frame, &CChildFrame::aboutToClose, this, &CMainFrame::OnChildClosing);
    m_pMdiArea->addSubWindow(frame);
    frame->showMaximized();
    m_pMdiArea->setActiveSubWindow(frame);
    // Needed for each child: its new tab has just brought a close button in the platform's style.
    ShowEveryCloseButton(m_pMdiArea);
    view->OnInitialUpdate();
    // The first child of an empty area may not report its activation.
    if (GetActiveChild() == frame && m_pLastActive != frame)
        OnSubWindowActivated(frame);
    return frame;
}

// Null before LoadFrame has built the area, and when no child is active.
CChildFrame* CMainFrame::GetActiveChild() const
{
    return m_pMdiArea ? qobject_cast<CChildFrame*>(m_pMdiArea->activeSubWindow()) : nullptr;
}

CView* CMainFrame::GetActiveView() const
{
    CChildFrame* f = GetActiveChild();
    return f ? f->GetActiveView() : nullptr;
}

// The result is a snapshot, so callers may close or delete frames while they loop over it. The
// pointers themselves are not guarded.
std::vector<CChildFrame*> CMainFrame::Children() const
{
    std::vector<CChildFrame*> out;
    if (!m_pMdiArea)
        return out;
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
        if (auto* f = qobject_cast<CChildFrame*>(w))
            out.push_back(f);
    return out;
}

// A frame that is closing can still be in the list of sub-windows. Leaving it out keeps the output
// pane from working with a view that is about to end.
CView* CMainFrame::FindView(const CDocument* doc) const
{
    if (!doc)
        return nullptr;
    for (CChildFrame* f : Children())
        if (f->GetDocument() == doc && !f->property("closing").toBool())
            return f->GetActiveView();
    return nullptr;
}

// Paths are compared as plain text, so two spellings of one file count as different. An empty path
// finds nothing, which keeps unsaved documents from matching each other.
CChildFrame* CMainFrame::FindFrame(const std::string& path) const
{
    for (CChildFrame* f : Children())
        if (f->GetDocument() && !path.empty() && f->GetDocument()->GetPathName() == path)
            return f;
    return nullptr;
}

void CMainFrame::ActivateChild(CChildFrame* frame)
{
    if (frame)
        m_pMdiArea->setActiveSubWindow(frame);
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window)
{
    auto* frame = qobject_cast<CChildFrame*>(window);
    // AddChild may report an activation that the signal has already delivered; the comparison
    // makes the second one a no-op. A null window, sent when no child is active, leaves
    // m_pLastActive as it is.
    if (!frame || frame == m_pLastActive)
        return;
    // The old view is told before the new one. A frame that is closing gets no such call.
    if (m_pLastActive && m_pLastActive->GetActiveView() && !m_pLastActive->property("closing").toBool())
        m_pLastActive->GetActiveView()->OnActivateView(false);
    m_pLastActive = frame;
    // The coordinates belong to the view under the pointer: the new view shows its own.
    SetCoordinateText(QString());
    if (frame->GetActiveView())
        frame->GetActiveView()->OnActivateView(true);
    UpdateFrameTitle();
    UpdateCommandUI();
}

// A child titled "a.vlt" gives "a.vlt - " and the application name. While a child closes, the MDI
// area may still report it as active, so the mark set by OnChildClosing is checked as well.
void CMainFrame::UpdateFrameTitle()
{
    const QString app = Q(LoadResString(IDR_MAINFRAME));
    CChildFrame* f = GetActiveChild();
    if (f && f->property("closing").toBool())
        f = nullptr;
    setWindowTitle(f ? Q(f->GetTitle()) + QStringLiteral(" - ") + app : app);
}

void CMainFrame::OnChildClosing(CChildFrame* frame)
{
    // Set first, so that FindView already treats the document as closed if the output pane asks
    // through m_fnIsOpen during the call below.
    frame->setProperty("closing", true);
    if (auto* doc = dynamic_cast<CMorvastDoc*>(frame->GetDocument()))
        m_wndOutput.OnDocumentClosed(doc);
    // Forgetting the frame keeps OnSubWindowActivated from calling into its view afterwards.
    if (m_pLastActive == frame)
        m_pLastActive = nullptr;
    // Put off until control returns to the event loop, after the current close handling has run.
    QTimer::singleShot(0, this, &CMainFrame::UpdateFrameTitle);
}

// True means that closing may go on: nothing to save, saved, or changes given up. False means the
// user cancelled or the save failed, and the caller must leave the child open.
bool CMainFrame::SaveModifiedChild(CChildFrame* frame)
{
    // CloseChild and closeEvent set the flag after they have asked, so a further question raised
    // by close() is answered here without a message box.
    if (m_bClosingAll || !frame)
        return true;
    auto* doc = dynamic_cast<CMorvastDoc*>(frame->GetDocument());
    if (!doc || !doc->IsModified())
        return true;
    const std::string text = "是否保存对 " + frame->GetTitle() + " 的更改?";
    switch (Prompts().AppMessageBox(text, MB_YESNOCANCEL)) {
    case IDYES: return DoSave(frame, false);
    case IDNO: return true;
    default: return false;
    }
}

// Stops at the first refusal. Children asked before that may already have been saved, but none has
// been closed.
bool CMainFrame::SaveAllModified()
{
    for (CChildFrame* f : Children())
        if (!SaveModifiedChild(f))
            return false;
    return true;
}

// True only when the file has been written. The dialog appears for "save as" and for a document
// without a path; otherwise the known path is used without asking.
bool CMainFrame::DoSave(CChildFrame* frame, bool saveAs)
{
    if (!frame)
        return false;
    auto* doc = dynamic_cast<CMorvastDoc*>(frame->GetDocument());
    if (!doc)
        return false;
    std::string path = doc->GetPathName();
    if (saveAs || path.empty()) {
        FileDialogOptions options;
        std::string name = frame->GetTitle();
        // Removes the last extension before the project's own is added: "slope.dxf" becomes
        // "slope". The test dot > 0 keeps a name such as ".x" whole, which would otherwise become
        // empty.
        const auto dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0)
            name.resize(dot);
        options.initialName = name + kProjectFileExt;
        // In the project file's own folder; a new project starts where the last file went.
        if (!path.empty())
            options.initialDir = DirName(path);
        options.defaultExt = "vlt";
        options.filter = std::string(kProjectFileType) + "|*.vlt||";
        // A dismissed dialog and an empty path both count as cancelled, before a running
        // calculation is touched.
        if (!Prompts().SaveFileDialog(options, path) || path.empty())
            return false;
    }
    // Saving on the way out (closing, the windows dialog) ends a running calculation first,
    // as closing does: the file is never written while the worker writes the results.
    if (CMorvastView* view = RunningView(frame))
        view->StopWorker();
    if (!doc->OnSaveDocument(path))
        return false;
    // Reached only after a successful write, so a failed save changes neither the recent files nor
    // the titles.
    theApp.AddToRecentFileList(path);
    frame->UpdateTitle();
    UpdateFrameTitle();
    return true;
}

// False means the child stays open, or that there was none. If the child vanished while the
// question was on screen the result is true, since it is closed either way.
bool CMainFrame::CloseChild(CChildFrame* frame)
{
    if (!frame)
        return false;
    // The message box and the file dialog can process events while they wait, and the child may be
    // deleted in that time.
    QPointer<CChildFrame> guard = frame;
    if (!SaveModifiedChild(frame))
        return false;
    if (!guard)
        return true;
    // The old value is restored, not simply false: if the whole window is already closing, the
    // flag has to stay set for the remaining children.
    const bool wasClosingAll = m_bClosingAll;
    m_bClosingAll = true;  // already asked
    frame->close();
    m_bClosingAll = wasClosingAll;
    return true;
}

// ----- panes and styles

void CMainFrame::ShowPane(QDockWidget* pane, bool show, bool activate)
{
    if (!pane)
        return;
    pane->setVisible(show);
    // raise() brings the pane forward when it shares a tab group with another one. Hiding ignores
    // the activate flag.
    if (show && activate) {
        pane->raise();
        pane->setFocus();
    }
}

void CMainFrame::TogglePane(QDockWidget* pane)
{
    if (!pane)
        return;
    ShowPane(pane, !pane->isVisible(), true);
}

void CMainFrame::OnApplicationLook(unsigned id)
{
    if (id < ID_VIEW_APPLOOK_WIN_2000 || id > ID_VIEW_APPLOOK_WINDOWS_7)
        return;
    // Override cursors stack up, so each path from here must reach restoreOverrideCursor below; a
    // return in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    theApp.m_nVisualStyle = id;
    // An id between ID_VIEW_APPLOOK_VS_2008 and ID_VIEW_APPLOOK_OFF_2007_BLUE has no palette of
    // its own and borrows the one held in m_nOffice2007Style. Only the palette changes then; the
    // mark and the stored setting keep the id that was asked for.
    unsigned look = id;
    if (id >= ID_VIEW_APPLOOK_OFF_2007_BLUE && id <= ID_VIEW_APPLOOK_OFF_2007_AQUA)
        m_nOffice2007Style = id;
    else if (id > ID_VIEW_APPLOOK_VS_2008 && id < ID_VIEW_APPLOOK_OFF_2007_BLUE)
        look = m_nOffice2007Style;
    QApplication::setPalette(StylePalette(look));
    m_wndOutput.UpdateOutputFonts();
    update();
    // The constructor reads this value at the next start.
    theApp.WriteInt("ApplicationLook", static_cast<int>(id));
    QApplication::restoreOverrideCursor();
}

void CMainFrame::OnSettingChange() { m_wndOutput.UpdateOutputFonts(); }

// Rebuilds the list from nothing, so it can be called after any change to the recent files. Before
// BuildRibbon has made the menu and its heading it does nothing.
void CMainFrame::RefreshRecentFiles()
{
    if (!m_pAppMenu || !m_pRecentSeparator)
        return;
    for (QAction* a : m_RecentActions) {
        m_pAppMenu->removeAction(a);
        // The map entry must go before the action is deleted: its key is read from the action, and
        // UpdateCommandUI would otherwise walk over a dangling pointer.
        m_Actions.erase(a->data().toUInt());
        delete a;
    }
    m_RecentActions.clear();
    const auto& files = theApp.RecentFiles();
    // The entry after the heading. Inserting each file in front of it keeps the files in list
    // order; if it stays null, insertAction appends at the end of the menu.
    QAction* before = nullptr;
    const auto acts = m_pAppMenu->actions();
    const int sep = acts.indexOf(m_pRecentSeparator);
    if (sep >= 0 && sep + 1 < acts.size())
        before = acts[sep + 1];
    for (std::size_t i = 0; i < files.size(); ++i) {
        const unsigned id = ID_FILE_MRU_FILE1 + static_cast<unsigned>(i);
        // The file at index 2 gets the id ID_FILE_MRU_FILE1 + 2 and a caption that starts with
        // "&3", so key 3 selects it. The path is filled in last, which leaves a "%1" inside a file
        // name untouched.
        QAction* a = MakeAction(id, QStringLiteral("&%1 %2").arg(i + 1).arg(Q(files[i])));
        // The full path replaces the prompt and tooltip that MakeAction looked up by id.
        a->setStatusTip(Q(files[i]));
        a->setToolTip(Q(files[i]));
        m_pAppMenu->insertAction(before, a);
        m_RecentActions.push_back(a);
    }
}

// Puts the active view, the info tree and the current output tab in a ring, leaving out hidden
// panes, and moves the focus one place along it.
void CMainFrame::CycleDockPane(bool forward)
{
    std::vector<QWidget*> order;
    if (CView* v = GetActiveView())
        order.push_back(v);
    if (m_wndInfoView.isVisible())
        order.push_back(&m_wndInfoView.m_wndTree);
    if (m_wndOutput.isVisible())
        order.push_back(m_wndOutput.m_tabs.currentWidget());
    if (order.empty())
        return;
    QWidget* focus = QApplication::focusWidget();
    int at = -1;
    // The focus often sits on a widget inside a pane, so ancestors count as a match too.
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] && (order[i] == focus || order[i]->isAncestorOf(focus)))
            at = static_cast<int>(i);
    const int n = static_cast<int>(order.size());
    // Adding n - 1 steps back without a negative operand for %: with 3 places, going back from 0
    // gives (0 + 2) % 3 = 2. If the focus is outside the ring, it starts at place 0.
    const int next = at < 0 ? 0 : (at + (forward ? 1 : n - 1)) % n;
    if (order[next])
        order[next]->setFocus();
}

void CMainFrame::OnWindowManager()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("窗口"));
    auto* layout = new QHBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Row r of the list belongs to frames[r], so rows must not be removed or sorted; a closed
    // child's row is hidden instead. Each QPointer becomes null when its child is deleted.
    std::vector<QPointer<CChildFrame>> frames;
    for (CChildFrame* f : Children()) {
        list->addItem(f->windowTitle());
        frames.push_back(f);
        if (f == GetActiveChild())
            list->setCurrentRow(list->count() - 1);
    }
    layout->addWidget(list);
    auto* buttons = new QVBoxLayout;
    auto* activate = new QPushButton(QStringLiteral("激活(&A)"), &dialog);
    auto* save = new QPushButton(QStringLiteral("保存(&S)"), &dialog);
    auto* closeWin = new QPushButton(QStringLiteral("关闭窗口(&C)"), &dialog);
    auto* ok = new QPushButton(QStringLiteral("确定"), &dialog);
    for (QPushButton* b : {activate, save, closeWin, ok})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    // The handlers capture local variables by reference. That holds because exec() below does not
    // return until the dialog has ended, and the dialog dies with this function.
    connect(activate, &QPushButton::clicked, &dialog, [&] {
        const int r = list->currentRow();
        if (r >= 0 && frames[r])
            ActivateChild(frames[r]);
        dialog.accept();
    });
    connect(save, &QPushButton::clicked, &dialog, [&] {
        for (QListWidgetItem* it : list->selectedItems()) {
            const int r = list->row(it);
            if (frames[r])
                DoSave(frames[r], false);
        }
    });
    connect(closeWin, &QPushButton::clicked, &dialog, [&] {
        for (QListWidgetItem* it : list->selectedItems()) {
            const int r = list->row(it);
            // If the user cancels the save question, CloseChild returns false and the row stays
            // visible.
            if (frames[r] && CloseChild(frames[r]))
                it->setHidden(true);
        }
    });
    dialog.exec();
}

// ----- window events

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // All questions come before the first child is closed, so a cancel at any of them leaves the
    // window and its children open.
    if (!SaveAllModified()) {
        event->ignore();
        return;
    }
    // Documents whose changes were given up are still marked as modified; without the flag they
    // could be asked about again on close().
    m_bClosingAll = true;
    for (CChildFrame* f : Children())
        f->close();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers the later drop only if the drag was accepted on entry.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    // Every dropped file opens as a project, whatever its extension.
    OpenDroppedFiles(event->mimeData());
    event->acceptProposedAction();
}

// URLs that are not local files are skipped. The result counts the files that really opened: three
// files of which one fails give 2.
int CMainFrame::OpenDroppedFiles(const QMimeData* mime)
{
    int opened = 0;
    if (!mime)
        return 0;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && theApp.OpenDocumentFile(url.toLocalFile().toStdString()))
            ++opened;
    return opened;
}
