#pragma once

#include "message_view/formatted_message_renderer.h"
#include "room/event.h"
#include "room/room_member.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <optional>

namespace zv {

class Room;
class Timeline;

// The reactions of one key on one event.
struct ReactionGroup {
    QString key;
    int count = 0;
    bool reactedByMe = false;
    QList<RoomMember> reactors;
    // The own annotation with this key, which a tap on the chip removes.
    std::optional<QString> ownReactionEventId;
};

// Larger counts first; equal counts in the order their keys first occur.
QList<ReactionGroup> reactionGroups(const Event &event, const Timeline &timeline);

// A text key of more than 10 user-perceived characters shows its first 9 and "…".
QString reactionChipLabel(const QString &key);

// Removes the own reaction of the group, else adds one.
QCoro::Task<void> toggleReaction(Room &room, QString eventId, ReactionGroup group);

// What of a message did not reach the server: the message itself when its send failed, then
// the edits, reactions and other relations to it whose sends failed (only own echoes ever
// fail), oldest first. A message shows as failed, and offers to send again, while this is
// not empty.
QList<Event> failedSendsOf(const Event &event, const Timeline &timeline);
// Sends each again in order; one that fails again stays failed and the others still go.
QCoro::Task<void> resendFailed(QList<Event> events);
// Drops each from the room and its open timelines.
QCoro::Task<void> cancelFailed(QList<Event> events);

// Ticks a task item by relating to it, or unticks it by redacting the own relation.
QCoro::Task<void> toggleTask(Room &room, QString eventId, RenderedTask task);

// The events ticking task items of the event, of either relation type.
QList<Event> checkboxRelations(const Event &event, const Timeline &timeline);

} // namespace zv
