#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QTransform>

namespace zv {

// One stroke of the image editor: its points and width in pixels of the picture being edited.
struct ImageEditorStroke {
    QColor color;
    qreal width = 4;
    bool eraser = false;
    QList<QPointF> points;
    bool operator==(const ImageEditorStroke &) const = default;
};

// What the user did to one picture: the crop (normalised to the picture, 0 to 1), the
// mirror and the quarter turns clockwise, as they are applied in that order after the
// strokes.
struct ImageEdit {
    QRectF crop{0, 0, 1, 1};
    bool mirrored = false;
    int quarterTurns = 0;
    QList<ImageEditorStroke> strokes;

    // Quarter turns taken modulo 4, 0 to 3.
    int turns() const { return ((quarterTurns % 4) + 4) % 4; }
    bool isChanged() const;
};

// Where a point of the picture (normalised) lands once mirrored and turned as shown, and
// back; a rectangle maps to the rectangle of its mapped corners.
QPointF shownFromImage(QPointF image, bool mirrored, int turns);
QPointF imageFromShown(QPointF shown, bool mirrored, int turns);
QRectF shownFromImage(const QRectF &image, bool mirrored, int turns);
QRectF imageFromShown(const QRectF &shown, bool mirrored, int turns);
// The size of a region of that size once turned.
QSizeF turnedSize(QSizeF size, int turns);

// The crop in whole pixels of a picture of that size, at least one pixel each way.
QRect cropPixels(const QRectF &crop, QSize size);

// Paints the strokes, given in picture pixels, through the transform into the painter's
// device: round caps and joins, a one-point stroke a dot, an eraser stroke clearing what the
// strokes before it drew. The device is the strokes' own layer, never the picture.
void paintStrokes(QPainter &painter, const QList<ImageEditorStroke> &strokes,
                  const QTransform &transform);

// The edited picture at full resolution: strokes, crop, mirror, turns. A null image for a
// null picture.
QImage renderImageEdit(const QImage &image, const ImageEdit &edit);

// The picture as PNG; empty when it cannot be written.
QByteArray encodePng(const QImage &image);

} // namespace zv
