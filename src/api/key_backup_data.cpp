#include "api/key_backup_data.h"

#include "api/json_fields.h"

namespace zv {

KeyBackupSessionData KeyBackupSessionData::fromJson(const QJsonObject &json) {
    KeyBackupSessionData data;
    data.firstMessageIndex = requireField<qint64>(json, QStringLiteral("first_message_index"));
    data.forwardedCount = requireField<qint64>(json, QStringLiteral("forwarded_count"));
    data.isVerified = requireField<bool>(json, QStringLiteral("is_verified"));
    data.sessionData = requireField<QJsonObject>(json, QStringLiteral("session_data"));
    return data;
}

QJsonObject KeyBackupSessionData::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("first_message_index"), firstMessageIndex);
    json.insert(QStringLiteral("forwarded_count"), forwardedCount);
    json.insert(QStringLiteral("is_verified"), isVerified);
    json.insert(QStringLiteral("session_data"), sessionData);
    return json;
}

KeyBackupRoomData KeyBackupRoomData::fromJson(const QJsonObject &json) {
    return {requireRecordMap<KeyBackupSessionData>(json, QStringLiteral("sessions"))};
}

QJsonObject KeyBackupRoomData::toJson() const {
    return {{QStringLiteral("sessions"), recordMapToJson(sessions)}};
}

KeyBackupData KeyBackupData::fromJson(const QJsonObject &json) {
    return {requireRecordMap<KeyBackupRoomData>(json, QStringLiteral("rooms"))};
}

QJsonObject KeyBackupData::toJson() const {
    return {{QStringLiteral("rooms"), recordMapToJson(rooms)}};
}

} // namespace zv
