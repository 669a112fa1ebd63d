#pragma once

#include "encryption/device_keys.h"
#include "encryption/secret_storage.h"

#include <QList>
#include <qcorotask.h>

#include <memory>

namespace zv {

class Encryption;

// Cross-signing of the user's own devices and of other users' master keys with the three
// private keys kept in secret storage (master, self-signing, user-signing).
class CrossSigning {
public:
    explicit CrossSigning(Encryption &encryption);

    // Secret storage holds all three cross-signing secrets.
    bool enabled() const;
    // The self-signing and user-signing secrets are cached on this device.
    QCoro::Task<bool> isCached();
    // Some key among them would be signed: a master key, or another device of the own user.
    bool signable(const QList<std::shared_ptr<SignableKey>> &keys) const;
    // Signs the keys: a master key of the own user with this device, own devices with the
    // self-signing key, other users' master keys with the user-signing key, and uploads the
    // signatures. The server's refusals are logged; a refused signature of this device or of
    // the own master key fails the call.
    QCoro::Task<void> sign(QList<std::shared_ptr<SignableKey>> keys);

    // Proves this device holds the master key of the published identity: marks that master
    // key verified and signs it and this device. Fails with "Master or user keys not found"
    // or "Master pubkey key doesn't match".
    QCoro::Task<void> selfSign(OpenSecretStorageKey &key);
    // After an unlock: self-signs when the key opens the master secret and this device or
    // the master key is not yet trusted.
    QCoro::Task<void> selfSignAfterUnlock(OpenSecretStorageKey &key);

    // Whether a candidate secret (base64 seed) is the private key of the own published
    // self-signing or user-signing key; never fails.
    bool validateSelfSigningSecret(const QString &secret) const;
    bool validateUserSigningSecret(const QString &secret) const;

    // The own published cross-signing key of that usage ("master", "self_signing",
    // "user_signing"), if known.
    std::shared_ptr<CrossSigningKey> ownKeyWithUsage(const QString &usage) const;

private:
    bool matchesOwnKey(const QString &secret, const QString &usage) const;

    Encryption &encryption_;
};

} // namespace zv
