/*
 * Turns a colour into relative luminance by undoing the gamma of each channel and weighting the
 * three, and calls it light above about 0.337, where (0.337 + 0.05)² reaches 0.15.
 */
#include "message_view/color_luminance.h"

#include <cmath>

namespace zv {

namespace {

qreal linear(qreal channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

qreal relativeLuminance(const QColor &color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

bool isLightColor(const QColor &color) {
    const qreal lifted = relativeLuminance(color) + 0.05;
    return lifted * lifted > 0.15;
}

} // namespace zv
