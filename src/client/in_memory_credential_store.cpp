/*
 * Runs the failure switched on for an operation before that operation touches the map, so a
 * failing call leaves the entries as they were.
 */
#include "client/in_memory_credential_store.h"

namespace zv {

void InMemoryCredentialStore::failIfSet(Failure failure, const QString &operation) {
    switch (failure) {
    case Failure::none:
        return;
    case Failure::notAvailable:
        throw CredentialStoreNotAvailableException(
            QStringLiteral("No credential store on this platform"));
    case Failure::error:
        throw CredentialStoreException(QStringLiteral("The credential store failed to ") +
                                       operation);
    }
}

QCoro::Task<std::optional<QString>> InMemoryCredentialStore::read(QString key) {
    failIfSet(readFailure_, QStringLiteral("read"));
    const auto it = entries_.constFind(key);
    if (it == entries_.constEnd()) {
        co_return std::nullopt;
    }
    co_return it.value();
}

QCoro::Task<void> InMemoryCredentialStore::write(QString key, QString value) {
    failIfSet(writeFailure_, QStringLiteral("write"));
    // A dropped write completes just like a kept one, and an older value under the key stays.
    // getDatabasePassword notices it only because it reads the key back.
    if (!dropWrites_) {
        entries_.insert(key, value);
    }
    co_return;
}

QCoro::Task<void> InMemoryCredentialStore::remove(QString key) {
    failIfSet(removeFailure_, QStringLiteral("remove"));
    entries_.remove(key);
    co_return;
}

} // namespace zv
