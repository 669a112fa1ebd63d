#pragma once

#include "api/matrix_event.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace zv {

// One page of a room's history.
struct GetRoomEventsResponse {
    QList<MatrixEvent> chunk;
    std::optional<QString> end;
    QString start;
    std::optional<QList<MatrixEvent>> state;

    static GetRoomEventsResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const GetRoomEventsResponse &other) const;
};

} // namespace zv
