#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zv {

class Client;
class Room;

// The event id of the room's "m.fully_read" account data, "" when there is none.
QString fullyReadEventId(const Room &room);
// The room's last event is something the own user has not read yet: one that can be unread
// (canBeUnread) and that the timeline shows, that no receipt of the own user covers.
bool lastEventIsUnreadForMe(const Room &room);
struct EventReceipt {
    QString userId;
    // Milliseconds since 1970.
    qint64 ts = 0;
};

// Who has read up to the event: the others' receipts of the whole room, the own latest
// receipt, then main-thread receipts of users not listed yet.
QList<EventReceipt> eventReceipts(const Room &room, const QString &eventId,
                                  const QString &ownUserId);
// Someone other than this device takes part in a call of the room: a membership of another
// device that has not expired by the client's clock.
bool hasActiveCallMembership(const Room &room, const Client *client);

// What the chat list's call pill shows of a room's running call.
struct ActiveCallSummary {
    // Distinct users among the current call memberships: one on two devices counts once.
    int participants = 0;
    // One of the other devices' current memberships asks for video ("m.call.intent" other
    // than "voice").
    bool video = false;
};
// None unless hasActiveCallMembership holds.
std::optional<ActiveCallSummary> activeCallSummary(const Room &room, const Client *client);

} // namespace zv
