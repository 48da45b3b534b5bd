// Item limits in the registry store and the per-drawing records.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cadplugin/DocData.h"
#include "cadplugin/tests/Fixtures.h"
#include "platform/Registry.h"

namespace quillet::test {
namespace {

// Checks how four item limits travel between a drawing's CDocData and a registry store kept in a
// database file. Each test gets its own temporary directory with a fresh store, which SetUp has to
// open before Put or Stored can work. Put plants raw bytes, the read and write calls run on the
// store, and Stored and Dword then compare type and bytes, so a test sees the stored form as well
// as the resulting fields.
class LimitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X's in place, so the template has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/quillet-reg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_TRUE(store.Open(dir + "/registry.db"));
        key = CRegKey(store);
    }
    void TearDown() override
    {
        store.Close();
        std::filesystem::remove_all(dir);
    }

    // Type and bytes of a stored value; type REG_NONE and no bytes when missing.
    std::pair<std::uint32_t, std::vector<std::uint8_t>> Stored(const char* name)
    {
        std::vector<std::uint8_t> buf(64);
        // Goes in as the room in buf and comes back as the length of the value, to which buf is
        // cut below.
        std::uint32_t size = static_cast<std::uint32_t>(buf.size());
        std::uint32_t type = REG_NONE;
        if (store.QueryValue(HKEY_CURRENT_USER, kLimitsKey, name, &type, buf.data(), &size) !=
            RegStatus::Success)
            return {REG_NONE, {}};
        buf.resize(size);
        return {type, buf};
    }
    // Lowest byte first: 500 is 0x01F4 and becomes F4 01 00 00.
    static std::vector<std::uint8_t> Dword(std::uint32_t v)
    {
        return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    }
    void Put(const char* name, std::uint32_t type, const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_EQ(store.SetValue(HKEY_CURRENT_USER, kLimitsKey, name, type, bytes.data(), bytes.size()),
                  RegStatus::Success);
    }

    std::string dir;
    CRegistry store;
    CRegKey key;
};

TEST_F(LimitsTest, MissingValuesAreWrittenFromTheCurrentLimits)
{
    CDocData d;
    // Differs from the default of 10, so the 7 found in the store must come from this field and
    // not from a constant.
    d.DistLoadNum = 7;
    ReadLimitsFromRegistry(d, store);
    EXPECT_EQ(d.SoilNum, 5);
    EXPECT_EQ(d.PntLoadNum, 10);
    EXPECT_EQ(d.DistLoadNum, 7);
    EXPECT_EQ(d.AnthorNum, 10);
    EXPECT_EQ(Stored("SoilNum"), std::make_pair(std::uint32_t(REG_DWORD), Dword(5)));
    EXPECT_EQ(Stored("PntLoadNum"), std::make_pair(std::uint32_t(REG_DWORD), Dword(10)));
    EXPECT_EQ(Stored("DistLoadNum"), std::make_pair(std::uint32_t(REG_DWORD), Dword(7)));
    EXPECT_EQ(Stored("AnthorNum"), std::make_pair(std::uint32_t(REG_DWORD), Dword(10)));
}

TEST_F(LimitsTest, StoredValuesOfFourBytesAreTakenAsTheyAre)
{
    Put("SoilNum", REG_DWORD, Dword(200));               // above the cap: kept
    Put("PntLoadNum", REG_BINARY, Dword(3));             // the type is not looked at
    Put("DistLoadNum", REG_SZ, {'1', 0, 'x', 0, 0, 0});  // several characters do not fit
    Put("AnthorNum", REG_BINARY, {9, 0});                // too short to be a limit
    CDocData d;
    ReadLimitsFromRegistry(d, store);
    EXPECT_EQ(d.SoilNum, 200);
    EXPECT_EQ(d.PntLoadNum, 3);
    // "1x" with its terminating zero is six bytes: unreadable, so rewritten.
    EXPECT_EQ(d.DistLoadNum, 10);
    EXPECT_EQ(d.AnthorNum, 10);
    // The unreadable text is replaced in type as well as in bytes: REG_SZ becomes REG_DWORD.
    EXPECT_EQ(Stored("DistLoadNum"), std::make_pair(std::uint32_t(REG_DWORD), Dword(10)));
    EXPECT_EQ(Stored("AnthorNum"), std::make_pair(std::uint32_t(REG_DWORD), Dword(10)));
    EXPECT_EQ(Stored("SoilNum"), std::make_pair(std::uint32_t(REG_DWORD), Dword(200)));

    // A limit above the cap never sends more than the cap.
    for (int i = 1; i <= 120; ++i)
        PickSoil(d, i, {{0, -1.0 * i}, {10, -1.0 * i}});
    const auto b = Payload(d);
    // Skips seven empty sections of 4 bytes each, 28 in all, to reach the layer count; 120 layers
    // with a limit of 200 give 100.
    CArchiveReader r(b.data() + 28, b.size() - 28);
    std::int32_t count = 0;
    ASSERT_TRUE(r.ReadInt32(count));
    EXPECT_EQ(count, 100);
}

TEST_F(LimitsTest, WriteStoresTheFourLimitsAndReadGivesThemBack)
{
    CDocData d;
    d.SoilNum = 8;
    d.PntLoadNum = 1;
    d.DistLoadNum = 500;
    d.AnthorNum = 42;
    WriteLimitsToRegistry(d, store);
    EXPECT_EQ(Stored("SoilNum"), std::make_pair(std::uint32_t(REG_DWORD), Dword(8)));
    EXPECT_EQ(Stored("AnthorNum"), std::make_pair(std::uint32_t(REG_DWORD), Dword(42)));
    // A new record starts at 5, 10, 10 and 10, so the values expected below have to come from the
    // store.
    CDocData e;
    ReadLimitsFromRegistry(e, store);
    EXPECT_EQ(e.SoilNum, 8);
    EXPECT_EQ(e.PntLoadNum, 1);
    EXPECT_EQ(e.DistLoadNum, 500);
    EXPECT_EQ(e.AnthorNum, 42);
}

TEST_F(LimitsTest, AStoreThatCannotBeOpenedLeavesTheLimits)
{
    CRegistry closed;
    CDocData d;
    // Not the default of 5, so a read that reset the field would show.
    d.SoilNum = 3;
    ReadLimitsFromRegistry(d, closed);
    WriteLimitsToRegistry(d, closed);
    EXPECT_EQ(d.SoilNum, 3);
    EXPECT_EQ(d.PntLoadNum, 10);
}

}  // namespace
}  // namespace quillet::test
