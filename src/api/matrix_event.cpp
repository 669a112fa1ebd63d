#include "api/matrix_event.h"

#include "api/json_fields.h"
#include "api/json_reads.h"

#include <cmath>
#include <source_location>

namespace zv {

namespace {

template <typename T>
T requireValue(const QJsonValue &value, const QString &key) {
    if (auto result = JsonType<T>::from(value)) {
        return std::move(*result);
    }
    if (value.isUndefined()) {
        throwMissingField(key);
    }
    throwWrongFieldType(key, JsonType<T>::name(), value);
}

template <typename T>
std::optional<T> optionalValue(const QJsonValue &value, const QString &key) {
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return requireValue<T>(value, key);
}

[[noreturn]] void throwTimeOutOfRange(const QString &milliseconds) {
    throw FormatException(
        QStringLiteral("Value %1 of millisecondsSinceEpoch is out of range").arg(milliseconds));
}

QDateTime readServerTime(const QJsonValue &value) {
    const QString key = QStringLiteral("origin_server_ts");
    const auto milliseconds = JsonType<qint64>::from(value);
    if (!milliseconds) {
        const double number = value.toDouble();
        // An integer too large even for 64 bits is still out of range, not of another type.
        if (value.isDouble() && std::isfinite(number) && std::trunc(number) == number) {
            throwTimeOutOfRange(QString::number(number, 'f', 0));
        }
        if (value.isUndefined()) {
            throwMissingField(key);
        }
        throwWrongFieldType(key, JsonType<qint64>::name(), value);
    }
    if (*milliseconds > MatrixEvent::maxMillisecondsSinceEpoch ||
        *milliseconds < -MatrixEvent::maxMillisecondsSinceEpoch) {
        throwTimeOutOfRange(QString::number(*milliseconds));
    }
    return QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC);
}

} // namespace

EventJsonFields::EventJsonFields(const QJsonObject &json) {
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        const QString key = it.key();
        QJsonValue *field = nullptr;
        if (key == QLatin1StringView("type")) {
            field = &type;
        } else if (key == QLatin1StringView("content")) {
            field = &content;
        } else if (key == QLatin1StringView("sender")) {
            field = &sender;
        } else if (key == QLatin1StringView("state_key")) {
            field = &stateKey;
        } else if (key == QLatin1StringView("event_id")) {
            field = &eventId;
        } else if (key == QLatin1StringView("room_id")) {
            field = &roomId;
        } else if (key == QLatin1StringView("origin_server_ts")) {
            field = &originServerTs;
        } else if (key == QLatin1StringView("unsigned")) {
            field = &unsignedData;
        } else if (key == QLatin1StringView("redacts")) {
            field = &redacts;
        }
        if (field) {
            *field = it.value();
        }
    }
}

BasicEvent::BasicEvent(QString type, QJsonObject content)
    : type(std::move(type))
    , content(std::move(content)) {}

BasicEvent BasicEvent::fromJson(const QJsonObject &json) {
    BasicEvent event;
    event.readBasicEvent(EventJsonFields(json));
    return event;
}

void BasicEvent::readBasicEvent(const EventJsonFields &fields) {
    type = requireValue<QString>(fields.type, QStringLiteral("type"));
    content = requireValue<QJsonObject>(fields.content, QStringLiteral("content"));
}

QJsonObject BasicEvent::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("type"), type);
    json.insert(QStringLiteral("content"), content);
    return json;
}

BasicEventWithSender::BasicEventWithSender(QString type, QJsonObject content, QString sender)
    : BasicEvent(std::move(type), std::move(content))
    , sender(std::move(sender)) {}

BasicEventWithSender BasicEventWithSender::fromJson(const QJsonObject &json) {
    BasicEventWithSender event;
    event.readBasicEventWithSender(EventJsonFields(json));
    return event;
}

void BasicEventWithSender::readBasicEventWithSender(const EventJsonFields &fields) {
    sender = requireValue<QString>(fields.sender, QStringLiteral("sender"));
    readBasicEvent(fields);
}

QJsonObject BasicEventWithSender::toJson() const {
    QJsonObject json = BasicEvent::toJson();
    json.insert(QStringLiteral("sender"), sender);
    return json;
}

StrippedStateEvent::StrippedStateEvent(QString type, QJsonObject content, QString sender,
                                       std::optional<QString> stateKey)
    : BasicEventWithSender(std::move(type), std::move(content), std::move(sender))
    , stateKey(std::move(stateKey)) {}

StrippedStateEvent StrippedStateEvent::fromJson(const QJsonObject &json) {
    StrippedStateEvent event;
    event.readStrippedStateEvent(EventJsonFields(json));
    return event;
}

void StrippedStateEvent::readStrippedStateEvent(const EventJsonFields &fields) {
    // Lenient: a state key of another type leaves the event without one.
    stateKey = JsonType<QString>::from(fields.stateKey);
    if (!stateKey) {
        onTypeMismatch(TypeMismatchPolicy::optional, QStringLiteral("state_key"),
                       JsonType<QString>::name(), jsonTypeName(fields.stateKey),
                       !fields.stateKey.isUndefined() && !fields.stateKey.isNull(),
                       std::source_location::current());
    }
    readBasicEventWithSender(fields);
}

QJsonObject StrippedStateEvent::toJson() const {
    QJsonObject json = BasicEventWithSender::toJson();
    json.insert(QStringLiteral("state_key"), stateKey ? QJsonValue(*stateKey) : QJsonValue());
    return json;
}

MatrixEvent::MatrixEvent(QString type, QJsonObject content, QString sender, QString eventId,
                         QDateTime originServerTs, std::optional<QString> stateKey,
                         std::optional<QString> roomId, std::optional<QJsonObject> unsignedData,
                         std::optional<QString> redacts)
    : StrippedStateEvent(std::move(type), std::move(content), std::move(sender),
                         std::move(stateKey))
    , eventId(std::move(eventId))
    , roomId(std::move(roomId))
    , originServerTs(std::move(originServerTs))
    , unsignedData(std::move(unsignedData))
    , redacts(std::move(redacts)) {}

MatrixEvent MatrixEvent::fromJson(const QJsonObject &json) {
    const EventJsonFields fields(json);
    MatrixEvent event;
    event.eventId = requireValue<QString>(fields.eventId, QStringLiteral("event_id"));
    event.roomId = optionalValue<QString>(fields.roomId, QStringLiteral("room_id"));
    event.originServerTs = readServerTime(fields.originServerTs);
    event.unsignedData =
        optionalValue<QJsonObject>(fields.unsignedData, QStringLiteral("unsigned"));
    event.redacts = optionalValue<QString>(fields.redacts, QStringLiteral("redacts"));
    event.readStrippedStateEvent(fields);
    return event;
}

QJsonObject MatrixEvent::toJson() const {
    QJsonObject json = BasicEventWithSender::toJson();
    if (stateKey) {
        json.insert(QStringLiteral("state_key"), *stateKey);
    }
    json.insert(QStringLiteral("event_id"), eventId);
    json.insert(QStringLiteral("origin_server_ts"), originServerTs.toMSecsSinceEpoch());
    if (unsignedData) {
        json.insert(QStringLiteral("unsigned"), *unsignedData);
    }
    if (roomId) {
        json.insert(QStringLiteral("room_id"), *roomId);
    }
    if (redacts) {
        json.insert(QStringLiteral("redacts"), *redacts);
    }
    return json;
}

} // namespace zv
