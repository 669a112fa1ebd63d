#pragma once

#include "api/encryption_unavailable_exception.h"
#include "api/matrix_event.h"
#include "api/sync_update.h"
#include "room/event.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <qcorotask.h>

#include <optional>

namespace zv {

class StoreTransaction;

// What the client core asks of its end-to-end encryption manager around a sync
// round. The encryption layer implements it; a client without one skips these
// steps.
class ClientEncryption {
public:
    virtual ~ClientEncryption() = default;

    // Whether the device's Olm account is set up, and how many one-time keys it holds at most.
    virtual bool olmAccountReady() const = 0;
    virtual int maxNumberOfOneTimeKeys() const = 0;
    virtual std::optional<QString> pickledAccount() const = 0;

    virtual QCoro::Task<void> init(std::optional<QString> pickledAccount) = 0;
    // Decrypts and dispatches the to-device events of one sync answer; gives the
    // events as the client should publish them.
    virtual QCoro::Task<QList<BasicEventWithSender>>
    handleToDeviceEvents(QList<BasicEventWithSender> events, StoreTransaction *transaction) = 0;
    virtual QCoro::Task<void> handleDeviceListsUpdate(DeviceListsUpdate update,
                                                      StoreTransaction *transaction) = 0;
    virtual QCoro::Task<void>
    handleDeviceOneTimeKeysCount(std::optional<QMap<QString, int>> counts,
                                 std::optional<QStringList> unusedFallbackKeyTypes) = 0;
    // The clean-up steps of a sync round.
    virtual QCoro::Task<void> updateUserDeviceKeys() = 0;
    virtual QCoro::Task<void> cleanupFinishedVerifications() = 0;
    // Uploads the room keys still waiting for the key backup; fails when they could not
    // be uploaded. Without a key backup there is nothing to upload.
    virtual QCoro::Task<void> uploadPendingRoomKeys() { co_return; }
    // The "m.room.encrypted" content of a room event (a content holding nothing but
    // "m.relates_to" comes back as it is). A manager that cannot encrypt room events
    // fails with EncryptionUnavailableException.
    virtual QCoro::Task<QJsonObject> encryptGroupMessagePayload(QString roomId, QJsonObject content,
                                                                QString type) {
        Q_UNUSED(roomId);
        Q_UNUSED(content);
        Q_UNUSED(type);
        throw EncryptionUnavailableException(
            QStringLiteral("This encryption manager cannot encrypt room events"));
        co_return {};
    }
    // Asks for the room key of an event this device could not decrypt: the key backup
    // first, then the devices of the room's members. Without Megolm support nothing is asked.
    virtual QCoro::Task<void> requestSessionKey(QString roomId, QString sessionId,
                                                QString senderKey) {
        Q_UNUSED(roomId);
        Q_UNUSED(sessionId);
        Q_UNUSED(senderKey);
        co_return;
    }
    // True unless this device's keys chain up to the own user's verified master key.
    virtual bool isOwnDeviceUnsigned() const { return true; }
    virtual void dispose() = 0;
    // Completes when the store work the manager started in the background is over; the
    // client waits for it before it disposes the manager and closes its store.
    virtual QCoro::Task<void> waitForPendingWrites() { co_return; }
    // The decrypted form of an "m.room.encrypted" event; on failure the event keeps its
    // type with an error body. Without Megolm support the event comes back as it is.
    virtual QCoro::Task<Event> decryptRoomEvent(Event event) { co_return event; }
    // Every full room event once it is stored: verification steps and own events.
    virtual QCoro::Task<void> handleEventUpdate(Event, EventUpdateType) { co_return; }
    // How many devices of the user the manager knows; none when it holds no list for them.
    virtual std::optional<int> knownDeviceCount(const QString &userId) const {
        Q_UNUSED(userId);
        return std::nullopt;
    }
    // What this device knows of a device of a user: its name from its keys and whether it is
    // verified; none for a device whose keys are unknown.
    struct KnownDevice {
        QString displayName;
        bool verified = false;
    };
    virtual std::optional<KnownDevice> knownDevice(const QString &userId,
                                                   const QString &deviceId) const {
        Q_UNUSED(userId);
        Q_UNUSED(deviceId);
        return std::nullopt;
    }
    // Drops the room's outbound Megolm session, so that the next message starts a new one.
    virtual QCoro::Task<void> discardOutboundGroupSession(QString roomId) {
        Q_UNUSED(roomId);
        co_return;
    }
    // Forgets the outbound Megolm sessions held in memory; the store is left alone.
    virtual void forgetOutboundGroupSessions() {}
    // Creates or loads the room's outbound Megolm session and shares its key, so that the
    // next message need not wait for it. At most one preparation per room runs at a time.
    virtual QCoro::Task<void> prepareOutboundGroupSession(QString roomId) {
        Q_UNUSED(roomId);
        co_return;
    }
};

} // namespace zv
