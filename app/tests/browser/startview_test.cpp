// The start page's browser view, which loads pages in the browser engine: these tests run
// in a program of their own (see SanitizerOptions.cpp).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThreadPool>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/StartDoc.h"
#include "app/StartView.h"
#include "app/tests/LocalSite.h"
#include "app/tests/TestApp.h"

namespace {

const char* const kSitePage = "<html><head><title>Veltrin 官方网站</title></head><body>"
                              "<p>欢迎访问边坡计算软件网站</p>"
                              "<a id='next' href='/?page_id=2' target='_blank'>下载</a></body></html>";

// The page's text, as the browser view shows it.
QString PageText(QWebEngineView* view)
{
    auto text = std::make_shared<std::optional<QString>>();
    view->page()->toPlainText([text](const QString& t) { *text = t; });
    WaitFor([&] { return text->has_value(); }, 10000);
    return text->value_or(QString());
}

// The view reaches a real web server on a local port through the program's own getter.
class StartPageView : public LocalSiteTest
{
protected:
    static bool ShowsBuiltInPage(CStartView& view)
    {
        return view.Browser()->title() == QStringLiteral("Veltrin 起始页") &&
               PageText(view.Browser()).contains(QStringLiteral("Veltrin 边坡稳定分析"));
    }
};

TEST_F(StartPageView, ReachableSiteShowsItsStartPageAndItsLinksWork)
{
    CLocalSite site;
    site.SetPage("/", "<html>home</html>");
    site.SetPage("/?page_id=365", kSitePage);
    site.SetPage("/?page_id=2", "<html><head><title>下载页</title></head><body>下载</body></html>");
    UseSite(site.Host());
    CStartDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetTitle(), "起始页");
    CStartView view(&doc);
    view.resize(640, 480);
    view.show();
    view.OnInitialUpdate();
    ASSERT_TRUE(WaitFor([&] { return view.IsTested(); }, kWaitMs));
    EXPECT_TRUE(view.IsSiteReachable());
    ASSERT_TRUE(
        WaitFor([&] { return view.Browser()->title() == QStringLiteral("Veltrin 官方网站"); }, kWaitMs))
        << view.Browser()->title().toStdString();
    // The title is parsed before the body: the text may come a moment later.
    EXPECT_TRUE(WaitFor(
        [&] { return PageText(view.Browser()).contains(QStringLiteral("欢迎访问边坡计算软件网站")); },
        kWaitMs));
    const std::vector<std::string> requests = site.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0], "/");  // the reachability test
    EXPECT_EQ(requests[1], "/?page_id=365");
    EXPECT_EQ(view.Browser()->url().toString().toStdString(), "http://" + site.Host() + "/?page_id=365");

    // A link, one that asks for a new window too, opens in the view.
    view.Browser()->page()->runJavaScript(QStringLiteral("document.getElementById('next').click();"));
    ASSERT_TRUE(WaitFor([&] { return view.Browser()->title() == QStringLiteral("下载页"); }, kWaitMs))
        << view.Browser()->title().toStdString();
    EXPECT_TRUE(site.Requested("/?page_id=2"));
}

TEST_F(StartPageView, UnreachableSiteGivesTheBuiltInPageWithinTheTimeOut)
{
    CLocalSite silent(CLocalSite::Mode::Silent);
    struct Case {
        const char* what;
        std::string host;
    };
    const Case cases[] = {
        {"connection refused", CLocalSite::RefusingHost()},
        {"server never answers", silent.Host()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseSite(c.host);
        CStartDoc doc;
        doc.OnNewDocument();
        CStartView view(&doc);
        QElapsedTimer clock;
        clock.start();
        view.OnInitialUpdate();
        ASSERT_TRUE(WaitFor([&] { return view.IsTested(); }, kWaitMs));
        EXPECT_LT(clock.elapsed(), kTimeoutMs + 6000);  // well below the 10 s of the program
        EXPECT_FALSE(view.IsSiteReachable());
        ASSERT_TRUE(WaitFor([&] { return ShowsBuiltInPage(view); }, kWaitMs))
            << view.Browser()->title().toStdString();
    }
    EXPECT_EQ(silent.Requests(), (std::vector<std::string>{"/"}));
    EXPECT_TRUE(BuiltInStartPage().rfind("<?xml", 0) == 0);
}

TEST_F(StartPageView, AViewClosedBeforeTheAnswerIsLeftAlone)
{
    CLocalSite site(CLocalSite::Mode::Hold);
    site.SetPage("/", "<html>home</html>");
    site.SetPage("/?page_id=365", kSitePage);
    UseSite(site.Host());
    CStartDoc doc;
    doc.OnNewDocument();
    {
        CStartView view(&doc);
        view.OnInitialUpdate();
        ASSERT_TRUE(WaitFor([&] { return site.Requested("/"); }, kWaitMs));
    }
    site.Release();  // the answer comes after the view has gone
    ASSERT_TRUE(
        WaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, kWaitMs));
    QCoreApplication::processEvents();  // the handed-back answer finds no view
    EXPECT_FALSE(site.Requested("/?page_id=365"));

    // A view opened afterwards is served as usual.
    CStartView next(&doc);
    next.OnInitialUpdate();
    ASSERT_TRUE(WaitFor([&] { return next.IsTested(); }, kWaitMs));
    EXPECT_TRUE(next.IsSiteReachable());
    EXPECT_TRUE(
        WaitFor([&] { return next.Browser()->title() == QStringLiteral("Veltrin 官方网站"); }, kWaitMs));
}

}  // namespace
