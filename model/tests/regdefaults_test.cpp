// New-project defaults in the registry store.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/MySlide.h"
#include "model/RegDefaults.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace {

// Each test works on its own registry file in a new temporary directory, so a value written by one
// test cannot reach another. The helpers go through `key`, which refers to the settings key inside
// `store`, and they read raw bytes so that a test can check the stored form as well as the loaded
// value.
class RegDefaultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so the template has to be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/veltrin-reg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_TRUE(store.Open(dir + "/registry.db"));
        key = CRegKey(store);
        // The key exists but is empty when a test starts, which lets a test count exactly the
        // values it has written itself.
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kSettingsKey), RegStatus::Success);
    }
    void TearDown() override
    {
        // The store is closed before its directory is deleted, so no open database file is removed
        // underneath it.
        store.Close();
        std::filesystem::remove_all(dir);
    }

    std::vector<std::uint8_t> Raw(const char* name, std::uint32_t* type = nullptr)
    {
        // `size` goes in as the capacity of the buffer and comes back as the length of the value,
        // so the vector is cut to the bytes really stored. A failed query gives an empty vector,
        // which differs from any stored number.
        std::vector<std::uint8_t> buf(4096);
        std::uint32_t size = static_cast<std::uint32_t>(buf.size());
        if (key.QueryValue(name, type, buf.data(), &size) != RegStatus::Success)
            return {};
        buf.resize(size);
        return buf;
    }
    std::string Text(const char* name)
    {
        const auto b = Raw(name);
        return Utf16LeBytesToUtf8(b.data(), b.size());
    }
    // With `terminate` false the two zero bytes at the end are left out: "0.300" is then 10 bytes
    // long and not 12. A failed assertion here leaves this helper, not the calling test.
    void SetText(const char* name, const std::string& text, bool terminate = true)
    {
        const auto b = Utf8ToUtf16LeBytes(text, terminate);
        ASSERT_EQ(key.SetValue(name, REG_SZ, b.data(), b.size()), RegStatus::Success);
    }

    std::string dir;
    CRegistry store;
    CRegKey key;
};

TEST_F(RegDefaultsTest, FirstNewProjectWritesAll24Values)
{
    // Removes the key made by SetUp, so the load has to create the key as well as its values.
    store.DeleteKey(HKEY_CURRENT_USER, kSettingsKey);
    CMySlide s;
    LoadDefaultsFromRegistry(s, &store);

    // The 24 values are these 12 whole numbers, the 11 reals below and PrjName. The order here
    // must match that of `dwords`, which is read with the same index.
    const std::vector<std::string> whole = {
        "CalPurpose", "SurfaceType",     "GetSurface", "AnalysisMethod", "CCalMethod", "CCalMethodCheck",
        "NCalMethod", "NCalMethodCheck", "SliceNum",   "XNum",           "YNum",       "Seismic"};
    const std::vector<std::pair<std::string, std::string>> real = {{"ForceFs", "1.300"},
                                                                   {"RadiusStep", "0.500"},
                                                                   {"CircleOutLeftStep", "0.500"},
                                                                   {"CircleOutRightStep", "0.500"},
                                                                   {"CircleOutRadiusStep", "0.500"},
                                                                   {"AutoCircleStep", "0.500"},
                                                                   {"AutoCircleRadiusStep", "0.500"},
                                                                   {"SeismicFh", "0.000"},
                                                                   {"SeismicFv", "0.000"},
                                                                   {"DispMinNum", "1.000"},
                                                                   {"DispMaxNum", "1.300"}};
    EXPECT_EQ(store.ValueNames(HKEY_CURRENT_USER, kSettingsKey).size(), 24u);
    const std::vector<int> dwords = {0, 0, 0, 0, 1, 3, 3, 2, 10, 10, 10, 0};
    for (std::size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(whole[i]);
        std::uint32_t type = 0;
        const auto b = Raw(whole[i].c_str(), &type);
        EXPECT_EQ(type, static_cast<std::uint32_t>(REG_DWORD));
        // The DWORD is compared byte by byte in little-endian order: SliceNum 10 is stored as 10,
        // 0, 0, 0.
        EXPECT_EQ(b, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(dwords[i]), 0, 0, 0}));
    }
    for (const auto& [name, text] : real) {
        SCOPED_TRACE(name);
        std::uint32_t type = 0;
        const auto b = Raw(name.c_str(), &type);
        EXPECT_EQ(type, static_cast<std::uint32_t>(REG_SZ));
        EXPECT_EQ(b, Utf8ToUtf16LeBytes(text, true));  // with its terminating zero
    }
    EXPECT_EQ(Text("PrjName"), "工程名称");
    // The values given to the project and the values written to the store have to agree after the
    // first load, so both sides are checked.
    EXPECT_EQ(s.m_Setting.PrjName, "工程名称");
    EXPECT_EQ(s.m_Setting.CCalMethodCheck, 3);
    EXPECT_EQ(s.m_ResultData.DispMaxNum, 1.3);
}

TEST_F(RegDefaultsTest, StoredValuesReachTheModel)
{
    SetText("PrjName", "边坡一号工程");
    key.SetDword("CCalMethod", 0);
    key.SetDword("GetSurface", 2);
    // Leading blanks are skipped and the text after the number is ignored, so this reads as 2.5.
    SetText("ForceFs", "  2.5abc");
    SetText("CircleOutLeftStep", "0.2");
    SetText("CircleOutRightStep", "0.300", false);  // stored without its zero
    SetText("CircleOutRadiusStep", "0.4");
    SetText("SeismicFh", "abc");
    // 25 is accepted for Seismic while 7 is refused in the next test, so the check is more than an
    // upper limit.
    key.SetDword("Seismic", 25);
    SetText("DispMinNum", "0.9");

    CMySlide s;
    // Set before the load to show that the loader leaves members without a registry value as they
    // are and does not reset the whole setting.
    s.m_Setting.Direction = 1;
    LoadDefaultsFromRegistry(s, &store);
    EXPECT_EQ(s.m_Setting.PrjName, "边坡一号工程");
    EXPECT_EQ(s.m_Setting.CCalMethod, 0);
    EXPECT_EQ(s.m_Setting.GetSurface, 2);
    EXPECT_EQ(s.m_Setting.ForceFs, 2.5);
    EXPECT_EQ(s.m_SurfaceData.CircleOutLeftStep, 0.2);
    EXPECT_EQ(s.m_SurfaceData.CircleOutRightStep, 0.3);
    EXPECT_EQ(s.m_SurfaceData.CircleOutRadiusStep, 0.4);
    EXPECT_EQ(s.m_Setting.SeismicFh, 0.0);  // no number
    EXPECT_EQ(s.m_Setting.Seismic, 25);
    EXPECT_EQ(s.m_ResultData.DispMinNum, 0.9);
    EXPECT_EQ(s.m_Setting.Direction, 1);  // not a registry value
    EXPECT_EQ(s.m_Setting.UnliftFactor, 2.6);
}

TEST_F(RegDefaultsTest, OutOfRangeValuesGiveTheDefaultAndStayStored)
{
    struct Case {
        const char* name;
        bool dword;
        int v;
        const char* text;
    };
    // A row uses either `v` or `text`, as `dword` says. Pairs such as SliceNum 4 and 501 lie on
    // both sides of the allowed range. The texts cover no number at all, numbers outside the
    // range, infinity, not-a-number, and 1e999, which is too large for a double.
    const std::vector<Case> cases = {
        {"CalPurpose", true, 2, ""},
        {"NCalMethod", true, 1, ""},
        {"CCalMethod", true, -1, ""},
        {"SliceNum", true, 4, ""},
        {"SliceNum", true, 501, ""},
        {"XNum", true, 0, ""},
        {"YNum", true, 301, ""},
        {"Seismic", true, 7, ""},
        {"GetSurface", true, 4, ""},
        {"ForceFs", false, 0, "abc"},
        {"ForceFs", false, 0, "11"},
        {"ForceFs", false, 0, "inf"},
        {"RadiusStep", false, 0, "6"},
        {"RadiusStep", false, 0, "0"},
        {"AutoCircleStep", false, 0, "0.05"},
        {"CircleOutLeftStep", false, 0, "-1"},
        {"SeismicFv", false, 0, "nan"},
        {"DispMaxNum", false, 0, "1e999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.dword ? std::to_string(c.v) : c.text));
        if (c.dword)
            key.SetDword(c.name, static_cast<std::uint32_t>(c.v));
        else
            SetText(c.name, c.text);
        // Taken before the load and compared after it: a refused value is replaced in the model
        // but its stored bytes are not touched.
        const auto stored = Raw(c.name);
        // `fresh` never sees the store, so it supplies the built-in defaults for comparison
        // without repeating them here.
        CMySlide fresh, s;
        LoadDefaultsFromRegistry(s, &store);
        EXPECT_EQ(s.m_Setting.CalPurpose, fresh.m_Setting.CalPurpose);
        EXPECT_EQ(s.m_Setting.NCalMethod, fresh.m_Setting.NCalMethod);
        EXPECT_EQ(s.m_Setting.CCalMethod, fresh.m_Setting.CCalMethod);
        EXPECT_EQ(s.m_Setting.SliceNum, fresh.m_Setting.SliceNum);
        EXPECT_EQ(s.m_Setting.Seismic, fresh.m_Setting.Seismic);
        EXPECT_EQ(s.m_Setting.GetSurface, fresh.m_Setting.GetSurface);
        EXPECT_EQ(s.m_Setting.ForceFs, 1.3);
        EXPECT_EQ(s.m_Setting.SeismicFv, 0.0);
        EXPECT_EQ(s.m_SurfaceData.XNum, 10);
        EXPECT_EQ(s.m_SurfaceData.YNum, 10);
        EXPECT_EQ(s.m_SurfaceData.RadiusStep, 0.5);
        EXPECT_EQ(s.m_SurfaceData.AutoCircleStep, 0.5);
        EXPECT_EQ(s.m_SurfaceData.CircleOutLeftStep, 0.5);
        EXPECT_EQ(s.m_ResultData.DispMaxNum, 1.3);
        EXPECT_EQ(Raw(c.name), stored);
        // Removes the bad value so that the next case has a single wrong value. The following load
        // finds this name missing and writes the default back.
        key.DeleteValue(c.name);
    }
}

TEST_F(RegDefaultsTest, LongTextsAreReadWholeAndOversizedNumbersReplaced)
{
    // With the two characters added below the name has 62 UTF-16 units, or 126 bytes with the
    // terminating zero, and it must come back uncut.
    const std::string name(60, 'a');
    SetText("PrjName", name + "工程");
    // The last digit is far below the precision of a double, so the result is exactly 2.5 if the
    // long text is read to its end.
    SetText("ForceFs", "2.5000000000000000000000000000000000000000000000000000000001");
    // Eight bytes do not fit a whole-number value. Unlike a value that is merely out of range,
    // this one is overwritten in the store: afterwards SliceNum is a REG_DWORD holding 10.
    const std::uint8_t qword[8] = {5, 0, 0, 0, 0, 0, 0, 0};
    key.SetValue("SliceNum", REG_QWORD, qword, 8);
    // Two bytes, low byte first, give 20. The type REG_BINARY does not prevent the value from
    // being used.
    const std::uint8_t two[2] = {20, 0};
    key.SetValue("XNum", REG_BINARY, two, 2);

    CMySlide s;
    LoadDefaultsFromRegistry(s, &store);
    EXPECT_EQ(s.m_Setting.PrjName, name + "工程");
    EXPECT_EQ(Text("PrjName"), name + "工程");
    EXPECT_EQ(s.m_Setting.ForceFs, 2.5);
    EXPECT_EQ(s.m_SurfaceData.XNum, 20);  // at most 4 bytes: read as its bytes
    EXPECT_EQ(s.m_Setting.SliceNum, 10);
    std::uint32_t type = 0;
    EXPECT_EQ(Raw("SliceNum", &type), (std::vector<std::uint8_t>{10, 0, 0, 0}));
    EXPECT_EQ(type, static_cast<std::uint32_t>(REG_DWORD));
}

TEST_F(RegDefaultsTest, DefaultsSetByTheDialogsReachTheNextProject)
{
    CSetting set;
    set.PrjName = "新的默认名称";
    set.CalPurpose = 1;
    set.SurfaceType = 1;
    set.NCalMethod = 2;
    set.ForceFs = 1.25;
    // Direction has no registry value, so the next project gets 0 although the dialog's setting
    // holds 1.
    set.Direction = 1;
    WriteSettingDefaults(set, &store);
    CSurfaceData surf;
    surf.CircleOutLeftStep = 0.2;
    surf.CircleOutRightStep = 0.3;
    surf.CircleOutRadiusStep = 0.4;
    surf.XNum = 99;  // not a value of mode 2
    // Mode 2 stores the three CircleOut steps and nothing else from `surf`, so XNum 99 is not
    // written and the next project gets 10. Mode 0 adds no value.
    WriteSearchDefaults(2, surf, &store);
    WriteSearchDefaults(0, surf, &store);
    WriteDispDefaults(0.8, 1.5, &store);
    // 14 from the setting, 3 from search mode 2 and 2 from the display range make 19. The other 5
    // of the 24 (RadiusStep, AutoCircleStep, AutoCircleRadiusStep, XNum and YNum) are not in the
    // store until the load below.
    EXPECT_EQ(store.ValueNames(HKEY_CURRENT_USER, kSettingsKey).size(), 14u + 3u + 2u);
    EXPECT_EQ(Text("ForceFs"), "1.250");

    CMySlide s;
    LoadDefaultsFromRegistry(s, &store);
    EXPECT_EQ(s.m_Setting.PrjName, "新的默认名称");
    EXPECT_EQ(s.m_Setting.CalPurpose, 1);
    EXPECT_EQ(s.m_Setting.SurfaceType, 1);
    EXPECT_EQ(s.m_Setting.NCalMethod, 2);
    EXPECT_EQ(s.m_Setting.ForceFs, 1.25);
    EXPECT_EQ(s.m_Setting.Direction, 0);
    EXPECT_EQ(s.m_SurfaceData.CircleOutLeftStep, 0.2);
    EXPECT_EQ(s.m_SurfaceData.CircleOutRightStep, 0.3);
    EXPECT_EQ(s.m_SurfaceData.CircleOutRadiusStep, 0.4);
    EXPECT_EQ(s.m_SurfaceData.XNum, 10);
    EXPECT_EQ(s.m_ResultData.DispMinNum, 0.8);
    EXPECT_EQ(s.m_ResultData.DispMaxNum, 1.5);
}

TEST_F(RegDefaultsTest, HelpersReadAndWriteBack)
{
    // Reals are stored as text with three decimals, so 0.25 becomes "0.250".
    WriteRegDouble(key, "Step", 0.25);
    EXPECT_EQ(Raw("Step"), Utf8ToUtf16LeBytes("0.250", true));
    double v = 7;
    EXPECT_TRUE(ReadRegDouble(key, "Step", v));
    EXPECT_EQ(v, 0.25);
    // For a missing value the variable passed in serves as the default: it keeps its 4.5, is
    // written to the store as "4.500", and the result is false to tell the caller that nothing was
    // found.
    double missing = 4.5;
    EXPECT_FALSE(ReadRegDouble(key, "Missing", missing));
    EXPECT_EQ(missing, 4.5);
    EXPECT_EQ(Text("Missing"), "4.500");
    std::string prj = "默认";
    EXPECT_FALSE(ReadRegPrjName(key, prj));
    EXPECT_EQ(Text("PrjName"), "默认");
}

}  // namespace

namespace {

constexpr const char* kStoreUnread = ">>设置存储无法读取（可能被其他程序锁定），本工程采用内置默认值";

// Makes `dir` a read-only place: its mode for an ordinary user; for root, which no mode stops,
// a read-only bind mount in a mount namespace of this test process only.
bool MakeReadOnly(const std::string& dir, bool& mounted)
{
    mounted = false;
    if (geteuid() != 0)
        return chmod(dir.c_str(), 0555) == 0;
    // The namespace alone is not enough: the mounts are also made private, so that nothing done
    // here propagates outside. Binding the directory onto itself turns it into a mount point,
    // which can then be made read-only by itself.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    // Set before the remount, so that the caller also undoes the bind mount when the remount
    // fails.
    mounted = true;
    if (mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return false;
    // Tries to create a file to prove that writes are really refused. If that succeeds, the probe
    // is removed and the place counts as writable.
    const std::string probe = dir + "/probe";
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) {
        close(fd);
        unlink(probe.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Another process holds the store locked: a new document does not wait for it but takes the
// built-in defaults and says so in its log; once the lock is gone the store serves again.
TEST_F(RegDefaultsTest, ALockedStoreGivesTheBuiltInDefaultsWithALogLine)
{
    SetText("PrjName", "锁定前的名称");
    const std::string path = store.Path();
    // Closed first, so that this process holds nothing on the file while the other one takes its
    // lock.
    store.Close();
    const std::string flag = dir + "/locked";
    // `$0` is the database and `$1` the flag file, as passed after the script in argv. sqlite3
    // touches the flag after the query has run inside the exclusive transaction, so the flag means
    // that the lock is held. The sleep keeps the pipe open; at the end of its input sqlite3 would
    // exit and release the lock.
    const std::string script = "(printf 'pragma locking_mode=exclusive;\\nbegin exclusive;\\n"
                               "select count(*) from RegValue;\\n.shell touch %s\\n' \"$1\"; "
                               "sleep 60) | sqlite3 \"$0\" >/dev/null";
    const char* argv[] = {"sh", "-c", script.c_str(), path.c_str(), flag.c_str(), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 makes the shell the leader of a new process group, whose number is its own pid. The
    // kill below relies on this.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t locker = 0;
    ASSERT_EQ(posix_spawnp(&locker, "sh", nullptr, &attr, const_cast<char**>(argv), environ), 0);
    posix_spawnattr_destroy(&attr);
    // Waits up to 10 seconds, in steps of 10 ms, for the lock to be taken.
    for (int i = 0; i < 1000 && !std::filesystem::exists(flag); ++i)
        usleep(10000);
    ASSERT_TRUE(std::filesystem::exists(flag));

    CRegistry other;
    // Opening succeeds in spite of the lock; the trouble appears when the values are read.
    ASSERT_TRUE(other.Open(path));
    CMySlide s;
    LoadDefaultsFromRegistry(s, &other);
    EXPECT_EQ(s.m_Setting.PrjName, "工程名称");
    EXPECT_EQ(s.m_vecMessage.back(), kStoreUnread);

    // The negative number addresses the whole group, so sqlite3 and the sleep end together with
    // the shell.
    kill(-locker, SIGKILL);
    int status = 0;
    waitpid(locker, &status, 0);
    CMySlide after;
    // The same CRegistry object is used again without reopening, so the failed read must not have
    // left it unusable.
    LoadDefaultsFromRegistry(after, &other);
    EXPECT_EQ(after.m_Setting.PrjName, "锁定前的名称");
    EXPECT_EQ(after.m_vecMessage.size(), 1u);
    // The tables were made sure of by the first write, which wrote back the missing values.
    std::uint8_t buf[4];
    std::uint32_t size = sizeof buf;
    CRegKey check(other);
    ASSERT_EQ(check.Open(HKEY_CURRENT_USER, kSettingsKey), RegStatus::Success);
    EXPECT_EQ(check.QueryValue("SliceNum", nullptr, buf, &size), RegStatus::Success);
}

// A store in WAL mode in a read-only place is read; writing to it fails and is reported once.
TEST_F(RegDefaultsTest, AStoreInAReadOnlyPlaceIsReadAndItsFailedWritesReportedOnce)
{
    SetText("PrjName", "只读位置");
    SetText("ForceFs", "2.500");
    const std::string path = store.Path();
    store.Close();
    bool mounted = false;
    const bool readOnly = MakeReadOnly(dir, mounted);
    // Undoes the read-only state on each way out, including the skip below and a failed assertion,
    // so that TearDown can delete the directory. It is declared before `ro` and therefore
    // destroyed after it, when that store is already closed. `mounted` is a reference, so its
    // value at that moment counts.
    struct Restore {
        const std::string& dir;
        bool& mounted;
        ~Restore()
        {
            if (mounted)
                umount2(dir.c_str(), MNT_DETACH);
            chmod(dir.c_str(), 0755);
        }
    } restore{dir, mounted};
    if (!readOnly)
        GTEST_SKIP() << "no read-only place can be made here";

    CRegistry ro;
    ASSERT_TRUE(ro.Open(path));
    EXPECT_TRUE(ro.IsReadOnly());
    std::vector<std::string> log;
    // The sink refers to the local `log`, so it has to be taken out again before `log` goes out of
    // scope.
    SetLogSink([&log](const std::string& line) { log.push_back(line); });
    CMySlide s;
    LoadDefaultsFromRegistry(s, &ro);  // 22 values are missing: each write-back fails
    // Adds the failing writes of the setting to those of the load, and still a single log line is
    // expected for this store.
    WriteSettingDefaults(s.m_Setting, &ro);
    SetLogSink(nullptr);
    EXPECT_EQ(s.m_Setting.PrjName, "只读位置");
    EXPECT_EQ(s.m_Setting.ForceFs, 2.5);
    // The failed writes go to the program log and not to the messages of the document, which was
    // read without trouble.
    EXPECT_EQ(s.m_vecMessage.size(), 1u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("cannot be written"), std::string::npos) << log[0];
}
