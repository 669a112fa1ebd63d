#pragma once

#include <QDateTime>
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

protected:
    void readProfile(const QJsonObject &json);
};

// A profile the client caches in its store.
struct StoredProfile : ProfileInformation {
    bool outdated = false;
    QDateTime updated;

    static StoredProfile fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

} // namespace zv
