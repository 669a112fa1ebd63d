#include "room/stored_profile.h"

#include "api/json_fields.h"

namespace zv {

StoredProfile StoredProfile::fromJson(const QJsonObject &json) {
    StoredProfile profile;
    QJsonObject rest = json;
    profile.outdated = requireField<bool>(json, QStringLiteral("outdated"));
    profile.updated = QDateTime::fromMSecsSinceEpoch(
        requireField<qint64>(json, QStringLiteral("updated")), Qt::UTC);
    rest.remove(QStringLiteral("outdated"));
    rest.remove(QStringLiteral("updated"));
    profile.readProfile(rest);
    return profile;
}

QJsonObject StoredProfile::toJson() const {
    QJsonObject json = ProfileInformation::toJson();
    json.insert(QStringLiteral("outdated"), outdated);
    json.insert(QStringLiteral("updated"), updated.toMSecsSinceEpoch());
    return json;
}

} // namespace zv
