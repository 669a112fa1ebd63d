#include "api/token_refresh_response.h"

#include "api/json_fields.h"

namespace zv {

TokenRefreshResponse TokenRefreshResponse::fromJson(const QJsonObject &json) {
    TokenRefreshResponse response;
    response.accessToken = requireField<QString>(json, QStringLiteral("access_token"));
    response.expiresInMs = optionalField<qint64>(json, QStringLiteral("expires_in_ms"));
    response.refreshToken = optionalField<QString>(json, QStringLiteral("refresh_token"));
    return response;
}

QJsonObject TokenRefreshResponse::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("access_token"), accessToken);
    insertIfSet(json, QStringLiteral("expires_in_ms"), expiresInMs);
    insertIfSet(json, QStringLiteral("refresh_token"), refreshToken);
    return json;
}

TokenRefreshResult TokenRefreshResult::fromRefreshResponse(const TokenRefreshResponse &response) {
    TokenRefreshResult result;
    result.accessToken = response.accessToken;
    result.refreshToken = response.refreshToken;
    if (response.expiresInMs) {
        result.expiresIn = std::chrono::milliseconds(*response.expiresInMs);
    }
    return result;
}

TokenRefreshResult TokenRefreshResult::fromOidcTokenResponse(const QJsonObject &json) {
    TokenRefreshResult result;
    result.accessToken = requireField<QString>(json, QStringLiteral("access_token"));
    requireField<QString>(json, QStringLiteral("token_type"));
    result.refreshToken = optionalField<QString>(json, QStringLiteral("refresh_token"));
    optionalField<QString>(json, QStringLiteral("scope"));
    // An "expires_in" of any other type is not worth failing the refresh for.
    if (const auto seconds = JsonType<qint64>::from(json.value(QStringLiteral("expires_in")))) {
        result.expiresIn = std::chrono::seconds(*seconds);
    }
    return result;
}

} // namespace zv
