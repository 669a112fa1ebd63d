#pragma once

#include "api/exception.h"
#include "media/geo_location.h"

#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

// The device's position with its uncertainty in metres, when the source gives one.
struct DevicePosition {
    GeoPoint point;
    std::optional<double> accuracy;

    bool operator==(const DevicePosition &) const = default;
};

// A position request that ran out of time.
class PositionTimeoutException : public Exception {
public:
    using Exception::Exception;
};

// Where the device's position comes from: whether location services are on, the location
// permission, and one position at an accuracy within a time limit.
class GeolocationService {
public:
    enum class Permission { granted, denied, deniedForever };
    enum class Accuracy { best, high, medium };

    static constexpr std::chrono::seconds positionLimit{30};

    virtual ~GeolocationService() = default;
    virtual QCoro::Task<bool> servicesEnabled() = 0;
    virtual QCoro::Task<Permission> checkPermission() = 0;
    virtual QCoro::Task<Permission> requestPermission() = 0;
    // Fails with PositionTimeoutException when no position came within the limit.
    virtual QCoro::Task<DevicePosition> currentPosition(Accuracy accuracy,
                                                        std::chrono::milliseconds limit) = 0;

    // Qt Positioning's default source; with ZV_NMEA_LOG set, Qt's NMEA source replaying that
    // log file (a development run's position).
    static std::shared_ptr<GeolocationService> system();
};

// Whether the position may be asked for: location services on, then the permission, asked
// for once when it is "denied". None when `stopped` holds after a step (the asking view went).
enum class LocationAccess { servicesOff, denied, granted };
QCoro::Task<std::optional<LocationAccess>>
checkLocationAccess(std::shared_ptr<GeolocationService> service, std::function<bool()> stopped);

} // namespace zv
