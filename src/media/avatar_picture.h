#pragma once

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

namespace zv {

// How an avatar is cut: a circle, or a square with rounded corners.
enum class AvatarShape { Circle, RoundedSquare };

// The corner radius of an avatar of `size` in `shape`: half the size for the circle.
qreal avatarCornerRadius(AvatarShape shape, qreal size);

// The picture scaled to cover `pixels` x `pixels`, centred, outside the shape transparent
// (with smoothed edges). A null image for a null picture or no size.
QImage cutPicture(const QImage &picture, int pixels, AvatarShape shape);

// cutPicture in the circle.
QImage roundPicture(const QImage &picture, int pixels);

// cutPicture in the rounded square of avatarCornerRadius.
QImage roundedSquarePicture(const QImage &picture, int pixels);

// The picture scaled to cover `pixels` x `pixels`, centred, its corners rounded by `radius`
// pixels (at most half the side). A null image for a null picture or no size.
QImage roundedCornersPicture(const QImage &picture, int pixels, qreal radius);

// The image bytes decoded (its first frame), cut to the circle of `size` x `size` and encoded
// as PNG. Fails with an Exception when the bytes are no picture. Safe on any thread.
QByteArray roundAvatarPng(const QByteArray &bytes, int size);

} // namespace zv
