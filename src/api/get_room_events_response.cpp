#include "api/get_room_events_response.h"

#include "api/equal_as_written.h"
#include "api/json_fields.h"

namespace zv {

GetRoomEventsResponse GetRoomEventsResponse::fromJson(const QJsonObject &json) {
    GetRoomEventsResponse response;
    response.chunk = requireRecordList<MatrixEvent>(json, QStringLiteral("chunk"));
    response.end = optionalField<QString>(json, QStringLiteral("end"));
    response.start = requireField<QString>(json, QStringLiteral("start"));
    response.state = optionalRecordList<MatrixEvent>(json, QStringLiteral("state"));
    return response;
}

QJsonObject GetRoomEventsResponse::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("chunk"), recordListToJson(chunk));
    insertIfSet(json, QStringLiteral("end"), end);
    json.insert(QStringLiteral("start"), start);
    if (state) {
        json.insert(QStringLiteral("state"), recordListToJson(*state));
    }
    return json;
}

bool GetRoomEventsResponse::operator==(const GetRoomEventsResponse &other) const {
    return end == other.end && start == other.start && equalAsWritten(chunk, other.chunk) &&
           equalAsWritten(state, other.state);
}

} // namespace zv
