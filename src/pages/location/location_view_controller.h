#pragma once

#include "media/geo_location.h"
#include "message_view/map_view_state.h"
#include "pages/location/geolocation_service.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

// The full-page map of a shared location: its name and coordinates, the distance from the
// user once the user's position is known, and the hand-over to a maps application or the
// clipboard.
class LocationViewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the chat page controller")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(double latitude READ latitude CONSTANT)
    Q_PROPERTY(double longitude READ longitude CONSTANT)
    Q_PROPERTY(QString coordinatesText READ coordinatesText CONSTANT)
    // "" until the user's position is known.
    Q_PROPERTY(QString distanceText READ distanceText NOTIFY changed)
    Q_PROPERTY(bool locating READ locating NOTIFY changed)
    Q_PROPERTY(bool mapReady READ mapReady WRITE setMapReady NOTIFY changed)
    Q_PROPERTY(zv::MapSessionRef mapSession READ mapSession CONSTANT)

public:
    using OpenExternal = std::function<void(const QUrl &)>;
    using CopyText = std::function<void(const QString &)>;

    static constexpr int myPositionZoom = 15;

    LocationViewController(GeoPoint point, QString description,
                           std::shared_ptr<GeolocationService> geolocation,
                           MapSessionRef mapSession, QObject *parent = nullptr);
    ~LocationViewController() override;

    // Where "Open in maps app" and "Copy coordinates" go; the desktop's by default.
    void setOpenExternal(OpenExternal open) { openExternal_ = std::move(open); }
    void setCopyText(CopyText copy) { copyText_ = std::move(copy); }

    QString title() const;
    double latitude() const { return point_.latitude; }
    double longitude() const { return point_.longitude; }
    QString coordinatesText() const { return zv::coordinatesText(point_); }
    QString distanceText() const;
    bool locating() const { return locating_; }
    bool mapReady() const { return mapReady_; }
    void setMapReady(bool ready);
    MapSessionRef mapSession() const { return mapSession_; }
    const std::optional<GeoPoint> &userPosition() const { return userPosition_; }

    Q_INVOKABLE void locateMe();
    Q_INVOKABLE void openInMapsApp();
    Q_INVOKABLE void copyCoordinates();
    // The page went away.
    Q_INVOKABLE void close() { closed_ = true; }

signals:
    void changed();
    // A 4-second message bar.
    void messageShown(const QString &text);
    // The map moves to the user's position.
    void mapMoveRequested(double latitude, double longitude, int zoom);

private:
    QCoro::Task<void> locateTask();

    GeoPoint point_;
    QString description_;
    std::shared_ptr<GeolocationService> geolocation_;
    MapSessionRef mapSession_;
    OpenExternal openExternal_;
    CopyText copyText_;
    std::optional<GeoPoint> userPosition_;
    bool locating_ = false;
    bool mapReady_ = false;
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zv
