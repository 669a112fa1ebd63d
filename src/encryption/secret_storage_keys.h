#pragma once

#include "client/native_implementations.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

inline const QString secretStorageAlgorithm = QStringLiteral("m.secret_storage.v1.aes-hmac-sha2");
inline const QString secretStorageKeyTypePrefix = QStringLiteral("m.secret_storage.key.");
inline const QString secretStorageDefaultKeyType = QStringLiteral("m.secret_storage.default_key");

// The account-data type of the description of a secret-storage key.
inline QString secretStorageKeyType(const QString &keyId) {
    return secretStorageKeyTypePrefix + keyId;
}

// The description of a secret-storage key in account data. A field whose JSON value has
// another type is read as absent.
struct SecretStorageKeyContent {
    std::optional<PassphraseInfo> passphrase;
    std::optional<QString> iv;
    std::optional<QString> mac;
    std::optional<QString> algorithm;
    std::optional<QString> name;

    static SecretStorageKeyContent fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// Absent when a required field is missing or of another type.
std::optional<PassphraseInfo> passphraseInfoFromJson(const QJsonObject &json);
QJsonObject passphraseInfoToJson(const PassphraseInfo &info);

// The AES and HMAC keys of one secret (HKDF-SHA-256 of the private key, the secret's
// type as info; the key check uses the empty name).
struct DerivedSecretKeys {
    QByteArray aesKey;
    QByteArray hmacKey;
};
DerivedSecretKeys deriveSecretStorageKeys(const QByteArray &secret, const QString &name);

// The key check of a key description: true when the private key gives its mac. The
// counter block's bit 63 is cleared first, whatever the writer did. Safe on any thread.
bool checkSecretStorageKey(const CheckSecretStorageKeyArgs &input);
// The iv and mac of the key check for a new key (a fresh iv unless one is given).
struct SecretStorageKeyCheck {
    QString iv;
    QString mac;
};
SecretStorageKeyCheck makeSecretStorageKeyCheck(const QByteArray &privateKey,
                                                std::optional<QByteArray> iv = std::nullopt);

// One secret as stored under one key: each part standard base64 with padding.
struct EncryptedSecret {
    QString iv;
    QString ciphertext;
    QString mac;
};
// A fresh iv unless one is given (its bit 63 is cleared either way).
EncryptedSecret encryptSecret(const QString &secret, const QByteArray &privateKey,
                              const QString &name, std::optional<QByteArray> iv = std::nullopt);
// Fails with an Exception "Bad MAC" when the key does not fit.
QString decryptSecret(const EncryptedSecret &encrypted, const QByteArray &privateKey,
                      const QString &name);

// The text users write down: 48 Base58 characters in groups of 4, beginning with "Es".
QString encodeRecoveryKey(const QByteArray &key);
// Whitespace anywhere is ignored. Fails with a FormatException for a character outside the
// Base58 alphabet and with InvalidSecretStorageKeyError for bad parity, prefix or length.
QByteArray decodeRecoveryKey(const QString &text);
bool looksLikeRecoveryKey(const QString &text);

// Where the credential store keeps the saved recovery key of a user.
QString recoveryKeyStorageKey(const QString &userId);
// A fresh key id: 24 random bytes in standard base64.
QString newSecretStorageKeyId();

// Standard base64, padding optional; none when it does not decode.
std::optional<QByteArray> decodeBase64Padded(const QString &text);

} // namespace zv
