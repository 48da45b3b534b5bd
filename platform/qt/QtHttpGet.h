#pragma once
// HTTP GET through QNetworkAccessManager, on the thread that made the object (which needs a
// running Qt event loop). A transfer that stalls longer than the timeout, or whose page
// grows beyond the size limit, fails.

#include <memory>

#include "platform/HttpGet.h"

class QNetworkAccessManager;

class CQtHttpGet : public CHttpGet
{
public:
    explicit CQtHttpGet(int timeoutMs = 10000, long long maxBytes = 1 << 20);
    ~CQtHttpGet() override;  // pending requests are dropped without calling back
    CQtHttpGet(const CQtHttpGet&) = delete;
    CQtHttpGet& operator=(const CQtHttpGet&) = delete;

    void Get(const std::string& url, Done done) override;
    int TimeoutMs() const { return m_TimeoutMs; }

private:
    std::unique_ptr<QNetworkAccessManager> m_Manager;
    int m_TimeoutMs;
    long long m_MaxBytes;
};
