#pragma once

#include "api/exception.h"
#include "app/page_state.h"
#include "room/room_member.h"
#include "room/room_permissions.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Clock;
class DialogHost;
class Room;

// A right the viewer lost before a group change went out.
class GroupAccessDenied : public Exception {
public:
    GroupAccessDenied()
        : Exception(QStringLiteral("Group access denied")) {}
};

// The actions on one member, in the order a menu lists them.
enum class MemberAction { profile, mention, makeAdmin, removeAdmin, remove };

// "Owner", "Admin", "Member" in the app's language.
QString roleLabel(RoomRole role);
QString memberActionLabel(MemberAction action);
// The raw display name when it is not blank, else the localpart of the user id, else "".
QString memberDisplayLabel(const RoomMember &member);
// The member's name for messages: its label, else "Member".
QString memberNameOrDefault(const RoomMember &member);

// The member menu's entries the viewer may use on the member: make admin, remove admin,
// remove from group, each when its test holds. May be empty.
QList<MemberAction> memberActionsFor(const RoomMember &member);

// The power-levels content with the permission's levels set: 0 when allowed, 50 when not.
// Every other key stays as it was.
QJsonObject withMembersCan(QJsonObject content, MemberPermission permission, bool allowed);

// The room's whole state in memory: the roles and rights read the power levels and members,
// which a room loaded from the store keeps there until asked. Every operation below loads it
// first.
QCoro::Task<void> loadRoomState(std::shared_ptr<Room> room);

// Sends the whole power-levels content and applies it to the room at once (the state event
// as the server will sync it back). Only for a joined admin who may send power levels.
QCoro::Task<void> writePowerLevels(std::shared_ptr<Room> room, QJsonObject content);
QCoro::Task<void> setMembersCan(std::shared_ptr<Room> room, MemberPermission permission,
                                bool allowed);
// For an owner: lowers the level that changing power levels needs to 50 when it is higher,
// so that admins can manage the group. True when a change went out.
QCoro::Task<bool> ensureAdminsCanManage(std::shared_ptr<Room> room);
// The member at 50 (admin) or 0.
QCoro::Task<void> setAdmin(std::shared_ptr<Room> room, RoomMember member, bool makeAdmin);

// The members a delete would have to remove that the viewer may not remove: empty when the
// group can be deleted.
QList<RoomMember> unremovableMembers(Room &room, const QList<RoomMember> &others);
// Removes every joined and invited member but the viewer, then leaves and forgets the room.
// Nobody is removed unless every one of them can be.
QCoro::Task<void> deleteGroup(std::shared_ptr<Room> room);

// Who an owner leaving the group has to choose the next admin from: empty when another admin
// or owner stays, or when nobody else could be made admin.
struct LeaveGroupPlan {
    bool chooseAdmin = false;
    QList<RoomMember> candidates;
    // Owners lower the power-levels level first so that those who stay can manage.
    bool ensureAdminsCanManage = false;
};
LeaveGroupPlan leaveGroupPlan(Room &room, const QList<RoomMember> &joinedAndInvited);

// Leaves the group (asking `chooseAdmin` for a successor when the plan needs one) and
// forgets it. False when the viewer kept out of choosing, and nothing was changed.
using ChooseMember =
    std::function<QCoro::Task<std::optional<RoomMember>>(QList<RoomMember> candidates)>;
QCoro::Task<bool> leaveGroup(std::shared_ptr<Room> room, ChooseMember chooseAdmin);

// How a chat is given up: deleted (left and forgotten), an invitation declined, or left.
enum class ChatLeaveKind { delete_, decline, leave };

// Asks whether to give the chat up the `kind` way and, when the user agrees while `page` is
// still current, leaves it (unless already out) and, to delete it, forgets it, behind a
// progress dialog that reports a failure in one fixed sentence. True when that ran without
// error; false at once when the room may not be left.
QCoro::Task<bool> leaveOrDeleteChatWithConfirm(DialogHost &dialogs, Clock &clock,
                                               std::shared_ptr<Room> room, ChatLeaveKind kind,
                                               PageState::Ticket page);

// Runs a change of the group behind the "Working…" dialog, which shows a failure as "Could not
// do that. Try again" (the error itself goes to the log). True when the change went through.
QCoro::Task<bool> runGroupUpdate(DialogHost &dialogs, Clock &clock,
                                 std::function<QCoro::Task<void>()> action);

// The group's name for dialogs: its name, else "Group".
QString groupNameOrDefault(const Room &room);

} // namespace zv
