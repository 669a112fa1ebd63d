#include "room/room_member.h"

#include "api/format_exception.h"
#include "api/matrix_names.h"
#include "room/room.h"

namespace zv {

namespace {

std::optional<QString> textOf(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

QString requireStateKey(const std::optional<QString> &stateKey) {
    if (!stateKey) {
        throw FormatException(QStringLiteral("A room member needs a state key"));
    }
    return *stateKey;
}

} // namespace

RoomMember RoomMember::fromProfile(const QString &userId, Room *room,
                                   std::optional<QString> membership,
                                   std::optional<QString> avatarUrl,
                                   std::optional<QString> displayName) {
    QJsonObject content;
    if (membership) {
        content.insert(QStringLiteral("membership"), *membership);
    }
    if (displayName) {
        content.insert(QStringLiteral("displayname"), *displayName);
    }
    if (avatarUrl) {
        content.insert(QStringLiteral("avatar_url"), *avatarUrl);
    }
    RoomMember member;
    member.type = eventType::roomMember;
    member.content = content;
    member.sender = userId;
    member.stateKey = userId;
    member.room = room;
    return member;
}

RoomMember RoomMember::fromStateEvent(const RoomEvent &event, Room *room) {
    if (const Event *full = event.full()) {
        RoomMember member = fromEvent(*full);
        member.room = room;
        return member;
    }
    const StrippedStateEvent &stripped = event.stripped();
    RoomMember member;
    member.type = stripped.type;
    member.content = stripped.content;
    member.sender = stripped.sender;
    member.stateKey = requireStateKey(stripped.stateKey);
    member.room = room;
    return member;
}

RoomMember RoomMember::fromEvent(const Event &event) {
    RoomMember member;
    member.type = event.type;
    member.content = event.content;
    member.sender = event.sender;
    member.stateKey = requireStateKey(event.stateKey);
    member.room = event.room;
    member.prevContent = event.prevContent();
    member.originServerTs = event.originServerTs;
    return member;
}

QString RoomMember::userId() const {
    return stateKey.value_or(QString::fromLatin1(unknownUserId));
}

bool RoomMember::operator==(const RoomMember &other) const {
    const bool sameRoom = room && other.room ? room->id() == other.room->id() : room == other.room;
    return userId() == other.userId() && sameRoom && membership() == other.membership();
}

Membership RoomMember::membership() const {
    return membershipFromText(content.value(QStringLiteral("membership")).toString())
        .value_or(Membership::join);
}

std::optional<QString> RoomMember::rawDisplayName() const {
    if (auto name = textOf(content, QStringLiteral("displayname"))) {
        return name;
    }
    if (membership() != Membership::join && prevContent) {
        return textOf(*prevContent, QStringLiteral("displayname"));
    }
    return std::nullopt;
}

std::optional<QUrl> RoomMember::avatarUrl() const {
    std::optional<QString> text = textOf(content, QStringLiteral("avatar_url"));
    if (!text && membership() != Membership::join && prevContent) {
        text = textOf(*prevContent, QStringLiteral("avatar_url"));
    }
    if (!text) {
        return std::nullopt;
    }
    const QUrl url(*text);
    return url.isValid() ? std::optional(url) : std::nullopt;
}

} // namespace zv
