#pragma once

#include "api/cached_stream_controller.h"
#include "client/client_encryption.h"
#include "client/credential_store.h"
#include "encryption/cross_signing.h"
#include "encryption/dehydrated_devices.h"
#include "encryption/device_keys.h"
#include "encryption/key_manager.h"
#include "encryption/key_verification_manager.h"
#include "encryption/olm_manager.h"
#include "encryption/online_key_backup.h"
#include "encryption/outbound_group_sessions.h"
#include "encryption/room_key_requests.h"
#include "encryption/secret_storage.h"
#include "encryption/to_device_event.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Client;
class ClientDatabase;

// The end-to-end encryption manager of one client: its Olm account and sessions, the
// device keys of the users it shares encrypted rooms with, and the to-device intake.
class Encryption : public ClientEncryption, public DeviceKeysDirectory {
public:
    static constexpr std::chrono::minutes keyQueryFailureBackoff{5};
    // How long a room event that stayed encrypted waits for its key.
    static constexpr std::chrono::minutes undecryptedLifetime{5};

    Encryption(Client &client, std::shared_ptr<CredentialStore> credentials);
    ~Encryption() override;

    Client &client() const { return client_; }
    OlmManager &olmManager() { return olmManager_; }
    // The parts of the manager.
    KeyManager &keyManager() { return keyManager_; }
    SecretStorage &ssss() { return ssss_; }
    KeyVerificationManager &keyVerificationManager() { return keyVerificationManager_; }
    CrossSigning &crossSigning() { return crossSigning_; }
    OnlineKeyBackup &onlineKeyBackup() { return onlineKeyBackup_; }
    DehydratedDevices &dehydratedDevices() { return dehydratedDevices_; }
    // Sending in encrypted rooms and room-key requests.
    OutboundGroupSessions &outboundGroupSessions() { return outboundGroupSessions_; }
    RoomKeyRequests &roomKeyRequests() { return roomKeyRequests_; }
    const QString &ourDeviceId() const { return ourDeviceId_; }
    // Expires when the manager is destroyed: a coroutine resumed after that stops.
    std::weak_ptr<int> lifetime() const { return lifetime_; }
    const QByteArray &pickleKey() const { return pickleKey_; }
    // Everything the Olm code stores goes here; none for another device than the client's.
    ClientDatabase *olmDatabase() const;
    std::optional<QString> fingerprintKey() const { return olmManager_.fingerprintKey(); }
    std::optional<QString> identityKey() const { return olmManager_.identityKey(); }

    // ClientEncryption.
    bool olmAccountReady() const override { return olmManager_.enabled(); }
    int maxNumberOfOneTimeKeys() const override { return olmManager_.maxNumberOfOneTimeKeys(); }
    std::optional<QString> pickledAccount() const override;
    QCoro::Task<void> init(std::optional<QString> pickledAccount) override;
    QCoro::Task<QList<BasicEventWithSender>>
    handleToDeviceEvents(QList<BasicEventWithSender> events,
                         StoreTransaction *transaction) override;
    QCoro::Task<void> handleDeviceListsUpdate(DeviceListsUpdate update,
                                              StoreTransaction *transaction) override;
    QCoro::Task<void>
    handleDeviceOneTimeKeysCount(std::optional<QMap<QString, int>> counts,
                                 std::optional<QStringList> unusedFallbackKeyTypes) override;
    QCoro::Task<void> updateUserDeviceKeys() override { return updateUserDeviceKeys({}); }
    // Waits for an upload under way, then sends what is still queued.
    QCoro::Task<void> uploadPendingRoomKeys() override {
        return onlineKeyBackup_.uploadAllPending();
    }
    QCoro::Task<void> cleanupFinishedVerifications() override {
        return keyVerificationManager_.cleanup();
    }
    void dispose() override;
    QCoro::Task<void> waitForPendingWrites() override;
    // Megolm decryption of a room event (key_manager.cpp); never fails.
    QCoro::Task<Event> decryptRoomEvent(Event event) override;
    QCoro::Task<void> handleEventUpdate(Event event, EventUpdateType type) override;
    // Megolm encryption of outgoing room events (outbound_group_sessions.cpp).
    QCoro::Task<QJsonObject> encryptGroupMessagePayload(QString roomId, QJsonObject content,
                                                        QString type) override;
    QCoro::Task<void> prepareOutboundGroupSession(QString roomId) override;
    std::optional<int> knownDeviceCount(const QString &userId) const override;
    std::optional<KnownDevice> knownDevice(const QString &userId,
                                           const QString &deviceId) const override;
    QCoro::Task<void> discardOutboundGroupSession(QString roomId) override;
    void forgetOutboundGroupSessions() override;
    QCoro::Task<void> requestSessionKey(QString roomId, QString sessionId,
                                        QString senderKey) override;

    // DeviceKeysDirectory.
    const QMap<QString, DeviceKeysList> &userDeviceKeys() const override { return userDeviceKeys_; }
    QString ownUserId() const override;
    bool hasOlmAccount() const override { return olmManager_.enabled(); }
    QDateTime currentTime() const override;
    bool isOwnDeviceUnsigned() const override;
    QMap<QString, DeviceKeysList> &mutableUserDeviceKeys() { return userDeviceKeys_; }

    // Device lists. Never fails: problems are logged. Called inside a running store
    // transaction, pass it: the list writes join it.
    QCoro::Task<void> updateUserDeviceKeys(QStringList additionalUsers,
                                           StoreTransaction *running = nullptr);
    QCoro::Task<void> storeUserDeviceKeys(DeviceKeysList list,
                                          StoreTransaction *running = nullptr) override;
    std::shared_ptr<DeviceKeys> deviceByCurve25519Key(const QString &identityKey) const;
    std::shared_ptr<DeviceKeys> deviceOf(const QString &userId, const QString &identityKey) const;

    // Olm-encrypted to-device messages. Skips blocked devices (and, with onlyVerified, the
    // unverified ones) and this device. Takes its own copy of the list: a caller may stop
    // waiting (a time-out) and drop its list while the sending goes on.
    QCoro::Task<void> sendToDeviceEncrypted(QList<std::shared_ptr<DeviceKeys>> devices,
                                            QString type, QJsonObject payload,
                                            bool onlyVerified = false);
    // Never fails: an event that does not decrypt is logged, reported and given back.
    QCoro::Task<ToDeviceEvent> decryptToDeviceEvent(ToDeviceEvent event,
                                                    StoreTransaction *transaction = nullptr);
    QCoro::Task<void> handleToDeviceEvent(ToDeviceEvent event);
    // Every to-device event after its handling, decrypted ones still carrying their Olm
    // envelope ("sender_key"), so listeners can tell which device sent them.
    CachedStreamController<ToDeviceEvent> onHandledToDeviceEvent;

private:
    QCoro::Task<void> takeSendLock(QList<const DeviceKeys *> devices);
    void releaseSendLock(const QList<const DeviceKeys *> &devices);
    QCoro::Task<void> loadUserDeviceKeys();
    QCoro::Task<void> retryUndecryptedEvents(QMap<QString, QSet<QString>> keysArrived,
                                             StoreTransaction *transaction);
    void dropExpiredUndecryptedEvents();
    QSet<QString> userIdsInEncryptedRooms() const;
    void installGroupSessionHooks();

    Client &client_;
    std::shared_ptr<CredentialStore> credentials_;
    QByteArray pickleKey_;
    QString ourDeviceId_;
    // In construction order: the key manager and cross-signing register with secret storage.
    SecretStorage ssss_;
    KeyManager keyManager_;
    OlmManager olmManager_;
    KeyVerificationManager keyVerificationManager_;
    CrossSigning crossSigning_;
    OnlineKeyBackup onlineKeyBackup_;
    DehydratedDevices dehydratedDevices_;
    OutboundGroupSessions outboundGroupSessions_;
    RoomKeyRequests roomKeyRequests_;
    // The pickle init was given, kept as it is while no account could be made of it.
    std::optional<QString> givenPickle_;
    QMap<QString, DeviceKeysList> userDeviceKeys_;
    // Server name -> when the server last reported a failure for a keys query.
    QHash<QString, QDateTime> keyQueryFailures_;
    QHash<const DeviceKeys *, std::shared_ptr<detail::CompletionSignal>> sendLocks_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace zv
