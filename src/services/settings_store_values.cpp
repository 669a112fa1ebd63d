#include "services/settings_store_values.h"

#include "api/async.h"
#include "services/settings_store.h"

namespace zv {

std::optional<QVariant> SettingsStoreValues::value(const QString &key) const {
    if (!store_.contains(key)) {
        return std::nullopt;
    }
    return store_.value(key);
}

void SettingsStoreValues::setValue(const QString &key, const QVariant &value) {
    // The store takes the value into memory before its first suspension, so a read that
    // follows sees it; a failing disk write is logged by runDetached.
    switch (value.typeId()) {
    case QMetaType::Bool:
        runDetached(store_.setBool(key, value.toBool()));
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
        runDetached(store_.setInt(key, value.toLongLong()));
        return;
    case QMetaType::Double:
        runDetached(store_.setDouble(key, value.toDouble()));
        return;
    case QMetaType::QStringList:
        runDetached(store_.setStringList(key, value.toStringList()));
        return;
    default:
        runDetached(store_.setString(key, value.toString()));
        return;
    }
}

void SettingsStoreValues::remove(const QString &key) {
    runDetached(store_.remove(key));
}

} // namespace zv
