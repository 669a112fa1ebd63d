#pragma once

#include <QJsonObject>
#include <QString>

namespace zv {

// The event closest to a point in time.
struct TimestampToEventResult {
    QString eventId;
    qint64 originServerTs = 0; // milliseconds since the epoch

    static TimestampToEventResult fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const TimestampToEventResult &other) const = default;
};

} // namespace zv
