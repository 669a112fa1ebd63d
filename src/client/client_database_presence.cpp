// The presences of the client database.

#include "client/client_database.h"

namespace zv {

QCoro::Task<std::optional<CachedPresence>> ClientDatabase::getPresence(QString userId) {
    const std::optional<QJsonObject> stored = co_await presences_.get(userId);
    if (!stored) {
        co_return std::nullopt;
    }
    co_return CachedPresence::fromJson(*stored);
}

QCoro::Task<void> ClientDatabase::storePresence(QString userId, CachedPresence presence,
                                                StoreTransaction *transaction) {
    co_await presences_.put(userId, presence.toJson(), transaction);
}

} // namespace zv
