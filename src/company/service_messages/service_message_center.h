#pragma once

#include "api/cached_stream_controller.h"
#include "api/clock.h"
#include "company/service_messages/service_message.h"
#include "company/service_messages/service_message_preferences.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <qcorotask.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace zv {

class Client;
class Room;
class SharedOperation;

// The one collector of the company bot's service messages for every signed-in account:
// it reads the hidden service rooms, keeps the messages that still matter in a queue and
// offers one at a time as the current notice, withdraws them when they expire or are
// superseded, and remembers across restarts which ones were shown.
class ServiceMessageCenter : public QObject {
    Q_OBJECT

public:
    // Notices at most this long after the installation's own sign-in describe that sign-in.
    static constexpr qint64 signInGraceMs = 30000;

    ServiceMessageCenter(ServiceMessagePreferences &preferences, std::shared_ptr<Clock> clock,
                         QObject *parent = nullptr);
    ~ServiceMessageCenter() override;

    // Marks a service chat read; markServiceChatRead unless set otherwise.
    void setMarkServiceChatRead(std::function<void(Room &)> markRead) {
        markServiceChatRead_ = std::move(markRead);
    }

    // Once nothing of the service room waits to be shown (nothing queued, and the current
    // notice is of another room or was shown already), moves its read marker and private read
    // receipt to its newest event and clears its marked-unread flag. A failure is logged and
    // tried again at the next refresh.
    void markServiceChatRead(Room &room);

    // Clients.
    void attachClient(Client &client, std::optional<QDateTime> signedInAt = std::nullopt);
    void detachClient(Client &client);
    bool isAttached(const Client &client) const;
    void onTimelineEvent(Client &client, const Event &event);
    // Re-reads every attached client (the app came back to the front).
    void rescanAllClients();
    void dispose();
    bool isDisposed() const { return disposed_; }

    // Display.
    void setDisplayAllowed(bool allowed);
    void setPromptAllowed(bool allowed) { setDisplayAllowed(allowed); }
    bool displayAllowed() const { return displayAllowed_; }
    const std::optional<ServiceMessage> &current() const { return current_; }
    bool hasPendingMessage() const { return current_.has_value() || !queue_.isEmpty(); }
    int queuedCount() const { return int(queue_.size()); }
    int noticeGroupSize(const QString &key) const;
    // The notice of the current message went on screen.
    void onNoticeShown(const QString &key);
    // The user closed the current message's notice.
    void dismiss(const QString &key);
    void closeCurrentNotice(const QString &key) { dismiss(key); }

    // The building blocks.
    void addMessage(ServiceMessage message);
    void ingestRoomEvents(const std::shared_ptr<Timeline> &timeline, bool firstScan);
    QCoro::Task<void> scanClient(QPointer<Client> client, std::shared_ptr<int> token);
    QCoro::Task<void> rescanClient(Client &client);
    void scheduleRescan(Client &client);
    void refresh();
    std::optional<QDateTime> expiryOf(const ServiceMessage &message) const;
    const QSet<QString> &shownEventIds(const Client &client);
    bool isShown(const ServiceMessage &message);
    void markShown(const ServiceMessage &message);
    void forget(const QString &key);
    void enqueueSave(std::function<QCoro::Task<void>()> save);
    void noteSignedIn(const Client &client, std::optional<QDateTime> at = std::nullopt);
    bool isWithinSignInGrace(const Client &client, const QDateTime &noticeAt);
    // The time (ms) of the account's newest signed-in notice; 0 when none.
    qint64 lastSignedInNotice(const Client &client);
    // Completes when every save asked for so far has run.
    QCoro::Task<void> flushSaves();

signals:
    void changed();
    void savesDrained();

private:
    struct ClientState {
        QPointer<Client> client;
        std::shared_ptr<int> token;
        std::vector<Subscription> subscriptions;
        std::map<QString, std::shared_ptr<Timeline>> timelines;
        QList<Event> pendingEvents;
        std::shared_ptr<SharedOperation> scan;
        bool rescanScheduled = false;
    };

    ClientState *stateOf(const Client &client);
    // By key: the client may already be gone.
    void detachClientAt(const Client *client);
    void withdraw(const ServiceMessage &message);
    void removeEverywhere(const QString &key);
    bool isStillHiddenServiceRoom(const ServiceMessage &message) const;
    QCoro::Task<void> runRescan(QPointer<Client> client);
    QCoro::Task<void> drainSaves();

    ServiceMessagePreferences &preferences_;
    std::shared_ptr<Clock> clock_;
    std::function<void(Room &)> markServiceChatRead_;
    // Client name and room id -> the event the room was last marked read at by this run.
    QHash<QString, QString> markedReadAt_;

    QHash<QString, ServiceMessage> queue_;
    std::optional<ServiceMessage> current_;
    bool displayAllowed_ = false;
    bool disposed_ = false;
    QSet<QString> displayedSinceStart_;
    QHash<const Client *, ServiceMessage> newestLoginCode_;
    QHash<const Client *, QDateTime> newestNoticeAt_;
    QHash<QString, QHash<QString, ServiceMessage>> noticeGroups_;
    QHash<QString, QDateTime> localReceiptTime_;
    QHash<QString, QPair<QPointer<Client>, QString>> newestEventRooms_;
    QSet<QString> scannedSinceStart_;
    QHash<QString, QSet<QString>> shownSets_;
    QHash<QString, qint64> signedInTimes_;
    std::map<const Client *, ClientState> clients_;
    std::shared_ptr<void> expiryTimer_;
    std::deque<std::function<QCoro::Task<void>()>> saves_;
    bool saving_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zv
