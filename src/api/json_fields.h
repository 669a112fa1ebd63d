#pragma once

#include "api/format_exception.h"
#include "api/json_reads.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace zv {

// The strict reads of API records. A required key must hold a value of its type;
// an optional one may be missing or null. Anything else throws a FormatException
// that names the key, so the caller learns which part of an answer was wrong.

[[noreturn]] void throwMissingField(const QString &key);
[[noreturn]] void throwWrongFieldType(const QString &key, const QString &expected,
                                      const QJsonValue &actual);

template <typename T>
T requireField(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (auto result = JsonType<T>::from(value)) {
        return std::move(*result);
    }
    if (value.isUndefined()) {
        throwMissingField(key);
    }
    throwWrongFieldType(key, JsonType<T>::name(), value);
}

template <typename T>
std::optional<T> optionalField(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (auto result = JsonType<T>::from(value)) {
        return result;
    }
    throwWrongFieldType(key, JsonType<T>::name(), value);
}

// A list whose every element must be of type T (an object for a record).
template <typename T>
QList<T> listOf(const QJsonValue &value, const QString &key) {
    if (!value.isArray()) {
        throwWrongFieldType(key, QStringLiteral("List<") + JsonType<T>::name() + QLatin1Char('>'),
                            value);
    }
    const QJsonArray array = value.toArray();
    QList<T> result;
    result.reserve(array.size());
    for (const QJsonValue &element : array) {
        auto converted = JsonType<T>::from(element);
        if (!converted) {
            throwWrongFieldType(key + QStringLiteral("[]"), JsonType<T>::name(), element);
        }
        result.append(std::move(*converted));
    }
    return result;
}

// A list of records, each element an object read by `Record::fromJson`.
template <typename Record>
QList<Record> recordListOf(const QJsonValue &value, const QString &key) {
    QList<Record> result;
    const QList<QJsonObject> objects = listOf<QJsonObject>(value, key);
    result.reserve(objects.size());
    for (const QJsonObject &object : objects) {
        result.append(Record::fromJson(object));
    }
    return result;
}

template <typename Record>
QList<Record> requireRecordList(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        throwMissingField(key);
    }
    return recordListOf<Record>(value, key);
}

template <typename Record>
std::optional<QList<Record>> optionalRecordList(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return recordListOf<Record>(value, key);
}

// An object whose every value must be of type V.
template <typename V>
QMap<QString, V> mapOf(const QJsonValue &value, const QString &key) {
    if (!value.isObject()) {
        throwWrongFieldType(
            key, QStringLiteral("Map<String,") + JsonType<V>::name() + QLatin1Char('>'), value);
    }
    const QJsonObject object = value.toObject();
    QMap<QString, V> result;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        auto converted = JsonType<V>::from(it.value());
        if (!converted) {
            throwWrongFieldType(key + QLatin1Char('.') + it.key(), JsonType<V>::name(), it.value());
        }
        result.insert(it.key(), std::move(*converted));
    }
    return result;
}

template <typename V>
QMap<QString, V> requireMap(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        throwMissingField(key);
    }
    return mapOf<V>(value, key);
}

template <typename V>
std::optional<QMap<QString, V>> optionalMap(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return mapOf<V>(value, key);
}

// An object whose every value is an object read by `Record::fromJson`.
template <typename Record>
QMap<QString, Record> recordMapOf(const QJsonValue &value, const QString &key) {
    QMap<QString, Record> result;
    const auto objects = mapOf<QJsonObject>(value, key);
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        result.insert(it.key(), Record::fromJson(it.value()));
    }
    return result;
}

template <typename Record>
QMap<QString, Record> requireRecordMap(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        throwMissingField(key);
    }
    return recordMapOf<Record>(value, key);
}

// Writers of optional fields: the key only when the field is set.
template <typename T>
void insertIfSet(QJsonObject &object, const QString &key, const std::optional<T> &value) {
    if (value) {
        object.insert(key, QJsonValue(*value));
    }
}

template <typename Record>
QJsonArray recordListToJson(const QList<Record> &records) {
    QJsonArray array;
    for (const Record &record : records) {
        array.append(record.toJson());
    }
    return array;
}

template <typename Record>
QJsonObject recordMapToJson(const QMap<QString, Record> &records) {
    QJsonObject object;
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        object.insert(it.key(), it.value().toJson());
    }
    return object;
}

template <typename V>
QJsonObject mapToJson(const QMap<QString, V> &map) {
    QJsonObject object;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        object.insert(it.key(), QJsonValue(it.value()));
    }
    return object;
}

} // namespace zv
