#pragma once

#include <QJsonObject>
#include <QString>

namespace zv {

enum class ThirdPartyIdentifierMedium { email, msisdn };

// One e-mail address or phone number bound to the account.
struct ThirdPartyIdentifier {
    qint64 addedAt = 0; // milliseconds since the epoch
    QString address;
    ThirdPartyIdentifierMedium medium = ThirdPartyIdentifierMedium::email;
    qint64 validatedAt = 0; // milliseconds since the epoch

    static ThirdPartyIdentifier fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const ThirdPartyIdentifier &other) const = default;
};

} // namespace zv
