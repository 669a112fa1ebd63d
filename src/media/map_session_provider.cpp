#include "media/map_session_provider.h"

namespace zv {

std::shared_ptr<MapSessionProvider> MapSessionProvider::create(Fetch fetch,
                                                               std::shared_ptr<Clock> clock) {
    return std::shared_ptr<MapSessionProvider>(
        new MapSessionProvider(std::move(fetch), std::move(clock)));
}

MapSessionProvider::MapSessionProvider(Fetch fetch, std::shared_ptr<Clock> clock)
    : fetch_(std::move(fetch))
    , clock_(std::move(clock)) {}

QCoro::Task<MapSession> MapSessionProvider::session() {
    auto self = shared_from_this();
    if (session_ && clock_->now() < session_->expiresAt.addSecs(-renewalMargin.count())) {
        const MapSession cached = *session_;
        co_return cached;
    }
    std::shared_ptr<SharedOperation> fetch = inFlight_;
    if (!fetch) {
        fetch = SharedOperation::start(fetchAndStore());
        if (!fetch->done()) {
            inFlight_ = fetch;
        }
    }
    co_await fetch->wait();
    if (!session_) {
        throw Exception(QStringLiteral("No map session"));
    }
    const MapSession fetched = *session_;
    co_return fetched;
}

QCoro::Task<void> MapSessionProvider::fetchAndStore() {
    auto self = shared_from_this();
    try {
        const MapSession fetched = co_await fetch_();
        session_ = fetched;
    } catch (...) {
        inFlight_.reset();
        throw;
    }
    inFlight_.reset();
}

} // namespace zv
