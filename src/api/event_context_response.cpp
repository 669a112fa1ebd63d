/*
 * Reads and writes the context response under the same six keys, and compares two responses. Event
 * lists pass through shared record helpers in both directions, while the single event is converted
 * by MatrixEvent itself.
 */
#include "api/event_context_response.h"

#include "api/equal_as_written.h"
#include "api/json_fields.h"

namespace zv {

namespace {

// Writes a set but empty list as an empty array and leaves the key out only when the list is
// unset, so the two cases stay distinct in the JSON.
void insertEvents(QJsonObject &json, const QString &key,
                  const std::optional<QList<MatrixEvent>> &events) {
    if (events) {
        json.insert(key, recordListToJson(*events));
    }
}

} // namespace

EventContextResponse EventContextResponse::fromJson(const QJsonObject &json) {
    EventContextResponse response;
    response.end = optionalField<QString>(json, QStringLiteral("end"));
    // Fetched as a plain object first, so MatrixEvent::fromJson runs only when there is an event
    // to parse.
    if (const auto event = optionalField<QJsonObject>(json, QStringLiteral("event"))) {
        response.event = MatrixEvent::fromJson(*event);
    }
    response.eventsAfter = optionalRecordList<MatrixEvent>(json, QStringLiteral("events_after"));
    response.eventsBefore = optionalRecordList<MatrixEvent>(json, QStringLiteral("events_before"));
    response.start = optionalField<QString>(json, QStringLiteral("start"));
    response.state = optionalRecordList<MatrixEvent>(json, QStringLiteral("state"));
    return response;
}

QJsonObject EventContextResponse::toJson() const {
    QJsonObject json;
    insertIfSet(json, QStringLiteral("end"), end);
    if (event) {
        json.insert(QStringLiteral("event"), event->toJson());
    }
    insertEvents(json, QStringLiteral("events_after"), eventsAfter);
    insertEvents(json, QStringLiteral("events_before"), eventsBefore);
    insertIfSet(json, QStringLiteral("start"), start);
    insertEvents(json, QStringLiteral("state"), state);
    return json;
}

// The tokens compare directly, the events by the JSON they write. Two unset fields are equal, but
// an unset list differs from an empty one, and lists must match in order as well as content.
bool EventContextResponse::operator==(const EventContextResponse &other) const {
    return end == other.end && start == other.start && equalAsWritten(event, other.event) &&
           equalAsWritten(eventsAfter, other.eventsAfter) &&
           equalAsWritten(eventsBefore, other.eventsBefore) && equalAsWritten(state, other.state);
}

} // namespace zv
