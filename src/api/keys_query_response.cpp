/*
 * Converts the answer of a device and cross-signing key query between JSON and maps keyed by user
 * id. Each of the five parts is optional and is handled on its own, so a part that is unset after
 * reading is also left out on writing. The three cross-signing parts share one pair of helpers,
 * while device keys need an extra level for the device id.
 */
#include "api/keys_query_response.h"

#include "api/equal_as_written.h"
#include "api/json_fields.h"

namespace zv {

namespace {

// An absent key and an explicit null both give an unset result, so a null is not written back. An
// empty object gives a map that is set but empty, which toJson writes as {}.
std::optional<QMap<QString, CrossSigningKeyRecord>> readCrossSigningKeys(const QJsonObject &json,
                                                                         const QString &key) {
    const QJsonValue users = json.value(key);
    if (users.isUndefined() || users.isNull()) {
        return std::nullopt;
    }
    return recordMapOf<CrossSigningKeyRecord>(users, key);
}

void insertCrossSigningKeys(QJsonObject &json, const QString &key,
                            const std::optional<QMap<QString, CrossSigningKeyRecord>> &keys) {
    if (keys) {
        json.insert(key, recordMapToJson(*keys));
    }
}

} // namespace

KeysQueryResponse KeysQueryResponse::fromJson(const QJsonObject &json) {
    KeysQueryResponse response;
    const QString key = QStringLiteral("device_keys");
    if (const auto users = optionalMap<QJsonObject>(json, key)) {
        QMap<QString, QMap<QString, DeviceKeysRecord>> deviceKeys;
        for (auto user = users->constBegin(); user != users->constEnd(); ++user) {
            // The path passed down names the user, as in "device_keys.@a:x".
            deviceKeys.insert(user.key(), recordMapOf<DeviceKeysRecord>(
                                              user.value(), key + QLatin1Char('.') + user.key()));
        }
        response.deviceKeys = std::move(deviceKeys);
    }
    response.failures = optionalField<QJsonObject>(json, QStringLiteral("failures"));
    response.masterKeys = readCrossSigningKeys(json, QStringLiteral("master_keys"));
    response.selfSigningKeys = readCrossSigningKeys(json, QStringLiteral("self_signing_keys"));
    response.userSigningKeys = readCrossSigningKeys(json, QStringLiteral("user_signing_keys"));
    return response;
}

QJsonObject KeysQueryResponse::toJson() const {
    QJsonObject json;
    if (deviceKeys) {
        QJsonObject users;
        for (auto user = deviceKeys->constBegin(); user != deviceKeys->constEnd(); ++user) {
            users.insert(user.key(), recordMapToJson(user.value()));
        }
        json.insert(QStringLiteral("device_keys"), users);
    }
    if (failures) {
        json.insert(QStringLiteral("failures"), *failures);
    }
    insertCrossSigningKeys(json, QStringLiteral("master_keys"), masterKeys);
    insertCrossSigningKeys(json, QStringLiteral("self_signing_keys"), selfSigningKeys);
    insertCrossSigningKeys(json, QStringLiteral("user_signing_keys"), userSigningKeys);
    return json;
}

// The key maps are compared through equalAsWritten and failures with plain ==. A new field must be
// added here by hand, since this operator is not defaulted.
bool KeysQueryResponse::operator==(const KeysQueryResponse &other) const {
    return equalAsWritten(deviceKeys, other.deviceKeys) && failures == other.failures &&
           equalAsWritten(masterKeys, other.masterKeys) &&
           equalAsWritten(selfSigningKeys, other.selfSigningKeys) &&
           equalAsWritten(userSigningKeys, other.userSigningKeys);
}

} // namespace zv
