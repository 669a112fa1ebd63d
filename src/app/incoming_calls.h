#pragma once

#include "api/clock.h"
#include "app/incoming_call_sheet_state.h"
#include "calls/call_membership.h"
#include "room/event.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class ClientsController;
class RingManager;
class RingtoneScope;

// How incoming rings are answered: the sheet for the first live ring while no call page is
// open, and the acceptance that ends the ring and opens the call.
class IncomingCalls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Belongs to the app")

public:
    struct Environment {
        ClientsController *clients = nullptr;
        RingManager *rings = nullptr;
        std::shared_ptr<Clock> clock;
        // Starts the room's call as the accounts controller's startCall does: with the ring
        // being answered, its intent, and whether the running call ends first.
        std::function<void(std::shared_ptr<Client> client, QString roomId,
                           std::optional<Event> ring, CallIntent intent, bool replace)>
            startCall;
        // The ring sound of a sheet of the account; none rings silently.
        std::function<RingtoneScope *(Client &)> ringtone;
    };

    explicit IncomingCalls(Environment environment, QObject *parent = nullptr);
    ~IncomingCalls() override;

    // Opens the sheet for the first registered ring, when the window shows, no call page is
    // open and no sheet is shown.
    void showFirstRing();
    // Answers a live ring: refused while a call page is open unless it replaces that call.
    // True when the call was started.
    bool acceptIncomingCall(Client &client, const Event &ring, bool video = false,
                            bool replace = false);
    // The account's client of a live ring, or null.
    std::shared_ptr<Client> clientOfRing(const Event &ring) const;
    IncomingCallSheetState *shownSheet() const { return shown_.data(); }

signals:
    void incomingCallSheetShown(zv::IncomingCallSheetState *sheet);

private:
    void onSheetFinished(IncomingCallSheetState *sheet, bool answered);

    Environment environment_;
    QPointer<IncomingCallSheetState> shown_;
};

} // namespace zv
