/*
 * Reads typed settings through value() and keeps an in-memory map of variants; the getters check
 * the stored type first, so a mismatch looks the same as an absent key.
 */
#include "client/settings_store.h"

namespace zv {

std::optional<QString> SettingsStore::getString(const QString &key) const {
    const auto stored = value(key);
    if (!stored || stored->metaType().id() != QMetaType::QString) {
        return std::nullopt;
    }
    return stored->toString();
}

std::optional<QStringList> SettingsStore::getStringList(const QString &key) const {
    const auto stored = value(key);
    // Without this check QVariant would turn a plain string into a one-element list.
    if (!stored || stored->metaType().id() != QMetaType::QStringList) {
        return std::nullopt;
    }
    return stored->toStringList();
}

std::optional<bool> SettingsStore::getBool(const QString &key) const {
    const auto stored = value(key);
    // toBool() alone would turn the string yes into true.
    if (!stored || stored->metaType().id() != QMetaType::Bool) {
        return std::nullopt;
    }
    return stored->toBool();
}

std::optional<qint64> SettingsStore::getInt(const QString &key) const {
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    // Four integer types are accepted and converted to qint64, while a double 3.0 or the string 3
    // gives none.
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

std::optional<QVariant> InMemorySettingsStore::value(const QString &key) const {
    const auto it = values_.constFind(key);
    // A stored invalid QVariant is still returned; only an absent key gives none.
    if (it == values_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void InMemorySettingsStore::setValue(const QString &key, const QVariant &value) {
    values_.insert(key, value);
}

void InMemorySettingsStore::remove(const QString &key) { values_.remove(key); }

} // namespace zv
