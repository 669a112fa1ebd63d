#pragma once

#include "pages/location/geolocation_service.h"
#include "support/gate.h"

#include <QList>

#include <variant>

namespace zv::testing {

// A position source whose answers the test writes: services on or off, the permission before
// and after a request, and one answer per position request (a position, a time-out or
// another failure), each held behind the gate while `hold` is set.
class ScriptedGeolocation : public GeolocationService {
public:
    struct TimedOut {};
    struct Failed {};
    using Answer = std::variant<DevicePosition, TimedOut, Failed>;

    bool enabled = true;
    Permission permission = Permission::granted;
    Permission afterRequest = Permission::granted;
    QList<Answer> answers;
    bool hold = false;
    Gate gate;

    int permissionRequests = 0;
    QList<Accuracy> asked;
    QList<std::chrono::milliseconds> limits;

    QCoro::Task<bool> servicesEnabled() override { co_return enabled; }
    QCoro::Task<Permission> checkPermission() override { co_return permission; }
    QCoro::Task<Permission> requestPermission() override {
        ++permissionRequests;
        co_return afterRequest;
    }
    QCoro::Task<DevicePosition> currentPosition(Accuracy accuracy,
                                                std::chrono::milliseconds limit) override {
        asked.append(accuracy);
        limits.append(limit);
        if (hold) {
            co_await gate.wait();
        }
        const Answer answer = answers.isEmpty() ? Answer(Failed{}) : answers.takeFirst();
        if (std::holds_alternative<TimedOut>(answer)) {
            throw PositionTimeoutException(QStringLiteral("No position in time"));
        }
        if (std::holds_alternative<Failed>(answer)) {
            throw Exception(QStringLiteral("No position source"));
        }
        co_return std::get<DevicePosition>(answer);
    }
};

} // namespace zv::testing
