/*
 * Checks how a host name is validated, chosen and put into a URL, and how the scripted GET object
 * plays back its queue. The host from the environment is used when it passes IsPlainHostName;
 * otherwise the built-in one stands.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/HttpGet.h"

namespace {

TEST(MakerSite, HostSettingTakesOnlyPlainHostNames)
{
    struct Case {
        const char* host;
        bool plain;
    };
    // The port cases mark the edges: 0 and 65536 are out of range, and a colon needs digits and
    // nothing after them.
    const Case cases[] = {
        {"www.example.org", true}, {"127.0.0.1:8080", true}, {"a-b.c", true},      {"", false},
        {"host/path", false},      {"host name", false},     {"user@host", false}, {"host:", false},
        {"host:0", false},         {"host:65536", false},    {"host:80x", false},  {"-host", false},
        {".host", false},          {"host?q=1", false},      {"ho\nst", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainHostName(c.host), c.plain) << c.host;
    // Each character is allowed, so it is the length that is refused.
    EXPECT_FALSE(IsPlainHostName(std::string(254, 'a')));

    const char* old = std::getenv("VELTRIN_SITE_HOST");
    // Copied at once, since setenv may invalidate the pointer getenv gave.
    const std::string saved = old ? old : "";
    unsetenv("VELTRIN_SITE_HOST");
    const std::string builtIn = MakerSiteHost();
    EXPECT_TRUE(IsPlainHostName(builtIn));
    setenv("VELTRIN_SITE_HOST", "127.0.0.1:9", 1);
    EXPECT_EQ(MakerSiteHost(), "127.0.0.1:9");
    setenv("VELTRIN_SITE_HOST", "evil/path?x", 1);
    EXPECT_EQ(MakerSiteHost(), builtIn);
    // A variable that was not set goes back to unset, not to an empty string.
    if (old)
        setenv("VELTRIN_SITE_HOST", saved.c_str(), 1);
    else
        unsetenv("VELTRIN_SITE_HOST");

    EXPECT_EQ(MakerSiteUrl("h.example:81", "/morvast"), "http://h.example:81/morvast");
}

TEST(ScriptedHttpGet, AnswersInOrderThenFails)
{
    CScriptedHttpGet http;
    http.QueuePage("page", 404);
    std::vector<CHttpResponse> got;
    for (int i = 0; i < 2; ++i)
        http.Get("http://h/" + std::to_string(i), [&](const CHttpResponse& r) { got.push_back(r); });
    ASSERT_EQ(got.size(), 2u);
    // `ok` says that an answer came, whatever its status, so a 404 page counts.
    EXPECT_TRUE(got[0].ok);
    EXPECT_EQ(got[0].status, 404);
    EXPECT_EQ(got[0].body, "page");
    EXPECT_FALSE(got[1].ok);  // nothing queued: no connection
    EXPECT_EQ(http.Requests(), (std::vector<std::string>{"http://h/0", "http://h/1"}));
}

}  // namespace
