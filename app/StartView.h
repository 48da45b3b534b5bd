#pragma once
// The start page: tests on a worker whether the maker's site answers and shows the
// built-in page describing the program.

#include <functional>
#include <memory>
#include <string>

#include "app/ChildFrame.h"
#include "platform/HttpGet.h"

class QTextBrowser;

// The getter the program's web requests use; each worker makes its own. Without one set,
// the Qt getter.
using HttpGetFactory = std::function<std::unique_ptr<CHttpGet>()>;
void SetHttpGetFactory(HttpGetFactory factory);
std::unique_ptr<CHttpGet> CreateHttpGet();
// Asks for `url` and waits for the answer (running the thread's events meanwhile), at
// most `timeoutMs`; for worker threads.
CHttpResponse GetAndWait(CHttpGet& http, const std::string& url, int timeoutMs = 15000);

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
    // On the user-interface thread, with the worker's answer.
    void OnSiteTested(bool reachable);

    bool IsTested() const { return m_bTested; }
    bool IsSiteReachable() const { return m_bReachable; }
    QTextBrowser* Browser() const { return m_pBrowser; }

private:
    void LoadBuiltInPage();
    QTextBrowser* m_pBrowser;
    bool m_bTested = false;
    bool m_bReachable = false;
};
