#include "app/room_key_forwarding.h"

#include "api/logger.h"
#include "client/client.h"
#include "encryption/encryption.h"

namespace zv {

bool isOtherSignedInDeviceOfThisApp(const RoomKeyRequest &request, const QString &ownUserId,
                                    const ClientList &clients) {
    if (!request.request || request.request->devices.isEmpty()) {
        return false;
    }
    const std::shared_ptr<DeviceKeys> &device = request.requestingDevice();
    if (!device || device->userId() != ownUserId || request.event.sender != ownUserId ||
        device->isVerified() || device->verified.value_or(false) || device->isBlocked()) {
        return false;
    }
    const std::optional<QString> identityKey = device->curve25519Key();
    if (!identityKey) {
        return false;
    }
    for (const std::shared_ptr<Client> &client : clients) {
        const auto *encryption =
            client ? dynamic_cast<Encryption *>(client->encryption()) : nullptr;
        if (encryption && client->userID() == ownUserId && client->deviceID() == device->deviceId &&
            encryption->identityKey() == identityKey) {
            return true;
        }
    }
    return false;
}

QCoro::Task<void> answerRoomKeyRequest(Encryption &encryption, RoomKeyRequest request,
                                       ClientList clients) {
    if (!isOtherSignedInDeviceOfThisApp(request, encryption.ownUserId(), clients)) {
        co_return;
    }
    Logger::instance().info(
        QStringLiteral("[KeyManager] Forwarding the key to another account of this app"));
    co_await encryption.roomKeyRequests().forwardKey(std::move(request));
}

} // namespace zv
