/*
 * Starts HTTP GETs that run in the background and hands each result to the caller's callback. Get
 * connects two handlers to the reply and returns: one aborts once the page passes the size limit,
 * the other builds the response when the reply finishes, by abort as well. A refused address is
 * different: its callback runs before Get returns.
 */
#include "platform/qt/QtHttpGet.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

// A timeout of zero or less becomes 10000 ms; the size limit is taken as given.
CQtHttpGet::CQtHttpGet(int timeoutMs, long long maxBytes)
    : m_Manager(std::make_unique<QNetworkAccessManager>()),
      m_TimeoutMs(timeoutMs > 0 ? timeoutMs : 10000), m_MaxBytes(maxBytes)
{
}

CQtHttpGet::~CQtHttpGet()
{
    for (QNetworkReply* reply : m_Manager->findChildren<QNetworkReply*>()) {
        // Abort makes the reply emit finished, so it is disconnected first; otherwise callbacks
        // would run during destruction. The replies are children of the manager and are freed with
        // it.
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
    }
}

void CQtHttpGet::Get(const std::string& url, Done done)
{
    const QUrl qurl(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = qurl.scheme().toLower();
    if (!qurl.isValid() || qurl.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        CHttpResponse r;
        r.error = "invalid address";
        if (done)
            done(r);
        return;
    }
    QNetworkRequest request(qurl);
    request.setTransferTimeout(m_TimeoutMs);
    QNetworkReply* reply = m_Manager->get(request);
    // Shared ownership, because both handlers use the flag after Get has returned.
    auto tooLarge = std::make_shared<bool>(false);
    const long long maxBytes = m_MaxBytes;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge, maxBytes](qint64 received, qint64) {
                         // A page of exactly maxBytes still passes. The flag must be set before
                         // the abort, since the finished handler can run inside that call and
                         // reads the flag to choose its error.
                         if (received > maxBytes && !*tooLarge) {
                             *tooLarge = true;
                             reply->abort();
                         }
                     });
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [reply, tooLarge, done = std::move(done)]() {
            CHttpResponse r;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // 0 stands for no HTTP answer, as when the connection fails.
            r.status = status.isValid() ? status.toInt() : 0;
            if (*tooLarge) {
                r.error = "page too large";
            } else if (r.status > 0) {
                // An answer from the server, an error page included.
                r.ok = true;
                const QByteArray bytes = reply->readAll();
                r.body.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            } else {
                r.error = reply->errorString().toStdString();
            }
            // This runs inside a signal of the reply, so deleting it directly would destroy the
            // sender in mid-call.
            reply->deleteLater();
            if (done)
                done(r);
        });
}
