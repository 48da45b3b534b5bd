/*
 * Supplies canned HTTP answers, creates the client that callers use, and works out the host for
 * site addresses. CreateHttp asks the registered factory first and falls back to the client that
 * fails each request, so its result is not null. The host is looked up anew on each call, and a
 * source whose value fails ValidHost is passed over in favour of the next one.
 */
#include "platform/Http.h"

#include <cstdlib>

#include "platform/Text.h"

namespace {

std::mutex g_FactoryMutex;
HttpFactory g_Factory;

// A host name: letters, digits, '-', '.', and an optional ":port"; nothing that could
// change the request's path or scheme.
bool ValidHost(const std::string& host)
{
    if (host.empty() || host.size() > 253) return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == ':';
        if (!ok) return false;
    }
    return true;
}

} // namespace

HttpResponse CNoNetworkHttp::Get(const HttpRequest&)
{
    HttpResponse r;
    r.error = "no network";
    return r;
}

void CScriptedHttp::QueueResponse(HttpResponse response)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Queue.push_back(std::move(response));
}

void CScriptedHttp::QueueBody(std::string body)
{
    HttpResponse r;
    r.ok = true;
    r.status = 200;
    r.body = std::move(body);
    QueueResponse(std::move(r));
}

void CScriptedHttp::QueueFailure(std::string error)
{
    HttpResponse r;
    r.error = std::move(error);
    QueueResponse(std::move(r));
}

HttpResponse CScriptedHttp::Get(const HttpRequest& request)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Recorded before the queue is looked at, so requests that find it empty show up in Requests
    // too.
    m_Requests.push_back(request);
    if (m_Queue.empty()) {
        HttpResponse r;
        r.error = "no scripted answer";
        return r;
    }
    HttpResponse r = std::move(m_Queue.front());
    m_Queue.pop_front();
    // With maxBytes 4, a queued "abcdef" comes back as "abcd", its ok flag and status unchanged.
    if (r.body.size() > request.maxBytes) r.body.resize(request.maxBytes);
    return r;
}

std::vector<HttpRequest> CScriptedHttp::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

void SetHttpFactory(HttpFactory factory)
{
    std::lock_guard<std::mutex> lock(g_FactoryMutex);
    g_Factory = std::move(factory);
}

std::unique_ptr<CHttp> CreateHttp()
{
    HttpFactory f;
    {
        std::lock_guard<std::mutex> lock(g_FactoryMutex);
        // Copied under the lock and called outside it, so a factory may itself call SetHttpFactory
        // without deadlock, and a replacement made meanwhile doesn't destroy the one running.
        f = g_Factory;
    }
    if (f)
        if (auto http = f()) return http;
    return std::make_unique<CNoNetworkHttp>();
}

std::string MakerSiteHost(CRegistry* store)
{
    if (const char* env = std::getenv("VELTRIN_WEB_HOST"); env && ValidHost(env)) return env;
    CRegKey key = store ? CRegKey(*store) : CRegKey();
    if (key.Open(HKEY_CURRENT_USER, kWebKey) == RegStatus::Success) {
        std::uint8_t buf[1024];
        std::uint32_t size = sizeof(buf);
        std::uint32_t type = 0;
        if (key.QueryValue("Host", &type, buf, &size) == RegStatus::Success && type == REG_SZ) {
            // A stored string may carry its terminating zero, which ValidHost would reject, so
            // trailing zeros are stripped before the check.
            std::string host = Utf16LeBytesToUtf8(buf, size);
            while (!host.empty() && host.back() == '\0') host.pop_back();
            if (ValidHost(host)) return host;
        }
    }
    return kDefaultWebHost;
}

bool SetMakerSiteHost(const std::string& host, CRegistry* store)
{
    // Checked before the key is created, so a refused host leaves the store untouched.
    if (!ValidHost(host)) return false;
    CRegKey key = store ? CRegKey(*store) : CRegKey();
    return key.Create(HKEY_CURRENT_USER, kWebKey) == RegStatus::Success &&
           key.SetString("Host", host) == RegStatus::Success;
}

std::string MakerSiteUrl(const std::string& path, CRegistry* store)
{
    return "http://" + MakerSiteHost(store) + path;
}
