/*
 * Keeps device names, device counts and the rooms' last events in step with what the client knows
 * about devices and keys. Naming and counting go through the device requests and log failures
 * instead of passing them on. The other two rely on the encryption manager: one decrypts last
 * events again, the other looks up known device counts without waiting for any request.
 */
#include "api/exception.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"
#include "room/room_kinds.h"

#include <QPointer>

namespace zv {

QCoro::Task<void> Client::nameDeviceAfterLogin(QString defaultName, QString newName) {
    // A device name other than the default is left alone.
    if (deviceName_ != defaultName) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        if (!deviceId_) {
            throw Exception(QStringLiteral("The client has no device id"));
        }
        co_await updateDevice(*deviceId_, newName);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Logger::instance().warning(QStringLiteral("Unable to name device"), failure);
    }
}

QCoro::Task<std::optional<int>> Client::fetchOwnDeviceCount() {
    if (!isLogged()) {
        co_return std::nullopt;
    }
    try {
        const std::optional<QList<Device>> devices = co_await getDevices();
        co_return devices ? std::optional(int(devices->size())) : std::nullopt;
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to count the devices"), e);
    }
    // None covers a client not logged in, a missing list and a failed request; 0 means an empty
    // list.
    co_return std::nullopt;
}

QCoro::Task<void> Client::retryDecryptLastEvents() {
    QPointer<Client> self(this);
    // The copy keeps the iteration valid and its rooms alive if the list changes during a wait.
    const QList<std::shared_ptr<Room>> snapshot = rooms;
    for (const std::shared_ptr<Room> &room : snapshot) {
        // Checked anew for each room, since the client or its manager may be gone after the
        // previous wait.
        if (!self || !encryption_) {
            co_return;
        }
        if (!room->lastEvent() || room->lastEvent()->type != eventType::roomEncrypted) {
            continue;
        }
        const QString eventId = room->lastEvent()->eventId;
        Event decrypted = co_await encryption_->decryptRoomEvent(*room->lastEvent());
        // A newer event may have taken its place meanwhile.
        if (!self || decrypted.type == eventType::roomEncrypted || !room->lastEvent() ||
            room->lastEvent()->eventId != eventId) {
            continue;
        }
        room->setLastEvent(std::move(decrypted));
        room->onUpdate.add(room->id());
    }
}

bool Client::othersHaveDevices(const Room &room) const {
    if (!room.encryptionAlgorithm() || roomLinkedSystem(room)) {
        return true;
    }
    const QString own = userID().value_or(QString());
    for (const RoomMember &member : room.members()) {
        if (member.userId() == own) {
            continue;
        }
        // An unknown count is treated like 0, so one such member makes the answer false.
        const std::optional<int> known =
            encryption_ ? encryption_->knownDeviceCount(member.userId()) : std::nullopt;
        if (!known || *known < 1) {
            return false;
        }
    }
    return true;
}

} // namespace zv
