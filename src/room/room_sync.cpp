// Applying a room's part of a sync answer to the room.

#include "api/matrix_names.h"
#include "room/own_copy.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_store.h"

namespace zv {

void Room::applyJoinedUpdate(const JoinedRoomUpdate &update) {
    const auto counts = update.unreadNotifications.value_or(UnreadNotificationCounts{});
    const std::optional<QString> prevBatch =
        update.timeline ? update.timeline->prevBatch : std::nullopt;
    if (membership_ == Membership::join &&
        notificationCount_ == counts.notificationCount.value_or(0) &&
        highlightCount_ == counts.highlightCount.value_or(0) && !update.summary && !prevBatch) {
        return;
    }
    if (membership_ == Membership::invite ||
        (update.timeline && update.timeline->limited.value_or(false))) {
        prevBatch_ = prevBatch;
    }
    membership_ = Membership::join;
    if (update.unreadNotifications) {
        notificationCount_ = counts.notificationCount.value_or(0);
        highlightCount_ = counts.highlightCount.value_or(0);
    }
    if (update.summary) {
        QJsonObject merged = summary_.toJson();
        const QJsonObject top = update.summary->toJson();
        for (auto it = top.constBegin(); it != top.constEnd(); ++it) {
            merged.insert(it.key(), it.value());
        }
        summary_ = RoomSummary::fromJson(merged);
    }
    onUpdate.add(id_);
}

void Room::applyInvite() {
    membership_ = Membership::invite;
}

void Room::applyRoomAccountData(const BasicEvent &event) {
    roomAccountData_.insert(event.type, ownCopy(event));
}

QCoro::Task<void> Room::applyToLastEvent(const Event &ev) {
    const auto redactedId = [&]() -> std::optional<QString> {
        if (ev.redacts) {
            return ev.redacts;
        }
        const QJsonValue value = ev.content.value(QStringLiteral("redacts"));
        return value.isString() ? std::optional(value.toString()) : std::nullopt;
    };
    const bool isRedaction = ev.type == eventType::roomRedaction;
    if (isRedaction && lastEvent_ && redactedId() == lastEvent_->eventId) {
        lastEvent_->applyRedaction(ev);
    } else if (isRedaction && lastEvent_ && lastEvent_->relationType() == relType::replace &&
               redactedId() == lastEvent_->relatesToEventId()) {
        std::optional<Event> target =
            co_await host_->roomStore().getEventById(*lastEvent_->relatesToEventId(), this);
        if (!target) {
            target = lastEvent_;
        }
        target->applyRedaction(ev);
        lastEvent_ = target;
    } else if (ev.relationType() == relType::replace) {
        if (lastEvent_ && (ev.relatesToEventId() == lastEvent_->eventId ||
                           (lastEvent_->relationType() == relType::replace &&
                            lastEvent_->relatesToEventId() == ev.relatesToEventId()))) {
            lastEvent_ = ev;
        }
    } else if (host_->roomPreviewLastEvents().contains(ev.type) &&
               !(lastEvent_ && Event::leavesRejectedCall(ev, *lastEvent_))) {
        lastEvent_ = ev;
    }
}

void Room::setLastEvent(std::optional<Event> event) {
    lastEvent_ = std::move(event);
}

void Room::restoreReceipts(RoomReceipts receipts) {
    receiptState_ = std::move(receipts);
}

} // namespace zv
