/*
 * Splits a profile object into three typed fields and a remainder, and merges them again on
 * writing. The work of reading sits in readProfile, which fills an existing object and, being
 * protected, can be called by a derived type too.
 */
#include "api/profile_information.h"

#include "api/format_exception.h"
#include "api/json_fields.h"

namespace zv {

namespace {

const QString avatarUrlKey = QStringLiteral("avatar_url");
const QString displaynameKey = QStringLiteral("displayname");
const QString timeZoneKey = QStringLiteral("m.tz");

} // namespace

void ProfileInformation::readProfile(const QJsonObject &json) {
    if (const auto avatar = optionalField<QString>(json, avatarUrlKey)) {
        if (!avatar->startsWith(QLatin1String("mxc://"))) {
            throw FormatException(QStringLiteral("Uri not an mxc URI"));
        }
        avatarUrl = QUrl(*avatar);
    }
    displayname = optionalField<QString>(json, displaynameKey);
    timeZone = optionalField<QString>(json, timeZoneKey);
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        if (it.key() != avatarUrlKey && it.key() != displaynameKey && it.key() != timeZoneKey) {
            extra.insert(it.key(), it.value());
        }
    }
}

ProfileInformation ProfileInformation::fromJson(const QJsonObject &json) {
    ProfileInformation profile;
    profile.readProfile(json);
    return profile;
}

QJsonObject ProfileInformation::toJson() const {
    // Starting from the remainder lets a typed field replace an entry of the same name in extra.
    QJsonObject json = extra;
    if (avatarUrl) {
        json.insert(avatarUrlKey, avatarUrl->toString());
    }
    if (displayname) {
        json.insert(displaynameKey, *displayname);
    }
    if (timeZone) {
        json.insert(timeZoneKey, *timeZone);
    }
    return json;
}

} // namespace zv
