/*
 * Converts a login flow between JSON and typed fields, carrying unknown keys along so that they
 * survive a round trip.
 */
#include "api/login_flow.h"

#include "api/json_fields.h"

namespace zv {

namespace {

const QString getLoginTokenKey = QStringLiteral("get_login_token");
const QString typeKey = QStringLiteral("type");

} // namespace

LoginFlow LoginFlow::fromJson(const QJsonObject &json) {
    LoginFlow flow;
    flow.getLoginToken = optionalField<bool>(json, getLoginTokenKey);
    flow.type = requireField<QString>(json, typeKey);
    flow.additionalProperties = json;
    flow.additionalProperties.remove(getLoginTokenKey);
    flow.additionalProperties.remove(typeKey);
    return flow;
}

QJsonObject LoginFlow::toJson() const {
    // Starting from the extra keys lets the typed fields overwrite any entry of the same name.
    QJsonObject json = additionalProperties;
    insertIfSet(json, getLoginTokenKey, getLoginToken);
    json.insert(typeKey, type);
    return json;
}

} // namespace zv
