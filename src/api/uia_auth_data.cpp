#include "api/uia_auth_data.h"

#include "api/json_fields.h"

namespace zv {

QJsonObject UiaAuthData::toJson() const {
    QJsonObject json;
    insertIfSet(json, QStringLiteral("type"), type);
    insertIfSet(json, QStringLiteral("session"), session);
    return json;
}

QJsonObject UiaUserIdentifier::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("type"), QStringLiteral("m.id.user"));
    json.insert(QStringLiteral("user"), user);
    return json;
}

QJsonObject UiaPasswordAuth::toJson() const {
    QJsonObject json = UiaAuthData::toJson();
    json.insert(QStringLiteral("password"), password);
    json.insert(QStringLiteral("identifier"), identifier.toJson());
    return json;
}

} // namespace zv
