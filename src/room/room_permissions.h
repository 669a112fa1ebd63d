#pragma once

#include "room/room_member.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace zv {

class Room;

enum class RoomRole { owner, admin, member };

// What the group settings let ordinary members do, in the order the switches show.
enum class MemberPermission { messages, addMembers, pinMessages, editInfo };

// What the viewer may do to the members of one room.
class RoomPermissions {
public:
    static constexpr qint64 ownerLevel = 100;
    static constexpr qint64 adminLevel = 50;

    explicit RoomPermissions(Room &room)
        : room_(room) {}

    RoomRole roleOf(const QString &userId) const;
    RoomRole ownRole() const;
    // Joined, not a direct chat, and not a plain member.
    bool isJoinedAdmin() const;
    // The viewer may write the member's level: a lower one than the own, or the own.
    bool canChangePowerOf(const RoomMember &member) const;
    bool canDemoteAdmin(const RoomMember &member) const;
    // Whether the viewer may make the member an admin.
    bool canActOnMember(const RoomMember &member) const;
    // "Remove from group": never oneself, never an owner.
    bool canRemoveMember(const RoomMember &member) const;
    // At least one member action applies.
    bool canManageMember(const RoomMember &member) const;
    // Whether the power levels let ordinary members (below 50) do this.
    bool membersCan(MemberPermission permission) const;
    // A copy of the "m.room.power_levels" content for pages to change and send back.
    QJsonObject powerLevelsContent() const;

private:
    Room &room_;
};

// Joined, and the own level reaches the "kick" level (50 when not set).
bool canKick(const Room &room);
// Joined, invited or knocking, the viewer may kick, and the member's level is below the own.
bool canBeKicked(const RoomMember &member);
// Joined, and the own level reaches the "invite" level (0 when not set).
bool canInvite(const Room &room);
// False only for the company announcements room while the user may not write there.
bool canPostHere(Room &room);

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
