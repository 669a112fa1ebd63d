#pragma once

#include "pages/chat/message_action.h"
#include "pages/chat/timeline_item_flags.h"
#include "room/room_member.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace zv {

struct Event;
class Room;
class Timeline;

// A message, sticker, call or poll that is no state event, not redacted and no verification
// request: what reactions, replies and the other message actions apply to.
bool isInteractiveMessage(const Event &event);
// Another user's sent message, sticker or poll that the user can read.
bool isReportable(const Event &event, const QString &ownUserId);

// The groups of the action sheet, in order; every group holds at least one action.
// `displayEvent` is the event with its newest edit applied; `hasReaders` whether anybody
// has seen it.
QList<QList<MessageAction::Value>> messageActionsFor(const Event &event, const Event &displayEvent,
                                                     const TimelineItemFlags &flags,
                                                     bool hasReaders, const QString &ownUserId);

// The quick reactions of the sheet, in order.
QStringList quickReactionKeys();
// The keys the own user reacted with on the event.
QStringList ownReactionKeys(const Event &event, const Timeline &timeline, const QString &ownUserId);

// Who has seen the event and since when: from receipts on it or a newer event, and from
// newer messages that count as read by their senders; never the sender or a linked system's
// bot, the earliest time per user, in the order users were first met. Empty in a direct chat
// and for an event the timeline does not hold.
QList<std::pair<QString, QDateTime>> readTimesByUser(const Event &event, const Timeline &timeline);

struct SeenByEntry {
    RoomMember member;
    QDateTime time;
};
QList<SeenByEntry> seenByMembers(const Event &event, const Timeline &timeline);

// Where the popup goes in an area of `areaSize`: at the pointer when there is one, else
// under the item (right edges aligned for an own message), above it when there is no room
// below; always inside the area.
struct MessageActionSheetLayout {
    std::optional<QPointF> tapPosition;
    QRectF itemRect;
    bool isOwn = false;

    static constexpr qreal gap = 8;

    QPointF place(const QSizeF &areaSize, const QSizeF &popupSize) const;
    bool operator==(const MessageActionSheetLayout &) const = default;
};

// The avatars of the "seen" row: how many are drawn and the width of their box.
int seenByAvatarCount(int readers);
int seenByAvatarBoxWidth(int readers);

} // namespace zv
