#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace zv {

class ClientsController;
class IncomingCalls;
class RingManager;

// What the call overlay over the routed pages shows: the call window of the active call (full
// screen, or small at the top), keyed by the call request counter so that every started call
// gets a fresh call page, and the banner of a ring that comes during the call.
class CallOverlayState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Belongs to the app")
    Q_PROPERTY(bool active READ active NOTIFY callChanged)
    Q_PROPERTY(QString roomId READ roomId NOTIFY callChanged)
    Q_PROPERTY(QString clientName READ clientName NOTIFY callChanged)
    Q_PROPERTY(int callRequestCounter READ callRequestCounter NOTIFY callChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY positionChanged)
    // The size of the area the overlay covers, told by the view; the call window's place in it.
    Q_PROPERTY(QSizeF areaSize READ areaSize WRITE setAreaSize NOTIFY positionChanged)
    Q_PROPERTY(QRectF windowRect READ windowRect NOTIFY positionChanged)
    Q_PROPERTY(int windowRadius READ windowRadius NOTIFY positionChanged)
    Q_PROPERTY(int windowBorder READ windowBorder NOTIFY positionChanged)
    Q_PROPERTY(int windowElevation READ windowElevation NOTIFY positionChanged)
    Q_PROPERTY(int animationDuration READ animationDuration CONSTANT)
    Q_PROPERTY(QEasingCurve animationCurve READ animationCurve CONSTANT)
    Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY bannerChanged)

public:
    static constexpr int smallWindowSize = 256;
    static constexpr int smallWindowRightMargin = 8;
    static constexpr int smallWindowTopMargin = 86;
    static constexpr int smallWindowRadius = 18;
    static constexpr int smallWindowBorder = 1;
    static constexpr int smallWindowElevation = 4;
    static constexpr int moveDurationMs = 320;
    static constexpr int removedMessageMs = 4000;

    struct Environment {
        ClientsController *clients = nullptr;
        RingManager *rings = nullptr;
        IncomingCalls *incoming = nullptr;
        // Hangs up the running call of the room, if one runs.
        std::function<void(const QString &roomId)> hangUp;
    };

    explicit CallOverlayState(Environment environment, QObject *parent = nullptr);
    ~CallOverlayState() override;

    bool active() const;
    QString roomId() const;
    QString clientName() const;
    int callRequestCounter() const;
    bool fullScreen() const;
    int windowRadius() const { return fullScreen() ? 0 : smallWindowRadius; }
    int windowBorder() const { return fullScreen() ? 0 : smallWindowBorder; }
    int windowElevation() const { return fullScreen() ? 0 : smallWindowElevation; }
    int animationDuration() const { return moveDurationMs; }
    QEasingCurve animationCurve() const;
    bool bannerShown() const;
    QString bannerText() const;

    QSizeF areaSize() const { return areaSize_; }
    void setAreaSize(QSizeF size);
    QRectF windowRect() const { return windowGeometry(areaSize_.width(), areaSize_.height()); }
    // Where the call window sits in a window of this size.
    Q_INVOKABLE QRectF windowGeometry(qreal width, qreal height) const;
    // Full screen, or the small window at the top.
    Q_INVOKABLE void setFullScreen(bool fullScreen);
    // The banner's buttons, for the first registered ring.
    Q_INVOKABLE void declineBannerRing();
    Q_INVOKABLE void endAndAnswer();
    // The call page of that request went: the call window goes with it when it is the
    // current one.
    Q_INVOKABLE void pageClosed(int callRequestCounter);
    // The call page says the user was removed from the call.
    Q_INVOKABLE void removedFromCall();

signals:
    void callChanged();
    void positionChanged();
    void bannerChanged();

private:
    Environment environment_;
    QSizeF areaSize_;
};

} // namespace zv
