// Presences of other users: memory, then the store, then the server.

#include "client/client.h"

#include <QPointer>

namespace zv {

QCoro::Task<CachedPresence> Client::fetchCurrentPresence(QString userId, bool cachedOnly) {
    if (const auto it = presences_.constFind(userId); it != presences_.constEnd()) {
        co_return *it;
    }
    QPointer<Client> self(this);
    const std::optional<CachedPresence> stored = co_await database_->getPresence(userId);
    if (!self) {
        co_return stored.value_or(CachedPresence::neverSeen(userId));
    }
    if (stored) {
        presences_.insert(userId, *stored);
        co_return *stored;
    }
    if (cachedOnly) {
        co_return CachedPresence::neverSeen(userId);
    }
    CachedPresence presence = CachedPresence::neverSeen(userId);
    try {
        const PresenceStatusResponse response = co_await getPresence(userId);
        presence = CachedPresence::fromPresenceStatusResponse(response, userId, clock().now());
    } catch (const std::exception &e) {
        Logger::instance().debug(
            QStringLiteral("[Client] Unable to fetch the presence of ") + userId, e);
    }
    if (!self) {
        co_return presence;
    }
    // A presence that came with a sync while the request ran is newer than its answer.
    if (const auto it = presences_.constFind(userId); it != presences_.constEnd()) {
        co_return *it;
    }
    co_await database_->storePresence(userId, presence);
    if (!self) {
        co_return presence;
    }
    if (const auto it = presences_.constFind(userId); it != presences_.constEnd()) {
        co_return *it;
    }
    presences_.insert(userId, presence);
    co_return presence;
}

void Client::applyPresence(CachedPresence presence) {
    presences_.insert(presence.userid, presence);
    onPresenceChanged.add(presence);
}

} // namespace zv
