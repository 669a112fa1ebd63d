/*
 * Copies texts and JSON by building them anew, level by level, and events by a plain copy whose
 * text and JSON fields are then overwritten with rebuilt ones. Derived event types hand their base
 * part to the overload of the base type and add their own fields.
 */
#include "room/own_copy.h"

namespace zv {

namespace {

QJsonValue ownCopy(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Object:
        // Without zv:: the lookup would stop at the overload in this unnamed namespace, turn the
        // object back into a QJsonValue and recurse without end.
        return zv::ownCopy(value.toObject());
    case QJsonValue::Array:
        return zv::ownCopy(value.toArray());
    default:
        // Scalars and strings are written into the container they are inserted in.
        return value;
    }
}

template <typename T>
std::optional<T> ownCopyOf(const std::optional<T> &value) {
    return value ? std::optional<T>(zv::ownCopy(*value)) : std::nullopt;
}

} // namespace

QString ownCopy(const QString &text) {
    // The check keeps null apart from empty: building from a pointer and size 0 gives an empty
    // text that is not null.
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}

std::optional<QString> ownCopy(const std::optional<QString> &text) {
    return ownCopyOf(text);
}

QJsonObject ownCopy(const QJsonObject &json) {
    QJsonObject copy;
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        copy.insert(it.key(), ownCopy(it.value()));
    }
    return copy;
}

QJsonArray ownCopy(const QJsonArray &json) {
    QJsonArray copy;
    for (const QJsonValue &value : json) {
        copy.append(ownCopy(value));
    }
    return copy;
}

BasicEvent ownCopy(const BasicEvent &event) {
    BasicEvent copy = event;
    copy.type = ownCopy(event.type);
    copy.content = ownCopy(event.content);
    return copy;
}

StrippedStateEvent ownCopy(const StrippedStateEvent &event) {
    StrippedStateEvent copy = event;
    copy.type = ownCopy(event.type);
    copy.content = ownCopy(event.content);
    copy.sender = ownCopy(event.sender);
    copy.stateKey = ownCopy(event.stateKey);
    return copy;
}

MatrixEvent ownCopy(const MatrixEvent &event) {
    MatrixEvent copy = event;
    // The cast of the argument picks the base overload, where a plain `event` would call this
    // function again; the cast of the target replaces just the base part of `copy`.
    static_cast<StrippedStateEvent &>(copy) =
        ownCopy(static_cast<const StrippedStateEvent &>(event));
    copy.eventId = ownCopy(event.eventId);
    copy.roomId = ownCopy(event.roomId);
    copy.unsignedData = ownCopyOf(event.unsignedData);
    copy.redacts = ownCopy(event.redacts);
    return copy;
}

Event ownCopy(const Event &event) {
    Event copy = event;
    static_cast<MatrixEvent &>(copy) = ownCopy(static_cast<const MatrixEvent &>(event));
    if (event.originalSource) {
        copy.originalSource = ownCopy(*event.originalSource);
    }
    return copy;
}

RoomEvent ownCopy(const RoomEvent &event) {
    if (const Event *full = event.full()) {
        return RoomEvent(ownCopy(*full));
    }
    return RoomEvent(ownCopy(event.stripped()));
}

} // namespace zv
