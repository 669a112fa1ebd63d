#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace zv {

// Qt's JSON containers are implicitly shared and copy on write, so a plain copy
// already behaves as a deep one: later changes to either side stay on that side.
inline QJsonObject copyJsonMap(const QJsonObject &json) {
    return json;
}

// The keys of an event object that the event records read, gathered in one walk
// over the object: a sync answer holds tens of thousands of events, and looking
// up each key on its own costs several times more. Absent keys stay undefined.
struct EventJsonFields {
    explicit EventJsonFields(const QJsonObject &json);

    QJsonValue type;
    QJsonValue content;
    QJsonValue sender;
    QJsonValue stateKey;
    QJsonValue eventId;
    QJsonValue roomId;
    QJsonValue originServerTs;
    QJsonValue unsignedData;
    QJsonValue redacts;
};

// An event type and its content: account data and ephemeral room events.
struct BasicEvent {
    QString type;
    QJsonObject content;

    BasicEvent() = default;
    BasicEvent(QString type, QJsonObject content);

    static BasicEvent fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

protected:
    void readBasicEvent(const EventJsonFields &fields);
};

// To-device events and presence.
struct BasicEventWithSender : BasicEvent {
    QString sender;

    BasicEventWithSender() = default;
    BasicEventWithSender(QString type, QJsonObject content, QString sender);

    static BasicEventWithSender fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

protected:
    void readBasicEventWithSender(const EventJsonFields &fields);
};

// The state of invited and knocked rooms.
struct StrippedStateEvent : BasicEventWithSender {
    std::optional<QString> stateKey;

    StrippedStateEvent() = default;
    StrippedStateEvent(QString type, QJsonObject content, QString sender,
                       std::optional<QString> stateKey = std::nullopt);

    static StrippedStateEvent fromJson(const QJsonObject &json);
    // Writes "state_key" always, as null when there is none.
    QJsonObject toJson() const;

protected:
    void readStrippedStateEvent(const EventJsonFields &fields);
};

// Timeline and state events, paged history and single fetched events.
struct MatrixEvent : StrippedStateEvent {
    // The largest distance from the epoch, in milliseconds, that a server time may have.
    static constexpr qint64 maxMillisecondsSinceEpoch = 8'640'000'000'000'000;

    QString eventId;
    std::optional<QString> roomId;
    // Held in UTC: building a local time for every event of a large sync answer
    // costs more than reading the answer; convert with toLocalTime() to show it.
    QDateTime originServerTs;
    std::optional<QJsonObject> unsignedData;
    std::optional<QString> redacts;

    MatrixEvent() = default;
    MatrixEvent(QString type, QJsonObject content, QString sender, QString eventId,
                QDateTime originServerTs, std::optional<QString> stateKey = std::nullopt,
                std::optional<QString> roomId = std::nullopt,
                std::optional<QJsonObject> unsignedData = std::nullopt,
                std::optional<QString> redacts = std::nullopt);

    static MatrixEvent fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

} // namespace zv
