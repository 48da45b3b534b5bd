/*
 * Installs and removes a CAD plug-in through keys in a registry store, ties a project file type to
 * the program, writes desktop launchers and looks up the newest version on the maker's site. The
 * file type is recorded twice: as keys under HKEY_CLASSES_ROOT, and as freedesktop files in the
 * data and config folders (a MIME package, a desktop entry, a line in mimeapps.list). Free
 * functions do the escaping, ini editing and tool runs. The On… handlers call the methods that do
 * the work and turn their result into a message box or a callback. Association methods return 0 or
 * the first error code met.
 */
#include "installer/Osgrin.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/FilePath.h"
#include "platform/HttpGet.h"
#include "platform/Prompts.h"
#include "platform/Text.h"

namespace {

constexpr const char* kInstallCaption = "CAD安装设置";
constexpr const char* kAssocCaption = "文件关联";
constexpr const char* kUnusableFolder = "设置文件关联失败：程序所在文件夹的路径含有引号、反引号、反斜杠"
                                        "、控制字符或不是UTF-8的字节，桌面无法用它打开文件。"
                                        "请把程序安装到路径中没有这些字符的文件夹。";
// Upper bound for the bytes that LatestVersionFromPage hands to VersionOfPiece at once.
constexpr std::size_t kPieceBytes = 1024;

// HOME wins when it is an absolute path; an unset, empty or relative value falls through to the
// password database. Callers must handle an empty result, which means neither source gave an
// absolute path.
std::string HomeFolder()
{
    if (const char* h = std::getenv("HOME"); h && *h == '/')
        return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return pw->pw_dir;
    return {};
}

// $var when it holds an absolute path, else `belowHome` in the home folder (empty without one).
std::string XdgFolder(const char* var, const char* belowHome)
{
    if (const char* x = std::getenv(var); x && *x == '/')
        return x;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + belowHome;
}

// XDG_DESKTOP_DIR of the user-dirs file, or empty.
std::string DesktopFromUserDirs(const std::string& home)
{
    // A file that is missing or cannot be opened leaves the stream failed, so the loop is skipped
    // and the result is empty.
    std::ifstream in(XdgFolder("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line[b] == '#')
            continue;
        constexpr std::string_view key = "XDG_DESKTOP_DIR=";
        // The key must run straight up to the equals sign, so a line with a blank before it is
        // passed over. The first line that matches decides: the function returns from inside the
        // loop whatever its value is.
        if (line.compare(b, key.size(), key) != 0)
            continue;
        std::string v = line.substr(b + key.size());
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r'))
            v.pop_back();
        // The outer quotes go before the backslashes are undone, because afterwards an escaped
        // quote would look like a closing one.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        std::string value;
        for (std::size_t i = 0; i < v.size(); ++i) {
            // A backslash gives way to the character after it; one at the very end has nothing to
            // escape and is kept.
            if (v[i] == '\\' && i + 1 < v.size())
                ++i;
            value += v[i];
        }
        if (value == "$HOME")
            return home;
        // substr(5) keeps the slash after $HOME: with home /home/u, "$HOME/Desk" becomes
        // /home/u/Desk.
        if (value.rfind("$HOME/", 0) == 0)
            return home + value.substr(5);
        if (!value.empty() && value.front() == '/')
            return value;
        // A relative value counts as not set, which lets DesktopFolder fall back to its default.
        return {};
    }
    return {};
}

// A desktop-entry string value.
std::string EscapeDesktopString(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

// One argument of an Exec line, in double quotes.
std::string QuoteExecArg(std::string_view s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

// The cast matters where char is signed: bytes of a UTF-8 character would be negative there and
// pass for control characters.
bool HasControlChars(std::string_view s)
{
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// A character that an Exec line and a shell word both take as it is.
bool IsPlainExecChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are accepted, so a path with Chinese letters stays unquoted. Blank,
    // percent and dollar are not in the set and send DesktopExecLine to its shell form.
    return u >= 0x80 || std::isalnum(u) ||
           std::string_view("/._+,:@=-").find(c) != std::string_view::npos;
}

// The script as one quoted argument of an Exec line, written as a key-file string.
std::string QuotedScriptArg(std::string_view script)
{
    std::string quoted = "\"";
    for (char c : script) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted) {
        if (c == '\\')
            out += "\\\\";
        else if (c == ' ')
            out += "\\s";  // a blank would split the argument for xdg-open
        else
            out += c;
    }
    return out;
}

// The version of one piece of a line, when it is the version line.
std::optional<std::string> VersionOfPiece(std::string_view piece)
{
    const std::size_t mark = piece.find("边坡计算");
    if (mark == std::string_view::npos || mark == 0)
        return std::nullopt;
    const std::size_t s = piece.find('S');
    const std::size_t u = piece.find('_');
    if (s == std::string_view::npos || u == std::string_view::npos || u < s)
        return std::nullopt;
    std::string version(piece.substr(s, u - s));
    // The page comes from the network in whatever encoding the server used, so a version that is
    // not UTF-8 is dropped before it can be shown.
    if (!IsValidUtf8(version))
        return std::nullopt;
    return version;
}


// POSIX leaves this declaration to the program. C linkage makes it name the C library's variable
// even inside the unnamed namespace.
extern "C" char** environ;

// Runs a tool found on PATH with one argument, its output discarded; 0 when it ran and
// succeeded, 2 when it cannot be started, 1 when it failed.
long RunTool(const char* tool, const std::string& arg)
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return 1;
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // argv takes pointers to writable characters, so both strings are copied; the copies live
    // until the spawn call has returned.
    std::string name = tool;
    std::string argument = arg;
    char* argv[] = {name.data(), argument.data(), nullptr};
    pid_t pid = -1;
    // posix_spawnp returns the error number itself instead of setting errno, hence the test of rc.
    const int rc = posix_spawnp(&pid, tool, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return 2;
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would be left unreaped and its
    // result lost.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return 1;
    // A tool ended by a signal has no exit status and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

// Covers element text and attribute values in double quotes; an apostrophe is left as it is, so
// the result does not fit an attribute in single quotes.
std::string XmlEscape(std::string_view s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Carriage returns count as blanks, so that lines of a CR LF file compare equal to the same lines
// of an LF file.
std::string Trim(std::string_view s)
{
    const std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    const std::size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// The lines of a text file; a missing file has none. False for anything else that is not a
// readable regular file (a folder, a pipe, a file that cannot be read), which is then left alone.
bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    std::error_code ec;
    // status follows symbolic links, so a link to a regular file is accepted. The not-found type
    // is tested before ec because the library may set an error code for a missing file as well.
    const auto st = std::filesystem::status(path, ec);
    if (st.type() == std::filesystem::file_type::not_found)
        return true;
    if (ec || st.type() != std::filesystem::file_type::regular)
        return false;
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    // Reaching the end of the file is normal, but a read error halfway must be reported: callers
    // write the list back, and a partial one would cut off the rest of the user's file.
    return !in.bad();
}

// Every line gets a line feed, so a file whose last line had none gains one. Carriage returns are
// still in the strings and survive the round trip.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return ReplaceFileContents(path, text.data(), text.size());
}

// The lines of `group` in an ini-style list: [first, end).
std::pair<std::size_t, std::size_t> GroupLines(const std::vector<std::string>& lines,
                                               std::string_view group)
{
    // lines.size() doubles as "header not seen yet". With the lines [A], x=1, [B], asking for A
    // gives {1, 2}: the header is left out and the next header ends the range. An absent group and
    // a header on the last line both give {size, size}.
    std::size_t first = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string t = Trim(lines[i]);
        if (first == lines.size()) {
            if (t == "[" + std::string(group) + "]")
                first = i + 1;
        } else if (!t.empty() && t.front() == '[') {
            return {first, i};
        }
    }
    return {first, lines.size()};
}

// Splits at the first equals sign, so the value may contain more of them. `value` is left
// unchanged when the line does not match.
bool IsKeyLine(const std::string& line, std::string_view key, std::string& value)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || Trim(std::string_view(line).substr(0, eq)) != key)
        return false;
    value = Trim(std::string_view(line).substr(eq + 1));
    return true;
}

// Makes `app` the default for `mime` in a mimeapps.list, keeping every other line.
bool SetDefaultApp(const std::string& path, std::string_view mime, std::string_view app)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return false;
    const std::string entry = std::string(mime) + "=" + std::string(app) + ";";
    auto [first, end] = GroupLines(lines, "Default Applications");
    // GroupLines gives the same pair for an absent group and for a header on the last line. The
    // search for the header tells them apart; otherwise the second case would get a duplicate
    // header.
    if (first == lines.size() && end == lines.size() &&
        std::none_of(lines.begin(), lines.end(),
                     [](const std::string& l) { return Trim(l) == "[Default Applications]"; })) {
        lines.push_back("[Default Applications]");
        lines.push_back(entry);
        return WriteLines(path, lines);
    }
    std::string value;
    for (std::size_t i = first; i < end; ++i) {
        if (IsKeyLine(lines[i], mime, value)) {
            // Replaces the whole program list for this type, not just its first program.
            lines[i] = entry;
            return WriteLines(path, lines);
        }
    }
    // Goes right below the header, which also works when the group is empty and `first` is the end
    // of the list.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first), entry);
    return WriteLines(path, lines);
}

// Takes `app` out of the entries for `mime` (defaults and added associations); an entry
// left without programs goes. A missing file is nothing to remove.
bool RemoveApp(const std::string& path, std::string_view mime, std::string_view app)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return false;
    bool changed = false;
    for (const char* group : {"Default Applications", "Added Associations"}) {
        // Computed anew for each group, since lines erased in one group shift the positions of the
        // other.
        auto [first, end] = GroupLines(lines, group);
        for (std::size_t i = first; i < end; ++i) {
            std::string value;
            if (!IsKeyLine(lines[i], mime, value))
                continue;
            std::string kept;
            // Splits the list at semicolons and ignores empty parts: taking x.desktop out of
            // "a.desktop;x.desktop;" leaves "a.desktop;".
            std::stringstream list(value);
            std::string one;
            bool dropped = false;
            while (std::getline(list, one, ';')) {
                one = Trim(one);
                if (one.empty())
                    continue;
                if (one == app) {
                    dropped = true;
                    continue;
                }
                kept += one + ";";
            }
            // Lines that do not name the program keep their exact text and spacing.
            if (!dropped)
                continue;
            changed = true;
            if (kept.empty()) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                // The next line has moved into this slot, so the index steps back before the loop
                // advances it. It cannot wrap below zero, because the group's header stands before
                // every line of the range.
                --i;
                --end;
            } else {
                lines[i] = std::string(mime) + "=" + kept;
            }
        }
    }
    // The file is written only after a real change, so a missing one is not created here.
    return !changed || WriteLines(path, lines);
}

// The first of the results that is not 0, else 0.
long FirstError(std::span<const long> results)
{
    const auto it = std::find_if(results.begin(), results.end(), [](long r) { return r != 0; });
    return it == results.end() ? 0 : *it;
}

// Writes one file of a desktop database, then has `tool` update the database in `db`.
long PlaceAndUpdate(const std::string& file, const std::string& text, const char* tool,
                    const std::string& db)
{
    // 5 stands for a file that could not be written, and the tool is then not run. Otherwise the
    // result is RunTool's own, so a tool that cannot be started makes the calling step fail with
    // 2.
    if (!ReplaceFileContents(file, text.data(), text.size()))
        return 5;
    return RunTool(tool, db);
}

// Removes one file of a desktop database when it is there, then updates the database.
long DropAndUpdate(const std::string& file, const char* tool, const std::string& db)
{
    std::error_code ec;
    // With nothing to remove the database needs no update, so the tool is not started and its
    // absence does not matter.
    if (!std::filesystem::exists(file, ec))
        return 0;
    const long removed = std::filesystem::remove(file, ec) ? 0 : 5;
    // The tool runs even when the removal failed; FirstError then reports the 5 of the removal
    // ahead of the tool's code.
    const long results[] = {removed, RunTool(tool, db)};
    return FirstError(results);
}

// ".x1" passes, while "." and ".tar.gz" do not. The extension goes into the XML glob pattern
// unescaped, so markup and wildcard characters must be kept out here.
bool IsExtension(std::string_view ext)
{
    return ext.size() >= 2 && ext[0] == '.' && std::all_of(ext.begin() + 1, ext.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0;
           });
}

// "Veltrin.File" → "veltrin-file": the name of the package and of the program's entry.
std::string SlugOfProgId(std::string_view progId)
{
    if (progId.empty())
        return {};
    std::string slug;
    for (char c : progId) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u))
            slug += static_cast<char>(std::tolower(u));
        else if (c == '.' || c == '-')
            slug += '-';
        else
            return {};
    }
    return slug;
}

}  // namespace

bool IsSystem64()
{
    // A 64-bit process proves a 64-bit system at compile time. A 32-bit build has to ask the
    // kernel, and a failed query counts as 32-bit.
    if constexpr (sizeof(void*) >= 8)
        return true;
    utsname u{};
    if (::uname(&u) != 0)
        return false;
    const std::string_view m = u.machine;
    for (std::string_view k : {"x86_64", "amd64", "aarch64", "arm64", "ppc64", "ppc64le", "s390x",
                               "riscv64", "mips64", "sparc64", "loongarch64"})
        if (m == k)
            return true;
    return false;
}

std::string GetModuleFolder()
{
    std::string buf(PATH_MAX + 1, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    // readlink neither ends the text with a zero nor reports truncation. A completely filled
    // buffer may therefore be a cut path and is refused.
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size())
        return {};
    buf.resize(static_cast<std::size_t>(n));
    const std::size_t slash = buf.rfind('/');
    if (slash == std::string::npos)
        return {};
    return buf.substr(0, slash);
}

// The sources are tried in order: the environment, the user-dirs file, then Desktop in the home
// folder. The folder need not exist; CreateDesktopShortcut creates it when needed.
std::string DesktopFolder()
{
    if (const char* d = std::getenv("XDG_DESKTOP_DIR"); d && *d == '/')
        return d;
    const std::string home = HomeFolder();
    if (home.empty())
        return {};
    if (std::string d = DesktopFromUserDirs(home); !d.empty())
        return d;
    return home + "/Desktop";
}

// Builds the value of an Exec key, already escaped for the key file, or an empty string for a path
// that cannot be expressed; callers use the empty result as their test for an unusable path. Plain
// paths stay bare: /opt/cad/app with %f gives "/opt/cad/app %f". Anything else is wrapped in a
// shell call.
std::string DesktopExecLine(std::string_view program, std::string_view fieldCode)
{
    // Quotes, backquotes and backslashes are refused because the shell form below relies on their
    // absence: an apostrophe would end a single-quoted run, and xdg-open loses backslashes.
    if (program.empty() || HasControlChars(program) || !IsValidUtf8(program) ||
        program.find_first_of("\"'`\\") != std::string_view::npos)
        return {};
    const std::string args = fieldCode.empty() ? std::string() : " " + std::string(fieldCode);
    if (std::all_of(program.begin(), program.end(), IsPlainExecChar))
        return std::string(program) + args;

    // xdg-open's generic path splits the line at blanks, keeps quotes, drops backslashes and
    // looks the program up with `which`: a path with a blank is only started by a shell. The
    // one argument of `sh -c` holds two scripts. Desktop-entry readers give the shell the
    // argument unquoted and with "%%" read as "%"; xdg-open gives it with its quotes and
    // "%%" as it is. ${IFS%%*} (IFS starts as blank, tab, line feed) is then the whole IFS
    // for the first and empty for the second, so each shell runs its own exec and passes
    // over the other's, as arguments of ':' or as a comment.
    std::string forXdg;  // no blank, no backslash, and quotes only around expansions
    std::string run;
    bool percent = false;
    // Closes the literal text collected so far and puts it in single quotes; an empty run adds
    // nothing. For "/a b" the loop yields '/a', the IFS expansion, then 'b', which the shell joins
    // into one word.
    auto flush = [&] {
        if (!run.empty())
            forXdg += "'" + run + "'";
        run.clear();
    };
    for (char c : program) {
        if (c == ' ') {
            flush();
            forXdg += "\"${IFS%%??}\"";  // the blank that IFS starts with
        } else if (c == '%') {
            flush();
            // Cutting one character off the two in q leaves a single percent sign, without writing
            // one that readers would take for a field code.
            forXdg += "${q%%?}";  // q holds "%%"
            percent = true;
        } else if (c == '$') {
            flush();
            forXdg += "'$'";  // on its own: never the start of an expansion for the readers
        } else {
            run += c;
        }
    }
    flush();
    // The unquoted ${IFS} is split into word separators, so it does the work of the blanks that
    // may not appear here. "$@" passes on the file arguments.
    forXdg = std::string(percent ? "q=%%;" : "") + "exec${IFS}" + forXdg + "${IFS}\"$@\"";
    // Inside double quotes the dollar still needs a backslash; the doubled percent sign is halved
    // by the desktop-entry readers before the shell sees it.
    std::string forReaders = "exec \"";
    for (char c : program) {
        if (c == '$')
            forReaders += "\\$";
        else if (c == '%')
            forReaders += "%%";
        else
            forReaders += c;
    }
    forReaders += "\" \"$@\"";
    // The quote after the first expansion switches roles. Under xdg-open it closes the argument's
    // own opening quote, leaving a bare ':' before the first exec, and the # hides the rest. For
    // the other readers it opens a string, so what was quoted in forXdg becomes bare expansions
    // and the reverse, all arguments of ':' up to the quote after #. The trailing sh fills $0, so
    // the field code lands in "$@".
    return "sh -c " + QuotedScriptArg(":${IFS%%*}\";" + forXdg + ";#\";" + forReaders) + " sh" + args;
}

// Goes through the page line by line and returns the first version found. All parts of a version
// line must fall within one piece to be recognised.
std::optional<std::string> LatestVersionFromPage(std::string_view page)
{
    while (!page.empty()) {
        const std::size_t nl = page.find('\n');
        std::string_view line = page.substr(0, nl);
        // The last line has no line feed, and npos + 1 would wrap to 0 and never consume it, hence
        // the separate case.
        page.remove_prefix(nl == std::string_view::npos ? page.size() : nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Long lines come in pieces, never cut inside a character.
        while (!line.empty()) {
            std::size_t cut = std::min(line.size(), kPieceBytes);
            // Bytes of the form 10xxxxxx continue a UTF-8 character. If a three-byte character
            // starts at offset 1023, line[1024] is such a byte, so the cut moves back to 1023 and
            // the character opens the next piece.
            while (cut < line.size() && cut > 0 &&
                   (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                --cut;
            // A stretch made up of continuation bytes alone would move the cut to 0 and the loop
            // would not advance, so the full piece is taken instead.
            if (cut == 0)
                cut = std::min(line.size(), kPieceBytes);
            if (auto v = VersionOfPiece(line.substr(0, cut)))
                return v;
            line.remove_prefix(cut);
        }
    }
    return std::nullopt;
}

// Translates store results to Win32 error numbers, the scale of the association methods. Those
// also pass on RunTool's codes, so a 2 from them can mean a missing key or a tool that could not
// be started.
long RegResult(RegStatus status)
{
    switch (status) {
    case RegStatus::Success: return 0;
    case RegStatus::Missing: return 2;     // file not found
    case RegStatus::MoreData: return 234;  // more data
    case RegStatus::Failed: break;
    }
    return 5;  // access denied
}

// Does not set the desktop, data or config folder; while these are empty, the methods look them up
// in the environment at each use.
COsgrinSettings COsgrinSettings::FromEnvironment()
{
    COsgrinSettings s;
    s.folder = GetModuleFolder();
    s.system64 = IsSystem64();
    s.siteHost = MakerSiteHost();
    return s;
}

COsgrin::COsgrin(CRegistry& store, CPrompts& prompts, CHttpGet& http, COsgrinSettings settings)
    : m_Store(store), m_Prompts(prompts), m_Http(http), m_Settings(std::move(settings))
{
}

std::string COsgrin::ProgramPath() const { return m_Settings.folder + "/" + kProgramFile; }

std::string COsgrin::UsageText() const
{
    std::string t;
    t += "Veltrin插件安装使用须知\r\n";
    t += "    "
         "安装方法1：在CAD命令行输入“ap”加载应用程序，出现“加载/"
         "卸载应用程序”界面，选择相应的ARX文件加载，具体对应的文件详见使用说明；\r\n";
    t += "    安装方法2：直接拖动相应的arx文件到CAD界面，就可完成加载；\r\n";
    t += "    "
         "安装方法3：采用本安装程序，选择相应的CAD版本，点击\"安装\"，以后每次启动CAD会自动加载软件；想"
         "要卸载本软件，选择相应的CAD版本，点击\"卸载\"；\r\n";
    t += "    软件加载成功后，在菜单栏最后一项会出现菜单\"Ruvelo软件\"，即可开始使用本软件；\r\n";
    t += "    "
         "CAD在2015版以后，每次加载外部ARX文件都会跳出一个安全警告，因此建议采用方法1与2加载使用本软件；"
         "\r\n";
    t += "    "
         "在CAD2009以后的版本，由于采用Ribbon界面，因此不会出现“Ruvelo软件”菜单，可直接输入命令“vtn”，或"
         "把AutoCAD界面调回到“经典界面”，就会出现相应的菜单；\r\n";
    t += "    软件最新版本请到" + MakerSiteUrl(m_Settings.siteHost, "/") + "下载。\r\n";
    return t;
}

// Lists the table rows whose product key opens for the current user; any other status, a failure
// included, leaves the row out.
std::vector<std::string> COsgrin::VersionEntries() const
{
    std::vector<std::string> entries;
    for (const CAcadVersionRow& row : AcadVersionTable())
        if (m_Store.OpenKey(HKEY_CURRENT_USER, row.productKey) == RegStatus::Success)
            entries.emplace_back(row.Text(m_Settings.system64));
    std::sort(entries.begin(), entries.end());  // the list is sorted
    // Added after the sort and only to an empty list, so the caller gets at least one entry to
    // show.
    if (entries.empty())
        entries.emplace_back(kNoAcadEntry);
    return entries;
}

// Compares against the same Text that VersionEntries lists, so both must run with the same
// system64 setting for a choice to be found.
const CAcadVersionRow* COsgrin::FindRow(std::string_view text) const
{
    for (const CAcadVersionRow& row : AcadVersionTable())
        if (row.Text(m_Settings.system64) == text)
            return &row;
    return nullptr;
}

// Writes the key from which CAD loads the plug-in. A refused version and an unknown text each end
// with their own message before anything is written.
void COsgrin::InstallPlugin(std::string_view text)
{
    const CAcadVersionRow* row = FindRow(text);
    if (row && row->Refused()) {
        m_Prompts.MessageBox("不建议安装在2015以上的版本", kInstallCaption, MB_OK | MB_ICONERROR);
        return;
    }
    if (!row) {
        m_Prompts.MessageBox("你的电脑未安装有AutoCAD", kInstallCaption, MB_OK | MB_ICONERROR);
        return;
    }
    const std::string plugin = m_Settings.folder + "/" + std::string(row->File(m_Settings.system64));
    // Stays false when the key cannot be created, so that case and a failed LOADER value share one
    // failure message. LOADER alone decides success.
    bool written = false;
    CRegKey key(m_Store);
    if (key.Create(HKEY_CURRENT_USER, row->AppKey()) == RegStatus::Success) {
        key.SetDword("LOADCTRLS", 2);  // its failure is not reported
        written = key.SetString("LOADER", plugin) == RegStatus::Success;
        key.Close();
    }
    if (written)
        m_Prompts.MessageBox("安装成功", kInstallCaption, MB_OK | MB_ICONWARNING);
    else
        m_Prompts.MessageBox("安装失败", kInstallCaption, MB_OK | MB_ICONERROR);
}

// Removes the key that InstallPlugin writes and leaves the plug-in file in place. Any status other
// than Success, a missing key included, is shown as a failure.
void COsgrin::OnUninstall(std::string_view text)
{
    const CAcadVersionRow* row = FindRow(text);
    if (row && row->Refused()) {
        m_Prompts.MessageBox("不会安装在2015以上的版本", kInstallCaption, MB_OK | MB_ICONERROR);
        return;
    }
    if (!row) {
        m_Prompts.MessageBox("请选择正确CAD版本", kInstallCaption, MB_OK | MB_ICONERROR);
        return;
    }
    if (m_Store.DeleteKey(HKEY_CURRENT_USER, row->AppKey()) == RegStatus::Success)
        m_Prompts.MessageBox("卸载成功", kInstallCaption, MB_OK | MB_ICONWARNING);
    else
        m_Prompts.MessageBox("卸载失败", kInstallCaption, MB_OK | MB_ICONERROR);
}

// Writes <name>.desktop into the desktop folder and returns false before touching anything if a
// text cannot be stored in such an entry. The name becomes a file name, so a slash in it is
// refused.
bool COsgrin::CreateDesktopShortcut(std::string_view name, std::string_view target)
{
    const std::string desktop = m_Settings.desktopDir.empty() ? DesktopFolder() : m_Settings.desktopDir;
    if (desktop.empty() || name.empty() || name.find('/') != std::string_view::npos)
        return false;
    const std::string& folder = m_Settings.folder;
    // The desktop folder is not tested for UTF-8, because it serves as a path and is not written
    // into the entry.
    if (HasControlChars(name) || HasControlChars(target) || HasControlChars(folder) ||
        HasControlChars(desktop) || !IsValidUtf8(name) || !IsValidUtf8(target) || !IsValidUtf8(folder))
        return false;  // a desktop entry is UTF-8 text of single lines
    std::error_code ec;
    std::filesystem::create_directories(desktop, ec);
    // The error of create_directories is not examined; what counts is whether a folder is there
    // now.
    if (!std::filesystem::is_directory(desktop, ec))
        return false;

    std::string entry = "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += "Name=" + EscapeDesktopString(name) + "\n";
    // GLib looks for the program before it reads "%%" as "%": a path with '%' is started
    // by the shell, which gets it as $0.
    std::string exec = QuoteExecArg(target);
    // Once the readers have undone both escaping levels, the shell gets the script exec "$0". The
    // path travels as a separate argument, so the shell does not parse its characters as script
    // text.
    if (target.find('%') != std::string_view::npos)
        exec = "sh -c \"exec \\\"\\$0\\\"\" " + exec;
    entry += "Exec=" + EscapeDesktopString(exec) + "\n";
    entry += "Path=" + EscapeDesktopString(folder) + "\n";
    entry += "Terminal=false\n";
    // Launchers must be executable.
    return ReplaceFileContents(desktop + "/" + std::string(name) + ".desktop", entry.data(),
                               entry.size(), 0755);
}

void COsgrin::OnCreateShortcut()
{
    const bool ok = CreateDesktopShortcut(kShortcutName, ProgramPath());
    m_Prompts.MessageBox(ok ? "成功设置快捷方式" : "设置快捷方式失败", kAppName, MB_OK);
}

// Creates the registry keys first and the desktop files last. Each step runs only while r is 0, so
// the first error is returned and keys created before it stay in place.
long COsgrin::RegisterFileAssociation(std::string_view ext, std::string_view programPath,
                                      std::string_view progId, std::string_view icon,
                                      std::string_view description)
{
    // A quote inside the path would end the quoted program early; the desktop's entry
    // must be able to start it.
    if (programPath.find('"') != std::string_view::npos || DesktopExecLine(programPath, "%f").empty())
        return 87;  // invalid parameter
    const std::string prog(progId);
    const std::string command = "\"" + std::string(programPath) + "\" \"%1\"";
    // Creates a key and sets its default value, the one with the empty name. The key is closed on
    // both the good and the failed path.
    auto keyWithDefault = [this](const std::string& path, std::string_view value) -> long {
        CRegKey key(m_Store);
        long r = RegResult(key.Create(HKEY_CLASSES_ROOT, path));
        if (r == 0)
            r = RegResult(key.SetString("", value));
        key.Close();
        return r;
    };
    long r = keyWithDefault(std::string(ext), progId);
    if (r == 0)
        r = keyWithDefault(prog, description);
    if (r == 0)
        r = keyWithDefault(prog + "\\DefaultIcon", icon);
    if (r == 0)
        r = RegResult(m_Store.CreateKey(HKEY_CLASSES_ROOT, prog + "\\shell"));
    if (r == 0)
        r = keyWithDefault(prog + "\\shell\\open\\command", command);
    if (r == 0)
        r = SetDesktopAssociation(ext, programPath, progId, description);
    return r;
}

// Both halves run whatever the first returns, so a registry failure does not leave the desktop
// files behind; its code takes precedence in the result.
long COsgrin::RemoveFileAssociation(std::string_view ext, std::string_view progId)
{
    const long r = RemoveRegistryAssociation(ext, progId);
    const long d = RemoveDesktopAssociation(progId);
    return r != 0 ? r : d;
}

// Absent keys count as already removed, which lets OnSetAssociation call this before a first
// registration. If the extension key cannot be deleted, the program id's keys are left untouched.
long COsgrin::RemoveRegistryAssociation(std::string_view ext, std::string_view progId)
{
    // A key that cannot be looked at is a failure, not an absent key.
    RegStatus st = m_Store.OpenKey(HKEY_CLASSES_ROOT, ext);
    if (st == RegStatus::Failed)
        return RegResult(st);
    if (st == RegStatus::Success) {
        const long r = RegResult(m_Store.DeleteKey(HKEY_CLASSES_ROOT, ext));
        if (r != 0)
            return r;
    }
    const std::string prog(progId);
    st = m_Store.OpenKey(HKEY_CLASSES_ROOT, prog);
    if (st == RegStatus::Failed)
        return RegResult(st);
    if (st != RegStatus::Success)
        return 0;
    // Children go before their parents, so that no subkey is left under prog when it is deleted.
    // Their results are ignored, since some may not exist; the last deletion decides.
    for (const char* sub : {"\\shell\\open\\command", "\\shell\\open", "\\shell", "\\DefaultIcon"})
        m_Store.DeleteKey(HKEY_CLASSES_ROOT, prog + sub);
    return RegResult(m_Store.DeleteKey(HKEY_CLASSES_ROOT, prog));
}

void COsgrin::OnSetAssociation()
{
    const std::string program = ProgramPath();
    // Tested ahead of the removal below, so an unusable folder leaves an existing association as
    // it was.
    if (DesktopExecLine(program, "%f").empty()) {
        m_Prompts.MessageBox(kUnusableFolder, kAssocCaption, MB_OK | MB_ICONERROR);
        return;
    }
    // Clears entries of an earlier setup. The result is dropped, because the registration that
    // follows decides which message appears.
    RemoveFileAssociation(kProjectExt, kProgId);
    const long r =
        RegisterFileAssociation(kProjectExt, program, kProgId, program + ",1", kProgDescription);
    m_Prompts.MessageBox(r == 0 ? "成功设置文件关联" : "设置文件关联失败", kAssocCaption,
                         MB_OK | MB_ICONERROR);
}

void COsgrin::OnRemoveAssociation()
{
    const long r = RemoveFileAssociation(kProjectExt, kProgId);
    m_Prompts.MessageBox(r == 0 ? "成功取消文件关联" : "取消文件关联失败", kAssocCaption,
                         MB_OK | MB_ICONERROR);
}

// The callback owns `show` and does not capture the object, so it needs neither the caller's
// function nor this instance when the answer comes. A page without a version line produces no call
// to `show`.
void COsgrin::OnCheckLatestVersion(std::function<void(const std::string&)> show)
{
    m_Http.Get(MakerSiteUrl(m_Settings.siteHost, "/morvast"),
               [show = std::move(show)](const CHttpResponse& r) {
                   if (!show)
                       return;
                   if (!r.ok) {
                       show("未联网成功");
                       return;
                   }
                   if (std::optional<std::string> v = LatestVersionFromPage(r.body))
                       show("最新版本：" + *v);
               });
}

// "Veltrin.File" gives application/x-veltrin-file. An id that SlugOfProgId rejects gives an empty
// string, not a bare prefix.
std::string MimeTypeOfProgId(std::string_view progId)
{
    const std::string slug = SlugOfProgId(progId);
    return slug.empty() ? std::string() : "application/x-" + slug;
}

// A folder from the settings wins over the environment. The result is empty when neither
// XDG_DATA_HOME nor a home folder is known, and the desktop association methods then return 87.
std::string COsgrin::DataHome() const
{
    return m_Settings.dataHome.empty() ? XdgFolder("XDG_DATA_HOME", "/.local/share")
                                       : m_Settings.dataHome;
}

std::string COsgrin::ConfigHome() const
{
    return m_Settings.configHome.empty() ? XdgFolder("XDG_CONFIG_HOME", "/.config")
                                         : m_Settings.configHome;
}

// Works in dependency order: the MIME type, the desktop entry that names this type, then the
// default that names the entry. A failed step returns at once and leaves the files of earlier
// steps in place.
long COsgrin::SetDesktopAssociation(std::string_view ext, std::string_view programPath,
                                    std::string_view progId, std::string_view description)
{
    const std::string slug = SlugOfProgId(progId);
    const std::string data = DataHome(), config = ConfigHome();
    // All of this is tested before the first folder is created. Control characters matter because
    // both texts end up on single lines of the desktop entry.
    if (slug.empty() || !IsExtension(ext) || HasControlChars(programPath) ||
        HasControlChars(description) || data.empty() || config.empty())
        return 87;  // invalid parameter
    const std::string mime = MimeTypeOfProgId(progId);
    std::error_code ec;
    const std::string packages = data + "/mime/packages";
    const std::string apps = data + "/applications";
    // Errors are not examined here; if a folder is still unusable, the writes below report it.
    std::filesystem::create_directories(packages, ec);
    std::filesystem::create_directories(apps, ec);
    std::filesystem::create_directories(config, ec);

    // The file starts with the SQLite header: the glob outweighs that magic, and the type is
    // a kind of SQLite database for programs that only know that one.
    std::string package = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    package += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    package += "  <mime-type type=\"" + mime + "\">\n";
    package += "    <comment>" + XmlEscape(description) + "</comment>\n";
    package += "    <sub-class-of type=\"application/vnd.sqlite3\"/>\n";
    package += "    <glob pattern=\"*" + std::string(ext) + "\" weight=\"80\"/>\n";
    package += "  </mime-type>\n</mime-info>\n";
    // The XML file goes into mime/packages, but the tool expects the mime folder above it.
    if (const long r = PlaceAndUpdate(packages + "/" + slug + ".xml", package, "update-mime-database",
                                      data + "/mime");
        r != 0)
        return r;

    std::string entry = "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += "Name=" + EscapeDesktopString(BaseName(std::string(programPath))) + "\n";
    entry += "Comment=" + EscapeDesktopString(description) + "\n";
    // Already escaped for the key file by DesktopExecLine; passing it through EscapeDesktopString
    // as well would double its backslashes again.
    const std::string exec = DesktopExecLine(programPath, "%f");
    if (exec.empty())
        return 87;
    entry += "Exec=" + exec + "\n";
    entry += "MimeType=" + mime + ";\n";
    entry += "Terminal=false\n";
    if (const long r =
            PlaceAndUpdate(apps + "/" + slug + ".desktop", entry, "update-desktop-database", apps);
        r != 0)
        return r;
    // Comes last, so the entry it refers to by file name is in place before it becomes the
    // default.
    return SetDefaultApp(config + "/mimeapps.list", mime, slug + ".desktop") ? 0 : 5;
}

// Undoes the three steps of SetDesktopAssociation. Files that are not there count as removed, so a
// repeated call succeeds.
long COsgrin::RemoveDesktopAssociation(std::string_view progId)
{
    const std::string slug = SlugOfProgId(progId);
    const std::string data = DataHome(), config = ConfigHome();
    if (slug.empty() || data.empty() || config.empty())
        return 87;
    const std::string mime = MimeTypeOfProgId(progId);
    const std::string apps = data + "/applications";
    // A braced list evaluates its elements from left to right, and all of them run, so one failure
    // does not keep the other parts from being removed. FirstError then returns the earliest code.
    const long results[] = {
        DropAndUpdate(data + "/mime/packages/" + slug + ".xml", "update-mime-database", data + "/mime"),
        DropAndUpdate(apps + "/" + slug + ".desktop", "update-desktop-database", apps),
        RemoveApp(config + "/mimeapps.list", mime, slug + ".desktop") ? 0L : 5L,
    };
    return FirstError(results);
}
