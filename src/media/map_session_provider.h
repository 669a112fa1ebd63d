#pragma once

#include "api/async.h"
#include "api/clock.h"

#include <QDateTime>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

// A short-lived session of the company's map tiles.
struct MapSession {
    // The tile address with the placeholders {z}, {x} and {y}.
    QString tileUrlTemplate;
    QDateTime expiresAt;
    QString attribution = QStringLiteral("© OpenStreetMap");

    bool operator==(const MapSession &) const = default;
};

// One account's map session: the last one while it has more than a minute left, else one
// fetch shared by every caller that asks meanwhile. A fetch is forgotten when it ends,
// whether it brought a session or failed, so a failure reaches only its own callers.
//
// Held by shared_ptr: a fetch under way keeps it alive.
class MapSessionProvider : public std::enable_shared_from_this<MapSessionProvider> {
public:
    using Fetch = std::function<QCoro::Task<MapSession>()>;

    static constexpr std::chrono::seconds renewalMargin{60};

    static std::shared_ptr<MapSessionProvider> create(Fetch fetch, std::shared_ptr<Clock> clock);

    // Fails with the fetch's failure.
    QCoro::Task<MapSession> session();

    const std::optional<MapSession> &cached() const { return session_; }
    bool fetching() const { return inFlight_ != nullptr; }

private:
    MapSessionProvider(Fetch fetch, std::shared_ptr<Clock> clock);
    QCoro::Task<void> fetchAndStore();

    Fetch fetch_;
    std::shared_ptr<Clock> clock_;
    std::optional<MapSession> session_;
    std::shared_ptr<SharedOperation> inFlight_;
};

} // namespace zv
