#pragma once

#include <QCborArray>
#include <QCborMap>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>

#include <optional>

namespace zv {

// Whether two values are one object, for a cache that must know whether it still holds
// the very value it was built from; records compare by value, never with these. For Qt's
// implicitly shared values, identity means sharing one copy of the data: a record
// and its copies hold the same objects, records read from two decoded answers do
// not (even when the answers are equal), and a value changed since it was copied is
// a different object. A JSON value a record takes over unchanged still shares the
// decoded answer's data. Empty containers own no data, so any two empty ones count
// as the same.

template <typename T>
bool sameObject(const QList<T> &a, const QList<T> &b) {
    return a.isSharedWith(b) || (a.isEmpty() && b.isEmpty());
}

template <typename K, typename V>
bool sameObject(const QMap<K, V> &a, const QMap<K, V> &b) {
    return a.isSharedWith(b) || (a.isEmpty() && b.isEmpty());
}

// QJsonObject and QJsonArray have no sharing test of their own. The CBOR views of
// them share their container, and those views' iterators point into it, so equal
// begin iterators mean one container.
inline bool sameObject(const QJsonObject &a, const QJsonObject &b) {
    return QCborMap::fromJsonObject(a).constBegin() == QCborMap::fromJsonObject(b).constBegin() ||
           (a.isEmpty() && b.isEmpty());
}

inline bool sameObject(const QJsonArray &a, const QJsonArray &b) {
    return QCborArray::fromJsonArray(a).constBegin() == QCborArray::fromJsonArray(b).constBegin() ||
           (a.isEmpty() && b.isEmpty());
}

// Scalars compare by value; lists and objects inside a value by identity.
inline bool sameObject(const QJsonValue &a, const QJsonValue &b) {
    if (a.isObject() && b.isObject()) {
        return sameObject(a.toObject(), b.toObject());
    }
    if (a.isArray() && b.isArray()) {
        return sameObject(a.toArray(), b.toArray());
    }
    if (a.isObject() || a.isArray() || b.isObject() || b.isArray()) {
        return false;
    }
    return a == b;
}

template <typename T>
bool sameObject(const std::optional<T> &a, const std::optional<T> &b) {
    if (!a || !b) {
        return !a && !b;
    }
    return sameObject(*a, *b);
}

} // namespace zv
