/*
 * Passes the service messages' marks straight through to the settings store and keeps no copy or
 * state of its own. Only the integer read does more than forward: when no integer is stored, it
 * accepts a double that holds a whole number.
 */
#include "app/settings_service_message_preferences.h"

#include "services/settings_store.h"

#include <cmath>

namespace zv {

std::optional<QStringList>
SettingsServiceMessagePreferences::getStringList(const QString &key) const {
    return store_.getStringList(key);
}

std::optional<qint64> SettingsServiceMessagePreferences::getInteger(const QString &key) const {
    if (const auto integer = store_.getInt(key)) {
        return *integer;
    }
    // Earlier versions kept these integers as doubles.
    const auto value = store_.getDouble(key);
    // Takes only a finite whole number up to 2^53 in size, so that the cast below is defined and
    // exact: 1700000000000.0 gives 1700000000000, while 1.5 or NaN counts as no value.
    if (!value || !std::isfinite(*value) || std::trunc(*value) != *value ||
        std::fabs(*value) > 9007199254740992.0) {
        return std::nullopt;
    }
    return qint64(*value);
}

std::optional<bool> SettingsServiceMessagePreferences::getBool(const QString &key) const {
    return store_.getBool(key);
}

QCoro::Task<void> SettingsServiceMessagePreferences::setStringList(QString key, QStringList value) {
    co_await store_.setStringList(std::move(key), std::move(value));
}

QCoro::Task<void> SettingsServiceMessagePreferences::setInteger(QString key, qint64 value) {
    co_await store_.setInt(std::move(key), value);
}

QCoro::Task<void> SettingsServiceMessagePreferences::setBool(QString key, bool value) {
    co_await store_.setBool(std::move(key), value);
}

} // namespace zv
