/*
 * Turns a sync answer into typed records and back. Reading descends from SyncUpdate through
 * RoomsUpdate and readRoomMap into one fromJson per room, whose event lists come from readEvents.
 * An event or room summary that fails with a FormatException is logged and dropped on the spot, so
 * the rest of the answer still gets through. Room ids are passed down only to name the room in
 * those warnings. The free functions at the end tell what an update touches.
 */
#include "api/sync_update.h"

#include "api/format_exception.h"
#include "api/json_reads.h"
#include "api/logger.h"

#include <QJsonArray>

#include <algorithm>
#include <source_location>

namespace zv {

namespace {

const QString eventsKey = QStringLiteral("events");

// A null roomId stands for a list outside any room, such as presence; the pointer is only used
// during the call.
void warnSkippedEvent(const QString &listName, const QString *roomId, const QString &reason) {
    const QString where =
        roomId ? QStringLiteral("room ") + *roomId : QStringLiteral("the sync answer");
    Logger::instance().warning(
        QStringLiteral("Skipping an unreadable event in \"%1\" of %2").arg(listName, where),
        reason);
}

// A bad element is skipped with a warning, never the whole list: the since-token
// moves on after processing, so whatever is dropped here is gone for good, and a
// failing answer would be fetched again and again with the same bad event.
template <typename Event>
QList<Event> readEvents(const QJsonArray &elements, const QString &listName,
                        const QString *roomId) {
    QList<Event> events;
    events.reserve(elements.size());
    for (const QJsonValue &element : elements) {
        // Tested before the conversion, because toObject turns a text or number into an empty
        // object and the warning could no longer name the real type.
        if (!element.isObject()) {
            warnSkippedEvent(listName, roomId,
                             QStringLiteral("Expected an object in \"%1\" but got \"%2\"")
                                 .arg(listName, jsonTypeName(element)));
            continue;
        }
        // Only a FormatException costs just the one event. Any other exception leaves this
        // function and ends the read, so an event type has to report bad input with that class.
        try {
            events.append(Event::fromJson(element.toObject()));
        } catch (const FormatException &e) {
            warnSkippedEvent(listName, roomId, e.message());
        }
    }
    return events;
}

// An event list wrapped as {"events": [...]}.
template <typename Event>
std::optional<QList<Event>> readEventWrapper(const QJsonObject &json, const QString &key,
                                             const QString *roomId) {
    // A missing wrapper and a wrapper without "events" both give nullopt, while {"events": []}
    // gives an empty list. insertEventWrapper keeps that difference when writing.
    const auto wrapper = tryGetMap<QJsonArray>(json, key);
    if (!wrapper) {
        return std::nullopt;
    }
    const auto events = wrapper->constFind(eventsKey);
    if (events == wrapper->constEnd()) {
        return std::nullopt;
    }
    return readEvents<Event>(*events, key, roomId);
}

// Gives the bare array, in list order. The timeline stores it next to its other fields, while
// insertEventWrapper puts it into an object of its own.
template <typename Event>
QJsonArray eventsToJson(const QList<Event> &events) {
    QJsonArray array;
    for (const Event &event : events) {
        array.append(event.toJson());
    }
    return array;
}

// The counterpart of readEventWrapper: a list that is set but empty still writes its wrapper.
template <typename Event>
void insertEventWrapper(QJsonObject &json, const QString &key,
                        const std::optional<QList<Event>> &events) {
    if (events) {
        json.insert(key, QJsonObject{{eventsKey, eventsToJson(*events)}});
    }
}

// An unset record writes no key at all, not a null.
template <typename Record>
void insertRecord(QJsonObject &json, const QString &key, const std::optional<Record> &record) {
    if (record) {
        json.insert(key, record->toJson());
    }
}

// Room can be any type whose fromJson takes the object and the room id. An entry that is no object
// costs only that room, but an exception from Room::fromJson ends the whole map, so the room types
// catch what they want to survive.
template <typename Room>
std::optional<QMap<QString, Room>> readRoomMap(const QJsonObject &json, const QString &key) {
    const auto entries = tryGetValue<QJsonObject>(json, key);
    if (!entries) {
        return std::nullopt;
    }
    QMap<QString, Room> rooms;
    for (auto it = entries->constBegin(); it != entries->constEnd(); ++it) {
        if (!it.value().isObject()) {
            Logger::instance().warning(
                QStringLiteral("Skipping room %1 in \"%2\": its entry is a \"%3\", not an object")
                    .arg(it.key(), key, jsonTypeName(it.value())));
            continue;
        }
        // The entries of a QJsonObject come sorted by key, as a QMap keeps them, so the end is the
        // right place for each new room and saves a search. The hint affects only speed, not the
        // result.
        rooms.insert(rooms.constEnd(), it.key(), Room::fromJson(it.value().toObject(), it.key()));
    }
    return rooms;
}

// A map that is set but empty is written as {}, so it stays distinct from an unset one.
template <typename Room>
void insertRoomMap(QJsonObject &json, const QString &key,
                   const std::optional<QMap<QString, Room>> &rooms) {
    if (!rooms) {
        return;
    }
    QJsonObject entries;
    for (auto it = rooms->constBegin(); it != rooms->constEnd(); ++it) {
        entries.insert(it.key(), it.value().toJson());
    }
    json.insert(key, entries);
}

// Shared by joined and left rooms; without a timeline object the room's timeline stays unset.
std::optional<TimelineUpdate> readTimeline(const QJsonObject &json, const QString &roomId) {
    const auto timeline = tryGetValue<QJsonObject>(json, QStringLiteral("timeline"));
    if (!timeline) {
        return std::nullopt;
    }
    return TimelineUpdate::fromJson(*timeline, roomId);
}

} // namespace

TimelineUpdate TimelineUpdate::fromJson(const QJsonObject &json, const QString &roomId) {
    TimelineUpdate timeline;
    // The timeline holds its events directly beside "limited" and "prev_batch", so the wrapper
    // reader does not fit here.
    const QJsonValue events = json.value(eventsKey);
    if (events.isArray()) {
        timeline.events =
            readEvents<MatrixEvent>(events.toArray(), QStringLiteral("timeline"), &roomId);
    } else {
        // The flag is true only for a value that is present and not null, which separates a
        // wrongly typed "events" from one that was left out. No list is assigned on this path.
        onTypeMismatch(TypeMismatchPolicy::optional, eventsKey,
                       QStringLiteral("List<Map<String, dynamic>>"), jsonTypeName(events),
                       !events.isUndefined() && !events.isNull(), std::source_location::current());
    }
    // In Matrix sync, a limited timeline has a gap before its first event, and prev_batch is the
    // token for paging back from there.
    timeline.limited = tryGetValue<bool>(json, QStringLiteral("limited"));
    timeline.prevBatch = tryGetValue<QString>(json, QStringLiteral("prev_batch"));
    return timeline;
}

QJsonObject TimelineUpdate::toJson() const {
    QJsonObject json;
    if (events) {
        json.insert(eventsKey, eventsToJson(*events));
    }
    if (limited) {
        json.insert(QStringLiteral("limited"), *limited);
    }
    if (prevBatch) {
        json.insert(QStringLiteral("prev_batch"), *prevBatch);
    }
    return json;
}

JoinedRoomUpdate JoinedRoomUpdate::fromJson(const QJsonObject &json, const QString &roomId) {
    JoinedRoomUpdate room;
    if (const auto summary = tryGetValue<QJsonObject>(json, QStringLiteral("summary"))) {
        // A bad summary must not cost the room its events.
        try {
            // The assignment happens only once fromJson has returned. A text as
            // "m.joined_member_count", for example, leaves the summary unset, and the state,
            // timeline and other parts below are still read.
            room.summary = RoomSummary::fromJson(*summary);
        } catch (const FormatException &e) {
            Logger::instance().warning(
                QStringLiteral("Ignoring the unreadable summary of room %1").arg(roomId),
                e.message());
        }
    }
    // In Matrix sync this is the state up to the start of the timeline, so whoever applies the
    // update has to take it before the timeline's events.
    room.state = readEventWrapper<MatrixEvent>(json, QStringLiteral("state"), &roomId);
    room.timeline = readTimeline(json, roomId);
    room.ephemeral = readEventWrapper<BasicEvent>(json, QStringLiteral("ephemeral"), &roomId);
    room.accountData = readEventWrapper<BasicEvent>(json, QStringLiteral("account_data"), &roomId);
    if (const auto counts =
            tryGetValue<QJsonObject>(json, QStringLiteral("unread_notifications"))) {
        room.unreadNotifications = UnreadNotificationCounts::fromJson(*counts);
    }
    return room;
}

QJsonObject JoinedRoomUpdate::toJson() const {
    QJsonObject json;
    insertRecord(json, QStringLiteral("summary"), summary);
    insertEventWrapper(json, QStringLiteral("state"), state);
    insertRecord(json, QStringLiteral("timeline"), timeline);
    insertEventWrapper(json, QStringLiteral("ephemeral"), ephemeral);
    insertEventWrapper(json, QStringLiteral("account_data"), accountData);
    insertRecord(json, QStringLiteral("unread_notifications"), unreadNotifications);
    return json;
}

// An invited room is read from its stripped state alone. The key also serves as the list name in
// warnings, so they point at "invite_state".
InvitedRoomUpdate InvitedRoomUpdate::fromJson(const QJsonObject &json, const QString &roomId) {
    return {readEventWrapper<StrippedStateEvent>(json, QStringLiteral("invite_state"), &roomId)};
}

QJsonObject InvitedRoomUpdate::toJson() const {
    QJsonObject json;
    insertEventWrapper(json, QStringLiteral("invite_state"), inviteState);
    return json;
}

// Reads the same state, timeline and account data as a joined room, but no summary, ephemeral
// events or unread counts.
LeftRoomUpdate LeftRoomUpdate::fromJson(const QJsonObject &json, const QString &roomId) {
    LeftRoomUpdate room;
    room.state = readEventWrapper<MatrixEvent>(json, QStringLiteral("state"), &roomId);
    room.timeline = readTimeline(json, roomId);
    room.accountData = readEventWrapper<BasicEvent>(json, QStringLiteral("account_data"), &roomId);
    return room;
}

QJsonObject LeftRoomUpdate::toJson() const {
    QJsonObject json;
    insertEventWrapper(json, QStringLiteral("state"), state);
    insertRecord(json, QStringLiteral("timeline"), timeline);
    insertEventWrapper(json, QStringLiteral("account_data"), accountData);
    return json;
}

// Works as for an invite, with the stripped events under "knock_state".
KnockRoomUpdate KnockRoomUpdate::fromJson(const QJsonObject &json, const QString &roomId) {
    return {readEventWrapper<StrippedStateEvent>(json, QStringLiteral("knock_state"), &roomId)};
}

QJsonObject KnockRoomUpdate::toJson() const {
    QJsonObject json;
    insertEventWrapper(json, QStringLiteral("knock_state"), knockState);
    return json;
}

// The four sections are read independently, and one the answer lacks stays unset, which is
// different from a section with no rooms in it.
RoomsUpdate RoomsUpdate::fromJson(const QJsonObject &json) {
    RoomsUpdate rooms;
    rooms.join = readRoomMap<JoinedRoomUpdate>(json, QStringLiteral("join"));
    rooms.invite = readRoomMap<InvitedRoomUpdate>(json, QStringLiteral("invite"));
    rooms.leave = readRoomMap<LeftRoomUpdate>(json, QStringLiteral("leave"));
    rooms.knock = readRoomMap<KnockRoomUpdate>(json, QStringLiteral("knock"));
    return rooms;
}

QJsonObject RoomsUpdate::toJson() const {
    QJsonObject json;
    insertRoomMap(json, QStringLiteral("join"), join);
    insertRoomMap(json, QStringLiteral("invite"), invite);
    insertRoomMap(json, QStringLiteral("leave"), leave);
    insertRoomMap(json, QStringLiteral("knock"), knock);
    return json;
}

// A missing list becomes an empty one, so here the two cannot be told apart later. An object with
// only "changed" is written back with an additional empty "left".
DeviceListsUpdate DeviceListsUpdate::fromJson(const QJsonObject &json) {
    return {tryGetList<QString>(json, QStringLiteral("changed")).value_or(QList<QString>()),
            tryGetList<QString>(json, QStringLiteral("left")).value_or(QList<QString>())};
}

QJsonObject DeviceListsUpdate::toJson() const {
    return {{QStringLiteral("changed"), QJsonArray::fromStringList(changed)},
            {QStringLiteral("left"), QJsonArray::fromStringList(left)}};
}

SyncUpdate SyncUpdate::fromJson(const QJsonObject &json) {
    SyncUpdate update;
    // A missing token does not fail the read: an empty nextBatch means that the answer gave none
    // that could be read.
    update.nextBatch = tryGetValue<QString>(json, QStringLiteral("next_batch")).value_or(QString());
    if (const auto rooms = tryGetValue<QJsonObject>(json, QStringLiteral("rooms"))) {
        update.rooms = RoomsUpdate::fromJson(*rooms);
    }
    // These three lists belong to no room, hence the null room id; their warnings speak of "the
    // sync answer" instead.
    update.presence = readEventWrapper<PresenceEvent>(json, QStringLiteral("presence"), nullptr);
    update.accountData =
        readEventWrapper<BasicEvent>(json, QStringLiteral("account_data"), nullptr);
    update.toDevice =
        readEventWrapper<BasicEventWithSender>(json, QStringLiteral("to_device"), nullptr);
    if (const auto deviceLists = tryGetValue<QJsonObject>(json, QStringLiteral("device_lists"))) {
        update.deviceLists = DeviceListsUpdate::fromJson(*deviceLists);
    }
    update.deviceOneTimeKeysCount =
        tryGetMap<int>(json, QStringLiteral("device_one_time_keys_count"));
    update.deviceUnusedFallbackKeyTypes =
        tryGetList<QString>(json, QStringLiteral("device_unused_fallback_key_types"));
    // The prefixed name from before the field was standardised is tried only if the standard one
    // gave nothing. An empty list under the standard name counts as an answer and is kept: it says
    // that no unused fallback key is left, while unset says nothing about them.
    if (!update.deviceUnusedFallbackKeyTypes) {
        update.deviceUnusedFallbackKeyTypes = tryGetList<QString>(
            json, QStringLiteral("org.matrix.msc2732.device_unused_fallback_key_types"));
    }
    return update;
}

QJsonObject SyncUpdate::toJson() const {
    QJsonObject json;
    // Written unconditionally, even when the token is empty, unlike the optional parts below.
    json.insert(QStringLiteral("next_batch"), nextBatch);
    insertRecord(json, QStringLiteral("rooms"), rooms);
    insertEventWrapper(json, QStringLiteral("presence"), presence);
    insertEventWrapper(json, QStringLiteral("account_data"), accountData);
    insertEventWrapper(json, QStringLiteral("to_device"), toDevice);
    insertRecord(json, QStringLiteral("device_lists"), deviceLists);
    if (deviceOneTimeKeysCount) {
        QJsonObject counts;
        for (auto it = deviceOneTimeKeysCount->constBegin();
             it != deviceOneTimeKeysCount->constEnd(); ++it) {
            counts.insert(it.key(), it.value());
        }
        json.insert(QStringLiteral("device_one_time_keys_count"), counts);
    }
    // The list goes out under both names, so a reader that knows either one finds it.
    if (deviceUnusedFallbackKeyTypes) {
        const QJsonArray types = QJsonArray::fromStringList(*deviceUnusedFallbackKeyTypes);
        json.insert(QStringLiteral("device_unused_fallback_key_types"), types);
        json.insert(QStringLiteral("org.matrix.msc2732.device_unused_fallback_key_types"), types);
    }
    return json;
}

// A section that is present but empty does not count: {"join": {}} gives false. Knocked rooms
// count like the other three.
bool changesRooms(const SyncUpdate &update) {
    if (!update.rooms) {
        return false;
    }
    const RoomsUpdate &rooms = *update.rooms;
    return (rooms.join && !rooms.join->isEmpty()) || (rooms.invite && !rooms.invite->isEmpty()) ||
           (rooms.leave && !rooms.leave->isEmpty()) || (rooms.knock && !rooms.knock->isEmpty());
}

// The ids come section by section, in the order join, invite, leave, knock, and sorted within each
// section because QMap iterates by key. Nothing removes duplicates, so an id that stands in two
// sections appears twice.
QStringList changedRoomIds(const SyncUpdate &update) {
    QStringList ids;
    if (!update.rooms) {
        return ids;
    }
    // Generic because the four maps have different room types as values; an unset map adds
    // nothing.
    const auto add = [&ids](const auto &rooms) {
        if (rooms) {
            for (auto it = rooms->cbegin(); it != rooms->cend(); ++it) {
                ids.append(it.key());
            }
        }
    };
    add(update.rooms->join);
    add(update.rooms->invite);
    add(update.rooms->leave);
    add(update.rooms->knock);
    return ids;
}

// Looks at account data, to-device messages and the join, invite and leave maps, and an empty list
// or map counts as nothing. An answer that brings only presence, device lists or key counts gives
// false.
bool hasUpdates(const SyncUpdate &update) {
    if ((update.accountData && !update.accountData->isEmpty()) ||
        (update.toDevice && !update.toDevice->isEmpty())) {
        return true;
    }
    if (!update.rooms) {
        return false;
    }
    const RoomsUpdate &rooms = *update.rooms;
    return (rooms.join && !rooms.join->isEmpty()) || (rooms.invite && !rooms.invite->isEmpty()) ||
           (rooms.leave && !rooms.leave->isEmpty());
}

// Searches only the account-wide data, not the account data inside each room. The type has to
// match exactly, and an unset list gives false before it is touched.
bool carriesAccountData(const SyncUpdate &update, const QString &type) {
    return update.accountData &&
           std::any_of(update.accountData->cbegin(), update.accountData->cend(),
                       [&type](const BasicEvent &event) { return event.type == type; });
}

} // namespace zv
