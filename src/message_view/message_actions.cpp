/*
 * Turns the relations a timeline holds for an event into what its message shows: reactions grouped
 * by key, sends that failed and ticks of task items. The two toggles act on a group or task worked
 * out beforehand, and redact the own relation it names or send a new one. failedSendsOf() gathers
 * the list that resendFailed() and cancelFailed() then work through one event at a time.
 */
#include "message_view/message_actions.h"

#include "api/exception.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/timeline.h"

#include <QJsonObject>

namespace zv {

QList<ReactionGroup> reactionGroups(const Event &event, const Timeline &timeline) {
    QList<ReactionGroup> groups;
    Room *room = timeline.room;
    const QString ownUserId =
        room && room->host() && room->host()->userID() ? *room->host()->userID() : QString();
    for (const Event &reaction : event.relatedEvents(timeline, relType::annotation)) {
        if (reaction.isRedacted()) {
            continue;
        }
        const QJsonValue key =
            reaction.content.value(contentKey::relatesTo).toObject().value(QStringLiteral("key"));
        if (!key.isString()) {
            Logger::instance().warning(
                QStringLiteral("Expected \"String\" in event content for the key \"key\", got "
                               "something else"));
            continue;
        }
        // Keys match as exact text. A linear search keeps the groups in the order their keys first
        // occur, which the sort at the end relies on for ties.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const ReactionGroup &g) { return g.key == key.toString(); });
        if (group == groups.end()) {
            groups.append(ReactionGroup{key.toString(), 0, false, {}, std::nullopt});
            // Appending can move the list's storage, so the iterator is taken afresh from the end.
            group = std::prev(groups.end());
        }
        ++group->count;
        group->reactors.append(room ? room->memberOrPlaceholder(reaction.sender)
                                    : RoomMember::fromProfile(reaction.sender, nullptr));
        if (reaction.sender == ownUserId) {
            group->reactedByMe = true;
            // Until the server has it, the reaction has no id a redaction could name.
            if (isSent(reaction.status)) {
                group->ownReactionEventId = reaction.eventId;
            }
        }
    }
    // Stable, so ties keep their order: counts 1, 3, 1 for keys a, b, c come out as b, a, c.
    std::stable_sort(
        groups.begin(), groups.end(),
        [](const ReactionGroup &a, const ReactionGroup &b) { return a.count > b.count; });
    return groups;
}

QString reactionChipLabel(const QString &key) {
    return cutGraphemes(key, 10, 9);
}

// The id and group are taken by value because they must last across the await; the room is a
// reference and has to outlive the task. An own reaction still on its way has no id to redact, so
// a tap then does nothing instead of sending a second one.
QCoro::Task<void> toggleReaction(Room &room, QString eventId, ReactionGroup group) {
    if (group.reactedByMe) {
        if (group.ownReactionEventId) {
            co_await room.redactEvent(*group.ownReactionEventId);
        }
        co_return;
    }
    co_await room.sendReaction(eventId, group.key);
}

QList<Event> failedSendsOf(const Event &event, const Timeline &timeline) {
    QList<Event> failed;
    if (event.status == EventStatus::error) {
        failed.append(event);
    }
    QList<Event> related;
    // Relations made while the message was an echo name its transaction id.
    QStringList ids{event.eventId};
    if (const std::optional<QString> transactionId = event.transactionId();
        transactionId && *transactionId != event.eventId) {
        // Added only when it differs from the event id, or the same relations would be listed
        // twice.
        ids.append(*transactionId);
    }
    for (const QString &id : std::as_const(ids)) {
        const auto found = timeline.relations.constFind(id);
        if (found == timeline.relations.constEnd()) {
            continue;
        }
        for (const QList<Event> &ofType : *found) {
            for (const Event &one : ofType) {
                if (one.status == EventStatus::error) {
                    related.append(one);
                }
            }
        }
    }
    // The relations come grouped by id and by type, so they are put in time order together. The
    // message itself stays out of the sort and goes first, whatever its time.
    std::stable_sort(related.begin(), related.end(), [](const Event &a, const Event &b) {
        return a.originServerTs < b.originServerTs;
    });
    return failed + related;
}

QCoro::Task<void> resendFailed(QList<Event> events) {
    // The room's queue keeps their order; each waits for the one before.
    std::exception_ptr first;
    for (const Event &event : std::as_const(events)) {
        try {
            co_await event.resend();
        } catch (...) {
            Logger::instance().warning(QStringLiteral("Unable to send again"),
                                       std::current_exception());
            if (!first) {
                first = std::current_exception();
            }
        }
    }
    // Thrown only after the last event has had its turn. The caller hears of the first failure;
    // the later ones are in the log.
    if (first) {
        std::rethrow_exception(first);
    }
}

QCoro::Task<void> cancelFailed(QList<Event> events) {
    for (const Event &event : std::as_const(events)) {
        // One at a time, and an exception from one ends the run and reaches the caller, unlike in
        // resendFailed().
        co_await event.cancelSend();
    }
}

QCoro::Task<void> toggleTask(Room &room, QString eventId, RenderedTask task) {
    if (task.relationEventId) {
        co_await room.redactEvent(*task.relationEventId);
        co_return;
    }
    // A tick travels as a reaction event whose relation names the message, the item's number and
    // the checkbox relation type; checkboxRelations() collects such events again by that type.
    const QJsonObject content{
        {contentKey::relatesTo, QJsonObject{{QStringLiteral("event_id"), eventId},
                                            {QStringLiteral("checkbox_id"), task.number},
                                            {QStringLiteral("rel_type"), relType::checkboxes}}}};
    SendEventOptions options;
    options.type = eventType::reaction;
    co_await room.sendEvent(content, options);
}

QList<Event> checkboxRelations(const Event &event, const Timeline &timeline) {
    return event.relatedEvents(timeline, relType::checkboxes) +
           event.relatedEvents(timeline, QStringLiteral("im.dolbexchat.checkboxes"));
}

} // namespace zv
