#pragma once

#include "api/cached_stream_controller.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <memory>

namespace zv {

class Client;
class Room;
class SharedOperation;
struct SyncUpdate;

// One per client: joins the invitations colleagues send without asking, so that the chats
// they start appear by themselves, and keeps at most one join per invitation running.
class ArchivedChatsWatcher : public QObject {
    Q_OBJECT
public:
    // The client's watcher, made and started on first use. It goes with the client; after a
    // sign-out the next call makes a fresh one.
    static ArchivedChatsWatcher &forClient(Client &client);

    Client &client() const { return client_; }
    bool disposed() const { return disposed_; }

    // The running join of the invitation, else a new one: the join (which marks a direct
    // invitation in "m.direct"), then the sync that shows the room joined.
    QCoro::Task<void> joinInvite(std::shared_ptr<Room> room);
    bool isJoining(const QString &roomId) const { return joining_.contains(roomId); }
    // Starts the join of every pending colleague invitation; a failure is logged and the
    // next sync tries again, as the invitation is still pending.
    void joinColleagueInvites();

signals:
    // A join of the room's invitation started or ended.
    void joiningChanged(const QString &roomId);

private:
    explicit ArchivedChatsWatcher(Client &client);
    void dispose();
    void onSync(const SyncUpdate &update);
    QCoro::Task<void> startupScan();
    QCoro::Task<void> runJoin(std::shared_ptr<Room> room);
    QCoro::Task<void> joinLogged(std::shared_ptr<Room> room);

    Client &client_;
    bool disposed_ = false;
    QHash<QString, std::shared_ptr<SharedOperation>> joining_;
    Subscription syncSubscription_;
    Subscription loginSubscription_;
};

} // namespace zv
