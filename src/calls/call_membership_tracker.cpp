#include "calls/call_membership_tracker.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"

#include <QPointer>

namespace zv {

namespace {

QString keyOf(const QString &roomId, const QString &stateKey) {
    return roomId + u'|' + stateKey;
}

constexpr std::chrono::milliseconds askTimeout{8000};

} // namespace

CallMembershipTracker &CallMembershipTracker::forClient(Client &client) {
    if (auto *tracker =
            client.findChild<CallMembershipTracker *>(QString(), Qt::FindDirectChildrenOnly)) {
        return *tracker;
    }
    // A child of the client: it lives as long as the client and never keeps it alive.
    return *new CallMembershipTracker(client);
}

CallMembershipTracker::CallMembershipTracker(Client &client)
    : QObject(&client)
    , client_(client) {
    stateSubscription_ = client_.onRoomStateEvent.listen(
        this, [this](const RoomStateUpdate &update) { onStateEvent(update.roomId, update.event); });
}

const Event *CallMembershipTracker::kept(const QString &roomId, const QString &stateKey) const {
    const auto found = newest_.constFind(keyOf(roomId, stateKey));
    return found == newest_.constEnd() ? nullptr : &*found;
}

void CallMembershipTracker::onStateEvent(const QString &roomId, const RoomEvent &entry) {
    const Event *event = entry.full();
    if (!event || event->type != eventType::callMember || !event->stateKey) {
        return;
    }
    const QString key = keyOf(roomId, *event->stateKey);
    const auto found = newest_.constFind(key);
    if (found != newest_.constEnd() && found->eventId != event->eventId &&
        event->originServerTs < found->originServerTs) {
        const std::shared_ptr<Room> room = client_.getRoomById(roomId);
        const RoomEvent *present =
            room ? room->stateEvent(eventType::callMember, *event->stateKey) : nullptr;
        if (!present || !present->full() || present->full()->eventId != event->eventId) {
            return;
        }
        Logger::instance().info(
            QStringLiteral("A call membership went back in time; the later one is kept"));
        const Event later = *found;
        const Event older = *event;
        room->storeStateEvent(RoomEvent(later));
        runDetached(askPresentMembership(room, later, older));
        return;
    }
    newest_.insert(key, *event);
}

QCoro::Task<void> CallMembershipTracker::askPresentMembership(std::shared_ptr<Room> room,
                                                              Event later, Event older) {
    const QPointer<CallMembershipTracker> guard(this);
    const QString stateKey = later.stateKey.value_or(QString());
    bool olderIsPresent = false;
    try {
        const QJsonObject answer = co_await withTimeout(
            client_.getRoomStateWithKey(room->id(), eventType::callMember, stateKey, true),
            client_.clock(), askTimeout,
            QStringLiteral("The call membership question took too long"));
        olderIsPresent = answer.value(QStringLiteral("event_id")).toString() == older.eventId;
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Unable to ask for the present call membership"),
                                 e);
    }
    if (!guard) {
        co_return;
    }
    // A newer event that arrived meanwhile wins: the answer is dropped.
    const Event *keptNow = kept(room->id(), stateKey);
    if (!keptNow || keptNow->eventId != later.eventId || !olderIsPresent) {
        co_return;
    }
    newest_.insert(keyOf(room->id(), stateKey), older);
    const RoomEvent *present = room->stateEvent(eventType::callMember, stateKey);
    if (present && present->full() && present->full()->eventId == later.eventId) {
        room->storeStateEvent(RoomEvent(older));
    }
}

} // namespace zv
