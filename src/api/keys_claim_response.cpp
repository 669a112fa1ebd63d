/*
 * Converts the answer of a one-time key claim between nested JSON objects and a three-level map of
 * user, device and key id. The path grows with each level, as in "one_time_keys.@a:x.DEV", so that
 * the readers know which part they are looking at.
 */
#include "api/keys_claim_response.h"

#include "api/json_fields.h"

namespace zv {

KeysClaimResponse KeysClaimResponse::fromJson(const QJsonObject &json) {
    KeysClaimResponse response;
    response.failures = optionalMap<QJsonObject>(json, QStringLiteral("failures"));
    const QString key = QStringLiteral("one_time_keys");
    const auto users = requireMap<QJsonObject>(json, key);
    for (auto user = users.constBegin(); user != users.constEnd(); ++user) {
        const QString userPath = key + QLatin1Char('.') + user.key();
        const auto devices = mapOf<QJsonObject>(user.value(), userPath);
        // Taking the entry before the inner loop creates it even for a user without devices, so
        // {"@a:x":{}} survives a round trip.
        auto &byDevice = response.oneTimeKeys[user.key()];
        for (auto device = devices.constBegin(); device != devices.constEnd(); ++device) {
            byDevice.insert(
                device.key(),
                mapOf<QJsonObject>(device.value(), userPath + QLatin1Char('.') + device.key()));
        }
    }
    return response;
}

QJsonObject KeysClaimResponse::toJson() const {
    QJsonObject json;
    // Unset failures leave the key out, whereas one_time_keys is written even when empty.
    if (failures) {
        json.insert(QStringLiteral("failures"), mapToJson(*failures));
    }
    QJsonObject users;
    for (auto user = oneTimeKeys.constBegin(); user != oneTimeKeys.constEnd(); ++user) {
        QJsonObject devices;
        for (auto device = user->constBegin(); device != user->constEnd(); ++device) {
            devices.insert(device.key(), mapToJson(device.value()));
        }
        users.insert(user.key(), devices);
    }
    json.insert(QStringLiteral("one_time_keys"), users);
    return json;
}

} // namespace zv
