// Power levels needed for events, and who may change whose level.

#include "api/json_reads.h"
#include "api/matrix_names.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_permissions.h"
#include "room/timeline_display.h"

#include <QJsonDocument>

#include <cmath>

namespace zv {

namespace {

std::optional<qint64> integerAt(const QJsonObject &object, const QString &key) {
    return JsonType<qint64>::from(object.value(key));
}

QString ownUserIdOf(const Room &room) {
    const std::optional<QString> own = room.host() ? room.host()->userID() : std::nullopt;
    return own.value_or(QString::fromLatin1(RoomMember::unknownUserId));
}

} // namespace

qint64 Room::ownPowerLevel() const {
    if (!host_ || !host_->userID()) {
        return 0;
    }
    return powerLevelOf(*host_->userID());
}

qint64 Room::powerLevelNeededFor(const QString &eventType) const {
    const RoomEvent *powerLevels = stateEvent(eventType::roomPowerLevels);
    if (!powerLevels) {
        return 0;
    }
    const QJsonObject &content = powerLevels->content();
    const QJsonObject events = content.value(QStringLiteral("events")).toObject();
    if (const auto level = integerAt(events, eventType)) {
        return *level;
    }
    return integerAt(content, QStringLiteral("state_default")).value_or(50);
}

bool Room::hasPowerFor(const QString &eventType) const {
    return membership_ == Membership::join && ownPowerLevel() >= powerLevelNeededFor(eventType);
}

qint64 RoomMember::powerLevel() const {
    return room ? room->powerLevelOf(userId()) : 0;
}

bool RoomMember::canChangePowerLevel() const {
    if (!room || !room->hasPowerFor(eventType::roomPowerLevels)) {
        return false;
    }
    return powerLevel() < room->ownPowerLevel() || userId() == ownUserIdOf(*room);
}

qint64 redactLevel(const Room &room) {
    if (const RoomEvent *levels = room.stateEvent(eventType::roomPowerLevels)) {
        if (const std::optional<qint64> redact =
                integerAt(levels->content(), QStringLiteral("redact"))) {
            return *redact;
        }
    }
    return 50;
}

bool canRedactOthers(const Room &room) {
    return room.membership() == Membership::join && room.ownPowerLevel() >= redactLevel(room);
}

namespace {

bool reachesLevelAt(const Room &room, const QString &key, qint64 fallback) {
    qint64 needed = fallback;
    if (const RoomEvent *levels = room.stateEvent(eventType::roomPowerLevels)) {
        needed = integerAt(levels->content(), key).value_or(fallback);
    }
    return room.membership() == Membership::join && room.ownPowerLevel() >= needed;
}

} // namespace

bool canKick(const Room &room) {
    return reachesLevelAt(room, QStringLiteral("kick"), 50);
}

bool canInvite(const Room &room) {
    return reachesLevelAt(room, QStringLiteral("invite"), 0);
}

bool canBeKicked(const RoomMember &member) {
    const Membership membership = member.membership();
    if (!member.room || (membership != Membership::join && membership != Membership::invite &&
                         membership != Membership::knock)) {
        return false;
    }
    return canKick(*member.room) && member.powerLevel() < member.room->ownPowerLevel();
}

bool canPostHere(Room &room) {
    return !isAnnouncementsRoom(room) || canSendMessages(room);
}

bool canSendEventType(const Room &room, const QString &eventType) {
    if (room.membership() != Membership::join) {
        return false;
    }
    qint64 needed = 0;
    if (const RoomEvent *powerLevels = room.stateEvent(eventType::roomPowerLevels)) {
        const QJsonObject &content = powerLevels->content();
        const QJsonObject events = content.value(QStringLiteral("events")).toObject();
        needed = integerAt(events, eventType)
                     .value_or(integerAt(content, QStringLiteral("events_default")).value_or(0));
    }
    return room.ownPowerLevel() >= needed;
}

SendRefusal sendRefusal(Room &room) {
    const bool encrypted = room.encryptionAlgorithm().has_value();
    if (encrypted && !(room.host() && room.host()->encryptionEnabled())) {
        return SendRefusal::encryptionNotReady;
    }
    if (isRoomTombstoned(room)) {
        return SendRefusal::tombstoned;
    }
    if (room.membership() != Membership::join) {
        return SendRefusal::notJoined;
    }
    return canSendEventType(room, encrypted ? eventType::roomEncrypted : eventType::roomMessage)
               ? SendRefusal::none
               : SendRefusal::noPower;
}

bool canSendMessages(Room &room) {
    return sendRefusal(room) == SendRefusal::none;
}

bool isRoomTombstoned(const Room &room) {
    return room.stateEvent(eventType::roomTombstone) != nullptr;
}

qint64 parseIntOr(const QJsonValue &value, qint64 fallback) {
    if (value.isDouble()) {
        const double number = std::trunc(value.toDouble());
        // Exact powers of two: converting anything outside them would be undefined.
        const double limit = std::ldexp(1.0, 63);
        return std::isfinite(number) && number >= -limit && number < limit ? qint64(number)
                                                                           : fallback;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().toLongLong(&ok);
        return ok ? number : fallback;
    }
    return fallback;
}

RoomRole RoomPermissions::roleOf(const QString &userId) const {
    const qint64 level = room_.powerLevelOf(userId);
    if (room_.creators().contains(userId) || level >= ownerLevel) {
        return RoomRole::owner;
    }
    return level >= adminLevel ? RoomRole::admin : RoomRole::member;
}

RoomRole RoomPermissions::ownRole() const {
    return roleOf(ownUserIdOf(room_));
}

bool RoomPermissions::isJoinedAdmin() const {
    return room_.membership() == Membership::join && !room_.directChatPartnerId() &&
           ownRole() != RoomRole::member;
}

bool RoomPermissions::canChangePowerOf(const RoomMember &member) const {
    if (!room_.hasPowerFor(eventType::roomPowerLevels)) {
        return false;
    }
    return room_.powerLevelOf(member.userId()) < room_.ownPowerLevel() ||
           member.userId() == ownUserIdOf(room_);
}

bool RoomPermissions::canRemoveMember(const RoomMember &member) const {
    return isJoinedAdmin() && member.userId() != ownUserIdOf(room_) &&
           roleOf(member.userId()) != RoomRole::owner && canBeKicked(member);
}

bool RoomPermissions::canManageMember(const RoomMember &member) const {
    return canActOnMember(member) || canDemoteAdmin(member) || canRemoveMember(member);
}

bool RoomPermissions::membersCan(MemberPermission permission) const {
    const QJsonObject content = powerLevelsContent();
    const qint64 stateDefault = parseIntOr(content.value(QStringLiteral("state_default")), 50);
    const QJsonValue eventsValue = content.value(QStringLiteral("events"));
    const QJsonObject events = eventsValue.isObject() ? eventsValue.toObject() : QJsonObject();
    const auto below = [](qint64 level) { return level < adminLevel; };
    switch (permission) {
    case MemberPermission::messages:
        return below(parseIntOr(content.value(QStringLiteral("events_default")), 0));
    case MemberPermission::addMembers:
        return below(parseIntOr(content.value(QStringLiteral("invite")), 0));
    case MemberPermission::pinMessages:
        return below(parseIntOr(events.value(eventType::roomPinnedEvents), stateDefault));
    case MemberPermission::editInfo:
        for (const QString &type : {QStringLiteral("m.room.name"), QStringLiteral("m.room.avatar"),
                                    QStringLiteral("m.room.topic")}) {
            if (!below(parseIntOr(events.value(type), stateDefault))) {
                return false;
            }
        }
        return true;
    }
    return false;
}

bool RoomPermissions::canDemoteAdmin(const RoomMember &member) const {
    return isJoinedAdmin() && roleOf(ownUserIdOf(room_)) == RoomRole::owner &&
           roleOf(member.userId()) == RoomRole::admin && member.canChangePowerLevel();
}

bool RoomPermissions::canActOnMember(const RoomMember &member) const {
    return isJoinedAdmin() && room_.hasPowerFor(eventType::roomPowerLevels) &&
           member.membership() == Membership::join && roleOf(member.userId()) == RoomRole::member &&
           member.canChangePowerLevel();
}

QJsonObject RoomPermissions::powerLevelsContent() const {
    const RoomEvent *powerLevels = room_.stateEvent(eventType::roomPowerLevels);
    if (!powerLevels) {
        return {};
    }
    return QJsonDocument::fromJson(QJsonDocument(powerLevels->content()).toJson()).object();
}

bool isAdminOrOwnerMember(const RoomMember &member) {
    return member.room && RoomPermissions(*member.room).roleOf(member.userId()) != RoomRole::member;
}

} // namespace zv
