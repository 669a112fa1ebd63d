#pragma once

#include "api/matrix_signable_key.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace zv {

// The answer of querying users' device and cross-signing keys.
struct KeysQueryResponse {
    // User id to device id to the device's keys.
    std::optional<QMap<QString, QMap<QString, DeviceKeysRecord>>> deviceKeys;
    std::optional<QJsonObject> failures;
    // User id to the key, for each of the three cross-signing keys.
    std::optional<QMap<QString, CrossSigningKeyRecord>> masterKeys;
    std::optional<QMap<QString, CrossSigningKeyRecord>> selfSigningKeys;
    std::optional<QMap<QString, CrossSigningKeyRecord>> userSigningKeys;

    static KeysQueryResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const KeysQueryResponse &other) const;
};

} // namespace zv
