#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QThreadPool>

#include "TestApp.h"
#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "app/MorvastApp.h"
#include "app/StartDoc.h"
#include "app/StartView.h"

namespace {

TEST(VersionChunk, KeywordMustStandAfterTheFirstCharacter)
{
    struct Case {
        std::string chunk;
        std::optional<std::string> version;
    };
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
    ASSERT_TRUE(longText);
    EXPECT_LE(longText->size(), 64u);
}

TEST(VersionQuery, ReadsThePageInChunks)
{
    const std::string host = "site.test";
    {
        CScriptedHttpGet http;
        http.QueueFailure();
        EXPECT_EQ(QueryLatestVersion(http, host), std::optional<std::string>("未联网成功"));
        ASSERT_EQ(http.Requests().size(), 1u);
        EXPECT_EQ(http.Requests()[0], "http://site.test/morvast");
    }
    {
        CScriptedHttpGet http;  // found in the second chunk
        http.QueuePage(std::string(1024, ' ') + "<h1>边坡计算 Veltrin V2.6_2019</h1>");
        EXPECT_EQ(QueryLatestVersion(http, host), std::optional<std::string>("最新版本：Veltrin V2.6"));
    }
    {
        CScriptedHttpGet http;  // keyword split over the chunk boundary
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

class StartPageView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApp();
        ResetRegistry();
        QThreadPool::globalInstance()->waitForDone();
        ResetTestSite();
    }
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        ResetTestSite();
    }
};

TEST_F(StartPageView, ShowsTheBuiltInPageWhetherOrNotTheSiteAnswers)
{
    for (bool reachable : {true, false}) {
        if (reachable)
            TestSite()->QueuePage("<html/>");
        else
            TestSite()->QueueFailure();
        CStartDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        EXPECT_EQ(doc.GetTitle(), "起始页");
        CStartView view(&doc);
        view.OnInitialUpdate();
        ASSERT_TRUE(WaitFor([&] { return view.IsTested(); }));
        EXPECT_EQ(view.IsSiteReachable(), reachable);
        EXPECT_TRUE(view.Browser()->toPlainText().contains(QStringLiteral("Veltrin 边坡稳定分析")));
    }
    EXPECT_TRUE(BuiltInStartPage().rfind("<?xml", 0) == 0);
}

TEST_F(StartPageView, AViewClosedBeforeTheAnswerIsLeftAlone)
{
    TestSite()->QueuePage("");
    CStartDoc doc;
    doc.OnNewDocument();
    {
        CStartView view(&doc);
        view.OnInitialUpdate();
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();  // the answer finds no view
    SUCCEED();
}

TEST_F(StartPageView, AboutBoxQueriesTheLatestVersionOnAWorker)
{
    CAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle().toStdString(), "关于 Veltrin");
    EXPECT_EQ(dlg.m_pTitle->text().toStdString(), "Veltrin V2.3");
    EXPECT_TRUE(dlg.m_pTitle->font().bold());
    EXPECT_TRUE(dlg.m_pTitle->font().italic());
    EXPECT_EQ(dlg.m_pTitle->font().pixelSize(), 20);
    EXPECT_EQ(dlg.m_pBuild->text().toStdString(), "Build 20170205");
    EXPECT_EQ(dlg.m_pVersion->text().toStdString(), "点击查询软件最新版本-->");

    struct Step {
        bool fail;
        std::string body;
        std::string shown;
    };
    const Step steps[] = {
        {false, "<html>no keyword</html>", "点击查询软件最新版本-->"},  // unchanged
        {false, "<p>边坡计算 Veltrin V2.8_2020</p>", "最新版本：Veltrin V2.8"},
        {true, "", "未联网成功"},
    };
    for (const Step& s : steps) {
        if (s.fail)
            TestSite()->QueueFailure();
        else
            TestSite()->QueuePage(s.body);
        dlg.OnQuery();
        EXPECT_TRUE(dlg.IsQuerying());
        EXPECT_FALSE(dlg.m_pQuery->isEnabled());
        dlg.OnQuery();  // a second press while it runs asks nothing more
        ASSERT_TRUE(WaitFor([&] { return !dlg.IsQuerying(); }));
        EXPECT_TRUE(dlg.m_pQuery->isEnabled());
        EXPECT_EQ(dlg.m_pVersion->text().toStdString(), s.shown);
    }
    EXPECT_EQ(TestSite()->Requests().size(), 3u);
}

}  // namespace
