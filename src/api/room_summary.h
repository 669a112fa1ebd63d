#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace zv {

// The member overview of a room that sync sends with a joined room.
struct RoomSummary {
    std::optional<QList<QString>> heroes;
    std::optional<int> joinedMemberCount;
    std::optional<int> invitedMemberCount;

    // Fails with a FormatException when "m.heroes" is not a list of texts or a
    // count is not an integer.
    static RoomSummary fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// A joined room's unread counts.
struct UnreadNotificationCounts {
    std::optional<int> highlightCount;
    std::optional<int> notificationCount;

    static UnreadNotificationCounts fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

} // namespace zv
