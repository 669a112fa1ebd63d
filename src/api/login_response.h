#pragma once

#include "api/well_known_info.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

// The answer of a login.
struct LoginResponse {
    QString accessToken;
    QString deviceId;
    // Milliseconds until the access token expires.
    std::optional<qint64> expiresInMs;
    std::optional<QString> homeServer;
    std::optional<QString> refreshToken;
    QString userId;
    std::optional<WellKnownInfo> wellKnown;

    static LoginResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const LoginResponse &) const = default;
};

} // namespace zv
