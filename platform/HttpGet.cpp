/*
 * Checks host names, builds site addresses and plays back queued responses. Each request takes the
 * oldest response, or a failure when none is left, and its callback runs inside Get, before Get
 * returns. MakerSiteUrl joins its parts as given, so the host check has to come earlier, as it
 * does in MakerSiteHost.
 */
#include "platform/HttpGet.h"

#include <cstdlib>

namespace {
constexpr const char* kDefaultHost = "www.veltrin.example";
}

bool IsPlainHostName(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    const std::size_t colon = host.find(':');
    // Without a colon the name is the whole string; "a.b:80" splits into "a.b" and "80". A second
    // colon lands in the port and fails its digit test.
    const std::string_view name = host.substr(0, colon);
    if (name.empty() || name.front() == '.' || name.front() == '-')
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-';
        if (!ok)
            return false;
    }
    if (colon == std::string_view::npos)
        return true;
    const std::string_view port = host.substr(colon + 1);
    // At most five digits keep the value within 99999, so the sum below can't overflow; "70000"
    // passes the loop and fails the final range test.
    if (port.empty() || port.size() > 5)
        return false;
    long value = 0;
    for (char c : port) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value > 0 && value <= 65535;
}

std::string MakerSiteHost()
{
    if (const char* h = std::getenv("VELTRIN_SITE_HOST"); h && IsPlainHostName(h))
        return h;
    return kDefaultHost;
}

std::string MakerSiteUrl(std::string_view host, std::string_view path)
{
    std::string url = "http://";
    url += host;
    url += path;
    return url;
}

void CScriptedHttpGet::QueueResponse(CHttpResponse response)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Responses.push_back(std::move(response));
}

void CScriptedHttpGet::QueuePage(std::string body, int status)
{
    CHttpResponse r;
    r.ok = true;
    r.status = status;
    r.body = std::move(body);
    QueueResponse(std::move(r));
}

void CScriptedHttpGet::QueueFailure(std::string error)
{
    CHttpResponse r;
    r.error = std::move(error);
    QueueResponse(std::move(r));
}

void CScriptedHttpGet::Get(const std::string& url, Done done)
{
    CHttpResponse r;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Requests.push_back(url);
        if (m_Responses.empty()) {
            r.error = "no connection";
        } else {
            r = std::move(m_Responses.front());
            m_Responses.pop_front();
        }
    }
    // Called with the lock released, so the callback may queue a response or call Get again
    // without deadlock.
    if (done)
        done(r);
}

std::vector<std::string> CScriptedHttpGet::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}
