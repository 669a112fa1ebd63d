#include "room/room.h"

#include "api/async.h"
#include "api/format_exception.h"
#include "api/get_room_events_response.h"
#include "api/json_fields.h"
#include "api/json_reads.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room_member.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace zv {

namespace {

std::optional<QString> textOf(const QJsonValue &value) {
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// Room versions are texts ("12"); a number is taken as well.
qint64 roomVersionNumber(const QJsonValue &value) {
    if (const auto number = JsonType<qint64>::from(value)) {
        return *number;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().toLongLong(&ok);
        return ok ? number : 0;
    }
    return 0;
}

} // namespace

QString toText(Membership membership) {
    switch (membership) {
    case Membership::ban:
        return QStringLiteral("ban");
    case Membership::invite:
        return QStringLiteral("invite");
    case Membership::join:
        return QStringLiteral("join");
    case Membership::knock:
        return QStringLiteral("knock");
    case Membership::leave:
        break;
    }
    return QStringLiteral("leave");
}

std::optional<Membership> membershipFromText(const QString &text) {
    for (Membership m : {Membership::ban, Membership::invite, Membership::join, Membership::knock,
                         Membership::leave}) {
        if (toText(m) == text) {
            return m;
        }
    }
    return std::nullopt;
}

QJsonObject Tag::toJson() const {
    QJsonObject json = content;
    if (order) {
        json.insert(QStringLiteral("order"), *order);
    }
    return json;
}

Room::Room(Client *client, QString id, Membership membership, int notificationCount,
           int highlightCount, std::optional<QString> prevBatch, RoomSummary summary,
           std::optional<Event> lastEvent)
    : id(std::move(id))
    , membership(membership)
    , notificationCount(notificationCount)
    , highlightCount(highlightCount)
    , prevBatch(std::move(prevBatch))
    , summary(std::move(summary))
    , lastEvent(std::move(lastEvent))
    , client(client) {}

std::shared_ptr<Room> Room::fromJson(const QJsonObject &json, Client *client) {
    const QString id = requireField<QString>(json, QStringLiteral("id"));
    const Membership membership =
        membershipFromText(json.value(QStringLiteral("membership")).toString())
            .value_or(Membership::join);
    const int notifications = requireField<int>(json, QStringLiteral("notification_count"));
    const int highlights = requireField<int>(json, QStringLiteral("highlight_count"));
    const std::optional<QString> prevBatch =
        optionalField<QString>(json, QStringLiteral("prev_batch"));
    const RoomSummary summary =
        RoomSummary::fromJson(requireField<QJsonObject>(json, QStringLiteral("summary")));
    auto room = std::make_shared<Room>(client, id, membership, notifications, highlights, prevBatch,
                                       summary);
    const QJsonValue last = json.value(QStringLiteral("last_event"));
    if (!last.isUndefined() && !last.isNull()) {
        if (!last.isObject()) {
            throwWrongFieldType(QStringLiteral("last_event"), QStringLiteral("Map"), last);
        }
        // Built before lastEvent is set, so an old sending preview keeps its status.
        room->lastEvent = Event::fromJson(last.toObject(), room.get());
    }
    return room;
}

QJsonObject Room::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("membership"), toText(membership));
    json.insert(QStringLiteral("highlight_count"), highlightCount);
    json.insert(QStringLiteral("notification_count"), notificationCount);
    json.insert(QStringLiteral("prev_batch"), prevBatch ? QJsonValue(*prevBatch) : QJsonValue());
    json.insert(QStringLiteral("summary"), summary.toJson());
    json.insert(QStringLiteral("last_event"),
                lastEvent ? QJsonValue(lastEvent->toJson()) : QJsonValue());
    return json;
}

const RoomEvent *Room::stateEvent(const QString &type, const QString &stateKey) const {
    const auto byType = states.constFind(type);
    if (byType == states.constEnd()) {
        return nullptr;
    }
    const auto it = byType->constFind(stateKey);
    return it == byType->constEnd() ? nullptr : &it.value();
}

void Room::storeStateEvent(const RoomEvent &event) {
    if (const Event *full = event.full(); full && full->roomId.value_or(QString()) != id) {
        Logger::instance().wtf(QStringLiteral("Tried to set state event for wrong room!"));
        return;
    }
    if (!event.stateKey()) {
        Logger::instance().warning(QStringLiteral("Tried to set a non state event with type \"") +
                                   event.type() + QStringLiteral("\" as state event for a room"));
        return;
    }
    states[event.type()].insert(*event.stateKey(), event);
    if (client) {
        client->onRoomStateEvent.add(RoomStateUpdate{id, event});
    }
}

QString Room::name() const {
    const RoomEvent *event = stateEvent(eventType::roomName);
    return event ? textOf(event->content().value(QStringLiteral("name"))).value_or(QString())
                 : QString();
}

QString Room::canonicalAlias() const {
    const RoomEvent *event = stateEvent(eventType::roomCanonicalAlias);
    return event ? textOf(event->content().value(QStringLiteral("alias"))).value_or(QString())
                 : QString();
}

std::optional<QString> Room::encryptionAlgorithm() const {
    const RoomEvent *event = stateEvent(eventType::roomEncryption);
    if (!event) {
        return std::nullopt;
    }
    return textOf(event->content().value(QStringLiteral("algorithm"))).value_or(QString());
}

QDateTime Room::latestEventTime() const {
    if (lastEvent) {
        return lastEvent->originServerTs;
    }
    if (membership == Membership::invite) {
        return client ? client->clock().now() : QDateTime::currentDateTimeUtc();
    }
    if (const RoomEvent *create = stateEvent(eventType::roomCreate); create && create->full()) {
        return create->full()->originServerTs;
    }
    // Year 0 in astronomical numbering: before every real event.
    return QDateTime(QDate(-1, 1, 1), QTime(0, 0));
}

QMap<QString, Tag> Room::tags() const {
    QMap<QString, Tag> result;
    const auto data = roomAccountData.constFind(eventType::tag);
    if (data == roomAccountData.constEnd()) {
        return result;
    }
    const QJsonValue tagsValue = data->content.value(QStringLiteral("tags"));
    if (!tagsValue.isObject()) {
        return result;
    }
    static const QSet<QString> knownTags{roomTag::favourite, roomTag::lowPriority,
                                         QStringLiteral("m.server_notice")};
    const QJsonObject entries = tagsValue.toObject();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (it.key().startsWith(QLatin1String("m.")) && !knownTags.contains(it.key())) {
            continue;
        }
        Tag tag;
        if (it.value().isObject()) {
            QJsonObject content = it.value().toObject();
            const QJsonValue order = content.take(QStringLiteral("order"));
            if (order.isDouble()) {
                tag.order = order.toDouble();
            }
            tag.content = content;
        }
        result.insert(it.key(), tag);
    }
    return result;
}

bool Room::isMarkedUnread() const {
    auto data = roomAccountData.constFind(eventType::markedUnread);
    if (data == roomAccountData.constEnd()) {
        data = roomAccountData.constFind(QStringLiteral("com.tamrisk.marked_unread"));
    }
    if (data == roomAccountData.constEnd()) {
        return false;
    }
    const QJsonValue unread = data->content.value(QStringLiteral("unread"));
    return unread.isBool() && unread.toBool();
}

std::optional<QString> Room::directChatPartnerId() {
    QJsonObject direct;
    if (client) {
        const auto it = client->accountData().constFind(eventType::direct);
        if (it != client->accountData().constEnd()) {
            direct = it->content;
        }
    }
    const auto roomsOf = [&](const QString &userId) {
        const QJsonValue value = direct.value(userId);
        return value.isArray() ? value.toArray() : QJsonArray();
    };
    if (directChatPartnerCache && roomsOf(*directChatPartnerCache).contains(id)) {
        return directChatPartnerCache;
    }
    if (membership == Membership::invite) {
        if (!client || !client->userID()) {
            return std::nullopt;
        }
        const RoomEvent *own = stateEvent(eventType::roomMember, *client->userID());
        if (own) {
            const QJsonValue isDirect = own->content().value(QStringLiteral("is_direct"));
            if (isDirect.isBool() && isDirect.toBool()) {
                directChatPartnerCache = own->sender();
                return directChatPartnerCache;
            }
        }
    }
    for (auto it = direct.constBegin(); it != direct.constEnd(); ++it) {
        if (roomsOf(it.key()).contains(id)) {
            if (isValidMatrixId(it.key())) {
                directChatPartnerCache = it.key();
                return directChatPartnerCache;
            }
            break;
        }
    }
    directChatPartnerCache.reset();
    return std::nullopt;
}

QSet<QString> Room::creators() const {
    QSet<QString> result;
    const RoomEvent *create = stateEvent(eventType::roomCreate);
    if (!create) {
        return result;
    }
    result.insert(create->sender());
    const QJsonValue additional = create->content().value(QStringLiteral("additional_creators"));
    if (additional.isArray()) {
        for (const QJsonValue &user : additional.toArray()) {
            if (user.isString()) {
                result.insert(user.toString());
            }
        }
    }
    return result;
}

qint64 Room::powerLevelOf(const QString &userId) const {
    const RoomEvent *create = stateEvent(eventType::roomCreate);
    if (create && creators().contains(userId) &&
        roomVersionNumber(create->content().value(QStringLiteral("room_version"))) >= 12) {
        return creatorPowerLevel;
    }
    if (const RoomEvent *powerLevels = stateEvent(eventType::roomPowerLevels)) {
        // Once a room has power levels they alone decide, as the server checks them: the
        // table, else its default, else 0, for the creator as for everyone else.
        const QJsonObject &content = powerLevels->content();
        const QJsonValue users = content.value(QStringLiteral("users"));
        if (const auto level = JsonType<qint64>::from(users.toObject().value(userId))) {
            return *level;
        }
        if (const auto level =
                JsonType<qint64>::from(content.value(QStringLiteral("users_default")))) {
            return *level;
        }
        return 0;
    }
    // A room without power levels: its creator holds what it created the room with.
    return create && create->sender() == userId ? 100 : 0;
}

bool Room::canDo(const QString &userId, const QString &notificationKey) const {
    qint64 needed = 50;
    if (const RoomEvent *powerLevels = stateEvent(eventType::roomPowerLevels)) {
        const QJsonValue notifications =
            powerLevels->content().value(QStringLiteral("notifications"));
        if (const auto level =
                JsonType<qint64>::from(notifications.toObject().value(notificationKey))) {
            needed = *level;
        }
    }
    return powerLevelOf(userId) >= needed;
}

QList<RoomMember> Room::members(const QSet<Membership> &filter) const {
    QList<RoomMember> result;
    const auto byType = states.constFind(eventType::roomMember);
    if (byType == states.constEnd()) {
        return result;
    }
    for (const RoomEvent &event : *byType) {
        if (event.type() != eventType::roomMember) {
            continue;
        }
        RoomMember member = RoomMember::fromStateEvent(event, const_cast<Room *>(this));
        if (filter.contains(member.membership())) {
            result.append(std::move(member));
        }
    }
    return result;
}

bool Room::participantListComplete() const {
    if (!summary.joinedMemberCount || !summary.invitedMemberCount) {
        return false;
    }
    const QList<RoomMember> all = members({Membership::join, Membership::invite});
    qsizetype joined = 0;
    qsizetype invited = 0;
    for (const RoomMember &member : all) {
        (member.membership() == Membership::join ? joined : invited)++;
    }
    return joined == *summary.joinedMemberCount && invited == *summary.invitedMemberCount;
}

bool Room::isServiceRoom() const {
    if (!client || !client->userID()) {
        return false;
    }
    const auto bot = companyBotUserId(*client);
    if (!bot) {
        return false;
    }
    const RoomEvent *marker = stateEvent(eventType::companyServiceRoom);
    const RoomEvent *create = stateEvent(eventType::roomCreate);
    return (marker && marker->sender() == *bot) || (create && create->sender() == *bot);
}

bool Room::isHiddenServiceRoom() const {
    return isServiceRoom() && !(client && client->isCompanyOwner());
}

QCoro::Task<void> Room::applySyntheticSyncUpdate(SyncUpdate update) {
    Client *owner = client;
    co_await owner->database().transaction(
        [owner, &update](StoreTransaction &t) -> QCoro::Task<void> {
            co_await owner->handleSync(update, std::nullopt, &t);
        });
}

QCoro::Task<std::optional<Event>> Room::refreshLastEvent(std::chrono::milliseconds timeout) {
    if (membership != Membership::join || !client) {
        co_return std::nullopt;
    }
    const QPointer<Client> owner(client);
    QJsonArray types;
    for (const QString &type : client->roomPreviewLastEvents()) {
        types.append(type);
    }
    const QJsonObject filter{{QStringLiteral("types"), types}};
    const QString filterText =
        QString::fromUtf8(QJsonDocument(filter).toJson(QJsonDocument::Compact));
    const AbortTrigger abort;
    const GetRoomEventsResponse answer = co_await withTimeout(
        client->getRoomEvents(id, Direction::b, 1, filterText, std::nullopt, abort),
        client->clock(), timeout, QStringLiteral("Refreshing the last event timed out"), abort);
    if (!owner) {
        co_return std::nullopt;
    }
    if (answer.chunk.isEmpty()) {
        if (lastEvent && lastEvent->type == eventType::refreshingLastEvent) {
            lastEvent.reset();
        }
        Logger::instance().debug(QStringLiteral("No last event found for room"), id);
        co_return std::nullopt;
    }
    Event event = Event::fromMatrixEvent(answer.chunk.first(), this, EventStatus::synced);
    if (event.type == eventType::roomEncrypted && owner->encryption()) {
        event = co_await owner->encryption()->decryptRoomEvent(std::move(event));
        if (!owner) {
            co_return std::nullopt;
        }
    }
    lastEvent = event;
    Logger::instance().debug(QStringLiteral("Refreshed last event for room"), id);
    JoinedRoomUpdate joined;
    joined.timeline = TimelineUpdate{QList<MatrixEvent>(), false, std::nullopt};
    RoomsUpdate rooms;
    rooms.join = QMap<QString, JoinedRoomUpdate>{{id, joined}};
    SyncUpdate update;
    update.rooms = rooms;
    co_await applySyntheticSyncUpdate(update);
    co_return event;
}

QCoro::Task<void> Room::loadRemainingStates() {
    if (!partial || !client) {
        co_return;
    }
    QStringList excluded(client->importantStateEvents().cbegin(),
                         client->importantStateEvents().cend());
    const QList<Event> events = co_await client->database().getNonPreloadRoomStates(this, excluded);
    for (const Event &event : events) {
        storeStateEvent(event);
    }
    partial = false;
}

} // namespace zv
