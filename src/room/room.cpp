/*
 * Holds what is known of one room, such as its state events, account data, summary and last event,
 * and derives names, power levels, members and the direct chat partner from it. State comes in
 * through storeStateEvent, which keeps a copy and tells the host; most readers look it up with
 * stateEvent. keptEvents, KeptEvents::ownCopy and replaceKeptEvents belong together in that order
 * and swap the kept data for unshared copies without losing changes made in between. The
 * coroutines at the end fetch the last event from the server and the remaining states from the
 * store.
 */
#include "room/room.h"

#include "api/async.h"
#include "api/equal_as_written.h"
#include "api/format_exception.h"
#include "api/get_room_events_response.h"
#include "api/json_fields.h"
#include "api/json_reads.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "room/own_copy.h"
#include "room/room_host.h"
#include "room/room_member.h"
#include "room/room_store.h"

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
        // A version that is not wholly a number gives 0 and so counts as older than 12 in
        // powerLevelOf.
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

// Searches through toText, so the two directions cannot drift apart. The match is case-sensitive,
// and an unknown or empty text gives none.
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
        // Inserted last, so the field wins over an "order" that the content may hold.
        json.insert(QStringLiteral("order"), *order);
    }
    return json;
}

// The id and the batch token are copied, while the summary and last event are moved in as given
// and may still share memory with their source until replaceKeptEvents swaps them.
Room::Room(RoomHost *host, QString id, Membership membership, int notificationCount,
           int highlightCount, std::optional<QString> prevBatch, RoomSummary summary,
           std::optional<Event> lastEvent)
    : id_(ownCopy(id))
    , membership_(membership)
    , notificationCount_(notificationCount)
    , highlightCount_(highlightCount)
    , prevBatch_(ownCopy(prevBatch))
    , summary_(std::move(summary))
    , lastEvent_(std::move(lastEvent))
    , host_(host) {}

std::shared_ptr<Room> Room::fromJson(const QJsonObject &json, RoomHost *host) {
    const QString id = requireField<QString>(json, QStringLiteral("id"));
    // A missing or unknown membership reads as joined.
    const Membership membership =
        membershipFromText(json.value(QStringLiteral("membership")).toString())
            .value_or(Membership::join);
    const int notifications = requireField<int>(json, QStringLiteral("notification_count"));
    const int highlights = requireField<int>(json, QStringLiteral("highlight_count"));
    const std::optional<QString> prevBatch =
        optionalField<QString>(json, QStringLiteral("prev_batch"));
    const RoomSummary summary =
        RoomSummary::fromJson(requireField<QJsonObject>(json, QStringLiteral("summary")));
    auto room =
        std::make_shared<Room>(host, id, membership, notifications, highlights, prevBatch, summary);
    const QJsonValue last = json.value(QStringLiteral("last_event"));
    // toJson writes null for a room without a last event, so null is accepted like a missing key;
    // any other value that is no object is an error.
    if (!last.isUndefined() && !last.isNull()) {
        if (!last.isObject()) {
            throwWrongFieldType(QStringLiteral("last_event"), QStringLiteral("Map"), last);
        }
        // Built before lastEvent is set, so an old sending preview keeps its status.
        room->lastEvent_ = Event::fromJson(last.toObject(), room.get());
    }
    return room;
}

QJsonObject Room::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("id"), id_);
    json.insert(QStringLiteral("membership"), toText(membership_));
    json.insert(QStringLiteral("highlight_count"), highlightCount_);
    json.insert(QStringLiteral("notification_count"), notificationCount_);
    json.insert(QStringLiteral("prev_batch"), prevBatch_ ? QJsonValue(*prevBatch_) : QJsonValue());
    json.insert(QStringLiteral("summary"), summary_.toJson());
    json.insert(QStringLiteral("last_event"),
                lastEvent_ ? QJsonValue(lastEvent_->toJson()) : QJsonValue());
    return json;
}

// The pointer leads into states_ and holds until the map next changes, so it must not be kept
// across storeStateEvent or a co_await. The lookups use constFind, which does not detach a shared
// map; a detach here would look like a change to replaceKeptEvents.
const RoomEvent *Room::stateEvent(const QString &type, const QString &stateKey) const {
    const auto byType = states_.constFind(type);
    if (byType == states_.constEnd()) {
        return nullptr;
    }
    const auto it = byType->constFind(stateKey);
    return it == byType->constEnd() ? nullptr : &it.value();
}

void Room::storeStateEvent(const RoomEvent &event) {
    // Only full events carry a room id to check; one without it compares as the empty text and is
    // refused too. Stripped events are taken on trust of the caller.
    if (const Event *full = event.full(); full && full->roomId.value_or(QString()) != id_) {
        Logger::instance().wtf(QStringLiteral("Tried to set state event for wrong room!"));
        return;
    }
    // An empty state key is a valid key; only a missing one marks an event that is not state.
    if (!event.stateKey()) {
        Logger::instance().warning(QStringLiteral("Tried to set a non state event with type \"") +
                                   event.type() + QStringLiteral("\" as state event for a room"));
        return;
    }
    const RoomEvent kept = ownCopy(event);
    // An earlier event with the same type and state key is replaced.
    states_[kept.type()].insert(*kept.stateKey(), kept);
    // isServiceRoom derives its remembered answer from these two types, so it must be worked out
    // again.
    if (event.type() == eventType::companyServiceRoom || event.type() == eventType::roomCreate) {
        serviceRoomMemo_.reset();
    }
    // The host is told after the map has changed, so a listener that reads the room finds the new
    // state.
    if (host_) {
        host_->onRoomStateEvent.add(RoomStateUpdate{id_, event});
    }
}

namespace {

template <typename Value>
QMap<QString, Value> ownCopyOfMap(const QMap<QString, Value> &map) {
    QMap<QString, Value> copy;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // The source is walked in ascending key order, so each new entry belongs at the end and
        // the hint spares a search.
        copy.insert(copy.cend(), ownCopy(it.key()), ownCopy(it.value()));
    }
    return copy;
}

} // namespace

Room::KeptEvents Room::KeptEvents::ownCopy() const {
    KeptEvents copy;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        // Inside this member its own name hides the free functions, hence the zv:: prefix.
        copy.states.insert(copy.states.cend(), zv::ownCopy(it.key()), ownCopyOfMap(it.value()));
    }
    copy.ephemerals = ownCopyOfMap(ephemerals);
    copy.roomAccountData = ownCopyOfMap(roomAccountData);
    if (lastEvent) {
        copy.lastEvent = zv::ownCopy(*lastEvent);
    }
    copy.summary = summary;
    if (summary.heroes) {
        for (QString &hero : *copy.summary.heroes) {
            hero = zv::ownCopy(hero);
        }
    }
    return copy;
}

// The maps in the result share their data with the room's. replaceKeptEvents tests that sharing,
// so the caller must hold the snapshot unchanged until then.
Room::KeptEvents Room::keptEvents() const {
    return {states_, ephemerals_, roomAccountData_, lastEvent_, summary_};
}

// `copy` must come from original.ownCopy(). Each part is judged by itself: if a state event is
// stored in between, states_ has detached and keeps its newer content, while untouched account
// data is still swapped.
void Room::replaceKeptEvents(const KeptEvents &original, KeptEvents copy) {
    // A change since keptEvents() detached the room's map from the original.
    if (states_.isSharedWith(original.states)) {
        states_ = std::move(copy.states);
    }
    if (ephemerals_.isSharedWith(original.ephemerals)) {
        ephemerals_ = std::move(copy.ephemerals);
    }
    if (roomAccountData_.isSharedWith(original.roomAccountData)) {
        roomAccountData_ = std::move(copy.roomAccountData);
    }
    // Records without sharing to tell by: the same when they write the same.
    if (equalAsWritten(lastEvent_, original.lastEvent)) {
        lastEvent_ = std::move(copy.lastEvent);
    }
    if (equalAsWritten(summary_, original.summary)) {
        summary_ = std::move(copy.summary);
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

// None means that the room has no encryption event. An event without a readable algorithm gives an
// empty text, so a caller can still tell that encryption was set.
std::optional<QString> Room::encryptionAlgorithm() const {
    const RoomEvent *event = stateEvent(eventType::roomEncryption);
    if (!event) {
        return std::nullopt;
    }
    return textOf(event->content().value(QStringLiteral("algorithm"))).value_or(QString());
}

// Tries the last event, then for an invite the current time, then the creation of the room.
// Stripped create events hold no time and are passed over.
QDateTime Room::latestEventTime() const {
    if (lastEvent_) {
        return lastEvent_->originServerTs;
    }
    if (membership_ == Membership::invite) {
        return host_ ? host_->clock().now() : QDateTime::currentDateTimeUtc();
    }
    if (const RoomEvent *create = stateEvent(eventType::roomCreate); create && create->full()) {
        return create->full()->originServerTs;
    }
    // Year 0 in astronomical numbering: before every real event.
    return QDateTime(QDate(-1, 1, 1), QTime(0, 0));
}

QMap<QString, Tag> Room::tags() const {
    QMap<QString, Tag> result;
    const auto data = roomAccountData_.constFind(eventType::tag);
    if (data == roomAccountData_.constEnd()) {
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
        // Unknown names starting with "m." are dropped, while names without that prefix, such as
        // "u.work", pass unchecked.
        if (it.key().startsWith(QLatin1String("m.")) && !knownTags.contains(it.key())) {
            continue;
        }
        Tag tag;
        if (it.value().isObject()) {
            QJsonObject content = it.value().toObject();
            // The order is taken out so that it stands in one place: {"order": 0.5, "x": 1} gives
            // the order 0.5 and the content {"x": 1}. An order that is no number is lost, and a
            // tag whose value is no object is kept without order or content.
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
    auto data = roomAccountData_.constFind(eventType::markedUnread);
    if (data == roomAccountData_.constEnd()) {
        // The second type is read only when the first is absent, so a stored "false" under the
        // first is not overruled.
        data = roomAccountData_.constFind(QStringLiteral("com.tamrisk.marked_unread"));
    }
    if (data == roomAccountData_.constEnd()) {
        return false;
    }
    const QJsonValue unread = data->content.value(QStringLiteral("unread"));
    return unread.isBool() && unread.toBool();
}

// Answers from the cache, then from the user's own invite, then from the direct chat account data,
// and remembers what it finds.
std::optional<QString> Room::directChatPartnerId() {
    QJsonObject direct;
    if (host_) {
        const auto it = host_->accountData().constFind(eventType::direct);
        if (it != host_->accountData().constEnd()) {
            direct = it->content;
        }
    }
    const auto roomsOf = [&](const QString &userId) {
        const QJsonValue value = direct.value(userId);
        return value.isArray() ? value.toArray() : QJsonArray();
    };
    // The cached partner counts only while the account data still lists this room under that user;
    // otherwise the search runs again.
    if (directChatPartnerCache_ && roomsOf(*directChatPartnerCache_).contains(id_)) {
        return directChatPartnerCache_;
    }
    if (membership_ == Membership::invite) {
        if (!host_ || !host_->userID()) {
            return std::nullopt;
        }
        // An invite can be a direct chat before the account data lists it: the user's own member
        // event then has is_direct set, and its sender is the one who invited.
        const RoomEvent *own = stateEvent(eventType::roomMember, *host_->userID());
        if (own) {
            const QJsonValue isDirect = own->content().value(QStringLiteral("is_direct"));
            if (isDirect.isBool() && isDirect.toBool()) {
                directChatPartnerCache_ = own->sender();
                return directChatPartnerCache_;
            }
        }
    }
    for (auto it = direct.constBegin(); it != direct.constEnd(); ++it) {
        if (roomsOf(it.key()).contains(id_)) {
            if (isValidMatrixId(it.key())) {
                directChatPartnerCache_ = it.key();
                return directChatPartnerCache_;
            }
            // The first entry that lists the room decides; if its key is no valid Matrix id, later
            // entries are not tried.
            break;
        }
    }
    directChatPartnerCache_.reset();
    return std::nullopt;
}

// Lists the sender of the create event and the users it names as additional creators, whatever the
// room version; powerLevelOf applies the version limit.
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
    // From version 12 on, a creator's level stands above the power level table: listed there with
    // 50, a creator still gets creatorPowerLevel. In version 11 the same user gets 50.
    if (create && creators().contains(userId) &&
        roomVersionNumber(create->content().value(QStringLiteral("room_version"))) >= 12) {
        return creatorPowerLevel;
    }
    if (const RoomEvent *powerLevels = stateEvent(eventType::roomPowerLevels)) {
        // Once a room has power levels they alone decide, as the server checks them: the
        // table, else its default, else 0, for the creator as for everyone else.
        const QJsonObject &content = powerLevels->content();
        const QJsonValue users = content.value(QStringLiteral("users"));
        // With "users" giving 50 to one user and "users_default" at 10, that user has 50 and
        // anyone else 10; without the default they would have 0.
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

// Checks the level for a notification key, which is 50 unless the room sets another. If
// "notifications" gives the key 20, a user at 20 passes; without that entry the same user fails.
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
    const auto byType = states_.constFind(eventType::roomMember);
    if (byType == states_.constEnd()) {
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
    return participantListComplete({});
}

// Compares the known members with the counts of the summary, and cannot confirm completeness while
// either count is missing. With 3 joined and 1 invited in the summary, 2 joined and 1 invited in
// memory plus 1 joined from `stored` make the list complete.
bool Room::participantListComplete(const QList<StoredMembership> &stored) const {
    if (!summary_.joinedMemberCount || !summary_.invitedMemberCount) {
        return false;
    }
    const QList<RoomMember> all = members({Membership::join, Membership::invite});
    qsizetype joined = 0;
    qsizetype invited = 0;
    for (const RoomMember &member : all) {
        (member.membership() == Membership::join ? joined : invited)++;
    }
    for (const StoredMembership &member : stored) {
        // The state in memory takes precedence: counting such a user again would count them twice,
        // or bring back someone who has left.
        if (stateEvent(eventType::roomMember, member.userId)) {
            continue;
        }
        if (member.membership == Membership::join) {
            ++joined;
        } else if (member.membership == Membership::invite) {
            ++invited;
        }
    }
    return joined == *summary_.joinedMemberCount && invited == *summary_.invitedMemberCount;
}

bool Room::isServiceRoom() const {
    if (!host_ || !host_->userID()) {
        return false;
    }
    const QString &userId = *host_->userID();
    // The answer is remembered together with the user id it was worked out for, so another account
    // on the host gets its own.
    if (serviceRoomMemo_ && serviceRoomMemo_->first == userId) {
        return serviceRoomMemo_->second;
    }
    const auto bot = companyBotUserId(*host_);
    const RoomEvent *marker = bot ? stateEvent(eventType::companyServiceRoom) : nullptr;
    const RoomEvent *create = bot ? stateEvent(eventType::roomCreate) : nullptr;
    // Either event is enough, but it must come from the bot; a marker sent by someone else does
    // not make a service room.
    const bool service =
        bot && ((marker && marker->sender() == *bot) || (create && create->sender() == *bot));
    serviceRoomMemo_.emplace(userId, service);
    return service;
}

bool Room::isHiddenServiceRoom() const {
    return isServiceRoom() && !(host_ && host_->isCompanyOwner());
}

// Runs a made-up sync update through the host's normal sync handling inside one store transaction.
// The room must have a host.
QCoro::Task<void> Room::applySyntheticSyncUpdate(SyncUpdate update) {
    RoomHost *owner = host_;
    // The lambda refers to `update` in this coroutine's frame, which stays alive because the
    // transaction is awaited below.
    const auto apply = [owner, &update](StoreTransaction &t) -> QCoro::Task<void> {
        co_await owner->handleSync(update, std::nullopt, &t);
    };
    co_await owner->roomStore().transaction(apply);
}

QCoro::Task<std::optional<Event>> Room::refreshLastEvent(std::chrono::milliseconds timeout) {
    if (membership_ != Membership::join || !host_) {
        co_return std::nullopt;
    }
    // The host can be destroyed while the request or the decryption is awaited. The pointer is
    // then null, and the coroutine ends without touching the room again.
    const QPointer<RoomHost> owner(host_);
    QJsonArray types;
    for (const QString &type : host_->roomPreviewLastEvents()) {
        types.append(type);
    }
    const QJsonObject filter{{QStringLiteral("types"), types}};
    const QString filterText =
        QString::fromUtf8(QJsonDocument(filter).toJson(QJsonDocument::Compact));
    const AbortTrigger abort;
    // Reads backwards from the end of the room with a limit of 1, so the answer holds at most the
    // newest event of the listed types.
    const GetRoomEventsResponse answer = co_await withTimeout(
        host_->api().getRoomEvents(id_, Direction::b, 1, filterText, std::nullopt, abort),
        host_->clock(), timeout, QStringLiteral("Refreshing the last event timed out"), abort);
    if (!owner) {
        co_return std::nullopt;
    }
    if (answer.chunk.isEmpty()) {
        // Clears just the placeholder of a running refresh; a real last event stays when the
        // server finds nothing.
        if (lastEvent_ && lastEvent_->type == eventType::refreshingLastEvent) {
            lastEvent_.reset();
        }
        Logger::instance().debug(QStringLiteral("No last event found for room"), id_);
        co_return std::nullopt;
    }
    Event event = Event::fromMatrixEvent(answer.chunk.first(), this, EventStatus::synced);
    // Decrypted before it is stored, so that lastEvent_ receives the result of the decryption.
    if (event.type == eventType::roomEncrypted) {
        event = co_await owner->decryptRoomEvent(std::move(event));
        if (!owner) {
            co_return std::nullopt;
        }
    }
    lastEvent_ = event;
    Logger::instance().debug(QStringLiteral("Refreshed last event for room"), id_);
    JoinedRoomUpdate joined;
    // The timeline is empty because the event is already set above; the update serves to run the
    // host's sync handling for this room.
    joined.timeline = TimelineUpdate{QList<MatrixEvent>(), false, std::nullopt};
    RoomsUpdate rooms;
    rooms.join = QMap<QString, JoinedRoomUpdate>{{id_, joined}};
    SyncUpdate update;
    update.rooms = rooms;
    co_await applySyntheticSyncUpdate(update);
    co_return event;
}

QCoro::Task<void> Room::loadRemainingStates() {
    if (!partial_ || !host_) {
        co_return;
    }
    // These types are left out of the query, which asks the store for the rest.
    QStringList excluded(host_->importantStateEvents().cbegin(),
                         host_->importantStateEvents().cend());
    const QList<Event> events = co_await host_->roomStore().getNonPreloadRoomStates(this, excluded);
    for (const Event &event : events) {
        storeStateEvent(event);
    }
    // Cleared only after the states are in, so if loading throws, the room stays partial and a
    // later call tries again.
    partial_ = false;
}

} // namespace zv
