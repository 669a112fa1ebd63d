#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <qcorotask.h>

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <source_location>

namespace zv {

// What a typed read does when the value at a key has another type.
enum class TypeMismatchPolicy { required, optional, silent };

// The log line of a mismatch, per policy. `actual` is the found value's type name.
void onTypeMismatch(TypeMismatchPolicy policy, const QString &key, const QString &expected,
                    const QString &actual, bool valuePresent, const std::source_location &caller);

// Type names as the messages print them.
QString jsonTypeName(const QJsonValue &value);
QString callerPosition(const std::source_location &caller);
void logUnableToCreate(const QString &typeName, const QString &key,
                       const std::source_location &caller);

// Conversion of one JSON value to a C++ type; absent when it does not fit.
template <typename T>
struct JsonType;

template <>
struct JsonType<QString> {
    static QString name() { return QStringLiteral("String"); }
    static std::optional<QString> from(const QJsonValue &v) {
        return v.isString() ? std::optional(v.toString()) : std::nullopt;
    }
};

template <>
struct JsonType<bool> {
    static QString name() { return QStringLiteral("bool"); }
    static std::optional<bool> from(const QJsonValue &v) {
        return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
    }
};

// JSON integers arrive as doubles in Qt; an integral value in range reads as an integer.
template <std::integral T>
requires(!std::same_as<T, bool>) struct JsonType<T> {
    static QString name() { return QStringLiteral("int"); }
    static std::optional<T> from(const QJsonValue &v) {
        if (!v.isDouble()) {
            return std::nullopt;
        }
        const double d = v.toDouble();
        // Bounds as powers of two, exact in a double: max() itself may round up
        // past the range, and converting such a value would be undefined.
        const double upper = std::ldexp(1.0, std::numeric_limits<T>::digits);
        const double lower = std::numeric_limits<T>::is_signed ? -upper : 0.0;
        if (!std::isfinite(d) || std::trunc(d) != d || d < lower || d >= upper) {
            return std::nullopt;
        }
        return T(d);
    }
};

template <>
struct JsonType<double> {
    static QString name() { return QStringLiteral("double"); }
    static std::optional<double> from(const QJsonValue &v) {
        return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt;
    }
};

template <>
struct JsonType<QJsonObject> {
    static QString name() { return QStringLiteral("Map<String, dynamic>"); }
    static std::optional<QJsonObject> from(const QJsonValue &v) {
        return v.isObject() ? std::optional(v.toObject()) : std::nullopt;
    }
};

template <>
struct JsonType<QJsonArray> {
    static QString name() { return QStringLiteral("List<dynamic>"); }
    static std::optional<QJsonArray> from(const QJsonValue &v) {
        return v.isArray() ? std::optional(v.toArray()) : std::nullopt;
    }
};

// Any value but null ("dynamic").
template <>
struct JsonType<QJsonValue> {
    static QString name() { return QStringLiteral("dynamic"); }
    static std::optional<QJsonValue> from(const QJsonValue &v) {
        return v.isNull() || v.isUndefined() ? std::nullopt : std::optional(v);
    }
};

// Types that take null as one of their values ("dynamic"): a null or missing
// value is no mismatch, and a null inside a map or list is kept.
template <typename T>
inline constexpr bool jsonTypeAdmitsNull = std::same_as<T, QJsonValue>;

template <typename T>
std::optional<T> jsonElementFrom(const QJsonValue &v) {
    if constexpr (jsonTypeAdmitsNull<T>) {
        if (v.isNull() || v.isUndefined()) {
            return QJsonValue(QJsonValue::Null);
        }
    }
    return JsonType<T>::from(v);
}

template <typename T>
std::optional<T> tryGetValue(const QJsonObject &object, const QString &key,
                             TypeMismatchPolicy policy = TypeMismatchPolicy::optional,
                             const std::source_location &caller = std::source_location::current()) {
    const QJsonValue value = object.value(key);
    if (auto result = JsonType<T>::from(value)) {
        return result;
    }
    if constexpr (jsonTypeAdmitsNull<T>) {
        if (value.isNull() || value.isUndefined()) {
            return std::nullopt;
        }
    }
    const bool present = !value.isUndefined() && !value.isNull();
    onTypeMismatch(policy, key, JsonType<T>::name(), jsonTypeName(value), present, caller);
    return std::nullopt;
}

template <typename V>
std::optional<QMap<QString, V>>
tryGetMap(const QJsonObject &object, const QString &key,
          TypeMismatchPolicy policy = TypeMismatchPolicy::optional,
          const std::source_location &caller = std::source_location::current()) {
    const QJsonValue value = object.value(key);
    const QString typeName = QStringLiteral("Map<String,") + JsonType<V>::name() + QLatin1Char('>');
    if (!value.isObject()) {
        const bool present = !value.isUndefined() && !value.isNull();
        onTypeMismatch(policy, key, typeName, jsonTypeName(value), present, caller);
        return std::nullopt;
    }
    QMap<QString, V> result;
    const QJsonObject map = value.toObject();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        auto converted = jsonElementFrom<V>(it.value());
        if (!converted) {
            logUnableToCreate(typeName, key, caller);
            return std::nullopt;
        }
        result.insert(it.key(), std::move(*converted));
    }
    return result;
}

template <typename T>
std::optional<QList<T>>
tryGetList(const QJsonObject &object, const QString &key,
           const std::source_location &caller = std::source_location::current()) {
    const QJsonValue value = object.value(key);
    const QString typeName = QStringLiteral("List<") + JsonType<T>::name() + QLatin1Char('>');
    if (!value.isArray()) {
        const bool present = !value.isUndefined() && !value.isNull();
        onTypeMismatch(TypeMismatchPolicy::optional, key, typeName, jsonTypeName(value), present,
                       caller);
        return std::nullopt;
    }
    QList<T> result;
    const QJsonArray list = value.toArray();
    result.reserve(list.size());
    for (const QJsonValue &element : list) {
        auto converted = jsonElementFrom<T>(element);
        if (!converted) {
            logUnableToCreate(typeName, key, caller);
            return std::nullopt;
        }
        result.append(std::move(*converted));
    }
    return result;
}

// Converts each entry with `convert(key, value) -> std::pair<K, V>`, leaving out
// the entries whose conversion throws anything. Keeps the source's order.
template <typename Result, typename Source, typename Convert>
Result mapEntriesSkippingFailures(const Source &source, Convert convert) {
    Result result;
    for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
        try {
            auto [key, value] = convert(it.key(), it.value());
            result.insert(std::move(key), std::move(value));
        } catch (...) {
        }
    }
    return result;
}

// The only element the predicate holds for; absent for none or several.
template <typename Sequence, typename Predicate>
auto findSingleMatch(const Sequence &sequence, Predicate predicate)
    -> std::optional<std::decay_t<decltype(*std::begin(sequence))>> {
    std::optional<std::decay_t<decltype(*std::begin(sequence))>> match;
    for (const auto &element : sequence) {
        if (predicate(element)) {
            if (match) {
                return std::nullopt;
            }
            match = element;
        }
    }
    return match;
}

// Runs an asynchronous action; the label names the call site for readers of the code.
template <typename Action>
auto runNamedAction(const char *label, Action action) -> decltype(action()) {
    Q_UNUSED(label);
    return action();
}

} // namespace zv
