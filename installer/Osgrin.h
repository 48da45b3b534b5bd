#pragma once
// The installer's work without a window: CAD application registration of the plug-in,
// the desktop shortcut, the project-file association and the latest-version query.
// Everything goes to the registry store or the desktop at once; nothing is kept.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CadVersions.h"
#include "platform/Registry.h"

class CPrompts;
class CHttpGet;

inline constexpr const char* kNoAcadEntry = " 您未安装AutoCAD软件";
inline constexpr const char* kProgramFile = "Veltrin23";
inline constexpr const char* kShortcutName = "Ruvelo边坡";
inline constexpr const char* kProjectExt = ".vlt";
inline constexpr const char* kProgId = "Veltrin.File";
inline constexpr const char* kProgDescription = "Veltrin Document File";
inline constexpr const char* kAppName = "Osgrin";

// True when the system runs 64-bit programs: this process is 64-bit, or a 32-bit process
// on a 64-bit kernel.
bool IsSystem64();
// This program's own folder: its path up to, not including, the last '/'. Empty when the
// path cannot be had.
std::string GetModuleFolder();
// The user's desktop folder: $XDG_DESKTOP_DIR, else XDG_DESKTOP_DIR of the user-dirs file,
// else ~/Desktop. Empty when there is no home.
std::string DesktopFolder();

// The version text of the version page: in the first line (read in pieces of at most 1024
// bytes) holding "边坡计算" after its first character, the text from the line's first "S"
// up to its first "_". A line without an "S" followed by a "_" gives no version.
std::optional<std::string> LatestVersionFromPage(std::string_view page);

// The Exec value, as written in a desktop entry, that starts `program` followed by
// `fieldCode` ("%f", or empty): read alike by the desktop-entry rules and by xdg-open's
// generic path. Empty when the path holds a quote, a backtick, a backslash, a control
// character or bytes that are not UTF-8, which xdg-open or the entry cannot be given.
std::string DesktopExecLine(std::string_view program, std::string_view fieldCode);

// "Veltrin.File" → "application/x-veltrin-file"; empty for a ProgID that is not letters,
// digits, dots and dashes.
std::string MimeTypeOfProgId(std::string_view progId);

// Registry result as a number: 0 success, else an error code.
long RegResult(RegStatus status);

struct COsgrinSettings {
    std::string folder;  // the installer's folder (program and plug-in files lie there)
    bool system64 = true;
    std::string desktopDir;  // empty: DesktopFolder()
    std::string dataHome;    // empty: $XDG_DATA_HOME, else ~/.local/share
    std::string configHome;  // empty: $XDG_CONFIG_HOME, else ~/.config
    std::string siteHost;    // the maker's web site
    // Defaults from this process and its environment.
    static COsgrinSettings FromEnvironment();
};

class COsgrin
{
public:
    COsgrin(CRegistry& store, CPrompts& prompts, CHttpGet& http, COsgrinSettings settings);

    const COsgrinSettings& Settings() const { return m_Settings; }
    // Folder + "/Veltrin23".
    std::string ProgramPath() const;

    // The usage text of the dialog, lines ended by "\r\n".
    std::string UsageText() const;
    // The version list: each row whose product key exists, sorted as the list shows them;
    // kNoAcadEntry alone when there is none. The first entry is the selected one.
    std::vector<std::string> VersionEntries() const;
    // The row whose list text (as detected) equals `text`.
    const CAcadVersionRow* FindRow(std::string_view text) const;

    // Button handlers; each shows its message through the prompts.
    void InstallPlugin(std::string_view text);
    void OnUninstall(std::string_view text);
    void OnCreateShortcut();
    void OnSetAssociation();
    void OnRemoveAssociation();
    // Asks for the version page; `show` gets the label's new text, at once or later (not at
    // all when the page names no version). `show` must stay callable until then.
    void OnCheckLatestVersion(std::function<void(const std::string&)> show);

    // A freedesktop launcher "<desktop>/<name>.desktop" for `target`, working in the
    // installer's folder, replacing an existing one.
    bool CreateDesktopShortcut(std::string_view name, std::string_view target);
    // Under HKEY_CLASSES_ROOT and on the desktop (below); 0 on success, else the first error.
    long RegisterFileAssociation(std::string_view ext, std::string_view programPath,
                                 std::string_view progId, std::string_view icon,
                                 std::string_view description);
    long RemoveFileAssociation(std::string_view ext, std::string_view progId);

    // The association as the desktop sees it. The ProgID names a MIME type
    // (MimeTypeOfProgId) whose shared-mime-info package "<data>/mime/packages/<name>.xml"
    // claims "*<ext>" above the SQLite magic; the program's entry "<data>/applications/
    // <name>.desktop" opens that type and is its default in "<config>/mimeapps.list"; both
    // databases are updated with update-mime-database and update-desktop-database. Removing
    // undoes each of these and leaves other types and programs alone. 0 on success.
    long SetDesktopAssociation(std::string_view ext, std::string_view programPath,
                               std::string_view progId, std::string_view description);
    long RemoveDesktopAssociation(std::string_view progId);
    std::string DataHome() const;
    std::string ConfigHome() const;

private:
    long RemoveRegistryAssociation(std::string_view ext, std::string_view progId);

    CRegistry& m_Store;
    CPrompts& m_Prompts;
    CHttpGet& m_Http;
    COsgrinSettings m_Settings;
};
