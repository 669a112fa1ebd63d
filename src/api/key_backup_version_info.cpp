/*
 * Converts the server's description of a key backup, and its answer to a key upload, between JSON
 * and typed values. Reading goes through requireField for every key, so neither type has an
 * optional part. The algorithm is an enum in memory and a string in JSON, and the two name
 * functions translate between them.
 */
#include "api/key_backup_version_info.h"

#include "api/json_fields.h"
#include "api/matrix_names.h"

namespace zv {

QString backupAlgorithmName(BackupAlgorithm algorithm) {
    switch (algorithm) {
    case BackupAlgorithm::mMegolmBackupV1Curve25519AesSha2:
        break;
    }
    // The name is returned after the switch, so every path out of it yields this string. A new
    // enumerator needs a return of its own above, or it would be written under this name.
    return algorithm::megolmBackup;
}

std::optional<BackupAlgorithm> backupAlgorithmFromName(const QString &name) {
    // Comparing with the output of backupAlgorithmName keeps reading and writing in step. The
    // match is exact and case-sensitive.
    if (name == backupAlgorithmName(BackupAlgorithm::mMegolmBackupV1Curve25519AesSha2)) {
        return BackupAlgorithm::mMegolmBackupV1Curve25519AesSha2;
    }
    return std::nullopt;
}

KeyBackupVersionInfo KeyBackupVersionInfo::fromJson(const QJsonObject &json) {
    KeyBackupVersionInfo info;
    const QString algorithm = requireField<QString>(json, QStringLiteral("algorithm"));
    const auto known = backupAlgorithmFromName(algorithm);
    // An unknown algorithm rejects the whole object, before the other fields are read.
    if (!known) {
        throw FormatException(QStringLiteral("Unknown backup algorithm \"%1\"").arg(algorithm));
    }
    info.algorithm = *known;
    info.authData = requireField<QJsonObject>(json, QStringLiteral("auth_data"));
    info.count = requireField<qint64>(json, QStringLiteral("count"));
    info.etag = requireField<QString>(json, QStringLiteral("etag"));
    info.version = requireField<QString>(json, QStringLiteral("version"));
    return info;
}

QJsonObject KeyBackupVersionInfo::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("algorithm"), backupAlgorithmName(algorithm));
    json.insert(QStringLiteral("auth_data"), authData);
    json.insert(QStringLiteral("count"), count);
    json.insert(QStringLiteral("etag"), etag);
    json.insert(QStringLiteral("version"), version);
    return json;
}

KeyBackupUpdateResponse KeyBackupUpdateResponse::fromJson(const QJsonObject &json) {
    KeyBackupUpdateResponse response;
    response.count = requireField<qint64>(json, QStringLiteral("count"));
    response.etag = requireField<QString>(json, QStringLiteral("etag"));
    return response;
}

QJsonObject KeyBackupUpdateResponse::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("count"), count);
    json.insert(QStringLiteral("etag"), etag);
    return json;
}

} // namespace zv
