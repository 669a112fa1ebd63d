/*
 * Adapts the app's settings store to the preferences interface through which the service messages
 * read and write.
 */
#pragma once

#include "company/service_messages/service_message_preferences.h"

namespace zv {

class SettingsStore;

// The service messages' marks in the app's settings store; instants in milliseconds.
class SettingsServiceMessagePreferences : public ServiceMessagePreferences {
public:
    explicit SettingsServiceMessagePreferences(SettingsStore &store)
        : store_(store) {}

    std::optional<QStringList> getStringList(const QString &key) const override;
    std::optional<qint64> getInteger(const QString &key) const override;
    std::optional<bool> getBool(const QString &key) const override;
    QCoro::Task<void> setStringList(QString key, QStringList value) override;
    QCoro::Task<void> setInteger(QString key, qint64 value) override;
    QCoro::Task<void> setBool(QString key, bool value) override;

private:
    // Held by reference and not owned: the store must outlive this object, as every read and write
    // goes to it.
    SettingsStore &store_;
};

} // namespace zv
