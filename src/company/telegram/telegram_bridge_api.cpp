#include "company/telegram/telegram_bridge_api.h"

#include "api/async.h"
#include "api/json_text.h"
#include "api/matrix_exception.h"
#include "client/client.h"
#include "company/http/company_only_http_client.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QPointer>

namespace zv {

namespace {

TelegramBridgeErrorKind kindOfStatus(int status) {
    if (status == 401 || status == 403) {
        return TelegramBridgeErrorKind::unauthorized;
    }
    if (status == 404 || status >= 500) {
        return TelegramBridgeErrorKind::unavailable;
    }
    return TelegramBridgeErrorKind::other;
}

QString encodedSegment(const QString &segment) {
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

QUrl requestUrl(const QUrl &base, const QStringList &segments, const QString &userId,
                const std::optional<QString> &loginId) {
    QStringList parts;
    for (const QString &segment : base.path().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        parts.append(encodedSegment(segment));
    }
    for (const QString &segment : segments) {
        parts.append(encodedSegment(segment));
    }
    QStringList query;
    if (base.hasQuery() && !base.query(QUrl::FullyEncoded).isEmpty()) {
        query.append(base.query(QUrl::FullyEncoded));
    }
    query.append(QStringLiteral("user_id=") + encodedSegment(userId));
    if (loginId) {
        query.append(QStringLiteral("login_id=") + encodedSegment(*loginId));
    }
    QUrl url = base;
    url.setPath(QLatin1Char('/') + parts.join(QLatin1Char('/')), QUrl::TolerantMode);
    url.setQuery(query.join(QLatin1Char('&')), QUrl::TolerantMode);
    url.setFragment(QString());
    return url;
}

std::optional<QString> currentToken(const QPointer<Client> &client) {
    if (client && client->bearerToken && !client->bearerToken->isEmpty()) {
        return client->bearerToken;
    }
    return std::nullopt;
}

// One token refresh per account at a time, however many bridge clients see a 401.
QHash<const Client *, std::shared_ptr<SharedOperation>> &refreshesUnderWay() {
    static QHash<const Client *, std::shared_ptr<SharedOperation>> table;
    return table;
}

QCoro::Task<void> runRefresh(QPointer<Client> client) {
    const Client *key = client.data();
    std::exception_ptr failure;
    try {
        if (!client) {
            throw TelegramBridgeApiError(TelegramBridgeErrorKind::unauthorized);
        }
        co_await client->refreshAccessToken();
    } catch (...) {
        failure = std::current_exception();
    }
    refreshesUnderWay().remove(key);
    if (failure) {
        throw TelegramBridgeApiError(TelegramBridgeErrorKind::unauthorized);
    }
}

// Waits for the refresh, or fails with TelegramBridgeCancelled when the trigger fires first.
QCoro::Task<void> waitForRefresh(std::shared_ptr<SharedOperation> refresh, AbortTrigger trigger) {
    auto state = std::make_shared<detail::RaceState<void>>();
    const std::weak_ptr<detail::RaceState<void>> weak = state;
    trigger.onAbort([weak] {
        if (auto s = weak.lock(); s && !s->done) {
            s->timedOut = true;
            s->finish();
        }
    });
    if (!state->done) {
        detail::settle(refresh->wait(), state);
    }
    if (!state->done) {
        co_await qCoro(&state->signal, &detail::CompletionSignal::completed);
    }
    if (state->timedOut) {
        throw TelegramBridgeCancelled();
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
}

QCoro::Task<void> refreshTokenOnce(QPointer<Client> client, QString usedToken,
                                   AbortTrigger trigger) {
    if (!client || currentToken(client).value_or(QString()) != usedToken) {
        co_return;
    }
    auto &table = refreshesUnderWay();
    std::shared_ptr<SharedOperation> refresh = table.value(client.data());
    if (!refresh) {
        refresh = SharedOperation::start(runRefresh(client));
        if (!refresh->done()) {
            table.insert(client.data(), refresh);
        }
    }
    co_await waitForRefresh(std::move(refresh), std::move(trigger));
}

// Runs a parser over an answer; any failure of it is an error of kind other.
template <typename T, typename Parser>
T guardedCall(const QJsonObject &object, Parser parser) {
    try {
        return parser(object);
    } catch (...) {
        throw TelegramBridgeApiError(TelegramBridgeErrorKind::other);
    }
}

QList<TelegramContact> contactList(const QJsonObject &object, const QString &key) {
    QList<TelegramContact> contacts;
    for (const QJsonValue &value : object.value(key).toArray()) {
        contacts.append(
            TelegramContact::fromJson(value.isObject() ? value.toObject() : QJsonObject()));
    }
    return contacts;
}

QString stepKindSegment(TelegramBridgeLoginStepType type) {
    switch (type) {
    case TelegramBridgeLoginStepType::userInput:
        return QStringLiteral("user_input");
    case TelegramBridgeLoginStepType::displayAndWait:
        return QStringLiteral("display_and_wait");
    case TelegramBridgeLoginStepType::cookies:
        return QStringLiteral("cookies");
    case TelegramBridgeLoginStepType::complete:
    case TelegramBridgeLoginStepType::unknown:
        break;
    }
    return {};
}

} // namespace

struct TelegramBridgeApi::Shared {
    QUrl base;
    QString fallbackToken;
    QString userId;
    QPointer<Client> client;
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<Clock> clock;
    QHash<quint64, AbortTrigger> open;
    quint64 nextRequest = 0;
    bool disposed = false;
};

TelegramBridgeApiError::TelegramBridgeApiError(TelegramBridgeErrorKind kind,
                                               std::optional<QString> error)
    : Exception(error.value_or(QStringLiteral("Telegram bridge request failed")))
    , kind_(kind)
    , error_(std::move(error)) {}

TelegramBridgeCancelled::TelegramBridgeCancelled()
    : Exception(QStringLiteral("Telegram bridge request cancelled")) {}

TelegramBridgeApi::TelegramBridgeApi(QString fallbackToken, const QString &baseUrl, QString userId,
                                     std::shared_ptr<HttpClient> transport,
                                     std::shared_ptr<Clock> clock, CompanyHostRule rule)
    : shared_(std::make_shared<Shared>()) {
    shared_->base = QUrl(baseUrl);
    shared_->fallbackToken = std::move(fallbackToken);
    shared_->userId = std::move(userId);
    shared_->http = std::make_shared<CompanyOnlyHttpClient>(std::move(transport), std::move(rule));
    shared_->clock = std::move(clock);
}

TelegramBridgeApi::~TelegramBridgeApi() {
    dispose();
}

std::unique_ptr<TelegramBridgeApi> TelegramBridgeApi::forClient(Client &client,
                                                                const QString &baseUrl) {
    return std::make_unique<TelegramBridgeApi>(client.bearerToken.value_or(QString()), baseUrl,
                                               client.userID().value_or(QString()),
                                               client.options().httpClient, client.sharedClock());
}

void TelegramBridgeApi::linkClient(Client *client) {
    shared_->client = client;
}

Client *TelegramBridgeApi::linkedClient() const {
    return shared_->client.data();
}

const QString &TelegramBridgeApi::userId() const {
    return shared_->userId;
}

int TelegramBridgeApi::openRequestCount() const {
    return int(shared_->open.size());
}

void TelegramBridgeApi::closeOpenRequests() {
    // Aborting resumes callers, which may start requests of their own: take the set first.
    const QList<AbortTrigger> triggers = shared_->open.values();
    shared_->open.clear();
    for (AbortTrigger trigger : triggers) {
        trigger.abort();
    }
}

void TelegramBridgeApi::dispose() {
    shared_->disposed = true;
    closeOpenRequests();
}

QCoro::Task<QJsonObject>
TelegramBridgeApi::request(QByteArray method, QStringList pathSegments,
                           std::optional<QJsonObject> values, std::optional<QString> loginId,
                           std::optional<std::chrono::milliseconds> timeout) {
    // The request keeps what it uses: the object may be gone before it ends.
    const std::shared_ptr<Shared> shared = shared_;
    co_return co_await send(shared, std::move(method), std::move(pathSegments), std::move(values),
                            std::move(loginId), timeout.value_or(defaultTimeout));
}

QCoro::Task<QJsonObject> TelegramBridgeApi::send(std::shared_ptr<Shared> shared, QByteArray method,
                                                 QStringList pathSegments,
                                                 std::optional<QJsonObject> values,
                                                 std::optional<QString> loginId,
                                                 std::chrono::milliseconds timeout) {
    if (shared->disposed) {
        throw TelegramBridgeCancelled();
    }
    const AbortTrigger trigger;
    const quint64 number = shared->nextRequest++;
    shared->open.insert(number, trigger);
    const QUrl url = requestUrl(shared->base, pathSegments, shared->userId, loginId);
    const std::shared_ptr<HttpClient> http = shared->http;
    const std::shared_ptr<Clock> clock = shared->clock;

    std::exception_ptr failure;
    QJsonObject result;
    try {
        HttpResponse response;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (trigger.aborted()) {
                throw TelegramBridgeCancelled();
            }
            const QPointer<Client> client = shared->client;
            const QString token = currentToken(client).value_or(shared->fallbackToken);
            HttpRequest request;
            request.method = method;
            request.url = url;
            request.headers.set("Authorization", "Bearer " + token.toUtf8());
            request.headers.set("Content-Type", "application/json");
            if (values) {
                request.body = encodeJson(*values);
            }
            request.abortTrigger = trigger;
            QCoro::Task<HttpResponse> sending = http->send(std::move(request));
            const QString timedOut = QStringLiteral("The Telegram bridge did not answer in time");
            response = co_await withTimeout(std::move(sending), *clock, timeout, timedOut, trigger);
            if (response.statusCode == 401 && attempt == 0 && client) {
                co_await refreshTokenOnce(client, token, trigger);
                continue;
            }
            break;
        }
        const int status = response.statusCode;
        const std::optional<TelegramBridgeErrorKind> kind =
            status >= 400 ? std::optional(kindOfStatus(status)) : std::nullopt;
        const QString text = decodeResponseText(response);
        QJsonObject object;
        if (!text.isEmpty()) {
            QJsonValue decoded;
            try {
                decoded = decodeJson(text);
            } catch (const Exception &) {
            }
            if (!decoded.isObject()) {
                throw TelegramBridgeApiError(kind.value_or(TelegramBridgeErrorKind::unavailable));
            }
            object = decoded.toObject();
        }
        if (kind) {
            const QJsonValue error = object.value(QStringLiteral("error"));
            if (!error.isUndefined() && !error.isNull() && !error.isString()) {
                throw TelegramBridgeApiError(TelegramBridgeErrorKind::unavailable);
            }
            throw TelegramBridgeApiError(*kind, error.isString() ? std::optional(error.toString())
                                                                 : std::nullopt);
        }
        result = object;
    } catch (const TelegramBridgeApiError &) {
        failure = std::current_exception();
    } catch (const TelegramBridgeCancelled &) {
        failure = std::current_exception();
    } catch (...) {
        // Closed by its owner: the transport's abort failure means the request was cancelled.
        failure = trigger.aborted() && !shared->open.contains(number)
                      ? std::make_exception_ptr(TelegramBridgeCancelled())
                      : std::make_exception_ptr(
                            TelegramBridgeApiError(TelegramBridgeErrorKind::unavailable));
    }
    shared->open.remove(number);
    if (!trigger.aborted()) {
        AbortTrigger(trigger).abort();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return result;
}

QCoro::Task<TelegramBridgeWhoami> TelegramBridgeApi::whoami() {
    const QStringList path{QStringLiteral("whoami")};
    const QJsonObject object = co_await request("GET", path);
    co_return guardedCall<TelegramBridgeWhoami>(object, &TelegramBridgeWhoami::fromJson);
}

QCoro::Task<TelegramBridgeLoginStep> TelegramBridgeApi::startLogin(QString flowId) {
    const QStringList path{QStringLiteral("login"), QStringLiteral("start"), flowId};
    const QJsonObject body;
    const QJsonObject object = co_await request("POST", path, body);
    co_return guardedCall<TelegramBridgeLoginStep>(object, &TelegramBridgeLoginStep::fromJson);
}

QCoro::Task<TelegramBridgeLoginStep>
TelegramBridgeApi::submitLoginStep(TelegramBridgeLoginStep step, QJsonObject values) {
    const QString kind = stepKindSegment(step.type);
    if (kind.isEmpty()) {
        throw TelegramBridgeApiError(TelegramBridgeErrorKind::other);
    }
    const QStringList path{QStringLiteral("login"), QStringLiteral("step"), step.loginId,
                           step.stepId, kind};
    const std::chrono::milliseconds timeout =
        step.type == TelegramBridgeLoginStepType::displayAndWait ? longWaitTimeout : defaultTimeout;
    const std::optional<QString> noLogin;
    const QJsonObject object = co_await request("POST", path, values, noLogin, timeout);
    co_return guardedCall<TelegramBridgeLoginStep>(object, &TelegramBridgeLoginStep::fromJson);
}

QCoro::Task<void> TelegramBridgeApi::logout(QString loginId) {
    const QStringList path{QStringLiteral("logout"), loginId};
    const QJsonObject body;
    co_await request("POST", path, body);
}

QCoro::Task<QList<TelegramContact>> TelegramBridgeApi::contacts(QString loginId) {
    const QStringList path{QStringLiteral("contacts")};
    const std::optional<QJsonObject> noBody;
    const QJsonObject object = co_await request("GET", path, noBody, loginId);
    co_return guardedCall<QList<TelegramContact>>(
        object, [](const QJsonObject &o) { return contactList(o, QStringLiteral("contacts")); });
}

QCoro::Task<TelegramContact> TelegramBridgeApi::resolveIdentifier(QString loginId,
                                                                  QString identifier) {
    const QStringList path{QStringLiteral("resolve_identifier"), identifier};
    const std::optional<QJsonObject> noBody;
    const QJsonObject object = co_await request("GET", path, noBody, loginId);
    co_return guardedCall<TelegramContact>(object, &TelegramContact::fromJson);
}

QCoro::Task<QList<TelegramContact>> TelegramBridgeApi::searchUsers(QString loginId, QString query) {
    const QStringList path{QStringLiteral("search_users")};
    const QJsonObject body{{QStringLiteral("query"), query}};
    const QJsonObject object = co_await request("POST", path, body, loginId);
    co_return guardedCall<QList<TelegramContact>>(
        object, [](const QJsonObject &o) { return contactList(o, QStringLiteral("results")); });
}

QCoro::Task<QString> TelegramBridgeApi::createDm(QString loginId, QString identifier) {
    const QStringList path{QStringLiteral("create_dm"), identifier};
    const std::optional<QJsonObject> noBody;
    const QJsonObject object = co_await request("POST", path, noBody, loginId);
    co_return guardedCall<QString>(object, [](const QJsonObject &o) {
        const QJsonValue room = o.value(QStringLiteral("dm_room_mxid"));
        if (!room.isString()) {
            throw Exception(QStringLiteral("No direct chat in the answer"));
        }
        return room.toString();
    });
}

QCoro::Task<TelegramGroupCreated> TelegramBridgeApi::createGroup(QString loginId, QString name,
                                                                 QStringList participants) {
    const QStringList path{QStringLiteral("create_group"), QStringLiteral("group")};
    const QJsonObject body{
        {QStringLiteral("name"), QJsonObject{{QStringLiteral("name"), name}}},
        {QStringLiteral("participants"), QJsonArray::fromStringList(participants)}};
    const QJsonObject object = co_await request("POST", path, body, loginId);
    co_return guardedCall<TelegramGroupCreated>(object, &TelegramGroupCreated::fromJson);
}

} // namespace zv
