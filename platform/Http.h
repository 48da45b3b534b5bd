#pragma once
// HTTP GET behind one interface: a scripted implementation for tests, a Qt one for the
// programs (platform/qt/QtHttp.h). Nothing here opens a connection by itself.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Registry.h"

struct HttpRequest {
    std::string url;
    std::string agent;                  // empty: the implementation's own
    bool bypassCache = false;           // reload from the server
    std::chrono::milliseconds timeout{10000};
    std::size_t maxBytes = 1 << 20;     // longer bodies are cut here
};

struct HttpResponse {
    bool ok = false;        // the server answered (any HTTP status) and the body was read
    int status = 0;         // HTTP status when there was one
    std::string body;       // raw bytes
    std::string error;      // why it failed
};

class CHttp {
public:
    virtual ~CHttp() = default;
    // Blocks until the answer, a failure or the timeout. Callable from any thread.
    virtual HttpResponse Get(const HttpRequest& request) = 0;
};

// Answers every request with a failure.
class CNoNetworkHttp : public CHttp {
public:
    HttpResponse Get(const HttpRequest& request) override;
};

// Answers from a queue and records the requests; an empty queue answers with a failure.
class CScriptedHttp : public CHttp {
public:
    void QueueResponse(HttpResponse response);
    void QueueBody(std::string body);   // a successful answer with this body
    void QueueFailure(std::string error = "unreachable");
    HttpResponse Get(const HttpRequest& request) override;
    std::vector<HttpRequest> Requests() const;

private:
    mutable std::mutex m_Mutex;
    std::deque<HttpResponse> m_Queue;
    std::vector<HttpRequest> m_Requests;
};

// The implementation that CreateHttp() makes; without one set, CNoNetworkHttp.
using HttpFactory = std::function<std::unique_ptr<CHttp>()>;
void SetHttpFactory(HttpFactory factory);   // empty restores the default
std::unique_ptr<CHttp> CreateHttp();

// The maker's web site. The host comes from $VELTRIN_WEB_HOST, else from the value "Host"
// of HKEY_CURRENT_USER\Software\Veltrin\Veltrin\Web, else the built-in default.
inline constexpr const char* kWebKey = "Software\\Veltrin\\Veltrin\\Web";
inline constexpr const char* kDefaultWebHost = "www.veltrin.example";
std::string MakerSiteHost(CRegistry* store = nullptr);
bool SetMakerSiteHost(const std::string& host, CRegistry* store = nullptr);
// "http://" + host + path; path starts with '/'.
std::string MakerSiteUrl(const std::string& path, CRegistry* store = nullptr);
