/*
 * Exchanges requests for Megolm session keys with other devices. For a key this device lacks,
 * requestSession tries the online backup, then messages the devices of the room's members and
 * records the request in outgoing_; forwardedKeyAccepted closes it once a device has answered. In
 * the other direction handleRoomKeyRequest checks a request, records it in incoming_ and either
 * passes it to forwardKey or publishes it for the application. Work is suspended at network and
 * storage calls, so coroutines hold a weak reference to lifetime_ and test it before using this
 * object again.
 */
#include "encryption/room_key_requests.h"

#include "api/logger.h"
#include "api/matrix_exception.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "encryption/encryption.h"
#include "encryption/key_manager.h"
#include "encryption/outbound_group_sessions.h"
#include "room/room.h"

#include <QJsonArray>

#include <algorithm>

namespace zv {

namespace {

// A device id is unique only within its user, so both ids are compared. Comparing pointers would
// miss the same device held in two objects.
bool sameDevice(const DeviceKeys &a, const DeviceKeys &b) {
    return a.userId() == b.userId() && a.deviceId == b.deviceId;
}

} // namespace

RoomKeyRequests::RoomKeyRequests(Encryption &encryption)
    : encryption_(encryption) {}

RoomKeyRequests::~RoomKeyRequests() = default;

// Dropping lifetime_ makes the weak references of suspended coroutines expire, so that on resuming
// they return at their next check instead of filling the tables again.
void RoomKeyRequests::dispose() {
    lifetime_.reset();
    outgoing_.clear();
    incoming_.clear();
    autoRequests_.clear();
}

// outgoing_ is keyed by request id, which a forwarded key does not bring along, so the request is
// searched by room and session.
std::shared_ptr<KeyShareRequest> RoomKeyRequests::findOutgoing(const QString &roomId,
                                                               const QString &sessionId) const {
    for (const auto &request : outgoing_) {
        if (request->roomId == roomId && request->sessionId == sessionId) {
            return request;
        }
    }
    return nullptr;
}

std::optional<QList<std::shared_ptr<DeviceKeys>>>
RoomKeyRequests::outgoingRequestDevices(const QString &roomId, const QString &sessionId) const {
    const std::shared_ptr<KeyShareRequest> request = findOutgoing(roomId, sessionId);
    // No value means there is no open request; an empty list means one is open but no other device
    // was there to ask.
    if (!request || request->canceled) {
        return std::nullopt;
    }
    return request->devices;
}

QCoro::Task<void> RoomKeyRequests::maybeAutoRequest(QString roomId, QString sessionId,
                                                    QString senderKey, bool wait,
                                                    bool onlineBackupOnly) {
    // Tested before anything is recorded, so a call refused here leaves no entry and a later one
    // can still make the request.
    if (!encryption_.client().getRoomById(roomId) || encryption_.client().isOwnDeviceUnsigned()) {
        co_return;
    }
    // Built before the ids are moved into requestSession below, which would leave them
    // unspecified.
    const QString key = roomId + u'|' + sessionId;
    // The entry stays after the operation ends, whether or not it found the key. A later call
    // joins it with the first call's settings: after a backup-only request, one with
    // onlineBackupOnly false asks no devices until clearAutoRequests() is called.
    std::shared_ptr<SharedOperation> operation = autoRequests_.value(key);
    if (!operation) {
        operation = SharedOperation::start(requestSession(std::move(roomId), std::move(sessionId),
                                                          std::move(senderKey), onlineBackupOnly));
        autoRequests_.insert(key, operation);
    }
    if (wait) {
        co_await operation->wait();
    }
}

// The ids are taken by value because the coroutine can outlive the caller's strings across its
// suspensions.
QCoro::Task<void> RoomKeyRequests::requestSession(QString roomId, QString sessionId,
                                                  QString senderKey, bool onlineBackupOnly) {
    Logger::instance().info(QStringLiteral("[KeyManager] Requesting session key for ") + sessionId +
                            QStringLiteral(" for room ") + roomId);
    const std::weak_ptr<int> alive = lifetime_;
    // The online key backup first: it answers without another device being online.
    if (co_await encryption_.onlineKeyBackup().isBackupUsable()) {
        if (alive.expired()) {
            co_return;
        }
        const auto held = encryption_.keyManager().getInboundGroupSession(roomId, sessionId);
        // Noted before the backup is asked, since afterwards a session that was already here could
        // not be told from one the backup delivered.
        const bool hadIt = held && held->usable();
        try {
            co_await encryption_.onlineKeyBackup().loadSingleKey(roomId, sessionId);
        } catch (const MatrixException &e) {
            // A key missing from the backup is an ordinary outcome and logged as information,
            // other errors as errors. None of them ends the request; the code goes on to look at
            // what is held now.
            if (e.errcode() == QLatin1String("M_NOT_FOUND")) {
                Logger::instance().info(QStringLiteral(
                    "[KeyManager] Key not in online key backup, requesting it from other "
                    "devices..."));
            } else {
                Logger::instance().error(
                    QStringLiteral("[KeyManager] Failed to access online key backup"), e);
            }
        } catch (const std::exception &e) {
            Logger::instance().error(
                QStringLiteral("[KeyManager] Failed to access online key backup"), e);
        }
        if (alive.expired()) {
            co_return;
        }
        const auto now = encryption_.keyManager().getInboundGroupSession(roomId, sessionId);
        // A session that was lacking is settled by any usable copy. One that was already usable is
        // settled only if it now starts at index 0: held from 5 and still from 5 after the backup,
        // it cannot open messages 0 to 4, so the devices are asked too.
        if (now && now->usable() && (!hadIt || now->firstKnownIndex() == 0)) {
            co_return;
        }
    }
    // Without an online key backup on this device, only other devices can help.
    if (onlineBackupOnly) {
        co_return;
    }
    Client &client = encryption_.client();
    try {
        const std::shared_ptr<Room> room = client.getRoomById(roomId);
        if (!room) {
            // Caught at the end of this same block, so an unknown room is logged and nothing is
            // sent.
            throw Exception(QStringLiteral("Unknown room ") + roomId);
        }
        QList<std::shared_ptr<DeviceKeys>> devices =
            co_await encryption_.outboundGroupSessions().fetchUntrackedDeviceKeys(room);
        if (alive.expired()) {
            co_return;
        }
        // This device is among the members' devices but never answers itself.
        devices.removeIf([this](const std::shared_ptr<DeviceKeys> &device) {
            return device->userId() == encryption_.ownUserId() &&
                   device->deviceId == encryption_.ourDeviceId();
        });
        auto request = std::make_shared<KeyShareRequest>();
        request->requestId = client.generateUniqueTransactionId();
        // Kept for the answer: outgoingRequestDevices reports this list, and forwardedKeyAccepted
        // sends its cancellations to it. Our own device left in it would be sent one as well.
        request->devices = devices;
        request->roomId = roomId;
        request->sessionId = sessionId;
        QSet<QString> recipients;
        // The message is addressed to whole users, ourselves included if we are a member, whereas
        // the list above names single devices.
        for (const RoomMember &member : room->members()) {
            recipients.insert(member.userId());
        }
        const QJsonObject content{
            {QStringLiteral("action"), QStringLiteral("request")},
            {QStringLiteral("body"), QJsonObject{{QStringLiteral("algorithm"), algorithm::megolm},
                                                 {QStringLiteral("room_id"), roomId},
                                                 {QStringLiteral("session_id"), sessionId},
                                                 {QStringLiteral("sender_key"), senderKey}}},
            {QStringLiteral("request_id"), request->requestId},
            {QStringLiteral("requesting_device_id"), encryption_.ourDeviceId()}};
        co_await client.sendToDeviceOfUsers(recipients, eventType::roomKeyRequest, content);
        if (alive.expired()) {
            co_return;
        }
        // Recorded only after sending succeeded, so a failed send leaves no open request that
        // would seem to await an answer.
        outgoing_.insert(request->requestId, request);
    } catch (const std::exception &e) {
        Logger::instance().error(
            QStringLiteral("[Key Manager] Sending key verification request failed"), e);
    }
}

QCoro::Task<void> RoomKeyRequests::handleRoomKeyRequest(ToDeviceEvent event) {
    const QJsonValue requestIdValue = event.content.value(QStringLiteral("request_id"));
    if (!requestIdValue.isString()) {
        co_return;
    }
    const QString requestId = requestIdValue.toString();
    const QString action = event.content.value(QStringLiteral("action")).toString();
    if (action == QStringLiteral("request_cancellation")) {
        if (const std::shared_ptr<KeyShareRequest> request = incoming_.take(requestId)) {
            request->canceled = true;
        }
        co_return;
    }
    if (action != QStringLiteral("request")) {
        co_return;
    }
    const QString requestingDeviceId =
        event.content.value(QStringLiteral("requesting_device_id")).toString();
    Logger::instance().info(QStringLiteral("[KeyManager] Received key sharing request from ") +
                            event.sender + u':' + requestingDeviceId + QStringLiteral("..."));
    if (!event.content.contains(QStringLiteral("body"))) {
        Logger::instance().warning(QStringLiteral("[KeyManager] No body, doing nothing"));
        co_return;
    }
    const QJsonValue bodyValue = event.content.value(QStringLiteral("body"));
    if (!bodyValue.isObject()) {
        Logger::instance().warning(
            QStringLiteral("[KeyManager] Wrong type for body, doing nothing"));
        co_return;
    }
    const QJsonObject body = bodyValue.toObject();
    if (!body.value(QStringLiteral("room_id")).isString()) {
        Logger::instance().warning(
            QStringLiteral("[KeyManager] Wrong type for room_id or no room_id, doing nothing"));
        co_return;
    }
    const QString roomId = body.value(QStringLiteral("room_id")).toString();
    // The device is looked up under the event's sender, so a requester can only name a device of
    // that user. An unknown user gives an empty entry and an unknown device a null pointer, both
    // caught below.
    const std::shared_ptr<DeviceKeys> device =
        encryption_.userDeviceKeys().value(event.sender).deviceKeys.value(requestingDeviceId);
    if (!device) {
        Logger::instance().warning(QStringLiteral("[KeyManager] Device not found, doing nothing"));
        co_return;
    }
    // requestSession addresses all devices of each member, so our own request can come back to us.
    if (device->userId() == encryption_.ownUserId() &&
        device->deviceId == encryption_.ourDeviceId()) {
        Logger::instance().info(QStringLiteral("[KeyManager] Request is by ourself, ignoring"));
        co_return;
    }
    if (!encryption_.client().getRoomById(roomId)) {
        Logger::instance().info(QStringLiteral("[KeyManager] Unknown room, ignoring"));
        co_return;
    }
    if (!body.value(QStringLiteral("session_id")).isString()) {
        Logger::instance().warning(QStringLiteral(
            "[KeyManager] Wrong type for session_id or no session_id, doing nothing"));
        co_return;
    }
    const QString sessionId = body.value(QStringLiteral("session_id")).toString();
    const std::weak_ptr<int> alive = lifetime_;
    const std::shared_ptr<InboundGroupSessionRecord> session =
        co_await encryption_.keyManager().loadInboundGroupSession(roomId, sessionId);
    if (alive.expired()) {
        co_return;
    }
    // Returns before the request is marked as seen, so the same request can be handled if it
    // arrives again once the session is here.
    if (!session) {
        Logger::instance().info(QStringLiteral("[KeyManager] Unknown session, ignoring"));
        co_return;
    }

    // The test and the two inserts below run without a suspension between them. Two copies of a
    // request that both waited for the session above therefore cannot both pass.
    const QString seenKey = event.sender + u'|' + requestingDeviceId + u'|' + requestId;
    if (incoming_.contains(requestId) || seenRequests_.contains(seenKey)) {
        Logger::instance().info(
            QStringLiteral("[KeyManager] Already processed this request, ignoring"));
        co_return;
    }
    auto request = std::make_shared<KeyShareRequest>();
    request->requestId = requestId;
    request->devices = {device};
    request->roomId = roomId;
    request->sessionId = sessionId;
    // The entry stays until forwardKey has sent the key or a cancellation takes it out. The set
    // below keeps its record beyond that, so a repeat is still ignored.
    incoming_.insert(requestId, request);
    seenRequests_.insert(seenKey);
    const RoomKeyRequest roomKeyRequest{event, request};

    // Our own device gets the session without an index, that is from the earliest point we hold.
    // Being verified is not enough: it must also be unblocked and carry a valid signature of its
    // own.
    if (device->userId() == encryption_.ownUserId() && device->isVerified() &&
        !device->isBlocked() && device->hasValidSelfSignature()) {
        Logger::instance().info(QStringLiteral("[KeyManager] All checks out, forwarding key..."));
        co_await forwardKey(roomKeyRequest);
        co_return;
    }
    const std::optional<QString> curve = device->curve25519Key();
    // allowedAtIndex maps user id to curve25519 key to message index. Matching by key rather than
    // device id means a device that reuses an id with a new identity key does not inherit the old
    // one's access.
    const auto user = session->allowedAtIndex.constFind(device->userId());
    if (curve && user != session->allowedAtIndex.constEnd() && user->contains(*curve) &&
        isAllowedByShareKeysWith(*device, encryption_.client().options().shareKeysWith)) {
        // The index recorded for this device limits what it can read: with 7 recorded, the export
        // starts at 7 even if we hold the session from 3.
        const int index = user->value(*curve);
        Logger::instance().info(
            QStringLiteral("[KeyManager] Valid foreign request, forwarding key at index ") +
            QString::number(index) + QStringLiteral("..."));
        co_await forwardKey(roomKeyRequest, index);
        co_return;
    }
    Logger::instance().info(
        QStringLiteral("[KeyManager] Asking client, if the key should be forwarded"));
    onRoomKeyRequest.add(roomKeyRequest);
}

QCoro::Task<void> RoomKeyRequests::forwardKey(RoomKeyRequest roomKeyRequest,
                                              std::optional<int> index) {
    const std::shared_ptr<KeyShareRequest> request = roomKeyRequest.request;
    // The application may answer a published request much later. Both sides share this object, so
    // a cancellation that arrived in between is visible here and no key is sent.
    if (request->canceled) {
        incoming_.remove(request->requestId);
        co_return;
    }
    const std::weak_ptr<int> alive = lifetime_;
    // Loaded again rather than passed in, because forwardKey can also be called by the
    // application, with nothing but the request.
    const std::shared_ptr<InboundGroupSessionRecord> session =
        co_await encryption_.keyManager().loadInboundGroupSession(request->roomId,
                                                                  request->sessionId);
    if (alive.expired()) {
        co_return;
    }
    if (!session || !session->usable()) {
        Logger::instance().verbose(QStringLiteral("[KeyManager] Not forwarding key we don't have"));
        co_return;
    }
    // A copy of the stored content, so the fields inserted below replace those in the message and
    // leave the session record unchanged.
    QJsonObject message = session->content;
    const QStringList chain = session->forwardingChain();
    message.insert(QStringLiteral("forwarding_curve25519_key_chain"),
                   QJsonArray::fromStringList(chain));
    if (!session->senderKey.isEmpty()) {
        message.insert(QStringLiteral("sender_key"), session->senderKey);
    }
    std::optional<QString> claimed = session->senderClaimedEd25519Key();
    if (!claimed && chain.isEmpty()) {
        // Our own fingerprint stands in only when the forwarding chain is empty. For a forwarded
        // session without a recorded key the field is sent as null.
        claimed = encryption_.fingerprintKey();
    }
    message.insert(QStringLiteral("sender_claimed_ed25519_key"),
                   claimed ? QJsonValue(*claimed) : QJsonValue(QJsonValue::Null));
    // Never a point before the one the device was given: older messages stay closed to it.
    const std::uint32_t first = session->firstKnownIndex();
    // A negative index is raised to 0 before the cast, as -1 would become 4294967295. The larger
    // of the two then wins, since a Megolm ratchet only runs forward: index 7 with a first known
    // index of 10 exports at 10, index 7 with 3 at 7.
    const std::uint32_t start =
        index ? std::max(first, static_cast<std::uint32_t>(std::max(*index, 0))) : first;
    message.insert(QStringLiteral("session_key"), session->session->exportAt(start));
    // An incoming request holds exactly one device, the one that asked, so the key goes to no
    // other.
    QList<std::shared_ptr<DeviceKeys>> devices{request->devices.first()};
    co_await encryption_.sendToDeviceEncrypted(devices, eventType::forwardedRoomKey, message);
    if (alive.expired()) {
        co_return;
    }
    incoming_.remove(request->requestId);
}

QCoro::Task<void> RoomKeyRequests::forwardedKeyAccepted(QString roomId, QString sessionId,
                                                        std::shared_ptr<DeviceKeys> answeredBy) {
    const std::shared_ptr<KeyShareRequest> request = findOutgoing(roomId, sessionId);
    if (!request) {
        co_return;
    }
    // The answering device needs no cancellation. With a null answeredBy no device is removed, and
    // each one on the list is sent the cancellation.
    request->devices.erase(std::remove_if(request->devices.begin(), request->devices.end(),
                                          [&answeredBy](const std::shared_ptr<DeviceKeys> &device) {
                                              return answeredBy && sameDevice(*device, *answeredBy);
                                          }),
                           request->devices.end());
    // Closed before the send below suspends, so another forwarded key arriving meanwhile does not
    // find this request again. The local pointer keeps it alive for the rest of the method.
    outgoing_.remove(request->requestId);
    if (request->devices.isEmpty()) {
        co_return;
    }
    const QJsonObject cancellation{
        {QStringLiteral("action"), QStringLiteral("request_cancellation")},
        {QStringLiteral("request_id"), request->requestId},
        {QStringLiteral("requesting_device_id"), encryption_.ourDeviceId()}};
    // Ordered by user id, then device id, so that only devices that were asked receive the
    // cancellation, not each device of a user.
    QMap<QString, QMap<QString, QJsonObject>> messages;
    for (const auto &device : std::as_const(request->devices)) {
        messages[device->userId()].insert(device->deviceId, cancellation);
    }
    Client &client = encryption_.client();
    try {
        co_await client.sendToDevice(eventType::roomKeyRequest,
                                     client.generateUniqueTransactionId(), messages);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("[KeyManager] Unable to cancel the key request"),
                                   e);
    }
}

} // namespace zv
