#pragma once

#include "api/cached_stream_controller.h"
#include "room/event.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <memory>

namespace zv {

class Client;
class Room;

// Keeps a room's call-member state from going back to an older event: when an event with an
// earlier origin time than the one kept for its key becomes the room's state, the kept one is
// put back and the server is asked which of the two is present; when it is the later one, the
// store is made to keep it too. One per client, a child of it.
class CallMembershipTracker : public QObject {
    Q_OBJECT

public:
    static CallMembershipTracker &forClient(Client &client);

    void onStateEvent(const QString &roomId, const RoomEvent &event);
    // The newest event kept for the key; none when none was seen.
    const Event *kept(const QString &roomId, const QString &stateKey) const;

private:
    explicit CallMembershipTracker(Client &client);
    QCoro::Task<void> askPresentMembership(std::shared_ptr<Room> room, Event later, Event older);
    // The end of the client's next sync (cleaning up, finished or failed), at most 10 s.
    QCoro::Task<void> waitForSyncEnd();

    Client &client_;
    // Room id + "|" + state key -> newest event.
    QHash<QString, Event> newest_;
    Subscription stateSubscription_;
};

} // namespace zv
