/*
 * Converts a device record from and to JSON using the same four keys in both directions, with the
 * id as the one required field.
 */
#include "api/device.h"

#include "api/json_fields.h"

namespace zv {

Device Device::fromJson(const QJsonObject &json) {
    Device device;
    device.deviceId = requireField<QString>(json, QStringLiteral("device_id"));
    device.displayName = optionalField<QString>(json, QStringLiteral("display_name"));
    device.lastSeenIp = optionalField<QString>(json, QStringLiteral("last_seen_ip"));
    device.lastSeenTs = optionalField<qint64>(json, QStringLiteral("last_seen_ts"));
    return device;
}

// Starts from an empty object, so keys that fromJson does not read are lost when a device is read
// and written again.
QJsonObject Device::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("device_id"), deviceId);
    insertIfSet(json, QStringLiteral("display_name"), displayName);
    insertIfSet(json, QStringLiteral("last_seen_ip"), lastSeenIp);
    insertIfSet(json, QStringLiteral("last_seen_ts"), lastSeenTs);
    return json;
}

} // namespace zv
