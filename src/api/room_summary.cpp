/*
 * Reads and writes a room's member summary and its unread counts. A wrongly typed summary field
 * throws, and JoinedRoomUpdate::fromJson catches that so the room keeps its events. On writing,
 * unset fields are left out, which keeps "not sent" apart from zero or an empty list.
 */
#include "api/room_summary.h"

#include "api/json_fields.h"
#include "api/json_reads.h"

#include <QJsonArray>

namespace zv {

RoomSummary RoomSummary::fromJson(const QJsonObject &json) {
    RoomSummary summary;
    const QString heroesKey = QStringLiteral("m.heroes");
    // Absent or null heroes are allowed and leave the field unset; any other value must pass
    // listOf as a list of texts.
    if (const QJsonValue heroes = json.value(heroesKey);
        !heroes.isUndefined() && !heroes.isNull()) {
        summary.heroes = listOf<QString>(heroes, heroesKey);
    }
    summary.joinedMemberCount = optionalField<int>(json, QStringLiteral("m.joined_member_count"));
    summary.invitedMemberCount = optionalField<int>(json, QStringLiteral("m.invited_member_count"));
    return summary;
}

QJsonObject RoomSummary::toJson() const {
    QJsonObject json;
    if (heroes) {
        json.insert(QStringLiteral("m.heroes"), QJsonArray::fromStringList(*heroes));
    }
    // This tests whether the count is set, not its value, so a count of 0 is written.
    if (joinedMemberCount) {
        json.insert(QStringLiteral("m.joined_member_count"), *joinedMemberCount);
    }
    if (invitedMemberCount) {
        json.insert(QStringLiteral("m.invited_member_count"), *invitedMemberCount);
    }
    return json;
}

UnreadNotificationCounts UnreadNotificationCounts::fromJson(const QJsonObject &json) {
    UnreadNotificationCounts counts;
    counts.highlightCount = tryGetValue<int>(json, QStringLiteral("highlight_count"));
    counts.notificationCount = tryGetValue<int>(json, QStringLiteral("notification_count"));
    return counts;
}

QJsonObject UnreadNotificationCounts::toJson() const {
    QJsonObject json;
    if (highlightCount) {
        json.insert(QStringLiteral("highlight_count"), *highlightCount);
    }
    if (notificationCount) {
        json.insert(QStringLiteral("notification_count"), *notificationCount);
    }
    return json;
}

} // namespace zv
