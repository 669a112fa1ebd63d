#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace zv {

// A user's name and picture, as the user directory gives it and the pages show it; the user
// id alone when nothing is known.
struct Profile {
    std::optional<QUrl> avatarUrl;
    std::optional<QString> displayName;
    QString userId;

    static Profile fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const Profile &) const = default;
};

struct UserDirectorySearchResponse {
    bool limited = false;
    QList<Profile> results;

    static UserDirectorySearchResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const UserDirectorySearchResponse &) const = default;
};

} // namespace zv
