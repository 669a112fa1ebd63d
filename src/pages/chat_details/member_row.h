#pragma once

#include "room/room_member.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zv {

// One member as the member lists show them.
struct MemberRowItem {
    Q_GADGET
    QML_VALUE_TYPE(memberRowItem)
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    // Empty for an ordinary member: no pill.
    Q_PROPERTY(QString roleLabel MEMBER roleLabel)
    Q_PROPERTY(bool invited MEMBER invited)
    // The row offers its member actions.
    Q_PROPERTY(bool canManage MEMBER canManage)
    // "Online", "Last active: …" or "".
    Q_PROPERTY(QString presence MEMBER presence)

public:
    QString userId;
    QString name;
    QString avatarUrl;
    QString roleLabel;
    bool invited = false;
    bool canManage = false;
    QString presence;

    bool operator==(const MemberRowItem &) const = default;
};

// One entry of a member's action menu.
struct MemberActionItem {
    Q_GADGET
    QML_VALUE_TYPE(memberActionItem)
    Q_PROPERTY(int action MEMBER action)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool destructive MEMBER destructive)

public:
    int action = 0;
    QString label;
    bool destructive = false;

    bool operator==(const MemberActionItem &) const = default;
};

MemberRowItem memberRowItemOf(const RoomMember &member);
QList<MemberRowItem> memberRowItemsOf(const QList<RoomMember> &members);
// Owners first, then admins, then members; the list's order within a role.
void sortByRole(QList<RoomMember> &members);
// Joined and invited members whose name contains the trimmed, lower-cased query: the display
// name when the member has one (even an empty one), else the localpart of the user id.
QList<RoomMember> filterMembers(const QList<RoomMember> &members, const QString &query);
// "<n> members" of the room summary's joined and invited counts.
QString memberCountText(int count);

} // namespace zv
