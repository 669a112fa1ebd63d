#pragma once

#include <QByteArray>
#include <QString>

namespace zv {

// Checks a base64 ed25519 signature of the message with a base64 public key; fails with an
// OlmError naming the reason (bad key, bad signature encoding, mismatch).
void verifyEd25519(const QString &publicKey, const QByteArray &message, const QString &signature);

} // namespace zv
