#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace zv {

// The homeserver's answer to "_matrix/client/versions".
struct VersionsResponse {
    std::optional<QMap<QString, bool>> unstableFeatures;
    QStringList versions;

    static VersionsResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const VersionsResponse &) const = default;
};

// Compares "v1.11"-style versions piece by piece as numbers. A version with fewer
// pieces that agrees as far as it goes counts as greater or equal; an unreadable
// one is logged and counts as smaller.
bool isVersionGreaterThanOrEqualTo(const QString &version, const QString &minimum);

// Whether one listed version is at least the one whose features the client relies on.
bool serverSupportsVersion(const QString &version);

} // namespace zv
