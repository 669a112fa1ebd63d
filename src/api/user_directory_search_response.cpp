#include "api/user_directory_search_response.h"

#include "api/json_fields.h"

namespace zv {

Profile Profile::fromJson(const QJsonObject &json) {
    Profile profile;
    if (const auto avatar = optionalField<QString>(json, QStringLiteral("avatar_url"))) {
        const QUrl url(*avatar, QUrl::StrictMode);
        if (!url.isValid()) {
            throw FormatException(QStringLiteral("Invalid URI for the key \"avatar_url\": ") +
                                  url.errorString());
        }
        profile.avatarUrl = url;
    }
    profile.displayName = optionalField<QString>(json, QStringLiteral("display_name"));
    profile.userId = requireField<QString>(json, QStringLiteral("user_id"));
    return profile;
}

QJsonObject Profile::toJson() const {
    QJsonObject json;
    if (avatarUrl) {
        json.insert(QStringLiteral("avatar_url"), avatarUrl->toString(QUrl::FullyEncoded));
    }
    insertIfSet(json, QStringLiteral("display_name"), displayName);
    json.insert(QStringLiteral("user_id"), userId);
    return json;
}

UserDirectorySearchResponse UserDirectorySearchResponse::fromJson(const QJsonObject &json) {
    UserDirectorySearchResponse response;
    response.limited = requireField<bool>(json, QStringLiteral("limited"));
    response.results = requireRecordList<Profile>(json, QStringLiteral("results"));
    return response;
}

QJsonObject UserDirectorySearchResponse::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("limited"), limited);
    json.insert(QStringLiteral("results"), recordListToJson(results));
    return json;
}

} // namespace zv
