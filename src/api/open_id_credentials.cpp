/*
 * Converts OpenID credentials to and from JSON, with the same four keys in both directions.
 */
#include "api/open_id_credentials.h"

#include "api/json_fields.h"

namespace zv {

// All four keys are required, so the zero default of expiresIn never stands in for a missing
// lifetime: the read fails instead of returning credentials that look expired.
OpenIdCredentials OpenIdCredentials::fromJson(const QJsonObject &json) {
    OpenIdCredentials credentials;
    credentials.accessToken = requireField<QString>(json, QStringLiteral("access_token"));
    credentials.expiresIn = requireField<qint64>(json, QStringLiteral("expires_in"));
    credentials.matrixServerName =
        requireField<QString>(json, QStringLiteral("matrix_server_name"));
    credentials.tokenType = requireField<QString>(json, QStringLiteral("token_type"));
    return credentials;
}

QJsonObject OpenIdCredentials::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("access_token"), accessToken);
    json.insert(QStringLiteral("expires_in"), expiresIn);
    json.insert(QStringLiteral("matrix_server_name"), matrixServerName);
    json.insert(QStringLiteral("token_type"), tokenType);
    return json;
}

} // namespace zv
