/*
 * Gets one device position at a time from Qt Positioning and turns the source's signals into a
 * coroutine result. Each request makes its own source, and a small waiter object records the first
 * answer, position or error, and wakes the coroutine. A refusal of access is remembered in the
 * service, so checkLocationAccess(), which callers run before asking for a position, reports it
 * from then on.
 */
#include "pages/location/geolocation_service.h"

#include <QGeoPositionInfoSource>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <qcorosignal.h>

#include <cmath>

namespace zv {

namespace {

// Hears one answer of a source and says so once.
class PositionWaiter : public QObject {
    Q_OBJECT

public:
    std::optional<DevicePosition> position;
    std::optional<QGeoPositionInfoSource::Error> error;
    bool done = false;

    // The done flag keeps the signal to one emission, and it also lets the coroutine see an answer
    // that came before it began to wait.
    void finish() {
        if (!done) {
            done = true;
            emit finished();
        }
    }

signals:
    void finished();
};

// May give null when no suitable plugin or source exists, so both callers test the result.
std::unique_ptr<QGeoPositionInfoSource> makeSource() {
    const QByteArray log = qgetenv("ZV_NMEA_LOG");
    if (!log.isEmpty()) {
        const QVariantMap parameters{{QStringLiteral("nmea.source"), QString::fromLocal8Bit(log)}};
        return std::unique_ptr<QGeoPositionInfoSource>(
            QGeoPositionInfoSource::createSource(QStringLiteral("nmea"), parameters, nullptr));
    }
    return std::unique_ptr<QGeoPositionInfoSource>(
        QGeoPositionInfoSource::createDefaultSource(nullptr));
}

class QtGeolocationService : public GeolocationService {
public:
    QCoro::Task<bool> servicesEnabled() override {
        // This source is made only to read its positioning methods and goes when the coroutine
        // ends; no source at all counts as services off.
        const std::unique_ptr<QGeoPositionInfoSource> source = makeSource();
        co_return source &&
            source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
    }

    // Desktop Qt has no permission dialog; a source refused access stays refused for the run.
    QCoro::Task<Permission> checkPermission() override { co_return permission_; }
    QCoro::Task<Permission> requestPermission() override { co_return permission_; }

    QCoro::Task<DevicePosition> currentPosition(Accuracy accuracy,
                                                std::chrono::milliseconds limit) override {
        std::shared_ptr<QGeoPositionInfoSource> source = makeSource();
        if (!source) {
            throw Exception(QStringLiteral("No position source"));
        }
        // Only medium leaves satellites out; best and high ask for the same methods.
        source->setPreferredPositioningMethods(
            accuracy == Accuracy::medium ? QGeoPositionInfoSource::NonSatellitePositioningMethods
                                         : QGeoPositionInfoSource::AllPositioningMethods);
        // Declared after the source, so it is destroyed first, and its connections, which have it
        // as their context object, end before the source goes.
        auto waiter = std::make_shared<PositionWaiter>();
        PositionWaiter *raw = waiter.get();
        QObject::connect(
            source.get(), &QGeoPositionInfoSource::positionUpdated, raw,
            [raw](const QGeoPositionInfo &info) {
                // An invalid fix is no answer: the wait goes on until a valid one or an error
                // arrives.
                if (!info.isValid()) {
                    return;
                }
                DevicePosition position;
                position.point = {info.coordinate().latitude(), info.coordinate().longitude()};
                if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
                    const double metres = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
                    // A negative or non-finite figure leaves the accuracy empty, while 12.5 is
                    // kept as 12.5 metres.
                    if (std::isfinite(metres) && metres >= 0) {
                        position.accuracy = metres;
                    }
                }
                raw->position = position;
                raw->finish();
            });
        QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, raw,
                         [raw](QGeoPositionInfoSource::Error error) {
                             raw->error = error;
                             raw->finish();
                         });
        source->requestUpdate(int(limit.count()));
        // requestUpdate() may report an error before it returns. Waiting then would be for a
        // signal already emitted, and the coroutine would never resume.
        if (!waiter->done) {
            co_await qCoro(raw, &PositionWaiter::finished);
        }
        if (waiter->position) {
            co_return *waiter->position;
        }
        // Stored before the throw below, so the next checkPermission() answers denied without
        // trying a source.
        if (waiter->error == QGeoPositionInfoSource::AccessError) {
            permission_ = Permission::denied;
        }
        // A timeout has its own type because SendLocationController tries again at a coarser
        // accuracy on it, and on no other failure.
        if (waiter->error == QGeoPositionInfoSource::UpdateTimeoutError) {
            throw PositionTimeoutException(QStringLiteral("No position in time"));
        }
        throw Exception(QStringLiteral("Location unavailable"));
    }

private:
    Permission permission_ = Permission::granted;
};

} // namespace

// The stopped test follows every await, since the asking view may go during any of them.
// deniedForever skips the request and ends as denied.
QCoro::Task<std::optional<LocationAccess>>
checkLocationAccess(std::shared_ptr<GeolocationService> service, std::function<bool()> stopped) {
    using Permission = GeolocationService::Permission;
    const bool enabled = co_await service->servicesEnabled();
    if (stopped()) {
        co_return std::nullopt;
    }
    if (!enabled) {
        co_return LocationAccess::servicesOff;
    }
    Permission permission = co_await service->checkPermission();
    if (stopped()) {
        co_return std::nullopt;
    }
    if (permission == Permission::denied) {
        permission = co_await service->requestPermission();
        if (stopped()) {
            co_return std::nullopt;
        }
    }
    co_return permission == Permission::granted ? LocationAccess::granted : LocationAccess::denied;
}

// One instance serves all callers, so a refusal met by one page holds for the others too.
std::shared_ptr<GeolocationService> GeolocationService::system() {
    static const std::shared_ptr<GeolocationService> service =
        std::make_shared<QtGeolocationService>();
    return service;
}

} // namespace zv

#include "geolocation_service.moc"
