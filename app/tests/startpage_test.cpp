/*
 * Tests finding the newest program version in a web page and choosing the start page, from plain
 * string functions up to the real browser view. The first tests need no network: a scripted getter
 * replays queued answers and records the addresses asked for. The later ones run a small web
 * server in the test's own event loop, so each wait has to keep that loop turning or the server
 * could not reply. The fixture holds the state they share, namely the worker pool, the time limit
 * and the site address in the environment, and lets running workers end before it changes any of
 * it. A test sets the site address first, then opens a view or presses the query button, waits for
 * the outcome and finally compares the paths the server recorded.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    // The expected text starts at the first capital "V", the one of the product name, and ends
    // before "_" or "<" or at the end of the chunk. The small "v" of "version" does not count, so
    // that row finds nothing.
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
    // The text from "V" on is 1 + 40 + 30 = 71 bytes, over the limit of 64. Its tail repeats 0xE4,
    // the lead byte of a three-byte UTF-8 character, so a cut by plain byte count would fall among
    // unfinished characters.
    ASSERT_TRUE(longText);
    EXPECT_LE(longText->size(), 64u);
}

// The query has three outcomes to keep apart: a failed request gives the text for no connection, a
// version found gives that version behind a prefix, and a page without one gives no value.
TEST(VersionQuery, ReadsThePageInChunks)
{
    const std::string host = "site.test";
    {
        // Each block has its own getter, so queued answers and recorded requests do not carry over
        // from one case to the next.
        CScriptedHttpGet http;
        http.QueueFailure();
        EXPECT_EQ(QueryLatestVersion(http, host), std::optional<std::string>("未联网成功"));
        ASSERT_EQ(http.Requests().size(), 1u);
        EXPECT_EQ(http.Requests()[0], "http://site.test/morvast");
    }
    {
        CScriptedHttpGet http;  // found in the second chunk
        // The 1024 blanks fill the first chunk exactly. In the second one the keyword stands at
        // position 4, behind the tag, and so meets the rule that it may not stand at position 0.
        http.QueuePage(std::string(1024, ' ') + "<h1>边坡计算 Veltrin V2.6_2019</h1>");
        EXPECT_EQ(QueryLatestVersion(http, host), std::optional<std::string>("最新版本：Veltrin V2.6"));
    }
    {
        CScriptedHttpGet http;  // keyword split over the chunk boundary
        // The keyword takes 12 bytes in UTF-8. Starting at byte 1020, it has 4 bytes before the
        // boundary at 1024 and 8 after it, so neither chunk holds it whole.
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
    // The getter replays its queue in order: the first call gets the 404 page, the second the
    // failure.
    http.QueuePage("", 404);  // any answer of the server counts
    EXPECT_TRUE(TestSiteReachable(http, "site.test"));
    http.QueueFailure();
    EXPECT_FALSE(TestSiteReachable(http, "site.test"));
    const auto req = http.Requests();
    // The failed attempt is recorded as well, hence two requests.
    ASSERT_EQ(req.size(), 2u);
    EXPECT_EQ(req[0], "http://site.test/");
}

// A web server on a free local port, run by the test's own event loop. It answers each GET
// with the page set for its path (404 for others), keeps silent, or holds the answers back
// until released; every request path is recorded.
class CLocalSite
{
public:
    // The three modes differ only after a request has been read and recorded, so a test can check
    // for a request even when no answer is sent.
    enum class Mode { Answer, Silent, Hold };

    explicit CLocalSite(Mode mode = Mode::Answer) : m_Mode(mode)
    {
        // Port 0 lets the system pick a free port. EXPECT is used because the ASSERT macros return
        // from the function, which a constructor does not allow.
        EXPECT_TRUE(m_Server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_Server, &QTcpServer::newConnection, [this] {
            // The loop empties the queue, since more than one connection may be waiting when the
            // handler runs.
            while (QTcpSocket* socket = m_Server.nextPendingConnection()) {
                // As children of the server the sockets are deleted together with it.
                socket->setParent(&m_Server);
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { OnData(socket); });
            }
        });
    }
    // A port on which nothing listens: connections are refused.
    static std::string RefusingHost()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        // The port must be read before the close, because a server that no longer listens reports
        // port 0.
        const quint16 port = probe.serverPort();
        probe.close();
        return "127.0.0.1:" + std::to_string(port);
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(m_Server.serverPort()); }
    // The key is the request target as the browser sends it, query included: "/?page_id=365" and
    // "/" are different pages. Setting a path again replaces its page.
    void SetPage(const std::string& path, const std::string& html) { m_Pages[path] = html; }
    std::vector<std::string> Requests() const { return m_Requests; }
    bool Requested(const std::string& path) const
    {
        return std::find(m_Requests.begin(), m_Requests.end(), path) != m_Requests.end();
    }
    void Release()
    {
        // The mode changes first, so requests that arrive after the release are answered directly.
        m_Mode = Mode::Answer;
        // A client may have gone while its answer was held. The QPointer is null once the socket
        // is deleted, and such an entry is skipped.
        for (auto& [socket, path] : m_Held)
            if (socket)
                Answer(socket, path);
        m_Held.clear();
    }

private:
    void OnData(QTcpSocket* socket)
    {
        // A request may arrive in several pieces. Each socket collects its own bytes until the
        // blank line that ends the headers; a GET has no body to wait for.
        QByteArray& buffer = m_Buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // "GET /morvast HTTP/1.1" splits into three parts, and part 1 is the path. The parts are
        // taken before the buffer is emptied for the next request.
        const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.clear();
        const std::string path = line.size() >= 2 ? line[1].toStdString() : std::string();
        m_Requests.push_back(path);
        if (m_Mode == Mode::Silent)
            return;
        if (m_Mode == Mode::Hold) {
            m_Held.emplace_back(socket, path);
            return;
        }
        Answer(socket, path);
    }
    void Answer(QTcpSocket* socket, const std::string& path)
    {
        const auto page = m_Pages.find(path);
        const bool found = page != m_Pages.end();
        const QByteArray body = QByteArray::fromStdString(found ? page->second : "not found");
        QByteArray reply = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
        // Content-Length counts bytes, not characters. The body is already UTF-8 here, so its size
        // is right for the Chinese pages too.
        reply += "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        socket->write(reply);
        // The disconnect lets Qt send the bytes still waiting to be written before the connection
        // closes, in line with the "Connection: close" header.
        socket->disconnectFromHost();
    }

    Mode m_Mode;
    QTcpServer m_Server;
    std::map<std::string, std::string> m_Pages;
    std::map<QTcpSocket*, QByteArray> m_Buffers;
    std::vector<std::pair<QPointer<QTcpSocket>, std::string>> m_Held;
    std::vector<std::string> m_Requests;
};

// The tests recognise this page by its title and click the link by its id. The link asks for a new
// window, which is the case the view has to redirect into itself.
const char* const kSitePage = "<html><head><title>Veltrin 官方网站</title></head><body>"
                              "<p>欢迎访问边坡计算软件网站</p>"
                              "<a id='next' href='/?page_id=2' target='_blank'>下载</a></body></html>";

// The page's text, as the browser view shows it.
QString PageText(QWebEngineView* view)
{
    // The callback can still come after the wait has run out. It holds its own reference to the
    // shared result, so it then writes to live memory and not to a dead local.
    auto text = std::make_shared<std::optional<QString>>();
    view->page()->toPlainText([text](const QString& t) { *text = t; });
    WaitFor([&] { return text->has_value(); }, 10000);
    return text->value_or(QString());
}

// The tests of this file reach a real web server on a local port through the program's
// own getter and browser view.
class StartPageView : public ::testing::Test
{
protected:
    // This is the program's own limit for a request. The silent server uses it up in full, so it
    // is kept short.
    static constexpr int kTimeoutMs = 1500;
    static constexpr int kWaitMs = 20000;  // far beyond any answer; a hang fails the test

    void SetUp() override
    {
        TestApp();
        ResetRegistry();
        // A worker left from an earlier test could still use the getter factory, so the pool has
        // to be idle before the factory is replaced.
        QThreadPool::globalInstance()->waitForDone();
        SetHttpGetFactory({});
        SetWebTimeoutMs(kTimeoutMs);
    }
    void TearDown() override
    {
        // The order matters: first the workers end, then the event loop delivers what they handed
        // back, and only then are the time limit and the site changed.
        WaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, kWaitMs);
        QCoreApplication::processEvents();
        SetWebTimeoutMs(0);
        ResetTestSite();
        UseScriptedSite();
    }
    static void UseSite(const std::string& host)
    {
        // The address is passed through the environment, so it must be set before the view or the
        // dialog starts its request.
        qputenv("VELTRIN_SITE_HOST", QByteArray::fromStdString(host));
    }
    static bool ShowsBuiltInPage(CStartView& view)
    {
        // The title is checked first, because reading the text runs the event loop again; that is
        // done only once the right title is there.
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
    EXPECT_TRUE(PageText(view.Browser()).contains(QStringLiteral("欢迎访问边坡计算软件网站")));
    const std::vector<std::string> requests = site.Requests();
    // At least two requests are needed, not exactly two, since a browser may ask for more, such as
    // an icon.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0], "/");  // the reachability test
    EXPECT_EQ(requests[1], "/?page_id=365");
    EXPECT_EQ(view.Browser()->url().toString().toStdString(), "http://" + site.Host() + "/?page_id=365");

    // A link, one that asks for a new window too, opens in the view.
    view.Browser()->page()->runJavaScript(QStringLiteral("document.getElementById('next').click();"));
    // The script runs asynchronously, so the new title is awaited. It is read from the same view,
    // which proves that the link did not open elsewhere.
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
        // The limit is 1500 + 3000 = 4500 ms: the request's own limit plus room for a slow
        // machine.
        EXPECT_LT(clock.elapsed(), kTimeoutMs + 3000);
        EXPECT_FALSE(view.IsSiteReachable());
        ASSERT_TRUE(WaitFor([&] { return ShowsBuiltInPage(view); }, kWaitMs))
            << view.Browser()->title().toStdString();
    }
    // One request in all: the refused case goes to another port, and after a failed test the start
    // page itself is not asked for.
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
        // Waiting for the recorded request makes sure that the worker is in the middle of its
        // question when the scope ends and deletes the view.
        ASSERT_TRUE(WaitFor([&] { return site.Requested("/"); }, kWaitMs));
    }
    site.Release();  // the answer comes after the view has gone
    ASSERT_TRUE(
        WaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, kWaitMs));
    QCoreApplication::processEvents();  // the handed-back answer finds no view
    EXPECT_FALSE(site.Requested("/?page_id=365"));

    // A view opened afterwards is served as usual.
    CStartView next(&doc);
    // The release has switched the server to answering, and the document outlives both views, so
    // this view runs the normal course from the beginning.
    next.OnInitialUpdate();
    ASSERT_TRUE(WaitFor([&] { return next.IsTested(); }, kWaitMs));
    EXPECT_TRUE(next.IsSiteReachable());
    EXPECT_TRUE(
        WaitFor([&] { return next.Browser()->title() == QStringLiteral("Veltrin 官方网站"); }, kWaitMs));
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
    // The dialog stays open over all the steps, so their order counts. The first step must leave
    // the opening text, and the repeated version shows that a failure text is replaced again.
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
        ASSERT_TRUE(WaitFor([&] { return !dlg.IsQuerying(); }, kWaitMs));
        EXPECT_TRUE(dlg.m_pQuery->isEnabled());
        EXPECT_EQ(dlg.m_pVersion->text().toStdString(), s.shown);
    }
    // Each step asks exactly once although the button is pressed twice in it. The site with a
    // version serves two steps and therefore has two requests.
    EXPECT_EQ(plain.Requests(), (std::vector<std::string>{"/morvast"}));
    EXPECT_EQ(versioned.Requests(), (std::vector<std::string>{"/morvast", "/morvast"}));
    EXPECT_EQ(silent.Requests(), (std::vector<std::string>{"/morvast"}));
}

}  // namespace
