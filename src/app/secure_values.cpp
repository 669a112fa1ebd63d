#include "app/secure_values.h"

namespace zv {

std::optional<QString> olderSecureKey(const QString &key) {
    if (key == QLatin1String("chat.zavivari.app_lock")) {
        return QStringLiteral("chat.dolbex.app_lock");
    }
    if (key == QLatin1String("chat.zavivari.use_biometrics")) {
        return QStringLiteral("chat.dolbex.use_biometrics");
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> readSecureValue(CredentialStore &store, QString key) {
    std::optional<QString> value = co_await store.read(key);
    if (value) {
        co_return value;
    }
    const std::optional<QString> older = olderSecureKey(key);
    if (!older) {
        co_return std::nullopt;
    }
    value = co_await store.read(*older);
    if (value) {
        co_await writeSecureValue(store, key, value);
    }
    co_return value;
}

QCoro::Task<void> writeSecureValue(CredentialStore &store, QString key,
                                   std::optional<QString> value) {
    const std::optional<QString> older = olderSecureKey(key);
    if (!value) {
        if (older) {
            co_await store.remove(*older);
        }
        co_await store.remove(key);
        co_return;
    }
    co_await store.write(key, *value);
    if (older) {
        co_await store.remove(*older);
    }
}

} // namespace zv
