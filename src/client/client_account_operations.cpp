// Ignoring users, clearing the cache and signing out everywhere.

#include "api/logger.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"

#include <QPointer>

namespace zv {

namespace {

const QString ignoredUserListType = QStringLiteral("m.ignored_user_list");

QJsonObject ignoredUserListContent(const QStringList &userIds) {
    QJsonObject users;
    for (const QString &userId : userIds) {
        users.insert(userId, QJsonObject());
    }
    return QJsonObject{{QStringLiteral("ignored_users"), users}};
}

void requireValidMxid(const QString &userId) {
    if (!isValidMatrixId(userId)) {
        throw Exception(userId + QStringLiteral(" is not a valid mxid!"));
    }
}

} // namespace

QCoro::Task<void> Client::ignoreUser(QString userId) {
    requireValidMxid(userId);
    if (!userId_) {
        throw Exception(QStringLiteral("The account has no user id"));
    }
    const QString ownUserId = *userId_;
    const QList<std::shared_ptr<Room>> current = rooms;
    for (const std::shared_ptr<Room> &room : current) {
        const RoomEvent *ownMember = room->stateEvent(eventType::roomMember, ownUserId);
        const bool invitedByUser =
            room->membership() == Membership::invite && ownMember && ownMember->sender() == userId;
        if (!invitedByUser && room->directChatPartnerId() != userId) {
            continue;
        }
        try {
            co_await room->leave();
        } catch (const std::exception &e) {
            Logger::instance().warning(
                QStringLiteral("Unable to leave room with blocked user ") + userId, e);
        }
    }
    QStringList ignored = ignoredUsers();
    if (!ignored.contains(userId)) {
        ignored.append(userId);
    }
    co_await setAccountData(ownUserId, ignoredUserListType, ignoredUserListContent(ignored));
    co_await clearCache();
}

QCoro::Task<void> Client::unignoreUser(QString userId) {
    requireValidMxid(userId);
    QStringList ignored = ignoredUsers();
    if (!ignored.contains(userId)) {
        throw Exception(userId + QStringLiteral(" is not in the ignore list!"));
    }
    if (!userId_) {
        throw Exception(QStringLiteral("The account has no user id"));
    }
    ignored.removeAll(userId);
    co_await setAccountData(*userId_, ignoredUserListType, ignoredUserListContent(ignored));
    co_await clearCache();
}

void Client::applyAccountData(BasicEvent event) {
    accountData_.insert(event.type, event);
    onAccountData.add(event);
}

QCoro::Task<void> Client::clearCache() {
    co_await abortSync();
    prevBatch_.reset();
    trackedUsersCache.reset();
    rooms.clear();
    roomLookupHint_ = 0;
    co_await database_->clearCache();
    if (encryption_) {
        encryption_->forgetOutboundGroupSessions();
    }
    undecryptedEvents.clear();
    onCacheClear.add(true);
    // The round cut short above failed nothing, so the sync from scratch does not wait out
    // the pause after a failed round; a pause a failed token refresh asked for still holds.
    const QDateTime now = clock().now();
    throttleUntil_ = refreshNotBefore_ && *refreshNotBefore_ > now ? *refreshNotBefore_ : now;
    // The next request carries no since-token: the server sends the whole state again.
    setBackgroundSync(true);
}

QCoro::Task<void> Client::logoutAll() {
    if (encryption_) {
        co_await encryption_->uploadPendingRoomKeys();
    }
    // The request goes out with the token before the local clear drops it; otherwise the
    // other devices could stay signed in.
    std::exception_ptr failure;
    try {
        co_await MatrixApi::logoutAll();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await clearSession(SessionClearReason::logout);
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        Logger::instance().error(QStringLiteral("Logout all failed"), failure);
        std::rethrow_exception(failure);
    }
}

} // namespace zv
