/*
 * Performs a blocking HTTP GET by running a local event loop on the calling thread until the reply
 * finishes. The handlers share the reply, the body buffer and two flags by reference: one collects
 * data and enforces the size limit, one aborts when time runs out, and the finished signal ends
 * the loop. The flags and the HTTP status then decide what the caller is told.
 */
#include "platform/qt/QtHttp.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

HttpResponse CQtHttp::Get(const HttpRequest& request)
{
    HttpResponse result;
    const QUrl url(QString::fromStdString(request.url));
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        result.error = "bad url";
        return result;
    }
    QNetworkAccessManager manager;
    QNetworkRequest req(url);
    if (!request.agent.empty()) req.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(request.agent));
    if (request.bypassCache) {
        req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        req.setRawHeader("Cache-Control", "no-cache");
        req.setRawHeader("Pragma", "no-cache");
    }
    // Follows redirects, except those leading from https to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // At least 1 ms, because Qt takes a transfer timeout of 0 as no timeout. The transfer timeout
    // watches for stalls, while the timer below limits the whole request.
    const int timeoutMs = static_cast<int>(std::max<long long>(1, request.timeout.count()));
    req.setTransferTimeout(timeoutMs);

    QNetworkReply* reply = manager.get(req);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    bool tooLong = false;
    QByteArray body;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        // Too long a page is cut, not failed: with a limit of 1000 and 1500 bytes received, the
        // first 1000 are returned with `ok` set. The abort makes the reply finish, which ends the
        // loop.
        if (static_cast<std::size_t>(body.size()) > request.maxBytes) {
            body.truncate(static_cast<qsizetype>(request.maxBytes));
            tooLong = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // A reply that has already finished will not signal again, so entering the loop then would
    // wait for nothing.
    if (!reply->isFinished()) loop.exec();
    timer.stop();
    // Takes what arrived after the last readyRead; skipped after a cut so that the body stays at
    // the limit.
    if (!tooLong) body += reply->readAll();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut) {
        result.error = "timeout";
    } else if (reply->error() != QNetworkReply::NoError && !tooLong && result.status == 0) {
        // No answer at all; an HTTP error status still counts as an answer with its page.
        result.error = reply->errorString().toStdString();
    } else {
        result.ok = true;
        result.body.assign(body.constData(), static_cast<std::size_t>(body.size()));
    }
    delete reply;
    return result;
}
