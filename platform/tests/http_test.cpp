#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Http.h"
#include "platform/Registry.h"

namespace {

class MakerSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("VELTRIN_WEB_HOST");
        path = (std::filesystem::temp_directory_path() / ("veltrin_http_" + std::to_string(::getpid()) + ".db")).string();
        std::filesystem::remove(path);
        ASSERT_TRUE(store.Open(path));
    }
    void TearDown() override
    {
        unsetenv("VELTRIN_WEB_HOST");
        store.Close();
        std::filesystem::remove(path);
    }
    std::string path;
    CRegistry store;
};

TEST_F(MakerSite, HostComesFromTheEnvironmentTheSettingOrTheDefault)
{
    EXPECT_EQ(MakerSiteHost(&store), kDefaultWebHost);
    EXPECT_TRUE(SetMakerSiteHost("www.example.org:8080", &store));
    EXPECT_EQ(MakerSiteHost(&store), "www.example.org:8080");
    EXPECT_EQ(MakerSiteUrl("/morvast", &store), "http://www.example.org:8080/morvast");
    setenv("VELTRIN_WEB_HOST", "env.example", 1);
    EXPECT_EQ(MakerSiteHost(&store), "env.example");
}

TEST_F(MakerSite, AHostThatCouldChangeTheRequestIsRefused)
{
    for (const char* bad : {"", "evil.example/path", "a b", "user@host", "host?q=1", "h#x"}) {
        EXPECT_FALSE(SetMakerSiteHost(bad, &store)) << bad;
        setenv("VELTRIN_WEB_HOST", bad, 1);
        EXPECT_EQ(MakerSiteHost(&store), kDefaultWebHost) << bad;
    }
    // A bad stored value falls back as well.
    CRegKey key(store);
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kWebKey), RegStatus::Success);
    ASSERT_EQ(key.SetString("Host", "x/y"), RegStatus::Success);
    unsetenv("VELTRIN_WEB_HOST");
    EXPECT_EQ(MakerSiteHost(&store), kDefaultWebHost);
}

TEST(Http, ScriptedAnswersInOrderThenFailures)
{
    CScriptedHttp http;
    http.QueueBody("0123456789");
    http.QueueFailure("down");
    HttpRequest r;
    r.url = "http://a/";
    r.maxBytes = 4;
    const HttpResponse first = http.Get(r);
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.body, "0123");   // cut at the limit
    const HttpResponse second = http.Get(r);
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.error, "down");
    EXPECT_FALSE(http.Get(r).ok);
    EXPECT_EQ(http.Requests().size(), 3u);
}

TEST(Http, WithoutAFactoryNothingIsReached)
{
    SetHttpFactory({});
    HttpRequest r;
    r.url = "http://a/";
    EXPECT_FALSE(CreateHttp()->Get(r).ok);
    int made = 0;
    SetHttpFactory([&made]() -> std::unique_ptr<CHttp> {
        ++made;
        return std::make_unique<CScriptedHttp>();
    });
    CreateHttp();
    EXPECT_EQ(made, 1);
    SetHttpFactory({});
}

} // namespace
