#pragma once

#include "company/crypto_identity/escrow_client.h"
#include "company/crypto_identity/identity_checks.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class CredentialStore;
class SharedOperation;

enum class CryptoIdentityState {
    // Also the state of an account nothing is known of yet.
    checking,
    // An identity exists on the server that this device cannot open and may not replace.
    locked,
    ready,
    // The last attempt failed; another may follow.
    retrying,
};

// The client name, "|", the user id.
QString cryptoAccountKey(const Client &client);
// The credential-store key of a device-only key still being made.
QString cryptoCreationStorageKey(const QString &accountKey);
// Whether the identity set-up answers this client's interactive-auth requests itself, so
// that the app shows no password prompt for them.
bool isUnderIdentityCreation(const Client &client);

// The device-only key being made: mirrored in the credential store until the job finishes,
// so that an interrupted creation resumes with the same key.
struct PendingIdentityCreation {
    QString id;
    QString key;
};

// A typed recovery key does not open the account's identity.
class InvalidRecoveryKeyError : public Exception {
public:
    InvalidRecoveryKeyError();
};

// One account's identity job: its session data and the finishing steps still to run.
struct CryptoIdentityJob {
    QPointer<Client> client;
    QString userId;
    QString accountKey;
    QString deviceId;
    bool prepared = false;
    // The first run waits for the client's next sync update (at most firstSyncUpdateTimeout).
    bool waitingForSyncUpdate = false;
    std::optional<PendingIdentityCreation> pendingCreation;
    std::optional<QString> lastRetiredAt;

    std::shared_ptr<EscrowClient> escrowClient;
    std::shared_ptr<SharedOperation> operation;
    bool operationAutomatic = false;
    std::shared_ptr<void> retryTimer;
    int attempts = 0;
    bool cancelled = false;
    bool reuploadRoomKeys = false;
    bool checkHistoryBackup = false;
    bool retireEscrow = false;
    bool connectWithKey = false;
    bool automatic = true;
    std::optional<QString> recoveryKey;

    // The client is still signed in as the user the job was made for.
    bool isCurrent() const;
    bool isLive() const { return !cancelled && isCurrent(); }
};

// Brings every signed-in account's crypto identity to ready without asking the user: it
// unlocks it with a key the app knows, finishes a creation this device began, replaces an
// identity made outside the app's device-only scheme, or makes a new one. One job per
// account runs at a time; failures retry with a growing delay.
class CryptoIdentityCoordinator : public QObject {
    Q_OBJECT

public:
    using Body = std::function<QCoro::Task<void>(std::shared_ptr<CryptoIdentityJob>)>;
    using EscrowClientFactory = std::function<std::shared_ptr<EscrowClient>(Client &)>;

    static constexpr std::chrono::seconds prepareTimeout{60};
    static constexpr std::chrono::seconds firstSyncUpdateTimeout{20};
    static constexpr std::chrono::minutes leaseDuration{30};
    static constexpr std::chrono::milliseconds leaseSettleTime{500};
    // This device's own lease is written again only once less than this is left of it; a
    // retry within that time, or the claim after the password, keeps the lease as it is.
    static constexpr std::chrono::minutes leaseRenewalMargin{15};
    // How long a device verified by another waits for that device's secrets.
    static constexpr std::chrono::seconds deviceSecretsTimeout{30};
    static constexpr std::chrono::milliseconds deviceSecretsPollInterval{250};
    static constexpr std::chrono::seconds deviceSecretsRequestInterval{5};

    CryptoIdentityCoordinator(std::shared_ptr<CredentialStore> credentials,
                              EscrowClientFactory makeEscrowClient, QObject *parent = nullptr);
    ~CryptoIdentityCoordinator() override;

    // 5 s doubled per earlier failure, at most 320 s.
    static std::chrono::seconds retryDelay(int attempts);

    CryptoIdentityState stateOf(const QString &accountKey) const;
    std::shared_ptr<CryptoIdentityJob> jobOf(const QString &accountKey) const {
        return jobs_.value(accountKey);
    }

    // The automatic job of a signed-in account with an Olm account; does nothing otherwise.
    QCoro::Task<void> ensureCryptoIdentity(Client &client);
    // Queues or joins the account's job. An automatic call joins a running job; an explicit
    // one runs after it, and gets its own failure.
    QCoro::Task<void> runJob(Client &client, std::shared_ptr<EscrowClient> escrowClient, Body body,
                             bool automatic);
    std::shared_ptr<EscrowClient> makeEscrowClient(Client &client) const {
        return makeEscrowClient_ ? makeEscrowClient_(client) : nullptr;
    }
    // The recovery key that opens the account's default key: the remembered one, then the
    // stored one.
    QCoro::Task<std::optional<QString>> rememberedRecoveryKey(Client &client);
    // The user's own jobs, each run after a running job of the account and failing back to
    // the caller:
    // - a typed recovery key unlocks the identity; InvalidRecoveryKeyError when it does not
    //   open it, "Identity is not connected" when the account is not ready afterwards (the
    //   key escrow hands its own company client; otherwise the account's is made);
    QCoro::Task<void> runJobWithRecoveryKey(Client &client, QString keyText,
                                            std::shared_ptr<EscrowClient> escrowClient = nullptr);
    // - after another own device verified this one: its secrets arrive, this device is
    //   cross-signed and the identity taken over;
    QCoro::Task<void> runJobAfterVerification(Client &client);
    // - a new identity replaces the current one.
    QCoro::Task<void> startOver(Client &client);
    // Sign-out: the job stops, its retry is dropped and nothing of the account is kept.
    void forget(const QString &accountKey);

    // The default job body and its end; public for the bodies of the verification pages.
    QCoro::Task<void> executeJob(std::shared_ptr<CryptoIdentityJob> job);
    QCoro::Task<void> finishJob(std::shared_ptr<CryptoIdentityJob> job);
    // Remembers the key and connects the identity it opens to this device.
    QCoro::Task<void> useRecoveryKey(std::shared_ptr<CryptoIdentityJob> job, QString keyText);

signals:
    void stateChanged(const QString &accountKey);

private:
    struct CreateOptions {
        std::optional<QString> key;
        bool force = false;
        bool skipHistoryCheck = false;
    };

    QCoro::Task<void> runOnce(std::shared_ptr<CryptoIdentityJob> job, Body body);
    void setJobState(CryptoIdentityJob &job, CryptoIdentityState state);
    void scheduleRetry(const std::shared_ptr<CryptoIdentityJob> &job);

    QCoro::Task<bool> createOrRestoreIdentity(std::shared_ptr<CryptoIdentityJob> job,
                                              IdentityCheck check, CreateOptions options);
    QCoro::Task<void> rememberKey(std::shared_ptr<CryptoIdentityJob> job, QString keyText);
    // A job the user asked for: it runs after a running job of the account and its failure
    // comes back to the caller.
    QCoro::Task<void> runOwnJob(Client &client,
                                std::function<QCoro::Task<void>(CryptoIdentityCoordinator &,
                                                                std::shared_ptr<CryptoIdentityJob>)>
                                    step,
                                std::shared_ptr<EscrowClient> escrowClient = nullptr);
    QCoro::Task<void> keyJob(std::shared_ptr<CryptoIdentityJob> job, QString keyText);
    QCoro::Task<void> afterVerificationJob(std::shared_ptr<CryptoIdentityJob> job);
    QCoro::Task<void> awaitDeviceSecrets(std::shared_ptr<CryptoIdentityJob> job);
    QCoro::Task<void> startOverJob(std::shared_ptr<CryptoIdentityJob> job);
    void failUnlessReady(const CryptoIdentityJob &job) const;

    // The session's steps.
    QCoro::Task<void> prepare(std::shared_ptr<CryptoIdentityJob> job);
    // Every encrypted room starts a new outbound session with its next message, once per
    // retirement of the identity.
    QCoro::Task<void> rotateRoomSessionsOnce(std::shared_ptr<CryptoIdentityJob> job,
                                             QString retiredAt);
    QCoro::Task<bool> claimIdentityChange(std::shared_ptr<CryptoIdentityJob> job, bool force);
    QCoro::Task<bool> loadPendingCreation(std::shared_ptr<CryptoIdentityJob> job);
    QCoro::Task<void> clearPendingCreation(std::shared_ptr<CryptoIdentityJob> job);
    QCoro::Task<QString> initIdentity(std::shared_ptr<CryptoIdentityJob> job,
                                      std::optional<QString> key, QString password);
    QCoro::Task<QString> createIdentity(std::shared_ptr<CryptoIdentityJob> job);
    QCoro::Task<std::optional<QString>>
    readStoredRecoveryKey(std::shared_ptr<CryptoIdentityJob> job);

    std::shared_ptr<CredentialStore> credentials_;
    EscrowClientFactory makeEscrowClient_;
    QHash<QString, std::shared_ptr<CryptoIdentityJob>> jobs_;
    QHash<QString, QString> recoveryKeys_;
    QHash<QString, CryptoIdentityState> states_;
};

} // namespace zv
