#include "api/timestamp_to_event_result.h"

#include "api/json_fields.h"

namespace zv {

TimestampToEventResult TimestampToEventResult::fromJson(const QJsonObject &json) {
    TimestampToEventResult result;
    result.eventId = requireField<QString>(json, QStringLiteral("event_id"));
    result.originServerTs = requireField<qint64>(json, QStringLiteral("origin_server_ts"));
    return result;
}

QJsonObject TimestampToEventResult::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("event_id"), eventId);
    json.insert(QStringLiteral("origin_server_ts"), originServerTs);
    return json;
}

} // namespace zv
