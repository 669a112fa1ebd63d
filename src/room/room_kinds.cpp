#include "room/room_kinds.h"

#include "api/json_reads.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "api/same_object.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/timeline_display.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>

#include <unordered_map>

namespace zv {

namespace {

// The bridged direct chats of one client, built from one "m.direct" object.
struct DirectBridgeCache {
    QJsonObject source;
    QHash<QString, const LinkedSystem *> rooms;
};

// Keyed by the client; an entry goes when its client is destroyed.
std::unordered_map<const RoomHost *, DirectBridgeCache> &directBridgeCaches() {
    static std::unordered_map<const RoomHost *, DirectBridgeCache> caches;
    return caches;
}

DirectBridgeCache &cacheOf(const RoomHost *host) {
    auto &caches = directBridgeCaches();
    auto it = caches.find(host);
    if (it == caches.end()) {
        it = caches.emplace(host, DirectBridgeCache()).first;
        QObject::connect(host, &QObject::destroyed, [host] { directBridgeCaches().erase(host); });
    }
    return it->second;
}

bool isJoinOrInvite(const RoomEvent *member) {
    if (!member) {
        return false;
    }
    const QString membership = member->content().value(QStringLiteral("membership")).toString();
    return membership == QLatin1String("join") || membership == QLatin1String("invite");
}

} // namespace

const QList<LinkedSystem> &linkedSystems() {
    static const QList<LinkedSystem> systems{
        {QStringLiteral("telegram"), QStringLiteral("Telegram"), QStringLiteral("telegrambot"),
         QStringLiteral("telegram_"), QT_TRID_NOOP("chatListTelegramEmpty")}};
    return systems;
}

QString LinkedSystem::emptyFolderText() const {
    return qtTrId(emptyFolderTextId);
}

const LinkedSystem &telegramLinkedSystem() {
    return linkedSystems().first();
}

const LinkedSystem *linkedSystemById(const QString &id) {
    for (const LinkedSystem &system : linkedSystems()) {
        if (system.id == id) {
            return &system;
        }
    }
    return nullptr;
}

std::optional<QString> userIdLocalpart(const QString &userId) {
    if (!userId.startsWith(QLatin1Char('@'))) {
        return std::nullopt;
    }
    const qsizetype colon = userId.indexOf(QLatin1Char(':'));
    if (colon <= 1 || colon == userId.size() - 1) {
        return std::nullopt;
    }
    return userId.mid(1, colon - 1);
}

std::optional<QString> userIdServerName(const QString &userId) {
    if (!userId.startsWith(QLatin1Char('@'))) {
        return std::nullopt;
    }
    const qsizetype colon = userId.indexOf(QLatin1Char(':'));
    if (colon <= 1 || colon == userId.size() - 1) {
        return std::nullopt;
    }
    return userId.mid(colon + 1);
}

const LinkedSystem *linkedSystemOfBot(const QString &userId) {
    const std::optional<QString> localpart = matrixIdLocalpart(userId);
    if (!localpart) {
        return nullptr;
    }
    for (const LinkedSystem &system : linkedSystems()) {
        if (system.botLocalpart == *localpart) {
            return &system;
        }
    }
    return nullptr;
}

const LinkedSystem *linkedSystemOfPuppet(const QString &userId) {
    const std::optional<QString> localpart = userIdLocalpart(userId);
    if (!localpart) {
        return nullptr;
    }
    for (const LinkedSystem &system : linkedSystems()) {
        if (localpart->startsWith(system.puppetPrefix)) {
            return &system;
        }
    }
    return nullptr;
}

bool isBridgedUser(const QString &userId) {
    return linkedSystemOfPuppet(userId) || linkedSystemOfBot(userId);
}

bool isCompanyBotUser(const QString &userId) {
    static const QStringList bots{QStringLiteral("casebot"), QStringLiteral("otpbot"),
                                  QStringLiteral("zavivari")};
    const std::optional<QString> localpart = matrixIdLocalpart(userId);
    return localpart && bots.contains(*localpart);
}

bool isPersonUser(const QString &userId) {
    return !isBridgedUser(userId) && !isCompanyBotUser(userId);
}

bool matrixIdIsColleague(const QString &userId, const QString &ownUserId) {
    if (userId == ownUserId) {
        return false;
    }
    const std::optional<QString> server = matrixIdServer(userId);
    return server && server == matrixIdServer(ownUserId) && isPersonUser(userId);
}

bool isSpace(const Room &room) {
    const RoomEvent *create = room.stateEvent(eventType::roomCreate);
    return create && create->content().value(QStringLiteral("type")).toString() == roomType::space;
}

const LinkedSystem *directChatLinkedSystem(const Room &room) {
    const RoomHost *host = room.host();
    if (!host) {
        return nullptr;
    }
    const auto direct = host->accountData().constFind(eventType::direct);
    if (direct == host->accountData().constEnd()) {
        return nullptr;
    }
    DirectBridgeCache &cache = cacheOf(host);
    if (!sameObject(cache.source, direct->content) || cache.source.isEmpty()) {
        cache.source = direct->content;
        cache.rooms.clear();
        for (auto it = direct->content.constBegin(); it != direct->content.constEnd(); ++it) {
            const std::optional<QString> localpart = userIdLocalpart(it.key());
            const LinkedSystem *system = nullptr;
            for (const LinkedSystem &candidate : linkedSystems()) {
                if (localpart && candidate.botLocalpart == *localpart) {
                    system = &candidate;
                    break;
                }
            }
            if (!system || !it.value().isArray()) {
                continue;
            }
            for (const QJsonValue &roomId : it.value().toArray()) {
                if (roomId.isString()) {
                    cache.rooms.insert(roomId.toString(), system);
                }
            }
        }
    }
    return cache.rooms.value(room.id());
}

const LinkedSystem *roomLinkedSystem(const Room &room) {
    // Bridge state of either event type, any state key.
    for (const QString &type : {eventType::bridge, QStringLiteral("uk.quell-run.bridge")}) {
        const auto states = room.states().constFind(type);
        if (states == room.states().constEnd()) {
            continue;
        }
        for (const RoomEvent &event : *states) {
            const QJsonObject protocol =
                event.content().value(QStringLiteral("protocol")).toObject();
            if (const auto id = tryGetValue<QString>(protocol, QStringLiteral("id"))) {
                if (const LinkedSystem *system = linkedSystemById(*id)) {
                    return system;
                }
            }
        }
    }
    const RoomEvent *create = room.stateEvent(eventType::roomCreate);
    if (create) {
        if (const LinkedSystem *system = linkedSystemOfBot(create->sender())) {
            return system;
        }
        if (const LinkedSystem *system =
                linkedSystemOfBot(create->content().value(QStringLiteral("creator")).toString())) {
            return system;
        }
    }
    if (isSpace(room)) {
        return nullptr;
    }
    const QList<QString> heroes = room.summary().heroes.value_or(QList<QString>());
    for (const QString &hero : heroes) {
        if (const LinkedSystem *system = linkedSystemOfPuppet(hero)) {
            return system;
        }
    }
    if (const LinkedSystem *system = directChatLinkedSystem(room)) {
        return system;
    }

    const std::optional<QString> ownId = room.host() ? room.host()->userID() : std::nullopt;
    const RoomEvent *ownMember = ownId ? room.stateEvent(eventType::roomMember, *ownId) : nullptr;
    QStringList candidates;
    const auto add = [&candidates](const QString &id) {
        if (!id.isEmpty() && !candidates.contains(id)) {
            candidates.append(id);
        }
    };
    if (ownId) {
        if (const std::optional<QString> server = matrixIdServer(*ownId)) {
            for (const LinkedSystem &system : linkedSystems()) {
                add(QLatin1Char('@') + system.botLocalpart + QLatin1Char(':') + *server);
            }
        }
    }
    for (const QString &hero : heroes) {
        add(hero);
    }
    if (create) {
        add(create->sender());
    }
    if (ownMember) {
        add(ownMember->sender());
    }
    const int memberCount = room.summary().joinedMemberCount.value_or(0) +
                            room.summary().invitedMemberCount.value_or(0);
    for (const QString &candidate : candidates) {
        const LinkedSystem *system = linkedSystemOfBot(candidate);
        if (!system) {
            continue;
        }
        if (room.membership() == Membership::invite && ownMember &&
            ownMember->sender() == candidate &&
            ownMember->content().value(QStringLiteral("is_direct")).toBool(false) &&
            ownMember->content().value(QStringLiteral("is_direct")).isBool()) {
            return system;
        }
        if (memberCount == 2 && isJoinOrInvite(room.stateEvent(eventType::roomMember, candidate))) {
            return system;
        }
    }
    return nullptr;
}

BridgeRoomKind classifyBridgeRoom(const QJsonObject &bridge, const QJsonObject &powerLevels,
                                  bool isDirect) {
    if (bridge.value(QStringLiteral("com.beeper.room_type.v2")).toString() ==
        QLatin1String("space")) {
        return BridgeRoomKind::space;
    }
    const QJsonValue channel = bridge.value(QStringLiteral("channel"));
    const QJsonValue channelId = channel.toObject().value(QStringLiteral("id"));
    if (channel.isObject() && channelId.isString()) {
        static const QRegularExpression user(QStringLiteral("^user:\\d+$"));
        static const QRegularExpression chat(QStringLiteral("^chat:\\d+$"));
        static const QRegularExpression broadcast(QStringLiteral("^channel:\\d+(?::(-?\\d+))?$"));
        const QString id = channelId.toString();
        if (user.match(id).hasMatch()) {
            return BridgeRoomKind::direct;
        }
        if (chat.match(id).hasMatch()) {
            return BridgeRoomKind::group;
        }
        if (const QRegularExpressionMatch match = broadcast.match(id); match.hasMatch()) {
            if (match.hasCaptured(1)) {
                return match.captured(1).startsWith(QLatin1Char('-')) ? BridgeRoomKind::space
                                                                      : BridgeRoomKind::group;
            }
            const QJsonValue eventsDefault = powerLevels.value(QStringLiteral("events_default"));
            return eventsDefault.isDouble() && eventsDefault.toDouble() > 0
                       ? BridgeRoomKind::channel
                       : BridgeRoomKind::group;
        }
    }
    if (isDirect) {
        return BridgeRoomKind::direct;
    }
    return bridge.value(QStringLiteral("com.beeper.room_type")).toString() == QLatin1String("dm")
               ? BridgeRoomKind::direct
               : BridgeRoomKind::group;
}

BridgeRoomKind bridgeRoomKindOf(Room &room) {
    if (const std::optional<BridgeRoomKind> kind = bridgedChatKindOf(room)) {
        return *kind;
    }
    const RoomEvent *powerLevels = room.stateEvent(eventType::roomPowerLevels, QString());
    return classifyBridgeRoom(QJsonObject(), powerLevels ? powerLevels->content() : QJsonObject(),
                              room.directChatPartnerId().has_value());
}

std::optional<BridgeRoomKind> bridgedChatKindOf(Room &room) {
    const auto hasTextChannel = [](const QJsonObject &content) {
        const QJsonValue channel = content.value(QStringLiteral("channel"));
        return channel.isObject() && channel.toObject().value(QStringLiteral("id")).isString();
    };
    std::optional<QJsonObject> candidate;
    for (const QString &type : {eventType::bridge, QStringLiteral("uk.quell-run.bridge")}) {
        const auto states = room.states().constFind(type);
        if (states != room.states().constEnd()) {
            for (const RoomEvent &event : *states) {
                const QJsonValue protocol = event.content().value(QStringLiteral("protocol"));
                if (!protocol.isObject() ||
                    protocol.toObject().value(QStringLiteral("id")).toString() !=
                        telegramLinkedSystem().id) {
                    continue;
                }
                candidate = event.content();
                if (hasTextChannel(*candidate)) {
                    break;
                }
            }
        }
        if (candidate && candidate->value(QStringLiteral("channel")).isObject()) {
            break;
        }
    }
    bool known = candidate.has_value();
    QJsonObject work = candidate.value_or(QJsonObject());
    for (const QString &type :
         {QStringLiteral("com.beeper.room_type"), QStringLiteral("com.beeper.room_type.v2")}) {
        const RoomEvent *event = room.stateEvent(type, QString());
        const QJsonValue roomType =
            event ? event->content().value(QStringLiteral("room_type")) : QJsonValue();
        if (roomType.isString()) {
            work.insert(type, roomType);
            known = true;
        }
    }
    if (!known) {
        return std::nullopt;
    }
    const RoomEvent *powerLevels = room.stateEvent(eventType::roomPowerLevels, QString());
    return classifyBridgeRoom(work, powerLevels ? powerLevels->content() : QJsonObject(),
                              room.directChatPartnerId().has_value());
}

bool isTelegramBridgeSpace(Room &room) {
    if (isSpace(room)) {
        return true;
    }
    return roomLinkedSystem(room) == &telegramLinkedSystem() &&
           bridgeRoomKindOf(room) == BridgeRoomKind::space;
}

bool isTelegramBotChat(Room &room) {
    if (isSpace(room) || roomLinkedSystem(room) != &telegramLinkedSystem()) {
        return false;
    }
    if (room.states().contains(eventType::bridge) ||
        room.states().contains(QStringLiteral("uk.quell-run.bridge"))) {
        return false;
    }
    if (directChatLinkedSystem(room) == &telegramLinkedSystem()) {
        return true;
    }
    const std::optional<QString> ownId = room.host() ? room.host()->userID() : std::nullopt;
    const RoomEvent *own = ownId ? room.stateEvent(eventType::roomMember, *ownId) : nullptr;
    if (own && own->content().value(QStringLiteral("is_direct")).toBool(false) &&
        linkedSystemOfBot(own->sender()) == &telegramLinkedSystem()) {
        return true;
    }
    for (const QString &hero : room.summary().heroes.value_or(QList<QString>())) {
        if (linkedSystemOfBot(hero) == &telegramLinkedSystem()) {
            return true;
        }
    }
    return false;
}

bool isTelegramChat(Room &room) {
    return roomLinkedSystem(room) == &telegramLinkedSystem() && !isTelegramBridgeSpace(room) &&
           !isTelegramBotChat(room) &&
           (room.membership() == Membership::join || room.membership() == Membership::invite);
}

std::optional<QString> telegramBridgeFilterLogin(const QString &filter) {
    const QString prefix = QStringLiteral("bridge.telegram.");
    if (!filter.startsWith(prefix) || filter.size() <= prefix.size()) {
        return std::nullopt;
    }
    return filter.mid(prefix.size());
}

std::optional<QString> caseBotUserId(const Room &room) {
    const std::optional<QString> server = matrixIdServer(room.canonicalAlias());
    if (!server || server->isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("@casebot:") + *server;
}

bool isDeveloperAlert(const Event &event) {
    if (!event.room || !isDevelopersRoom(*event.room) ||
        event.sender != caseBotUserId(*event.room)) {
        return false;
    }
    return event.content.value(QStringLiteral("com.zavivari.case.escalate")).isObject() ||
           isRtcNotification(event);
}

bool isColleagueInvite(const Room &room) {
    if (room.membership() != Membership::invite || !room.host() || !room.host()->userID()) {
        return false;
    }
    const QString &ownId = *room.host()->userID();
    const RoomEvent *own = room.stateEvent(eventType::roomMember, ownId);
    if (!own) {
        return false;
    }
    const QString inviter = own->sender();
    const std::optional<QString> inviterServer = matrixIdServer(inviter);
    return inviterServer && inviterServer == matrixIdServer(ownId) && !isBridgedUser(inviter) &&
           !roomLinkedSystem(room);
}

} // namespace zv

namespace zv {

bool canLeaveRoom(const Room &room) {
    if (isDevelopersRoom(room) || isAnnouncementsRoom(room)) {
        return false;
    }
    constexpr qint64 managerLevel = 100;
    return !room.stateEvent(QStringLiteral("com.zavivari.managed_room")) ||
           room.ownPowerLevel() >= managerLevel;
}

bool canStartCall(const Room &room) {
    return room.hasPowerFor(QStringLiteral("org.matrix.msc3401.call.member")) &&
           !isAnnouncementsRoom(room);
}

} // namespace zv
