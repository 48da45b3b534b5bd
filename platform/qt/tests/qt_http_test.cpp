#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QTcpServer>
#include <QTcpSocket>

#include "platform/qt/QtHttp.h"
#include "qt_app.h"

namespace {

// A server on the loopback interface that answers each request with `reply`, or never
// answers when it is empty.
class LocalServer {
public:
    explicit LocalServer(QByteArray reply) : m_Reply(std::move(reply))
    {
        m_Server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_Server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_Server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    if (m_Reply.isEmpty()) return;
                    s->write(m_Reply);
                    s->disconnectFromHost();
                });
            }
        });
    }
    std::string Url(const char* path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_Server.serverPort()) + path;
    }

private:
    QByteArray m_Reply;
    QTcpServer m_Server;
};

// Runs the request on a worker while the server's thread keeps serving.
HttpResponse GetOnWorker(const HttpRequest& request)
{
    HttpResponse result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        CQtHttp http;
        result = http.Get(request);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return result;
}

TEST(QtHttp, AnswersTimeoutsAndRefusals)
{
    TestApp();
    {
        LocalServer server("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
        HttpRequest r;
        r.url = server.Url("/morvast");
        const HttpResponse a = GetOnWorker(r);
        EXPECT_TRUE(a.ok) << a.error;
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.body, "hello");
    }
    {
        // An error page is still an answer.
        LocalServer server("HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\ngone");
        HttpRequest r;
        r.url = server.Url("/");
        const HttpResponse a = GetOnWorker(r);
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.status, 404);
    }
    {
        LocalServer server("");   // never answers
        HttpRequest r;
        r.url = server.Url("/");
        r.timeout = std::chrono::milliseconds(200);
        const HttpResponse a = GetOnWorker(r);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error, "timeout");
    }
    {
        HttpRequest r;
        r.url = "file:///etc/passwd";   // only web addresses
        EXPECT_FALSE(CQtHttp().Get(r).ok);
    }
}

} // namespace
