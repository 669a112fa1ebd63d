#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace zv {

// One user found in the user directory.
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
