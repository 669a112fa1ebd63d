#pragma once

#include "api/matrix_event.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace zv {

// One page of the events that relate to an event.
struct GetRelatingEventsResponse {
    QList<MatrixEvent> chunk;
    std::optional<QString> nextBatch;
    std::optional<QString> prevBatch;
    std::optional<qint64> recursionDepth;

    static GetRelatingEventsResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const GetRelatingEventsResponse &other) const;
};

} // namespace zv
