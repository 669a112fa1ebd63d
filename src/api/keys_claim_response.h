#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace zv {

// The answer of claiming other devices' one-time keys.
struct KeysClaimResponse {
    // Server name to what went wrong there.
    std::optional<QMap<QString, QJsonObject>> failures;
    // User id, then device id, then key id (such as "signed_curve25519:" + id) to the key.
    QMap<QString, QMap<QString, QMap<QString, QJsonObject>>> oneTimeKeys;

    static KeysClaimResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const KeysClaimResponse &) const = default;
};

} // namespace zv
