/*
 * Builds room events from JSON or from a MatrixEvent, writes them back for storage and answers
 * questions about their content. The send status travels with an event as a top-level "status" or
 * inside its unsigned data, and the reading functions look in that order. Constructing an event
 * has a side effect: one still marked as sending may schedule a later check or feed a failed copy
 * of itself through the host's sync handling. Missing optional fields give none or a default,
 * while several fields of the wrong type throw.
 */
#include "room/event.h"

#include "api/async.h"
#include "api/format_exception.h"
#include "api/json_fields.h"
#include "api/json_reads.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "room/room.h"
#include "room/room_host.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zv {

namespace {

const QString unsignedKey = QStringLiteral("unsigned");
const QString prevContentKey = QStringLiteral("prev_content");
const QString redactedBecauseKey = QStringLiteral("redacted_because");

std::optional<qint64> integerOf(const QJsonValue &value) {
    return JsonType<qint64>::from(value);
}

// The content keys a redaction keeps, by event type.
QStringList keptContentKeys(const QString &type) {
    if (type == eventType::roomMember) {
        return {QStringLiteral("membership")};
    }
    if (type == eventType::roomCreate) {
        return {QStringLiteral("creator")};
    }
    if (type == eventType::roomJoinRules) {
        return {QStringLiteral("join_rule")};
    }
    if (type == eventType::roomPowerLevels) {
        return {QStringLiteral("ban"),
                QStringLiteral("events"),
                QStringLiteral("events_default"),
                QStringLiteral("kick"),
                QStringLiteral("redact"),
                QStringLiteral("state_default"),
                QStringLiteral("users"),
                QStringLiteral("users_default")};
    }
    if (type == eventType::roomAliases) {
        return {QStringLiteral("aliases")};
    }
    if (type == eventType::roomHistoryVisibility) {
        return {QStringLiteral("history_visibility")};
    }
    // Other types keep nothing, so a redacted message ends up with empty content.
    return {};
}

std::optional<QString> optionalText(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    // Only a missing key gives none. An explicit null is not a string and throws like any other
    // wrong type.
    if (value.isUndefined()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throwWrongFieldType(key, QStringLiteral("String"), value);
    }
    return value.toString();
}

} // namespace

EventStatus eventStatusFromCode(qint64 code) {
    // Checked before the cast, which would turn any number into an EventStatus without complaint.
    if (code < -2 || code > 1) {
        throw FormatException(QStringLiteral("Event status code %1 is out of range").arg(code));
    }
    return static_cast<EventStatus>(code);
}

QString toText(EventStatus status) {
    switch (status) {
    case EventStatus::error:
        return QStringLiteral("EventStatus.error");
    case EventStatus::sending:
        return QStringLiteral("EventStatus.sending");
    case EventStatus::sent:
        return QStringLiteral("EventStatus.sent");
    // Leaves the switch for the return below it. As there is no default case, the compiler can
    // warn when a new status is not handled.
    case EventStatus::synced:
        break;
    }
    return QStringLiteral("EventStatus.synced");
}

QString toText(EventUpdateType type) {
    switch (type) {
    case EventUpdateType::timeline:
        return QStringLiteral("EventUpdateType.timeline");
    case EventUpdateType::state:
        return QStringLiteral("EventUpdateType.state");
    case EventUpdateType::history:
        return QStringLiteral("EventUpdateType.history");
    case EventUpdateType::inviteState:
        return QStringLiteral("EventUpdateType.inviteState");
    case EventUpdateType::decryptedTimelineQueue:
        break;
    }
    return QStringLiteral("EventUpdateType.decryptedTimelineQueue");
}

QJsonObject decodeJsonMapLenient(const QJsonValue &value) {
    if (value.isObject()) {
        return value.toObject();
    }
    // Content may also be stored as JSON text. The string {"a":1} gives the object, while
    // malformed text or an array gives an empty one.
    if (value.isString()) {
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
        return document.isObject() ? document.object() : QJsonObject();
    }
    return {};
}

Event::Event(QJsonObject content, QString type, QString eventId, QString sender,
             QDateTime originServerTs, Room *room, EventStatus status,
             std::optional<QJsonObject> unsignedData, std::optional<QString> stateKey,
             std::optional<QString> redacts, std::optional<MatrixEvent> originalSource)
    : MatrixEvent(std::move(type), std::move(content), std::move(sender), std::move(eventId),
                  std::move(originServerTs), std::move(stateKey),
                  room ? std::optional(room->id()) : std::nullopt, std::move(unsignedData),
                  std::move(redacts))
    , room(room)
    , status(status)
    , originalSource(std::move(originalSource)) {
    // Last, because the rule reads the status, room and unsigned data set above.
    startStaleSendRule();
}

void Event::startStaleSendRule() const {
    // A local echo whose send is no longer running and has outlived the send
    // timeout was lost with an earlier run of the app: report it as failed.
    if (status != EventStatus::sending || !room || !room->lastEvent() || !room->host()) {
        return;
    }
    const std::optional<QString> transaction = transactionId();
    // The room still lists this transaction as being sent, so its result will come from that send,
    // however old the event is.
    if (transaction && room->sendingTransactionIds().contains(*transaction)) {
        return;
    }
    RoomHost &host = *room->host();
    const qint64 age = originServerTs.msecsTo(host.clock().now());
    const qint64 timeout = qint64(host.sendTimeout().count());
    // With a timeout of 60000 and an age of 45000 the next look comes after 15001 ms. The extra
    // millisecond makes the age 60001, since an age equal to the timeout does not yet count as
    // expired.
    if (age <= timeout) {
        // Not old enough yet: look again once it has outlived the timeout, so an echo left by
        // an earlier run does not stay "sending" while this one stays open.
        room->recheckSendingEchoAfter(eventId, std::chrono::milliseconds(timeout - age + 1));
        return;
    }
    // The failure is reported as a sync update holding the same event with an error status, so it
    // takes the same path as events from the server. The id stays the same, which ties the copy to
    // the echo it stands for.
    QJsonObject json = toJson();
    QJsonObject unsignedData = json.value(unsignedKey).toObject();
    unsignedData.insert(messageSendingStatusKey, eventStatusCode(EventStatus::error));
    json.insert(unsignedKey, unsignedData);
    // The top-level status still says sending and is looked at before the unsigned data, so
    // leaving it in would hide the error code just inserted.
    json.remove(QStringLiteral("status"));
    TimelineUpdate timeline;
    timeline.events = QList<MatrixEvent>{MatrixEvent::fromJson(json)};
    JoinedRoomUpdate joined;
    joined.timeline = timeline;
    RoomsUpdate rooms;
    rooms.join = QMap<QString, JoinedRoomUpdate>{{room->id(), joined}};
    SyncUpdate update;
    update.rooms = rooms;
    // A constructor cannot wait for a coroutine, so the sync handling runs detached.
    runDetached(host.handleSync(update));
}

Event Event::fromJson(const QJsonObject &json, Room *room) {
    const QJsonObject content = decodeJsonMapLenient(json.value(QStringLiteral("content")));
    QJsonObject unsignedData = decodeJsonMapLenient(json.value(unsignedKey));
    const QJsonObject originalSource =
        decodeJsonMapLenient(json.value(QStringLiteral("original_source")));
    const QJsonObject prevContent = decodeJsonMapLenient(json.value(prevContentKey));
    // Previous content at the top level is moved into the unsigned data, the one place prevContent
    // looks. A value already there wins.
    if (!prevContent.isEmpty() && !unsignedData.contains(prevContentKey)) {
        unsignedData.insert(prevContentKey, prevContent);
    }

    // The top-level status comes first, then the code in the unsigned data, then 1 when neither
    // can be read as an integer. A code outside -2 to 1 throws.
    std::optional<qint64> code = integerOf(json.value(QStringLiteral("status")));
    if (!code) {
        code = integerOf(unsignedData.value(messageSendingStatusKey));
    }
    const EventStatus status = eventStatusFromCode(code.value_or(1));

    const std::optional<QString> stateKey = optionalText(json, QStringLiteral("state_key"));
    const QString type = requireField<QString>(json, QStringLiteral("type"));
    const QString eventId = optionalText(json, QStringLiteral("event_id")).value_or(QString());
    const QString sender = requireField<QString>(json, QStringLiteral("sender"));
    const QJsonValue tsValue = json.value(QStringLiteral("origin_server_ts"));
    // An event without a timestamp is dated to the epoch, but one whose timestamp cannot be read
    // as an integer throws.
    qint64 milliseconds = 0;
    if (!tsValue.isUndefined()) {
        const auto read = integerOf(tsValue);
        if (!read) {
            throwWrongFieldType(QStringLiteral("origin_server_ts"), QStringLiteral("int"), tsValue);
        }
        milliseconds = *read;
    }
    // Both signs are checked before the number is made into a date.
    if (milliseconds > maxMillisecondsSinceEpoch || milliseconds < -maxMillisecondsSinceEpoch) {
        throw FormatException(
            QStringLiteral("Value %1 of millisecondsSinceEpoch is out of range").arg(milliseconds));
    }
    const std::optional<QString> redacts = optionalText(json, QStringLiteral("redacts"));
    std::optional<MatrixEvent> source;
    // An empty object stands for no original source, so events stored without one read back the
    // same way.
    if (!originalSource.isEmpty()) {
        source = MatrixEvent::fromJson(originalSource);
    }
    return Event(content, type, eventId, sender,
                 QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC), room, status, unsignedData,
                 stateKey, redacts, std::move(source));
}

Event Event::fromMatrixEvent(const MatrixEvent &event, Room *room,
                             std::optional<EventStatus> status) {
    // A status given by the caller wins over the code in the unsigned data. With neither, the
    // event counts as synced. The original source is not passed on.
    if (!status && event.unsignedData) {
        if (const auto code = integerOf(event.unsignedData->value(messageSendingStatusKey))) {
            status = eventStatusFromCode(*code);
        }
    }
    return Event(event.content, event.type, event.eventId, event.sender, event.originServerTs, room,
                 status.value_or(EventStatus::synced), event.unsignedData, event.stateKey,
                 event.redacts);
}

// Looks in the same places as fromJson but answers none when no status is stored, so a caller can
// tell an absent status from a synced one. Unsigned data held as JSON text is not decoded here.
std::optional<EventStatus> Event::statusFromJson(const QJsonObject &json) {
    if (const auto code = integerOf(json.value(QStringLiteral("status")))) {
        return eventStatusFromCode(*code);
    }
    const QJsonValue unsignedValue = json.value(unsignedKey);
    if (unsignedValue.isObject()) {
        if (const auto code = integerOf(unsignedValue.toObject().value(messageSendingStatusKey))) {
            return eventStatusFromCode(*code);
        }
    }
    return std::nullopt;
}

QJsonObject Event::toJson() const {
    // Every event has these keys: filling in a copy that holds them already costs less
    // than inserting each, and a large sync answer stores tens of thousands of events.
    static const QJsonObject withEveryEventKey{{QStringLiteral("content"), QJsonValue()},
                                               {QStringLiteral("type"), QJsonValue()},
                                               {QStringLiteral("event_id"), QJsonValue()},
                                               {QStringLiteral("room_id"), QJsonValue()},
                                               {QStringLiteral("sender"), QJsonValue()},
                                               {QStringLiteral("origin_server_ts"), QJsonValue()},
                                               {QStringLiteral("status"), QJsonValue()}};
    // A cheap copy, since QJsonObject shares its data until the first insert. The null
    // placeholders are all overwritten below.
    QJsonObject json = withEveryEventKey;
    if (stateKey) {
        json.insert(QStringLiteral("state_key"), *stateKey);
    }
    // Written at the top level in addition to the copy inside the unsigned data; fromJson accepts
    // either.
    if (const auto previous = prevContent(); previous && !previous->isEmpty()) {
        json.insert(prevContentKey, *previous);
    }
    json.insert(QStringLiteral("content"), content);
    json.insert(QStringLiteral("type"), type);
    json.insert(QStringLiteral("event_id"), eventId);
    // An event without a room is written with an empty room id, not without the key.
    json.insert(QStringLiteral("room_id"), roomId.value_or(QString()));
    json.insert(QStringLiteral("sender"), sender);
    json.insert(QStringLiteral("origin_server_ts"), originServerTs.toMSecsSinceEpoch());
    if (unsignedData && !unsignedData->isEmpty()) {
        json.insert(unsignedKey, *unsignedData);
    }
    if (originalSource) {
        json.insert(QStringLiteral("original_source"), originalSource->toJson());
    }
    if (redacts) {
        json.insert(QStringLiteral("redacts"), *redacts);
    }
    json.insert(QStringLiteral("status"), eventStatusCode(status));
    return json;
}

// The redacting event is stored as JSON and parsed again on each call, with this event's room. It
// goes through fromJson, so malformed fields throw here as well.
std::optional<Event> Event::redactedBecause() const {
    if (!unsignedData) {
        return std::nullopt;
    }
    const QJsonValue value = unsignedData->value(redactedBecauseKey);
    if (!value.isObject()) {
        return std::nullopt;
    }
    return Event::fromJson(value.toObject(), room);
}

void Event::applyRedaction(const Event &redaction) {
    // Replaces the unsigned data as a whole, so the previous content, the transaction id and any
    // stored send status go with it. Keeping the previous content would leave text behind that the
    // redaction is meant to remove.
    unsignedData = QJsonObject{{redactedBecauseKey, redaction.toJson()}};
    // The original source holds content of its own, which would otherwise survive the redaction.
    originalSource.reset();
    const QStringList kept = keptContentKeys(type);
    QJsonObject reduced;
    // A member event with "membership" and "displayname" keeps just "membership". Keys the event
    // never had are not added.
    for (const QString &key : kept) {
        if (content.contains(key)) {
            reduced.insert(key, content.value(key));
        }
    }
    content = reduced;
}

std::optional<QJsonObject> Event::prevContent() const {
    if (!unsignedData) {
        return std::nullopt;
    }
    const QJsonValue value = unsignedData->value(prevContentKey);
    return value.isObject() ? std::optional(value.toObject()) : std::nullopt;
}

std::optional<QString> Event::relationType() const {
    const QJsonValue relation = content.value(contentKey::relatesTo);
    // toObject gives an empty object for anything that is not one, so a malformed relation ends as
    // none instead of an error.
    const QJsonValue value = relation.toObject().value(QStringLiteral("rel_type"));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<QString> Event::relatesToEventId() const {
    const QJsonValue relation = content.value(contentKey::relatesTo);
    const QJsonValue value = relation.toObject().value(QStringLiteral("event_id"));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

QString Event::messageType() const {
    // A sticker is an event type of its own, so its type stands in for the message type. Other
    // events without a text msgtype count as plain text messages.
    if (type == eventType::sticker) {
        return type;
    }
    const QJsonValue value = content.value(QStringLiteral("msgtype"));
    return value.isString() ? value.toString() : msgType::text;
}

std::optional<QString> Event::transactionId() const {
    if (!unsignedData) {
        return std::nullopt;
    }
    // startStaleSendRule compares this id with the room's running sends to recognise its own echo.
    const QJsonValue value = unsignedData->value(QStringLiteral("transaction_id"));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

bool Event::isFromCompanyBot() const {
    if (!room || !room->host()) {
        return false;
    }
    const auto bot = companyBotUserId(*room->host());
    return bot && *bot == sender;
}

// True when event is a member leaving the very call that preview rejects. It needs three things:
// preview is a rejection, event now has an empty membership list, and its previous content still
// listed a membership with the same call id and application.
bool Event::leavesRejectedCall(const Event &event, const Event &preview) {
    if (preview.type != eventType::callReject || event.type != eventType::companyCallMember) {
        return false;
    }
    const QJsonValue memberships = event.content.value(QStringLiteral("memberships"));
    // A missing list is not the same as an empty one: only an array without entries says that the
    // member has left.
    if (!memberships.isArray() || !memberships.toArray().isEmpty()) {
        return false;
    }
    // Without the previous content there is no telling which call was left, so the answer is
    // false.
    const auto previous = event.prevContent();
    if (!previous) {
        return false;
    }
    const QJsonValue before = previous->value(QStringLiteral("memberships"));
    if (!before.isArray()) {
        return false;
    }
    const auto textOf = [](const QJsonValue &v) {
        return v.isString() ? std::optional(v.toString()) : std::nullopt;
    };
    const auto callId = textOf(preview.content.value(QStringLiteral("call_id")));
    const auto application = textOf(preview.content.value(QStringLiteral("application")));
    for (const QJsonValue &entry : before.toArray()) {
        if (!entry.isObject()) {
            continue;
        }
        const QJsonObject membership = entry.toObject();
        // Optionals are compared, so a value missing or not a string on both sides counts as
        // equal. If neither names an application, the call id alone decides.
        if (textOf(membership.value(QStringLiteral("call_id"))) == callId &&
            textOf(membership.value(QStringLiteral("application"))) == application) {
            return true;
        }
    }
    return false;
}

QJsonObject RoomEvent::toJson() const {
    if (const Event *event = full()) {
        return event->toJson();
    }
    // A stripped event has no id, timestamp or status to write, so the result is smaller than what
    // Event::toJson gives.
    const StrippedStateEvent &event = stripped();
    QJsonObject json{{QStringLiteral("type"), event.type},
                     {QStringLiteral("content"), event.content},
                     {QStringLiteral("sender"), event.sender}};
    if (event.stateKey) {
        json.insert(QStringLiteral("state_key"), *event.stateKey);
    }
    return json;
}

// Prefers the id written directly in the content and falls back to the event the content relates
// to. A null is treated like a missing key in both places, while any other value that is not a
// string throws.
std::optional<QString> contentTransactionId(const QJsonObject &content) {
    const QJsonValue direct = content.value(QStringLiteral("transaction_id"));
    if (!direct.isUndefined() && !direct.isNull()) {
        if (!direct.isString()) {
            throwWrongFieldType(QStringLiteral("transaction_id"), QStringLiteral("String"), direct);
        }
        return direct.toString();
    }
    const QJsonValue relation = content.value(contentKey::relatesTo);
    if (!relation.isObject()) {
        return std::nullopt;
    }
    const QJsonValue eventId = relation.toObject().value(QStringLiteral("event_id"));
    if (eventId.isUndefined() || eventId.isNull()) {
        return std::nullopt;
    }
    if (!eventId.isString()) {
        throwWrongFieldType(QStringLiteral("event_id"), QStringLiteral("String"), eventId);
    }
    return eventId.toString();
}

std::optional<QString> companyBotUserId(const RoomHost &host) {
    const auto &userId = host.userID();
    // Needs a signed-in user with a valid id, because the bot's id is put together from that
    // user's server: a user on server s gives the bot on s.
    if (!userId || !isValidMatrixId(*userId)) {
        return std::nullopt;
    }
    const auto server = matrixIdServer(*userId);
    if (!server) {
        return std::nullopt;
    }
    return QStringLiteral("@zavivari:") + *server;
}

bool compareNewestFirst(const Event &a, const Event &b) {
    // Strictly greater, as the standard sorts require: two events of the same time must not both
    // come before each other.
    return a.originServerTs > b.originServerTs;
}

std::optional<QDateTime> parseTimestampMs(const QJsonValue &value) {
    const auto milliseconds = integerOf(value);
    // Zero and negative values count as no timestamp, unlike in fromJson, where 0 is a valid time.
    // The upper bound keeps the number within what an event's date may hold.
    if (!milliseconds || *milliseconds <= 0 ||
        *milliseconds > MatrixEvent::maxMillisecondsSinceEpoch) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC);
}

std::optional<QDateTime> parseTimestamp(const QJsonValue &value) {
    if (value.isString()) {
        // Text is tried with milliseconds first and then without. Text that fits neither form
        // gives none and is not tried as a number.
        QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!parsed.isValid()) {
            parsed = QDateTime::fromString(value.toString(), Qt::ISODate);
        }
        return parsed.isValid() ? std::optional(parsed) : std::nullopt;
    }
    return parseTimestampMs(value);
}

} // namespace zv
