/*
 * Builds Matrix events from short ids, so that a test table can name an event and its shape in a
 * few characters. readingEvent makes one event, and the two list helpers call it for each entry
 * and keep the order they are given. The time comes from the number in the id, so the numbers
 * should fall along a list that is meant to run newest first.
 */
#pragma once

#include "room/event.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace zv::testing {

// Small events for the tables of the chat page's reading state: the loaded events are listed
// newest first, as a timeline holds them, and event "$n" was sent at n seconds.
enum class Shape { text, ownText, mention, roomMention, edit, reaction, state, redacted, sending };

// The account whose reading is tested: sender of its own and pending messages, and the user named
// in mentions.
inline const QString readerId = QStringLiteral("@me:localhost");

inline Event readingEvent(const QString &id, Shape shape = Shape::text) {
    // Skips the "$" and reads the rest as a number, so "$12" is sent at 12000 ms. An id without a
    // number gives 0, the epoch.
    const qint64 seconds = QStringView(id).mid(1).toLongLong();
    // Starts as a plain text message from someone else; each shape below changes just what sets it
    // apart.
    QJsonObject content{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                        {QStringLiteral("body"), id}};
    QString type = QStringLiteral("m.room.message");
    QString sender = QStringLiteral("@other:localhost");
    std::optional<QJsonObject> unsignedData;
    std::optional<QString> stateKey;
    EventStatus status = EventStatus::synced;
    switch (shape) {
    case Shape::text:
        break;
    case Shape::ownText:
        sender = readerId;
        break;
    case Shape::mention:
        content.insert(QStringLiteral("m.mentions"),
                       QJsonObject{{QStringLiteral("user_ids"), QJsonArray{readerId}}});
        break;
    case Shape::roomMention:
        content.insert(QStringLiteral("m.mentions"), QJsonObject{{QStringLiteral("room"), true}});
        break;
    case Shape::edit:
        // Carries the same mention as the mention shape, so the two differ only by the m.replace
        // relation.
        content.insert(QStringLiteral("m.mentions"),
                       QJsonObject{{QStringLiteral("user_ids"), QJsonArray{readerId}}});
        content.insert(QStringLiteral("m.relates_to"),
                       QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.replace")},
                                   {QStringLiteral("event_id"), QStringLiteral("$1")}});
        break;
    case Shape::reaction:
        type = QStringLiteral("m.reaction");
        // Replaces the whole content, since a reaction has no msgtype or body. Its target is "$1",
        // whether or not the list holds that event.
        content =
            QJsonObject{{QStringLiteral("m.relates_to"),
                         QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.annotation")},
                                     {QStringLiteral("event_id"), QStringLiteral("$1")},
                                     {QStringLiteral("key"), QStringLiteral("👍")}}}};
        break;
    case Shape::state:
        type = QStringLiteral("m.room.topic");
        content = QJsonObject{{QStringLiteral("topic"), id}};
        // Having a state key at all is what makes an event a state event, even when the key is
        // empty; the other shapes leave the optional unset.
        stateKey = QString();
        break;
    case Shape::redacted:
        content = {};
        // A redacted event keeps its id and type but loses its content, and carries the redaction
        // here. For "$5" that is "$5r", one millisecond later, at 5001.
        unsignedData = QJsonObject{
            {QStringLiteral("redacted_because"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("m.room.redaction")},
                         {QStringLiteral("event_id"), QString(id + QStringLiteral("r"))},
                         {QStringLiteral("sender"), sender},
                         {QStringLiteral("origin_server_ts"), seconds * 1000 + 1},
                         {QStringLiteral("redacts"), id},
                         {QStringLiteral("content"), QJsonObject()}}}};
        break;
    case Shape::sending:
        // A message still being sent is the reader's own, so the sender changes together with the
        // status.
        sender = readerId;
        status = EventStatus::sending;
        break;
    }
    return Event(content, type, id, sender, QDateTime::fromMSecsSinceEpoch(seconds * 1000), nullptr,
                 status, unsignedData, stateKey);
}

// "$5 $4 $3" as events, each of the shape its id is listed with (text when not).
inline QList<Event> readingEvents(const QList<std::pair<QString, Shape>> &events) {
    QList<Event> list;
    for (const auto &[id, shape] : events) {
        list.append(readingEvent(id, shape));
    }
    return list;
}

inline QList<Event> textEvents(const QStringList &ids) {
    QList<Event> list;
    for (const QString &id : ids) {
        list.append(readingEvent(id));
    }
    return list;
}

} // namespace zv::testing
