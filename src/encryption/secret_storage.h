#pragma once

#include "api/exception.h"
#include "encryption/to_device_event.h"

#include <QHash>
#include <QString>
#include <qcorotask.h>

#include <functional>

namespace zv {

// A recovery key or passphrase that does not unlock secret storage.
class InvalidSecretStorageKeyError : public Exception {
public:
    InvalidSecretStorageKeyError()
        : Exception(QStringLiteral("Invalid secret storage key")) {}
};

// Secret storage and the sharing of secrets between the user's own devices. Until it is
// built it keeps what the other parts register with it and handles no secret.
class SecretStorage {
public:
    using Validator = std::function<bool(const QString &secret)>;
    using CacheCallback = std::function<void(const QString &secret)>;

    // A later registration for the same type replaces the earlier one.
    void registerValidator(const QString &type, Validator validator) {
        validators_.insert(type, std::move(validator));
    }
    void registerCacheCallback(const QString &type, CacheCallback callback) {
        cacheCallbacks_.insert(type, std::move(callback));
    }
    bool hasValidator(const QString &type) const { return validators_.contains(type); }
    bool hasCacheCallback(const QString &type) const { return cacheCallbacks_.contains(type); }

    // m.secret.* to-device events.
    QCoro::Task<void> handleToDeviceEvent(ToDeviceEvent) { co_return; }
    QCoro::Task<void> periodicallyRequestMissingCache() { co_return; }

private:
    QHash<QString, Validator> validators_;
    QHash<QString, CacheCallback> cacheCallbacks_;
};

} // namespace zv
