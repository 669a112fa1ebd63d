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

double PictureViewerGesture::wheelZoom(double zoom, double angleDelta) const {
    constexpr double stepPerNotch = 1.15;
    return clampedPictureZoom(zoom * std::pow(stepPerNotch, angleDelta / 120.0));
}

} // namespace zv
