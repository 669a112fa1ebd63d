#pragma once

#include "api/matrix_event.h"
#include "room/event.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace zv {

class Room;
enum class Membership { ban, invite, join, knock, leave };

// One stored member record as far as the completeness of a member list needs it.
struct StoredMembership {
    QString userId;
    Membership membership = Membership::join;
    bool operator==(const StoredMembership &) const = default;
};

// A member of a room: its "m.room.member" state event and the room.
class RoomMember : public StrippedStateEvent {
public:
    static constexpr const char *unknownUserId = "@unknown:unknown";

    static RoomMember fromProfile(const QString &userId, Room *room,
                                  std::optional<QString> membership = std::nullopt,
                                  std::optional<QString> avatarUrl = std::nullopt,
                                  std::optional<QString> displayName = std::nullopt);
    // Fail with a FormatException when the event has no state key.
    static RoomMember fromStateEvent(const RoomEvent &event, Room *room);
    static RoomMember fromEvent(const Event &event);

    QString userId() const;
    Membership membership() const;

    // The same user (by state key, "@unknown:unknown" when none) in the same room (by room
    // id) with the same membership; content, sender and times take no part.
    bool operator==(const RoomMember &other) const;
    std::optional<QString> rawDisplayName() const;
    std::optional<QUrl> avatarUrl() const;

    // The texts the composer recognises as a mention of the member: none, or the
    // typed form and the form told apart by the id's suffix (room_display_name.cpp).
    QSet<QString> mentionFragments() const;
    // Power levels in the member's room (room_power_levels.cpp).
    qint64 powerLevel() const;
    bool canChangePowerLevel() const;

    Room *room = nullptr;
    std::optional<QJsonObject> prevContent;
    std::optional<QDateTime> originServerTs;
};

} // namespace zv
