#pragma once

#include "media/geo_location.h"
#include "message_view/map_view_state.h"
#include "pages/location/geolocation_service.h"
#include "room/event.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Room;

// The "Share location" dialog of a chat: finds the device's position, lets the map move the
// picked point and sends it as an "m.location" message, as a reply when one was pending.
class SendLocationController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the chat page controller")
    Q_PROPERTY(bool servicesOff READ servicesOff NOTIFY changed)
    Q_PROPERTY(bool permissionDenied READ permissionDenied NOTIFY changed)
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // Still looking for the position: the progress indicator shows.
    Q_PROPERTY(bool looking READ looking NOTIFY changed)
    // The text shown while no position is known, "" once one is.
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(double latitude READ latitude NOTIFY changed)
    Q_PROPERTY(double longitude READ longitude NOTIFY changed)
    Q_PROPERTY(QString coordinatesText READ coordinatesText NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(zv::MapSessionRef mapSession READ mapSession CONSTANT)

public:
    using CancelReplyIf = std::function<void(const QString &eventId)>;

    SendLocationController(std::shared_ptr<Room> room, std::optional<Event> replyTo,
                           std::shared_ptr<GeolocationService> geolocation,
                           MapSessionRef mapSession, CancelReplyIf cancelReplyIf,
                           QObject *parent = nullptr);
    ~SendLocationController() override;

    bool servicesOff() const { return servicesOff_; }
    bool permissionDenied() const { return permissionDenied_; }
    bool hasPosition() const { return position_.has_value(); }
    bool failed() const { return error_.has_value(); }
    bool looking() const;
    QString statusText() const;
    double latitude() const { return picked_.latitude; }
    double longitude() const { return picked_.longitude; }
    QString coordinatesText() const { return zv::coordinatesText(picked_); }
    bool sending() const { return sending_; }
    bool canSend() const { return position_.has_value() && !sending_; }
    MapSessionRef mapSession() const { return mapSession_; }
    const std::optional<DevicePosition> &position() const { return position_; }
    GeoPoint picked() const { return picked_; }

    // Runs once, when the dialog opens.
    Q_INVOKABLE void acquirePosition();
    // The user moved the map: its centre becomes the picked point.
    Q_INVOKABLE void movePicked(double latitude, double longitude);
    // "Send this location": finished() once the room took it, errorReported() when not.
    Q_INVOKABLE void send();
    // The dialog went away: nothing changes any more.
    Q_INVOKABLE void close();

    // The content sent for the picked point: msgtype, body and geo_uri, the device's
    // accuracy as ";u=" only while the point is the device's own position.
    QJsonObject content() const;

signals:
    void changed();
    void finished();
    void errorReported(const QString &message);

private:
    QCoro::Task<void> acquireTask();
    QCoro::Task<void> sendTask();

    std::shared_ptr<Room> room_;
    std::optional<Event> replyTo_;
    std::shared_ptr<GeolocationService> geolocation_;
    MapSessionRef mapSession_;
    CancelReplyIf cancelReplyIf_;
    bool servicesOff_ = false;
    bool permissionDenied_ = false;
    bool sending_ = false;
    bool started_ = false;
    bool closed_ = false;
    bool moved_ = false;
    std::optional<DevicePosition> position_;
    GeoPoint picked_;
    std::optional<QString> error_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zv
