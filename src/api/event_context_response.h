/*
 * Declares a response record whose fields are all optional, so that an absent key can be told
 * apart from an empty value.
 */
#pragma once

#include "api/matrix_event.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace zv {

// The events around one event of a room.
struct EventContextResponse {
    std::optional<QString> end;
    std::optional<MatrixEvent> event;
    std::optional<QList<MatrixEvent>> eventsAfter;
    std::optional<QList<MatrixEvent>> eventsBefore;
    std::optional<QString> start;
    std::optional<QList<MatrixEvent>> state;

    static EventContextResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // Not defaulted, because MatrixEvent has no equality of its own for a defaulted comparison to
    // use.
    bool operator==(const EventContextResponse &other) const;
};

} // namespace zv
