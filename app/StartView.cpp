/*
 * Shows a start page in an embedded browser, either the maker's site or a page built into the
 * program. The view keeps the host, a worker requests the site's root through a getter from the
 * replaceable factory, and the yes or no comes back to the view, which then loads one of the two
 * pages. The factory and the time-out are process-wide and are read on workers, hence the mutex
 * and the atomic. The engine set-up has to run earlier, because it works through environment
 * variables and an application attribute.
 */
#include "app/StartView.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <atomic>
#include <mutex>

#include "app/Background.h"
#include "app/MainFrame.h"
#include "platform/qt/QtHttpGet.h"

namespace {

// The XML declaration follows the opening parenthesis directly, since XML allows nothing before
// it, not even a line break.
const char* const kStartPage = R"HTML(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd">
<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="zh-CN">
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8" />
<title>Veltrin 起始页</title>
<style type="text/css">
body { font-family: sans-serif; margin: 24px 40px; color: #222222; background: #ffffff; }
h1 { color: #2a5aa0; font-size: 22px; margin-bottom: 4px; }
h2 { color: #2a5aa0; font-size: 16px; margin-top: 18px; border-bottom: 1px solid #c4d9f1; }
p, li { font-size: 13px; line-height: 150%; }
.note { color: #666666; font-size: 12px; }
</style>
</head>
<body>
<h1>Veltrin 边坡稳定分析</h1>
<p class="note">Veltrin V2.3 — 岩土边坡与滑坡的二维极限平衡条分法计算软件</p>

<h2>用途</h2>
<p>Veltrin 在二维剖面上分析土质与岩质边坡（以及滑坡）的稳定性：计算边坡的稳定系数 Fs，
或在给定的安全系数下计算滑坡的剩余下滑力，为边坡设计与治理提供依据。</p>

<h2>模型数据</h2>
<ul>
<li>坡面线、各岩土层的底界线及其重度、黏聚力 c、内摩擦角 φ（水上与水下）和锚固体粘结强度；</li>
<li>水位线，可按总应力法或有效应力法计算；</li>
<li>点荷载、线荷载与锚杆（索），可考虑地震力（水平与竖向地震系数）。</li>
</ul>

<h2>计算方法</h2>
<ul>
<li>圆弧滑面：瑞典条分法、简化 Bishop 法、传递系数法（KT 显式解与 R/K 隐式解），计算方法与校核方法可分别选择；</li>
<li>圆弧滑面的搜索：指定圆心与半径、指定圆心搜索范围、指定圆弧出口与入口范围、全自动搜索；</li>
<li>指定折线滑面：传递系数法显式解或隐式解，可计算稳定系数或剩余下滑力。</li>
</ul>

<h2>计算结果</h2>
<p>计算给出最危险滑面及其稳定系数，按稳定系数分级着色显示所有搜索圆心并附图例；
查询状态下可查看条块信息表与锚杆信息表、查询各个圆心的稳定系数、显示指定范围的滑面，
并可将计算书导出为 EXCEL 表格（*.xls）。</p>

<h2>与 CAD 交换数据</h2>
<p>在 CAD 中使用数据插件 Quillet 拾取坡面线、地层线、水位线、荷载、锚杆与滑面设置，
点击“导出”后回到 Veltrin，使用“导入”即可得到模型数据；计算完成后，在查询状态下使用“图形”
导出结果图形，再在 CAD 端点击“导入图形”，滑面线、条块竖条与条块编号即绘制到原来的位置。</p>

<h2>开始使用</h2>
<p>点击“新建”建立新工程，或点击“打开”打开已有的工程文件（*.vlt）。</p>
</body>
</html>
)HTML";

std::mutex g_FactoryMutex;
HttpGetFactory g_Factory;
std::atomic<int> g_WebTimeoutMs{10000};

// The start page's browser: a link that asks for a new window opens in the view itself.
class CStartBrowser : public QWebEngineView
{
public:
    using QWebEngineView::QWebEngineView;

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override { return this; }
};

// Appends a flag to the space-separated list unless it is already there as a whole word: "--a"
// plus "--disable-gpu" gives "--a --disable-gpu", and adding it again changes nothing.
void AddChromiumFlag(QByteArray& flags, const QByteArray& flag)
{
    if (flags.split(' ').contains(flag))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += flag;
}

}  // namespace

void PrepareBrowserEngine()
{
    // Starts from the flags the user has set, so the additions below extend them instead of
    // replacing them.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (::geteuid() == 0)
        AddChromiumFlag(flags, "--no-sandbox");
    // The engine's own log (graphics set-up, GPU errors) only when the user asks for it.
    if (!flags.contains("--log-level"))
        AddChromiumFlag(flags, "--log-level=3");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal")) {
        AddChromiumFlag(flags, "--disable-gpu");
        // A backend the user has chosen is kept; software drawing is only the default here.
        if (qgetenv("QT_QUICK_BACKEND").isEmpty())
            qputenv("QT_QUICK_BACKEND", "software");
    }
    if (!flags.isEmpty())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    // Qt reads this attribute while the application object is constructed, so setting it later
    // would have no effect.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine lists its graphics set-up on every start: shown only when asked for (the
    // user's QT_LOGGING_RULES come after these).
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

void SetHttpGetFactory(HttpGetFactory factory)
{
    std::lock_guard<std::mutex> lock(g_FactoryMutex);
    g_Factory = std::move(factory);
}

std::unique_ptr<CHttpGet> CreateHttpGet()
{
    HttpGetFactory f;
    {
        // Only the copy is made under the lock. The factory runs after its release, so a slow one
        // holds up nobody and one that calls SetHttpGetFactory does not deadlock.
        std::lock_guard<std::mutex> lock(g_FactoryMutex);
        f = g_Factory;
    }
    // A factory that returns null falls through to the Qt getter, so the result is never null.
    if (f)
        if (auto http = f())
            return http;
    return std::make_unique<CQtHttpGet>(WebTimeoutMs());
}

// Zero and negative values restore the default of 10000 ms.
void SetWebTimeoutMs(int ms) { g_WebTimeoutMs = ms > 0 ? ms : 10000; }

int WebTimeoutMs() { return g_WebTimeoutMs; }

// Turns the callback of Get into a blocking call: a local event loop runs until the answer or the
// timer quits it.
CHttpResponse GetAndWait(CHttpGet& http, const std::string& url, int timeoutMs)
{
    auto result = std::make_shared<CHttpResponse>();
    auto done = std::make_shared<bool>(false);
    QEventLoop loop;
    http.Get(url, [result, done, &loop](const CHttpResponse& r) {
        *result = r;
        *done = true;
        loop.quit();
    });
    // The getter may already have answered inside Get. Quitting a loop that is not yet running
    // does nothing, so exec() would then wait out the whole time-out.
    if (!*done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs > 0 ? timeoutMs : WebTimeoutMs());
        loop.exec();
        // Either the answer or the timer can end the loop; the flag tells which, and a time-out is
        // reported as a failed response.
        if (!*done) {
            result->ok = false;
            result->error = "timeout";
        }
    }
    return *result;
}

const std::string& BuiltInStartPage()
{
    static const std::string page(kStartPage);
    return page;
}

bool TestSiteReachable(CHttpGet& http, const std::string& host)
{
    // Any answer of the server counts; the getter keeps no cache, so it is always fresh.
    return GetAndWait(http, MakerSiteUrl(host, "/")).ok;
}

CStartView::CStartView(CDocument* doc, QWidget* parent) : CView(doc, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pBrowser = new CStartBrowser(this);
    m_pBrowser->setObjectName(QStringLiteral("StartBrowser"));
    layout->addWidget(m_pBrowser);
}

void CStartView::LoadBuiltInPage() { m_pBrowser->setHtml(QString::fromStdString(BuiltInStartPage())); }

void CStartView::OnInitialUpdate()
{
    // Kept in the view so that the page loaded later comes from the host that was tested. The
    // worker gets its own copy and does not touch the view.
    m_strHost = MakerSiteHost();
    // The answer comes back on the user-interface thread; the view may be gone by then.
    RunInBackground(
        this,
        [host = m_strHost] {
            std::unique_ptr<CHttpGet> http = CreateHttpGet();
            return TestSiteReachable(*http, host);
        },
        [](CStartView& view, bool reachable) { view.OnSiteTested(reachable); });
}

void CStartView::OnSiteTested(bool reachable)
{
    m_bTested = true;
    m_bReachable = reachable;
    if (!reachable) {
        LoadBuiltInPage();
        return;
    }
    // The host is still empty when this is called without OnInitialUpdate before it.
    if (m_strHost.empty())
        m_strHost = MakerSiteHost();
    m_pBrowser->load(QUrl(QString::fromStdString(MakerSiteUrl(m_strHost, kStartPagePath))));
}

void CStartView::OnActivateView(bool activate)
{
    if (!activate)
        return;
    if (CMainFrame* frame = CMainFrame::Get()) {
        frame->m_wndInfoView.DeleteAllItems();
        frame->m_wndOutput.ShowWelcome();
    }
}
