#include "app/call_overlay_state.h"

#include "api/async.h"
#include "api/logger.h"
#include "app/clients_controller.h"
#include "app/incoming_calls.h"
#include "app/ring_manager.h"
#include "client/client.h"
#include "room/room.h"

namespace zv {

CallOverlayState::CallOverlayState(Environment environment, QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment)) {
    if (ClientsController *clients = environment_.clients) {
        connect(clients, &ClientsController::activeCallChanged, this, [this] {
            emit callChanged();
            emit bannerChanged();
        });
        connect(clients, &ClientsController::callDisplayPositionChanged, this,
                &CallOverlayState::positionChanged);
    }
    if (environment_.rings) {
        connect(environment_.rings, &RingManager::changed, this, &CallOverlayState::bannerChanged);
    }
}

CallOverlayState::~CallOverlayState() = default;

bool CallOverlayState::active() const {
    return environment_.clients && environment_.clients->callActive();
}

QString CallOverlayState::roomId() const {
    return environment_.clients ? environment_.clients->activeCallRoomId() : QString();
}

QString CallOverlayState::clientName() const {
    return environment_.clients ? environment_.clients->activeClientName() : QString();
}

int CallOverlayState::callRequestCounter() const {
    return environment_.clients ? environment_.clients->callRequestCounter() : 0;
}

bool CallOverlayState::fullScreen() const {
    return !environment_.clients || environment_.clients->callDisplayPosition() ==
                                        ClientsController::CallDisplayPosition::fullScreen;
}

QEasingCurve CallOverlayState::animationCurve() const {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.645, 0.045), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QRectF CallOverlayState::windowGeometry(qreal width, qreal height) const {
    if (fullScreen()) {
        return QRectF(0, 0, width, height);
    }
    return QRectF(width - smallWindowRightMargin - smallWindowSize, smallWindowTopMargin,
                  smallWindowSize, smallWindowSize);
}

void CallOverlayState::setAreaSize(QSizeF size) {
    if (areaSize_ != size) {
        areaSize_ = size;
        emit positionChanged();
    }
}

void CallOverlayState::setFullScreen(bool fullScreen) {
    if (environment_.clients) {
        environment_.clients->setCallDisplayPosition(
            fullScreen ? ClientsController::CallDisplayPosition::fullScreen
                       : ClientsController::CallDisplayPosition::top);
    }
}

bool CallOverlayState::bannerShown() const {
    return active() && environment_.rings && !environment_.rings->activeRingEvents().isEmpty();
}

QString CallOverlayState::bannerText() const {
    if (!bannerShown()) {
        return QString();
    }
    const Event ring = environment_.rings->activeRingEvents().first();
    const QString name = ring.room ? ring.room->displayName() : ring.sender;
    //% "%1 is calling"
    return qtTrId("callRingBanner").arg(name);
}

void CallOverlayState::declineBannerRing() {
    if (!bannerShown() || !environment_.incoming) {
        return;
    }
    const Event ring = environment_.rings->activeRingEvents().first();
    if (std::shared_ptr<Client> client = environment_.incoming->clientOfRing(ring)) {
        runDetached(declineRingLogged(std::move(client), environment_.rings, ring));
    }
}

void CallOverlayState::endAndAnswer() {
    if (!bannerShown() || !environment_.incoming) {
        return;
    }
    const Event ring = environment_.rings->activeRingEvents().first();
    if (std::shared_ptr<Client> client = environment_.incoming->clientOfRing(ring)) {
        environment_.incoming->acceptIncomingCall(*client, ring, false, true);
    }
}

void CallOverlayState::pageClosed(int counter) {
    ClientsController *clients = environment_.clients;
    if (!clients || !clients->callActive() || counter != clients->callRequestCounter()) {
        return;
    }
    const QString room = clients->activeCallRoomId();
    if (environment_.hangUp) {
        environment_.hangUp(room);
    }
    clients->setActiveCall(std::nullopt);
}

void CallOverlayState::removedFromCall() {
    if (environment_.clients) {
        //% "You were removed from the call"
        environment_.clients->showMessageBar(qtTrId("callRemovedNotice"), removedMessageMs);
    }
}

} // namespace zv
