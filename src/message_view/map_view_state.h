#pragma once

#include "media/geo_location.h"
#include "media/map_session_service.h"
#include "media/map_tiles.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zv {

// A map session service as the views hand it on; none while the account is signed out.
struct MapSessionRef {
    Q_GADGET
    QML_VALUE_TYPE(mapSessionRef)
    Q_PROPERTY(bool available READ available)

public:
    std::shared_ptr<MapSessionService> service;

    bool available() const { return service != nullptr; }
    bool operator==(const MapSessionRef &) const = default;
};

// One tile of the map as the view places it.
struct MapTileItem {
    Q_GADGET
    QML_VALUE_TYPE(mapTileItem)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(qreal x MEMBER x)
    Q_PROPERTY(qreal y MEMBER y)

public:
    QString key;
    QString url;
    qreal x = 0;
    qreal y = 0;

    bool operator==(const MapTileItem &) const = default;
};

// The state of one map view: its session, the tiles that cover it and whether they all
// showed. The view falls back to its own content while no session is known, when a tile
// fails, and when tiles are still missing 20 s after the start.
class MapViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zv::MapSessionRef session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(double latitude READ latitude NOTIFY centreChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY centreChanged)
    Q_PROPERTY(int zoom READ zoom NOTIFY centreChanged)
    Q_PROPERTY(QSizeF viewSize READ viewSize WRITE setViewSize NOTIFY centreChanged)
    Q_PROPERTY(QList<zv::MapTileItem> tiles READ tiles NOTIFY tilesChanged)
    // A session is known and nothing failed: the map is drawn (under the fallback until
    // loaded).
    Q_PROPERTY(bool showMap READ showMap NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(QString attribution READ attribution NOTIFY stateChanged)
    // Where the marked point (setMarker) is in the view, the map's centre until one is set.
    Q_PROPERTY(QPointF markerPosition READ markerPosition NOTIFY centreChanged)
    Q_PROPERTY(int tileSize READ tileSize CONSTANT)
    // The dark theme draws the tiles in dark colours.
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY tilesChanged)

public:
    static constexpr std::chrono::seconds loadLimit{20};

    explicit MapViewState(QObject *parent = nullptr);
    ~MapViewState() override;

    MapSessionRef session() const { return ref_; }
    // A new service starts over: timers cancelled, session dropped, failed and loaded cleared.
    void setSession(const MapSessionRef &session);

    double latitude() const { return centre_.latitude; }
    double longitude() const { return centre_.longitude; }
    GeoPoint centre() const { return centre_; }
    int zoom() const { return zoom_; }
    QSizeF viewSize() const { return viewSize_; }
    void setViewSize(QSizeF size);
    QList<MapTileItem> tiles() const { return tiles_; }
    bool showMap() const { return service() && session_ && !failed_; }
    bool loaded() const { return loaded_; }
    bool failed() const { return failed_; }
    QString attribution() const { return session_ ? session_->attribution : QString(); }

    QPointF markerPosition() const;
    int tileSize() const { return map_tiles::tileSize; }
    bool dark() const { return dark_; }
    void setDark(bool dark);
    Q_INVOKABLE void setMarker(double latitude, double longitude);

    // Centres the map (at the zoom when given, kept within the zoom limits).
    Q_INVOKABLE void moveTo(double latitude, double longitude, int zoom = -1);
    // A drag by the user: the map follows the pointer and centreMoved reports the new centre.
    Q_INVOKABLE void panBy(qreal dx, qreal dy);
    Q_INVOKABLE void zoomBy(int steps);

    // The view's tiles report here.
    Q_INVOKABLE void tileBuilt(const QString &key);
    Q_INVOKABLE void tileRemoved(const QString &key);
    Q_INVOKABLE void tileShown(const QString &key);
    Q_INVOKABLE void tileFailed(const QString &key);

signals:
    void sessionChanged();
    void centreChanged();
    void tilesChanged();
    void stateChanged();
    // A gesture moved the map.
    void centreMoved(double latitude, double longitude);
    // The session could not be had or the tiles did not show; the view shows its fallback.
    void unavailable();

private:
    MapSessionService *service() const { return ref_.service.get(); }
    void load();
    void fail();
    void checkLoaded();
    void rebuildTiles();

    MapSessionRef ref_;
    std::optional<MapSession> session_;
    GeoPoint centre_;
    int zoom_ = map_tiles::initialZoom;
    QSizeF viewSize_;
    std::optional<GeoPoint> marker_;
    QList<MapTileItem> tiles_;
    // Tiles built and waiting, with whether each shows its image.
    QHash<QString, bool> waiting_;
    bool dark_ = false;
    bool loaded_ = false;
    bool failed_ = false;
    // Moves with every new service, so a late answer for an old one is dropped.
    int generation_ = 0;
    std::shared_ptr<void> loadTimer_;
    std::shared_ptr<void> renewalTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zv
