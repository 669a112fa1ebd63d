#pragma once

#include "api/http_client.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;

namespace zv::testing {

// One request as the server read it off the wire.
struct RecordedRequest {
    QByteArray method;
    // The path percent-encoded, exactly as the client sent it (no query).
    QString path;
    QString decodedPath;
    // The query without the '?', still percent-encoded.
    QString rawQuery;
    QUrlQuery query;
    HttpHeaders headers;
    QByteArray body;
    // Values captured by the matched route's {name} segments (decoded); "*" holds
    // the rest matched by a trailing wildcard, still encoded.
    QMap<QString, QString> params;

    QJsonObject json() const;
    // The token of "Authorization: Bearer <token>", else the access_token query item.
    QString accessToken() const;
    QString queryValue(const QString &key) const;
};

struct ScriptedResponse {
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    int delayMs = 0;
    // Closes the connection without answering.
    bool dropConnection = false;

    static ScriptedResponse json(const QJsonValue &body, int status = 200);
    static ScriptedResponse raw(QByteArray body, QByteArray contentType, int status = 200);
    static ScriptedResponse empty(int status);
    static ScriptedResponse redirect(int status, QByteArray location);
    // QNetworkAccessManager sends a request once more when a reused connection closes
    // under it: a drop that must reach the caller as an error has to answer every attempt
    // (a route, or one queued drop per attempt).
    static ScriptedResponse drop();
    // A Matrix error body {"errcode", "error"}.
    static ScriptedResponse matrixError(int status, const QString &errcode, const QString &error);
};

class FakeHttpConnection;

// Answers one request, now or later. Copies share one state: the first respond() wins,
// later ones are ignored. When the client has gone, respond() does nothing.
class Responder {
public:
    Responder() = default;

    void respond(ScriptedResponse response) const;
    bool connected() const;
    bool responded() const;

private:
    friend class FakeHttpConnection;
    struct State {
        QPointer<FakeHttpConnection> connection;
        quint64 requestSerial = 0;
        bool responded = false;
    };
    std::shared_ptr<State> state_;
};

// A small HTTP/1.1 server on 127.0.0.1 for tests: scripted routes, one-shot answers
// and a log of every request.
class FakeHttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest &)>;
    using DeferredHandler = std::function<void(const RecordedRequest &, Responder)>;

    // Listens at once; port 0 takes any free port. See isListening() for the outcome.
    explicit FakeHttpServer(quint16 port = 0, QObject *parent = nullptr);
    ~FakeHttpServer() override;

    bool isListening() const;
    QString errorString() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;

    // pathPattern matches the decoded path segment by segment: "{name}" captures one
    // segment, a trailing "*" any rest. Method "*" matches every method.
    // Routes added later take precedence.
    void route(QByteArray method, QString pathPattern, Handler handler);
    void routeDeferred(QByteArray method, QString pathPattern, DeferredHandler handler);
    // One-shot answers for a decoded path (route patterns work too), used in order before
    // any route.
    void enqueue(QByteArray method, QString path, ScriptedResponse response);
    // While set, every request gets this answer before any queued answer or route, as from a
    // proxy whose upstream is gone; requests are still recorded. None serves as usual.
    void setOutage(std::optional<ScriptedResponse> answer) { outage_ = std::move(answer); }
    bool hasOutage() const { return outage_.has_value(); }

    QList<RecordedRequest> requests() const;
    // Requests whose decoded path starts with the prefix, in arrival order.
    QList<RecordedRequest> requests(const QString &pathPrefix) const;
    RecordedRequest lastRequest() const;
    int requestCount(QString pathPrefix = {}) const;
    void clearRequests();
    // TCP connections ever accepted.
    int connectionCount() const;
    // Connections not yet closed; once a client process is gone, none of its requests is
    // still to come when this has dropped to zero.
    int openConnectionCount() const { return openConnectionCount_; }

signals:
    void requestReceived(const RecordedRequest &request);

private:
    friend class FakeHttpConnection;
    struct Route {
        QByteArray method;
        QStringList segments;
        bool wildcard = false;
        DeferredHandler handler;
    };
    struct QueuedResponse {
        QByteArray method;
        QString path;
        ScriptedResponse response;
    };

    void onNewConnection();
    void dispatch(RecordedRequest request, Responder responder);

    QTcpServer *server_ = nullptr;
    QList<Route> routes_;
    QList<QueuedResponse> queued_;
    std::optional<ScriptedResponse> outage_;
    QList<RecordedRequest> requests_;
    int connectionCount_ = 0;
    int openConnectionCount_ = 0;
};

} // namespace zv::testing
