/*
 * Puts typed reads on top of value(), which each store supplies, and adds a store that holds its
 * values in a map. A typed read looks at the type the stored variant really has before it converts
 * anything.
 */
#include "client/key_value_settings.h"

namespace zv {

std::optional<QString> KeyValueSettings::getString(const QString &key) const {
    const auto stored = value(key);
    // QVariant would gladly convert: a stored number 5 would read as the text "5". The type test
    // gives none instead.
    if (!stored || stored->metaType().id() != QMetaType::QString) {
        return std::nullopt;
    }
    return stored->toString();
}

std::optional<QStringList> KeyValueSettings::getStringList(const QString &key) const {
    const auto stored = value(key);
    if (!stored || stored->metaType().id() != QMetaType::QStringList) {
        return std::nullopt;
    }
    return stored->toStringList();
}

std::optional<bool> KeyValueSettings::getBool(const QString &key) const {
    const auto stored = value(key);
    if (!stored || stored->metaType().id() != QMetaType::Bool) {
        return std::nullopt;
    }
    return stored->toBool();
}

std::optional<qint64> KeyValueSettings::getInt(const QString &key) const {
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    // A whole number may have been stored in any of these four integer types. An Int 7 and a
    // LongLong 7 both read as 7, while the text "7" or a bool gives none.
    switch (stored->metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return stored->toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<QVariant> InMemoryKeyValueSettings::value(const QString &key) const {
    const auto it = values_.constFind(key);
    if (it == values_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void InMemoryKeyValueSettings::setValue(const QString &key, const QVariant &value) {
    values_.insert(key, value);
}

void InMemoryKeyValueSettings::remove(const QString &key) {
    values_.remove(key);
}

} // namespace zv
