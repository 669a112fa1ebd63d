/*
 * Decides what the menu of a message offers, who has read the message and where the popup goes.
 * The action groups follow from the event's type and status, the caller's flags and the event as
 * displayed. The readers are worked out from two sources, receipts and newer events by the same
 * people, and then turned into member entries. Nothing here keeps state: the results depend on the
 * arguments and on what the timeline and its room hold at the time of the call.
 */
#include "pages/chat/message_action_sheet.h"

#include "api/matrix_names.h"
#include "message_view/message_delivery.h"
#include "pages/chat/chat_message_actions.h"
#include "room/event.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/timeline.h"

#include <QHash>

#include <algorithm>

namespace zv {

namespace {

bool isOneOf(const QString &value, std::initializer_list<QString> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

// State events and redacted events are out whatever their type. A key verification request is
// excluded by its message type, since its event type alone could let it pass.
bool isInteractiveMessage(const Event &event) {
    if (event.stateKey || event.isRedacted()) {
        return false;
    }
    return isOneOf(event.type, {eventType::roomMessage, eventType::sticker, eventType::callInvite,
                                eventType::rtcNotification, eventType::pollStart}) &&
           event.messageType() != msgType::keyVerificationRequest;
}

// Only a sent message of somebody else qualifies. A message with the type for failed decryption is
// refused too, although the menu still treats it as interactive.
bool isReportable(const Event &event, const QString &ownUserId) {
    if (!isSent(event.status) || event.isRedacted() || event.sender == ownUserId) {
        return false;
    }
    return isOneOf(event.type,
                   {eventType::roomMessage, eventType::sticker, eventType::pollStart}) &&
           !isOneOf(event.messageType(), {msgType::badEncrypted, msgType::keyVerificationRequest});
}

// Status, sender and redaction are judged on event, while what can be copied, edited, forwarded or
// saved depends on displayEvent.
QList<QList<MessageAction::Value>> messageActionsFor(const Event &event, const Event &displayEvent,
                                                     const TimelineItemFlags &flags,
                                                     bool hasReaders, const QString &ownUserId) {
    using namespace MessageAction;
    const bool interactive = isInteractiveMessage(event);
    const bool sent = isSent(event.status);
    const QString shownType = displayEvent.messageType();
    // The index fixes the place of a group in the menu, whichever actions turn out to be
    // available.
    QList<QList<Value>> groups(5);
    if (interactive) {
        if (sent && flags.canSend) {
            groups[0].append(reply);
        }
        if (isOneOf(shownType, {msgType::text, msgType::notice, msgType::emote}) &&
            !rawBody(displayEvent).isEmpty()) {
            groups[0].append(copy);
        }
        if (flags.canEdit && isTextOrMediaMessage(displayEvent)) {
            groups[1].append(edit);
        }
        if (flags.canPin) {
            groups[1].append(pin);
        }
        if (isForwardable(displayEvent)) {
            groups[1].append(forward);
        }
        if (isOneOf(shownType, {msgType::file, msgType::image, msgType::video, msgType::audio,
                                eventType::sticker})) {
            groups[1].append(save);
        }
    }
    // Stands outside the interactive block, so even a state event gets this action and the result
    // is never empty.
    groups[1].append(select);
    if (interactive && hasReaders) {
        groups[2].append(seenBy);
    }
    if (event.status == EventStatus::error) {
        groups[3].append(retry);
    }
    if (isReportable(event, ownUserId)) {
        groups[4].append(report);
    }
    // A message that failed or is still being sent can be deleted even when the notRedacted flag
    // is off.
    if (flags.notRedacted || event.status == EventStatus::error ||
        event.status == EventStatus::sending) {
        groups[4].append(delete_);
    }
    // Runs last, because removing a group earlier would shift the indexes used above.
    groups.removeIf([](const QList<Value> &group) { return group.isEmpty(); });
    return groups;
}

// The heart carries U+FE0F, which asks for its emoji form. Without it the key would be a different
// string and would not equal a reaction that has it.
QStringList quickReactionKeys() {
    return {QStringLiteral("👍"), QStringLiteral("❤\uFE0F"), QStringLiteral("😂"),
            QStringLiteral("😮"), QStringLiteral("😢"),       QStringLiteral("🙏"),
            QStringLiteral("🔥")};
}

QStringList ownReactionKeys(const Event &event, const Timeline &timeline,
                            const QString &ownUserId) {
    QStringList keys;
    for (const Event &reaction : event.relatedEvents(timeline, relType::annotation)) {
        if (reaction.sender != ownUserId) {
            continue;
        }
        const QString key = reaction.content.value(QStringLiteral("m.relates_to"))
                                .toObject()
                                .value(QStringLiteral("key"))
                                .toString();
        // Repeated reactions with the same key are listed once, at the place of the first.
        if (!key.isEmpty() && !keys.contains(key)) {
            keys.append(key);
        }
    }
    return keys;
}

// Yields the earliest known reading time per user, in the order in which users are first met. The
// list is empty without a room, in a direct chat, or when the event is not in the loaded chunk.
QList<std::pair<QString, QDateTime>> readTimesByUser(const Event &event, const Timeline &timeline) {
    QList<std::pair<QString, QDateTime>> times;
    Room *room = timeline.room;
    if (!room || room->directChatPartnerId()) {
        return times;
    }
    const QList<Event> &events = timeline.chunk.events;
    qsizetype position = -1;
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (events[i].eventId == event.eventId) {
            position = i;
            break;
        }
    }
    if (position < 0) {
        return times;
    }
    // Maps a user to an index in times, so that a second sign of reading updates the entry and
    // leaves the order alone.
    QHash<QString, qsizetype> placeOf;
    const auto record = [&](const QString &userId, const QDateTime &time) {
        if (userId == event.sender || linkedSystemOfBot(userId)) {
            return;
        }
        const auto found = placeOf.constFind(userId);
        if (found == placeOf.constEnd()) {
            placeOf.insert(userId, times.size());
            times.append({userId, time});
        } else if (time < times[*found].second) {
            // The earlier time wins: a receipt from 10:05 and an own message from 10:02 give
            // 10:02.
            times[*found].second = time;
        }
    };
    // The chunk runs from newest to oldest, so the indexes 0 to position are the event itself and
    // what came after it. A receipt on an older event, or on one not in the chunk, does not show
    // that this one was read.
    QHash<QString, bool> shownOrNewer;
    for (qsizetype i = 0; i <= position; ++i) {
        shownOrNewer.insert(events[i].eventId, true);
    }
    const QMap<QString, ReceiptData> receipts = latestReceiptsByUser(event, *room);
    for (auto it = receipts.begin(); it != receipts.end(); ++it) {
        if (shownOrNewer.contains(it->eventId)) {
            record(it.key(), QDateTime::fromMSecsSinceEpoch(it->ts, Qt::UTC));
        }
    }
    // Whoever wrote something newer has seen the event, even without a receipt. The event itself
    // is left out by the strict bound.
    for (qsizetype i = 0; i < position; ++i) {
        const Event &newer = events[i];
        if (countsAsReadBySender(newer)) {
            record(newer.sender, newer.originServerTs);
        }
    }
    return times;
}

QList<SeenByEntry> seenByMembers(const Event &event, const Timeline &timeline) {
    QList<SeenByEntry> entries;
    // Checked here as well, because the loop below uses the room to look up members.
    if (!timeline.room) {
        return entries;
    }
    for (const auto &[userId, time] : readTimesByUser(event, timeline)) {
        entries.append({timeline.room->memberOrPlaceholder(userId), time.toLocalTime()});
    }
    return entries;
}

// The popup opens at the tap if there is one, else below the message, at the right edge for own
// messages and the left for others.
QPointF MessageActionSheetLayout::place(const QSizeF &areaSize, const QSizeF &popupSize) const {
    qreal x = 0;
    qreal y = 0;
    if (tapPosition) {
        x = tapPosition->x();
        y = tapPosition->y();
    } else {
        x = isOwn ? itemRect.right() - popupSize.width() : itemRect.left();
        y = itemRect.bottom() + gap;
        // Without room below, it goes above: in an area 600 high, a message from 500 to 560, a
        // popup of 200 and a gap of 8 give 768 at the bottom, so y becomes 292.
        if (y + popupSize.height() > areaSize.height()) {
            y = itemRect.top() - popupSize.height() - gap;
        }
    }
    // The inner maximum keeps the upper bound from falling below 0, for which std::clamp is
    // undefined. A popup larger than the area therefore starts at 0.
    x = std::clamp(x, 0.0, std::max(0.0, areaSize.width() - popupSize.width()));
    y = std::clamp(y, 0.0, std::max(0.0, areaSize.height() - popupSize.height()));
    return {x, y};
}

int seenByAvatarCount(int readers) {
    return std::clamp(readers, 0, 3);
}

// The first avatar takes 20 and each further one adds 14, so 1, 2 and 3 readers give 20, 34 and
// 48; more than three stay at 48.
int seenByAvatarBoxWidth(int readers) {
    const int shown = seenByAvatarCount(readers);
    return shown == 0 ? 0 : (shown - 1) * 14 + 20;
}

} // namespace zv
