#pragma once
// The host's services to plug-ins: documents, the editor, commands registered by group,
// global and local name, the menu bar's popup menus, and the palette area.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cadhost/Document.h"
#include "cadhost/Editor.h"

namespace cadhost {

// Command flags.
enum CommandFlags : int {
    kCmdModal = 0,
    kCmdTransparent = 1,  // may run while another command is active
};

struct Command {
    std::string Group;
    std::string GlobalName;  // "_slope"-style names answer with and without the underscore
    std::string LocalName;
    int Flags = kCmdModal;
    std::function<void()> Function;
};

enum class CommandStatus { Ok, Unknown, Busy };

class CommandRegistry
{
public:
    // False when either name is already taken (names compare without regard to case).
    bool Add(std::string group, std::string globalName, std::string localName, int flags,
             std::function<void()> function);
    // Removes every command of the group; the number removed.
    int RemoveGroup(std::string_view group);
    // By local name, or by global name with or without its leading underscore.
    const Command* Find(std::string_view name) const;
    std::vector<const Command*> Commands() const;
    // Runs a command. While another command runs only transparent ones start (Busy).
    CommandStatus Run(std::string_view name);
    bool Active() const { return m_Depth > 0; }

private:
    std::vector<std::unique_ptr<Command>> m_Commands;
    int m_Depth = 0;
};

struct MenuItem {
    std::string Label;  // "" with Separator set
    std::string Macro;  // typed on the command line when chosen
    bool Separator = false;
};

struct PopupMenu {
    std::string Name;
    std::vector<MenuItem> Items;
    // Adds at `index` (clamped to 0..count).
    void AddItem(int index, std::string label, std::string macro);
    void AddSeparator(int index);
};

// The menu bar and the popup menus of the menu group.
class MenuBar
{
public:
    PopupMenu* FindPopup(std::string_view name);
    PopupMenu* AddPopup(std::string name);
    // Number of menus on the menu bar.
    int Count() const { return static_cast<int>(m_Bar.size()); }
    bool OnMenuBar(const PopupMenu* popup) const;
    // Puts a popup of the group on the menu bar at `index` (clamped).
    bool InsertInMenuBar(PopupMenu* popup, int index);
    const std::vector<PopupMenu*>& Bar() const { return m_Bar; }
    // Called whenever a popup or the bar changes.
    std::function<void()> Changed;

private:
    std::vector<std::unique_ptr<PopupMenu>> m_Popups;
    std::vector<PopupMenu*> m_Bar;
};

// Where plug-ins put their palettes. The Qt program hands out its main window (a
// QMainWindow*) and its drawing view (a QWidget*); a headless host hands out null.
class PaletteArea
{
public:
    virtual ~PaletteArea() = default;
    virtual void* MainWindow() { return nullptr; }
    virtual void* DrawingView() { return nullptr; }
};

// Opens a web address with the desktop's default browser; true when it was handed over.
using UrlOpener = std::function<bool(const std::string& url)>;

class Host
{
public:
    Host(Editor& editor, PaletteArea* palettes = nullptr) : m_Editor(editor), m_Palettes(palettes) {}
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    DocManager& Docs() { return m_Docs; }
    Editor& Ed() { return m_Editor; }
    CommandRegistry& Commands() { return m_Commands; }
    MenuBar& Menus() { return m_Menus; }
    // Null in a headless host.
    PaletteArea* Palettes() { return m_Palettes; }
    // Folder for the user's roaming settings, ending in '/'.
    const std::string& RoamableRoot() const { return m_RoamableRoot; }
    void SetRoamableRoot(std::string folder);
    // Unset in a headless host: no address can be opened.
    void SetUrlOpener(UrlOpener opener) { m_OpenUrl = std::move(opener); }
    const UrlOpener& UrlOpenerFn() const { return m_OpenUrl; }

private:
    DocManager m_Docs;
    Editor& m_Editor;
    PaletteArea* m_Palettes;
    CommandRegistry m_Commands;
    MenuBar m_Menus;
    std::string m_RoamableRoot;
    UrlOpener m_OpenUrl;
};

// A long text as the command line shows it: by its first 80 bytes only (a line of megabytes
// would hold the window up), never cut inside a UTF-8 character.
std::string ShortenedForPrint(std::string_view text);
// Longest address handed to the browser, in bytes.
inline constexpr std::size_t kMaxWebAddress = 4096;
// True for an http or https address of at most kMaxWebAddress bytes holding no blank or
// control character: only such an address goes to the browser.
bool IsWebAddress(std::string_view url);
// The command "_browser <address>": hands the address to the host's opener. Problems are
// printed on the command line.
void BrowserCommand(Host& host, std::string_view argument);

}  // namespace cadhost
