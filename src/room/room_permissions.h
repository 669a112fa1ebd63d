#pragma once

#include "room/room_member.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace zv {

class Room;

enum class RoomRole { owner, admin, member };

// What the viewer may do to the members of one room.
class RoomPermissions {
public:
    static constexpr qint64 ownerLevel = 100;
    static constexpr qint64 adminLevel = 50;

    explicit RoomPermissions(Room &room)
        : room_(room) {}

    RoomRole roleOf(const QString &userId) const;
    // Joined, not a direct chat, and not a plain member.
    bool isJoinedAdmin() const;
    bool canDemoteAdmin(const RoomMember &member) const;
    // Whether the viewer may make the member an admin.
    bool canActOnMember(const RoomMember &member) const;
    // A copy of the "m.room.power_levels" content for pages to change and send back.
    QJsonObject powerLevelsContent() const;

private:
    Room &room_;
};

bool canSendEventType(const Room &room, const QString &eventType);
// The "redact" level of the room's power levels; 50 when not set.
qint64 redactLevel(const Room &room);
// Joined, and the own power level reaches the room's redact level.
bool canRedactOthers(const Room &room);
// Why the user may not write messages in the room, in the order the checks run.
enum class SendRefusal { none, encryptionNotReady, tombstoned, notJoined, noPower };
SendRefusal sendRefusal(Room &room);
// Whether the composer is on: `sendRefusal` gives none.
bool canSendMessages(Room &room);
bool isRoomTombstoned(const Room &room);
bool isAdminOrOwnerMember(const RoomMember &member);
// A number, or a text holding an integer; else the fallback.
qint64 parseIntOr(const QJsonValue &value, qint64 fallback);

} // namespace zv
