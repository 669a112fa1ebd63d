/*
 * Runs a small HTTP server on the local host: an object per accepted socket collects bytes, cuts
 * out one request at a time and hands it to dispatch(), which logs it and takes the answer from
 * the outage, the queue, the routes or a final 404. The answer travels back through a Responder,
 * at once or later, and is written to the same socket. A connection parses no further request
 * until the current one is answered, so answers keep the order of the requests. Reading, delays
 * and cleanup hang on Qt signals and timers, so an event loop has to run.
 */
#include "fake_http_server.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

namespace zv::testing {

namespace {

constexpr qsizetype maxHeaderBytes = 64 * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

// Statuses below 200, 204 and 304 end at the header's empty line, so write() gives them neither a
// body nor a computed Content-Length.
bool statusHasBody(int status) {
    return status >= 200 && status != 204 && status != 304;
}

// Without dropping the leading slash, each path would start with an empty segment. "/a/b" gives a
// and b, "/a/" gives a and an empty segment, so a trailing slash counts in matching.
QStringList patternSegments(const QString &pattern) {
    QString p = pattern;
    if (p.startsWith(u'/')) {
        p.remove(0, 1);
    }
    return p.split(u'/');
}

// Matches the encoded path against a pattern, comparing decoded segments so that an
// encoded '/' inside an identifier stays inside its segment.
std::optional<QMap<QString, QString>> matchPath(const QStringList &pattern, bool wildcard,
                                                const QString &encodedPath) {
    QStringList segments = patternSegments(encodedPath);
    QMap<QString, QString> params;
    const qsizetype fixed = pattern.size();
    if (wildcard ? segments.size() < fixed : segments.size() != fixed) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < fixed; ++i) {
        const QString &want = pattern[i];
        const QString got = QUrl::fromPercentEncoding(segments[i].toUtf8());
        // The size check leaves "{}" as literal text, since it has no name to store the value
        // under.
        if (want.size() > 2 && want.startsWith(u'{') && want.endsWith(u'}')) {
            params.insert(want.mid(1, want.size() - 2), got);
        } else if (want != got) {
            return std::nullopt;
        }
    }
    if (wildcard) {
        params.insert(QStringLiteral("*"), segments.mid(fixed).join(u'/'));
    }
    return params;
}

} // namespace

// One accepted TCP connection: reads requests one at a time and writes their answers.
class FakeHttpConnection : public QObject {
public:
    // The socket is the parent, so this object is deleted together with it and needs no other
    // owner.
    FakeHttpConnection(QTcpSocket *socket, FakeHttpServer *server)
        : QObject(socket)
        , socket_(socket)
        , server_(server) {
        // A signal may bring part of a request or several at once, so bytes are collected first
        // and parsed from the buffer. While an answer is pending they simply wait there.
        connect(socket, &QTcpSocket::readyRead, this, [this] {
            buffer_.append(socket_->readAll());
            parse();
        });
    }

    bool connected() const { return socket_->state() == QAbstractSocket::ConnectedState; }

    // Responder ends up here. The serial must be that of the request now waiting, so an answer to
    // an earlier request can't be sent as the answer to a later one.
    void respond(quint64 serial, const ScriptedResponse &response) {
        if (serial != serial_ || !busy_) {
            return;
        }
        if (response.dropConnection) {
            busy_ = false;
            // Set before the abort so that parse() takes no further request from the buffer of a
            // dead connection.
            closing_ = true;
            socket_->abort();
            return;
        }
        write(response);
        busy_ = false;
        if (closing_) {
            socket_->disconnectFromHost();
            return;
        }
        // When the handler answers during dispatch(), the loop in parse() is still on the stack
        // and goes on by itself; calling it again would nest one level per pipelined request. A
        // late answer finds no loop running, so it has to restart parsing for requests already
        // buffered.
        if (!parsing_) {
            parse();
        }
    }

private:
    void parse() {
        parsing_ = true;
        while (!busy_ && !closing_ && parseOne()) {
        }
        parsing_ = false;
    }

    // Reads one complete request from the buffer and dispatches it; false when more
    // bytes are needed.
    bool parseOne() {
        const qsizetype headerEnd = buffer_.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            // Checked only while the end of the header is missing: 65536 bytes without it still
            // wait for more, one byte more gets 431.
            if (buffer_.size() > maxHeaderBytes) {
                fail(431);
            }
            return false;
        }
        // Splitting at the line feed leaves the carriage return on each line; the trimming below
        // removes it.
        const QList<QByteArray> lines = buffer_.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
            fail(400);
            return false;
        }
        RecordedRequest request;
        request.method = requestLine[0];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Rejects a line without a colon as well as one with an empty name.
            if (colon <= 0) {
                fail(400);
                return false;
            }
            request.headers.add(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }

        const qsizetype bodyStart = headerEnd + 4;
        QByteArray body;
        qsizetype consumed = 0;
        const QByteArray transferEncoding =
            request.headers.value("Transfer-Encoding").value_or(QByteArray()).toLower();
        if (transferEncoding.contains("chunked")) {
            // Nothing is removed from the buffer until the body is complete, so each new piece of
            // data parses the request again from its first byte, with a fresh body.
            const std::optional<qsizetype> end = readChunked(bodyStart, body);
            if (!end) {
                // Also reached after readChunked() has failed the request; closing_ is set by
                // then, which keeps this call from writing anything.
                continueIfExpected(request);
                return false;
            }
            consumed = *end;
        } else {
            bool ok = true;
            const qint64 length =
                request.headers.value("Content-Length").value_or("0").trimmed().toLongLong(&ok);
            // A missing Content-Length was read as "0", so such a request has an empty body and is
            // complete with its header.
            if (!ok || length < 0) {
                fail(400);
                return false;
            }
            if (buffer_.size() - bodyStart < length) {
                continueIfExpected(request);
                return false;
            }
            if (buffer_.size() - bodyStart == length) {
                // The usual case, the request alone in the buffer: the body takes over the
                // buffer's memory instead of a copy of a large upload.
                body = std::move(buffer_);
                buffer_ = QByteArray();
                body.remove(0, bodyStart);
                // The buffer has already been emptied, so nothing is left for the common removal
                // below.
                consumed = 0;
            } else {
                // More bytes follow this request and must stay for the next one. With bodyStart
                // 100, length 20 and 150 bytes buffered, 120 are consumed and 30 remain.
                body = buffer_.mid(bodyStart, length);
                consumed = bodyStart + length;
            }
        }
        buffer_.remove(0, consumed);
        // The next request on this connection may need its own interim answer.
        sentContinue_ = false;

        const QByteArray connection =
            request.headers.value("Connection").value_or(QByteArray()).toLower();
        const bool http10 = requestLine[2] == "HTTP/1.0";
        // HTTP/1.1 keeps the connection open unless told otherwise, HTTP/1.0 closes it unless told
        // otherwise. Setting closing_ before the dispatch makes the answer carry "Connection:
        // close" and ends the connection after it.
        if (connection.contains("close") || (http10 && !connection.contains("keep-alive"))) {
            closing_ = true;
        }

        QByteArray target = requestLine[1];
        if (!target.startsWith('/')) {
            // Absolute form: keep only the path and query.
            const QUrl url = QUrl::fromEncoded(target);
            target = url.path(QUrl::FullyEncoded).toUtf8();
            if (url.hasQuery()) {
                target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
            }
        }
        const qsizetype question = target.indexOf('?');
        request.path = QString::fromUtf8(question < 0 ? target : target.left(question));
        request.rawQuery = question < 0 ? QString() : QString::fromUtf8(target.mid(question + 1));
        request.decodedPath = QUrl::fromPercentEncoding(request.path.toUtf8());
        request.query = QUrlQuery(request.rawQuery);
        request.body = std::move(body);

        // These three must be set before dispatch(), because a handler may answer before that call
        // returns. respond() would ignore the answer if busy_ or the serial were stale, and
        // write() needs to know about HEAD.
        busy_ = true;
        ++serial_;
        headRequest_ = request.method == "HEAD";
        Responder responder;
        // The state is shared by the copies of this responder, so a handler can keep one after it
        // returns and still answer this request.
        responder.state_ = std::make_shared<Responder::State>();
        responder.state_->connection = this;
        responder.state_->requestSerial = serial_;
        server_->dispatch(std::move(request), responder);
        return true;
    }

    // Returns the end of a complete chunked body, or none while it is incomplete.
    std::optional<qsizetype> readChunked(qsizetype pos, QByteArray &body) {
        for (;;) {
            const qsizetype lineEnd = buffer_.indexOf("\r\n", pos);
            if (lineEnd < 0) {
                return std::nullopt;
            }
            QByteArray sizeText = buffer_.mid(pos, lineEnd - pos);
            // Anything after a semicolon is a chunk extension and is ignored.
            if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0) {
                sizeText.truncate(semicolon);
            }
            bool ok = false;
            // Chunk sizes are hexadecimal: "1a" means 26 bytes. An empty size line does not
            // convert and gets 400.
            const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                fail(400);
                return std::nullopt;
            }
            pos = lineEnd + 2;
            if (size == 0) {
                // Skip trailers up to the empty line.
                for (;;) {
                    const qsizetype end = buffer_.indexOf("\r\n", pos);
                    if (end < 0) {
                        return std::nullopt;
                    }
                    const bool emptyLine = end == pos;
                    pos = end + 2;
                    if (emptyLine) {
                        return pos;
                    }
                }
            }
            // The extra 2 covers the line break that closes the chunk's data.
            if (buffer_.size() < pos + size + 2) {
                return std::nullopt;
            }
            body.append(buffer_.mid(pos, size));
            pos += size + 2;
        }
    }

    // A client that sent "Expect: 100-continue" may hold back its body until this interim answer.
    // As an incomplete request is parsed again with each piece of data, sentContinue_ keeps the
    // line from going out twice.
    void continueIfExpected(const RecordedRequest &request) {
        const QByteArray expect = request.headers.value("Expect").value_or(QByteArray()).toLower();
        if (!closing_ && !sentContinue_ && expect == "100-continue") {
            sentContinue_ = true;
            socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
    }

    void fail(int status) {
        // Set before write() so that the answer announces the close, and so that parse() stops at
        // the broken request, which is still in the buffer.
        closing_ = true;
        busy_ = false;
        write(ScriptedResponse::empty(status));
        socket_->disconnectFromHost();
    }

    void write(const ScriptedResponse &response) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                         reasonPhrase(response.status) + "\r\n";
        HttpHeaders headers = response.headers;
        const bool withBody = statusHasBody(response.status);
        // A length set by the handler is kept, which lets a test announce a size different from
        // the body's.
        if (withBody && !headers.contains("Content-Length")) {
            headers.set("Content-Length", QByteArray::number(response.body.size()));
        }
        if (closing_) {
            headers.set("Connection", "close");
        }
        for (const auto &[name, value] : headers.list()) {
            out += name + ": " + value + "\r\n";
        }
        out += "\r\n";
        // HEAD gets the same headers as GET would, including the Content-Length of the body left
        // out here.
        if (withBody && !headRequest_) {
            out += response.body;
        }
        socket_->write(out);
    }

    QTcpSocket *socket_;
    FakeHttpServer *server_;
    QByteArray buffer_;
    // Number of the latest dispatched request; it is raised before use, so the first request has
    // 1.
    quint64 serial_ = 0;
    // True from the dispatch of a request until its answer is written or the connection is
    // dropped.
    bool busy_ = false;
    bool parsing_ = false;
    // Once set it is never cleared: no more requests are parsed, and the connection ends with the
    // pending answer.
    bool closing_ = false;
    bool sentContinue_ = false;
    bool headRequest_ = false;
};

// A body that is not valid JSON, or whose top level is not an object, gives an empty object.
QJsonObject RecordedRequest::json() const {
    return QJsonDocument::fromJson(body).object();
}

QString RecordedRequest::accessToken() const {
    const QByteArray authorization = headers.value("Authorization").value_or(QByteArray());
    if (authorization.startsWith("Bearer ")) {
        return QString::fromUtf8(authorization.mid(7).trimmed());
    }
    return queryValue(QStringLiteral("access_token"));
}

QString RecordedRequest::queryValue(const QString &key) const {
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

ScriptedResponse ScriptedResponse::json(const QJsonValue &body, int status) {
    ScriptedResponse response;
    response.status = status;
    response.headers.set("Content-Type", "application/json");
    if (body.isObject()) {
        response.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    } else if (body.isArray()) {
        response.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    } else {
        // A bare scalar: QJsonDocument only holds objects and arrays.
        const QByteArray wrapped = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact);
        // Cuts the brackets off the one-element array: 42 is written as "[42]" and becomes "42".
        response.body = wrapped.mid(1, wrapped.size() - 2);
    }
    return response;
}

ScriptedResponse ScriptedResponse::raw(QByteArray body, QByteArray contentType, int status) {
    ScriptedResponse response;
    response.status = status;
    if (!contentType.isEmpty()) {
        response.headers.set("Content-Type", contentType);
    }
    response.body = std::move(body);
    return response;
}

ScriptedResponse ScriptedResponse::empty(int status) {
    ScriptedResponse response;
    response.status = status;
    return response;
}

ScriptedResponse ScriptedResponse::redirect(int status, QByteArray location) {
    ScriptedResponse response;
    response.status = status;
    response.headers.set("Location", location);
    return response;
}

ScriptedResponse ScriptedResponse::drop() {
    ScriptedResponse response;
    response.dropConnection = true;
    return response;
}

ScriptedResponse ScriptedResponse::matrixError(int status, const QString &errcode,
                                               const QString &error) {
    return json(QJsonObject{{QStringLiteral("errcode"), errcode}, {QStringLiteral("error"), error}},
                status);
}

void Responder::respond(ScriptedResponse response) const {
    if (!state_ || state_->responded) {
        return;
    }
    // Marked before the delay and the connection check, so a second respond() is ignored even
    // while the first answer is still waiting for its timer.
    state_->responded = true;
    if (!state_->connection) {
        return;
    }
    const quint64 serial = state_->requestSerial;
    if (response.delayMs > 0) {
        const int delay = response.delayMs;
        response.delayMs = 0;
        QPointer<FakeHttpConnection> connection = state_->connection;
        // The connection is the timer's context, so its deletion cancels the answer. The serial is
        // captured too, as the delayed call must still name the request it belongs to.
        QTimer::singleShot(delay, connection.data(), [connection, serial, response] {
            if (connection) {
                connection->respond(serial, response);
            }
        });
        return;
    }
    state_->connection->respond(serial, response);
}

bool Responder::connected() const {
    return state_ && state_->connection && state_->connection->connected();
}

bool Responder::responded() const {
    return state_ && state_->responded;
}

FakeHttpServer::FakeHttpServer(quint16 port, QObject *parent)
    : QObject(parent)
    , server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
    server_->listen(QHostAddress::LocalHost, port);
}

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::isListening() const {
    return server_->isListening();
}

QString FakeHttpServer::errorString() const {
    return server_->errorString();
}

quint16 FakeHttpServer::port() const {
    return server_->serverPort();
}

QUrl FakeHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

// Wraps the handler as a deferred one that answers as soon as it returns, so both kinds share one
// route list and one order of precedence.
void FakeHttpServer::route(QByteArray method, QString pathPattern, Handler handler) {
    routeDeferred(
        std::move(method), std::move(pathPattern),
        [handler = std::move(handler)](const RecordedRequest &request, Responder responder) {
            responder.respond(handler(request));
        });
}

void FakeHttpServer::routeDeferred(QByteArray method, QString pathPattern,
                                   DeferredHandler handler) {
    Route route;
    route.method = std::move(method);
    route.segments = patternSegments(pathPattern);
    if (!route.segments.isEmpty() && route.segments.last() == QStringLiteral("*")) {
        route.segments.removeLast();
        route.wildcard = true;
    }
    route.handler = std::move(handler);
    routes_.append(std::move(route));
}

void FakeHttpServer::enqueue(QByteArray method, QString path, ScriptedResponse response) {
    queued_.append({std::move(method), std::move(path), std::move(response)});
}

QList<RecordedRequest> FakeHttpServer::requests() const {
    return requests_;
}

QList<RecordedRequest> FakeHttpServer::requests(const QString &pathPrefix) const {
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : requests_) {
        if (request.decodedPath.startsWith(pathPrefix)) {
            found.append(request);
        }
    }
    return found;
}

RecordedRequest FakeHttpServer::lastRequest() const {
    return requests_.isEmpty() ? RecordedRequest() : requests_.last();
}

int FakeHttpServer::requestCount(QString pathPrefix) const {
    return static_cast<int>(requests(pathPrefix).size());
}

void FakeHttpServer::clearRequests() {
    requests_.clear();
}

int FakeHttpServer::connectionCount() const {
    return connectionCount_;
}

void FakeHttpServer::onNewConnection() {
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        ++connectionCount_;
        ++openConnectionCount_;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The count drops when the socket object is destroyed, not when it disconnects. The
        // deletion is deferred, so it takes a further pass of the event loop after the disconnect.
        connect(socket, &QObject::destroyed, this, [this] { --openConnectionCount_; });
        new FakeHttpConnection(socket, this);
    }
}

// In each branch the request is logged and signalled before it is answered, so a client that has
// its answer can rely on the log already holding the request.
void FakeHttpServer::dispatch(RecordedRequest request, Responder responder) {
    const auto methodMatches = [&request](const QByteArray &method) {
        return method == "*" || method == request.method;
    };
    // An outage leaves the queued answers unused for later, and the logged request has no captured
    // params.
    if (outage_) {
        requests_.append(request);
        emit requestReceived(request);
        responder.respond(*outage_);
        return;
    }

    // Takes the oldest entry that fits, not just the front one: an entry for another path or
    // method stays queued without blocking those behind it.
    for (qsizetype i = 0; i < queued_.size(); ++i) {
        const QueuedResponse &queued = queued_[i];
        if (!methodMatches(queued.method)) {
            continue;
        }
        QStringList segments = patternSegments(queued.path);
        const bool wildcard = !segments.isEmpty() && segments.last() == QStringLiteral("*");
        if (wildcard) {
            segments.removeLast();
        }
        if (auto params = matchPath(segments, wildcard, request.path)) {
            request.params = *params;
            // Copied because removeAt() invalidates the reference, and removed before the signal
            // and the answer so that the entry can't serve a second request.
            const ScriptedResponse response = queued.response;
            queued_.removeAt(i);
            requests_.append(request);
            emit requestReceived(request);
            responder.respond(response);
            return;
        }
    }

    // Walking backwards lets a test override a standard route by adding its own later.
    for (qsizetype i = routes_.size() - 1; i >= 0; --i) {
        const Route &route = routes_[i];
        if (!methodMatches(route.method)) {
            continue;
        }
        if (auto params = matchPath(route.segments, route.wildcard, request.path)) {
            request.params = *params;
            // The handler may add routes; keep it alive while it runs.
            const DeferredHandler handler = route.handler;
            requests_.append(request);
            emit requestReceived(request);
            handler(request, responder);
            return;
        }
    }

    requests_.append(request);
    emit requestReceived(request);
    responder.respond(ScriptedResponse::matrixError(404, QStringLiteral("M_UNRECOGNIZED"),
                                                    QStringLiteral("Unrecognized request")));
}

} // namespace zv::testing
