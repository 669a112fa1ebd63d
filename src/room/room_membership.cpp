// Joining, leaving and the direct-chat bookkeeping of "m.direct".

#include "api/json_reads.h"
#include "api/logger.h"
#include "api/matrix_exception.h"
#include "api/matrix_names.h"
#include "room/room.h"
#include "room/room_host.h"

#include <QJsonArray>
#include <QPointer>

namespace zv {

namespace {

QJsonObject directContent(const RoomHost &host) {
    const auto it = host.accountData().constFind(eventType::direct);
    return it == host.accountData().constEnd() ? QJsonObject() : it->content;
}

QString ownUserId(const RoomHost &host) {
    if (!host.userID()) {
        throw Exception(QStringLiteral("The account has no user id"));
    }
    return *host.userID();
}

} // namespace

QCoro::Task<void> Room::join(bool leaveOnUnknownError) {
    if (!host_) {
        throw Exception(QStringLiteral("The room has no account"));
    }
    const QPointer<RoomHost> owner(host_);
    const std::shared_ptr<Room> self = shared_from_this();
    const std::optional<QString> partner = directChatPartnerId();
    std::exception_ptr refusal;
    try {
        if (partner) {
            // Listed as a direct chat before the join completes.
            co_await addToDirectChat(*partner);
        }
        co_await owner->api().joinRoom(id_);
        co_return;
    } catch (const MatrixException &) {
        refusal = std::current_exception();
    }
    // Servers answer internal failures with "M_UNKNOWN" too: only a refusal of the request
    // itself (a 4xx other than 429) declines the invitation; a 5xx or a rate limit keeps it
    // for another try.
    bool refusedForGood = false;
    try {
        std::rethrow_exception(refusal);
    } catch (const MatrixException &e) {
        const std::optional<int> status = e.statusCode();
        refusedForGood = e.error() == MatrixError::M_UNKNOWN && status && *status >= 400 &&
                         *status < 500 && *status != 429;
    }
    if (!owner) {
        std::rethrow_exception(refusal);
    }
    if (partner) {
        co_await removeFromDirectChat();
    }
    if (leaveOnUnknownError && membership_ == Membership::invite && refusedForGood) {
        co_await leave();
    }
    std::rethrow_exception(refusal);
}

QCoro::Task<void> Room::leave() {
    if (!host_) {
        throw Exception(QStringLiteral("The room has no account"));
    }
    const QPointer<RoomHost> owner(host_);
    const std::shared_ptr<Room> self = shared_from_this();
    std::exception_ptr refusal;
    bool gone = false;
    try {
        co_await owner->api().leaveRoom(id_);
        co_return;
    } catch (const MatrixException &e) {
        refusal = std::current_exception();
        // Only a room the server no longer knows goes locally: "M_UNKNOWN" also stands for
        // the server's own failures, and removing the room then would delete its history
        // while the user is still a member.
        gone = e.error() == MatrixError::M_NOT_FOUND;
        if (gone) {
            Logger::instance().warning(
                QStringLiteral("Unable to leave room. Deleting manually from database..."), e);
        }
    }
    if (gone && owner) {
        SyncUpdate update;
        update.nextBatch = QString();
        RoomsUpdate rooms;
        rooms.leave = QMap<QString, LeftRoomUpdate>{{id_, LeftRoomUpdate{}}};
        update.rooms = rooms;
        co_await applySyntheticSyncUpdate(std::move(update));
    }
    std::rethrow_exception(refusal);
}

QCoro::Task<void> Room::addToDirectChat(QString userId) {
    if (!host_) {
        throw Exception(QStringLiteral("The room has no account"));
    }
    QJsonObject direct = directContent(*host_);
    QJsonArray roomIds = direct.value(userId).toArray();
    if (roomIds.contains(QJsonValue(id_))) {
        Logger::instance().debug(QStringLiteral("Already a direct chat."));
        co_return;
    }
    roomIds.append(id_);
    direct.insert(userId, roomIds);
    co_await host_->api().setAccountData(ownUserId(*host_), eventType::direct, direct);
}

QCoro::Task<void> Room::removeFromDirectChat() {
    if (!host_) {
        throw Exception(QStringLiteral("The room has no account"));
    }
    QJsonObject direct = directContent(*host_);
    for (const QString &userId : direct.keys()) {
        QJsonArray roomIds = direct.value(userId).toArray();
        for (qsizetype i = roomIds.size() - 1; i >= 0; --i) {
            if (roomIds.at(i) == QJsonValue(id_)) {
                roomIds.removeAt(i);
            }
        }
        if (roomIds.isEmpty()) {
            direct.remove(userId);
        } else {
            direct.insert(userId, roomIds);
        }
    }
    co_await host_->api().setAccountData(ownUserId(*host_), eventType::direct, direct);
}

QCoro::Task<void> Room::inviteUser(QString userId) {
    if (!host_) {
        throw Exception(QStringLiteral("The room has no account"));
    }
    co_await host_->api().inviteUser(id_, userId);
}

QCoro::Task<void> Room::kickUser(QString userId) {
    if (!host_) {
        throw Exception(QStringLiteral("The room has no account"));
    }
    co_await host_->api().kick(id_, userId);
}

QCoro::Task<void> Room::banUser(QString userId) {
    if (!host_) {
        throw Exception(QStringLiteral("The room has no account"));
    }
    co_await host_->api().ban(id_, userId);
}

QCoro::Task<void> Room::unbanUser(QString userId) {
    if (!host_) {
        throw Exception(QStringLiteral("The room has no account"));
    }
    co_await host_->api().unban(id_, userId);
}

QCoro::Task<QString> Room::setPower(QString userId, qint64 power) {
    if (!host_) {
        throw Exception(QStringLiteral("The room has no account"));
    }
    const std::shared_ptr<Room> self = shared_from_this();
    co_await loadRemainingStates();
    const RoomEvent *current = stateEvent(eventType::roomPowerLevels);
    QJsonObject content = current ? current->content() : QJsonObject();
    const QJsonValue users = content.value(QStringLiteral("users"));
    if (!users.isObject()) {
        if (!users.isUndefined()) {
            Logger::instance().verbose(QStringLiteral("Repairing Power Level \"users\" has the "
                                                      "wrong type \"") +
                                       jsonTypeName(users) + QStringLiteral("\""));
        }
        content.insert(QStringLiteral("users"), QJsonObject());
    }
    QJsonObject levels = content.value(QStringLiteral("users")).toObject();
    levels.insert(userId, power);
    content.insert(QStringLiteral("users"), levels);
    co_return co_await host_->api().setRoomStateWithKey(id_, eventType::roomPowerLevels, QString(),
                                                        content);
}

} // namespace zv
