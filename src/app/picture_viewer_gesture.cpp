#include "app/picture_viewer_gesture.h"

#include <algorithm>
#include <cmath>

namespace zv {

double clampedPictureZoom(double zoom) {
    if (!std::isfinite(zoom)) {
        return pictureViewerMinZoom;
    }
    return std::clamp(zoom, pictureViewerMinZoom, pictureViewerMaxZoom);
}

bool pictureViewerClosesOnFling(double downwardSpeed, double windowHeight) {
    return windowHeight > 0 && downwardSpeed > pictureViewerFlingHeightsPerSecond * windowHeight;
}

double pannedPictureOffset(double offset, double centre, double extent, double area) {
    if (!std::isfinite(offset)) {
        offset = 0;
    }
    const double towardsStart = extent / 2 - centre;
    const double towardsEnd = area - centre - extent / 2;
    return std::clamp(offset, std::min(towardsStart, towardsEnd),
                      std::max(towardsStart, towardsEnd));
}

double zoomedPictureOffset(double offset, double fromZoom, double toZoom, double from, double to,
                           double centre, double length, double area) {
    // Zooms are read within the viewer's bounds, as it shows no other.
    fromZoom = clampedPictureZoom(fromZoom);
    toZoom = clampedPictureZoom(toZoom);
    // Where the point under `from` lies on the picture, from its middle, at its fitted size.
    const double onPicture = (from - (centre + offset)) / fromZoom;
    return pannedPictureOffset(to - onPicture * toZoom - centre, centre, length * toZoom, area);
}

double PictureViewerGesture::wheelZoom(double zoom, double angleDelta) const {
    constexpr double stepPerNotch = 1.15;
    return clampedPictureZoom(zoom * std::pow(stepPerNotch, angleDelta / 120.0));
}

} // namespace zv
