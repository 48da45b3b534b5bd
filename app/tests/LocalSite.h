#pragma once
// A web server on a local port for the tests that reach the maker's site through the
// program's own getter, and their fixture.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/StartView.h"
#include "app/tests/TestApp.h"

// A web server on a free local port, run by the test's own event loop. It answers each GET
// with the page set for its path (404 for others), keeps silent, or holds the answers back
// until released; every request path is recorded.
class CLocalSite
{
public:
    enum class Mode { Answer, Silent, Hold };

    explicit CLocalSite(Mode mode = Mode::Answer) : m_Mode(mode)
    {
        EXPECT_TRUE(m_Server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_Server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_Server.nextPendingConnection()) {
                socket->setParent(&m_Server);
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { OnData(socket); });
            }
        });
    }
    // A port on which nothing listens: connections are refused.
    static std::string RefusingHost()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return "127.0.0.1:" + std::to_string(port);
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(m_Server.serverPort()); }
    void SetPage(const std::string& path, const std::string& html) { m_Pages[path] = html; }
    std::vector<std::string> Requests() const { return m_Requests; }
    bool Requested(const std::string& path) const
    {
        return std::find(m_Requests.begin(), m_Requests.end(), path) != m_Requests.end();
    }
    void Release()
    {
        m_Mode = Mode::Answer;
        for (auto& [socket, path] : m_Held)
            if (socket)
                Answer(socket, path);
        m_Held.clear();
    }

private:
    void OnData(QTcpSocket* socket)
    {
        QByteArray& buffer = m_Buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.clear();
        const std::string path = line.size() >= 2 ? line[1].toStdString() : std::string();
        m_Requests.push_back(path);
        if (m_Mode == Mode::Silent)
            return;
        if (m_Mode == Mode::Hold) {
            m_Held.emplace_back(socket, path);
            return;
        }
        Answer(socket, path);
    }
    void Answer(QTcpSocket* socket, const std::string& path)
    {
        const auto page = m_Pages.find(path);
        const bool found = page != m_Pages.end();
        const QByteArray body = QByteArray::fromStdString(found ? page->second : "not found");
        QByteArray reply = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
        reply += "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    Mode m_Mode;
    QTcpServer m_Server;
    std::map<std::string, std::string> m_Pages;
    std::map<QTcpSocket*, QByteArray> m_Buffers;
    std::vector<std::pair<QPointer<QTcpSocket>, std::string>> m_Held;
    std::vector<std::string> m_Requests;
};

// The program's requests go to the site named by UseSite, with a short web time-out.
class LocalSiteTest : public ::testing::Test
{
protected:
    static constexpr int kTimeoutMs = 1500;
    static constexpr int kWaitMs = 20000;  // far beyond any answer; a hang fails the test

    void SetUp() override
    {
        TestApp();
        ResetRegistry();
        QThreadPool::globalInstance()->waitForDone();
        SetHttpGetFactory({});
        SetWebTimeoutMs(kTimeoutMs);
    }
    void TearDown() override
    {
        WaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, kWaitMs);
        QCoreApplication::processEvents();
        SetWebTimeoutMs(0);
        ResetTestSite();
        UseScriptedSite();
    }
    static void UseSite(const std::string& host)
    {
        qputenv("VELTRIN_SITE_HOST", QByteArray::fromStdString(host));
    }
};
