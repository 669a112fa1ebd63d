/*
 * Finds the device's position for the share dialog, lets the map shift the point and sends it to
 * the room. acquirePosition() must succeed before movePicked() or send() has any effect, since
 * both need position_. Searching and sending run as detached coroutines that can outlive the
 * controller, so they check a shared flag after their waits before using members.
 */
#include "pages/location/send_location_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "app/exception_to_user_text.h"
#include "room/room.h"

#include <QJsonObject>
#include <QPointer>

namespace zv {

SendLocationController::SendLocationController(std::shared_ptr<Room> room,
                                               std::optional<Event> replyTo,
                                               std::shared_ptr<GeolocationService> geolocation,
                                               MapSessionRef mapSession,
                                               CancelReplyIf cancelReplyIf, QObject *parent)
    : QObject(parent)
    , room_(std::move(room))
    , replyTo_(std::move(replyTo))
    , geolocation_(std::move(geolocation))
    , mapSession_(std::move(mapSession))
    , cancelReplyIf_(std::move(cancelReplyIf)) {}

SendLocationController::~SendLocationController() {
    *alive_ = false;
}

// Already true before acquirePosition() is called, and it ends with the first of the four
// outcomes.
bool SendLocationController::looking() const {
    return !servicesOff_ && !permissionDenied_ && !position_ && !error_;
}

QString SendLocationController::statusText() const {
    if (position_) {
        return {};
    }
    if (servicesOff_) {
        return qtTrId("locationTurnOn");
    }
    if (permissionDenied_) {
        return qtTrId("locationAllowInSettings");
    }
    if (error_) {
        return qtTrId("locationUnavailable");
    }
    return qtTrId("locationFinding");
}

// started_ is never reset, so a failed search is not repeated by this controller.
void SendLocationController::acquirePosition() {
    if (started_ || closed_) {
        return;
    }
    started_ = true;
    runDetached(acquireTask());
}

QCoro::Task<void> SendLocationController::acquireTask() {
    const QPointer<SendLocationController> self(this);
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<GeolocationService> geolocation = geolocation_;
    // The order matters: closed_ is read only once the object is known to exist. Unlike the map
    // page's search, this one also stops when the dialog is closed.
    const std::function<bool()> gone = [alive, self] { return !*alive || !self || self->closed_; };
    const std::optional<LocationAccess> access = co_await checkLocationAccess(geolocation, gone);
    if (!access) {
        co_return;
    }
    if (*access != LocationAccess::granted) {
        (*access == LocationAccess::servicesOff ? servicesOff_ : permissionDenied_) = true;
        emit changed();
        co_return;
    }
    const auto limit =
        std::chrono::duration_cast<std::chrono::milliseconds>(GeolocationService::positionLimit);
    std::optional<DevicePosition> found;
    std::exception_ptr failure;
    // A flag carries the timeout out of the handler because C++ does not allow co_await inside a
    // catch block.
    bool timedOut = false;
    try {
        found = co_await geolocation->currentPosition(GeolocationService::Accuracy::best, limit);
    } catch (const PositionTimeoutException &) {
        timedOut = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (gone()) {
        co_return;
    }
    // The second try has the full limit again, so with 30 seconds each the search can take about
    // 60 seconds. A timeout here is an ordinary failure.
    if (timedOut) {
        try {
            found =
                co_await geolocation->currentPosition(GeolocationService::Accuracy::medium, limit);
        } catch (...) {
            failure = std::current_exception();
        }
        if (gone()) {
            co_return;
        }
    }
    if (!found) {
        Logger::instance().warning(QStringLiteral("Unable to find the position"), failure);
        error_ = failure ? exceptionToUserText(failure) : QString();
        emit changed();
        co_return;
    }
    // The device position is kept apart from the picked point, so its accuracy stays available
    // while the map moves only picked_.
    position_ = found;
    picked_ = found->point;
    moved_ = false;
    emit changed();
}

// Refused until a position is known, so map movements during the search cannot set a point that
// the result would then overwrite.
void SendLocationController::movePicked(double latitude, double longitude) {
    const GeoPoint point{latitude, longitude};
    if (closed_ || !position_ || !isValidGeoPoint(point)) {
        return;
    }
    picked_ = point;
    moved_ = true;
    emit changed();
}

// With a device accuracy of 12 metres the URI is built with 12 until the first accepted
// movePicked(), and without any uncertainty after it, even if the map is moved back.
QJsonObject SendLocationController::content() const {
    // A point picked on the map has no uncertainty of its own: the device's accuracy says
    // nothing about it.
    const std::optional<double> uncertainty =
        position_ && !moved_ ? position_->accuracy : std::nullopt;
    return QJsonObject{{QStringLiteral("msgtype"), locationMessageType},
                       {QStringLiteral("body"), qtTrId("locationTitle")},
                       {QStringLiteral("geo_uri"), geoUri(picked_, uncertainty)}};
}

void SendLocationController::send() {
    if (!canSend() || closed_ || !room_) {
        return;
    }
    runDetached(sendTask());
}

QCoro::Task<void> SendLocationController::sendTask() {
    const QPointer<SendLocationController> self(this);
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<Room> room = room_;
    // Makes canSend() false, which blocks a second send. Only a failure clears it; after a success
    // it stays set, so the same dialog cannot send twice.
    sending_ = true;
    emit changed();
    SendEventOptions options;
    options.inReplyTo = replyTo_;
    // Built before the wait, so moving the map while sending does not alter the message.
    const QJsonObject message = content();
    const std::optional<QString> replyId =
        replyTo_ ? std::optional<QString>(replyTo_->eventId) : std::nullopt;
    std::exception_ptr failure;
    std::optional<QString> sent;
    try {
        sent = co_await room->sendEvent(message, options);
    } catch (...) {
        failure = std::current_exception();
    }
    // The send itself is not undone when the controller goes; only the follow-up is dropped.
    if (!*alive || !self) {
        co_return;
    }
    // An empty result without an exception is a failure too, and gets the general text below.
    if (!sent) {
        Logger::instance().warning(QStringLiteral("Unable to send the location"), failure);
        sending_ = false;
        emit changed();
        if (!closed_) {
            emit errorReported(failure ? exceptionToUserText(failure) : qtTrId("messageNotSent"));
        }
        co_return;
    }
    // Done even when the dialog was closed meanwhile, because the reply has been sent. The id goes
    // along so that the receiver can tell which reply is meant.
    if (replyId && cancelReplyIf_) {
        cancelReplyIf_(*replyId);
    }
    if (!closed_) {
        emit finished();
    }
}

void SendLocationController::close() {
    closed_ = true;
}

} // namespace zv
