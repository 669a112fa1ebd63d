/*
 * Converts the answer of a login between JSON and typed fields. The access token, device id and
 * user id are required, and the rest stay unset when the server leaves them out. The nested
 * well_known object is handed to WellKnownInfo in both directions.
 */
#include "api/login_response.h"

#include "api/json_fields.h"

namespace zv {

LoginResponse LoginResponse::fromJson(const QJsonObject &json) {
    LoginResponse response;
    response.accessToken = requireField<QString>(json, QStringLiteral("access_token"));
    response.deviceId = requireField<QString>(json, QStringLiteral("device_id"));
    // A missing lifetime stays unset instead of becoming 0, so callers can tell "not stated" from
    // "expires at once", and toJson leaves the key out again.
    response.expiresInMs = optionalField<qint64>(json, QStringLiteral("expires_in_ms"));
    response.homeServer = optionalField<QString>(json, QStringLiteral("home_server"));
    response.refreshToken = optionalField<QString>(json, QStringLiteral("refresh_token"));
    response.userId = requireField<QString>(json, QStringLiteral("user_id"));
    if (const auto wellKnown = optionalField<QJsonObject>(json, QStringLiteral("well_known"))) {
        response.wellKnown = WellKnownInfo::fromJson(*wellKnown);
    }
    return response;
}

QJsonObject LoginResponse::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("access_token"), accessToken);
    json.insert(QStringLiteral("device_id"), deviceId);
    insertIfSet(json, QStringLiteral("expires_in_ms"), expiresInMs);
    insertIfSet(json, QStringLiteral("home_server"), homeServer);
    insertIfSet(json, QStringLiteral("refresh_token"), refreshToken);
    json.insert(QStringLiteral("user_id"), userId);
    if (wellKnown) {
        json.insert(QStringLiteral("well_known"), wellKnown->toJson());
    }
    return json;
}

} // namespace zv
