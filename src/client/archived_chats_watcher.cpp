#include "client/archived_chats_watcher.h"

#include "api/async.h"
#include "api/logger.h"
#include "client/client.h"
#include "room/room.h"
#include "room/room_kinds.h"

#include <QPointer>

namespace zv {

ArchivedChatsWatcher &ArchivedChatsWatcher::forClient(Client &client) {
    for (ArchivedChatsWatcher *watcher :
         client.findChildren<ArchivedChatsWatcher *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!watcher->disposed_) {
            return *watcher;
        }
    }
    // A child of the client: it never keeps the client alive and goes with it.
    auto *watcher = new ArchivedChatsWatcher(client);
    runDetached(watcher->startupScan());
    return *watcher;
}

ArchivedChatsWatcher::ArchivedChatsWatcher(Client &client)
    : QObject(&client)
    , client_(client) {
    syncSubscription_ =
        client_.onSync.listen(this, [this](const SyncUpdate &update) { onSync(update); });
    loginSubscription_ = client_.onLoginState.listen(this, [this](LoginState state) {
        if (state == LoginState::loggedOut) {
            dispose();
        }
    });
}

void ArchivedChatsWatcher::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    syncSubscription_.cancel();
    loginSubscription_.cancel();
    deleteLater();
}

QCoro::Task<void> ArchivedChatsWatcher::startupScan() {
    const QPointer<ArchivedChatsWatcher> self(this);
    if (const std::shared_ptr<SharedOperation> loads = client_.startupLoads()) {
        try {
            co_await loads->wait();
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("The stored rooms did not load"), e);
        }
    }
    if (!self || disposed_) {
        co_return;
    }
    joinColleagueInvites();
}

void ArchivedChatsWatcher::onSync(const SyncUpdate &) {
    if (!disposed_) {
        joinColleagueInvites();
    }
}

void ArchivedChatsWatcher::joinColleagueInvites() {
    const QList<std::shared_ptr<Room>> rooms = client_.rooms;
    for (const std::shared_ptr<Room> &room : rooms) {
        if (isColleagueInvite(*room) && !joining_.contains(room->id())) {
            runDetached(joinLogged(room));
        }
    }
}

QCoro::Task<void> ArchivedChatsWatcher::joinLogged(std::shared_ptr<Room> room) {
    try {
        co_await joinInvite(room);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to join company chat"), e);
    }
}

QCoro::Task<void> ArchivedChatsWatcher::joinInvite(std::shared_ptr<Room> room) {
    const QString roomId = room->id();
    std::shared_ptr<SharedOperation> join = joining_.value(roomId);
    if (!join) {
        join = SharedOperation::start(runJoin(room));
        // A join that failed before it waited for anything is over already.
        if (!join->done()) {
            joining_.insert(roomId, join);
            emit joiningChanged(roomId);
        }
    }
    co_await join->wait();
}

QCoro::Task<void> ArchivedChatsWatcher::runJoin(std::shared_ptr<Room> room) {
    const QPointer<ArchivedChatsWatcher> self(this);
    const QPointer<Client> client(&client_);
    const QString roomId = room->id();
    std::exception_ptr failure;
    try {
        // Listening before the join, as the sync that brings the room may come first.
        QCoro::Task<SyncUpdate> joinedInSync = client_.waitForRoomInSync(roomId, true);
        co_await room->join();
        if (client && room->membership() != Membership::join) {
            co_await std::move(joinedInSync);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && joining_.remove(roomId) > 0) {
        emit joiningChanged(roomId);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace zv
