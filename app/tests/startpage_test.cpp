/*
 * Checks how the program finds its latest version text, from the string search up to the about
 * box. The lower tests feed page text straight to the parser or script the HTTP answers, so they
 * need no network. The last one drives the dialog against local servers, with one dialog carried
 * through all steps, so each step starts from the label the previous one left.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

#include "TestApp.h"
#include "app/AboutDlg.h"
#include "app/StartView.h"
#include "app/tests/LocalSite.h"

namespace {

TEST(VersionChunk, KeywordMustStandAfterTheFirstCharacter)
{
    struct Case {
        std::string chunk;
        std::optional<std::string> version;
    };
    // The result runs from the first "V" in the chunk, wherever the keyword stands, up to "_",
    // markup or the end. That is why the product name is part of it.
    const Case cases[] = {
        {"<p>边坡计算软件 Veltrin V2.4_20180101</p>", "Veltrin V2.4"},
        {"边坡计算软件 Veltrin V2.4_20180101", std::nullopt},  // keyword at position 0
        {"x边坡计算 Veltrin V2.5", "Veltrin V2.5"},            // no "_": to the end
        {"x边坡计算 Veltrin V2.5<br/>_", "Veltrin V2.5"},      // markup ends it
        {"x边坡计算 no version here_", std::nullopt},          // no "V"
        {"Veltrin V3.0_ 说明：边坡计算", "Veltrin V3.0"},      // "V" before the keyword
        {"nothing at all", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindVersionInChunk(c.chunk), c.version) << c.chunk;
    // A runaway text is cut on a character boundary.
    const auto longText =
        FindVersionInChunk("x边坡计算 V" + std::string(40, 'a') + std::string(30, '\xe4'));
    // From its "V" the text is 1 + 40 + 30 = 71 bytes, so the 64-byte limit has to act here.
    ASSERT_TRUE(longText);
    EXPECT_LE(longText->size(), 64u);
}

TEST(VersionQuery, ReadsThePageInChunks)
{
    const std::string host = "site.test";
    {
        CScriptedHttpGet http;
        http.QueueFailure();
        // A failed request yields a text to show, whereas a page without a version yields nullopt.
        EXPECT_EQ(QueryLatestVersion(http, host), std::optional<std::string>("未联网成功"));
        ASSERT_EQ(http.Requests().size(), 1u);
        EXPECT_EQ(http.Requests()[0], "http://site.test/morvast");
    }
    {
        CScriptedHttpGet http;  // found in the second chunk
        // The spaces fill the first 1024-byte chunk exactly. The second starts with "<h1>", which
        // keeps the keyword off position 0.
        http.QueuePage(std::string(1024, ' ') + "<h1>边坡计算 Veltrin V2.6_2019</h1>");
        EXPECT_EQ(QueryLatestVersion(http, host), std::optional<std::string>("最新版本：Veltrin V2.6"));
    }
    {
        CScriptedHttpGet http;  // keyword split over the chunk boundary
        // The keyword takes 12 bytes in UTF-8. After 1020 spaces only 4 of them fit in the first
        // chunk, so neither chunk holds it whole.
        std::string body(1020, ' ');
        body += "边坡计算 Veltrin V2.7_x";
        http.QueuePage(body);
        EXPECT_EQ(QueryLatestVersion(http, host), std::nullopt);
    }
    {
        CScriptedHttpGet http;
        http.QueuePage("<html>nothing</html>");
        EXPECT_EQ(QueryLatestVersion(http, host), std::nullopt);
    }
}

TEST(StartPage, ReachabilityTestAsksForTheHomePage)
{
    CScriptedHttpGet http;
    http.QueuePage("", 404);  // any answer of the server counts
    EXPECT_TRUE(TestSiteReachable(http, "site.test"));
    http.QueueFailure();
    EXPECT_FALSE(TestSiteReachable(http, "site.test"));
    const auto req = http.Requests();
    ASSERT_EQ(req.size(), 2u);
    EXPECT_EQ(req[0], "http://site.test/");
}

// The about box asks a real web server on a local port through the program's own getter.
using AboutBox = LocalSiteTest;

TEST_F(AboutBox, QueriesTheLatestVersionOnAWorker)
{
    CAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle().toStdString(), "关于 Veltrin");
    EXPECT_EQ(dlg.m_pTitle->text().toStdString(), "Veltrin V2.3");
    EXPECT_TRUE(dlg.m_pTitle->font().bold());
    EXPECT_TRUE(dlg.m_pTitle->font().italic());
    EXPECT_EQ(dlg.m_pTitle->font().pixelSize(), 20);
    EXPECT_EQ(dlg.m_pBuild->text().toStdString(), "Build 20170205");
    EXPECT_EQ(dlg.m_pVersion->text().toStdString(), "点击查询软件最新版本-->");

    CLocalSite plain;
    plain.SetPage("/morvast", "<html>no keyword</html>");
    CLocalSite versioned;
    versioned.SetPage("/morvast", "<html><body><p>边坡计算软件 Veltrin V2.8_20200101</p></body></html>");
    CLocalSite silent(CLocalSite::Mode::Silent);
    struct Step {
        const char* what;
        std::string host;
        std::string shown;
    };
    // The order matters: a page without the keyword leaves the label alone, so that step must run
    // while the initial text is still shown.
    const Step steps[] = {
        {"no keyword on the page", plain.Host(), "点击查询软件最新版本-->"},  // unchanged
        {"version on the page", versioned.Host(), "最新版本：Veltrin V2.8"},
        {"connection refused", CLocalSite::RefusingHost(), "未联网成功"},
        {"version found again", versioned.Host(), "最新版本：Veltrin V2.8"},
        {"server never answers", silent.Host(), "未联网成功"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        UseSite(s.host);
        dlg.OnQuery();
        EXPECT_TRUE(dlg.IsQuerying());
        EXPECT_FALSE(dlg.m_pQuery->isEnabled());
        dlg.OnQuery();  // a second press while it runs asks nothing more
        // A fatal check, because a query still running would make the next step's press do
        // nothing.
        ASSERT_TRUE(WaitFor([&] { return !dlg.IsQuerying(); }, kWaitMs));
        EXPECT_TRUE(dlg.m_pQuery->isEnabled());
        EXPECT_EQ(dlg.m_pVersion->text().toStdString(), s.shown);
    }
    // One entry per step that used the server, two for the versioned one. An extra entry would
    // mean the second press had sent a request.
    EXPECT_EQ(plain.Requests(), (std::vector<std::string>{"/morvast"}));
    EXPECT_EQ(versioned.Requests(), (std::vector<std::string>{"/morvast", "/morvast"}));
    EXPECT_EQ(silent.Requests(), (std::vector<std::string>{"/morvast"}));
}

}  // namespace
