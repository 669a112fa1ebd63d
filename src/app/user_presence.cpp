/*
 * Keeps one user's presence up to date for QML. A change of source, account, user or cachedOnly
 * leads to restart(), which drops the old subscription, returns to Unknown and then both listens
 * for changes and fetches the current value. The generation number ties each answer to the restart
 * that asked for it.
 */
#include "app/user_presence.h"

#include "api/async.h"
#include "app/avatar.h"
#include "client/client.h"

namespace zv {

namespace {

UserPresence::State stateOf(PresenceType presence) {
    switch (presence) {
    case PresenceType::online:
        return UserPresence::Online;
    case PresenceType::unavailable:
        return UserPresence::Unavailable;
    case PresenceType::offline:
        break;
    }
    return UserPresence::Offline;
}

} // namespace

UserPresence::UserPresence(QObject *parent)
    : QObject(parent) {}

UserPresence::~UserPresence() = default;

void UserPresence::setSource(Avatar *source) {
    if (source == source_) {
        return;
    }
    // Without this, a replaced source would still trigger restarts when its account changes.
    disconnect(clientConnection_);
    source_ = source;
    if (source_) {
        clientConnection_ = connect(source_, &Avatar::clientChanged, this, &UserPresence::restart);
    }
    emit sourceChanged();
    restart();
}

void UserPresence::setUserId(const QString &userId) {
    if (userId == userId_) {
        return;
    }
    userId_ = userId;
    emit userIdChanged();
    restart();
}

void UserPresence::setCachedOnly(bool cachedOnly) {
    if (cachedOnly == cachedOnly_) {
        return;
    }
    cachedOnly_ = cachedOnly;
    emit cachedOnlyChanged();
    restart();
}

void UserPresence::setState(State state) {
    if (state != state_) {
        state_ = state;
        emit stateChanged();
    }
}

void UserPresence::restart() {
    subscription_.cancel();
    // Raised even when there is no account or user to follow, so an answer still on its way cannot
    // replace Unknown.
    const int generation = ++generation_;
    setState(Unknown);
    std::shared_ptr<Client> client = source_ ? source_->client() : nullptr;
    if (!client || userId_.isEmpty()) {
        return;
    }
    const QString userId = userId_;
    // Listening starts before the fetch, so a change that arrives while the fetch waits is not
    // missed.
    subscription_ = client->onPresenceChanged.listen(
        this, [this, userId, generation](const CachedPresence &presence) {
            if (generation == generation_ && presence.userid == userId) {
                setState(stateOf(presence.presence));
            }
        });
    runDetached(fetch(std::move(client), userId, generation));
}

QCoro::Task<void> UserPresence::fetch(std::shared_ptr<Client> client, QString userId,
                                      int generation) {
    QPointer<UserPresence> self(this);
    const CachedPresence presence = co_await client->fetchCurrentPresence(userId, cachedOnly_);
    // The pointer is tested first because generation_ belongs to an object that may have been
    // destroyed during the wait.
    if (self && generation == generation_) {
        setState(stateOf(presence.presence));
    }
}

} // namespace zv
