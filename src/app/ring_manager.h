#pragma once

#include "api/clock.h"
#include "room/event.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;

enum class RingEndReason { accepted, answeredElsewhere, declined, missed, stillActive };

// Whether the event is a ring to the own user that still rings: not redacted, an rtc
// notification of type ring from another user that mentions the own user or the whole room,
// within its ring time, while the caller is in the call and the own user is not.
bool isActiveIncomingRing(const Event &event, const QDateTime &now);
// Whether the ring's room still has a call membership of the ring's session.
bool ringCallIsLive(const Event &ring, const QDateTime &now);

// What the ring manager tells, and asks of, the rest of the app.
struct RingManagerCallbacks {
    // A ring ended with its reason (the call history and the ring's notification follow).
    std::function<void(Client &, const Event &, RingEndReason)> onRingEnded;
    // A ring of an account that is gone: its notification is taken down.
    std::function<QCoro::Task<void>(Client &, Event)> takeDown;
    // Sends "com.zavivari.call.decline" relating to the ring.
    std::function<QCoro::Task<void>(Event)> sendCallDecline;
};

// The rings that are live right now, of every signed-in account. A ring event rings at most
// once and every ring ends exactly once: the first of its timer, a decline, the caller's
// summary, the review after a sync, acceptance and the removal of its account wins.
class RingManager : public QObject {
    Q_OBJECT

public:
    RingManager(std::shared_ptr<Clock> clock, RingManagerCallbacks callbacks,
                QObject *parent = nullptr);
    ~RingManager() override;

    // Registers the ring; true when a new ring now rings.
    bool addRing(Client &client, const Event &event);
    // The ring events of every live ring, oldest registration first.
    QList<Event> activeRingEvents() const;
    bool isRinging(const Client &client, const Event &event) const;
    void end(const Client &client, const QString &eventId, RingEndReason reason);
    QCoro::Task<void> declineIncoming(Client &client, Event event);
    // Fed with every timeline event of every joined room of every sync.
    void onCallEvent(Client &client, const Event &event);
    // After every sync of the client.
    void reviewRings(Client &client);
    // The account is removed: its rings are taken down without a reason.
    void removeClient(Client &client);
    // The client of a live ring event, if it rings.
    Client *clientOf(const QString &clientName, const QString &eventId) const;

signals:
    void changed();

private:
    struct LiveRing {
        Client *client = nullptr;
        Event event;
        std::shared_ptr<void> timer;
    };
    static QString keyOf(const Client &client, const QString &eventId);

    std::shared_ptr<Clock> clock_;
    RingManagerCallbacks callbacks_;
    // Registration order.
    QList<QString> order_;
    QMap<QString, LiveRing> live_;
    QSet<QString> seen_;
    QMap<QString, QSet<QString>> summaries_;
    QSet<QString> declined_;
};

// Declines the ring of the client's account (the sheet's and the banner's Decline); a decline
// that could not be sent is logged, the ring has ended here already.
QCoro::Task<void> declineRingLogged(std::shared_ptr<Client> client, RingManager *rings, Event ring);

} // namespace zv
