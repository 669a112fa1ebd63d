#pragma once

#include <QJsonObject>
#include <QString>

namespace zv {

// A token that proves the account's identity to a third party.
struct OpenIdCredentials {
    QString accessToken;
    qint64 expiresIn = 0; // seconds
    QString matrixServerName;
    QString tokenType;

    static OpenIdCredentials fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const OpenIdCredentials &other) const = default;
};

} // namespace zv
