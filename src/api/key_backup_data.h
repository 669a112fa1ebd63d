#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

namespace zv {

// One backed-up room key.
struct KeyBackupSessionData {
    qint64 firstMessageIndex = 0;
    qint64 forwardedCount = 0;
    bool isVerified = false;
    // Encrypted by the backup algorithm.
    QJsonObject sessionData;

    static KeyBackupSessionData fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const KeyBackupSessionData &) const = default;
};

// The backed-up keys of one room, by session id.
struct KeyBackupRoomData {
    QMap<QString, KeyBackupSessionData> sessions;

    static KeyBackupRoomData fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const KeyBackupRoomData &) const = default;
};

// The body of a key-backup upload, by room id.
struct KeyBackupData {
    QMap<QString, KeyBackupRoomData> rooms;

    static KeyBackupData fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const KeyBackupData &) const = default;
};

} // namespace zv
