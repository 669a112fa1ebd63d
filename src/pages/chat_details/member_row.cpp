#include "pages/chat_details/member_row.h"

#include "api/matrix_id.h"
#include "pages/chat_details/group_operations.h"
#include "room/room.h"
#include "room/room_permissions.h"

#include <algorithm>

namespace zv {

MemberRowItem memberRowItemOf(const RoomMember &member) {
    MemberRowItem row;
    row.userId = member.userId();
    row.name = memberNameOrDefault(member);
    if (const std::optional<QUrl> avatar = member.avatarUrl()) {
        row.avatarUrl = avatar->toString();
    }
    if (member.room) {
        const RoomPermissions permissions(*member.room);
        const RoomRole role = permissions.roleOf(row.userId);
        row.roleLabel = role == RoomRole::member ? QString() : roleLabel(role);
        row.canManage = permissions.canManageMember(member);
    }
    row.invited = member.membership() == Membership::invite;
    return row;
}

QList<MemberRowItem> memberRowItemsOf(const QList<RoomMember> &members) {
    QList<MemberRowItem> rows;
    rows.reserve(members.size());
    for (const RoomMember &member : members) {
        rows.append(memberRowItemOf(member));
    }
    return rows;
}

void sortByRole(QList<RoomMember> &members) {
    std::stable_sort(members.begin(), members.end(), [](const RoomMember &a, const RoomMember &b) {
        const auto roleOf = [](const RoomMember &m) {
            return m.room ? int(RoomPermissions(*m.room).roleOf(m.userId()))
                          : int(RoomRole::member);
        };
        return roleOf(a) < roleOf(b);
    });
}

QList<RoomMember> filterMembers(const QList<RoomMember> &members, const QString &query) {
    const QString wanted = query.trimmed().toLower();
    QList<RoomMember> kept;
    for (const RoomMember &member : members) {
        const Membership membership = member.membership();
        if (membership != Membership::join && membership != Membership::invite) {
            continue;
        }
        if (!wanted.isEmpty()) {
            const std::optional<QString> name = member.rawDisplayName();
            const QString searched =
                name ? *name : matrixIdLocalpart(member.userId()).value_or(QString());
            if (!searched.toLower().contains(wanted)) {
                continue;
            }
        }
        kept.append(member);
    }
    sortByRole(kept);
    return kept;
}

QString memberCountText(int count) {
    return qtTrId("groupMemberCount").arg(count);
}

} // namespace zv
