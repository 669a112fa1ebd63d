#include "media/image_edit.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zv {

namespace {

// Qt's PNG writer takes the deflate level as 9 * (100 - quality) / 91.
constexpr int pngQuality = 80;

// One quarter turn clockwise of a normalised point, and its inverse.
QPointF turnedOnce(QPointF p) {
    return {1 - p.y(), p.x()};
}

QPointF unturnedOnce(QPointF p) {
    return {p.y(), 1 - p.x()};
}

int normalisedTurns(int turns) {
    return ((turns % 4) + 4) % 4;
}

QRectF boundsOf(QPointF a, QPointF b) {
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace

bool ImageEdit::isChanged() const {
    return !strokes.isEmpty() || turns() != 0 || mirrored || crop != QRectF(0, 0, 1, 1);
}

QPointF shownFromImage(QPointF image, bool mirrored, int turns) {
    QPointF p = mirrored ? QPointF(1 - image.x(), image.y()) : image;
    for (int i = 0; i < normalisedTurns(turns); ++i) {
        p = turnedOnce(p);
    }
    return p;
}

QPointF imageFromShown(QPointF shown, bool mirrored, int turns) {
    QPointF p = shown;
    for (int i = 0; i < normalisedTurns(turns); ++i) {
        p = unturnedOnce(p);
    }
    return mirrored ? QPointF(1 - p.x(), p.y()) : p;
}

QRectF shownFromImage(const QRectF &image, bool mirrored, int turns) {
    return boundsOf(shownFromImage(image.topLeft(), mirrored, turns),
                    shownFromImage(image.bottomRight(), mirrored, turns));
}

QRectF imageFromShown(const QRectF &shown, bool mirrored, int turns) {
    return boundsOf(imageFromShown(shown.topLeft(), mirrored, turns),
                    imageFromShown(shown.bottomRight(), mirrored, turns));
}

QSizeF turnedSize(QSizeF size, int turns) {
    return normalisedTurns(turns) % 2 ? size.transposed() : size;
}

QRect cropPixels(const QRectF &crop, QSize size) {
    const int left =
        std::clamp(int(std::lround(crop.left() * size.width())), 0, std::max(0, size.width() - 1));
    const int top =
        std::clamp(int(std::lround(crop.top() * size.height())), 0, std::max(0, size.height() - 1));
    const int right = std::clamp(int(std::lround(crop.right() * size.width())), left + 1,
                                 std::max(left + 1, size.width()));
    const int bottom = std::clamp(int(std::lround(crop.bottom() * size.height())), top + 1,
                                  std::max(top + 1, size.height()));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void paintStrokes(QPainter &painter, const QList<ImageEditorStroke> &strokes,
                  const QTransform &transform) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(transform, true);
    for (const ImageEditorStroke &stroke : strokes) {
        if (stroke.points.isEmpty()) {
            continue;
        }
        painter.setCompositionMode(stroke.eraser ? QPainter::CompositionMode_Clear
                                                 : QPainter::CompositionMode_SourceOver);
        if (stroke.points.size() == 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(stroke.color);
            const qreal radius = stroke.width / 2;
            painter.drawEllipse(stroke.points.first(), radius, radius);
            continue;
        }
        painter.setPen(
            QPen(stroke.color, stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        QPainterPath path(stroke.points.first());
        for (qsizetype i = 1; i < stroke.points.size(); ++i) {
            path.lineTo(stroke.points[i]);
        }
        painter.drawPath(path);
    }
    painter.restore();
}

QImage renderImageEdit(const QImage &image, const ImageEdit &edit) {
    if (image.isNull()) {
        return {};
    }
    const QRect crop = cropPixels(edit.crop, image.size());
    // Only the cropped region is worked on: strokes outside it would be cut away anyway.
    QImage out(crop.size(), image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
    out.fill(Qt::transparent);
    {
        QPainter painter(&out);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), image, crop);
        if (!edit.strokes.isEmpty()) {
            // The strokes have a layer of their own, so an eraser takes strokes away and
            // leaves the picture as it was.
            QImage layer(crop.size(), QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            {
                QPainter layerPainter(&layer);
                paintStrokes(layerPainter, edit.strokes,
                             QTransform::fromTranslate(-crop.x(), -crop.y()));
            }
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.drawImage(QPoint(0, 0), layer);
        }
    }
    if (edit.mirrored) {
        out = std::move(out).mirrored(true, false);
    }
    if (const int turns = edit.turns()) {
        out = out.transformed(QTransform().rotate(90.0 * turns));
    }
    return out;
}

QByteArray encodePng(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // zlib's fastest level: a camera photo is already noise to deflate, and the higher
    // levels take several times as long for a few percent.
    writer.setQuality(pngQuality);
    if (!writer.write(image)) {
        return {};
    }
    return bytes;
}

} // namespace zv
