// Creating group chats and direct chats.

#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"

namespace zv {

namespace {

InitialStateEvent encryptionStateEvent() {
    return InitialStateEvent{eventType::roomEncryption,
                             QJsonObject{{QStringLiteral("algorithm"), algorithm::megolm}}};
}

} // namespace

QCoro::Task<QString> Client::createGroupChat(GroupChatOptions options) {
    const bool encrypted = options.enableEncryption.value_or(encryptionEnabled());
    CreateRoomRequest request;
    request.initialState = options.initialState;
    if (encrypted) {
        QList<InitialStateEvent> state = options.initialState.value_or(QList<InitialStateEvent>());
        const bool hasEncryption =
            std::any_of(state.cbegin(), state.cend(), [](const InitialStateEvent &event) {
                return event.type == eventType::roomEncryption;
            });
        if (!hasEncryption) {
            state.append(encryptionStateEvent());
        }
        request.initialState = state;
    }
    if (!options.federated) {
        request.creationContent = QJsonObject{{QStringLiteral("m.federate"), false}};
    }
    request.invite = options.invite;
    request.powerLevelContentOverride = options.powerLevelContentOverride;
    request.preset = CreateRoomPreset::privateChat;
    request.privateVisibility = options.privateVisibility;
    request.name = options.groupName;
    const QString roomId = co_await createRoom(std::move(request));
    if (options.waitForSync && !getRoomById(roomId)) {
        co_await waitForRoomInSync(roomId, true);
    }
    co_return roomId;
}

QCoro::Task<QString> Client::startDirectChat(QString userId, std::optional<bool> enableEncryption) {
    if (const std::optional<QString> existing = findDirectChatRoom(userId)) {
        if (const std::shared_ptr<Room> room = getRoomById(*existing)) {
            if (room->membership() == Membership::join) {
                co_return room->id();
            }
            if (room->membership() == Membership::invite) {
                co_await room->join();
                if (room->membership() != Membership::leave) {
                    if (room->membership() != Membership::join) {
                        co_await waitForRoomInSync(room->id(), true);
                    }
                    co_return room->id();
                }
            }
        }
    }
    bool encrypted = false;
    if (enableEncryption) {
        encrypted = *enableEncryption;
    } else if (encryptionEnabled()) {
        encrypted = co_await shouldEncryptDirectChat(userId);
    }
    CreateRoomRequest request;
    if (encrypted) {
        request.initialState = QList<InitialStateEvent>{encryptionStateEvent()};
    }
    request.invite = QStringList{userId};
    request.preset = CreateRoomPreset::trustedPrivateChat;
    request.isDirect = true;
    const QString roomId = co_await createRoom(std::move(request));
    const std::shared_ptr<Room> arrived = getRoomById(roomId);
    if (!arrived || arrived->membership() != Membership::join) {
        co_await waitForRoomInSync(roomId, true);
    }
    // A room object of its own, so that the mark does not depend on the room list.
    const auto room = std::make_shared<Room>(this, roomId);
    co_await room->addToDirectChat(userId);
    co_return roomId;
}

QCoro::Task<bool> Client::shouldEncryptDirectChat(QString userId) {
    if (userID() && userId == *userID()) {
        co_return encryptionEnabled();
    }
    if (encryption_) {
        const std::optional<int> known = encryption_->knownDeviceCount(userId);
        if (known && *known > 0) {
            co_return true;
        }
    }
    QMap<QString, QStringList> query;
    query.insert(userId, QStringList());
    const KeysQueryResponse answer = co_await queryKeys(std::move(query));
    if (!answer.deviceKeys) {
        co_return false;
    }
    const auto devices = answer.deviceKeys->constFind(userId);
    co_return devices != answer.deviceKeys->constEnd() && !devices->isEmpty();
}

} // namespace zv
