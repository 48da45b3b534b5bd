/*
 * Tests the installer's core against a registry store, prompts and web answers of the test's own,
 * and against the real desktop tools for what those must understand. A test changes the fixture's
 * settings, calls a handler on a fresh COsgrin, then takes the one message shown and looks at the
 * keys or files left behind. The desktop tests go further: they run xdg-mime, xdg-open and gio in
 * a scratch environment and compare what those report or start. Refusals are tested as closely as
 * successes, mostly by checking that nothing was written.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "installer/Osgrin.h"
#include "platform/HttpGet.h"
#include "platform/Prompts.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/tests/CommandOutput.h"

#include "OsgrinFixture.h"

namespace {

namespace fs = std::filesystem;

// The blank in the path is deliberate: the expected open command and Exec line show it kept
// together by quotes.
constexpr const char* kFolder = "/opt/my tools/Veltrin";
constexpr const char* kCaption = "CAD安装设置";

// A missing file reads as an empty text, so a comparison with the expected content fails instead
// of throwing.
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Restores an environment variable at the end of a scope.
class EnvGuard
{
public:
    explicit EnvGuard(const char* name) : m_Name(name)
    {
        // The value is copied, because a later setenv may invalidate the pointer getenv returned.
        if (const char* v = std::getenv(name))
            m_Old = v;
    }
    ~EnvGuard()
    {
        // An empty variable and an unset one are different states, so the latter is restored with
        // unsetenv and not with an empty value.
        if (m_Old)
            setenv(m_Name, m_Old->c_str(), 1);
        else
            unsetenv(m_Name);
    }
    void Set(const std::string& value) { setenv(m_Name, value.c_str(), 1); }
    void Unset() { unsetenv(m_Name); }

private:
    // Kept as a pointer, so the name must outlive the guard; the tests pass string literals.
    const char* m_Name;
    std::optional<std::string> m_Old;
};

class OsgrinTest : public OsgrinFixture
{
protected:
    OsgrinTest() : OsgrinFixture("veltrin_osgrin_", kFolder, true) {}
    // Each call builds a new object from the settings as they are now. A test that changes
    // `settings` must call Core() again, while the store, prompts and web answers are shared
    // between the objects.
    COsgrin Core() { return COsgrin(store, prompts, http, settings); }

    // The REG_SZ value as UTF-8; nullopt when missing, not REG_SZ or not ended by one zero.
    std::optional<std::string> Text(HKEY root, const std::string& key, const std::string& name)
    {
        std::uint8_t buf[2048];
        std::uint32_t type = 0, size = sizeof buf;
        if (store.QueryValue(root, key, name, &type, buf, &size) != RegStatus::Success || type != REG_SZ)
            return std::nullopt;
        // The size is in bytes and counts the terminating zero: "O" is stored in 4 bytes. Less
        // than 2 bytes, an odd count or a last unit other than zero is no proper text.
        if (size < 2 || size % 2 || buf[size - 2] || buf[size - 1])
            return std::nullopt;
        const std::string text = Utf16LeBytesToUtf8(buf, size - 2);
        if (Utf8ToUtf16LeBytes(text).size() != size)
            return std::nullopt;  // exactly one terminating zero
        return text;
    }
    std::optional<std::uint32_t> Dword(HKEY root, const std::string& key, const std::string& name)
    {
        std::uint32_t value = 0, type = 0, size = 4;
        // The size is checked along with the type, so a shorter value cannot pass with the
        // leftover zero bytes of `value`.
        if (store.QueryValue(root, key, name, &type, &value, &size) != RegStatus::Success ||
            type != REG_DWORD || size != 4)
            return std::nullopt;
        return value;
    }
    bool Exists(HKEY root, const std::string& key)
    {
        return store.OpenKey(root, key) == RegStatus::Success;
    }
    // The one message shown since the last call.
    CScriptedPrompts::Shown Shown()
    {
        // Taking the prompts also clears them, so a handler that shows nothing is noticed at the
        // next call and not covered by an older message. EXPECT_EQ does not end the test, hence
        // the empty result instead of back() on an empty list.
        const auto shown = prompts.ShownPrompts();
        prompts.Clear();
        EXPECT_EQ(shown.size(), 1u);
        return shown.empty() ? CScriptedPrompts::Shown{} : shown.back();
    }
};

// Product keys as the version table holds them, relative to HKEY_CURRENT_USER. The two R17.0 keys
// differ just after the colon and still count as two versions with a list text each.
const std::string k2007En = "SOFTWARE\\Autodesk\\AutoCAD\\R17.0\\ACAD-5001:409";
const std::string k2007Cn = "SOFTWARE\\Autodesk\\AutoCAD\\R17.0\\ACAD-5001:804";
const std::string k2012 = "SOFTWARE\\Autodesk\\AutoCAD\\R18.2\\ACAD-A001:804";
const std::string k2014 = "SOFTWARE\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804";
const std::string k2016 = "SOFTWARE\\Autodesk\\AutoCAD\\R20.1\\ACAD-F001:804";

TEST_F(OsgrinTest, VersionListShowsInstalledVersionsSorted)
{
    struct Case {
        std::vector<std::string> installed;
        bool system64;
        std::vector<std::string> entries;
    };
    // The last case creates its keys in another order than the list must show them. The two 2007
    // texts come out as a comparison of UTF-8 bytes puts them: 简 begins with E7, 英 with E8. For
    // the same 2012 key the text changes with system64, while the 2007 and 2016 texts carry no
    // such suffix.
    const std::vector<Case> cases = {
        {{}, true, {" 您未安装AutoCAD软件"}},
        {{"SOFTWARE\\Autodesk\\AutoCAD\\R18.2"},
         true,
         {" 您未安装AutoCAD软件"}},  // only the release key
        {{k2012}, true, {" AutoCAD2012简体中文版(64位)"}},
        {{k2012}, false, {" AutoCAD2012简体中文版(32位)"}},
        {{k2016, k2014, k2007En, k2007Cn},
         true,
         {" AutoCAD2007简体中文版", " AutoCAD2007英改简版", " AutoCAD2014简体中文版(64位)",
          " AutoCAD2016简体中文版"}},
    };
    for (const Case& c : cases) {
        // Clears the keys of the case before, which would otherwise appear in this case's list.
        store.DeleteKey(HKEY_CURRENT_USER, "SOFTWARE");
        for (const std::string& k : c.installed)
            ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, k), RegStatus::Success);
        settings.system64 = c.system64;
        EXPECT_EQ(Core().VersionEntries(), c.entries) << c.entries.front();
    }
}

// Compares addresses, not contents: were two rows to share a list text, FindRow could return just
// one of them and the other would fail here. This holds the texts unique for both word sizes,
// which the handlers need, as the text is their sole key to a row.
TEST_F(OsgrinTest, EveryListTextFindsItsOwnRow)
{
    for (bool system64 : {true, false}) {
        settings.system64 = system64;
        const COsgrin core = Core();
        for (const CAcadVersionRow& row : AcadVersionTable())
            EXPECT_EQ(core.FindRow(row.Text(system64)), &row) << row.Text(system64);
    }
    // Adding or dropping a version has to change this number too.
    EXPECT_EQ(AcadVersionTable().size(), 13u);
}

TEST_F(OsgrinTest, InstallRegistersThePluginOfTheSelectedVersion)
{
    struct Case {
        const char* text;
        bool system64;
        std::string productKey;
        const char* file;
    };
    // The plug-in file depends on the release and, from the 2012 rows on, on the word size: the
    // 2012 key gets vtn1023x64.arx on a 64-bit system and vtn1023x86.arx on a 32-bit one. The 2007
    // row gets the x86 file even with system64 set. No product key is created beforehand, so the
    // installation makes the whole path itself.
    const Case cases[] = {
        {" AutoCAD2007英改简版", true, k2007En, "vtn0823x86.arx"},
        {" AutoCAD2009简体中文版", false, "SOFTWARE\\Autodesk\\AutoCAD\\R17.2\\ACAD-7001:804",
         "vtn0823x86.arx"},
        {" AutoCAD2012简体中文版(64位)", true, k2012, "vtn1023x64.arx"},
        {" AutoCAD2012简体中文版(32位)", false, k2012, "vtn1023x86.arx"},
        {" AutoCAD2013简体中文版(64位)", true, "SOFTWARE\\Autodesk\\AutoCAD\\R19.0\\ACAD-B001:804",
         "vtn1423x64.arx"},
        {" AutoCAD2014简体中文版(32位)", false, k2014, "vtn1423x86.arx"},
    };
    for (const Case& c : cases) {
        settings.system64 = c.system64;
        Core().InstallPlugin(c.text);
        const auto shown = Shown();
        EXPECT_EQ(shown.text, "安装成功") << c.text;
        EXPECT_EQ(shown.caption, kCaption);
        EXPECT_EQ(shown.type, MB_OK | MB_ICONWARNING);
        const std::string app = c.productKey + "\\Applications\\Veltrin";
        EXPECT_EQ(Text(HKEY_CURRENT_USER, app, "LOADER"), std::string(kFolder) + "/" + c.file) << c.text;
        EXPECT_EQ(Dword(HKEY_CURRENT_USER, app, "LOADCTRLS"), 2u) << c.text;
    }
    // Installing again over an existing registration rewrites it.
    settings.system64 = true;
    // One byte is no UTF-16 text, so Text() would return nullopt if this value survived the second
    // installation.
    store.SetValue(HKEY_CURRENT_USER, k2012 + "\\Applications\\Veltrin", "LOADER", REG_SZ, "x", 1);
    Core().InstallPlugin(" AutoCAD2012简体中文版(64位)");
    EXPECT_EQ(Shown().text, "安装成功");
    EXPECT_EQ(Text(HKEY_CURRENT_USER, k2012 + "\\Applications\\Veltrin", "LOADER"),
              std::string(kFolder) + "/vtn1023x64.arx");
}

// Two kinds of input end without a write: versions that have a row but are refused, and texts that
// match no row. Both handlers answer each kind with its own message, so a change to one must keep
// the pair of texts in step.
TEST_F(OsgrinTest, RefusedAndUnknownVersionsWriteNothing)
{
    struct Case {
        std::string text;
        bool system64;
        const char* install;
        const char* uninstall;
    };
    const Case cases[] = {
        {" AutoCAD2015简体中文版", true, "不建议安装在2015以上的版本", "不会安装在2015以上的版本"},
        {" AutoCAD2016简体中文版", false, "不建议安装在2015以上的版本", "不会安装在2015以上的版本"},
        {" 您未安装AutoCAD软件", true, "你的电脑未安装有AutoCAD", "请选择正确CAD版本"},
        {"", true, "你的电脑未安装有AutoCAD", "请选择正确CAD版本"},
        {"AutoCAD2012简体中文版(64位)", true, "你的电脑未安装有AutoCAD",
         "请选择正确CAD版本"},  // no leading blank
        {" AutoCAD2012简体中文版(64位)", false, "你的电脑未安装有AutoCAD",
         "请选择正确CAD版本"},  // the other variant
    };
    // Gives the refused uninstall something it could delete; without this key the last check of
    // the test would prove nothing.
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, k2016 + "\\Applications\\Veltrin"), RegStatus::Success);
    for (const Case& c : cases) {
        settings.system64 = c.system64;
        Core().InstallPlugin(c.text);
        auto shown = Shown();
        EXPECT_EQ(shown.text, c.install) << c.text;
        EXPECT_EQ(shown.caption, kCaption);
        EXPECT_EQ(shown.type, MB_OK | MB_ICONERROR);
        Core().OnUninstall(c.text);
        shown = Shown();
        EXPECT_EQ(shown.text, c.uninstall) << c.text;
        EXPECT_EQ(shown.caption, kCaption);
        EXPECT_EQ(shown.type, MB_OK | MB_ICONERROR);
    }
    // Looks for traces of the cases above: a release key of a refused version, or the 2012 key
    // reached through a text that differs by its blank or its word size.
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "SOFTWARE\\Autodesk\\AutoCAD\\R20.0"));
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, k2012));
    EXPECT_TRUE(
        Exists(HKEY_CURRENT_USER, k2016 + "\\Applications\\Veltrin"));  // refused uninstall leaves it
}

TEST_F(OsgrinTest, UninstallRemovesOnlyTheApplicationKeyAndFailsTheSecondTime)
{
    // A value on the product key and a neighbour under Applications stand for what belongs to
    // others. The uninstall must delete the plug-in's own key and go no higher.
    ASSERT_EQ(store.SetValue(HKEY_CURRENT_USER, k2012, "ProductName", REG_SZ, "a\0", 2),
              RegStatus::Success);
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, k2012 + "\\Applications\\Other"), RegStatus::Success);
    Core().InstallPlugin(" AutoCAD2012简体中文版(64位)");
    EXPECT_EQ(Shown().text, "安装成功");

    Core().OnUninstall(" AutoCAD2012简体中文版(64位)");
    auto shown = Shown();
    EXPECT_EQ(shown.text, "卸载成功");
    EXPECT_EQ(shown.type, MB_OK | MB_ICONWARNING);
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, k2012 + "\\Applications\\Veltrin"));
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, k2012 + "\\Applications\\Other"));
    EXPECT_EQ(store.ValueNames(HKEY_CURRENT_USER, k2012), std::vector<std::string>{"ProductName"});

    // A second uninstall is reported as a failure, unlike removing the file association, which
    // counts as done when nothing is there.
    Core().OnUninstall(" AutoCAD2012简体中文版(64位)");
    shown = Shown();
    EXPECT_EQ(shown.text, "卸载失败");
    EXPECT_EQ(shown.type, MB_OK | MB_ICONERROR);
}

TEST_F(OsgrinTest, SetAssociationWritesQuotedOpenCommand)
{
    // A stale association of another program and a leftover verb are replaced.
    ASSERT_EQ(store.SetValue(HKEY_CLASSES_ROOT, ".vlt", "", REG_SZ, "O\0\0\0", 4), RegStatus::Success);
    ASSERT_EQ(store.CreateKey(HKEY_CLASSES_ROOT, "Veltrin.File\\shell\\edit\\command"),
              RegStatus::Success);
    ASSERT_EQ(store.CreateKey(HKEY_CLASSES_ROOT, "Veltrin.FileX\\shell"),
              RegStatus::Success);  // shares the prefix
    // Begins with the extension being set. Matching keys by prefix instead of by whole name would
    // hit this one on removal.
    ASSERT_EQ(store.CreateKey(HKEY_CLASSES_ROOT, ".vltx"), RegStatus::Success);

    Core().OnSetAssociation();
    const auto shown = Shown();
    EXPECT_EQ(shown.text, "成功设置文件关联");
    EXPECT_EQ(shown.caption, "文件关联");
    EXPECT_EQ(shown.type, MB_OK | MB_ICONERROR);

    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, ".vlt", ""), "Veltrin.File");
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, "Veltrin.File", ""), "Veltrin Document File");
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, "Veltrin.File\\DefaultIcon", ""),
              "/opt/my tools/Veltrin/Veltrin23,1");
    // Program and file name are quoted separately, so the blank in "my tools" does not split the
    // command.
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, "Veltrin.File\\shell\\open\\command", ""),
              "\"/opt/my tools/Veltrin/Veltrin23\" \"%1\"");
    // The "edit" verb made above is gone, so the old ProgID tree was removed and not merely
    // written over.
    EXPECT_EQ(store.SubKeys(HKEY_CLASSES_ROOT, "Veltrin.File\\shell"), std::vector<std::string>{"open"});
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, "Veltrin.FileX\\shell"));
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, ".vltx"));

    Core().OnRemoveAssociation();
    EXPECT_EQ(Shown().text, "成功取消文件关联");
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, ".vlt"));
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "Veltrin.File"));
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, "Veltrin.FileX\\shell"));
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, ".vltx"));

    // Removing what is not there succeeds.
    Core().OnRemoveAssociation();
    const auto again = Shown();
    EXPECT_EQ(again.text, "成功取消文件关联");
    EXPECT_EQ(again.type, MB_OK | MB_ICONERROR);
    // The same through the function itself: 0 for an association that is already absent.
    EXPECT_EQ(Core().RemoveFileAssociation(".vlt", "Veltrin.File"), 0);
}

// The desktop's own tools, under a scratch home, answer for the association: xdg-mime names
// the type of a project (which starts with the SQLite header) and its default program, and
// forget both when the association is removed.
class DesktopAssociationTest : public OsgrinTest
{
protected:
    // Output of a command run with the scratch home and folders (no desktop session).
    std::string Run(const std::string& command)
    {
        // Runs the tools without the variables that name a desktop session, and with the scratch
        // folders ahead of the system's. The paths are put in single quotes for the shell, so the
        // test's folder must not contain one.
        const std::string env = "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION "
                                "-u GNOME_DESKTOP_SESSION_ID HOME='" +
                                dir.string() + "' XDG_DATA_HOME='" + settings.dataHome +
                                "' XDG_CONFIG_HOME='" + settings.configHome +
                                "' XDG_DATA_DIRS=/usr/local/share:/usr/share ";
        return CommandOutput(env + command);
    }
    std::string Project()
    {
        const fs::path p = dir / "slope.vlt";
        std::ofstream out(p, std::ios::binary);
        // The literal has 15 letters; the length 16 takes in its terminating zero, which is part
        // of the SQLite magic. The rest of the 100 bytes, the length of an SQLite header, is
        // filler.
        std::string header("SQLite format 3", 16);  // with its zero
        header.resize(100, '\1');
        out << header;
        return "'" + p.string() + "'";
    }
};

TEST_F(DesktopAssociationTest, SetAndRemovedWithTheDesktopTools)
{
    const std::string mime = MimeTypeOfProgId("Veltrin.File");
    ASSERT_EQ(mime, "application/x-veltrin-file");
    const std::string project = Project();
    // The starting point has to hold for the later checks to mean something: before the
    // association the file's content decides its type. Afterwards the "*.vlt" pattern must win
    // over that same content.
    ASSERT_EQ(Run("xdg-mime query filetype " + project), "application/vnd.sqlite3");
    EXPECT_EQ(Run("xdg-mime query default " + mime), "");
    // Another program's default stays as it is.
    fs::create_directories(settings.configHome);
    // The stream is a temporary, closed at the end of the statement, so the list is on disk before
    // the handler reads it.
    std::ofstream(fs::path(settings.configHome) / "mimeapps.list")
        << "[Default Applications]\ntext/plain=other.desktop;\n";

    Core().OnSetAssociation();
    EXPECT_EQ(Shown().text, "成功设置文件关联");
    EXPECT_EQ(Run("xdg-mime query filetype " + project), mime);
    EXPECT_EQ(Run("xdg-mime query default " + mime), "veltrin-file.desktop");
    const fs::path mimeapps = fs::path(settings.configHome) / "mimeapps.list";
    EXPECT_NE(ReadFile(mimeapps).find("text/plain=other.desktop;"), std::string::npos);
    const fs::path entry = fs::path(settings.dataHome) / "applications" / "veltrin-file.desktop";
    // The word is printed just when the validator exits with success.
    EXPECT_EQ(Run("desktop-file-validate '" + entry.string() + "' && echo valid"), "valid");
    const std::string text = ReadFile(entry);
    EXPECT_NE(text.find("MimeType=" + mime + ";\n"), std::string::npos) << text;
    // The store's keys are kept as well.
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, ".vlt", ""), "Veltrin.File");

    // Setting it again replaces, never doubles, the default.
    Core().OnSetAssociation();
    EXPECT_EQ(Shown().text, "成功设置文件关联");
    const std::string list = ReadFile(mimeapps);
    // Searching from the front and from the back finds the same place, so the type is not listed a
    // second time.
    EXPECT_EQ(list.find(mime), list.rfind(mime)) << list;

    Core().OnRemoveAssociation();
    EXPECT_EQ(Shown().text, "成功取消文件关联");
    EXPECT_EQ(Run("xdg-mime query filetype " + project), "application/vnd.sqlite3");
    EXPECT_EQ(Run("xdg-mime query default " + mime), "");
    // Compared as a whole: removal must leave no empty entry or extra line in a list that other
    // programs share.
    EXPECT_EQ(ReadFile(mimeapps), "[Default Applications]\ntext/plain=other.desktop;\n");
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(fs::path(settings.dataHome) / "mime" / "packages" / "veltrin-file.xml"));
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, ".vlt"));
}

TEST_F(DesktopAssociationTest, WithoutTheDatabaseToolsTheAssociationFails)
{
    EnvGuard path("PATH");
    // The folder does not exist, so the database tools cannot be found. The variable is changed in
    // this process because the core starts the tools from here; the guard puts it back however the
    // test ends.
    path.Set((dir / "no-tools").string());
    Core().OnSetAssociation();
    EXPECT_EQ(Shown().text, "设置文件关联失败");
}

// A defaults list that is not a readable file (here a named pipe) is neither waited on nor
// replaced: the association fails and the list stays as it is.
TEST_F(DesktopAssociationTest, ADefaultsListThatCannotBeReadIsLeftAlone)
{
    fs::create_directories(settings.configHome);
    const fs::path mimeapps = fs::path(settings.configHome) / "mimeapps.list";
    // Opening a pipe for reading normally blocks until a writer comes, and none comes here: a
    // plain open would hang the test.
    ASSERT_EQ(::mkfifo(mimeapps.c_str(), 0600), 0);
    Core().OnSetAssociation();
    EXPECT_EQ(Shown().text, "设置文件关联失败");
    // Still a pipe, so no new file was moved over it.
    EXPECT_EQ(fs::status(mimeapps).type(), fs::file_type::fifo);
    Core().OnRemoveAssociation();
    EXPECT_EQ(Shown().text, "取消文件关联失败");
    EXPECT_EQ(fs::status(mimeapps).type(), fs::file_type::fifo);
}

// The program in an install folder of every kind, as the desktop starts it: a project opened
// by xdg-open's generic path (no desktop session) and by gio, and the desktop shortcut
// launched by gio. The program is a script at the same path that records how it was started.
struct FolderCase {
    const char* name;
    std::string folder;    // under the test's folder
    bool associates;       // else the association is refused, changing nothing
    bool launches = true;  // else the shortcut is refused
};

// GoogleTest finds this by argument-dependent lookup, which is why it stands in the namespace of
// FolderCase. It prints the folder in place of the raw bytes of the struct.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.folder; }

class DesktopStartsTheProgram : public OsgrinTest, public ::testing::WithParamInterface<FolderCase>
{
protected:
    // Runs `command` in the test's folder with a scratch environment: no desktop session,
    // but a display, so that xdg-open takes its generic path. True when it succeeded.
    bool Succeeds(const std::string& command)
    {
        // Starts from an empty environment, so nothing of the tester's session takes part. The
        // test's folder is the working folder, where a file made through a relative name would
        // appear.
        const std::string env = "cd '" + dir.string() + "' && env -i PATH=/usr/bin:/bin HOME='" +
                                dir.string() + "' XDG_DATA_HOME='" + settings.dataHome +
                                "' XDG_CONFIG_HOME='" + settings.configHome +
                                "' XDG_DATA_DIRS=/usr/share LANG=C.UTF-8 DISPLAY=:99 ";
        // The command's own output is discarded, which leaves "ok" as the sole possible text.
        return CommandOutput(env + command + " >/dev/null 2>&1 && echo ok") == "ok";
    }
    // What the program recorded: its path and its arguments, a line each; waits for it.
    std::string Recorded()
    {
        // The openers may return before the program has run, so this waits up to 200 * 50 ms = 10
        // s for the record to appear.
        for (int i = 0; i < 200 && !fs::exists(Record()); ++i)
            ::usleep(50 * 1000);
        ::usleep(50 * 1000);
        // The shell creates the file before printf fills it, hence the extra pause before reading.
        // Deleting the record afterwards makes the next call wait for a new start and not read the
        // old one.
        std::string text = ReadFile(Record());
        fs::remove(Record());
        return text;
    }
    fs::path Record() const { return dir / "record"; }
};

TEST_P(DesktopStartsTheProgram, WhateverTheInstallFolderHolds)
{
    const FolderCase& c = GetParam();
    const fs::path folder = dir / c.folder;
    const std::string program = (folder / "Veltrin23").string();
    fs::create_directories(folder);
    {
        // The script prints the path it was started by and then each argument on a line of its
        // own, so a path split at a blank would show as extra lines. The stream must be closed
        // before the start, as Linux does not execute a file that is open for writing.
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << Record().string()
                               << "'\n";
    }
    fs::permissions(program, fs::perms::owner_all);
    // Blanks and Chinese letters in the project's path as well: the opened file has to arrive as
    // one unchanged argument too.
    const fs::path project = dir / "工程 文件" / "slope 1.vlt";
    fs::create_directories(project.parent_path());
    {
        std::ofstream out(project, std::ios::binary);
        std::string header("SQLite format 3", 16);
        header.resize(100, '\1');
        out << header;
    }
    settings.folder = folder.string();
    const fs::path entry = fs::path(settings.dataHome) / "applications" / "veltrin-file.desktop";

    Core().OnSetAssociation();
    const auto shown = Shown();
    if (c.associates) {
        EXPECT_EQ(shown.text, "成功设置文件关联");
        EXPECT_TRUE(Succeeds("desktop-file-validate '" + entry.string() + "'")) << ReadFile(entry);
        EXPECT_TRUE(Succeeds("xdg-open '" + project.string() + "'")) << ReadFile(entry);
        // Two lines, program and project, with nothing expanded or lost. Both openers are tried
        // because they read the Exec line by different code.
        EXPECT_EQ(Recorded(), program + "\n" + project.string() + "\n") << "xdg-open\n"
                                                                        << ReadFile(entry);
        EXPECT_TRUE(Succeeds("gio open '" + project.string() + "'"));
        EXPECT_EQ(Recorded(), program + "\n" + project.string() + "\n") << "gio\n" << ReadFile(entry);
    } else {
        EXPECT_EQ(
            shown.text,
            "设置文件关联失败：程序所在文件夹的路径含有引号、反引号、反斜杠、控制字符或不是UTF-8的字节，"
            "桌面无法用它打开文件。请把程序安装到路径中没有这些字符的文件夹。");
        EXPECT_FALSE(fs::exists(entry));
        // The refusal has to come before the first write: neither the desktop entry nor a registry
        // key is there.
        EXPECT_TRUE(store.SubKeys(HKEY_CLASSES_ROOT, "").empty());
    }
    // One of the folders is named "$(touch pwned)". A shell that expanded the name, not took it
    // literally, would have created this file in the working folder.
    EXPECT_FALSE(fs::exists(dir / "pwned"));

    // The shortcut starts the program in its folder.
    Core().OnCreateShortcut();
    const fs::path link = dir / "desk" / "Ruvelo边坡.desktop";
    // Just the folder that is not UTF-8 stops the shortcut. Those with a quote, backslash or
    // backtick refuse the association and still get a working launcher.
    if (!c.launches) {
        EXPECT_EQ(Shown().text, "设置快捷方式失败");
        EXPECT_FALSE(fs::exists(link));
        return;
    }
    EXPECT_EQ(Shown().text, "成功设置快捷方式");
    EXPECT_TRUE(Succeeds("desktop-file-validate '" + link.string() + "'")) << ReadFile(link);
    EXPECT_TRUE(Succeeds("gio launch '" + link.string() + "'")) << ReadFile(link);
    // One line: the shortcut passes no file to the program.
    EXPECT_EQ(Recorded(), program + "\n") << ReadFile(link);
}

// The first field becomes part of the test's name, for which GoogleTest accepts just letters,
// digits and underscores, so each folder gets a plain word. Percent signs and dollars are covered
// because a desktop entry reads "%f" as a field code and a shell reads "${HOME}" as a variable. In
// the last folder the byte E9 opens a UTF-8 sequence that the following "/" does not continue.
INSTANTIATE_TEST_SUITE_P(
    Folders, DesktopStartsTheProgram,
    ::testing::Values(FolderCase{"Plain", "usr/lib/veltrin", true},
                      FolderCase{"Blank", "opt/my tools/Veltrin", true},
                      FolderCase{"Blanks", "opt/ two  blanks /Veltrin", true},
                      FolderCase{"Percent", "opt/100%/Veltrin", true},
                      FolderCase{"FieldCodes", "opt/%f %u %%/Veltrin", true},
                      FolderCase{"Dollar", "opt/a$b ${HOME}/Veltrin", true},
                      FolderCase{"Substitution", "opt/$(touch pwned)/Veltrin", true},
                      FolderCase{"ShellCharacters", "opt/x;y&z|(w)<v>#~!*?[ab]{c,d}=/Veltrin", true},
                      FolderCase{"Chinese", "opt/边坡 软件/Veltrin", true},
                      FolderCase{"DoubleQuote", "opt/say \"hi\"/Veltrin", false},
                      FolderCase{"SingleQuote", "opt/it's/Veltrin", false},
                      FolderCase{"Backslash", "opt/a\\b/Veltrin", false},
                      FolderCase{"Backtick", "opt/a`id`/Veltrin", false},
                      FolderCase{"NotUtf8", "opt/caf\xe9/Veltrin", false, false}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST_F(OsgrinTest, AProgramPathWithAQuoteIsRefused)
{
    EXPECT_NE(Core().RegisterFileAssociation(".vlt", "/a\"b/Veltrin23", "Veltrin.File",
                                             "/a\"b/Veltrin23,1", "d"),
              0);
    // The path is checked before the store is touched, so there is no half-made association to
    // clean up.
    EXPECT_TRUE(store.SubKeys(HKEY_CLASSES_ROOT, "").empty());
    settings.folder = "/a\"b";
    Core().OnSetAssociation();
    // rfind with position 0 tests for a prefix. The colon belongs to it: this refusal goes on to
    // give its reason, while other failures show the text without a colon.
    EXPECT_EQ(Shown().text.rfind("设置文件关联失败：", 0), 0u);
}

TEST_F(OsgrinTest, AStoreThatCannotBeOpenedGivesFailures)
{
    // The core refers to the fixture's store and holds no copy, so every handler below meets the
    // closed store.
    store.Close();
    COsgrin core = Core();
    core.InstallPlugin(" AutoCAD2012简体中文版(64位)");
    EXPECT_EQ(Shown().text, "安装失败");
    core.OnUninstall(" AutoCAD2012简体中文版(64位)");
    EXPECT_EQ(Shown().text, "卸载失败");
    core.OnSetAssociation();
    EXPECT_EQ(Shown().text, "设置文件关联失败");
    core.OnRemoveAssociation();
    EXPECT_EQ(Shown().text, "取消文件关联失败");  // not mistaken for an absent association
    // The list has no way to report an error and falls back to the entry for no installed version.
    EXPECT_EQ(core.VersionEntries(), std::vector<std::string>{" 您未安装AutoCAD软件"});
}

TEST_F(OsgrinTest, ShortcutIsALauncherOnTheDesktop)
{
    const fs::path link = dir / "desk" / "Ruvelo边坡.desktop";
    fs::create_directories(link.parent_path());
    {
        // Longer than the new content, so writing over it without cutting it off would leave a
        // tail that the comparison below finds.
        std::ofstream(link) << "old launcher, much longer than the new one would ever be "
                               "........................................";
    }
    Core().OnCreateShortcut();
    const auto shown = Shown();
    EXPECT_EQ(shown.text, "成功设置快捷方式");
    EXPECT_EQ(shown.caption, "Osgrin");
    EXPECT_EQ(shown.type, MB_OK);
    // The path contains a blank but none of the harder characters, so a quoted program name is
    // enough for Exec. Path is written unquoted, since an entry takes that value whole.
    EXPECT_EQ(
        ReadFile(link),
        "[Desktop Entry]\nType=Application\nName=Ruvelo边坡\nExec=\"/opt/my tools/Veltrin/Veltrin23\"\n"
        "Path=/opt/my tools/Veltrin\nTerminal=false\n");
    struct stat st {};
    ASSERT_EQ(::stat(link.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_EQ(std::distance(fs::directory_iterator(link.parent_path()), fs::directory_iterator()),
              1);  // no temporary left
}

// Traces one folder, /x$y"z\w%v, through both layers. In Exec the backslash becomes two by the
// quoting rule and four by the string escape, the dollar sign gets one backslash and then two, and
// the percent sign is doubled.
TEST_F(OsgrinTest, ShortcutQuotesTheProgramForTheLauncher)
{
    settings.folder = "/x$y\"z\\w%v";
    ASSERT_TRUE(Core().CreateDesktopShortcut("S", "/x$y\"z\\w%v/Veltrin23"));
    const std::string text = ReadFile(dir / "desk" / "S.desktop");
    // Quoting rule first ($ " \ escaped, % doubled), then the string escape doubles backslashes.
    // GLib looks for the program before it reads "%%": a shell starts it.
    EXPECT_NE(
        text.find(
            "\nExec=sh -c \"exec \\\\\"\\\\$0\\\\\"\" \"/x\\\\$y\\\\\"z\\\\\\\\w%%v/Veltrin23\"\n"),
        std::string::npos)
        << text;
    // Path is a plain string and no command: just the string escape applies, so the backslash is
    // doubled once, while the dollar, quote and percent signs stay as they are.
    EXPECT_NE(text.find("\nPath=/x$y\"z\\\\w%v\n"), std::string::npos) << text;
}

TEST_F(OsgrinTest, ShortcutFailures)
{
    {
        // A regular file where a folder is needed: "file/desk" cannot be created below it.
        std::ofstream(dir / "file") << "x";
    }
    struct Case {
        std::string desktop;
        std::string folder;
        const char* name;
    };
    // The name in the last case contains a slash and would point into a subfolder, so it is
    // refused and not followed.
    const Case cases[] = {
        {(dir / "file" / "desk").string(), kFolder, "Ruvelo边坡"},     // the desktop cannot be made
        {(dir / "desk").string(), "/opt/a\nExec=evil", "Ruvelo边坡"},  // a line break would add keys
        {(dir / "desk").string(), kFolder, "a/b"},
    };
    for (const Case& c : cases) {
        settings.desktopDir = c.desktop;
        settings.folder = c.folder;
        EXPECT_FALSE(Core().CreateDesktopShortcut(c.name, c.folder + "/Veltrin23"))
            << c.desktop << " " << c.name;
    }
    // The first case again through the button handler, which turns the false result into a
    // message. It uses the same MB_OK type as success, so the text alone tells the two apart.
    settings.desktopDir = cases[0].desktop;
    Core().OnCreateShortcut();
    const auto shown = Shown();
    EXPECT_EQ(shown.text, "设置快捷方式失败");
    EXPECT_EQ(shown.type, MB_OK);
    EXPECT_FALSE(fs::exists(dir / "desk" / "Ruvelo边坡.desktop"));
}

TEST_F(OsgrinTest, DesktopFolderFollowsTheUserSettings)
{
    // DesktopFolder reads these three variables, so each is guarded, even those the test starts by
    // unsetting.
    EnvGuard home("HOME"), desk("XDG_DESKTOP_DIR"), config("XDG_CONFIG_HOME");
    const std::string h = (dir / "home").string();
    home.Set(h);
    desk.Unset();
    config.Unset();
    EXPECT_EQ(DesktopFolder(), h + "/Desktop");

    fs::create_directories(dir / "home" / ".config");
    {
        // The wanted entry comes after a comment and another folder's entry, so the reader has to
        // skip both. The value has "$HOME" to replace and a blank to keep.
        std::ofstream(dir / "home" / ".config" / "user-dirs.dirs")
            << "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Dl\"\nXDG_DESKTOP_DIR=\"$HOME/Schreib tisch\"\n";
    }
    EXPECT_EQ(DesktopFolder(), h + "/Schreib tisch");
    config.Set((dir / "cfg").string());  // another config folder without the file
    EXPECT_EQ(DesktopFolder(), h + "/Desktop");
    // The variable wins over the file and is taken as it stands; the folder need not exist.
    desk.Set("/srv/desk");
    EXPECT_EQ(DesktopFolder(), "/srv/desk");

    // Without a desktop setting the launcher lands on the user's desktop, made when missing.
    desk.Unset();
    // An empty setting makes the core ask DesktopFolder(). The configuration still points to the
    // folder without the file, so the result is Desktop under the scratch home, which does not
    // exist yet.
    settings.desktopDir.clear();
    Core().OnCreateShortcut();
    EXPECT_EQ(Shown().text, "成功设置快捷方式");
    EXPECT_TRUE(fs::exists(dir / "home" / "Desktop" / "Ruvelo边坡.desktop"));
}

TEST(LatestVersion, FoundInTheFirstLineWithTheMarkAfterItsStart)
{
    struct Case {
        std::string page;
        std::optional<std::string> version;
    };
    // In the first case the version starts at the S and stops before the underscore, so
    // "S2.4_setup.zip" gives "S2.4". In "x_边坡计算 S2.4_y" the line's first underscore precedes the S
    // and the later one is not tried. Of the 2000 letters at most 1024 fit in one piece, so the
    // mark sits in a later piece, behind at least one letter, and is accepted.
    const std::vector<Case> cases = {
        {"<p>新版 边坡计算 S2.4_setup.zip</p>\r\n", "S2.4"},
        {"边坡计算 S2.0_a\r\nxx边坡计算 S2.5_b\r\nyy边坡计算 S2.6_c\r\n",
         "S2.5"},  // a line that begins with the mark is passed over
        {"Setup 边坡计算 S2.4_x", "Setup 边坡计算 S2.4"},  // from the line's first S
        {"x边坡计算 V2_a\nx边坡计算 S3_b", "S3"},          // no S: the next line
        {"x_边坡计算 S2.4_y\n", std::nullopt},             // '_' before the S
        {"x边坡计算 S2.4\n", std::nullopt},                // no '_'
        {"x边坡计算 S\xff_\n", std::nullopt},              // not UTF-8
        {"nothing here\n\n", std::nullopt},
        {"", std::nullopt},
        {std::string(2000, 'a') + "边坡计算 S3.0_x\n", "S3.0"},  // a long line comes in pieces
    };
    for (const Case& c : cases)
        EXPECT_EQ(LatestVersionFromPage(c.page), c.version) << c.page.substr(0, 60);
}

TEST_F(OsgrinTest, VersionQueryShowsTheVersionOrTheFailure)
{
    std::vector<std::string> labels;
    auto show = [&](const std::string& t) { labels.push_back(t); };
    // The three answers are used in this order, one for each query below.
    http.QueuePage("<html>\n<li>边坡计算 S2.4_20260101.zip</li>\n");
    http.QueuePage("<html>no version</html>");
    http.QueueFailure();
    for (int i = 0; i < 3; ++i)
        Core().OnCheckLatestVersion(show);
    // Three queries give two labels: the page without a version leaves the label alone, and just
    // the failed request reports an error.
    EXPECT_EQ(labels, (std::vector<std::string>{"最新版本：S2.4", "未联网成功"}));
    EXPECT_EQ(http.Requests(), std::vector<std::string>(3, "http://127.0.0.1:9/morvast"));
    EXPECT_TRUE(prompts.ShownPrompts().empty());  // no message box
}

TEST_F(OsgrinTest, UsageTextLines)
{
    const std::string text = Core().UsageText();
    std::vector<std::string> lines;
    // The loop ends when the text is used up right after a line end, so a last line without CR LF
    // is caught by the assertion. Moving on by 2 skips both characters.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Veltrin插件安装使用须知");
    EXPECT_EQ(
        lines[3],
        "    安装方法3：采用本安装程序，选择相应的CAD版本，点击\"安装\"，以后每次启动CAD会自动加载软件；"
        "想要卸载本软件，选择相应的CAD版本，点击\"卸载\"；");
    EXPECT_EQ(lines[4],
              "    软件加载成功后，在菜单栏最后一项会出现菜单\"Ruvelo软件\"，即可开始使用本软件；");
    // The host comes from the settings, so the address in the text follows the configured site.
    EXPECT_NE(lines[7].find("http://127.0.0.1:9/"), std::string::npos);
}

TEST(InstallerProcess, FolderAndWordSize)
{
    // On Linux this link names the running program, which gives the folder by a second,
    // independent way.
    EXPECT_EQ(GetModuleFolder(), fs::canonical("/proc/self/exe").parent_path().string());
    // A 64-bit build settles the answer. For a 32-bit build it depends on the kernel, so nothing
    // is expected there.
    if (sizeof(void*) == 8) {
        EXPECT_TRUE(IsSystem64());
    }
    EXPECT_TRUE(COsgrinSettings::FromEnvironment().folder == GetModuleFolder());
}

}  // namespace
