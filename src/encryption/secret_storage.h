#pragma once

#include "api/cached_stream_controller.h"
#include "api/exception.h"
#include "encryption/secret_storage_keys.h"
#include "encryption/to_device_event.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class DeviceKeys;
class Encryption;
class OpenSecretStorageKey;

// A recovery key or passphrase that does not unlock secret storage.
class InvalidSecretStorageKeyError : public Exception {
public:
    InvalidSecretStorageKeyError()
        : Exception(QStringLiteral("Invalid secret storage key")) {}
};

namespace secretType {
inline const QString masterKey = QStringLiteral("m.cross_signing.master");
inline const QString selfSigningKey = QStringLiteral("m.cross_signing.self_signing");
inline const QString userSigningKey = QStringLiteral("m.cross_signing.user_signing");
inline const QString megolmBackup = QStringLiteral("m.megolm_backup.v1");
} // namespace secretType

// The local copy of a decrypted secret, with the ciphertext it was decrypted from.
struct SecretStorageCacheEntry {
    std::optional<QString> type;
    std::optional<QString> keyId;
    std::optional<QString> ciphertext;
    std::optional<QString> content;

    static SecretStorageCacheEntry fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// A secret asked of the user's other devices and not yet answered.
struct PendingSecretRequest {
    QString requestId;
    QString type;
    QList<std::shared_ptr<DeviceKeys>> devices;
    QDateTime start;
};

// Secret storage: the account's secrets encrypted in its own account data under keys only
// the user holds (a recovery key or a passphrase), and the local cache of those this
// device needs at hand. Every read uses the account data as last received from sync.
class SecretStorage {
public:
    // Whether a candidate secret received from another device is the real one.
    using Validator = std::function<QCoro::Task<bool>(QString secret)>;
    using CacheCallback = std::function<void(const QString &secret)>;

    // Only sync brings written account data back; these bound the waits for it.
    static constexpr std::chrono::seconds accountDataEchoTimeout{60};
    static constexpr std::chrono::seconds storedSecretMatchTimeout{60};
    static constexpr std::chrono::seconds passphraseDerivationTimeout{120};
    // An answer to a secret request later than this is not taken.
    static constexpr std::chrono::minutes secretRequestLifetime{15};
    // Missing secrets are asked for again at most this often.
    static constexpr std::chrono::minutes missingCacheRequestInterval{15};
    // The secrets this device keeps decrypted; the master key is never among them.
    static const QStringList cachedSecretTypes;

    explicit SecretStorage(Client &client);

    Client &client() const { return client_; }

    // A later registration for the same type replaces the earlier one.
    void registerValidator(const QString &type, Validator validator) {
        validators_.insert(type, std::move(validator));
    }
    void registerCacheCallback(const QString &type, CacheCallback callback) {
        cacheCallbacks_.insert(type, std::move(callback));
    }
    bool hasValidator(const QString &type) const { return validators_.contains(type); }
    bool hasCacheCallback(const QString &type) const { return cacheCallbacks_.contains(type); }

    // Keys.
    std::optional<QString> defaultKeyId() const;
    std::optional<SecretStorageKeyContent> getKey(const QString &keyId) const;
    bool isKeyValid(const QString &keyId) const;
    // The default key when it encrypts the secret, else the first that does.
    std::optional<QString> keyIdForSecret(const QString &type) const;
    // A key id, a secret type (the key that encrypts it) or, without argument, the
    // default key. Fails with "Dont know what to open" or "Unknown key to open".
    std::shared_ptr<OpenSecretStorageKey> open(std::optional<QString> keyIdOrType = std::nullopt);
    // Fails with InvalidSecretStorageKeyError for a description of another algorithm;
    // true when the description has nothing to check against.
    QCoro::Task<bool> checkKey(QByteArray privateKey, SecretStorageKeyContent description);

    // Secrets.
    bool isSecret(const QString &type) const;
    // In the account data's order; none without an "encrypted" map.
    std::optional<QStringList> keyIdsForSecret(const QString &type) const;
    QMap<QString, QSet<QString>> validKeyIdsBySecret() const;
    bool hasBadEntries(const QString &type) const;
    bool isCacheEntryCurrent(const SecretStorageCacheEntry &entry,
                             const QStringList &currentKeyIds) const;
    QCoro::Task<QString> getStored(QString type, QString keyId, QByteArray privateKey);
    // Replaces the secret's encryptions under other keys.
    QCoro::Task<void> store(QString type, QString secret, QString keyId, QByteArray privateKey);
    // Writes the account data and waits until sync brings it back, at most
    // accountDataEchoTimeout.
    QCoro::Task<void> setAccountDataAndWait(QString type, QJsonObject content);
    QCoro::Task<void> waitForAccountData(QString type, QJsonObject expected);
    QCoro::Task<void> cacheAllFor(QString keyId, QByteArray privateKey);
    // The cached secret while it still matches the account data.
    QCoro::Task<std::optional<QString>> getCached(QString type);

    // Until the account data of the type gives the secret back under the key; fails after
    // storedSecretMatchTimeout with a clear message.
    QCoro::Task<void> waitForStoredSecret(QString type, QString secret, QString keyId,
                                          QByteArray privateKey);

    // The key id, each time a secret was cached.
    CachedStreamController<QString> onSecretCached;
    // Run after a key was unlocked and the secrets cached (cross-signing's self-signing);
    // its failure is logged only.
    std::function<QCoro::Task<void>(OpenSecretStorageKey &)> afterUnlock;

    // m.secret.request and m.secret.send between the user's own devices: a request is
    // answered only for a cached secret and only to an own verified device; an answer is
    // taken only encrypted, from a device that was asked, for a request still pending.
    // Refusals are logged.
    QCoro::Task<void> handleToDeviceEvent(ToDeviceEvent event);
    // Asks the own verified devices (all of them when none are given) for the secret.
    QCoro::Task<void> request(QString type,
                              std::optional<QList<std::shared_ptr<DeviceKeys>>> devices = {});
    // Asks for every cached type that secret storage holds and this device has not cached.
    QCoro::Task<void>
    maybeRequestAll(std::optional<QList<std::shared_ptr<DeviceKeys>>> devices = {});
    // maybeRequestAll, one run at a time, at most once per missingCacheRequestInterval, and
    // never from a device the own identity does not vouch for.
    QCoro::Task<void> periodicallyRequestMissingCache();
    const QHash<QString, PendingSecretRequest> &pendingRequests() const { return pending_; }
    // Keeps the decrypted secret beside the ciphertext it came from, as a read would.
    QCoro::Task<void> putCacheEntry(QString type, QString keyId, QString ciphertext,
                                    QString content);

private:
    QJsonObject accountDataContent(const QString &type) const;
    Encryption *encryption() const;
    bool isRequestTarget(DeviceKeys &device) const;
    QCoro::Task<void> handleRequest(ToDeviceEvent event);
    QCoro::Task<void> handleSend(ToDeviceEvent event);

    Client &client_;
    QHash<QString, PendingSecretRequest> pending_;
    bool requestRunInProgress_ = false;
    std::optional<QDateTime> lastRequestRun_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    QHash<QString, Validator> validators_;
    QHash<QString, CacheCallback> cacheCallbacks_;
    QHash<QString, SecretStorageCacheEntry> cache_;
};

// One secret-storage key, opened for unlocking; locked until unlock succeeds.
class OpenSecretStorageKey {
public:
    struct UnlockArgs {
        std::optional<QString> recoveryKey;
        std::optional<QString> passphrase;
        // A text that may be either: tried as a recovery key first when it looks like one.
        std::optional<QString> keyOrPassphrase;
        bool postUnlock = true;
    };

    OpenSecretStorageKey(SecretStorage &ssss, QString keyId, SecretStorageKeyContent keyData);

    const QString &keyId() const { return keyId_; }
    const SecretStorageKeyContent &keyData() const { return keyData_; }
    bool isUnlocked() const { return privateKey_.has_value(); }
    const std::optional<QByteArray> &privateKey() const { return privateKey_; }
    // For a key this device has just made.
    void setPrivateKey(QByteArray key) { privateKey_ = std::move(key); }

    // Fails with InvalidSecretStorageKeyError when the key does not fit, with a
    // TimeoutException when the passphrase derivation takes too long.
    QCoro::Task<void> unlock(UnlockArgs args);
    // Each fails with "SSSS not unlocked" while locked.
    QCoro::Task<QString> getStored(QString type);
    // Waits until the account data gives the secret back, at most storedSecretMatchTimeout.
    QCoro::Task<void> store(QString type, QString secret);
    QCoro::Task<void> cacheAll();

private:
    QCoro::Task<void> postUnlock();
    const QByteArray &unlockedKey() const;

    SecretStorage &ssss_;
    QString keyId_;
    SecretStorageKeyContent keyData_;
    std::optional<QByteArray> privateKey_;
};

} // namespace zv
