#include "api/versions_response.h"

#include "api/json_fields.h"
#include "api/logger.h"

namespace zv {

VersionsResponse VersionsResponse::fromJson(const QJsonObject &json) {
    VersionsResponse response;
    response.unstableFeatures = optionalMap<bool>(json, QStringLiteral("unstable_features"));
    response.versions = QStringList(
        listOf<QString>(json.value(QStringLiteral("versions")), QStringLiteral("versions")));
    return response;
}

QJsonObject VersionsResponse::toJson() const {
    QJsonObject json;
    if (unstableFeatures) {
        json.insert(QStringLiteral("unstable_features"), mapToJson(*unstableFeatures));
    }
    json.insert(QStringLiteral("versions"), QJsonArray::fromStringList(versions));
    return json;
}

namespace {

struct VersionParseError : Exception {
    using Exception::Exception;
};

QList<qint64> versionPieces(const QString &version) {
    QList<qint64> pieces;
    for (const QString &piece : version.mid(1).split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok, 10);
        if (!ok) {
            throw VersionParseError(QStringLiteral("Invalid number: \"%1\"").arg(piece));
        }
        pieces.append(number);
    }
    return pieces;
}

} // namespace

bool isVersionGreaterThanOrEqualTo(const QString &version, const QString &minimum) {
    QList<qint64> versionParts;
    QList<qint64> minimumParts;
    try {
        versionParts = versionPieces(version);
        minimumParts = versionPieces(minimum);
    } catch (const VersionParseError &e) {
        Logger::instance().warning(
            QStringLiteral("[_isVersionGreaterThanOrEqualTo] Failed to parse version ") + version,
            e);
        return false;
    }
    const qsizetype common = std::min(versionParts.size(), minimumParts.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (versionParts[i] != minimumParts[i]) {
            return versionParts[i] > minimumParts[i];
        }
    }
    return true;
}

bool serverSupportsVersion(const QString &version) {
    return isVersionGreaterThanOrEqualTo(version, QStringLiteral("v1.11"));
}

} // namespace zv
