#include "pages/chat_details/group_operations.h"

#include "api/matrix_api.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "app/alert_dialog.h"
#include "app/run_with_loading_dialog.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_kinds.h"
#include "room/room_store.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace zv {

namespace {

const QSet<Membership> joinedAndInvited{Membership::join, Membership::invite};

QString ownUserId(const Room &room) {
    const std::optional<QString> own = room.host() ? room.host()->userID() : std::nullopt;
    return own.value_or(QString::fromLatin1(RoomMember::unknownUserId));
}

QJsonObject objectAt(const QJsonObject &content, const QString &key) {
    const QJsonValue value = content.value(key);
    return value.isObject() ? value.toObject() : QJsonObject();
}

// A failure the page reports as one sentence; the error itself goes to the log.
class GroupUpdateFailed : public Exception {
public:
    GroupUpdateFailed()
        : Exception(qtTrId("groupActionFailed")) {}
};

// Each change takes what it needs as its own copies: the callers' function objects may go
// before the change ends.
QCoro::Task<bool> guardedGroupUpdate(std::function<QCoro::Task<void>()> action) {
    try {
        co_await action();
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("Unable to update group"), e);
        throw GroupUpdateFailed();
    }
    co_return true;
}

QList<RoomMember> othersOf(const Room &room, const QList<RoomMember> &members) {
    const QString own = ownUserId(room);
    QList<RoomMember> others;
    for (const RoomMember &member : members) {
        if (member.userId() != own) {
            others.append(member);
        }
    }
    return others;
}

} // namespace

QString roleLabel(RoomRole role) {
    switch (role) {
    case RoomRole::owner:
        return qtTrId("groupRoleOwner");
    case RoomRole::admin:
        return qtTrId("groupRoleAdmin");
    case RoomRole::member:
        break;
    }
    return qtTrId("groupRoleMember");
}

QString memberActionLabel(MemberAction action) {
    switch (action) {
    case MemberAction::profile:
        return qtTrId("memberActionProfile");
    case MemberAction::mention:
        return qtTrId("memberActionMention");
    case MemberAction::makeAdmin:
        return qtTrId("memberActionMakeAdmin");
    case MemberAction::removeAdmin:
        return qtTrId("memberActionRemoveAdmin");
    case MemberAction::remove:
        break;
    }
    return qtTrId("memberActionRemove");
}

QString memberDisplayLabel(const RoomMember &member) {
    const std::optional<QString> name = member.rawDisplayName();
    if (name && !name->trimmed().isEmpty()) {
        return *name;
    }
    return matrixIdLocalpart(member.userId()).value_or(QString());
}

QString memberNameOrDefault(const RoomMember &member) {
    const QString label = memberDisplayLabel(member);
    return label.isEmpty() ? qtTrId("groupRoleMember") : label;
}

QList<MemberAction> memberActionsFor(const RoomMember &member) {
    QList<MemberAction> actions;
    if (!member.room) {
        return actions;
    }
    const RoomPermissions permissions(*member.room);
    if (permissions.canActOnMember(member)) {
        actions.append(MemberAction::makeAdmin);
    }
    if (permissions.canDemoteAdmin(member)) {
        actions.append(MemberAction::removeAdmin);
    }
    if (permissions.canRemoveMember(member)) {
        actions.append(MemberAction::remove);
    }
    return actions;
}

QJsonObject withMembersCan(QJsonObject content, MemberPermission permission, bool allowed) {
    const int level = allowed ? 0 : int(RoomPermissions::adminLevel);
    QJsonObject events = objectAt(content, QStringLiteral("events"));
    switch (permission) {
    case MemberPermission::messages:
        content.insert(QStringLiteral("events_default"), level);
        return content;
    case MemberPermission::addMembers:
        content.insert(QStringLiteral("invite"), level);
        return content;
    case MemberPermission::pinMessages:
        events.insert(eventType::roomPinnedEvents, level);
        break;
    case MemberPermission::editInfo:
        events.insert(eventType::roomName, level);
        events.insert(eventType::roomAvatar, level);
        events.insert(eventType::roomTopic, level);
        break;
    }
    content.insert(QStringLiteral("events"), events);
    return content;
}

QCoro::Task<void> loadRoomState(std::shared_ptr<Room> room) {
    co_await room->loadRemainingStates();
    RoomHost *host = room->host();
    if (!host || room->participantListComplete()) {
        co_return;
    }
    // The stored members, where the room holds none newer; nothing is asked of the server.
    const QList<RoomMember> stored = co_await host->roomStore().getRoomMembers(room.get());
    for (const RoomMember &member : stored) {
        if (!room->stateEvent(eventType::roomMember, member.userId())) {
            room->storeStateEvent(RoomEvent(StrippedStateEvent(member)));
        }
    }
}

QCoro::Task<void> writePowerLevels(std::shared_ptr<Room> room, QJsonObject content) {
    RoomHost *host = room->host();
    if (!host || !RoomPermissions(*room).isJoinedAdmin() ||
        !room->hasPowerFor(eventType::roomPowerLevels)) {
        throw GroupAccessDenied();
    }
    const QString roomId = room->id();
    const QString type = eventType::roomPowerLevels;
    const QString eventId =
        co_await host->api().setRoomStateWithKey(roomId, type, QString(), content);
    room->storeStateEvent(Event(content, eventType::roomPowerLevels, eventId, ownUserId(*room),
                                QDateTime::currentDateTimeUtc(), room.get(), EventStatus::synced,
                                std::nullopt, QString()));
}

QCoro::Task<void> setMembersCan(std::shared_ptr<Room> room, MemberPermission permission,
                                bool allowed) {
    co_await loadRoomState(room);
    QJsonObject content =
        withMembersCan(RoomPermissions(*room).powerLevelsContent(), permission, allowed);
    co_await writePowerLevels(room, std::move(content));
}

QCoro::Task<bool> ensureAdminsCanManage(std::shared_ptr<Room> room) {
    co_await loadRoomState(room);
    const RoomPermissions permissions(*room);
    if (permissions.ownRole() != RoomRole::owner) {
        co_return false;
    }
    QJsonObject content = permissions.powerLevelsContent();
    QJsonObject events = objectAt(content, QStringLiteral("events"));
    const qint64 stateDefault = parseIntOr(content.value(QStringLiteral("state_default")), 50);
    const qint64 needed = parseIntOr(events.value(eventType::roomPowerLevels), stateDefault);
    if (needed <= RoomPermissions::adminLevel) {
        co_return false;
    }
    events.insert(eventType::roomPowerLevels, int(RoomPermissions::adminLevel));
    content.insert(QStringLiteral("events"), events);
    co_await writePowerLevels(room, std::move(content));
    co_return true;
}

QCoro::Task<void> setAdmin(std::shared_ptr<Room> room, RoomMember member, bool makeAdmin) {
    co_await loadRoomState(room);
    const RoomPermissions permissions(*room);
    if (makeAdmin ? !permissions.canActOnMember(member) : !permissions.canDemoteAdmin(member)) {
        throw GroupAccessDenied();
    }
    QJsonObject content = permissions.powerLevelsContent();
    QJsonObject users = objectAt(content, QStringLiteral("users"));
    users.insert(member.userId(), makeAdmin ? int(RoomPermissions::adminLevel) : 0);
    content.insert(QStringLiteral("users"), users);
    co_await writePowerLevels(room, std::move(content));
}

QList<RoomMember> unremovableMembers(Room &room, const QList<RoomMember> &others) {
    const RoomPermissions permissions(room);
    QList<RoomMember> refused;
    for (const RoomMember &member : others) {
        if (!permissions.canRemoveMember(member)) {
            refused.append(member);
        }
    }
    return refused;
}

QCoro::Task<void> deleteGroup(std::shared_ptr<Room> room) {
    co_await loadRoomState(room);
    const auto allowed = [&room] {
        const RoomPermissions permissions(*room);
        return canLeaveRoom(*room) && permissions.isJoinedAdmin() &&
               permissions.ownRole() == RoomRole::owner;
    };
    if (!allowed()) {
        throw GroupAccessDenied();
    }
    const QList<RoomMember> members = co_await room->loadMembers(joinedAndInvited);
    const QList<RoomMember> others = othersOf(*room, members);
    // Another owner cannot be removed: a delete that would stop there removes nobody.
    if (!allowed() || !unremovableMembers(*room, others).isEmpty()) {
        throw GroupAccessDenied();
    }
    for (const RoomMember &member : others) {
        co_await room->kickUser(member.userId());
    }
    co_await room->leave();
    co_await room->forget();
}

LeaveGroupPlan leaveGroupPlan(Room &room, const QList<RoomMember> &members) {
    LeaveGroupPlan plan;
    const RoomPermissions permissions(room);
    const QList<RoomMember> others = othersOf(room, members);
    if (permissions.ownRole() != RoomRole::owner || others.isEmpty()) {
        return plan;
    }
    plan.ensureAdminsCanManage = true;
    const bool adminStays = std::any_of(others.cbegin(), others.cend(), [&](const RoomMember &m) {
        return permissions.roleOf(m.userId()) != RoomRole::member;
    });
    if (adminStays) {
        return plan;
    }
    for (const RoomMember &member : others) {
        if (permissions.canActOnMember(member)) {
            plan.candidates.append(member);
        }
    }
    // With nobody who could be made admin (only invitees, say) the owner leaves without one.
    plan.chooseAdmin = !plan.candidates.isEmpty();
    return plan;
}

QCoro::Task<bool> leaveGroup(std::shared_ptr<Room> room, ChooseMember chooseAdmin) {
    co_await loadRoomState(room);
    const QList<RoomMember> members = co_await room->loadMembers(joinedAndInvited);
    const LeaveGroupPlan plan = leaveGroupPlan(*room, members);
    if (plan.chooseAdmin) {
        const std::optional<RoomMember> chosen = co_await chooseAdmin(plan.candidates);
        if (!chosen) {
            co_return false;
        }
        co_await ensureAdminsCanManage(room);
        co_await setAdmin(room, *chosen, true);
    } else if (plan.ensureAdminsCanManage) {
        co_await ensureAdminsCanManage(room);
    }
    co_await room->leave();
    co_await room->forget();
    co_return true;
}

namespace {

QCoro::Task<bool> leaveChatOf(std::shared_ptr<Room> room, bool forget) {
    if (room->membership() != Membership::leave && room->membership() != Membership::ban) {
        co_await room->leave();
    }
    if (forget) {
        co_await room->forget();
    }
    co_return true;
}

} // namespace

QCoro::Task<bool> leaveOrDeleteChatWithConfirm(DialogHost &dialogs, Clock &clock,
                                               std::shared_ptr<Room> room, ChatLeaveKind kind,
                                               PageState::Ticket page) {
    if (!room || !canLeaveRoom(*room)) {
        co_return false;
    }
    AlertDialog::Options options;
    switch (kind) {
    case ChatLeaveKind::delete_:
        options.title = qtTrId("chatDeleteChat");
        options.message = qtTrId("chatDeleteChatQuestion");
        break;
    case ChatLeaveKind::decline:
        options.title = qtTrId("chatListDeclineInvite");
        options.message = qtTrId("chatMenuDeclineQuestion");
        break;
    case ChatLeaveKind::leave:
        options.title = qtTrId("chatLeaveGroup");
        options.message = qtTrId("chatMenuLeaveQuestion");
        break;
    }
    options.isDestructive = true;
    const std::optional<OkCancelResult> answer =
        co_await showOkCancelAlertDialog(dialogs, std::move(options));
    if (answer != OkCancelResult::ok || !page) {
        co_return false;
    }
    const bool forget = kind == ChatLeaveKind::delete_;
    std::function<QCoro::Task<bool>()> run = [room, forget] { return leaveChatOf(room, forget); };
    const TaskResult<bool> result =
        co_await runWithErrorDialog<bool>(dialogs, clock, std::move(run));
    co_return !result.isError();
}

QString groupNameOrDefault(const Room &room) {
    const QString name = room.name();
    return name.isEmpty() ? qtTrId("groupDefaultName") : name;
}

QCoro::Task<bool> runGroupUpdate(DialogHost &dialogs, Clock &clock,
                                 std::function<QCoro::Task<void>()> action) {
    std::function<QCoro::Task<bool>()> guarded = [action] { return guardedGroupUpdate(action); };
    const QString title = qtTrId("groupWorking");
    const TaskResult<bool> result =
        co_await runWithLoadingDialog<bool>(dialogs, clock, std::move(guarded), title);
    co_return !result.isError();
}

} // namespace zv
