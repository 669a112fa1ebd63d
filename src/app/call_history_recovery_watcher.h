#pragma once

#include "api/cached_stream_controller.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <unordered_map>

namespace zv {

class CallHistoryStore;
class Client;
class Clock;
class Room;
struct Event;
struct SyncUpdate;

// Whether a new timeline event may settle a ring: a ring, a decline, a summary, or an encrypted
// event that may be any of them.
bool isCallHistoryEventType(const QString &type);

// Keeps every account's call log in step with its rooms: once an account's stored rooms are
// there it rebuilds each room's missed, declined and answered rings, and after every sync
// (an initial one too) again for each joined room with a new event that may be about a call.
class CallHistoryRecoveryWatcher : public QObject {
    Q_OBJECT

public:
    struct Environment {
        std::shared_ptr<Clock> clock;
        // The user's call log.
        std::function<CallHistoryStore *(const QString &userId)> historyOf;
        // Every event read goes to the live rings too, so rings that ended elsewhere end here.
        std::function<void(Client &, const Event &)> onCallEvent;
    };

    static constexpr int eventLimit = 200;

    explicit CallHistoryRecoveryWatcher(Environment environment, QObject *parent = nullptr);
    ~CallHistoryRecoveryWatcher() override;

    // Starts watching the account (again does nothing).
    void watch(const std::shared_ptr<Client> &client);
    void forget(const Client &client);
    // One run at a time per room: a request while the room's run goes is dropped. Completes
    // when the run ends.
    QCoro::Task<void> recoverRoom(std::shared_ptr<Room> room);
    bool isRecovering(const Room &room) const;

signals:
    // A room's run ended.
    void recovered(const QString &roomId);

private:
    static QCoro::Task<void> recoverAll(QPointer<CallHistoryRecoveryWatcher> self,
                                        QList<std::shared_ptr<Room>> rooms);
    static QCoro::Task<void> run(QPointer<CallHistoryRecoveryWatcher> self,
                                 std::shared_ptr<Room> room, QString key);
    void onSync(const std::weak_ptr<Client> &client, const SyncUpdate &update);
    static QString keyOf(const Room &room);

    Environment environment_;
    struct Watched {
        std::weak_ptr<Client> client;
        Subscription sync;
    };
    std::unordered_map<const Client *, Watched> watched_;
    QSet<QString> running_;
};

} // namespace zv
