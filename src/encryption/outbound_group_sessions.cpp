/*
 * Keeps a Megolm sending session for each encrypted room and turns event contents into encrypted
 * payloads with it. A message passes through load, review and, when review leaves no session,
 * creation; it is then encrypted and the advanced session is written back to the store. Review and
 * creation use the same steps to gather the members' devices, apply the key-sharing policy and
 * send the key over Olm in chunks. Records, running creations and the set of rooms already read
 * are shared between coroutines, which test a weak pointer to lifetime_ after a wait to learn
 * whether dispose() has run.
 */
#include "encryption/outbound_group_sessions.h"

#include "api/encryption_unavailable_exception.h"
#include "api/json_text.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "encryption/encryption.h"
#include "encryption/key_manager.h"
#include "encryption/room_encrypted_content.h"
#include "room/room.h"

#include <algorithm>

namespace zv {

namespace {

// Both ids are compared because a device id is unique only within its user.
bool isOwnDevice(const DeviceKeys &device, const Encryption &encryption) {
    return device.userId() == encryption.ownUserId() && device.deviceId == encryption.ourDeviceId();
}

} // namespace

// Checks run from the strictest down: a blocked device is refused under every policy, and so is
// one without an id, an Ed25519 key or a valid self-signature. Only then does the policy decide.
bool isAllowedByShareKeysWith(DeviceKeys &device, ShareKeysWith policy) {
    if (device.isBlocked()) {
        return false;
    }
    if (device.deviceId.isEmpty() || !device.ed25519Key() || !device.hasValidSelfSignature()) {
        return false;
    }
    switch (policy) {
    case ShareKeysWith::all:
        return true;
    // Users who have set up cross-signing are held to it, others are not. If the user's list has a
    // master key, the device needs a valid signature chain; without one, an unsigned device is
    // accepted. A device with no directory, or whose user has no entry there, counts as having no
    // master key.
    case ShareKeysWith::crossVerifiedIfEnabled: {
        const DeviceKeysList *list = nullptr;
        if (device.directory) {
            const auto found = device.directory->userDeviceKeys().constFind(device.userId());
            if (found != device.directory->userDeviceKeys().constEnd()) {
                list = &*found;
            }
        }
        const bool hasMasterKey =
            list && std::any_of(list->crossSigningKeys.cbegin(), list->crossSigningKeys.cend(),
                                [](const std::shared_ptr<CrossSigningKey> &key) {
                                    return key->usage.contains(QStringLiteral("master"));
                                });
        if (!hasMasterKey) {
            return true;
        }
        return device.hasValidSignatureChain(true, true);
    }
    case ShareKeysWith::crossVerified:
        return device.hasValidSignatureChain(true, true);
    case ShareKeysWith::directlyVerifiedOnly:
        // A verification state that was not set counts as not verified.
        return device.verified.value_or(false);
    }
    // A policy value that matches no case refuses the key.
    return false;
}

// What concurrent callers of newOutboundGroupSession share: they wait on the operation and then
// read the result. The result stays null when the creation failed or the object was disposed
// meanwhile.
struct OutboundGroupSessions::Creation {
    std::shared_ptr<SharedOperation> operation;
    std::shared_ptr<OutboundGroupSessionRecord> result;
};

OutboundGroupSessions::OutboundGroupSessions(Encryption &encryption)
    : encryption_(encryption) {}

OutboundGroupSessions::~OutboundGroupSessions() = default;

// Releasing lifetime_ comes first: it expires the weak pointers that suspended coroutines hold, so
// they stop when they resume instead of filling the cleared maps again.
void OutboundGroupSessions::dispose() {
    lifetime_.reset();
    outbound_.clear();
    creations_.clear();
}

std::shared_ptr<OutboundGroupSessionRecord>
OutboundGroupSessions::getOutboundGroupSession(const QString &roomId) const {
    return outbound_.value(roomId);
}

// Builds the room key content sent to devices. The session key is exported at the current index:
// taken after five messages (indexes 0 to 4), it opens index 5 and later but none of the earlier
// ones. Callers therefore have to build it before the next message is encrypted.
QJsonObject OutboundGroupSessions::rawSession(const QString &roomId,
                                              const MegolmOutboundSession &session) const {
    return {{QStringLiteral("algorithm"), algorithm::megolm},
            {QStringLiteral("room_id"), roomId},
            {QStringLiteral("session_id"), session.sessionId()},
            {QStringLiteral("session_key"), session.sessionKey()}};
}

QCoro::Task<QJsonObject> OutboundGroupSessions::encryptGroupMessagePayload(QString roomId,
                                                                           QJsonObject content,
                                                                           QString type) {
    QJsonObject payload = content;
    // The relation is taken out of the part to be encrypted and put back beside the ciphertext
    // further down, so the server can still see which event this one relates to.
    const QJsonValue relation = payload.take(contentKey::relatesTo);
    if (payload.isEmpty() && !relation.isUndefined()) {
        co_return QJsonObject{{contentKey::relatesTo, relation}};
    }
    Client &client = encryption_.client();
    const std::shared_ptr<Room> room = client.getRoomById(roomId);
    const std::optional<QString> algorithm = room ? room->encryptionAlgorithm() : std::nullopt;
    if (!algorithm) {
        co_return content;
    }
    // A message for an encrypted room never goes out readable to the server.
    if (!encryption_.olmManager().enabled()) {
        throw EncryptionUnavailableException(
            QStringLiteral("This room is encrypted, but this device has no Olm account"));
    }
    if (*algorithm != algorithm::megolm) {
        throw EncryptionUnavailableException(QStringLiteral("Unknown encryption algorithm"));
    }

    // Taken before the first suspension, while the object is surely alive; a weak pointer made
    // after a wait could not tell whether dispose() had run.
    const std::weak_ptr<int> alive = lifetime_;
    std::shared_ptr<OutboundGroupSessionRecord> record = outbound_.value(roomId);
    if (!record || !record->session) {
        co_await loadOutboundGroupSession(roomId);
        if (alive.expired()) {
            throw Exception(QStringLiteral("The encryption was closed while encrypting"));
        }
    }
    // Runs with use set and before the encryption, so devices that became allowed get the key at
    // an index that still covers this message.
    co_await reviewOutboundGroupSession(roomId);
    if (alive.expired()) {
        throw Exception(QStringLiteral("The encryption was closed while encrypting"));
    }
    // Looked up again because the review may have removed the session, and another coroutine may
    // have put a new one in place while this one waited.
    record = outbound_.value(roomId);
    if (!record || !record->session) {
        record = co_await newOutboundGroupSession(roomId);
    }
    if (alive.expired() || !record || !record->session) {
        throw Exception(QStringLiteral("Unable to create new outbound group session"));
    }

    const QJsonObject plaintext{{QStringLiteral("content"), payload},
                                {QStringLiteral("type"), type},
                                {QStringLiteral("room_id"), roomId}};
    // Encrypting advances the session by one index, which is why the record is stored afterwards
    // and before the payload is returned. A stored copy that lagged behind would, once restored,
    // encrypt another message at an index already used.
    QJsonObject encrypted{
        {QStringLiteral("algorithm"), algorithm::megolm},
        {QStringLiteral("ciphertext"), record->session->encrypt(encodeJson(plaintext))},
        {QStringLiteral("device_id"), encryption_.ourDeviceId()},
        {QStringLiteral("sender_key"), encryption_.identityKey().value_or(QString())},
        {QStringLiteral("session_id"), record->session->sessionId()}};
    if (!relation.isUndefined()) {
        encrypted.insert(contentKey::relatesTo, relation);
    }
    co_await storeOutboundGroupSession(roomId, record);
    co_return encrypted;
}

QCoro::Task<void> OutboundGroupSessions::prepareOutboundGroupSession(QString roomId) {
    const std::weak_ptr<int> alive = lifetime_;
    if (!outbound_.contains(roomId)) {
        co_await loadOutboundGroupSession(roomId);
        // The client may have closed while the store answered.
        if (alive.expired()) {
            co_return;
        }
    }
    // With use off, no key is sent for an existing session and its device map stays as it was. The
    // review made when a message is sent then still finds the new devices and shares the key with
    // them.
    co_await reviewOutboundGroupSession(roomId, false, false);
    if (alive.expired()) {
        co_return;
    }
    const auto record = outbound_.value(roomId);
    if (!record || !record->session) {
        co_await newOutboundGroupSession(roomId);
    }
}

QCoro::Task<void> OutboundGroupSessions::loadOutboundGroupSession(QString roomId) {
    const QString userId = encryption_.ownUserId();
    // These early returns, and the one for a missing database, leave lookedUp_ unchanged, so a
    // call made before login or before the database is there does not use up the room's single
    // read.
    if (lookedUp_.contains(roomId) || outbound_.contains(roomId) || userId.isEmpty()) {
        co_return;
    }
    ClientDatabase *database = encryption_.olmDatabase();
    if (!database) {
        co_return;
    }
    // Marked before the read is awaited, so a second call during the wait does not start another
    // read.
    lookedUp_.insert(roomId);
    const std::weak_ptr<int> alive = lifetime_;
    const std::optional<QJsonObject> stored =
        co_await database->outboundGroupSessionBox().get(roomId);
    // A session that appeared in memory during the read wins over the stored one, which may be
    // older.
    if (alive.expired() || !stored || outbound_.contains(roomId)) {
        co_return;
    }
    auto record = std::make_shared<OutboundGroupSessionRecord>(
        OutboundGroupSessionRecord::fromStored(*stored, userId, encryption_.pickleKey()));
    // A record that could not be restored is dropped here. As the room stays in lookedUp_, it is
    // not read again, and the next message gets a new session.
    if (record->session) {
        outbound_.insert(roomId, record);
    }
}

QCoro::Task<void> OutboundGroupSessions::storeOutboundGroupSession(
    QString roomId, std::shared_ptr<OutboundGroupSessionRecord> record) {
    ClientDatabase *database = encryption_.olmDatabase();
    // Without a user id, a database or a session this does nothing and reports no error; the
    // session then lives in memory only.
    if (encryption_.ownUserId().isEmpty() || !database || !record->session) {
        co_return;
    }
    co_await database->outboundGroupSessionBox().put(
        roomId, record->toStored(roomId, encryption_.pickleKey()));
}

QCoro::Task<void> OutboundGroupSessions::deleteStored(QString roomId) {
    if (ClientDatabase *database = encryption_.olmDatabase()) {
        co_await database->outboundGroupSessionBox().deleteKey(roomId);
    }
}

// A room that is in lookedUp_ stays there, so a load that runs before the background deletion is
// done does not bring the discarded session back.
void OutboundGroupSessions::discardOutboundGroupSession(const QString &roomId) {
    if (outbound_.remove(roomId) > 0) {
        runDetached(deleteStored(roomId));
    }
}

// Clearing lookedUp_ as well is what allows the stored sessions to be read again. Running
// creations are not stopped and still insert their record when they finish.
void OutboundGroupSessions::forgetAll() {
    outbound_.clear();
    lookedUp_.clear();
}

DeviceWithheldMap
OutboundGroupSessions::getDeviceKeyIdMap(const QList<std::shared_ptr<DeviceKeys>> &devices) const {
    DeviceWithheldMap map;
    const ShareKeysWith policy = encryption_.client().options().shareKeysWith;
    for (const auto &device : devices) {
        if (device->deviceId.isEmpty()) {
            Logger::instance().warning(
                QStringLiteral("[KeyManager] ignoring device without deviceid"));
            continue;
        }
        // True means withheld. Under crossVerified, a user with a signed device D1 and an unsigned
        // D2 gives {D1: false, D2: true}. A user without any device gets no entry at all, which
        // the review treats the same as a user who is not in the room.
        map[device->userId()].insert(device->deviceId, !isAllowedByShareKeysWith(*device, policy));
    }
    return map;
}

QCoro::Task<QList<std::shared_ptr<DeviceKeys>>>
OutboundGroupSessions::fetchUntrackedDeviceKeys(std::shared_ptr<Room> room) {
    const std::weak_ptr<int> alive = lifetime_;
    // The server's list when no session is held, so a new session reaches everyone.
    const bool refresh = !outbound_.contains(room->id());
    const QSet<Membership> filter{Membership::join, Membership::invite, Membership::knock};
    const QList<RoomMember> members = co_await room->loadMembers(filter, true, true, refresh);
    if (alive.expired()) {
        co_return QList<std::shared_ptr<DeviceKeys>>();
    }
    QStringList userIds;
    for (const RoomMember &member : members) {
        // Knocking members are loaded with the others but get no key, as they are not in the room
        // yet.
        if (member.membership() == Membership::join || member.membership() == Membership::invite) {
            const QString userId =
                member.userId().isEmpty() ? QStringLiteral("@unknown:unknown") : member.userId();
            if (!userIds.contains(userId)) {
                userIds.append(userId);
            }
        }
    }
    QStringList untracked;
    for (const QString &userId : std::as_const(userIds)) {
        // Only users without an entry are fetched. Known users keep the list already held, so a
        // message in a room whose members are all tracked causes no key request here.
        if (!encryption_.userDeviceKeys().contains(userId)) {
            untracked.append(userId);
        }
    }
    if (!untracked.isEmpty()) {
        Logger::instance().info(QStringLiteral("[E2EE] Fetching device keys of ") +
                                QString::number(untracked.size()) +
                                QStringLiteral(" untracked users in ") + room->id() +
                                QStringLiteral(" before encrypting"));
        co_await encryption_.updateUserDeviceKeys(untracked);
        if (alive.expired()) {
            co_return QList<std::shared_ptr<DeviceKeys>>();
        }
    }
    QList<std::shared_ptr<DeviceKeys>> devices;
    for (const QString &userId : std::as_const(userIds)) {
        // A user may still have no entry after the fetch; such a user adds no devices, and the
        // message is not held up.
        const auto list = encryption_.userDeviceKeys().constFind(userId);
        if (list == encryption_.userDeviceKeys().constEnd()) {
            continue;
        }
        for (const auto &device : list->deviceKeys) {
            devices.append(device);
        }
    }
    co_return devices;
}

// Looks for reasons to give up the session, cheapest first: age and message count, then a missing
// inbound copy, then the device comparison, which may need the network. Once wipe is set, the
// later checks are skipped and the session is removed from memory and store. Passing wipe as true
// goes straight to the removal.
QCoro::Task<bool> OutboundGroupSessions::reviewOutboundGroupSession(QString roomId, bool wipe,
                                                                    bool use) {
    const std::weak_ptr<int> alive = lifetime_;
    Client &client = encryption_.client();
    const std::shared_ptr<Room> room = client.getRoomById(roomId);
    std::shared_ptr<OutboundGroupSessionRecord> record = outbound_.value(roomId);
    if (!room || !record || !record->session) {
        co_return true;
    }
    const quint32 index = record->session->messageIndex();
    if (!wipe) {
        const RoomEvent *state = room->stateEvent(eventType::roomEncryption);
        const RoomEncryptionContent settings =
            RoomEncryptionContent::fromJson(state ? state->content() : QJsonObject());
        const QDateTime expires =
            record->creationTime.addMSecs(settings.effectiveRotationPeriod().count());
        // The count is tested before the next message is encrypted: with a limit of 100, indexes 0
        // to 99 are used and the review at index 100 rotates. A session whose period ends exactly
        // now is still kept.
        wipe =
            qint64(index) >= settings.effectiveRotationMessages() || expires < client.clock().now();
    }

    const QString sessionId = record->session->sessionId();
    std::shared_ptr<InboundGroupSessionRecord> inbound;
    if (!wipe) {
        // The inbound copy of this session holds allowedAtIndex, the record of who was given the
        // key from which index. The sharing below reads it without a null check, which holds
        // because a missing copy sets wipe.
        inbound = co_await encryption_.keyManager().loadInboundGroupSession(roomId, sessionId);
        if (alive.expired()) {
            co_return true;
        }
        if (!inbound) {
            Logger::instance().warning(
                QStringLiteral("No inbound megolm session found for outbound session!"));
            wipe = true;
        }
    }

    QList<std::shared_ptr<DeviceKeys>> receivers;
    DeviceWithheldMap newMap;
    if (!wipe) {
        const QList<std::shared_ptr<DeviceKeys>> devices = co_await fetchUntrackedDeviceKeys(room);
        if (alive.expired()) {
            co_return true;
        }
        newMap = getDeviceKeyIdMap(devices);
        QSet<QString> newUsers;
        for (auto user = newMap.constBegin(); user != newMap.constEnd(); ++user) {
            if (!record->devices.contains(user.key())) {
                newUsers.insert(user.key());
            }
        }
        for (auto user = record->devices.constBegin(); !wipe && user != record->devices.constEnd();
             ++user) {
            const auto now = newMap.constFind(user.key());
            // Someone left: the session must not reach what they read from now on.
            if (now == newMap.constEnd()) {
                wipe = true;
                break;
            }
            // A device that had the key and is gone or withheld now (blocked, no longer
            // verified enough) must not read on.
            for (auto device = user->constBegin(); !wipe && device != user->constEnd(); ++device) {
                // A device missing from the new map reads as withheld. With {D1: false, D2: true}
                // recorded, losing D1 forces a rotation, while losing D2 does not, since D2 never
                // had the key.
                if (!device.value() && now->value(device.key(), true)) {
                    wipe = true;
                }
            }
        }
        if (!wipe) {
            for (const auto &device : devices) {
                const auto before = record->devices.constFind(device->userId());
                // Picks the devices that lack the key. For a user not in the record, each device
                // is taken here and the policy filter below drops the withheld ones. For a known
                // user, a device counts when it is allowed now and was withheld or unrecorded
                // before: {D1: false} becoming {D1: false, D3: false} selects D3 alone.
                const bool withheldNow =
                    newMap.value(device->userId()).value(device->deviceId, true);
                if (newUsers.contains(device->userId())) {
                    receivers.append(device);
                } else if (!withheldNow && before != record->devices.constEnd() &&
                           before->value(device->deviceId, true)) {
                    receivers.append(device);
                }
            }
        }
    }

    if (!wipe) {
        // Leaves before the device map is replaced; otherwise the devices found here would count
        // as served without having been sent the key.
        if (!use) {
            co_return false;
        }
        record->devices = newMap;
        const ShareKeysWith policy = client.options().shareKeysWith;
        receivers.erase(std::remove_if(receivers.begin(), receivers.end(),
                                       [policy](const std::shared_ptr<DeviceKeys> &device) {
                                           return !isAllowedByShareKeysWith(*device, policy);
                                       }),
                        receivers.end());
        if (!receivers.isEmpty()) {
            try {
                const QJsonObject payload = rawSession(roomId, *record->session);
                QMap<QString, QMap<QString, int>> allowed = inbound->allowedAtIndex;
                for (const auto &device : std::as_const(receivers)) {
                    const std::optional<QString> curve = device->curve25519Key();
                    if (!curve) {
                        continue;
                    }
                    QMap<QString, int> &userEntry = allowed[device->userId()];
                    const auto known = userEntry.constFind(*curve);
                    // An entry is only ever lowered. At index 5, a device recorded at 7 moves to
                    // 5, while one recorded at 3 stays at 3 because it can already read from
                    // there.
                    if (known == userEntry.constEnd() || known.value() > int(index)) {
                        userEntry.insert(*curve, int(index));
                    }
                }
                // The permissions are recorded before the key goes out. If either step fails, the
                // error is logged and the session stays in use, so one failed delivery does not
                // stop the room's messages.
                co_await encryption_.keyManager().updateAllowedAtIndex(roomId, sessionId, allowed);
                if (alive.expired()) {
                    co_return false;
                }
                co_await sendToDeviceChunked(receivers, payload);
            } catch (const std::exception &e) {
                Logger::instance().error(QStringLiteral("[Vodozemac] Unable to re-send the session "
                                                        "key at later index to new devices"),
                                         e);
            }
        }
        co_return false;
    }

    // The room may have been given another session during the waits above; only the record that
    // was reviewed is taken out of memory.
    if (outbound_.value(roomId) == record) {
        outbound_.remove(roomId);
    }
    co_await deleteStored(roomId);
    co_return true;
}

QCoro::Task<std::shared_ptr<OutboundGroupSessionRecord>>
OutboundGroupSessions::newOutboundGroupSession(QString roomId) {
    // Joining keeps two messages sent at once from creating two sessions for the room. The local
    // pointer keeps the creation alive after its map entry is gone.
    if (const std::shared_ptr<Creation> running = creations_.value(roomId)) {
        co_await running->operation->wait();
        co_return running->result;
    }
    auto creation = std::make_shared<Creation>();
    creations_.insert(roomId, creation);
    const std::weak_ptr<int> alive = lifetime_;
    // The lambda takes its state as parameters, not captures: the closure is a temporary that is
    // destroyed before the coroutine ends, whereas parameters live in the coroutine's frame.
    creation->operation = SharedOperation::start([](OutboundGroupSessions *self, QString roomId,
                                                    std::shared_ptr<Creation> creation,
                                                    std::weak_ptr<int> alive) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            creation->result = co_await self->createOutboundGroupSession(roomId);
        } catch (...) {
            // Kept instead of passed on at once, so the map entry is removed after a failure too
            // and the next call can start a new creation.
            failure = std::current_exception();
        }
        // The lifetime test has to stand first, since self may no longer exist once it has
        // expired. Comparing the entry keeps a newer creation for the same room untouched.
        if (!alive.expired() && self->creations_.value(roomId) == creation) {
            self->creations_.remove(roomId);
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }(this, roomId, creation, alive));
    co_await creation->operation->wait();
    co_return creation->result;
}

QCoro::Task<std::shared_ptr<OutboundGroupSessionRecord>>
OutboundGroupSessions::createOutboundGroupSession(QString roomId) {
    const std::weak_ptr<int> alive = lifetime_;
    Client &client = encryption_.client();
    // Called with wipe set to remove the previous session, in memory and in the store, before a
    // new one is made.
    co_await reviewOutboundGroupSession(roomId, true);
    // Before a first sync the room and its members may not be known yet, so the creation waits for
    // one.
    if (!client.prevBatch()) {
        co_await client.onSync.next();
    }
    if (alive.expired()) {
        co_return std::shared_ptr<OutboundGroupSessionRecord>();
    }
    const std::shared_ptr<Room> room = client.getRoomById(roomId);
    if (!room) {
        throw Exception(
            QStringLiteral("Tried to create a megolm session in a non-existing room (") + roomId +
            QStringLiteral(")!"));
    }
    const QString userId = encryption_.ownUserId();
    if (userId.isEmpty()) {
        throw Exception(
            QStringLiteral("Tried to create a megolm session without being logged in!"));
    }

    QList<std::shared_ptr<DeviceKeys>> devices = co_await fetchUntrackedDeviceKeys(room);
    if (alive.expired()) {
        co_return std::shared_ptr<OutboundGroupSessionRecord>();
    }
    // Taken before filtering, so that withheld devices are remembered as withheld.
    const DeviceWithheldMap deviceMap = getDeviceKeyIdMap(devices);
    const ShareKeysWith policy = client.options().shareKeysWith;
    devices.erase(std::remove_if(devices.begin(), devices.end(),
                                 [policy](const std::shared_ptr<DeviceKeys> &device) {
                                     return !isAllowedByShareKeysWith(*device, policy);
                                 }),
                  devices.end());

    auto session = std::make_shared<MegolmOutboundSession>(MegolmOutboundSession::create());
    const QJsonObject payload = rawSession(roomId, *session);
    QMap<QString, QMap<QString, int>> allowedAtIndex;
    for (const auto &device : std::as_const(devices)) {
        if (!device->isValid()) {
            Logger::instance().error(QStringLiteral("Skipping invalid device"));
            continue;
        }
        // A fresh session stands at index 0, so the devices listed here are allowed the key from
        // the first message on.
        allowedAtIndex[device->userId()].insert(*device->curve25519Key(),
                                                int(session->messageIndex()));
    }
    InboundGroupSessionOptions options;
    options.allowedAtIndex = allowedAtIndex;
    options.senderUserId = userId;
    // The inbound copy is saved before the key is sent. It lets this device read its own messages,
    // and the review would discard the session if it found none.
    co_await encryption_.keyManager().setInboundGroupSession(
        roomId, session->sessionId(), encryption_.identityKey().value_or(QString()), payload,
        options);
    if (alive.expired()) {
        co_return std::shared_ptr<OutboundGroupSessionRecord>();
    }

    auto record = std::make_shared<OutboundGroupSessionRecord>();
    record->devices = deviceMap;
    record->creationTime = client.clock().now();
    record->key = userId;
    record->session = session;
    // Sending, storing and then publishing in outbound_ is a fixed order: if sending the first
    // chunk or storing throws, no message can be encrypted with this session, and the error
    // reaches the callers waiting for it.
    try {
        co_await sendToDeviceChunked(devices, payload);
        if (alive.expired()) {
            co_return std::shared_ptr<OutboundGroupSessionRecord>();
        }
        co_await storeOutboundGroupSession(roomId, record);
    } catch (const std::exception &e) {
        Logger::instance().error(
            QStringLiteral(
                "[Vodozemac] Unable to send the session key to the participating devices"),
            e);
        throw;
    }
    if (alive.expired()) {
        co_return std::shared_ptr<OutboundGroupSessionRecord>();
    }
    outbound_.insert(roomId, record);
    co_return record;
}

QCoro::Task<void>
OutboundGroupSessions::sendToDeviceChunked(QList<std::shared_ptr<DeviceKeys>> devices,
                                           QJsonObject payload) {
    if (!encryption_.olmManager().enabled()) {
        co_return;
    }
    devices.erase(std::remove_if(devices.begin(), devices.end(),
                                 [this](const std::shared_ptr<DeviceKeys> &device) {
                                     // This device is left out because it already holds the key as
                                     // an inbound session.
                                     return device->isBlocked() ||
                                            !device->hasValidSelfSignature() ||
                                            isOwnDevice(*device, encryption_);
                                 }),
                  devices.end());
    if (devices.isEmpty()) {
        co_return;
    }
    Logger::instance().verbose(QStringLiteral("Sending to device chunked... (") +
                               QString::number(devices.size()) + QStringLiteral(" devices)"));
    std::stable_sort(
        devices.begin(), devices.end(),
        [](const std::shared_ptr<DeviceKeys> &a, const std::shared_ptr<DeviceKeys> &b) {
            return a->lastActive > b->lastActive;
        });
    // With 45 devices, the 20 most recently active are awaited here and the other 25 go out in the
    // background as 20 and 5. Errors in those later chunks do not reach the caller.
    QList<std::shared_ptr<DeviceKeys>> first = devices.mid(0, chunkSize);
    Logger::instance().verbose(QStringLiteral("Sending chunk 0..."));
    co_await encryption_.sendToDeviceEncrypted(first, eventType::roomKey, payload);
    if (devices.size() > chunkSize) {
        runDetached(sendRemainingChunks(devices.mid(chunkSize), payload));
    }
}

QCoro::Task<void>
OutboundGroupSessions::sendRemainingChunks(QList<std::shared_ptr<DeviceKeys>> devices,
                                           QJsonObject payload) {
    const std::weak_ptr<int> alive = lifetime_;
    // Holding the clock by shared pointer keeps it valid during a sleep even if the client goes
    // away meanwhile.
    const std::shared_ptr<Clock> clock = encryption_.client().options().clock;
    for (qsizetype start = 0; start < devices.size(); start += chunkSize) {
        co_await clock->sleep(chunkPause);
        if (alive.expired()) {
            co_return;
        }
        QList<std::shared_ptr<DeviceKeys>> chunk = devices.mid(start, chunkSize);
        // The number is the chunk's offset in the full list: start 0 here is device 20 there,
        // following the chunk 0 already sent.
        Logger::instance().verbose(QStringLiteral("Sending chunk ") +
                                   QString::number(start + chunkSize) + QStringLiteral("..."));
        co_await encryption_.sendToDeviceEncrypted(chunk, eventType::roomKey, payload);
        if (alive.expired()) {
            co_return;
        }
    }
}

} // namespace zv
