#include "message_view/map_view_state.h"

#include "api/async.h"
#include "api/exception.h"
#include "api/logger.h"
#include "message_view/map_tile_image_provider.h"

#include <algorithm>

namespace zv {

MapViewState::MapViewState(QObject *parent)
    : QObject(parent) {}

MapViewState::~MapViewState() {
    *alive_ = false;
}

void MapViewState::setSession(const MapSessionRef &session) {
    if (session == ref_) {
        return;
    }
    ref_ = session;
    ++generation_;
    loadTimer_.reset();
    renewalTimer_.reset();
    session_.reset();
    failed_ = false;
    loaded_ = false;
    waiting_.clear();
    emit sessionChanged();
    if (service()) {
        const std::shared_ptr<bool> alive = alive_;
        loadTimer_ = service()->clock()->callAfter(loadLimit, [this, alive] {
            if (*alive) {
                fail();
            }
        });
        load();
    }
    rebuildTiles();
    emit stateChanged();
}

void MapViewState::load() {
    const std::shared_ptr<MapSessionService> service = ref_.service;
    if (!service) {
        return;
    }
    const std::shared_ptr<bool> alive = alive_;
    const int generation = generation_;
    auto run = [](QPointer<MapViewState> self, std::shared_ptr<bool> alive,
                  std::shared_ptr<MapSessionService> service, int generation) -> QCoro::Task<void> {
        std::optional<MapSession> session;
        try {
            session = co_await service->getSession();
        } catch (const std::exception &error) {
            Logger::instance().warning(QStringLiteral("No map session"), error);
        }
        if (!*alive || !self || self->generation_ != generation) {
            co_return;
        }
        if (!session) {
            self->fail();
            co_return;
        }
        self->session_ = session;
        const auto untilRenewal =
            std::chrono::milliseconds(service->clock()->now().msecsTo(session->expiresAt)) -
            std::chrono::duration_cast<std::chrono::milliseconds>(
                MapSessionProvider::renewalMargin);
        self->renewalTimer_ = service->clock()->callAfter(
            std::max(untilRenewal, std::chrono::milliseconds(0)), [self, alive] {
                if (*alive && self) {
                    self->load();
                }
            });
        self->rebuildTiles();
        emit self->stateChanged();
    };
    runDetached(run(QPointer<MapViewState>(this), alive, service, generation));
}

void MapViewState::fail() {
    if (failed_ || !service()) {
        return;
    }
    loadTimer_.reset();
    renewalTimer_.reset();
    failed_ = true;
    rebuildTiles();
    emit stateChanged();
    emit unavailable();
}

void MapViewState::setViewSize(QSizeF size) {
    if (size == viewSize_) {
        return;
    }
    viewSize_ = size;
    emit centreChanged();
    rebuildTiles();
}

void MapViewState::moveTo(double latitude, double longitude, int zoom) {
    const GeoPoint point{latitude, longitude};
    if (!isValidGeoPoint(point)) {
        return;
    }
    centre_ = point;
    if (zoom >= 0) {
        zoom_ = map_tiles::clampZoom(zoom);
    }
    emit centreChanged();
    rebuildTiles();
}

QPointF MapViewState::markerPosition() const {
    const QPointF middle(viewSize_.width() / 2, viewSize_.height() / 2);
    if (!marker_) {
        return middle;
    }
    return map_tiles::worldPixel(*marker_, zoom_) - map_tiles::worldPixel(centre_, zoom_) + middle;
}

void MapViewState::setMarker(double latitude, double longitude) {
    const GeoPoint point{latitude, longitude};
    if (isValidGeoPoint(point)) {
        marker_ = point;
        emit centreChanged();
    }
}

void MapViewState::panBy(qreal dx, qreal dy) {
    const QPointF middle = map_tiles::worldPixel(centre_, zoom_);
    centre_ = map_tiles::pointAt(QPointF(middle.x() - dx, middle.y() - dy), zoom_);
    emit centreChanged();
    rebuildTiles();
    emit centreMoved(centre_.latitude, centre_.longitude);
}

void MapViewState::zoomBy(int steps) {
    const int zoom = map_tiles::clampZoom(zoom_ + steps);
    if (zoom == zoom_) {
        return;
    }
    zoom_ = zoom;
    emit centreChanged();
    rebuildTiles();
}

void MapViewState::setDark(bool dark) {
    if (dark != dark_) {
        dark_ = dark;
        rebuildTiles();
    }
}

void MapViewState::rebuildTiles() {
    QList<MapTileItem> tiles;
    if (showMap()) {
        for (const map_tiles::Tile &tile : map_tiles::tilesCovering(centre_, zoom_, viewSize_)) {
            MapTileItem item;
            item.url = MapTileImageProvider::sourceFor(
                service()->httpClient(), map_tiles::tileUrl(session_->tileUrlTemplate, tile),
                dark_);
            item.key = QStringLiteral("%1/%2/%3@%4,%5")
                           .arg(tile.zoom)
                           .arg(tile.x)
                           .arg(tile.y)
                           .arg(tile.position.x())
                           .arg(tile.position.y());
            item.x = tile.position.x();
            item.y = tile.position.y();
            tiles.append(item);
        }
    }
    if (tiles != tiles_) {
        tiles_ = tiles;
        emit tilesChanged();
    }
}

void MapViewState::tileBuilt(const QString &key) {
    if (!loaded_) {
        waiting_.insert(key, false);
    }
}

void MapViewState::tileRemoved(const QString &key) {
    waiting_.remove(key);
    checkLoaded();
}

void MapViewState::tileShown(const QString &key) {
    if (waiting_.contains(key)) {
        waiting_[key] = true;
    }
    checkLoaded();
}

void MapViewState::tileFailed(const QString &) {
    fail();
}

void MapViewState::checkLoaded() {
    if (failed_ || loaded_ || waiting_.isEmpty()) {
        return;
    }
    if (std::all_of(waiting_.cbegin(), waiting_.cend(), [](bool shown) { return shown; })) {
        loadTimer_.reset();
        waiting_.clear();
        loaded_ = true;
        emit stateChanged();
    }
}

} // namespace zv
