#pragma once

#include "api/repeating_run.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <qcorotask.h>

#include <chrono>
#include <memory>

namespace zv {

class Client;
class Clock;
class Room;
struct SyncUpdate;

// The account data that lists the bridged chats already given their first level.
inline const QString telegramNotifySeenType = QStringLiteral("com.zavivari.telegram_notify_seen");

// One per account: gives each new bridged chat the level "every message" once, two minutes
// after it was first seen, and remembers across devices which chats it handled, so that a
// level the user changes later is never overwritten.
class BridgedChatNotifyDefaults : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds settleTime = std::chrono::seconds(120);

    static BridgedChatNotifyDefaults &of(Client &client);
    // One on its own clock (tests drive time by hand).
    static BridgedChatNotifyDefaults &create(Client &client, std::shared_ptr<Clock> clock);

    // Cheap: starts a pass only when something may be left to do. Given the sync answer that
    // asks, it looks only at the rooms the answer changed while nothing else was left.
    void check(const SyncUpdate *update = nullptr);
    // Whether the sync answer can change what check() finds: any room, the direct chats or the
    // list of chats already handled. Others leave it nothing to look at.
    static bool concerns(const SyncUpdate &update);
    // Passes one after the other until no further one was asked for.
    QCoro::Task<void> run();

    // Joined rooms of a linked system, no spaces and no Telegram bridge spaces.
    QStringList telegramRooms() const;
    static bool isTelegramRoom(Room &room);
    QSet<QString> joinedRoomIds() const;
    QStringList seenRooms() const;
    bool running() const { return runs_.running(); }

private:
    BridgedChatNotifyDefaults(Client &client, std::shared_ptr<Clock> clock);
    static QCoro::Task<void> apply(QPointer<BridgedChatNotifyDefaults> self);

    Client &client_;
    std::shared_ptr<Clock> clock_;
    QHash<QString, QDateTime> firstSeen_;
    QSet<QString> done_;
    QSet<QString> failed_;
    // The last look at every room found nothing to do.
    bool settled_ = false;
    RepeatingRun runs_;
};

} // namespace zv
