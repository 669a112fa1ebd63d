#include "pages/chat/chat_read_state.h"

#include "api/matrix_names.h"
#include "calls/call_membership.h"
#include "calls/group_call_controller.h"
#include "client/client.h"
#include "client/hidden_events.h"
#include "pages/chat/unread_tracker.h"
#include "room/room.h"
#include "room/timeline_display.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace zv {

QString fullyReadEventId(const Room &room) {
    const auto found = room.roomAccountData().constFind(eventType::fullyRead);
    if (found == room.roomAccountData().constEnd()) {
        return {};
    }
    return found->content.value(QStringLiteral("event_id")).toString();
}

bool lastEventIsUnreadForMe(const Room &room) {
    if (!room.lastEvent() || !room.host()) {
        return false;
    }
    const Event &last = *room.lastEvent();
    const QSet<QString> &types = room.host()->roomPreviewLastEvents();
    if (!types.isEmpty() && !types.contains(last.type)) {
        return false;
    }
    const QString own = room.host()->userID().value_or(QString());
    // A chat update the timeline and the chat list leave out (a call membership, a hang-up, a
    // message the user hid for himself) is not unread, though it came after the user's receipt.
    if (!canBeUnread(last, own)) {
        return false;
    }
    if (!isShownInTimeline(last, TimelineDisplaySettings())) {
        return false;
    }
    if (Client *client = Client::of(room);
        client && HiddenEvents::of(*client).isHidden(room.id(), last.eventId)) {
        return false;
    }
    const ReceiptsOfThread &global = room.receiptState().global;
    if (global.latest && global.latest->eventId == last.eventId) {
        return false;
    }
    if (room.receiptState().mainThread && room.receiptState().mainThread->latest &&
        room.receiptState().mainThread->latest->eventId == last.eventId) {
        return false;
    }
    const qint64 receiptTime = global.latest ? global.latest->ts : 0;
    return receiptTime < last.originServerTs.toMSecsSinceEpoch();
}

QList<EventReceipt> eventReceipts(const Room &room, const QString &eventId,
                                  const QString &ownUserId) {
    QList<EventReceipt> found;
    const auto listed = [&found](const QString &userId) {
        return std::any_of(found.cbegin(), found.cend(),
                           [&userId](const EventReceipt &r) { return r.userId == userId; });
    };
    const ReceiptsOfThread &global = room.receiptState().global;
    for (auto it = global.others.cbegin(); it != global.others.cend(); ++it) {
        if (it->eventId == eventId) {
            found.append({it.key(), it->ts});
        }
    }
    const std::optional<ReceiptsOfThread> &mainThread = room.receiptState().mainThread;
    const std::optional<ReceiptData> own = global.latest ? global.latest
                                           : mainThread  ? mainThread->latest
                                                         : std::nullopt;
    if (own && own->eventId == eventId && !listed(ownUserId)) {
        found.append({ownUserId, own->ts});
    }
    if (mainThread) {
        for (auto it = mainThread->others.cbegin(); it != mainThread->others.cend(); ++it) {
            const QString userId =
                it.key().isEmpty() ? QStringLiteral("@unknown:unknown") : it.key();
            if (it->eventId == eventId && !listed(userId)) {
                found.append({userId, it->ts});
            }
        }
    }
    return found;
}

bool hasActiveCallMembership(const Room &room, const Client *client) {
    return client && hasActiveCallMembership(room, *client, client->clock().now());
}

std::optional<ActiveCallSummary> activeCallSummary(const Room &room, const Client *client) {
    if (!client) {
        return std::nullopt;
    }
    // Only memberships that have not expired count: a device that went without leaving
    // leaves no call behind.
    const QDateTime now = client->clock().now();
    if (!hasActiveCallMembership(room, *client, now)) {
        return std::nullopt;
    }
    ActiveCallSummary summary;
    summary.participants = distinctCallDeviceCount(room, now);
    summary.video = callIntentOfRoom(room, *client, now) == CallIntent::video;
    return summary;
}

} // namespace zv
