#pragma once

#include "api/exception.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;

namespace zv {

// Header list that keeps order and compares names case-insensitively.
class HttpHeaders {
public:
    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<std::pair<QByteArray, QByteArray>> list);

    std::optional<QByteArray> value(QByteArrayView name) const;
    bool contains(QByteArrayView name) const { return value(name).has_value(); }
    // Replaces every header of that name with one.
    void set(const QByteArray &name, const QByteArray &value);
    void add(const QByteArray &name, const QByteArray &value);
    void remove(QByteArrayView name);

    const QList<std::pair<QByteArray, QByteArray>> &list() const { return list_; }
    bool operator==(const HttpHeaders &) const = default;

private:
    QList<std::pair<QByteArray, QByteArray>> list_;
};

// Lets a caller abort a request that is under way.
// Copies share one state, so the copy a request holds sees the caller's abort.
class AbortTrigger {
public:
    void abort();
    bool aborted() const { return state_->aborted; }
    // Runs the callback on abort, at once when already aborted.
    void onAbort(std::function<void()> callback) const;

private:
    struct State {
        bool aborted = false;
        std::vector<std::function<void()>> callbacks;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // The length the caller declares; none leaves it to the transport.
    std::optional<qint64> contentLength;
    bool followRedirects = true;
    std::optional<AbortTrigger> abortTrigger;
    // Called on the caller's thread with the bytes of the answer's body received so far.
    std::function<void(qint64)> onDownloadProgress;
};

struct HttpResponse {
    int statusCode = 0;
    HttpHeaders headers;
    QByteArray body;
    // The address this response came from (after redirects).
    QUrl url;
};

// A failed connection, a timeout or a refused address: the transport's error.
class HttpException : public Exception {
public:
    HttpException(QString message, QUrl url = {});
    const QUrl &url() const { return url_; }
    QString toString() const override;

private:
    QUrl url_;
};

class HttpTimeoutException : public HttpException {
public:
    using HttpException::HttpException;
};

// One request in, one response out; redirects per the request's flag.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
};

} // namespace zv
