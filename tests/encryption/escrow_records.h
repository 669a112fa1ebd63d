#pragma once

#include "encryption/pk_encryption.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace zv::testing {

// The escrow of the user's recovery key, as that user's app writes it.
inline QJsonObject escrowFor(const QString &companyKey, const QString &userId, const QString &keyId,
                             const QString &recoveryKey) {
    const QJsonObject plain{{"user_id", userId}, {"key_id", keyId}, {"recovery_key", recoveryKey}};
    QJsonObject escrow = pkEncryptToPublicKey(
        companyKey, QString::fromUtf8(QJsonDocument(plain).toJson(QJsonDocument::Compact)));
    escrow.insert("company_key", companyKey);
    escrow.insert("key_id", keyId);
    return escrow;
}

// What the company key holder's app sends back for an unlock request: the escrowed recovery
// key, encrypted to the request's ephemeral key and made out to the user and request.
inline QJsonObject holderAnswer(const QString &companyPrivateKey, const QJsonObject &request,
                                const QString &userId, const QString &requestId) {
    const QJsonObject escrow = request.value("escrow").toObject();
    const QJsonObject plain =
        QJsonDocument::fromJson(pkDecryptWithPrivateKey(companyPrivateKey, escrow).toUtf8())
            .object();
    const QJsonObject answered{{"request_id", requestId},
                               {"user_id", userId},
                               {"key_id", plain.value("key_id")},
                               {"recovery_key", plain.value("recovery_key")}};
    QJsonObject answer = pkEncryptToPublicKey(
        request.value("ephemeral").toString(),
        QString::fromUtf8(QJsonDocument(answered).toJson(QJsonDocument::Compact)));
    answer.insert("request_id", requestId);
    return answer;
}

} // namespace zv::testing
