#pragma once

#include "api/profile_information.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace zv {

// A profile the client caches in its store.
struct StoredProfile : ProfileInformation {
    bool outdated = false;
    QDateTime updated;

    static StoredProfile fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // Two stored profiles compare as profiles do; a stored profile never equals a plain one,
    // whichever side of the comparison it is on.
    bool operator==(const StoredProfile &other) const {
        return ProfileInformation::operator==(other);
    }
    bool operator==(const ProfileInformation &) const { return false; }
};

} // namespace zv
