#pragma once

#include <QJsonObject>
#include <QUrl>

#include <optional>

namespace zv {

// One "base_url" entry of the discovery document.
struct WellKnownHomeserver {
    QUrl baseUrl;

    static WellKnownHomeserver fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const WellKnownHomeserver &) const = default;
};

struct WellKnownIdentityServer {
    QUrl baseUrl;

    static WellKnownIdentityServer fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const WellKnownIdentityServer &) const = default;
};

// The server's discovery document ".well-known/matrix/client".
struct WellKnownInfo {
    // Every key besides the two below.
    QJsonObject additionalProperties;
    WellKnownHomeserver mHomeserver;
    std::optional<WellKnownIdentityServer> mIdentityServer;

    static WellKnownInfo fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // By the two servers; further keys take no part.
    bool operator==(const WellKnownInfo &other) const {
        return mHomeserver == other.mHomeserver && mIdentityServer == other.mIdentityServer;
    }
};

} // namespace zv
