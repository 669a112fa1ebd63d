#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace zv {

// A user profile as the profile endpoint gives it.
struct ProfileInformation {
    std::optional<QUrl> avatarUrl;
    std::optional<QString> displayname;
    std::optional<QString> timeZone;
    // Every other key, kept as it came.
    QJsonObject extra;

    // Fails with a FormatException for an "avatar_url" that is not an mxc URI
    // and for non-text values.
    static ProfileInformation fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // By the three profile fields; further keys take no part.
    bool operator==(const ProfileInformation &other) const {
        return avatarUrl == other.avatarUrl && displayname == other.displayname &&
               timeZone == other.timeZone;
    }

protected:
    void readProfile(const QJsonObject &json);
};

} // namespace zv
