#include "api/event_context_response.h"

#include "api/json_fields.h"
#include "api/same_object.h"

namespace zv {

namespace {

void insertEvents(QJsonObject &json, const QString &key,
                  const std::optional<QList<MatrixEvent>> &events) {
    if (events) {
        json.insert(key, recordListToJson(*events));
    }
}

// An event record has no sharing of its own to test; a copy of it shares its
// content object with the original, while two reads of one JSON do not.
bool sameEvent(const std::optional<MatrixEvent> &a, const std::optional<MatrixEvent> &b) {
    if (!a || !b) {
        return !a && !b;
    }
    return a->eventId == b->eventId && sameObject(a->content, b->content);
}

} // namespace

EventContextResponse EventContextResponse::fromJson(const QJsonObject &json) {
    EventContextResponse response;
    response.end = optionalField<QString>(json, QStringLiteral("end"));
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

bool EventContextResponse::operator==(const EventContextResponse &other) const {
    return end == other.end && start == other.start && sameEvent(event, other.event) &&
           sameObject(eventsAfter, other.eventsAfter) &&
           sameObject(eventsBefore, other.eventsBefore) && sameObject(state, other.state);
}

} // namespace zv
