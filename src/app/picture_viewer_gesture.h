#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zv {

// How far the picture viewer zooms in: from the fitted picture up to ten times it.
inline constexpr double pictureViewerMinZoom = 1.0;
inline constexpr double pictureViewerMaxZoom = 10.0;
// A gesture that ends moving down faster than this many window heights per second closes
// the viewer.
inline constexpr double pictureViewerFlingHeightsPerSecond = 1.5;

double clampedPictureZoom(double zoom);
// Whether a zoom or pan ending with this downward speed (pixels per second, positive down)
// closes a viewer in a window this high.
bool pictureViewerClosesOnFling(double downwardSpeed, double windowHeight);
// The pan, along one axis, of a picture laid out centred at `centre` in an area `area` long
// and drawn `extent` long (zoomed): one larger than the area keeps its edges outside the
// area, one smaller stays wholly inside it.
double pannedPictureOffset(double offset, double centre, double extent, double area);
// The pan, along one axis, of a picture `length` long at its fitted size, laid out and held
// like pannedPictureOffset's, zoomed from `fromZoom` to `toZoom` about a point: the point of
// the picture that lay under `from` comes to lie under `to` (where the fingers have moved,
// or `from` itself for the mouse wheel), as far as the area lets it. Zooms outside the
// viewer's bounds count as the nearest bound.
double zoomedPictureOffset(double offset, double fromZoom, double toZoom, double from, double to,
                           double centre, double length, double area);

// The rules of the picture viewer's gestures, for its view.
class PictureViewerGesture : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double minZoom READ minZoom CONSTANT)
    Q_PROPERTY(double maxZoom READ maxZoom CONSTANT)
    Q_PROPERTY(double windowHeight MEMBER windowHeight_ NOTIFY windowHeightChanged)

public:
    using QObject::QObject;

    static double minZoom() { return pictureViewerMinZoom; }
    static double maxZoom() { return pictureViewerMaxZoom; }

    Q_INVOKABLE double clampedZoom(double zoom) const { return clampedPictureZoom(zoom); }
    // A zoom step of the mouse wheel: 15% per notch (120 eighths of a degree), within the
    // bounds.
    Q_INVOKABLE double wheelZoom(double zoom, double angleDelta) const;
    Q_INVOKABLE double pannedOffset(double offset, double centre, double extent,
                                    double area) const {
        return pannedPictureOffset(offset, centre, extent, area);
    }
    Q_INVOKABLE double zoomedOffset(double offset, double fromZoom, double toZoom, double from,
                                    double to, double centre, double length, double area) const {
        return zoomedPictureOffset(offset, fromZoom, toZoom, from, to, centre, length, area);
    }
    Q_INVOKABLE bool closesOnFling(double downwardSpeed) const {
        return pictureViewerClosesOnFling(downwardSpeed, windowHeight_);
    }

signals:
    void windowHeightChanged();

private:
    double windowHeight_ = 0;
};

} // namespace zv
