#include "api/get_relating_events_response.h"

#include "api/equal_as_written.h"
#include "api/json_fields.h"

namespace zv {

GetRelatingEventsResponse GetRelatingEventsResponse::fromJson(const QJsonObject &json) {
    GetRelatingEventsResponse response;
    response.chunk = requireRecordList<MatrixEvent>(json, QStringLiteral("chunk"));
    response.nextBatch = optionalField<QString>(json, QStringLiteral("next_batch"));
    response.prevBatch = optionalField<QString>(json, QStringLiteral("prev_batch"));
    response.recursionDepth = optionalField<qint64>(json, QStringLiteral("recursion_depth"));
    return response;
}

QJsonObject GetRelatingEventsResponse::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("chunk"), recordListToJson(chunk));
    insertIfSet(json, QStringLiteral("next_batch"), nextBatch);
    insertIfSet(json, QStringLiteral("prev_batch"), prevBatch);
    insertIfSet(json, QStringLiteral("recursion_depth"), recursionDepth);
    return json;
}

bool GetRelatingEventsResponse::operator==(const GetRelatingEventsResponse &other) const {
    return nextBatch == other.nextBatch && prevBatch == other.prevBatch &&
           recursionDepth == other.recursionDepth && equalAsWritten(chunk, other.chunk);
}

} // namespace zv
