#include "company/api/company_ext_api.h"

#include "company/signin/qr_login_api.h"

#include <QJsonArray>

namespace zv {

namespace {

std::optional<QDateTime> readTime(const QJsonValue &value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!time.isValid()) {
        return std::nullopt;
    }
    return time;
}

} // namespace

LinkedAccount LinkedAccount::fromJson(const QJsonObject &json) {
    const QrLoginError broken(QrLoginErrorKind::unavailable);
    const QJsonValue site = json.value(QStringLiteral("site"));
    const QJsonValue siteName = json.value(QStringLiteral("site_name"));
    const QJsonValue account = json.value(QStringLiteral("account"));
    const std::optional<QDateTime> linkedAt = readTime(json.value(QStringLiteral("linked_at")));
    if (!site.isString() || !siteName.isString() || !account.isString() || !linkedAt) {
        throw broken;
    }
    LinkedAccount linked{siteName.toString(), account.toString(), *linkedAt, std::nullopt};
    const QJsonValue lastLogin = json.value(QStringLiteral("last_login_at"));
    if (!lastLogin.isUndefined() && !lastLogin.isNull()) {
        linked.lastLoginAt = readTime(lastLogin);
        if (!linked.lastLoginAt) {
            throw broken;
        }
    }
    return linked;
}

CompanyExtApi::CompanyExtApi(QString baseUrl, std::shared_ptr<HttpClient> http,
                             std::shared_ptr<Clock> clock, std::chrono::milliseconds timeout)
    : baseUrl_(std::move(baseUrl))
    , http_(std::move(http))
    , clock_(std::move(clock))
    , timeout_(timeout) {}

QCoro::Task<QJsonObject> CompanyExtApi::post(QString path, QJsonObject body) {
    const QUrl url = companyEndpointUrl(baseUrl_, QStringLiteral("ext/") + path);
    co_return co_await postCompanyExtensionJson(http_, clock_, url, std::move(body), timeout_);
}

QCoro::Task<QList<LinkedAccount>> fetchLinkedAccounts(CompanyExtApi &api, QString openIdToken) {
    QJsonObject body{{QStringLiteral("openid_token"), openIdToken}};
    const QJsonObject answer = co_await api.post(QStringLiteral("links"), std::move(body));
    const QJsonValue links = answer.value(QStringLiteral("links"));
    if (!links.isArray()) {
        throw QrLoginError(QrLoginErrorKind::unavailable);
    }
    QList<LinkedAccount> accounts;
    for (const QJsonValue &item : links.toArray()) {
        if (!item.isObject()) {
            throw QrLoginError(QrLoginErrorKind::unavailable);
        }
        accounts.append(LinkedAccount::fromJson(item.toObject()));
    }
    co_return accounts;
}

} // namespace zv
