#include "fake_jwt.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace zv::testing {

namespace {

constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray encodePart(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(base64Url);
}

QByteArray signature(const QByteArray &secret, const QByteArray &signingInput) {
    return QMessageAuthenticationCode::hash(signingInput, secret, QCryptographicHash::Sha256)
        .toBase64(base64Url);
}

} // namespace

QByteArray defaultJwtSecret() {
    return QByteArrayLiteral("zavivari-development-jwt-secret");
}

QString signTestJwt(const QByteArray &secret, const QString &subject, qint64 lifetimeSecs) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray header = encodePart({{QStringLiteral("alg"), QStringLiteral("HS256")},
                                          {QStringLiteral("typ"), QStringLiteral("JWT")}});
    const QByteArray payload = encodePart({{QStringLiteral("sub"), subject},
                                           {QStringLiteral("iat"), now},
                                           {QStringLiteral("exp"), now + lifetimeSecs}});
    const QByteArray signingInput = header + '.' + payload;
    return QString::fromLatin1(signingInput + '.' + signature(secret, signingInput));
}

std::optional<QJsonObject> verifyTestJwt(const QByteArray &secret, const QString &token) {
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3) {
        return std::nullopt;
    }
    const QByteArray signingInput = parts[0] + '.' + parts[1];
    if (signature(secret, signingInput) != parts[2]) {
        return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(parts[1], base64Url);
    if (!decoded) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(*decoded);
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject claims = document.object();
    const QJsonValue expiry = claims.value(QStringLiteral("exp"));
    if (expiry.isDouble() &&
        static_cast<qint64>(expiry.toDouble()) < QDateTime::currentSecsSinceEpoch()) {
        return std::nullopt;
    }
    if (!claims.value(QStringLiteral("sub")).isString()) {
        return std::nullopt;
    }
    return claims;
}

} // namespace zv::testing
