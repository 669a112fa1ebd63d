/*
 * Leads an account through secret storage, cross-signing and online key backup as a state machine,
 * and holds a driver that answers its questions to reuse existing storage. A step checks the state
 * it answers, does its work and calls setState(), whose callback may start the next step from
 * inside that call. The secret storage key opened early on is what later steps keep their new
 * secrets in. Steps that wait hold the encryption's lifetime token and stop once it has expired,
 * since the encryption is held only by reference.
 */
#include "encryption/bootstrap.h"

#include "api/async.h"
#include "api/canonical_json.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "encryption/encryption.h"
#include "encryption/pk_encryption.h"
#include "encryption/secure_random.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>

namespace zv {

namespace {

// Cross-signing keys are named by their own public key: the prefix followed by that key is the id,
// both in "keys" and in "signatures".
const QString keyPrefix = QStringLiteral("ed25519:");

QString base64Padded(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

// Builds the object without signatures. The master key is uploaded like this; the other two go
// through signWithMasterKey() first.
QJsonObject crossSigningKeyJson(const QString &userId, const QString &usage,
                                const QString &publicKey) {
    return QJsonObject{{QStringLiteral("user_id"), userId},
                       {QStringLiteral("usage"), QJsonArray{usage}},
                       {QStringLiteral("keys"), QJsonObject{{keyPrefix + publicKey, publicKey}}}};
}

// A new signing key: its base64 seed and its public key.
std::pair<QString, QString> newSigningKey() {
    const QByteArray seed = secureRandomBytes(32);
    // The private seed comes first, the public key second; the structured bindings in
    // setupCrossSigning() depend on that order.
    return {base64Padded(seed), pkSigningPublicKey(seed)};
}

QByteArray seedOf(const QString &secret) {
    const std::optional<QByteArray> seed = decodeBase64Padded(secret);
    // Text that is not base64 and text that decodes to nothing are reported just like a missing
    // master key.
    if (!seed || seed->isEmpty()) {
        throw BootstrapBadStateError(QStringLiteral("No master key"));
    }
    return *seed;
}

// Takes its arguments by value, so they live in the coroutine and do not depend on the lambda that
// called it.
QCoro::Task<bool> uploadCrossSigningKeys(QPointer<Client> client, std::optional<QJsonObject> auth,
                                         std::optional<QJsonObject> masterKey,
                                         std::optional<QJsonObject> selfSigningKey,
                                         std::optional<QJsonObject> userSigningKey) {
    if (!client) {
        throw Exception(QStringLiteral("The client was closed"));
    }
    co_await client->uploadCrossSigningKeys(std::move(auth), std::move(masterKey),
                                            std::move(selfSigningKey), std::move(userSigningKey));
    // The interactive authentication request is typed by its result, so a plain success needs a
    // value.
    co_return true;
}

} // namespace

QString bootstrapStateText(BootstrapState state) {
    // The state's numeric value is the index, so this list must keep the order of the enum. A
    // value past the end gives an empty name after the prefix.
    static const QStringList names = {
        QStringLiteral("loading"),
        QStringLiteral("askWipeSsss"),
        QStringLiteral("askUseExistingSsss"),
        QStringLiteral("askUnlockSsss"),
        QStringLiteral("askBadSsss"),
        QStringLiteral("askNewSsss"),
        QStringLiteral("openExistingSsss"),
        QStringLiteral("askWipeCrossSigning"),
        QStringLiteral("askSetupCrossSigning"),
        QStringLiteral("askWipeOnlineKeyBackup"),
        QStringLiteral("askSetupOnlineKeyBackup"),
        QStringLiteral("error"),
        QStringLiteral("done"),
    };
    return QStringLiteral("BootstrapState.") + names.value(static_cast<int>(state));
}

Bootstrap::Bootstrap(Encryption &encryption, UpdateCallback onUpdate)
    : encryption_(encryption)
    , onUpdate_(std::move(onUpdate)) {}

std::shared_ptr<Bootstrap> Bootstrap::make(Encryption &encryption, UpdateCallback onUpdate) {
    std::shared_ptr<Bootstrap> bootstrap(new Bootstrap(encryption, std::move(onUpdate)));
    // Started only once a shared pointer owns the object, because setState() calls
    // shared_from_this(). The callback therefore runs before the caller has the returned pointer.
    bootstrap->start();
    return bootstrap;
}

void Bootstrap::setState(BootstrapState state) {
    Logger::instance().verbose(QStringLiteral("BootstrapState: ") + bootstrapStateText(state));
    // The error state is final: a step that still finishes after a failure cannot move on from it.
    // The callback is called all the same and sees the error state again.
    if (state_ != BootstrapState::error) {
        state_ = state;
    }
    // The callback may answer at once and end the last reference to this bootstrap.
    const std::shared_ptr<Bootstrap> self = shared_from_this();
    if (onUpdate_) {
        onUpdate_(*this);
    }
}

void Bootstrap::fail(const QString &logText, std::exception_ptr error) {
    // Rethrowing is the way to get at the exception's type and text. It needs a non-null pointer,
    // which callers have from std::current_exception() inside their catch blocks.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        Logger::instance().error(logText, e);
    } catch (...) {
        Logger::instance().error(logText, QStringLiteral("unknown error"));
    }
    // Stored before the state changes, since the callback runs inside setState() and may read the
    // error there.
    error_ = std::move(error);
    setState(BootstrapState::error);
}

void Bootstrap::start() {
    SecretStorage &ssss = encryption_.ssss();
    const std::optional<QString> defaultKey = ssss.defaultKeyId();
    const bool valid = defaultKey && ssss.isKeyValid(*defaultKey);
    setState(BootstrapState::loading);
    // New storage is offered straight away only when there is neither an old secret nor a valid
    // default key. A valid default key with no secrets under it still leads to the question
    // whether to wipe.
    setState(oldSecrets().isEmpty() && !valid ? BootstrapState::askNewSsss
                                              : BootstrapState::askWipeSsss);
}

// Maps each old secret to the ids of the valid keys that open it. The map is built on the first
// call and kept, so account data that changes later does not alter the choices of this run.
QMap<QString, QSet<QString>> Bootstrap::oldSecrets() {
    if (!oldSecrets_) {
        SecretStorage &ssss = encryption_.ssss();
        QMap<QString, QSet<QString>> secrets = ssss.validKeyIdsBySecret();
        const auto &accountData = encryption_.client().accountData();
        for (auto it = accountData.cbegin(); it != accountData.cend(); ++it) {
            if (!secrets.contains(it.key()) && ssss.hasBadEntries(it.key())) {
                // An empty set marks a secret that has entries but no valid key; badSecrets()
                // collects these and keysToUnlock() leaves them out.
                secrets.insert(it.key(), {});
            }
        }
        oldSecrets_ = std::move(secrets);
    }
    // Qt's containers copy on write: the caller's changes leave ours alone.
    return *oldSecrets_;
}

QStringList Bootstrap::badSecrets() {
    QStringList bad;
    const QMap<QString, QSet<QString>> secrets = oldSecrets();
    for (auto it = secrets.constBegin(); it != secrets.constEnd(); ++it) {
        if (it->isEmpty()) {
            bad.append(it.key());
        }
    }
    return bad;
}

// Picks keys greedily until each secret that can be opened is covered. With a: {K1, K2}, b: {K2},
// c: {K3} and no default key, K2 counts 2 and goes first, taking a and b; K3 then takes c, and K1
// is not needed.
QStringList Bootstrap::keysToUnlock() {
    QMap<QString, QSet<QString>> left = oldSecrets();
    // Secrets without a key must go first: no choice would ever remove them, and the loop below
    // would not end.
    left.removeIf([](const auto &entry) { return entry.value().isEmpty(); });
    QStringList result;
    const auto removeCoveredBy = [&left](const QString &keyId) {
        return left.removeIf([&keyId](const auto &entry) { return entry.value().contains(keyId); });
    };
    // The default key goes first if it opens anything, even when another key opens more.
    if (const std::optional<QString> defaultKey = encryption_.ssss().defaultKeyId();
        defaultKey && removeCoveredBy(*defaultKey) > 0) {
        result.append(*defaultKey);
    }
    // The chosen key occurs in at least one remaining secret, so each round shrinks the map and
    // the loop ends.
    while (!left.isEmpty()) {
        QMap<QString, int> counts;
        for (const QSet<QString> &keyIds : std::as_const(left)) {
            for (const QString &keyId : keyIds) {
                ++counts[keyId];
            }
        }
        // The key that opens the most; among equals the last in key id order.
        QString best;
        int bestCount = 0;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            if (it.value() >= bestCount) {
                best = it.key();
                bestCount = it.value();
            }
        }
        removeCoveredBy(best);
        result.append(best);
    }
    return result;
}

void Bootstrap::wipeSecretStorage(bool wipe) {
    if (state_ != BootstrapState::askWipeSsss) {
        throw BootstrapBadStateError(QStringLiteral("Wrong State"));
    }
    // Nothing is deleted at this point; the answer only leads on to making new storage.
    if (wipe) {
        setState(BootstrapState::askNewSsss);
        return;
    }
    SecretStorage &ssss = encryption_.ssss();
    const std::optional<QString> defaultKey = ssss.defaultKeyId();
    // A valid default key is preferred even if some old secrets are bad. Without one, the old keys
    // are opened if every secret has a key, else the user is asked about the bad ones.
    if (defaultKey && ssss.isKeyValid(*defaultKey)) {
        setState(BootstrapState::askUseExistingSsss);
    } else if (badSecrets().isEmpty()) {
        openOldSecretStorageKeys();
    } else {
        setState(BootstrapState::askBadSsss);
    }
}

void Bootstrap::useExistingSecretStorage() {
    if (state_ != BootstrapState::askUseExistingSsss) {
        throw BootstrapBadStateError(QStringLiteral("Wrong State"));
    }
    try {
        // Set before the state changes, because the callback may ask for this key at once. It
        // still has to be unlocked before finishOpeningSecretStorage().
        newSsssKey_ = encryption_.ssss().open();
    } catch (...) {
        fail(QStringLiteral("[Bootstrapping] Error open SSSS"), std::current_exception());
        return;
    }
    // Outside the try block, so an exception from the callback is not taken for a failure to open
    // the storage.
    setState(BootstrapState::openExistingSsss);
}

void Bootstrap::openOldSecretStorageKeys() {
    try {
        const QStringList keyIds = keysToUnlock();
        for (const QString &keyId : keyIds) {
            encryption_.ssss().open(keyId);
        }
    } catch (...) {
        fail(QStringLiteral("[Bootstrapping] Error construction ssss key"),
             std::current_exception());
        return;
    }
    setState(BootstrapState::askUnlockSsss);
}

void Bootstrap::unlockedSsss() {
    if (state_ != BootstrapState::askUnlockSsss) {
        throw BootstrapBadStateError(QStringLiteral("Wrong State"));
    }
    setState(BootstrapState::askNewSsss);
}

// Enters the error state without an exception, so error() stays empty; reuseStep() has a text of
// its own for that case.
void Bootstrap::refuseBadSecrets() {
    if (state_ != BootstrapState::askBadSsss) {
        throw BootstrapBadStateError(QStringLiteral("Wrong State"));
    }
    setState(BootstrapState::error);
}

QCoro::Task<void> Bootstrap::finishOpeningSecretStorage() {
    if (state_ != BootstrapState::openExistingSsss || !newSsssKey_) {
        throw BootstrapBadStateError(QStringLiteral("Bad state"));
    }
    // Thrown without a change of state, so the caller can unlock the key and call again.
    if (!newSsssKey_->isUnlocked()) {
        throw BootstrapBadStateError(QStringLiteral("Key not unlocked"));
    }
    // The callback's owner may drop the bootstrap during the wait. The local pointers keep it and
    // the key alive, and the weak token tells whether the encryption is still there to be used.
    const std::shared_ptr<Bootstrap> self = shared_from_this();
    const std::shared_ptr<OpenSecretStorageKey> key = newSsssKey_;
    const std::weak_ptr<int> alive = encryption_.lifetime();
    Logger::instance().verbose(QStringLiteral("Maybe cache all..."));
    co_await key->cacheAll();
    if (alive.expired()) {
        co_return;
    }
    afterSsssOpened();
}

void Bootstrap::afterSsssOpened() {
    // Cross-signing that is already enabled leads to the question whether to replace it, else to
    // the one whether to set it up.
    setState(encryption_.crossSigning().enabled() ? BootstrapState::askWipeCrossSigning
                                                  : BootstrapState::askSetupCrossSigning);
}

void Bootstrap::afterCrossSigning() {
    // The same choice for the backup, made by whether secret storage knows a backup secret.
    setState(encryption_.ssss().isSecret(secretType::megolmBackup)
                 ? BootstrapState::askWipeOnlineKeyBackup
                 : BootstrapState::askSetupOnlineKeyBackup);
}

QCoro::Task<void> Bootstrap::keepCrossSigning() {
    if (state_ != BootstrapState::askWipeCrossSigning) {
        throw BootstrapBadStateError(QStringLiteral("Bad state"));
    }
    const std::shared_ptr<Bootstrap> self = shared_from_this();
    const std::weak_ptr<int> alive = encryption_.lifetime();
    // Keeping the keys still gives the dehydrated device its upkeep, as setupCrossSigning() does
    // at its end.
    co_await upkeepDehydratedDevice();
    if (alive.expired()) {
        co_return;
    }
    afterCrossSigning();
}

QCoro::Task<void> Bootstrap::upkeepDehydratedDevice() {
    const std::shared_ptr<OpenSecretStorageKey> key = newSsssKey_;
    // Without an unlocked key this does nothing and raises no error, so the run goes on to the
    // next question.
    if (key && key->isUnlocked()) {
        co_await encryption_.dehydratedDevices().handle(*key);
    }
}

// None when the own master key is unknown or has no public key; compared with a key text, none
// counts as different.
std::optional<QString> Bootstrap::publishedMasterKey() const {
    const std::shared_ptr<CrossSigningKey> master =
        encryption_.crossSigning().ownKeyWithUsage(QStringLiteral("master"));
    return master ? master->publicKey : std::nullopt;
}

QCoro::Task<void> Bootstrap::refreshOwnKeys() {
    const QString ownUserId = encryption_.ownUserId();
    // The index operator makes an entry if there is none yet, which is why the user id is filled
    // in as well.
    DeviceKeysList &own = encryption_.mutableUserDeviceKeys()[ownUserId];
    own.userId = ownUserId;
    // Marks the kept list as stale so that the update fetches it again instead of taking it as
    // current.
    own.outdated = true;
    co_await encryption_.updateUserDeviceKeys();
}

QCoro::Task<void> Bootstrap::waitForPublishedMaster(QString publicKey) {
    Client &client = encryption_.client();
    const std::weak_ptr<int> alive = encryption_.lifetime();
    // One deadline for the whole wait, not one per sync: if 10 s have passed, the next sync gets
    // 10 s less than the limit.
    const QDateTime deadline = client.clock().now().addSecs(newMasterKeyTimeout.count());
    const QString timeoutText =
        QStringLiteral("Timed out waiting for the new master key to be published");
    while (true) {
        // Asks before it waits, so a key that is already published needs no further sync.
        co_await refreshOwnKeys();
        if (alive.expired()) {
            // Thrown rather than returned, since a normal return would tell setupCrossSigning()
            // that the key is published. Its catch block sees the expired token and ends without
            // an error state.
            throw Exception(QStringLiteral("The encryption was closed"));
        }
        if (publishedMasterKey() == publicKey) {
            co_return;
        }
        Logger::instance().verbose(QStringLiteral("Waiting for master to be created"));
        const qint64 left = client.clock().now().msecsTo(deadline);
        if (left <= 0) {
            throw TimeoutException(timeoutText);
        }
        QCoro::Task<SyncUpdate> nextSync = client.onSync.next();
        // A sync only wakes the loop for another look at the keys; it need not be about them. If
        // none arrives in the remaining time, the wait ends with the timeout error.
        co_await withTimeout(std::move(nextSync), client.clock(), std::chrono::milliseconds(left),
                             timeoutText);
        if (alive.expired()) {
            throw Exception(QStringLiteral("The encryption was closed"));
        }
    }
}

QJsonObject Bootstrap::signWithMasterKey(QJsonObject key, const QString &masterSeed) const {
    const QByteArray seed = seedOf(masterSeed);
    const QString masterPublicKey = pkSigningPublicKey(seed);
    // Signatures are not part of what Matrix signs, so they are removed before the canonical JSON
    // is made. The result carries the new master signature alone.
    key.remove(QStringLiteral("signatures"));
    const QString signature = pkSign(seed, canonicalJson(key));
    key.insert(QStringLiteral("signatures"),
               QJsonObject{{encryption_.ownUserId(),
                            QJsonObject{{keyPrefix + masterPublicKey, signature}}}});
    return key;
}

QCoro::Task<void> Bootstrap::setupCrossSigning(bool setupMasterKey, bool setupSelfSigningKey,
                                               bool setupUserSigningKey) {
    if (state_ != BootstrapState::askSetupCrossSigning) {
        throw BootstrapBadStateError(QStringLiteral("Bad state"));
    }
    // With nothing to set up this does the same as keepCrossSigning(), and no unlocked storage key
    // is needed.
    if (!setupMasterKey && !setupSelfSigningKey && !setupUserSigningKey) {
        const std::shared_ptr<Bootstrap> self = shared_from_this();
        const std::weak_ptr<int> alive = encryption_.lifetime();
        co_await upkeepDehydratedDevice();
        if (alive.expired()) {
            co_return;
        }
        afterCrossSigning();
        co_return;
    }
    // New private keys that could not be kept would be lost with this run.
    if (!newSsssKey_ || !newSsssKey_->isUnlocked()) {
        throw BootstrapBadStateError(
            QStringLiteral("No unlocked secret storage key to keep the cross-signing keys in"));
    }
    const std::shared_ptr<Bootstrap> self = shared_from_this();
    const std::shared_ptr<OpenSecretStorageKey> key = newSsssKey_;
    const std::weak_ptr<int> alive = encryption_.lifetime();
    Client &client = encryption_.client();
    const QString userId = encryption_.ownUserId();
    try {
        QMap<QString, QString> toStore;
        std::optional<QJsonObject> masterKey;
        std::optional<QJsonObject> selfSigningKey;
        std::optional<QJsonObject> userSigningKey;
        QString masterSeed;
        QString masterPublicKey;
        if (setupMasterKey) {
            // Nothing is published or stored yet; the seed is only remembered in toStore until the
            // server has taken the public keys.
            const auto [seed, publicKey] = newSigningKey();
            masterSeed = seed;
            masterPublicKey = publicKey;
            masterKey = crossSigningKeyJson(userId, QStringLiteral("master"), publicKey);
            toStore.insert(secretType::masterKey, seed);
        } else {
            // The new keys must be signed by the master key that stays, so its seed is read back
            // from secret storage.
            Logger::instance().verbose(QStringLiteral("Get stored key..."));
            QString stored;
            try {
                stored = co_await key->getStored(secretType::masterKey);
            } catch (const std::exception &) {
                // A failed read counts as an empty one, so both end in the same "No master key"
                // error below.
                stored.clear();
            }
            if (alive.expired()) {
                co_return;
            }
            if (stored.isEmpty()) {
                throw BootstrapBadStateError(QStringLiteral("No master key"));
            }
            masterSeed = stored;
            masterPublicKey = pkSigningPublicKey(seedOf(stored));
        }
        if (setupSelfSigningKey) {
            const auto [seed, publicKey] = newSigningKey();
            // Signed before the upload, with the new master seed or the stored one, so the key
            // arrives already tied to its master.
            selfSigningKey = signWithMasterKey(
                crossSigningKeyJson(userId, QStringLiteral("self_signing"), publicKey), masterSeed);
            toStore.insert(secretType::selfSigningKey, seed);
        }
        if (setupUserSigningKey) {
            const auto [seed, publicKey] = newSigningKey();
            userSigningKey = signWithMasterKey(
                crossSigningKeyJson(userId, QStringLiteral("user_signing"), publicKey), masterSeed);
            toStore.insert(secretType::userSigningKey, seed);
        }

        // Leaving the question's state also makes a second call of this method fail its check
        // while the upload runs.
        setState(BootstrapState::loading);
        Logger::instance().verbose(QStringLiteral("Upload device signing keys."));
        const QPointer<Client> guard(&client);
        // The request may be made again with authentication data after the server asks for it. The
        // lambda keeps copies of the keys and hands them on unmoved, so that each attempt sends
        // the same ones.
        TypedUiaRequest<bool>::Call upload = [guard, masterKey, selfSigningKey,
                                              userSigningKey](std::optional<QJsonObject> auth) {
            return uploadCrossSigningKeys(guard, std::move(auth), masterKey, selfSigningKey,
                                          userSigningKey);
        };
        co_await client.uiaRequestBackground<bool>(std::move(upload));
        if (alive.expired()) {
            co_return;
        }
        Logger::instance().verbose(QStringLiteral("Device signing keys have been uploaded."));

        // Only a new master key is waited for. The seeds are stored after that, so an upload that
        // is refused leaves the stored secrets as they were.
        if (masterKey) {
            co_await waitForPublishedMaster(masterPublicKey);
        }
        Logger::instance().verbose(QStringLiteral("Store new SSSS key entries..."));
        for (auto it = toStore.constBegin(); it != toStore.constEnd(); ++it) {
            co_await key->store(it.key(), it.value());
            if (alive.expired()) {
                co_return;
            }
        }
        // With a new master key the wait above already refreshed the own keys; without one the new
        // signing keys would still be missing from the local list.
        if (!masterKey && (selfSigningKey || userSigningKey)) {
            co_await refreshOwnKeys();
            if (alive.expired()) {
                co_return;
            }
        }
        QList<std::shared_ptr<SignableKey>> keysToSign;
        if (masterKey) {
            // Looked at again because storing the secrets took further waits, in which the known
            // master key may have changed. Equality also proves that the master key used below
            // exists.
            if (publishedMasterKey() != masterPublicKey) {
                throw BootstrapBadStateError(
                    QStringLiteral("ERROR: New master key does not match up!"));
            }
            Logger::instance().verbose(QStringLiteral("Set own master key to verified..."));
            const std::shared_ptr<CrossSigningKey> master =
                encryption_.crossSigning().ownKeyWithUsage(QStringLiteral("master"));
            // Marked as verified before the list is saved and before signing, as its seed was made
            // in this very run.
            master->verified = true;
            co_await master->saveDeviceKeysList();
            if (alive.expired()) {
                co_return;
            }
            keysToSign.append(master);
        }
        // In Matrix the self-signing key signs the user's own devices, so this device needs a new
        // signature only when that key is new. A device missing from the list is left out.
        if (selfSigningKey) {
            const std::shared_ptr<DeviceKeys> device =
                encryption_.userDeviceKeys().value(userId).deviceKeys.value(
                    encryption_.ourDeviceId());
            if (device) {
                keysToSign.append(device);
            }
        }
        Logger::instance().verbose(QStringLiteral("Sign ourself..."));
        // When only the user-signing key is new, the list is empty here.
        co_await encryption_.crossSigning().sign(keysToSign);
        if (alive.expired()) {
            co_return;
        }
    } catch (...) {
        // Checked before fail(), which must not run the callback for an encryption that has ended.
        if (alive.expired()) {
            co_return;
        }
        fail(QStringLiteral("[Bootstrapping] Error setting up cross signing"),
             std::current_exception());
        co_return;
    }
    // Outside the try block: an exception from here goes to the caller of this coroutine instead
    // of setting the error state.
    co_await upkeepDehydratedDevice();
    if (alive.expired()) {
        co_return;
    }
    afterCrossSigning();
}

void Bootstrap::wipeOnlineKeyBackup(bool wipe) {
    if (state_ != BootstrapState::askWipeOnlineKeyBackup) {
        throw BootstrapBadStateError(QStringLiteral("Bad state"));
    }
    // Declining ends the run with the present backup kept; setupOnlineKeyBackup() is then not
    // reached. Accepting removes nothing yet.
    setState(wipe ? BootstrapState::askSetupOnlineKeyBackup : BootstrapState::done);
}

QCoro::Task<void> Bootstrap::setupOnlineKeyBackup(bool setup) {
    if (state_ != BootstrapState::askSetupOnlineKeyBackup) {
        throw BootstrapBadStateError(QStringLiteral("Bad state"));
    }
    if (setup) {
        // A backup whose private key is not kept could never be read.
        if (!newSsssKey_ || !newSsssKey_->isUnlocked()) {
            throw BootstrapBadStateError(
                QStringLiteral("No unlocked secret storage key to keep the backup key in"));
        }
        const std::shared_ptr<Bootstrap> self = shared_from_this();
        const std::shared_ptr<OpenSecretStorageKey> key = newSsssKey_;
        const std::weak_ptr<int> alive = encryption_.lifetime();
        try {
            const QString privateKey = base64Padded(secureRandomBytes(32));
            // The new version is given only the public half; the private half goes into secret
            // storage below.
            const QJsonObject authData{
                {QStringLiteral("public_key"), pkPublicKeyFromPrivateKey(privateKey)}};
            Logger::instance().verbose(QStringLiteral("Create the new backup version..."));
            co_await encryption_.client().postRoomKeysVersion(authData);
            if (alive.expired()) {
                co_return;
            }
            co_await encryption_.keyManager().getRoomKeysBackupInfo(false);
            if (alive.expired()) {
                co_return;
            }
            Logger::instance().verbose(QStringLiteral("Store the secret..."));
            // Stored only after the version was created, so a failed request does not replace the
            // backup secret already stored.
            co_await key->store(secretType::megolmBackup, privateKey);
            if (alive.expired()) {
                co_return;
            }
            Logger::instance().verbose(QStringLiteral(
                "And finally set all megolm keys as needing to be uploaded again..."));
            // Must come before the upload: sessions already sent to an earlier backup count as
            // done and would be missing from the new one.
            co_await encryption_.keyManager().markInboundGroupSessionsAsNeedingUpload();
            if (alive.expired()) {
                co_return;
            }
            Logger::instance().verbose(QStringLiteral("And uploading keys..."));
            co_await encryption_.onlineKeyBackup().uploadBackupKeys();
            if (alive.expired()) {
                co_return;
            }
        } catch (...) {
            if (alive.expired()) {
                co_return;
            }
            fail(QStringLiteral("[Bootstrapping] Error setting up online key backup"),
                 std::current_exception());
            co_return;
        }
    }
    // Reached directly when the setup was declined, so no backup also ends as done.
    setState(BootstrapState::done);
}

std::optional<QString> Bootstrap::recoveryKeyText() const {
    // Only an unlocked key has its private part, so this check is what permits the dereference
    // below.
    if (!newSsssKey_ || !newSsssKey_->isUnlocked()) {
        return std::nullopt;
    }
    return encodeRecoveryKey(*newSsssKey_->privateKey());
}

} // namespace zv

namespace zv {

namespace {

// What the reuse driver shares between its steps and its waiter.
struct ReuseRun {
    // The recovery key or passphrase used to unlock the existing storage.
    QString keyText;
    CryptoIdentitySetup setup;
    // The first recovery key seen during the run; the result falls back to it when no opened key
    // was kept.
    std::optional<QString> recoveryKey;
    // Kept beyond the steps, because initCryptoIdentity() signs with it after the run has ended.
    std::shared_ptr<OpenSecretStorageKey> openedKey;
    // Tells the waiter whether the completion signal was already sent.
    bool ended = false;
    std::exception_ptr failure;
    detail::CompletionSignal signal;

    // The first call decides the result. A later error is only logged, and a later success is
    // dropped.
    void end(std::exception_ptr error) {
        if (ended) {
            if (error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    Logger::instance().error(QStringLiteral("Bootstrap error after completed"), e);
                } catch (...) {
                    Logger::instance().error(QStringLiteral("Bootstrap error after completed"),
                                             QStringLiteral("unknown error"));
                }
            }
            return;
        }
        ended = true;
        // Set before the signal, since the waiter may resume inside the emit and reads the failure
        // at once.
        failure = std::move(error);
        emit signal.completed();
    }
};

QString cannotReuseText(BootstrapState state) {
    return QStringLiteral("Cannot reuse existing storage from ") + bootstrapStateText(state) +
           QStringLiteral("; use `Client.initCryptoIdentity()` without reuse.");
}

// Answers one state. The answer changes the state, which calls the callback and starts another
// step while this one may still be running, so the steps nest. The shared pointers, taken by
// value, keep the run and the bootstrap alive until the step ends.
QCoro::Task<void> reuseStep(std::shared_ptr<ReuseRun> run, std::shared_ptr<Bootstrap> bootstrap,
                            BootstrapState state) {
    try {
        switch (state) {
        // Needs no answer: the method that announced it goes on by itself.
        case BootstrapState::loading:
            break;
        case BootstrapState::askWipeSsss:
            bootstrap->wipeSecretStorage(false);
            break;
        case BootstrapState::askUseExistingSsss:
            bootstrap->useExistingSecretStorage();
            break;
        case BootstrapState::askUnlockSsss:
        case BootstrapState::askBadSsss:
        case BootstrapState::askNewSsss:
            // These states would need new storage or another key from the user, which a run that
            // reuses the storage cannot give.
            throw BootstrapBadStateError(cannotReuseText(state));
        case BootstrapState::openExistingSsss: {
            const std::shared_ptr<OpenSecretStorageKey> key = bootstrap->newSsssKey();
            const std::weak_ptr<int> alive = bootstrap->encryption().lifetime();
            OpenSecretStorageKey::UnlockArgs args;
            args.keyOrPassphrase = run->keyText;
            args.postUnlock = true;
            co_await key->unlock(std::move(args));
            // Thrown so that the catch below ends the run and the waiter is told.
            if (alive.expired()) {
                throw Exception(QStringLiteral("The encryption was closed"));
            }
            if (!run->recoveryKey) {
                run->recoveryKey = bootstrap->recoveryKeyText();
            }
            // Set before the next call, which can carry the run through its remaining states, up
            // to done.
            run->openedKey = key;
            co_await bootstrap->finishOpeningSecretStorage();
            break;
        }
        case BootstrapState::askWipeCrossSigning:
            co_await bootstrap->keepCrossSigning();
            break;
        case BootstrapState::askSetupCrossSigning:
            co_await bootstrap->setupCrossSigning(run->setup.masterKey, run->setup.selfSigningKey,
                                                  run->setup.userSigningKey);
            break;
        case BootstrapState::askWipeOnlineKeyBackup:
            // Reuse means that an existing backup stays, whatever the setup asks for.
            bootstrap->wipeOnlineKeyBackup(false);
            break;
        case BootstrapState::askSetupOnlineKeyBackup:
            co_await bootstrap->setupOnlineKeyBackup(run->setup.onlineKeyBackup);
            break;
        case BootstrapState::error:
            // A failed step left its exception here; refuseBadSecrets() leaves none.
            if (bootstrap->error()) {
                std::rethrow_exception(bootstrap->error());
            }
            throw BootstrapBadStateError(QStringLiteral("Bootstrap error!"));
        case BootstrapState::done:
            run->end(nullptr);
            break;
        }
    } catch (...) {
        // Whatever a step throws ends the run here; nothing else would receive it, as the step
        // runs detached.
        run->end(std::current_exception());
    }
}

} // namespace

// With cross-signing and a backup in place the states run loading, askWipeSsss,
// askUseExistingSsss, openExistingSsss, askWipeCrossSigning, askWipeOnlineKeyBackup, done. The
// result is the recovery key of the opened storage; any failure on the way is thrown to the
// caller.
QCoro::Task<QString> initCryptoIdentity(Client &client, QString keyText,
                                        CryptoIdentitySetup setup) {
    auto *encryption = dynamic_cast<Encryption *>(client.encryption());
    // The cast also gives null when the client has no encryption at all.
    if (!encryption) {
        throw Exception(QStringLiteral("End to end encryption not available!"));
    }
    SecretStorage &ssss = encryption->ssss();
    const std::optional<QString> defaultKey = ssss.defaultKeyId();
    // Checked up front, because without a valid default key the run would only reach states that
    // reuseStep() refuses.
    if (!defaultKey || !ssss.isKeyValid(*defaultKey)) {
        throw BootstrapBadStateError(QStringLiteral(
            "No usable existing secret storage key. Use `Client.initCryptoIdentity()` without "
            "reuse."));
    }
    const std::weak_ptr<int> alive = encryption->lifetime();
    auto run = std::make_shared<ReuseRun>();
    run->keyText = keyText;
    run->setup = setup;
    // The callback belongs to the bootstrap, which may outlive this call; holding the run weakly
    // makes late updates do nothing.
    const std::weak_ptr<ReuseRun> weakRun = run;
    const std::shared_ptr<Bootstrap> bootstrap =
        Bootstrap::make(*encryption, [weakRun](Bootstrap &changed) {
            const std::shared_ptr<ReuseRun> current = weakRun.lock();
            if (!current) {
                return;
            }
            // Empty until the key is unlocked, so this catches the first update after that.
            if (!current->recoveryKey) {
                current->recoveryKey = changed.recoveryKeyText();
            }
            // The callback cannot wait, so the step runs on its own and reports through the run.
            runDetached(reuseStep(current, changed.shared_from_this(), changed.state()));
        });
    // All steps can finish inside make() if none has to wait. The signal is then already gone, and
    // waiting for it would never end.
    if (!run->ended) {
        co_await qCoro(&run->signal, &detail::CompletionSignal::completed);
    }
    if (run->failure) {
        std::rethrow_exception(run->failure);
    }
    if (alive.expired()) {
        throw Exception(QStringLiteral("The encryption was closed"));
    }
    // Signs with the opened key once the run has succeeded and cross-signing is on, whether it was
    // kept or newly set up.
    if (encryption->crossSigning().enabled() && run->openedKey) {
        co_await encryption->crossSigning().selfSign(*run->openedKey);
        if (alive.expired()) {
            throw Exception(QStringLiteral("The encryption was closed"));
        }
    }
    const std::optional<QString> recoveryKey =
        run->openedKey ? std::optional<QString>(encodeRecoveryKey(*run->openedKey->privateKey()))
                       : run->recoveryKey;
    // An empty text stands for no known recovery key.
    co_return recoveryKey.value_or(QString());
}

} // namespace zv
