#include "media/avatar_picture.h"

#include "api/exception.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

namespace zv {

qreal avatarCornerRadius(AvatarShape shape, qreal size) {
    // A quarter of the size keeps a small avatar's square recognisable.
    return shape == AvatarShape::Circle ? size / 2 : size / 4;
}

namespace {

// The picture covering `pixels` x `pixels`, centred, inside the rounded square of the radius;
// a radius of half the side makes the circle.
QImage coveredPicture(const QImage &picture, int pixels, qreal radius, bool circle) {
    if (picture.isNull() || pixels <= 0) {
        return {};
    }
    // Filled with the picture rather than clipped: the raster engine smooths the edge of a
    // filled shape, not of a clip.
    const QImage covering =
        picture.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage cut(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    cut.fill(Qt::transparent);
    QPainter painter(&cut);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrushOrigin(
        QPointF((pixels - covering.width()) / 2.0, (pixels - covering.height()) / 2.0));
    painter.setBrush(QBrush(covering));
    const QRectF square(0, 0, pixels, pixels);
    if (circle) {
        painter.drawEllipse(square);
    } else {
        painter.drawRoundedRect(square, radius, radius);
    }
    return cut;
}

} // namespace

QImage cutPicture(const QImage &picture, int pixels, AvatarShape shape) {
    return coveredPicture(picture, pixels, avatarCornerRadius(shape, pixels),
                          shape == AvatarShape::Circle);
}

QImage roundedCornersPicture(const QImage &picture, int pixels, qreal radius) {
    return coveredPicture(picture, pixels, std::clamp<qreal>(radius, 0, pixels / 2.0), false);
}

QImage roundPicture(const QImage &picture, int pixels) {
    return cutPicture(picture, pixels, AvatarShape::Circle);
}

QImage roundedSquarePicture(const QImage &picture, int pixels) {
    return cutPicture(picture, pixels, AvatarShape::RoundedSquare);
}

QByteArray roundAvatarPng(const QByteArray &bytes, int size) {
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    // A picture far larger than the avatar is decoded near the avatar's size.
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > 4 * size || full.height() > 4 * size)) {
        reader.setScaledSize(full.scaled(2 * size, 2 * size, Qt::KeepAspectRatioByExpanding));
    }
    const QImage frame = reader.read();
    if (frame.isNull()) {
        throw Exception(QStringLiteral("The picture could not be decoded: ") +
                        reader.errorString());
    }
    const QImage round = roundPicture(frame, size);
    QByteArray png;
    QBuffer target(&png);
    target.open(QIODevice::WriteOnly);
    if (round.isNull() || !round.save(&target, "PNG")) {
        throw Exception(QStringLiteral("The picture could not be encoded"));
    }
    return png;
}

} // namespace zv
