#pragma once

#include "client/client_types.h"
#include "encryption/device_keys.h"
#include "encryption/outbound_group_session.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>

namespace zv {

class Encryption;
class Room;

// Whether the device may receive room keys under the account's key-sharing setting.
bool isAllowedByShareKeysWith(DeviceKeys &device, ShareKeysWith policy);

// The Megolm sessions this device sends with, one per encrypted room: created, shared with
// the members' allowed devices over Olm, rotated and stored.
class OutboundGroupSessions {
public:
    static constexpr int chunkSize = 20;
    static constexpr std::chrono::milliseconds chunkPause{50};

    explicit OutboundGroupSessions(Encryption &encryption);
    ~OutboundGroupSessions();

    std::shared_ptr<OutboundGroupSessionRecord>
    getOutboundGroupSession(const QString &roomId) const;

    // The m.room.encrypted content of an event. A content that is only a relation comes
    // back as it is, and so does everything for a room that is not encrypted. Fails with
    // EncryptionUnavailableException when the room is encrypted but cannot be written to
    // encrypted (no Olm account, unknown algorithm).
    QCoro::Task<QJsonObject> encryptGroupMessagePayload(QString roomId, QJsonObject content,
                                                        QString type);
    // Loads, reviews (without sharing) or creates the room's session ahead of a message.
    QCoro::Task<void> prepareOutboundGroupSession(QString roomId);
    // Reads the room's stored session, once per room.
    QCoro::Task<void> loadOutboundGroupSession(QString roomId);
    // Decides whether the room's session may go on being used; with use set the key also
    // goes to devices that joined since. True when no usable session is left.
    QCoro::Task<bool> reviewOutboundGroupSession(QString roomId, bool wipe = false,
                                                 bool use = true);
    // A new session for the room, shared with its members; joins a creation in flight.
    QCoro::Task<std::shared_ptr<OutboundGroupSessionRecord>>
    newOutboundGroupSession(QString roomId);
    QCoro::Task<void> storeOutboundGroupSession(QString roomId,
                                                std::shared_ptr<OutboundGroupSessionRecord> record);
    // Drops the room's session now; the stored copy is deleted in the background.
    void discardOutboundGroupSession(const QString &roomId);
    // Forgets every session held in memory; stored ones are read again when next needed.
    void forgetAll();

    // User id -> device id -> withheld under the key-sharing setting.
    DeviceWithheldMap getDeviceKeyIdMap(const QList<std::shared_ptr<DeviceKeys>> &devices) const;
    // The devices of the room's joined and invited members, after fetching the keys of
    // members not tracked yet.
    QCoro::Task<QList<std::shared_ptr<DeviceKeys>>>
    fetchUntrackedDeviceKeys(std::shared_ptr<Room> room);
    // Sends the room key to the devices, most recently active first: the first chunk is
    // awaited, the rest follow in the background.
    QCoro::Task<void> sendToDeviceChunked(QList<std::shared_ptr<DeviceKeys>> devices,
                                          QJsonObject payload);

    void dispose();

private:
    struct Creation;

    QCoro::Task<std::shared_ptr<OutboundGroupSessionRecord>>
    createOutboundGroupSession(QString roomId);
    QCoro::Task<void> sendRemainingChunks(QList<std::shared_ptr<DeviceKeys>> devices,
                                          QJsonObject payload);
    QCoro::Task<void> deleteStored(QString roomId);
    QJsonObject rawSession(const QString &roomId, const MegolmOutboundSession &session) const;

    Encryption &encryption_;
    QHash<QString, std::shared_ptr<OutboundGroupSessionRecord>> outbound_;
    // Rooms whose stored session was already read.
    QSet<QString> lookedUp_;
    QHash<QString, std::shared_ptr<Creation>> creations_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace zv
