#include "app/incoming_calls.h"

#include "app/clients_controller.h"
#include "app/incoming_call_sheet_state.h"
#include "app/ring_manager.h"
#include "app/ringtone_scope.h"
#include "client/client.h"
#include "room/room.h"

namespace zv {

IncomingCalls::IncomingCalls(Environment environment, QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment)) {
    if (ClientsController *clients = environment_.clients) {
        // A ring still registered when a call page closes is shown then.
        connect(clients, &ClientsController::activeCallChanged, this, [this] {
            if (environment_.clients && !environment_.clients->callActive()) {
                showFirstRing();
            }
        });
    }
}

IncomingCalls::~IncomingCalls() = default;

std::shared_ptr<Client> IncomingCalls::clientOfRing(const Event &ring) const {
    if (!environment_.clients || !environment_.rings) {
        return nullptr;
    }
    for (const std::shared_ptr<Client> &client : environment_.clients->clients()) {
        if (client && environment_.rings->isRinging(*client, ring)) {
            return client;
        }
    }
    return nullptr;
}

void IncomingCalls::showFirstRing() {
    ClientsController *clients = environment_.clients;
    if (!clients || !environment_.rings || !clients->shown() || clients->callActive() || shown_) {
        return;
    }
    const QList<Event> live = environment_.rings->activeRingEvents();
    if (live.isEmpty()) {
        return;
    }
    const Event ring = live.first();
    const std::shared_ptr<Client> client = clientOfRing(ring);
    if (!client) {
        return;
    }
    IncomingCallSheetState::Environment sheet;
    sheet.client = client;
    sheet.ring = ring;
    sheet.rings = environment_.rings;
    sheet.clock = environment_.clock;
    sheet.ringtone = environment_.ringtone ? environment_.ringtone(*client) : nullptr;
    auto *shown = new IncomingCallSheetState(std::move(sheet), this);
    shown_ = shown;
    connect(shown, &IncomingCallSheetState::finished, this,
            [this, shown](bool answered) { onSheetFinished(shown, answered); });
    emit incomingCallSheetShown(shown);
}

void IncomingCalls::onSheetFinished(IncomingCallSheetState *sheet, bool answered) {
    if (shown_ == sheet) {
        shown_.clear();
    }
    const std::shared_ptr<Client> client = sheet->client();
    const Event ring = sheet->ring();
    const bool video = sheet->intent() == IncomingCallSheetState::Intent::video;
    sheet->deleteLater();
    if (answered && client) {
        acceptIncomingCall(*client, ring, video);
    }
    showFirstRing();
}

bool IncomingCalls::acceptIncomingCall(Client &client, const Event &ring, bool video,
                                       bool replace) {
    ClientsController *clients = environment_.clients;
    RingManager *rings = environment_.rings;
    if (!clients || !rings || !rings->isRinging(client, ring)) {
        return false;
    }
    const QDateTime now =
        environment_.clock ? environment_.clock->now() : QDateTime::currentDateTimeUtc();
    if (!isActiveIncomingRing(ring, now) || (clients->callActive() && !replace)) {
        return false;
    }
    const QString roomId = ring.room ? ring.room->id() : ring.roomId.value_or(QString());
    std::shared_ptr<Client> shared = clients->clientByName(client.clientName());
    rings->end(client, ring.eventId, RingEndReason::accepted);
    if (environment_.startCall && shared) {
        environment_.startCall(shared, roomId, ring, video ? CallIntent::video : CallIntent::voice,
                               replace);
    }
    if (clients->shown() && clients->router() && !roomId.isEmpty()) {
        clients->router()->go(QStringLiteral("/rooms/") + roomId);
    }
    return true;
}

} // namespace zv
