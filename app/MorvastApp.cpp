#include "app/MorvastApp.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QClipboard>
#include <QLibraryInfo>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QSessionManager>
#include <QTranslator>

#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "app/MorvastView.h"
#include "app/Resource.h"
#include "app/StartDoc.h"
#include "app/StartView.h"
#include "engine/RunController.h"
#include "model/MorvastDoc.h"
#include "platform/Prompts.h"
#include "platform/Registry.h"
#include "platform/Text.h"

// Constructed before main runs, so the constructor body just sets plain members; work that needs a
// QCoreApplication instance waits for InitInstance.
CMorvastApp theApp;

namespace {

constexpr std::uint32_t AFX_RESTART_MANAGER_SUPPORT_ALL_ASPECTS = 0x3F;

// Returns the newline-separated field at a zero-based index, or an empty string when there are too
// few fields. For "a\nb\nc" and index 2, start moves 0, 2, 4, no further newline is found, and the
// rest, "c", is returned; index 3 gives an empty string.
std::string Field(const std::string& s, int index)
{
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const std::size_t nl = s.find('\n', start);
        if (nl == std::string::npos)
            return {};
        start = nl + 1;
    }
    const std::size_t end = s.find('\n', start);
    return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Gives one spelling per file, so that open documents and recent entries can be compared as plain
// strings. weakly_canonical also accepts a path whose last parts do not exist; when it reports an
// error the path comes back as it was given.
std::string NormalPath(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? path : p.string();
}

std::string Lower(std::string s)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------

CMultiDocTemplate::CMultiDocTemplate(unsigned idResource, DocFactory makeDoc, ViewFactory makeView)
    : m_nIDResource(idResource), m_MakeDoc(std::move(makeDoc)), m_MakeView(std::move(makeView))
{
}

// The template's resource string packs several texts into one, separated by newlines; index picks
// one of them.
std::string CMultiDocTemplate::GetDocString(int index) const
{
    return Field(LoadResString(m_nIDResource), index);
}

// An empty path means a new document, any other path an existing file. Returns null when there is
// no frame or factory, or when the document cannot be made or loaded; until AddChild takes it, the
// unique_ptr frees the document on those early returns.
CChildFrame* CMultiDocTemplate::OpenDocumentFile(const std::string& path)
{
    CMainFrame* frame = CMainFrame::Get();
    if (!frame || !m_MakeDoc || !m_MakeView)
        return nullptr;
    std::string file = path.empty() ? std::string() : NormalPath(path);
    // A file that is already open is brought to the front instead of being loaded a second time;
    // the recent list stays as it is in that case.
    if (!file.empty())
        if (CChildFrame* open = frame->FindFrame(file)) {
            frame->ActivateChild(open);
            return open;
        }
    std::unique_ptr<CDocument> doc = m_MakeDoc();
    if (!doc)
        return nullptr;
    std::string title;
    if (file.empty()) {
        if (!doc->OnNewDocument())
            return nullptr;
        // A start document brings its own title. Others get the template's base name plus a
        // number, and the counter moves on after OnNewDocument has succeeded, so a failed attempt
        // uses up no number.
        if (auto* start = dynamic_cast<CStartDoc*>(doc.get()))
            title = start->GetTitle();
        else
            title = GetDocString(2) + std::to_string(++m_nUntitledCount);
    } else {
        if (!doc->OnOpenDocument(file))
            return nullptr;
        // Reached after a successful load, so a file that fails to open does not enter the recent
        // list.
        theApp.AddToRecentFileList(file);
    }
    // The view is made in its own statement because the next call moves doc away, and the order in
    // which arguments are evaluated is not fixed.
    CView* view = m_MakeView(doc.get());
    return frame->AddChild(std::move(doc), view, m_nIDResource, title);
}

// ---------------------------------------------------------------------------------------

void CCommandLineInfo::Parse(const QStringList& args)
{
    // The arguments must not include the program's own path: the first one that is not a switch is
    // taken as the file name. When several command switches appear, the last one wins.
    bool printTo = false;
    for (const QString& a : args) {
        const std::string arg = a.toStdString();
        // A lone "/" or "-" has no flag text and is treated as a name.
        const bool switchLike = arg.size() > 1 && (arg[0] == '/' || arg[0] == '-');
        if (switchLike) {
            const std::string flag = Lower(arg.substr(1));
            bool known = true;
            if (flag == "p")
                m_nShellCommand = FilePrint;
            else if (flag == "pt") {
                m_nShellCommand = FilePrintTo;
                printTo = true;
            } else if (flag == "dde")
                m_nShellCommand = FileDDE;
            else if (flag == "register" || flag == "regserver")
                m_nShellCommand = AppRegister;
            else if (flag == "unregister" || flag == "unregserver")
                m_nShellCommand = AppUnregister;
            else if (flag == "restartbyrestartmanager")
                m_nShellCommand = RestartByRestartManager;
            else if (flag == "embedding" || flag == "automation")
                m_bRunEmbedded = true;
            else
                known = false;
            // An absolute path also starts with '/': only the known words are switches.
            if (known || arg[0] == '-')
                continue;
        }
        if (m_strFileName.empty()) {
            m_strFileName = arg;
            // A bare name turns the default command into an open, while an earlier switch keeps
            // its command: "a.vlt" gives FileOpen, but "/p a.vlt" stays FilePrint with the same
            // file name.
            if (m_nShellCommand == FileNew)
                m_nShellCommand = FileOpen;
        } else if (!printTo) {
            // Further names are ignored.
        }
    }
}

// ---------------------------------------------------------------------------------------

CMorvastApp::CMorvastApp()
{
    m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_ALL_ASPECTS;
    m_strAppID = "Morvast.AppID.NoVersion";
}

CMorvastApp::~CMorvastApp() = default;

// Succeeds when a GUI application exists and offers a clipboard. The application is tested first,
// since the clipboard may not be asked for without one.
bool CMorvastApp::InitOle()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QGuiApplication::clipboard() != nullptr;
}

bool CMorvastApp::InitInstance(const QStringList& args)
{
    InstallQtTranslator();
    if (!InitOle()) {
        Prompts().AppMessageBox(LoadResString(IDP_OLE_INIT_FAILED));
        return false;
    }
    SetAppTitle(LoadResString(AFX_IDS_APP_TITLE));
    SetRegistryKey("Veltrin");
    LoadStdProfileSettings(kMruCount);
    PreLoadState();

    // A project saved checked opens checked only when its working data are those that a
    // check of its raw data gives, and with its results only when they are its data's.
    CMorvastDoc::SetOpenCheck([](CMySlide& slide) { return slide.CheckData(); }, StoredResultHolds);
    m_Templates.clear();
    m_Templates.push_back(std::make_unique<CMultiDocTemplate>(
        IDR_MorvastTYPE, [] { return std::make_unique<CMorvastDoc>(); },
        [](CDocument* doc) -> CView* { return new CMorvastView(static_cast<CMorvastDoc*>(doc)); }));
    m_pProjectTemplate = m_Templates.back().get();
    m_Templates.push_back(std::make_unique<CMultiDocTemplate>(
        IDR_StartTYPE, [] { return std::make_unique<CStartDoc>(); },
        [](CDocument* doc) -> CView* { return new CStartView(doc); }));
    m_pStartTemplate = m_Templates.back().get();

    auto* frame = new CMainFrame;
    if (!frame->LoadFrame()) {
        delete frame;
        return false;
    }
    m_pMainWnd = frame;
    frame->setAttribute(Qt::WA_DeleteOnClose, false);

    // The session manager stands in for the restart manager: it asks to save before ending.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, frame,
                         [frame](QSessionManager& manager) {
                             if (manager.allowsInteraction() && !frame->SaveAllModified())
                                 manager.cancel();
                         });
    }

    CCommandLineInfo cmdInfo;
    cmdInfo.Parse(args);
    // Print, DDE and the like are never run from the command line; only the file is used.
    cmdInfo.m_nShellCommand = CCommandLineInfo::FileNothing;

    frame->show();
    m_pStartTemplate->OpenDocumentFile(std::string());
    if (!cmdInfo.m_strFileName.empty())
        m_pProjectTemplate->OpenDocumentFile(cmdInfo.m_strFileName);
    return true;
}

QPrinter& CMorvastApp::Printer()
{
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_pPrinter;
}

int CMorvastApp::ExitInstance()
{
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
    m_pPrinter.reset();
    m_pProjectTemplate = nullptr;
    m_pStartTemplate = nullptr;
    m_Templates.clear();
    if (m_pQtTranslator) {
        QCoreApplication::removeTranslator(m_pQtTranslator.get());
        m_pQtTranslator.reset();
    }
    return 0;
}

bool CMorvastApp::InstallQtTranslator()
{
    // A repeated call reports the earlier result without loading again; without an application
    // object nothing can be installed.
    if (m_pQtTranslator || !QCoreApplication::instance())
        return m_pQtTranslator != nullptr;
    // Qt's own dialogs and buttons speak the program's language: the Chinese translation
    // that comes with Qt. Without it they stay in English.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    // Qt does not take ownership of an installed translator, so the member keeps it alive until
    // ExitInstance removes it. Moving the unique_ptr leaves the object's address unchanged.
    m_pQtTranslator = std::move(translator);
    return true;
}

void CMorvastApp::PreLoadState()
{
    m_PopupMenus.clear();
    RegisterPopupMenu(LoadResString(IDS_EDIT_MENU), IDR_POPUP_EDIT);
    RegisterPopupMenu(LoadResString(IDS_EXPLORER), IDR_POPUP_EXPLORER);
}

bool CMorvastApp::OnCmdMsg(unsigned id)
{
    if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + kMruCount) {
        const std::size_t i = id - ID_FILE_MRU_FILE1;
        if (i >= m_RecentFiles.size())
            return true;
        const std::string path = m_RecentFiles[i];
        if (!OpenDocumentFile(path))
            RemoveFromRecentFileList(path);
        return true;
    }
    switch (id) {
    case ID_APP_ABOUT: OnAppAbout(); return true;
    case ID_FILE_NEW: OnFileNew(); return true;
    case ID_FILE_OPEN: OnFileOpen(); return true;
    case ID_FILE_PRINT_SETUP: {
        QPageSetupDialog dialog(&Printer(), m_pMainWnd);
        dialog.exec();
        return true;
    }
    case ID_APP_EXIT:
        if (m_pMainWnd)
            m_pMainWnd->close();
        return true;
    default: return false;
    }
}

// Returning false means the command is not the application's, which differs from returning true
// with the command disabled.
bool CMorvastApp::OnUpdateCmdUI(CCmdUI& ui)
{
    const unsigned id = ui.m_nID;
    if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + kMruCount) {
        // Slots beyond the current length of the list are disabled; with two recent files, the
        // first two commands are enabled.
        ui.Enable(id - ID_FILE_MRU_FILE1 < m_RecentFiles.size());
        return true;
    }
    switch (id) {
    case ID_APP_ABOUT:
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_FILE_PRINT_SETUP:
    case ID_APP_EXIT: ui.Enable(); return true;
    default: return false;
    }
}

void CMorvastApp::OnFileNew()
{
    if (m_pProjectTemplate)
        m_pProjectTemplate->OpenDocumentFile(std::string());
}

void CMorvastApp::OnFileOpen()
{
    FileDialogOptions options;
    // The filter is a row of description and pattern pairs separated by "|", closed by "||".
    options.filter = std::string(kProjectFileType) + "|*.vlt|所有文件(*.*)|*.*||";
    options.defaultExt = "vlt";
    std::string path;
    if (!Prompts().OpenFileDialog(options, path) || path.empty())
        return;
    OpenDocumentFile(path);
}

CChildFrame* CMorvastApp::OpenDocumentFile(const std::string& path)
{
    // An empty path is refused here because the template would take it as a request for a new
    // document.
    return m_pProjectTemplate && !path.empty() ? m_pProjectTemplate->OpenDocumentFile(path) : nullptr;
}

void CMorvastApp::OnAppAbout()
{
    CAboutDlg dialog(m_pMainWnd);
    dialog.exec();
}

// ----- profile

void CMorvastApp::SetRegistryKey(const std::string& key) { m_strRegistryKey = key; }

// Builds Software\company\title and adds the section when there is one, so "Recent File List"
// becomes a subkey and an empty section means the program's own key.
std::string CMorvastApp::ProfileKey(const std::string& section) const
{
    const std::string company = m_strRegistryKey.empty() ? std::string("Veltrin") : m_strRegistryKey;
    std::string key = "Software\\" + company + "\\" + LoadResString(AFX_IDS_APP_TITLE);
    if (!section.empty())
        key += "\\" + section;
    return key;
}

int CMorvastApp::GetProfileInt(const std::string& section, const std::string& entry, int def) const
{
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, ProfileKey(section)) != RegStatus::Success)
        return def;
    std::uint32_t value = 0;
    std::uint32_t size = sizeof(value);
    std::uint32_t type = 0;
    // A value of another type or length is treated like a missing one and gives the default.
    if (key.QueryValue(entry, &type, &value, &size) != RegStatus::Success || type != REG_DWORD ||
        size != 4)
        return def;
    // Undoes the cast in WriteProfileInt: -1 is stored as 0xFFFFFFFF and reads back as -1.
    return static_cast<int>(value);
}

bool CMorvastApp::WriteProfileInt(const std::string& section, const std::string& entry, int value)
{
    CRegKey key;
    // Create comes first so that a first write also works when the section has no key yet; the
    // value is not attempted if that fails.
    return key.Create(HKEY_CURRENT_USER, ProfileKey(section)) == RegStatus::Success &&
           key.SetDword(entry, static_cast<std::uint32_t>(value)) == RegStatus::Success;
}

std::string CMorvastApp::GetProfileString(const std::string& section, const std::string& entry,
                                          const std::string& def) const
{
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, ProfileKey(section)) != RegStatus::Success)
        return def;
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    // The first query has no buffer and fetches just the type and the size in bytes. Values over
    // 65536 bytes give the default, which bounds the allocation below.
    if (key.QueryValue(entry, &type, nullptr, &size) != RegStatus::Success || type != REG_SZ ||
        size > 65536)
        return def;
    std::vector<std::uint8_t> buf(size);
    if (key.QueryValue(entry, &type, buf.data(), &size) != RegStatus::Success)
        return def;
    // The registry holds UTF-16 text, while the program's strings are UTF-8. The size used is the
    // one reported by the second query.
    return Utf16LeBytesToUtf8(buf.data(), size);
}

bool CMorvastApp::WriteProfileString(const std::string& section, const std::string& entry,
                                     const std::string& value)
{
    CRegKey key;
    return key.Create(HKEY_CURRENT_USER, ProfileKey(section)) == RegStatus::Success &&
           key.SetString(entry, value) == RegStatus::Success;
}

// ----- recent files

void CMorvastApp::LoadStdProfileSettings(int maxMru)
{
    // The entries are read from File1, the newest, upwards. Empty and repeated ones are skipped
    // and the rest close up: File1 = a, File2 empty, File3 = a, File4 = b gives the list a, b.
    m_nMaxMru = std::clamp(maxMru, 0, kMruCount);
    m_RecentFiles.clear();
    for (int i = 1; i <= m_nMaxMru; ++i) {
        const std::string path =
            GetProfileString("Recent File List", "File" + std::to_string(i), std::string());
        if (!path.empty() &&
            std::find(m_RecentFiles.begin(), m_RecentFiles.end(), path) == m_RecentFiles.end())
            m_RecentFiles.push_back(path);
    }
}

void CMorvastApp::SaveRecentFiles()
{
    CRegKey key;
    if (key.Create(HKEY_CURRENT_USER, ProfileKey("Recent File List")) != RegStatus::Success)
        return;
    // Runs over the full kMruCount and not the list's length, so entries left from a longer list
    // are deleted. With two files, File1 and File2 are written and the later names removed.
    for (int i = 1; i <= kMruCount; ++i) {
        const std::string name = "File" + std::to_string(i);
        if (static_cast<std::size_t>(i) <= m_RecentFiles.size())
            key.SetString(name, m_RecentFiles[static_cast<std::size_t>(i - 1)]);
        else
            key.DeleteValue(name);
    }
    // During start-up there may be no frame yet; otherwise its menu is rebuilt to match the saved
    // list.
    if (m_pMainWnd)
        m_pMainWnd->RefreshRecentFiles();
}

void CMorvastApp::AddToRecentFileList(const std::string& path)
{
    if (path.empty() || m_nMaxMru <= 0)
        return;
    const std::string file = NormalPath(path);
    // Removing an equal entry before inserting at the front moves a known file up instead of
    // listing it twice: a, b, c with c added becomes c, a, b. Beyond the limit, the oldest entries
    // fall off the end.
    m_RecentFiles.erase(std::remove(m_RecentFiles.begin(), m_RecentFiles.end(), file),
                        m_RecentFiles.end());
    m_RecentFiles.insert(m_RecentFiles.begin(), file);
    if (m_RecentFiles.size() > static_cast<std::size_t>(m_nMaxMru))
        m_RecentFiles.resize(static_cast<std::size_t>(m_nMaxMru));
    SaveRecentFiles();
}

void CMorvastApp::RemoveFromRecentFileList(const std::string& path)
{
    // Compares with the stored text and does not normalise, so pass an entry exactly as it stands
    // in the list.
    m_RecentFiles.erase(std::remove(m_RecentFiles.begin(), m_RecentFiles.end(), path),
                        m_RecentFiles.end());
    SaveRecentFiles();
}

// ----- context menus

void CMorvastApp::RegisterPopupMenu(const std::string& name, unsigned menuId)
{
    // Names are unique: registering one again replaces its menu id, so PopupMenuId has a single
    // answer for each name.
    for (auto& [n, id] : m_PopupMenus)
        if (n == name) {
            id = menuId;
            return;
        }
    m_PopupMenus.emplace_back(name, menuId);
}

unsigned CMorvastApp::PopupMenuId(const std::string& name) const
{
    for (const auto& [n, id] : m_PopupMenus)
        if (n == name)
            return id;
    return 0;
}

// Returns null for an id other than the two known menus, which share the same three edit commands.
// The caller owns the menu unless a parent is given.
QMenu* CMorvastApp::CreatePopupMenu(unsigned menuId, QWidget* parent) const
{
    if (menuId != IDR_POPUP_EDIT && menuId != IDR_POPUP_EXPLORER)
        return nullptr;
    auto* menu = new QMenu(parent);
    const std::pair<unsigned, const char*> items[] = {
        {ID_EDIT_CUT, "剪切(&T)"}, {ID_EDIT_COPY, "复制(&C)"}, {ID_EDIT_PASTE, "粘贴(&P)"}};
    for (const auto& [id, text] : items) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setData(id);
        // A plain copy for the lambda, because structured bindings cannot be captured by lambdas
        // before C++20.
        const unsigned cmd = id;
        CMainFrame* frame = m_pMainWnd;
        // The state is read once, when the menu is built, so a menu should be created afresh each
        // time it is shown.
        a->setEnabled(frame && frame->QueryCommandState(cmd).m_bEnabled);
        QObject::connect(a, &QAction::triggered, menu, [frame, cmd] {
            if (frame)
                frame->OnCommand(cmd);
        });
    }
    return menu;
}

void CMorvastApp::ShowPopupMenu(unsigned menuId, const QPoint& globalPos, QWidget* owner)
{
    QMenu* menu = CreatePopupMenu(menuId, owner);
    if (!menu)
        return;
    // popup() returns at once while the menu is still open, so the menu lives on the heap and
    // deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}
