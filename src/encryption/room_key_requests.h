#pragma once

#include "api/cached_stream_controller.h"
#include "api/matrix_names.h"
#include "encryption/device_keys.h"
#include "encryption/to_device_event.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Encryption;

// A room-key request: ours (to the room's member devices at the time) or another device's
// (its single requesting device).
struct KeyShareRequest {
    QString requestId;
    QList<std::shared_ptr<DeviceKeys>> devices;
    QString roomId;
    QString sessionId;
    bool canceled = false;
};

// An incoming request this device did not answer by itself; the application decides.
struct RoomKeyRequest {
    ToDeviceEvent event;
    std::shared_ptr<KeyShareRequest> request;

    const std::shared_ptr<DeviceKeys> &requestingDevice() const { return request->devices.first(); }
};

// Asking other devices for room keys this device lacks, and answering their requests for
// keys it holds.
class RoomKeyRequests {
public:
    explicit RoomKeyRequests(Encryption &encryption);
    ~RoomKeyRequests();

    // Asks once per room and session for the life of this object; by default only the key
    // backup is asked, and the caller does not wait.
    QCoro::Task<void> maybeAutoRequest(QString roomId, QString sessionId, QString senderKey,
                                       bool wait = false, bool onlineBackupOnly = true);
    // Asks the devices of the room's members (the key backup first, when there is one).
    // A failure is logged and leaves no open request.
    QCoro::Task<void> requestSession(QString roomId, QString sessionId, QString senderKey,
                                     bool onlineBackupOnly = false);

    // An m.room_key_request (request or cancellation) from another device. Own verified
    // devices get the key, other devices get it from the index they were first given it
    // at; anything else is published on onRoomKeyRequest.
    QCoro::Task<void> handleRoomKeyRequest(ToDeviceEvent event);
    // Sends the session to the requesting device, exported at the index (at its first known
    // index when none).
    QCoro::Task<void> forwardKey(RoomKeyRequest request, std::optional<int> index = std::nullopt);

    // The devices our open request for the session went to; none without one.
    std::optional<QList<std::shared_ptr<DeviceKeys>>>
    outgoingRequestDevices(const QString &roomId, const QString &sessionId) const;
    // A forwarded key from the device answered our request: the request is closed and
    // cancelled at every other device it went to.
    QCoro::Task<void> forwardedKeyAccepted(QString roomId, QString sessionId,
                                           std::shared_ptr<DeviceKeys> answeredBy);

    const QHash<QString, std::shared_ptr<KeyShareRequest>> &outgoingRequests() const {
        return outgoing_;
    }
    const QHash<QString, std::shared_ptr<KeyShareRequest>> &incomingRequests() const {
        return incoming_;
    }

    // Forgets which sessions were asked for automatically, so each may be asked for again.
    void clearAutoRequests() { autoRequests_.clear(); }

    CachedStreamController<RoomKeyRequest> onRoomKeyRequest;

    void dispose();

private:
    std::shared_ptr<KeyShareRequest> findOutgoing(const QString &roomId,
                                                  const QString &sessionId) const;

    Encryption &encryption_;
    QHash<QString, std::shared_ptr<KeyShareRequest>> outgoing_;
    QHash<QString, std::shared_ptr<KeyShareRequest>> incoming_;
    // Sender "|" device "|" request id of every request taken in, so that a repeat is
    // ignored also after it was answered.
    QSet<QString> seenRequests_;
    // Room id "|" session id -> the automatic request made for it.
    QHash<QString, std::shared_ptr<SharedOperation>> autoRequests_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace zv
