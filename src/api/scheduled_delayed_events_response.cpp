/*
 * Reads and writes the list of events the server holds back for later sending. The list is
 * accepted under either of two keys but written under "delayed_events" alone, so an answer read
 * from the older key comes out with the newer one.
 */
#include "api/scheduled_delayed_events_response.h"

#include "api/json_fields.h"

namespace zv {

ScheduledDelayedEvent ScheduledDelayedEvent::fromJson(const QJsonObject &json) {
    ScheduledDelayedEvent event;
    event.delayId = requireField<QString>(json, QStringLiteral("delay_id"));
    event.roomId = requireField<QString>(json, QStringLiteral("room_id"));
    event.type = requireField<QString>(json, QStringLiteral("type"));
    // The only optional field of an event: in Matrix a state key marks a state event, and an empty
    // one is valid, so its absence needs an unset optional.
    event.stateKey = optionalField<QString>(json, QStringLiteral("state_key"));
    event.delay = requireField<qint64>(json, QStringLiteral("delay"));
    event.runningSince = requireField<qint64>(json, QStringLiteral("running_since"));
    event.content = requireField<QJsonObject>(json, QStringLiteral("content"));
    return event;
}

QJsonObject ScheduledDelayedEvent::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("delay_id"), delayId);
    json.insert(QStringLiteral("room_id"), roomId);
    json.insert(QStringLiteral("type"), type);
    // An unset state key is written as an explicit null, so the key is present in the output
    // either way.
    json.insert(QStringLiteral("state_key"), stateKey ? QJsonValue(*stateKey) : QJsonValue());
    json.insert(QStringLiteral("delay"), delay);
    json.insert(QStringLiteral("running_since"), runningSince);
    json.insert(QStringLiteral("content"), content);
    return json;
}

ScheduledDelayedEventsResponse ScheduledDelayedEventsResponse::fromJson(const QJsonObject &json) {
    ScheduledDelayedEventsResponse response;
    // Servers of the earlier draft of delayed events call the list "scheduled".
    const QJsonValue current = json.value(QStringLiteral("delayed_events"));
    // Null counts as missing here. If both keys hold a list, "delayed_events" wins, even when its
    // list is empty. If neither is there, "scheduled" is the key that the required read below
    // looks for.
    const QString key = current.isUndefined() || current.isNull()
                            ? QStringLiteral("scheduled")
                            : QStringLiteral("delayed_events");
    response.delayedEvents = requireRecordList<ScheduledDelayedEvent>(json, key);
    // The token is only handed on; asking for a further page is up to the caller.
    response.nextBatch = optionalField<QString>(json, QStringLiteral("next_batch"));
    return response;
}

QJsonObject ScheduledDelayedEventsResponse::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("delayed_events"), recordListToJson(delayedEvents));
    insertIfSet(json, QStringLiteral("next_batch"), nextBatch);
    return json;
}

} // namespace zv
