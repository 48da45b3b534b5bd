#pragma once
// The start page: tests on a worker whether the maker's site answers, then shows in a
// browser view the site's start page, or the built-in page describing the program.

#include <functional>
#include <memory>
#include <string>

#include "app/ChildFrame.h"
#include "platform/HttpGet.h"

class QWebEngineView;

// Sets up the browser engine for this process; call before the QApplication is made. As
// root the engine's sandbox is off (it refuses to start otherwise), on a platform without a
// screen (offscreen, minimal) it draws without the GPU, and its diagnostics stay off unless
// the user's QT_LOGGING_RULES or QTWEBENGINE_CHROMIUM_FLAGS (--log-level) ask for them.
void PrepareBrowserEngine();

// The getter the program's web requests use; each worker makes its own. Without one set,
// the Qt getter.
using HttpGetFactory = std::function<std::unique_ptr<CHttpGet>()>;
void SetHttpGetFactory(HttpGetFactory factory);
std::unique_ptr<CHttpGet> CreateHttpGet();
// How long a web request may go without an answer (10 s unless set).
void SetWebTimeoutMs(int ms);
int WebTimeoutMs();
// Asks for `url` and waits for the answer (running the thread's events meanwhile), at
// most `timeoutMs` (0: the web time-out); for worker threads.
CHttpResponse GetAndWait(CHttpGet& http, const std::string& url, int timeoutMs = 0);

// Path of the site's start page.
inline constexpr const char* kStartPagePath = "/?page_id=365";

// The built-in start page (UTF-8 XHTML).
const std::string& BuiltInStartPage();
// Reachability test of the maker's home page; blocks, so it runs on a worker.
bool TestSiteReachable(CHttpGet& http, const std::string& host);

class CStartView : public CView
{
    Q_OBJECT
public:
    explicit CStartView(CDocument* doc, QWidget* parent = nullptr);

    // Starts the reachability test; its answer comes back through OnSiteTested.
    void OnInitialUpdate() override;
    // Empties the information tree and shows the welcome line.
    void OnActivateView(bool activate) override;
    // On the user-interface thread, with the worker's answer: the site's start page when
    // it can be reached, else the built-in page.
    void OnSiteTested(bool reachable);

    bool IsTested() const { return m_bTested; }
    bool IsSiteReachable() const { return m_bReachable; }
    QWebEngineView* Browser() const { return m_pBrowser; }

private:
    void LoadBuiltInPage();
    QWebEngineView* m_pBrowser;
    std::string m_strHost;
    bool m_bTested = false;
    bool m_bReachable = false;
};
