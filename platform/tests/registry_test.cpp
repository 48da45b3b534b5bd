/*
 * Exercises a registry-like store kept in a database file: keys under separate roots, typed
 * values, deletion, persistence and writers running at once. The fixture opens a store in a folder
 * of its own and points VELTRIN_REGISTRY at the same file, so the default path and the shared
 * store lead there too. CRegKey works on the store it was given, and what is done through the key
 * is often checked through the store. The status keeps apart what does not exist (Missing), a
 * buffer that is too small (MoreData) and a store, key or argument that cannot be used (Failed).
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/Registry.h"
#include "platform/Text.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kSettings = "Software\\Veltrin\\Veltrin\\Settings";

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep runs that overlap out of each other's folder.
        dir = fs::temp_directory_path() /
              ("veltrin_reg_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left, so each test starts
        // with an empty store.
        fs::remove_all(dir);
        // Neither "sub" nor its parent exists at this point, so Open has to make the folders.
        path = (dir / "sub" / "registry.db").string();
        setenv("VELTRIN_REGISTRY", path.c_str(), 1);
        ASSERT_TRUE(store.Open(path));
    }
    void TearDown() override
    {
        // Closed first, so that the files are no longer in use when the folder is removed.
        store.Close();
        fs::remove_all(dir);
    }
    fs::path dir;
    std::string path;
    CRegistry store;
};

TEST_F(RegistryTest, DefaultPathFollowsEnvironment)
{
    EXPECT_EQ(CRegistry::DefaultPath(), path);
    const char* home = std::getenv("HOME");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Copied before the first setenv, which may invalidate the pointers.
    const std::string oldHome = home ? home : "", oldXdg = xdg ? xdg : "";
    // An empty variable counts as unset. The choice then falls to XDG_CONFIG_HOME, if it is
    // absolute, and after that to .config under HOME.
    setenv("VELTRIN_REGISTRY", "", 1);
    setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
    EXPECT_EQ(CRegistry::DefaultPath(), "/x/cfg/Veltrin/registry.db");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(CRegistry::DefaultPath(), "/home/u/.config/Veltrin/registry.db");
    oldHome.empty() ? unsetenv("HOME") : setenv("HOME", oldHome.c_str(), 1);
    oldXdg.empty() ? unsetenv("XDG_CONFIG_HOME") : setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
    // Must be back before the key below is created, because a key made without a store uses the
    // shared one.
    setenv("VELTRIN_REGISTRY", path.c_str(), 1);
    // The shared store opens the named file (creating its folder).
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kSettings), RegStatus::Success);
    EXPECT_EQ(CRegistry::Shared().Path(), path);
    // The fixture's own connection sees the key made through the shared store, as both have the
    // same file open.
    EXPECT_EQ(store.OpenKey(HKEY_CURRENT_USER, kSettings), RegStatus::Success);
}

TEST_F(RegistryTest, KeysAndParents)
{
    CRegKey key(store);
    // Open does not make a key that is missing; Create does.
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, kSettings), RegStatus::Missing);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(key.SetDword("x", 1), RegStatus::Failed);  // not open
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kSettings), RegStatus::Success);
    EXPECT_TRUE(key.IsOpen());
    // Creating the settings key made its parents too.
    EXPECT_EQ(store.OpenKey(HKEY_CURRENT_USER, "Software\\Veltrin"), RegStatus::Success);
    // Case and doubled separators do not matter; roots are separate.
    EXPECT_EQ(store.OpenKey(HKEY_CURRENT_USER, "software\\\\VELTRIN\\veltrin\\settings\\"),
              RegStatus::Success);
    EXPECT_EQ(store.OpenKey(HKEY_CLASSES_ROOT, kSettings), RegStatus::Missing);
    // Lists direct children by their own name, so "Settings" one level further down does not
    // appear. The spelling is that used at creation.
    EXPECT_EQ(store.SubKeys(HKEY_CURRENT_USER, "Software\\Veltrin"),
              (std::vector<std::string>{"Veltrin"}));
    // An empty path stands for the root itself.
    EXPECT_EQ(store.SubKeys(HKEY_CURRENT_USER, ""), (std::vector<std::string>{"Software"}));
}

TEST_F(RegistryTest, TypedValuesIntoCallerSizedBuffers)
{
    CRegKey key(store);
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kSettings), RegStatus::Success);
    ASSERT_EQ(key.SetDword("SliceNum", 10), RegStatus::Success);
    ASSERT_EQ(key.SetString("ForceFs", "1.300"), RegStatus::Success);
    ASSERT_EQ(key.SetString("PrjName", "工程名称"), RegStatus::Success);
    // Eight bytes under a type number the store has no name for must come back unchanged, type
    // included.
    const std::uint8_t odd[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(key.SetValue("Big", 0x1234, odd, sizeof odd), RegStatus::Success);

    // `size` goes both ways: on entry the room in the buffer, on return the bytes of the value. It
    // therefore has to be set again before each query.
    std::uint32_t type = 0, dw = 0, size = 4;
    // Value names ignore case, as key names do.
    EXPECT_EQ(key.QueryValue("slicenum", &type, &dw, &size), RegStatus::Success);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(dw, 10u);
    EXPECT_EQ(size, 4u);

    // REG_SZ bytes are UTF-16LE with the terminating zero.
    std::uint8_t buf[100];
    size = sizeof buf;
    EXPECT_EQ(key.QueryValue("ForceFs", &type, buf, &size), RegStatus::Success);
    EXPECT_EQ(type, REG_SZ);
    // Five characters and the terminating zero make 6 units of 2 bytes, 12 in all.
    ASSERT_EQ(size, 12u);
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + size), Utf8ToUtf16LeBytes("1.300"));
    size = sizeof buf;
    EXPECT_EQ(key.QueryValue("PrjName", &type, buf, &size), RegStatus::Success);
    EXPECT_EQ(Utf16LeBytesToUtf8(buf, size), "工程名称");

    // Too small: more-data with the size needed, buffer untouched.
    std::memset(buf, 0xAB, sizeof buf);
    size = 4;
    EXPECT_EQ(key.QueryValue("Big", &type, buf, &size), RegStatus::MoreData);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(type, 0x1234u);
    EXPECT_EQ(buf[0], 0xAB);
    size = 0;
    // Without a buffer a size of 0 is not taken for too little room.
    EXPECT_EQ(key.QueryValue("Big", nullptr, nullptr, &size), RegStatus::Success);  // size only
    EXPECT_EQ(size, 8u);
    // Room for exactly the eight bytes is enough.
    size = 8;
    EXPECT_EQ(key.QueryValue("Big", nullptr, buf, &size), RegStatus::Success);
    EXPECT_EQ(std::memcmp(buf, odd, 8), 0);

    // An arbitrary mark: a missing value must leave the caller's size alone.
    size = 77;
    EXPECT_EQ(key.QueryValue("Nope", &type, buf, &size), RegStatus::Missing);
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(store.QueryValue(HKEY_CURRENT_USER, "No\\Key", "x", &type, buf, &size),
              RegStatus::Missing);
    // With a buffer but no size there is no telling how much fits, so the call is refused.
    EXPECT_EQ(key.QueryValue("Big", &type, buf, nullptr), RegStatus::Failed);

    // Overwrite changes type and size; the default value has the empty name.
    ASSERT_EQ(key.SetString("SliceNum", "x"), RegStatus::Success);
    // "x" and its terminating zero take 4 bytes in UTF-16, so this is an exact fit.
    size = 4;
    EXPECT_EQ(key.QueryValue("SliceNum", &type, &dw, &size), RegStatus::Success);
    EXPECT_EQ(type, REG_SZ);
    ASSERT_EQ(key.SetString("", "Veltrin Document File"), RegStatus::Success);
    // The names come back sorted, the empty one first. SliceNum is there once, so the second write
    // replaced the first.
    EXPECT_EQ(store.ValueNames(HKEY_CURRENT_USER, kSettings),
              (std::vector<std::string>{"", "Big", "ForceFs", "PrjName", "SliceNum"}));
    // A null pointer is accepted when the length is 0, and the value then exists with size 0.
    EXPECT_EQ(key.SetValue("Empty", REG_BINARY, nullptr, 0), RegStatus::Success);
    size = 4;
    EXPECT_EQ(key.QueryValue("Empty", &type, buf, &size), RegStatus::Success);
    EXPECT_EQ(size, 0u);
}

TEST_F(RegistryTest, DeleteValuesAndKeysWithSubkeys)
{
    const char* app = "Software\\Maker\\Product\\R1\\Applications\\Veltrin";
    CRegKey key(store);
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, app), RegStatus::Success);
    ASSERT_EQ(key.SetDword("LOADCTRLS", 2), RegStatus::Success);
    CRegKey deeper(store);
    ASSERT_EQ(deeper.Create(HKEY_CURRENT_USER, std::string(app) + "\\Sub\\Deeper"), RegStatus::Success);
    ASSERT_EQ(deeper.SetDword("v", 1), RegStatus::Success);
    // A sibling whose name starts the same must survive.
    CRegKey sibling(store);
    ASSERT_EQ(sibling.Create(HKEY_CURRENT_USER, std::string(app) + "Extra"), RegStatus::Success);
    ASSERT_EQ(sibling.SetDword("keep", 1), RegStatus::Success);
    // The same path under another root, to show that the deletion stays within its own root.
    ASSERT_EQ(store.CreateKey(HKEY_CLASSES_ROOT, app), RegStatus::Success);

    EXPECT_EQ(key.DeleteValue("LOADCTRLS"), RegStatus::Success);
    EXPECT_EQ(key.DeleteValue("LOADCTRLS"), RegStatus::Missing);
    // Takes the key with its subkeys and their values, as the next checks show.
    EXPECT_EQ(store.DeleteKey(HKEY_CURRENT_USER, app), RegStatus::Success);
    EXPECT_EQ(store.OpenKey(HKEY_CURRENT_USER, app), RegStatus::Missing);
    EXPECT_EQ(store.OpenKey(HKEY_CURRENT_USER, std::string(app) + "\\Sub\\Deeper"), RegStatus::Missing);
    std::uint32_t v = 0, size = 4;
    EXPECT_EQ(
        store.QueryValue(HKEY_CURRENT_USER, std::string(app) + "\\Sub\\Deeper", "v", nullptr, &v, &size),
        RegStatus::Missing);
    // "VeltrinExtra" begins with the deleted key's name, so subkeys have to be matched up to a
    // separator and not by leading text alone.
    EXPECT_EQ(store.OpenKey(HKEY_CURRENT_USER, std::string(app) + "Extra"), RegStatus::Success);
    // `size` is still 4 here, because the failed query above does not change it.
    EXPECT_EQ(sibling.QueryValue("keep", nullptr, &v, &size), RegStatus::Success);
    EXPECT_EQ(store.OpenKey(HKEY_CLASSES_ROOT, app), RegStatus::Success);
    EXPECT_EQ(store.DeleteKey(HKEY_CURRENT_USER, app), RegStatus::Missing);
    EXPECT_EQ(store.DeleteKey(HKEY_CURRENT_USER, ""), RegStatus::Failed);  // never a root
    CRegKey parent(store);
    ASSERT_EQ(parent.Open(HKEY_CLASSES_ROOT, "Software\\Maker"), RegStatus::Success);
    // The name is relative to the open key, and the whole branch below it goes, down to the
    // application key.
    EXPECT_EQ(parent.DeleteSubKey("Product"), RegStatus::Success);
    EXPECT_EQ(store.OpenKey(HKEY_CLASSES_ROOT, app), RegStatus::Missing);
}

TEST_F(RegistryTest, PersistsAndRefusesUnusableFiles)
{
    {
        // The inner block ends the key's life before its store is closed.
        CRegKey key(store);
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kSettings), RegStatus::Success);
        ASSERT_EQ(key.SetDword("XNum", 12), RegStatus::Success);
    }
    store.Close();
    // A second object that has seen none of the writes, so the value must come from the file.
    CRegistry again;
    ASSERT_TRUE(again.Open(path));
    std::uint32_t v = 0, size = 4;
    EXPECT_EQ(again.QueryValue(HKEY_CURRENT_USER, kSettings, "XNum", nullptr, &v, &size),
              RegStatus::Success);
    EXPECT_EQ(v, 12u);

    // A file that is no database, and a folder that cannot be made.
    const std::string junk = (dir / "junk.db").string();
    {
        FILE* f = std::fopen(junk.c_str(), "wb");
        std::fputs("not a database, just text that is long enough to matter", f);
        std::fclose(f);
    }
    CRegistry bad;
    EXPECT_FALSE(bad.Open(junk));
    // A store that failed to open answers Failed, not Missing, so a caller can tell a broken store
    // from a value that is not there.
    EXPECT_EQ(bad.CreateKey(HKEY_CURRENT_USER, kSettings), RegStatus::Failed);
    EXPECT_EQ(bad.QueryValue(HKEY_CURRENT_USER, kSettings, "XNum", nullptr, &v, &size),
              RegStatus::Failed);
    CRegistry nowhere;
    // The junk file stands where a folder would be needed, so the path cannot be made.
    EXPECT_FALSE(nowhere.Open((fs::path(junk) / "inside" / "registry.db").string()));
    CRegKey k(nowhere);
    EXPECT_EQ(k.Create(HKEY_CURRENT_USER, kSettings), RegStatus::Failed);
}

// Writers in two processes and a second connection in this one, all at once.
TEST_F(RegistryTest, SharedByProcessesAtOnce)
{
    constexpr int kValues = 150;
    // Each call opens a connection of its own, so the writers share nothing but the file. The
    // prefix keeps their value names apart, and each value is read back straight after it is
    // written. The result is a bool because the child process can report only through its exit
    // code.
    auto writeAll = [this](const char* prefix) {
        CRegistry r;
        if (!r.Open(path))
            return false;
        CRegKey key(r);
        // The three writers create the same key at about the same time; finding it already there
        // must count as success.
        if (key.Create(HKEY_CURRENT_USER, kSettings) != RegStatus::Success)
            return false;
        for (int i = 0; i < kValues; ++i) {
            if (key.SetDword(std::string(prefix) + std::to_string(i), static_cast<std::uint32_t>(i)) !=
                RegStatus::Success)
                return false;
            std::uint32_t v = 0, size = 4;
            if (key.QueryValue(std::string(prefix) + std::to_string(i), nullptr, &v, &size) !=
                    RegStatus::Success ||
                v != static_cast<std::uint32_t>(i))
                return false;
        }
        return true;
    };
    // Forked before the thread starts, so the child is not copied from a process whose writer is
    // halfway through its work.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit ends the child at once. It must not return into the test framework, where TearDown
    // would delete the folder while the others are still writing.
    if (child == 0)
        _exit(writeAll("child") ? 0 : 1);
    bool threadOk = false;
    std::thread t([&] { threadOk = writeAll("thread"); });
    // Runs on this thread while the child and the second thread write.
    const bool parentOk = writeAll("parent");
    // `threadOk` may be read only after this.
    t.join();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(parentOk);
    EXPECT_TRUE(threadOk);
    // Three prefixes with 150 values each make 450 names, so a lost write would lower the count.
    EXPECT_EQ(store.ValueNames(HKEY_CURRENT_USER, kSettings).size(), 3u * kValues);
}

}  // namespace
