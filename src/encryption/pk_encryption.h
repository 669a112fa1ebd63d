#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace zv {

// Public-key encryption of the curve25519 key-backup algorithm. The result is
// {"ciphertext", "mac", "ephemeral"}, each unpadded base64.
QJsonObject pkEncryptToPublicKey(const QString &publicKey, const QString &plaintext);
// Fails with an OlmError when the map is incomplete, the key does not fit or the MAC is
// wrong.
QString pkDecryptWithPrivateKey(const QString &privateKey, const QJsonObject &encrypted);
QString pkPublicKeyFromPrivateKey(const QString &privateKey);

// A new curve25519 key pair, both halves unpadded base64.
struct PkKeyPair {
    QString privateKey;
    QString publicKey;
};
PkKeyPair generatePkKeyPair();

// Ed25519 of a cross-signing key given as its 32-byte seed: the unpadded base64 public key,
// and the unpadded base64 signature of a message. Fail with an OlmError for a bad seed.
QString pkSigningPublicKey(const QByteArray &seed);
QString pkSign(const QByteArray &seed, const QByteArray &message);

} // namespace zv
