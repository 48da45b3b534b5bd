/*
 * Exercises CQtHttpGet against a local TCP server living in the same thread. Client and server
 * both advance only while the event loop runs, so each test pumps events, through WaitFor or its
 * own loop, until the callback has stored a response or time is up. The tests cover complete
 * answers, failures that must report exactly once, and destruction during a request.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>

#include "platform/qt/QtHttpGet.h"
#include "qt_app.h"

namespace {

// A one-shot server on the loopback interface: answers every request with `reply`, or
// never answers when `reply` is empty.
class LoopbackServer
{
public:
    explicit LoopbackServer(QByteArray reply) : m_Reply(std::move(reply))
    {
        QObject::connect(&m_Server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_Server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request may arrive in pieces, so they are collected until the blank line
                    // that ends the headers.
                    m_Request += s->readAll();
                    if (m_Request.contains("\r\n\r\n") && !m_Reply.isEmpty()) {
                        s->write(m_Reply);
                        s->disconnectFromHost();
                    }
                });
            }
        });
        // No port is given, so the system picks a free one; Url reads it back and is valid only
        // after this call.
        m_Server.listen(QHostAddress::LocalHost);
    }
    std::string Url(const char* path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_Server.serverPort()) + path;
    }
    const QByteArray& Request() const { return m_Request; }

private:
    QTcpServer m_Server;
    QByteArray m_Reply;
    QByteArray m_Request;
};

// Runs the event loop until `r` is set or 20 s pass.
void WaitFor(const std::optional<CHttpResponse>& r)
{
    QElapsedTimer t;
    t.start();
    // Also returns on timeout with `r` still empty, so callers assert it before use.
    while (!r && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QByteArray Answer(const QByteArray& status, const QByteArray& body)
{
    // size() counts bytes, not characters, which is what Content-Length needs for the UTF-8 body.
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

TEST(QtHttpGet, ReadsAPageAndErrorPagesCountAsAnswers)
{
    TestApp();
    for (const auto& [status, code] :
         {std::pair<QByteArray, int>{"200 OK", 200}, {"404 Not Found", 404}}) {
        const QByteArray body = "line one\r\n边坡计算 S2.4_x\r\n";
        LoopbackServer server(Answer(status, body));
        CQtHttpGet http(5000);
        std::optional<CHttpResponse> r;
        http.Get(server.Url("/morvast"), [&](const CHttpResponse& x) { r = x; });
        WaitFor(r);
        ASSERT_TRUE(r);
        // A 404 is still `ok`, since the transfer itself succeeded; only `status` tells the two
        // cases apart.
        EXPECT_TRUE(r->ok) << r->error;
        EXPECT_EQ(r->status, code);
        EXPECT_EQ(r->body, body.toStdString());
        EXPECT_TRUE(server.Request().startsWith("GET /morvast HTTP/1.1\r\n"));
    }
}

TEST(QtHttpGet, FailuresCallBackOnce)
{
    TestApp();
    int calls = 0;
    std::optional<CHttpResponse> r;
    auto done = [&](const CHttpResponse& x) {
        ++calls;
        r = x;
    };

    {  // a server that never answers: the transfer timeout ends it
        LoopbackServer silent{QByteArray()};
        CQtHttpGet http(300);
        http.Get(silent.Url("/morvast"), done);
        WaitFor(r);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->ok);
    }
    {  // a page beyond the size limit
        // Without the reset, WaitFor would return at once with the previous block's response.
        r.reset();
        LoopbackServer big(Answer("200 OK", QByteArray(4096, 'a')));
        // The body of 4096 bytes exceeds the limit of 1000 passed here.
        CQtHttpGet http(5000, 1000);
        http.Get(big.Url("/"), done);
        WaitFor(r);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->ok);
    }
    {  // no address at all
        r.reset();
        CQtHttpGet http;
        http.Get("not a url", done);
        // There is no WaitFor here: an unusable address must be reported before Get returns.
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->ok);
        r.reset();
        http.Get("file:///etc/passwd", done);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->ok);
    }
    // One call each for the timeout, the oversized page and the two rejected addresses.
    EXPECT_EQ(calls, 4);
}

TEST(QtHttpGet, DestroyedWhilePendingNeverCallsBack)
{
    TestApp();
    LoopbackServer silent{QByteArray()};
    bool called = false;
    {
        CQtHttpGet http(5000);
        http.Get(silent.Url("/"), [&](const CHttpResponse&) { called = true; });
        QElapsedTimer t;
        t.start();
        // Waits until the server has seen the request, so that `http` is destroyed with the
        // transfer really under way.
        while (silent.Request().isEmpty() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Gives a late callback up to about 200 ms (20 rounds of at most 10 ms) to show itself.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(called);
}

}  // namespace
