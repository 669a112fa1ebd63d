#include "api/whoami_response.h"

#include "api/json_fields.h"

namespace zv {

WhoamiResponse WhoamiResponse::fromJson(const QJsonObject &json) {
    WhoamiResponse response;
    response.deviceId = optionalField<QString>(json, QStringLiteral("device_id"));
    response.isGuest = optionalField<bool>(json, QStringLiteral("is_guest"));
    response.userId = requireField<QString>(json, QStringLiteral("user_id"));
    return response;
}

QJsonObject WhoamiResponse::toJson() const {
    QJsonObject json;
    insertIfSet(json, QStringLiteral("device_id"), deviceId);
    insertIfSet(json, QStringLiteral("is_guest"), isGuest);
    json.insert(QStringLiteral("user_id"), userId);
    return json;
}

} // namespace zv
