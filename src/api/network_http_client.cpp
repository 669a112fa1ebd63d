#include "api/network_http_client.h"

#include "api/network_access.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <qcoronetworkreply.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace zv {

namespace {

QNetworkRequest toNetworkRequest(const HttpRequest &request) {
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    // QNetworkRequest keeps one value per name, so repeated headers are joined.
    QList<std::pair<QByteArray, QByteArray>> joined;
    for (const auto &[name, value] : request.headers.list()) {
        // The transport frames the body itself; a declared length that disagreed with
        // it would corrupt the request.
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            continue;
        }
        auto existing = std::find_if(joined.begin(), joined.end(), [&](const auto &entry) {
            return entry.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (existing == joined.end()) {
            joined.append({name, value});
        } else {
            const bool cookie = name.compare("cookie", Qt::CaseInsensitive) == 0;
            existing->second += (cookie ? "; " : ", ") + value;
        }
    }
    for (const auto &[name, value] : joined) {
        networkRequest.setRawHeader(name, value);
    }
    return networkRequest;
}

QNetworkReply *startRequest(QNetworkAccessManager &manager, const QNetworkRequest &request,
                            const QByteArray &method, const QByteArray &body) {
    // Bodiless requests go out without an upload device, so that no Content-Length
    // is sent with them.
    if (body.isEmpty()) {
        if (method == "GET") {
            return manager.get(request);
        }
        if (method == "HEAD") {
            return manager.head(request);
        }
        if (method == "DELETE") {
            return manager.deleteResource(request);
        }
    }
    if (method == "POST") {
        return manager.post(request, body);
    }
    if (method == "PUT") {
        return manager.put(request, body);
    }
    if (body.isEmpty()) {
        return manager.sendCustomRequest(request, method);
    }
    return manager.sendCustomRequest(request, method, body);
}

// Failures of the connection itself, as opposed to an HTTP answer that reports an error.
bool isTransportError(QNetworkReply::NetworkError error) {
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ContentReSendError ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

} // namespace

NetworkHttpClient::NetworkHttpClient()
    : manager_(sharedNetworkAccessManager()) {}

NetworkHttpClient::~NetworkHttpClient() {
    // The manager outlives this client; requests still under way are aborted so that
    // their awaiting coroutines fail instead of waiting on a client that is gone.
    const QList<QPointer<QNetworkReply>> replies = *pending_;
    pending_->clear();
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (reply && !reply->isFinished()) {
            reply->abort();
        }
    }
}

QCoro::Task<HttpResponse> NetworkHttpClient::send(HttpRequest request) {
    if (request.contentLength && *request.contentLength < 0) {
        throw std::invalid_argument("Content length must not be negative");
    }
    if (request.contentLength && *request.contentLength != request.body.size()) {
        throw std::invalid_argument("Content length does not match the body");
    }
    const QUrl url = request.url;
    if (request.abortTrigger && request.abortTrigger->aborted()) {
        throw HttpException(QStringLiteral("Request aborted"), url);
    }

    QNetworkReply *started =
        startRequest(*manager_, toNetworkRequest(request), request.method, request.body);
    const QPointer<QNetworkReply> reply = started;
    if (request.onDownloadProgress) {
        QObject::connect(started, &QNetworkReply::downloadProgress, started,
                         [progress = request.onDownloadProgress](qint64 received, qint64) {
                             progress(received);
                         });
    }
    // Weak: the client may go first, and then it has already aborted the request.
    const std::weak_ptr<QList<QPointer<QNetworkReply>>> pending = pending_;
    pending_->removeIf([](const QPointer<QNetworkReply> &entry) { return !entry; });
    pending_->append(reply);
    // The trigger keeps its callbacks after this request ends, so they hold no
    // reference into this frame.
    const auto aborted = std::make_shared<bool>(false);
    if (request.abortTrigger) {
        request.abortTrigger->onAbort([reply, aborted] {
            if (reply && !reply->isFinished()) {
                *aborted = true;
                reply->abort();
            }
        });
    }

    // From here on only locals: the client may be gone when the reply finishes.
    co_await started;
    if (!reply) {
        throw HttpException(QStringLiteral("Request cancelled"), url);
    }
    if (const auto list = pending.lock()) {
        list->removeAll(reply);
    }
    reply->deleteLater();

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::OperationCanceledError) {
        throw HttpException(*aborted ? QStringLiteral("Request aborted")
                                     : QStringLiteral("Request cancelled"),
                            url);
    }
    if (error == QNetworkReply::TimeoutError) {
        throw HttpTimeoutException(QStringLiteral("Request timed out"), url);
    }
    if (isTransportError(error) || !status.isValid()) {
        throw HttpException(reply->errorString(), url);
    }

    HttpResponse response;
    response.statusCode = status.toInt();
    for (const auto &[name, value] : reply->rawHeaderPairs()) {
        response.headers.add(name, value);
    }
    response.body = reply->readAll();
    response.url = reply->url();
    co_return response;
}

} // namespace zv
