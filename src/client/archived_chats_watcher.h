#pragma once

#include "api/cached_stream_controller.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zv {

class Client;
class Room;
class SharedOperation;
struct MatrixEvent;
struct SyncUpdate;

// One per client: joins the invitations colleagues send without asking, so that the chats
// they start appear by themselves, keeping at most one join per invitation running; and
// archives chats, bringing one back when a new real message from somebody else arrives in it
// (unless it is muted).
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
    // Starts the join of every pending colleague invitation; a failure is logged and tried
    // again with a sync at least a minute later, as the invitation is still pending.
    void joinColleagueInvites();
    // The last join of the invitation failed: the list shows it for the user to answer.
    bool joinFailed(const QString &roomId) const { return joinFailedAt_.contains(roomId); }
    static constexpr std::chrono::milliseconds joinRetryPause = std::chrono::minutes(1);

    // The direct chat with the user (Client::startDirectChat); a partner who left it is invited
    // again. Gives the room id.
    QCoro::Task<QString> startDirectChat(QString userId);
    // Invites the direct partner again when they left; not the own user, nor a bridged one.
    QCoro::Task<void> reinviteDirectPartner(std::shared_ptr<Room> room);

    // The first joined room tagged as Saved Messages, or none.
    std::shared_ptr<Room> findSavedMessagesRoom() const;
    // The Saved Messages room, made with the name and tagged when there is none yet. Callers
    // at the same time share one making; a room made by a try whose tag failed is tagged by
    // the next try rather than made again.
    QCoro::Task<std::shared_ptr<Room>> openOrCreateSavedMessages(QString name);

    // Puts the archive tag on the server, then in the room. A failure reaches the caller and
    // changes nothing.
    QCoro::Task<void> archive(std::shared_ptr<Room> room);
    // Never fails: a failure is logged and the next qualifying message tries again. One runs
    // per room at a time.
    QCoro::Task<void> unarchive(std::shared_ptr<Room> room);
    // Fails with the request's error.
    QCoro::Task<void> removeArchiveTag(std::shared_ptr<Room> room);
    // The event is a new real message from somebody else in an archived chat that is not
    // muted: no state, edit or reaction, and not older than the archive.
    bool shouldUnarchive(Room &room, const MatrixEvent &event) const;
    // Sets the room's tag (none removes it) in memory and tells the client's sync listeners at
    // once; the store is left to the next sync, which brings the server's copy.
    void setTagLocally(Room &room, const QString &tag, std::optional<QJsonObject> content);

signals:
    // A join of the room's invitation started or ended.
    void joiningChanged(const QString &roomId);

private:
    explicit ArchivedChatsWatcher(Client &client);
    static QCoro::Task<void> reinviteDirectPartnerOf(Client *client, std::shared_ptr<Room> room);
    void dispose();
    void onSync(const SyncUpdate &update);
    QCoro::Task<void> startupScan();
    QCoro::Task<void> runJoin(std::shared_ptr<Room> room);
    QCoro::Task<void> joinLogged(std::shared_ptr<Room> room);
    QCoro::Task<void> createSavedMessages(QString name);

    Client &client_;
    bool disposed_ = false;
    QHash<QString, std::shared_ptr<SharedOperation>> joining_;
    QSet<QString> unarchiving_;
    // Room id -> when its invitation's last join failed.
    QHash<QString, QDateTime> joinFailedAt_;
    std::shared_ptr<SharedOperation> savedMessagesCreation_;
    // The room the last making created, until its tag is on the server.
    QString untaggedSavedMessagesId_;
    Subscription syncSubscription_;
    Subscription loginSubscription_;
};

} // namespace zv
