// The chat page's bottom bars in place of the composer: following a room that was replaced
// (its "m.room.tombstone"), and the two buttons of a direct chat whose partner left.

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "pages/chat/chat_page_controller.h"
#include "pages/chat/replacement_room.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/room_member.h"

#include <algorithm>
#include <stdexcept>

namespace zv {

namespace {

// At most this many servers are named for joining the replacement room.
constexpr qsizetype maxViaServers = 10;

QCoro::Task<void> joinInto(std::shared_ptr<Client> client, std::shared_ptr<Room> room,
                           std::shared_ptr<QString> joined) {
    *joined = co_await joinReplacementRoom(*client, *room);
}

QCoro::Task<void> leaveRoomTask(std::shared_ptr<Room> room) {
    co_await room->leave();
}

QCoro::Task<void> inviteTask(std::shared_ptr<Room> room, QString userId) {
    co_await room->inviteUser(userId);
}

} // namespace

QString replacementRoomId(const Room &room) {
    const RoomEvent *tombstone = room.stateEvent(eventType::roomTombstone);
    if (!tombstone) {
        return {};
    }
    const QJsonValue replacement = tombstone->content().value(QStringLiteral("replacement_room"));
    return replacement.isString() ? replacement.toString() : QString();
}

QStringList replacementRoomVia(const Room &room, const QList<RoomMember> &members) {
    QList<RoomMember> sorted = members;
    std::stable_sort(sorted.begin(), sorted.end(), [&room](const auto &a, const auto &b) {
        return room.powerLevelOf(a.userId()) < room.powerLevelOf(b.userId());
    });
    QStringList servers;
    for (const RoomMember &member : sorted) {
        const std::optional<QString> server = userIdServerName(member.userId());
        if (server && !servers.contains(*server)) {
            servers.append(*server);
            if (servers.size() == maxViaServers) {
                break;
            }
        }
    }
    return servers;
}

QCoro::Task<QString> joinReplacementRoom(Client &client, Room &room) {
    const QString replacement = replacementRoomId(room);
    if (replacement.isEmpty()) {
        throw std::runtime_error("The room names no replacement room");
    }
    const QSet<Membership> filter{Membership::join, Membership::leave};
    const QList<RoomMember> members = co_await room.loadMembers(filter);
    const QStringList via = replacementRoomVia(room, members);
    // The page opens the new room once sync knows it as joined.
    QCoro::Task<SyncUpdate> joinedInSync = client.waitForRoomInSync(replacement, true);
    const QString joined = co_await client.joinRoomByIdOrAlias(replacement, via);
    const std::shared_ptr<Room> known = client.getRoomById(joined);
    if (!known || known->membership() != Membership::join) {
        co_await std::move(joinedInSync);
    }
    co_return joined;
}

bool ChatPageController::tombstoneBarShown() const {
    const std::shared_ptr<Room> current = room();
    return current && current->stateEvent(eventType::roomTombstone) != nullptr;
}

bool ChatPageController::partnerLeftBarShown() const {
    const std::shared_ptr<Room> current = room();
    return current && !tombstoneBarShown() && current->membership() == Membership::join &&
           !hasLeftRoom() && current->directPartnerLeft();
}

bool ChatPageController::partnerLeftMayLeave() const {
    const std::shared_ptr<Room> current = room();
    return current && canLeaveRoom(*current);
}

void ChatPageController::openReplacementRoom() {
    runDetached(openReplacementRoomTask());
}

QCoro::Task<void> ChatPageController::openReplacementRoomTask() {
    const std::shared_ptr<Room> current = room();
    const std::shared_ptr<Client> client = environment_.client;
    if (!current || !client || closed_ || replacementRoomId(*current).isEmpty()) {
        co_return;
    }
    const QPointer<ChatPageController> self(this);
    const auto joined = std::make_shared<QString>();
    std::function<QCoro::Task<void>()> join = [client, current, joined] {
        return joinInto(client, current, joined);
    };
    bool ok = false;
    std::function<void()> done = [&ok] { ok = true; };
    co_await runMembershipActionTask(std::move(join), std::move(done), true);
    // A failed join stays on the old room and keeps it.
    if (!ok || !self || self->closed_) {
        co_return;
    }
    // The new page may replace this one at once: what the leave needs is taken first.
    DialogHost *dialogs = self->environment_.dialogs;
    const std::shared_ptr<Clock> clock = self->environment_.clock;
    emit self->roomOpenRequested(QStringLiteral("/rooms/") + *joined);
    if (canLeaveRoom(*current)) {
        std::function<QCoro::Task<void>()> leave = [current] { return leaveRoomTask(current); };
        co_await runWithDialogs(self, dialogs, clock, std::move(leave));
    }
}

void ChatPageController::leaveAndGoToList() {
    runDetached(leaveAndGoToListTask());
}

QCoro::Task<void> ChatPageController::leaveAndGoToListTask() {
    const std::shared_ptr<Room> current = room();
    if (!current || closed_ || !canLeaveRoom(*current)) {
        co_return;
    }
    const QPointer<ChatPageController> self(this);
    std::function<QCoro::Task<void>()> leave = [current] { return leaveRoomTask(current); };
    std::function<void()> done = [self] {
        if (self) {
            emit self->leftChat();
        }
    };
    co_await runMembershipActionTask(std::move(leave), std::move(done));
}

void ChatPageController::recreateDirectChat() {
    runDetached(recreateDirectChatTask());
}

QCoro::Task<void> ChatPageController::recreateDirectChatTask() {
    const std::shared_ptr<Room> current = room();
    if (!current || closed_) {
        co_return;
    }
    const std::optional<QString> partner = current->directChatPartnerId();
    if (!partner) {
        // The bar is only offered in a direct chat.
        Logger::instance().warning(QStringLiteral("Unable to reopen the chat"),
                                   QStringLiteral("The room is no direct chat"));
        co_return;
    }
    const QString userId = *partner;
    std::function<QCoro::Task<void>()> invite = [current, userId] {
        return inviteTask(current, userId);
    };
    std::function<void()> done;
    co_await runMembershipActionTask(std::move(invite), std::move(done));
}

} // namespace zv
