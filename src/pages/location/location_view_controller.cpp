/*
 * Backs the map page of a shared location and looks up the user's own position on request.
 * locateMe() starts a coroutine that checks access, asks for a position and then updates the
 * distance, moves the map or shows a message. The coroutine may outlive the controller, so it
 * works on its own copies until it has checked that the controller still exists.
 */
#include "pages/location/location_view_controller.h"

#include "api/async.h"
#include "api/logger.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>

namespace zv {

LocationViewController::LocationViewController(GeoPoint point, QString description,
                                               std::shared_ptr<GeolocationService> geolocation,
                                               MapSessionRef mapSession, QObject *parent)
    : QObject(parent)
    , point_(point)
    , description_(std::move(description))
    , geolocation_(std::move(geolocation))
    , mapSession_(std::move(mapSession))
    , openExternal_([](const QUrl &url) { QDesktopServices::openUrl(url); })
    , copyText_([](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(text);
        }
    }) {}

// The flag is shared with a running locateTask(), which reads it after each wait to learn that its
// controller is gone.
LocationViewController::~LocationViewController() {
    *alive_ = false;
}

QString LocationViewController::title() const {
    const QString trimmed = description_.trimmed();
    return trimmed.isEmpty() ? qtTrId("locationTitle") : trimmed;
}

QString LocationViewController::distanceText() const {
    return userPosition_ ? zv::distanceText(distanceMetres(*userPosition_, point_)) : QString();
}

void LocationViewController::setMapReady(bool ready) {
    if (ready != mapReady_) {
        mapReady_ = ready;
        emit changed();
    }
}

void LocationViewController::openInMapsApp() {
    openExternal_(QUrl(mapsAppUri(point_)));
}

void LocationViewController::copyCoordinates() {
    copyText_(coordinatesForCopy(point_));
}

void LocationViewController::locateMe() {
    // One search at a time: locating_ is set before the first wait of locateTask(), so a second
    // press finds it true.
    if (locating_ || closed_ || !geolocation_) {
        return;
    }
    runDetached(locateTask());
}

QCoro::Task<void> LocationViewController::locateTask() {
    const QPointer<LocationViewController> self(this);
    const std::shared_ptr<bool> alive = alive_;
    // A copy of its own keeps the service alive through the waits even if the controller is
    // destroyed.
    const std::shared_ptr<GeolocationService> geolocation = geolocation_;
    locating_ = true;
    emit changed();
    // Closing the page is not part of this test, so a search under way still runs to its end and
    // is only kept quiet afterwards.
    const std::function<bool()> gone = [alive, self] { return !*alive || !self; };
    std::optional<QString> message;
    std::optional<DevicePosition> found;
    try {
        const std::optional<LocationAccess> access =
            co_await checkLocationAccess(geolocation, gone);
        if (!access) {
            co_return;
        }
        if (*access == LocationAccess::servicesOff) {
            message = qtTrId("locationUnavailable");
        } else if (*access == LocationAccess::denied) {
            message = qtTrId("locationAllowInSettings");
        } else {
            const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
                GeolocationService::positionLimit);
            found =
                co_await geolocation->currentPosition(GeolocationService::Accuracy::high, limit);
        }
    } catch (...) {
        // A timeout lands here as well and gets the same text as other failures; the log keeps the
        // difference.
        Logger::instance().warning(QStringLiteral("Unable to find the position"),
                                   std::current_exception());
        message = qtTrId("locationUnavailable");
    }
    // No member may be touched before this check, as the wait may have outlasted the object.
    if (!*alive || !self) {
        co_return;
    }
    locating_ = false;
    if (found) {
        userPosition_ = found->point;
    }
    emit changed();
    if (closed_) {
        co_return;
    }
    // With the map not yet ready the position is still stored and the distance shown, but no move
    // is requested, nor is it made up for later.
    if (message) {
        emit messageShown(*message);
    } else if (found && mapReady_) {
        emit mapMoveRequested(found->point.latitude, found->point.longitude, myPositionZoom);
    }
}

} // namespace zv
