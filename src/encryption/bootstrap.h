#pragma once

#include "api/exception.h"
#include "encryption/secret_storage.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class Encryption;

// An answer given in a state that does not ask for it, or a bootstrap that cannot go on.
class BootstrapBadStateError : public Exception {
public:
    using Exception::Exception;
};

enum class BootstrapState {
    loading,
    askWipeSsss,
    askUseExistingSsss,
    askUnlockSsss,
    askBadSsss,
    askNewSsss,
    openExistingSsss,
    askWipeCrossSigning,
    askSetupCrossSigning,
    askWipeOnlineKeyBackup,
    askSetupOnlineKeyBackup,
    error,
    done,
};

// "BootstrapState." and the state's name.
QString bootstrapStateText(BootstrapState state);

// Brings an account's encryption identity into a usable state, one question at a time: an
// unlocked secret-storage key, published cross-signing keys kept as secrets, and an online
// key backup whose private key is a secret. Each "ask" state is answered by its owner with
// the operation for it; the update callback runs after every state change.
class Bootstrap : public std::enable_shared_from_this<Bootstrap> {
public:
    using UpdateCallback = std::function<void(Bootstrap &)>;

    // The new master key must show up in the own keys within this.
    static constexpr std::chrono::seconds newMasterKeyTimeout{60};

    // Makes a bootstrap and starts it.
    static std::shared_ptr<Bootstrap> make(Encryption &encryption, UpdateCallback onUpdate);

    BootstrapState state() const { return state_; }
    Encryption &encryption() const { return encryption_; }
    const std::shared_ptr<OpenSecretStorageKey> &newSsssKey() const { return newSsssKey_; }
    // For a driver that brings a key of its own.
    void setNewSsssKey(std::shared_ptr<OpenSecretStorageKey> key) { newSsssKey_ = std::move(key); }
    const std::exception_ptr &error() const { return error_; }

    void start();
    // Never leaves error once there; the callback runs in every case.
    void setState(BootstrapState state);

    // Secret type -> the valid key ids it is encrypted for; a type with only bad entries
    // has an empty set. Computed once; each call gives a copy.
    QMap<QString, QSet<QString>> oldSecrets();
    QStringList badSecrets();
    // The fewest keys that open every old secret, the default key first when it opens any.
    QStringList keysToUnlock();

    // askWipeSsss. Not wiping goes on with what exists.
    void wipeSecretStorage(bool wipe);
    // askUseExistingSsss: opens the default key.
    void useExistingSecretStorage();
    // Opens every key of keysToUnlock (they are not kept), then askUnlockSsss.
    void openOldSecretStorageKeys();
    // askUnlockSsss, once the old keys are unlocked.
    void unlockedSsss();
    // askBadSsss.
    void refuseBadSecrets();
    // openExistingSsss, once the opened key is unlocked: caches what it opens.
    QCoro::Task<void> finishOpeningSecretStorage();
    // askWipeCrossSigning.
    QCoro::Task<void> keepCrossSigning();
    // askSetupCrossSigning. Any new key needs an unlocked key to keep it in: without one this
    // fails before anything is made.
    QCoro::Task<void> setupCrossSigning(bool setupMasterKey, bool setupSelfSigningKey,
                                        bool setupUserSigningKey);
    // askWipeOnlineKeyBackup.
    void wipeOnlineKeyBackup(bool wipe);
    // askSetupOnlineKeyBackup. A new backup needs an unlocked key to keep its private key in.
    QCoro::Task<void> setupOnlineKeyBackup(bool setup);

    // The recovery key of the opened key while it is unlocked.
    std::optional<QString> recoveryKeyText() const;
    // The key object signed by the master key (base64 seed) under the own user id.
    QJsonObject signWithMasterKey(QJsonObject key, const QString &masterSeed) const;

private:
    // The dehydrated device's keys taken in and the device replaced, with the opened key.
    QCoro::Task<void> upkeepDehydratedDevice();
    Bootstrap(Encryption &encryption, UpdateCallback onUpdate);

    void fail(const QString &logText, std::exception_ptr error);
    void afterSsssOpened();
    void afterCrossSigning();
    // Asks the server for the own keys again.
    QCoro::Task<void> refreshOwnKeys();
    QCoro::Task<void> waitForPublishedMaster(QString publicKey);
    std::optional<QString> publishedMasterKey() const;

    Encryption &encryption_;
    UpdateCallback onUpdate_;
    BootstrapState state_ = BootstrapState::loading;
    std::shared_ptr<OpenSecretStorageKey> newSsssKey_;
    std::exception_ptr error_;
    std::optional<QMap<QString, QSet<QString>>> oldSecrets_;
};

// Which of the account's secrets a reuse of its secret storage makes anew.
struct CryptoIdentitySetup {
    bool masterKey = false;
    bool onlineKeyBackup = false;
    bool selfSigningKey = false;
    bool userSigningKey = false;
};

// Reuses the account's secret storage, unlocked with the key text (recovery key or
// passphrase), makes the secrets the setup asks for and gives the recovery key text.
QCoro::Task<QString> initCryptoIdentity(Client &client, QString keyText, CryptoIdentitySetup setup);

} // namespace zv
