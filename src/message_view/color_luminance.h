#pragma once

#include <QColor>

namespace zv {

// sRGB relative luminance, 0 (black) to 1 (white).
qreal relativeLuminance(const QColor &color);

// Whether the colour reads as light: (luminance + 0.05)² above 0.15.
bool isLightColor(const QColor &color);

} // namespace zv
