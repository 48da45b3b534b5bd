#pragma once
// The start page: tests on a worker whether the maker's site answers and shows the
// built-in page describing the program.

#include <string>

#include "app/ChildFrame.h"

class QTextBrowser;
class CHttp;

// The built-in start page (UTF-8 XHTML).
const std::string& BuiltInStartPage();
// Reachability test of the maker's home page; blocks, so it runs on a worker.
bool TestSiteReachable(CHttp& http, const std::string& host);

class CStartView : public CView {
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
