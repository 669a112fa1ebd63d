#pragma once

#include "api/cached_stream_controller.h"
#include "api/matrix_event.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zv {

class Client;
class CredentialStore;
class DeviceKeys;
class OpenSecretStorageKey;
class SharedOperation;
struct ToDeviceEvent;

// Where an unlock of this device's old messages through the company key holder stands.
enum class EscrowUnlockState {
    idle,
    // A request is out and no answer has come.
    waiting,
    // An answer is being applied.
    restoring,
    restored,
    declined,
    failed,
};

// The company's public key as an owner published it in the announcements room.
struct CompanyKeyPublication {
    QString holder;
    QString publicKey;
    QString roomId;
    bool operator==(const CompanyKeyPublication &) const = default;
};

namespace escrowType {
inline const QString companyKey = QStringLiteral("com.zavivari.company_key");
inline const QString keyEscrow = QStringLiteral("com.zavivari.key_escrow");
inline const QString unlockRequest = QStringLiteral("com.zavivari.key_unlock.request");
inline const QString unlockAnswer = QStringLiteral("com.zavivari.key_unlock.answer");
inline const QString companyKeyRequest = QStringLiteral("com.zavivari.company_key.request");
inline const QString companyKeySend = QStringLiteral("com.zavivari.company_key.send");
} // namespace escrowType

// 43 base64 characters that are the canonical unpadded form of 32 bytes, not all zero.
bool isValidCompanyPublicKey(const QString &text);
// Non-empty texts "ciphertext", "mac" and "ephemeral".
bool hasEscrowCiphertext(const QJsonObject &content);
// The first announcements room, in the client's order, whose company key was set by a user
// of power 100 or more there and is a valid key; none otherwise.
std::optional<CompanyKeyPublication> companyKeyPublication(const Client &client);
// The "device_display_name" of the device's unsigned data.
std::optional<QString> deviceDisplayNameOf(const DeviceKeys &device);

// One signed-in account's part in the company key escrow: an owner's devices keep and
// publish the company key pair and answer the unlock requests of new devices; every ready
// account keeps its recovery key in its account data, encrypted to the company key; a
// device that cannot open the account's identity asks the holder for that key.
class KeyEscrowService : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds retryInterval{30};
    static constexpr std::chrono::minutes unlockRetryInterval{10};
    static constexpr std::chrono::seconds companyKeyRequestInterval{60};
    static constexpr int maxQueuedRequests = 100;
    static constexpr qint64 ownerPowerLevel = 100;

    // (user id, device name) of an unlock the holder answered.
    using NoticeCallback = std::function<void(const QString &, const QString &)>;
    using OwnerCheck = std::function<QCoro::Task<bool>(Client &)>;

    KeyEscrowService(Client &client, CryptoIdentityCoordinator &coordinator,
                     std::shared_ptr<CredentialStore> credentials,
                     std::shared_ptr<EscrowClient> escrowClient, OwnerCheck isOwnerCheck = {});
    ~KeyEscrowService() override;

    void setNoticeCallback(NoticeCallback callback) { noticeCallback_ = std::move(callback); }
    const NoticeCallback &noticeCallback() const { return noticeCallback_; }
    // Listens to the account and runs the first refresh; once.
    void start();
    // Stops everything; the service does nothing afterwards.
    void dispose();
    bool disposed() const { return disposed_; }

    // The refresh cycle; a call while one runs asks for one more after it.
    QCoro::Task<void> refresh();
    bool refreshRunning() const;
    // How many refresh cycles have started.
    int refreshCycles() const { return refreshCycles_; }
    // Some step of the service is under way.
    bool busy() const;

    // The account is locked and its escrow names the published company key and the current
    // secret-storage key, so the holder can be asked.
    bool needsUnlock() const;
    // What pages treat as an unlock under way.
    bool unlockInProgress() const;
    EscrowUnlockState unlockState() const { return unlockState_; }
    bool isOwnerFlag() const { return isOwner_; }
    int queuedRequestCount() const { return int(requestQueue_.size()); }
    bool retryScheduled() const { return bool(retryTimer_); }
    std::optional<qint64> retryAtMs() const { return retryAtMs_; }

    // Writes the recovery key, encrypted to the published company key, to the account data
    // unless it is already there for the current key.
    QCoro::Task<void> uploadEscrow(QString recoveryKey);
    // The owner's device: obtains or makes the company key pair, keeps it and publishes it.
    QCoro::Task<void> ensureCompanyKey(std::optional<QString> recoveryKey);
    // The private half for the publishing owner; none elsewhere.
    QCoro::Task<std::optional<QString>> companyPrivateKey();
    // Keeps the company key decrypted beside its ciphertext under the opened key, so this
    // device can hand it to the owner's other devices; fails without that ciphertext.
    QCoro::Task<void> cacheCompanyKeySecret(std::shared_ptr<OpenSecretStorageKey> opened,
                                            QString privateKey);
    // Another device of the owner asks for the company key: it gets it Olm-encrypted when
    // it is trusted and asks for the published key.
    QCoro::Task<void> sendCompanyKey(ToDeviceEvent event);
    // The company key from another trusted device of the owner, for the request this
    // device made.
    QCoro::Task<void> acceptCompanyKey(ToDeviceEvent event);
    // A verified, cross-signed and unblocked device of the own user other than this one.
    bool isTrustedOwnDevice(DeviceKeys &device) const;
    // The trusted own device that sent the Olm-encrypted event; none for anything else.
    std::shared_ptr<DeviceKeys> trustedSenderDevice(const ToDeviceEvent &event) const;
    // The id of the company key request out to the owner's other devices.
    std::optional<QString> pendingCompanyKeyRequestId() const {
        return pendingCompanyKeyRequest_ ? std::optional<QString>(pendingCompanyKeyRequest_->first)
                                         : std::nullopt;
    }

    // Requesting device.
    QCoro::Task<void> loadPendingUnlock();
    QCoro::Task<void> sendUnlockRequest();
    QCoro::Task<void> acceptUnlockAnswer(BasicEventWithSender event);
    QCoro::Task<void> processUnlockAnswer();
    // Holder.
    QCoro::Task<void> processRequestQueue();
    // True when the request is finished with (answered or rejected), false when the answer
    // could not be sent.
    QCoro::Task<bool> answerUnlockRequest(BasicEventWithSender request, QString privateKey);

    void handleToDevice(const ToDeviceEvent &event);

    // The credential-store entries.
    QString companyKeyEntry() const;
    QString pendingUnlockEntry() const;
    QString unlockRecordEntry(const QString &requestId) const;

signals:
    void changed();

private:
    bool isCurrent() const;
    QCoro::Task<void> runRefresh();
    QCoro::Task<void> runRequestQueue();
    QCoro::Task<void> runUnlockAnswer();
    QCoro::Task<bool> isOwner();
    void scheduleRetry();
    void scheduleUnlockRetry();
    QCoro::Task<void> endUnlock(EscrowUnlockState state);
    QCoro::Task<void> runLoadPendingUnlock();
    QCoro::Task<void> requestCompanyKey(CompanyKeyPublication publication);
    void setUnlockState(EscrowUnlockState state);
    std::optional<QString> defaultKeyId() const;
    QString ownUserId() const;

    QPointer<Client> client_;
    QString userId_;
    QString accountKey_;
    QString deviceId_;
    QPointer<CryptoIdentityCoordinator> coordinator_;
    std::shared_ptr<CredentialStore> credentials_;
    std::shared_ptr<EscrowClient> escrowClient_;
    OwnerCheck isOwnerCheck_;
    std::vector<Subscription> subscriptions_;
    QMetaObject::Connection coordinatorConnection_;

    QList<BasicEventWithSender> requestQueue_;
    QSet<QString> seenRequests_;
    std::shared_ptr<SharedOperation> runningRefresh_;
    std::shared_ptr<SharedOperation> runningQueue_;
    std::shared_ptr<SharedOperation> runningAnswer_;
    std::shared_ptr<SharedOperation> serialChain_;
    std::shared_ptr<SharedOperation> pendingLoad_;
    std::shared_ptr<void> retryTimer_;
    std::shared_ptr<void> unlockRetryTimer_;
    std::optional<qint64> retryAtMs_;

    bool started_ = false;
    bool disposed_ = false;
    bool unlockInProgress_ = false;
    bool rerunRequested_ = false;
    bool refreshFailed_ = false;
    int refreshCycles_ = 0;
    std::optional<QJsonObject> pendingUnlock_;
    std::optional<QString> pendingRequestId_;
    std::optional<qint64> lastCompanyKeyRequestAtMs_;
    std::optional<std::pair<QString, QString>> pendingCompanyKeyRequest_;
    bool isOwner_ = false;
    EscrowUnlockState unlockState_ = EscrowUnlockState::idle;
    NoticeCallback noticeCallback_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

// The escrow service of every signed-in client; one per process.
class KeyEscrowServices : public QObject {
    Q_OBJECT

public:
    KeyEscrowServices(CryptoIdentityCoordinator &coordinator,
                      std::shared_ptr<CredentialStore> credentials,
                      KeyEscrowService::OwnerCheck isOwnerCheck = {}, QObject *parent = nullptr);
    ~KeyEscrowServices() override;

    // The client's service, made on first use.
    KeyEscrowService &of(Client &client);
    KeyEscrowService *find(const Client &client) const;
    // The service of a signed-in client with an Olm account, started, telling the holder's
    // notices to the callback.
    void registerClient(Client &client, KeyEscrowService::NoticeCallback notice);
    // Disposes the client's service, when it has one, and takes it out of the registry.
    void dispose(Client &client);

    CryptoIdentityCoordinator &coordinator() const { return coordinator_; }
    // Whether "Verify this device" is offered for the client: its end-to-end encryption runs
    // and its crypto identity is not ready on this device.
    bool verificationOffered(const Client &client) const;

signals:
    // A service was made or one of them changed.
    void changed();

private:
    struct Entry {
        QPointer<Client> client;
        std::shared_ptr<KeyEscrowService> service;
    };
    CryptoIdentityCoordinator &coordinator_;
    std::shared_ptr<CredentialStore> credentials_;
    KeyEscrowService::OwnerCheck isOwnerCheck_;
    QHash<const Client *, Entry> entries_;
    // Disposed services whose client is still there.
    std::vector<Entry> retired_;
};

} // namespace zv
