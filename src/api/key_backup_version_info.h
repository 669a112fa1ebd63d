#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

// The backup algorithms the client knows.
enum class BackupAlgorithm { mMegolmBackupV1Curve25519AesSha2 };

QString backupAlgorithmName(BackupAlgorithm algorithm);
std::optional<BackupAlgorithm> backupAlgorithmFromName(const QString &name);

// The current version of the server-side key backup.
struct KeyBackupVersionInfo {
    BackupAlgorithm algorithm = BackupAlgorithm::mMegolmBackupV1Curve25519AesSha2;
    QJsonObject authData;
    qint64 count = 0;
    QString etag;
    QString version;

    static KeyBackupVersionInfo fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const KeyBackupVersionInfo &) const = default;
};

// The answer of a key-backup upload.
struct KeyBackupUpdateResponse {
    qint64 count = 0;
    QString etag;

    static KeyBackupUpdateResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const KeyBackupUpdateResponse &other) const = default;
};

} // namespace zv
