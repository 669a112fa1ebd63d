#include "api/third_party_identifier.h"

#include "api/json_fields.h"

namespace zv {

ThirdPartyIdentifier ThirdPartyIdentifier::fromJson(const QJsonObject &json) {
    ThirdPartyIdentifier identifier;
    identifier.addedAt = requireField<qint64>(json, QStringLiteral("added_at"));
    identifier.address = requireField<QString>(json, QStringLiteral("address"));
    const QString medium = requireField<QString>(json, QStringLiteral("medium"));
    if (medium == QLatin1String("email")) {
        identifier.medium = ThirdPartyIdentifierMedium::email;
    } else if (medium == QLatin1String("msisdn")) {
        identifier.medium = ThirdPartyIdentifierMedium::msisdn;
    } else {
        throw FormatException(QStringLiteral("Unknown third-party medium \"%1\"").arg(medium));
    }
    identifier.validatedAt = requireField<qint64>(json, QStringLiteral("validated_at"));
    return identifier;
}

QJsonObject ThirdPartyIdentifier::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("added_at"), addedAt);
    json.insert(QStringLiteral("address"), address);
    json.insert(QStringLiteral("medium"), medium == ThirdPartyIdentifierMedium::email
                                              ? QStringLiteral("email")
                                              : QStringLiteral("msisdn"));
    json.insert(QStringLiteral("validated_at"), validatedAt);
    return json;
}

} // namespace zv
