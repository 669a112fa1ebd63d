#include "api/well_known_info.h"

#include "api/json_fields.h"

namespace zv {

namespace {

const QString homeserverKey = QStringLiteral("m.homeserver");
const QString identityServerKey = QStringLiteral("m.identity_server");

QUrl requireBaseUrl(const QJsonObject &json) {
    return QUrl(requireField<QString>(json, QStringLiteral("base_url")));
}

QJsonObject baseUrlJson(const QUrl &url) {
    return QJsonObject{{QStringLiteral("base_url"), url.toString()}};
}

} // namespace

WellKnownHomeserver WellKnownHomeserver::fromJson(const QJsonObject &json) {
    return {requireBaseUrl(json)};
}

QJsonObject WellKnownHomeserver::toJson() const {
    return baseUrlJson(baseUrl);
}

WellKnownIdentityServer WellKnownIdentityServer::fromJson(const QJsonObject &json) {
    return {requireBaseUrl(json)};
}

QJsonObject WellKnownIdentityServer::toJson() const {
    return baseUrlJson(baseUrl);
}

WellKnownInfo WellKnownInfo::fromJson(const QJsonObject &json) {
    WellKnownInfo info;
    info.mHomeserver =
        WellKnownHomeserver::fromJson(requireField<QJsonObject>(json, homeserverKey));
    if (const auto identity = optionalField<QJsonObject>(json, identityServerKey)) {
        info.mIdentityServer = WellKnownIdentityServer::fromJson(*identity);
    }
    info.additionalProperties = json;
    info.additionalProperties.remove(homeserverKey);
    info.additionalProperties.remove(identityServerKey);
    return info;
}

QJsonObject WellKnownInfo::toJson() const {
    QJsonObject json = additionalProperties;
    json.insert(homeserverKey, mHomeserver.toJson());
    if (mIdentityServer) {
        json.insert(identityServerKey, mIdentityServer->toJson());
    }
    return json;
}

} // namespace zv
