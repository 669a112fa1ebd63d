#pragma once

#include "client/key_value_settings.h"

namespace zv {

class SettingsStore;

// The app's settings store as the core's preferences: reads come from the store's
// memory, writes change it at once and go to disk in the background.
class SettingsStoreValues : public KeyValueSettings {
public:
    explicit SettingsStoreValues(SettingsStore &store)
        : store_(store) {}

    std::optional<QVariant> value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

private:
    SettingsStore &store_;
};

} // namespace zv
