// The plug-in application: load and unload, the palette command, menu items and the
// document reactor.

#include "cadplugin/QuilletApp.h"

#include <QApplication>
#include <QMainWindow>

#include "cadplugin/DataPage.h"
#include "cadplugin/DocData.h"
#include "cadplugin/PaletteSet.h"
#include "cadplugin/Picking.h"
#include "cadplugin/ResultImport.h"
#include "cadplugin/SettingsPage.h"
#include "platform/Clipboard.h"
#include "platform/HttpGet.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtPrompts.h"

namespace quillet {

// ---- document reactor ----

CDocReactor::CDocReactor(CQuilletApp& app, cadhost::DocManager* docs) : m_App(app), m_Docs(docs)
{
    // Without a document manager the reactor is created but stays unattached, and both calls to
    // the manager are skipped.
    if (m_Docs) {
        m_Docs->AddReactor(this);
        m_bAttached = true;
    }
}

CDocReactor::~CDocReactor()
{
    // Detach clears this flag, so an unload that has already detached the reactor does not remove
    // it a second time here.
    if (m_bAttached)
        Detach();
}

void CDocReactor::Detach()
{
    if (m_Docs)
        m_Docs->RemoveReactor(this);
    m_bAttached = false;
}

void CDocReactor::DocumentActivated(cadhost::Document* doc)
{
    // The pages show the data of the active drawing, so both are filled again whenever another one
    // becomes active. Before the palette exists these calls do nothing.
    m_App.RefreshDataPage();
    m_App.RefreshSettingsPage();
    cadhost::DocManagerReactor::DocumentActivated(doc);
}

void CDocReactor::DocumentToBeDestroyed(cadhost::Document* doc)
{
    // The last drawing is closing.
    if (m_Docs && m_Docs->Count() == 1)
        m_App.HidePaletteSet();
    cadhost::DocManagerReactor::DocumentToBeDestroyed(doc);
}

// ---- application ----

CQuilletApp::CQuilletApp() : m_HomePage(MakerSiteUrl(MakerSiteHost(), "/")) {}

CQuilletApp::~CQuilletApp()
{
    // Still loaded at the end of the process: the host may be gone already, so nothing
    // that would reach it is touched.
    if (m_Host) {
        (void)m_DocData.release();
        (void)m_Reactor.release();
    }
}

CQuilletApp& TheApp()
{
    // Created on the first call and destroyed at the end of the process, which is the case the
    // destructor above has to handle.
    static CQuilletApp app;
    return app;
}

namespace {

// A process can have no Qt application or one without a GUI; the cast gives null in both cases.
// Widgets may only be created when this is true.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

// Fills the service slots that the palette pages call, leaving alone what was supplied from
// outside. The lambdas look at m_Host when they are called, so they do nothing harmful when there
// is no host.
void CQuilletApp::WireServices()
{
    m_Services.ActiveData = [this] { return ActiveDocData(); };
    m_Services.Print = [this](std::string_view text) { Print(text); };
    // The four drawing functions are wired as a set, and only when all are empty. If even one was
    // supplied, the others stay as they are; m_WiredInput remembers the choice for the unload.
    m_WiredInput = !m_Services.CheckWorldUcs && !m_Services.PickEntity && !m_Services.PickPoints &&
                   !m_Services.ImportDrawing;
    if (m_WiredInput) {
        m_Services.CheckWorldUcs = [this] {
            return m_Host && CheckWorldUcs(*m_Host, m_Services.Prompts());
        };
        m_Services.PickEntity = [this](CDocData& data, int base, int index) {
            if (m_Host)
                quillet::PickEntity(data, *m_Host, base, index);
        };
        m_Services.PickPoints = [this](CDocData& data, int base, int index) {
            if (m_Host)
                quillet::PickPoints(data, *m_Host, base, index);
        };
        m_Services.ImportDrawing = [this] {
            if (m_Host && m_Services.Clipboard)
                quillet::ImportDrawing(*m_Host, *m_Services.Clipboard, m_Services.Prompts());
        };
    }
    // A clipboard is always provided: the system one with a GUI, otherwise one held in memory. A
    // prompt service is created only with a GUI, so without one the slot can stay empty.
    if (!m_Services.Clipboard) {
        if (HaveWidgets())
            m_OwnClipboard = std::make_unique<CQtClipboard>();
        else
            m_OwnClipboard = std::make_unique<CMemoryClipboard>();
        m_Services.Clipboard = m_OwnClipboard.get();
    }
    if (!m_Services.Prompt && HaveWidgets()) {
        QWidget* parent = nullptr;
        if (m_Host && m_Host->Palettes())
            parent = static_cast<QMainWindow*>(m_Host->Palettes()->MainWindow());
        m_OwnPrompts = std::make_unique<CQtPrompts>(parent);
        m_Services.Prompt = m_OwnPrompts.get();
    }
}

int CQuilletApp::On_kInitAppMsg(cadhost::Host* host)
{
    if (m_Host) {
        // Loaded again: like every load it adds its menu items.
        AddPaletteMenuItem();
        AddHomePageMenuItem();
        return 1;
    }
    // Set before the wiring and the menu items, because AddMenuItem returns at once while m_Host
    // is null.
    m_Host = host;
    cadhost::DocManager* docs = host ? &host->Docs() : nullptr;
    if (host) {
        // The command captures this object, so its group has to be removed in the unload before
        // the state it uses is torn down.
        host->Commands().Add(kCommandGroup, kCommandGlobalName, kCommandLocalName,
                             cadhost::kCmdTransparent, [this] { OnSlopeCommand(); });
        m_DocData = std::make_unique<cadhost::DocDataManager<CDocData>>(host->Docs());
    }
    m_Reactor = std::make_unique<CDocReactor>(*this, docs);
    WireServices();
    AddPaletteMenuItem();
    AddHomePageMenuItem();
    return 1;
}

// Takes things down in dependency order: first the command and the reactor, which could call in,
// then the palette that uses the services, then the drawing data, and last the services and the
// host pointer.
int CQuilletApp::On_kUnloadAppMsg()
{
    if (m_Host)
        m_Host->Commands().RemoveGroup(kCommandGroup);
    if (m_Reactor) {
        m_Reactor->Detach();
        m_Reactor.reset();
    }
    // The set's code leaves with the plug-in: it goes before the plug-in is unloaded.
    delete m_PaletteSet.data();
    m_PaletteSet = nullptr;
    // Cleared so that the refresh calls and a later OnSlopeCommand do not use the deleted set.
    m_Palette = nullptr;
    m_DocData.reset();
    // What the load wired goes; what was given from outside stays for the next load.
    m_Services.ActiveData = nullptr;
    m_Services.Print = nullptr;
    if (m_WiredInput) {
        m_Services.CheckWorldUcs = nullptr;
        m_Services.PickEntity = nullptr;
        m_Services.PickPoints = nullptr;
        m_Services.ImportDrawing = nullptr;
        m_WiredInput = false;
    }
    // The slot is emptied only if it still points to the object owned here, and before that object
    // is destroyed; a service put there from outside is kept.
    if (m_OwnClipboard && m_Services.Clipboard == m_OwnClipboard.get())
        m_Services.Clipboard = nullptr;
    if (m_OwnPrompts && m_Services.Prompt == m_OwnPrompts.get())
        m_Services.Prompt = nullptr;
    m_OwnClipboard.reset();
    m_OwnPrompts.reset();
    // Last, since the steps above still need the host. With the pointer null, the destructor
    // follows its ordinary path and a later load starts from the beginning.
    m_Host = nullptr;
    return 1;
}

void CQuilletApp::AddMenuItem(const std::string& label, const std::string& macro)
{
    if (!m_Host)
        return;
    cadhost::MenuBar& menus = m_Host->Menus();
    // Read before a popup is added, so a new menu is inserted after those already on the bar.
    const int barCount = menus.Count();
    if (cadhost::PopupMenu* popup = menus.FindPopup(kMenuPopupName)) {
        // The size is the index of the next free place. On a first load without this menu, the
        // palette item takes 0; the home page item then finds size 1, puts a separator at 1 and
        // itself at 2.
        const int c = static_cast<int>(popup->Items.size());
        popup->AddSeparator(c);
        popup->AddItem(c + 1, label, macro);
    } else {
        popup = menus.AddPopup(kMenuPopupName);
        if (!popup) {
            Print("\n命令:无法添加菜单\n");
            return;
        }
        popup->AddItem(0, label, macro);
        if (!menus.OnMenuBar(popup))
            menus.InsertInMenuBar(popup, barCount);
    }
    if (menus.Changed)
        menus.Changed();
}

void CQuilletApp::AddPaletteMenuItem()
{
    AddMenuItem(kPaletteMenuLabel, std::string(kCommandLocalName) + " ");
}

void CQuilletApp::AddHomePageMenuItem()
{
    AddMenuItem(kHomePageMenuLabel, "_browser " + m_HomePage + " ");
}

// Null before a load, after an unload, or when the load had no host; callers have to check the
// result.
CDocData* CQuilletApp::ActiveDocData() { return m_DocData ? m_DocData->ActiveData() : nullptr; }

CDocData* CQuilletApp::DocData(cadhost::Document* doc)
{
    return m_DocData ? m_DocData->Data(doc) : nullptr;
}

std::string CQuilletApp::PositionFile() const
{
    return PositionFilePath(m_Host ? m_Host->RoamableRoot() : std::string());
}

void CQuilletApp::Print(std::string_view text)
{
    if (m_Host)
        m_Host->Ed().Print(text);
}

void CQuilletApp::OnSlopeCommand()
{
    // The set is built once. Later runs only bring it back to the front and leave its position,
    // pages and limits as they are.
    if (m_PaletteSet) {
        m_PaletteSet->show();
        m_PaletteSet->raise();
        return;
    }
    if (!HaveWidgets()) {
        Print("\n命令:没有可显示面板的窗口环境\n");
        return;
    }
    // Only the drawing active at the first run reads the limits from the registry.
    if (CDocData* data = ActiveDocData())
        ReadLimitsFromRegistry(*data, m_Services.Store());

    QMainWindow* mainWindow = nullptr;
    if (m_Host && m_Host->Palettes())
        mainWindow = static_cast<QMainWindow*>(m_Host->Palettes()->MainWindow());
    m_PaletteSet = new CMyPaletteSet(QStringLiteral("Veltrin"), mainWindow);
    m_PaletteSet->setGeometry(0, 0, 288, 600);
    m_Palette = new CMyPalette(QString::fromUtf8("数据"), m_Services);
    m_PaletteSet->AddPalette(m_Palette);

    // Docking on the left is the starting position, and a saved one is applied over it. A failure
    // with an empty error text is passed over silently, so only real messages reach the command
    // line.
    m_PaletteSet->DockOn(Qt::LeftDockWidgetArea);
    std::string error;
    if (!RestorePalettePosition(*m_PaletteSet, PositionFile(), error) && !error.empty())
        Print("\n命令:" + error + "\n");

    m_PaletteSet->show();
    // Done after the restore and show, so the set ends up fully opaque whatever opacity it had by
    // then.
    if (m_PaletteSet->windowOpacity() != 1.0)
        m_PaletteSet->setWindowOpacity(1.0);
    // Gives the keyboard back to the drawing, so the user can go on typing commands after the
    // palette opens.
    if (m_Host)
        m_Host->Ed().FocusDrawingView();
}

void CQuilletApp::RefreshDataPage()
{
    if (m_Palette)
        m_Palette->ChildDlg()->DataPage()->RefreshPage();
}

void CQuilletApp::RefreshSettingsPage()
{
    if (m_Palette)
        m_Palette->ChildDlg()->SettingsPage()->InitPage();
}

void CQuilletApp::HidePaletteSet()
{
    if (!m_PaletteSet)
        return;
    // The position is saved while the set is still shown. A failed save is reported but does not
    // stop the set from being hidden. Hiding keeps the object, so the next run of the command
    // shows the same set again.
    std::string error;
    if (!SavePalettePosition(*m_PaletteSet, PositionFile(), error))
        Print("\n命令:" + error + "\n");
    m_PaletteSet->hide();
}

}  // namespace quillet
