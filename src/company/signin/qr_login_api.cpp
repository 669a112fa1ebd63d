#include "company/signin/qr_login_api.h"

#include <QUrl>

namespace zv {

namespace {

QString kindName(QrLoginErrorKind kind) {
    switch (kind) {
    case QrLoginErrorKind::invalid:
        return QStringLiteral("invalid");
    case QrLoginErrorKind::expired:
        return QStringLiteral("expired");
    case QrLoginErrorKind::rateLimited:
        return QStringLiteral("rateLimited");
    case QrLoginErrorKind::unavailable:
        return QStringLiteral("unavailable");
    }
    return QStringLiteral("unavailable");
}

} // namespace

QrLoginError::QrLoginError(QrLoginErrorKind kind)
    : Exception(QStringLiteral("QR login error: ") + kindName(kind))
    , kind_(kind) {}

QrLoginErrorKind qrLoginErrorKindForStatus(int status) {
    switch (status) {
    case 400:
    case 401:
    case 403:
    case 409:
        return QrLoginErrorKind::invalid;
    case 410:
        return QrLoginErrorKind::expired;
    case 429:
        return QrLoginErrorKind::rateLimited;
    default:
        return QrLoginErrorKind::unavailable;
    }
}

QrLoginSession QrLoginSession::fromJson(const QJsonObject &json) {
    const auto sessionId = jsonNonEmptyText(json.value(QStringLiteral("session_id")));
    const auto pollToken = jsonNonEmptyText(json.value(QStringLiteral("poll_token")));
    const auto expiresIn = jsonInteger(json.value(QStringLiteral("expires_in")));
    if (!sessionId || !pollToken || !expiresIn || *expiresIn <= 0) {
        throw QrLoginError(QrLoginErrorKind::unavailable);
    }
    return QrLoginSession{*sessionId, *pollToken, *expiresIn};
}

QrLoginPollResult QrLoginPollResult::fromJson(const QJsonObject &json) {
    static const QMap<QString, QrLoginStatus> statuses{
        {QStringLiteral("pending"), QrLoginStatus::pending},
        {QStringLiteral("claimed"), QrLoginStatus::claimed},
        {QStringLiteral("approved"), QrLoginStatus::approved},
        {QStringLiteral("rejected"), QrLoginStatus::rejected},
        {QStringLiteral("expired"), QrLoginStatus::expired},
    };
    const auto status = statuses.constFind(json.value(QStringLiteral("status")).toString());
    if (status == statuses.constEnd()) {
        throw QrLoginError(QrLoginErrorKind::unavailable);
    }
    QrLoginPollResult result{*status, std::nullopt};
    if (result.status == QrLoginStatus::approved) {
        result.loginToken = jsonNonEmptyText(json.value(QStringLiteral("login_token")));
        if (!result.loginToken) {
            throw QrLoginError(QrLoginErrorKind::unavailable);
        }
    }
    return result;
}

QString qrLoginPayload(const QString &sessionId, const QString &homeserverHost) {
    return QStringLiteral("com.zavivari.chat://qr-login?sid=") +
           QString::fromLatin1(QUrl::toPercentEncoding(sessionId)) + QStringLiteral("&hs=") +
           QString::fromLatin1(QUrl::toPercentEncoding(homeserverHost));
}

QrLoginApi::QrLoginApi(QString baseUrl, std::shared_ptr<HttpClient> http,
                       std::shared_ptr<Clock> clock, std::chrono::milliseconds timeout)
    : baseUrl_(std::move(baseUrl))
    , http_(std::move(http))
    , clock_(std::move(clock))
    , timeout_(timeout) {}

QCoro::Task<QJsonObject> postCompanyExtensionJson(std::shared_ptr<HttpClient> http,
                                                  std::shared_ptr<Clock> clock, QUrl url,
                                                  QJsonObject body,
                                                  std::chrono::milliseconds timeout) {
    HttpResponse response;
    try {
        response = co_await postCompanyJson(http, clock, url, std::move(body), timeout);
    } catch (const std::exception &) {
        throw QrLoginError(QrLoginErrorKind::unavailable);
    }
    if (response.statusCode != 200) {
        throw QrLoginError(qrLoginErrorKindForStatus(response.statusCode));
    }
    std::optional<QJsonObject> object = companyJsonObject(response);
    if (!object) {
        throw QrLoginError(QrLoginErrorKind::unavailable);
    }
    co_return std::move(*object);
}

QCoro::Task<QJsonObject> QrLoginApi::post(QString path, QMap<QString, QString> body) {
    QJsonObject json;
    for (auto it = body.cbegin(); it != body.cend(); ++it) {
        json.insert(it.key(), it.value());
    }
    const QUrl url = companyEndpointUrl(baseUrl_, QStringLiteral("qr/") + path);
    co_return co_await postCompanyExtensionJson(http_, clock_, url, std::move(json), timeout_);
}

QCoro::Task<QrLoginSession> QrLoginApi::create(QString deviceName) {
    QMap<QString, QString> body{{QStringLiteral("device_name"), deviceName}};
    const QJsonObject answer = co_await post(QStringLiteral("create"), std::move(body));
    co_return QrLoginSession::fromJson(answer);
}

QCoro::Task<QrLoginPollResult> QrLoginApi::poll(QrLoginSession session) {
    QMap<QString, QString> body{{QStringLiteral("session_id"), session.sessionId},
                                {QStringLiteral("poll_token"), session.pollToken}};
    const QJsonObject answer = co_await post(QStringLiteral("poll"), std::move(body));
    co_return QrLoginPollResult::fromJson(answer);
}

} // namespace zv
