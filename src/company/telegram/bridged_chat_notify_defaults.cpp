#include "company/telegram/bridged_chat_notify_defaults.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "api/sync_update.h"
#include "client/client.h"
#include "room/push_rule_state.h"
#include "room/room.h"
#include "room/room_kinds.h"

#include <QJsonArray>

namespace zv {

namespace {

QStringList seenIn(const Client &client) {
    QStringList rooms;
    const auto found = client.accountData().constFind(telegramNotifySeenType);
    if (found == client.accountData().constEnd()) {
        return rooms;
    }
    for (const QJsonValue &room : found->content.value(QStringLiteral("rooms")).toArray()) {
        if (room.isString()) {
            rooms.append(room.toString());
        }
    }
    return rooms;
}

} // namespace

BridgedChatNotifyDefaults::BridgedChatNotifyDefaults(Client &client, std::shared_ptr<Clock> clock)
    : QObject(&client)
    , client_(client)
    , clock_(std::move(clock)) {}

BridgedChatNotifyDefaults &BridgedChatNotifyDefaults::of(Client &client) {
    if (auto *existing =
            client.findChild<BridgedChatNotifyDefaults *>(QString(), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    // A child of the client: it never keeps the client alive and goes with it.
    return *new BridgedChatNotifyDefaults(client, client.sharedClock());
}

BridgedChatNotifyDefaults &BridgedChatNotifyDefaults::create(Client &client,
                                                             std::shared_ptr<Clock> clock) {
    // A pass of the one replaced checks its object after every wait and stops.
    delete client.findChild<BridgedChatNotifyDefaults *>(QString(), Qt::FindDirectChildrenOnly);
    return *new BridgedChatNotifyDefaults(client, std::move(clock));
}

bool BridgedChatNotifyDefaults::isTelegramRoom(Room &room) {
    if (room.membership() != Membership::join || isSpace(room)) {
        return false;
    }
    const LinkedSystem *system = roomLinkedSystem(room);
    return system &&
           !(system == &telegramLinkedSystem() && bridgeRoomKindOf(room) == BridgeRoomKind::space);
}

QStringList BridgedChatNotifyDefaults::telegramRooms() const {
    QStringList rooms;
    for (const std::shared_ptr<Room> &room : client_.rooms) {
        if (room && isTelegramRoom(*room)) {
            rooms.append(room->id());
        }
    }
    return rooms;
}

QSet<QString> BridgedChatNotifyDefaults::joinedRoomIds() const {
    QSet<QString> ids;
    for (const std::shared_ptr<Room> &room : client_.rooms) {
        if (room && room->membership() == Membership::join) {
            ids.insert(room->id());
        }
    }
    return ids;
}

QStringList BridgedChatNotifyDefaults::seenRooms() const {
    return seenIn(client_);
}

bool BridgedChatNotifyDefaults::concerns(const SyncUpdate &update) {
    return changesRooms(update) || carriesAccountData(update, eventType::direct) ||
           carriesAccountData(update, telegramNotifySeenType);
}

void BridgedChatNotifyDefaults::check(const SyncUpdate *update) {
    if (!client_.prevBatch()) {
        return;
    }
    if (runs_.running()) {
        settled_ = false;
        runDetached(run());
        return;
    }
    const QStringList seen = seenRooms();
    const QSet<QString> seenSet(seen.begin(), seen.end());
    bool left = false;
    // An answer of rooms alone changes only its rooms: one message must not cost a look at
    // every room of a large account.
    if (settled_ && update && !carriesAccountData(*update, eventType::direct) &&
        !carriesAccountData(*update, telegramNotifySeenType)) {
        for (const QString &roomId : changedRoomIds(*update)) {
            const std::shared_ptr<Room> room = client_.getRoomById(roomId);
            const bool joined = room && room->membership() == Membership::join;
            left = left || (room && isTelegramRoom(*room) && !seenSet.contains(roomId) &&
                            !failed_.contains(roomId));
            left = left || (seenSet.contains(roomId) && !joined);
        }
    } else {
        const QSet<QString> joined = joinedRoomIds();
        for (const QString &room : telegramRooms()) {
            left = left || (!seenSet.contains(room) && !failed_.contains(room));
        }
        for (const QString &room : seen) {
            left = left || !joined.contains(room);
        }
    }
    settled_ = !left;
    if (left) {
        runDetached(run());
    }
}

QCoro::Task<void> BridgedChatNotifyDefaults::run() {
    if (!client_.prevBatch()) {
        co_return;
    }
    const QPointer<BridgedChatNotifyDefaults> self(this);
    std::function<QCoro::Task<void>()> pass = [self] { return apply(self); };
    std::function<bool()> keepGoing = [self] { return bool(self); };
    RepeatingRun &runs = runs_;
    co_await runs.request(std::move(pass), std::move(keepGoing));
}

QCoro::Task<void> BridgedChatNotifyDefaults::apply(QPointer<BridgedChatNotifyDefaults> self) {
    const QSet<QString> joined = self->joinedRoomIds();
    const QStringList seen = self->seenRooms();
    QStringList handled;
    for (const QString &room : seen) {
        if (joined.contains(room)) {
            handled.append(room);
        }
    }
    const QDateTime now = self->clock_->now();
    for (const QString &roomId : self->telegramRooms()) {
        if (!self) {
            co_return;
        }
        if (handled.contains(roomId) || self->failed_.contains(roomId)) {
            continue;
        }
        const QDateTime firstSeen = self->firstSeen_.value(roomId, now);
        self->firstSeen_.insert(roomId, firstSeen);
        if (firstSeen.msecsTo(now) < std::chrono::milliseconds(settleTime).count()) {
            continue;
        }
        if (!self->done_.contains(roomId) && !self->seenRooms().contains(roomId)) {
            const std::shared_ptr<Room> room = self->client_.getRoomById(roomId);
            try {
                if (room && room->pushRuleState() != PushRuleState::notify) {
                    co_await room->setPushRuleState(PushRuleState::notify);
                }
                if (self) {
                    self->done_.insert(roomId);
                }
            } catch (const std::exception &e) {
                if (self) {
                    self->failed_.insert(roomId);
                }
                Logger::instance().warning(
                    QStringLiteral("Unable to enable bridge chat notifications"), e);
                continue;
            }
        }
        handled.append(roomId);
    }
    if (!self) {
        co_return;
    }
    const QSet<QString> joinedNow = self->joinedRoomIds();
    for (const QString &room : self->seenRooms()) {
        if (!handled.contains(room)) {
            handled.append(room);
        }
    }
    handled.removeIf([&](const QString &room) { return !joinedNow.contains(room); });
    const QStringList before = self->seenRooms();
    if (QSet<QString>(handled.begin(), handled.end()) ==
        QSet<QString>(before.begin(), before.end())) {
        co_return;
    }
    const QJsonObject content{{QStringLiteral("rooms"), QJsonArray::fromStringList(handled)}};
    Client &client = self->client_;
    const QString userId = client.userID().value_or(QString());
    try {
        co_await client.setAccountData(userId, telegramNotifySeenType, content);
        if (self) {
            self->client_.applyAccountData(BasicEvent(telegramNotifySeenType, content));
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to save bridge notification defaults"),
                                   e);
    }
}

} // namespace zv
