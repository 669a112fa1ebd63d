#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace zv {

// An event the homeserver will send later unless it is refreshed or cancelled.
struct ScheduledDelayedEvent {
    QString delayId;
    QString roomId;
    QString type;
    std::optional<QString> stateKey;
    qint64 delay = 0;
    qint64 runningSince = 0;
    QJsonObject content;

    static ScheduledDelayedEvent fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// The listing of the delayed events this client has scheduled.
struct ScheduledDelayedEventsResponse {
    QList<ScheduledDelayedEvent> delayedEvents;
    std::optional<QString> nextBatch;

    static ScheduledDelayedEventsResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

} // namespace zv
