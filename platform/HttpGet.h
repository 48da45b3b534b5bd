#pragma once
// HTTP GET of one page, answered once through a callback; and the maker's web site.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct CHttpResponse {
    bool ok = false;    // a response arrived (whatever its status)
    int status = 0;     // HTTP status code when known
    std::string body;   // the page's bytes
    std::string error;  // why it failed, for logs
};

class CHttpGet
{
public:
    using Done = std::function<void(const CHttpResponse&)>;
    virtual ~CHttpGet() = default;
    // Asks for `url`. `done` is called exactly once on the caller's thread, possibly before
    // Get returns; never after the object is destroyed.
    virtual void Get(const std::string& url, Done done) = 0;
};

// Host of the maker's web site: $VELTRIN_SITE_HOST when it is a plain host name (with an
// optional port), else the built-in one.
std::string MakerSiteHost();
// "http://" + host + path ("/morvast", "/?page_id=365", "/").
std::string MakerSiteUrl(std::string_view host, std::string_view path);
// Letters, digits, '.', '-' and an optional ":port"; at most 253 characters.
bool IsPlainHostName(std::string_view host);

// Scripted GET for tests: answers come from a queue (an empty queue answers with a failed
// connection), every requested address is recorded. Answers before Get returns.
class CScriptedHttpGet : public CHttpGet
{
public:
    void QueueResponse(CHttpResponse response);
    void QueuePage(std::string body, int status = 200);
    void QueueFailure(std::string error = "no connection");
    void Get(const std::string& url, Done done) override;
    std::vector<std::string> Requests() const;

private:
    mutable std::mutex m_Mutex;
    std::deque<CHttpResponse> m_Responses;
    std::vector<std::string> m_Requests;
};
