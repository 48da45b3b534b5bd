#pragma once
// The application object: start-up, document templates, profile and recent files.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPoint>
#include <QStringList>

#include "app/ChildFrame.h"

class CDocument;
class CMainFrame;
class QMenu;
class QPrinter;
class QTranslator;
class QWidget;

// A document template: makes a document, its child frame and its view.
class CMultiDocTemplate
{
public:
    using DocFactory = std::function<std::unique_ptr<CDocument>()>;
    using ViewFactory = std::function<CView*(CDocument*)>;

    CMultiDocTemplate(unsigned idResource, DocFactory makeDoc, ViewFactory makeView);

    // Fields of the document string: 0 window title, 1 document name, 2 new-file name,
    // 3 filter name, 4 filter extension, 5 file type ID, 6 file type name.
    std::string GetDocString(int index) const;
    // Opens the file, or a new document for an empty path; null on failure (the document
    // reported why). A file already open is activated instead.
    CChildFrame* OpenDocumentFile(const std::string& path);

    unsigned m_nIDResource;

private:
    DocFactory m_MakeDoc;
    ViewFactory m_MakeView;
    int m_nUntitledCount = 0;
};

// The command line as the shell gives it.
class CCommandLineInfo
{
public:
    enum {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        RestartByRestartManager,
        FileNothing
    };
    // Reads switches (/p, /pt, /dde, /register, /unregister, /restart) and the first file name.
    void Parse(const QStringList& args);

    int m_nShellCommand = FileNew;
    std::string m_strFileName;
    bool m_bRunEmbedded = false;
};

class CMorvastApp : public CCmdTarget
{
public:
    CMorvastApp();
    virtual ~CMorvastApp();

    // Start-up and exit; `args` without the program name.
    virtual bool InitInstance(const QStringList& args);
    virtual int ExitInstance();
    virtual void PreLoadState();

    bool OnCmdMsg(unsigned id) override;
    bool OnUpdateCmdUI(CCmdUI& ui) override;

    // The stand-in of OLE start-up: the clipboard the payloads need. False when it is missing.
    virtual bool InitOle();
    // Qt's Chinese translation for its own dialogs and buttons; false when it cannot be loaded.
    bool InstallQtTranslator();

    // Profile under HKEY_CURRENT_USER\Software\<key>\Veltrin.
    void SetRegistryKey(const std::string& key);
    std::string ProfileKey(const std::string& section) const;
    int GetProfileInt(const std::string& section, const std::string& entry, int def) const;
    bool WriteProfileInt(const std::string& section, const std::string& entry, int value);
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& def) const;
    bool WriteProfileString(const std::string& section, const std::string& entry,
                            const std::string& value);
    // The workspace section of the profile ("Workspace").
    int GetInt(const std::string& entry, int def) const
    {
        return GetProfileInt("Workspace", entry, def);
    }
    bool WriteInt(const std::string& entry, int value)
    {
        return WriteProfileInt("Workspace", entry, value);
    }

    // Recent files (at most kMruCount, newest first), kept in the profile.
    void LoadStdProfileSettings(int maxMru);
    void AddToRecentFileList(const std::string& path);
    void RemoveFromRecentFileList(const std::string& path);
    const std::vector<std::string>& RecentFiles() const { return m_RecentFiles; }

    // Opens a file as a project (the command line, dropped files, recent files).
    CChildFrame* OpenDocumentFile(const std::string& path);
    void OnFileNew();
    void OnFileOpen();
    void OnAppAbout();

    // Popup menus registered with the context-menu manager, by name.
    void RegisterPopupMenu(const std::string& name, unsigned menuId);
    unsigned PopupMenuId(const std::string& name) const;
    // Builds a registered popup menu; its commands route like the ribbon's.
    QMenu* CreatePopupMenu(unsigned menuId, QWidget* parent) const;
    void ShowPopupMenu(unsigned menuId, const QPoint& globalPos, QWidget* owner);

    // The printer of the session: print setup, print, quick print and the preview all use
    // it, so that the choices made in one of them hold for the others until the program ends.
    QPrinter& Printer();

    CMainFrame* m_pMainWnd = nullptr;
    CMultiDocTemplate* m_pProjectTemplate = nullptr;
    CMultiDocTemplate* m_pStartTemplate = nullptr;
    std::uint32_t m_nVisualStyle = 210;
    bool m_bHighColourIcons = true;

    // Restart-manager support and application ID (kept for the session manager).
    std::uint32_t m_dwRestartManagerSupportFlags = 0;
    std::string m_strAppID;

private:
    void SaveRecentFiles();
    std::string m_strRegistryKey;
    std::vector<std::string> m_RecentFiles;
    int m_nMaxMru = 0;
    std::vector<std::unique_ptr<CMultiDocTemplate>> m_Templates;
    std::vector<std::pair<std::string, unsigned>> m_PopupMenus;
    std::unique_ptr<QTranslator> m_pQtTranslator;
    std::unique_ptr<QPrinter> m_pPrinter;
};

extern CMorvastApp theApp;
