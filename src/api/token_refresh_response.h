#pragma once

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

namespace zv {

// The answer of POST "_matrix/client/v3/refresh".
struct TokenRefreshResponse {
    QString accessToken;
    std::optional<qint64> expiresInMs;
    std::optional<QString> refreshToken;

    static TokenRefreshResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const TokenRefreshResponse &) const = default;
};

// What a token refresh gives the session, whichever server answered it.
struct TokenRefreshResult {
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<std::chrono::milliseconds> expiresIn;

    static TokenRefreshResult fromRefreshResponse(const TokenRefreshResponse &response);
    // The JSON answer of an OpenID Connect token endpoint.
    static TokenRefreshResult fromOidcTokenResponse(const QJsonObject &json);
};

} // namespace zv
