/*
 * Shows the editor's picture and turns mouse, touch and wheel input into strokes, pans and zooms.
 * Two mappings carry it: imageRect() says where the shown region lies in the item, and
 * imageToItem() takes picture pixels there. Painting uses that transform and input its inverse, so
 * a stroke lands under the pointer. Zoom and pan live here and affect the view alone; crop, turns
 * and strokes belong to the controller, whose signals cause the repaints.
 */
#include "pages/image_editor/image_editor_canvas.h"

#include <QPainter>
#include <QQuickWindow>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

namespace zv {

namespace {

// One quarter turn clockwise of the unit square, as (x, y) -> (1 - y, x).
const QTransform quarterTurn(0, 1, -1, 0, 1, 0);
// Flips left and right as (x, y) -> (1 - x, y), which keeps the result inside the unit square.
const QTransform mirror(-1, 0, 0, 1, 1, 0);

} // namespace

ImageEditorCanvas::ImageEditorCanvas(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton | Qt::MiddleButton);
    setAcceptTouchEvents(true);
    setAntialiasing(true);
}

void ImageEditorCanvas::setEditor(ImageEditorController *editor) {
    if (editor_ == editor) {
        return;
    }
    // Without this the former editor would go on driving the canvas. A destroyed editor already
    // reads as null through the QPointer.
    if (editor_) {
        disconnect(editor_, nullptr, this, nullptr);
    }
    editor_ = editor;
    if (editor_) {
        connect(editor_, &ImageEditorController::changed, this, [this] {
            // changed() also fires for colors, brush width and saving, so the view is reset only
            // when the mode differs from the one shown.
            if (editor_->mode() != shownMode_) {
                shownMode_ = editor_->mode();
                resetView();
            }
            // A new crop or turn can change the region's size and with it the room for panning.
            clampPan();
            emit geometryChanged();
            update();
        });
        connect(editor_, &ImageEditorController::strokesChanged, this, [this] { update(); });
        shownMode_ = editor_->mode();
    }
    resetView();
    emit editorChanged();
    emit geometryChanged();
    update();
}

// Fits the region into the item, centered and with its proportions kept: 2000 by 1000 in an item
// of 800 by 800 becomes 800 by 400 at (0, 200). The result is empty while there is no decoded
// picture or no room, and callers take that as nothing shown.
QRectF ImageEditorCanvas::unzoomedRect() const {
    if (!editor_ || !editor_->decoded() || width() <= 0 || height() <= 0) {
        return {};
    }
    const QSizeF region =
        shownMode_ == ImageEditorMode::Draw
            ? editor_->shownCropSize()
            : turnedSize(QSizeF(editor_->image().size()), editor_->quarterTurns());
    if (region.isEmpty()) {
        return {};
    }
    const QSizeF fitted = region.scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                  fitted);
}

QRectF ImageEditorCanvas::imageRect() const {
    const QRectF unzoomed = unzoomedRect();
    if (shownMode_ != ImageEditorMode::Draw || unzoomed.isEmpty()) {
        return unzoomed;
    }
    const QSizeF size = unzoomed.size() * zoom_;
    // The zoomed rectangle grows around the unzoomed center, and the pan is an offset from there.
    const QPointF topLeft = unzoomed.center() - QPointF(size.width() / 2, size.height() / 2) + pan_;
    return QRectF(topLeft, size);
}

qreal ImageEditorCanvas::unzoomedRegionWidth() const {
    return unzoomedRect().width();
}

QTransform ImageEditorCanvas::imageToItem() const {
    const QRectF shown = imageRect();
    if (!editor_ || shown.isEmpty()) {
        return {};
    }
    const QSize size = editor_->image().size();
    // The factors apply from left to right by way of the unit square: pixels shrink to 0..1, are
    // mirrored, then turned, and the square is finally laid onto imageRect(). Mirroring after a
    // quarter turn would flip the picture's other axis.
    QTransform transform = QTransform::fromScale(1.0 / size.width(), 1.0 / size.height());
    if (editor_->mirrored()) {
        transform *= mirror;
    }
    for (int i = 0; i < editor_->quarterTurns(); ++i) {
        transform *= quarterTurn;
    }
    if (shownMode_ == ImageEditorMode::Draw) {
        // The crop is given as shown, so it comes after mirror and turns. It is stretched to fill
        // the unit square: with x 0.25 and width 0.5, a point at 0.5 becomes (0.5 - 0.25) / 0.5 =
        // 0.5.
        const QRectF crop = editor_->shownCrop();
        transform *= QTransform::fromTranslate(-crop.x(), -crop.y());
        transform *= QTransform::fromScale(1.0 / crop.width(), 1.0 / crop.height());
    }
    transform *= QTransform::fromScale(shown.width(), shown.height());
    transform *= QTransform::fromTranslate(shown.x(), shown.y());
    return transform;
}

QPointF ImageEditorCanvas::imagePointAt(QPointF itemPoint) const {
    return imageToItem().inverted().map(itemPoint);
}

void ImageEditorCanvas::zoomBy(qreal factor, QPointF around) {
    if (shownMode_ != ImageEditorMode::Draw) {
        return;
    }
    const QRectF unzoomed = unzoomedRect();
    const QRectF shown = imageRect();
    if (unzoomed.isEmpty()) {
        return;
    }
    // The size below uses this clamped zoom, so at either limit a further wheel step does not
    // shift the picture.
    const qreal zoom = std::clamp(zoom_ * factor, 1.0, maximumZoom);
    // The place under the cursor is kept as a share of the shown rectangle. Going from zoom 1 to 2
    // on a rectangle from 0 to 400, a cursor at 100 has the share 0.25, so the new rectangle, 800
    // wide, starts at 100 - 200 = -100.
    const QPointF relative((around.x() - shown.x()) / shown.width(),
                           (around.y() - shown.y()) / shown.height());
    const QSizeF size = unzoomed.size() * zoom;
    const QPointF topLeft(around.x() - relative.x() * size.width(),
                          around.y() - relative.y() * size.height());
    zoom_ = zoom;
    // The reverse of the sum in imageRect(). In the same example the centered corner would be at
    // -200, so the pan is 100.
    pan_ = topLeft - (unzoomed.center() - QPointF(size.width() / 2, size.height() / 2));
    clampPan();
    emit geometryChanged();
    update();
}

void ImageEditorCanvas::resetView() {
    zoom_ = 1;
    pan_ = {};
}

void ImageEditorCanvas::clampPan() {
    // The zoomed region keeps covering the place it had unzoomed.
    const QRectF unzoomed = unzoomedRect();
    // Half of the added width hangs over at each side: 400 wide at zoom 2 allows a pan from -200
    // to 200. At zoom 1 the slack is 0 and the pan returns to zero.
    const qreal slackX = unzoomed.width() * (zoom_ - 1) / 2;
    const qreal slackY = unzoomed.height() * (zoom_ - 1) / 2;
    pan_ = QPointF(std::clamp(pan_.x(), -slackX, slackX), std::clamp(pan_.y(), -slackY, slackY));
}

void ImageEditorCanvas::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    clampPan();
    emit geometryChanged();
}

void ImageEditorCanvas::paint(QPainter *painter) {
    if (!editor_ || !editor_->decoded()) {
        return;
    }
    const QTransform toItem = imageToItem();
    const QImage &preview = editor_->preview();
    const QSize size = editor_->image().size();
    if (shownMode_ == ImageEditorMode::Draw) {
        // The preview holds the whole picture, so the clip hides what lies outside the crop. It is
        // set before save(), so it still holds for the stroke layer after restore().
        painter->setClipRect(imageRect().intersected(boundingRect()));
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // toItem expects pixels of the full picture, so the preview is first stretched to that size:
    // by 2 for a 4096 wide picture with a 2048 wide preview.
    painter->setTransform(QTransform::fromScale(qreal(size.width()) / preview.width(),
                                                qreal(size.height()) / preview.height()) *
                          toItem);
    painter->drawImage(QPointF(0, 0), preview);
    painter->restore();
    if (editor_->edit().strokes.isEmpty()) {
        return;
    }
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Sized in device pixels, so strokes stay sharp on dense screens: an item 800 wide at ratio 2
    // gets 1600 pixels. With the ratio set on the layer, painting still uses item coordinates.
    QImage layer((boundingRect().size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) {
        return;
    }
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // The scope ends this painter before the layer itself is drawn.
        QPainter layerPainter(&layer);
        paintStrokes(layerPainter, editor_->edit().strokes, toItem);
    }
    painter->drawImage(QPointF(0, 0), layer);
}

void ImageEditorCanvas::mousePressEvent(QMouseEvent *event) {
    if (!editor_ || shownMode_ != ImageEditorMode::Draw) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        panning_ = true;
        panFrom_ = event->position();
        return;
    }
    // The mouse is pointer -1 in press, move and release. The width passed is the one at zoom 1,
    // so the brush covers the same picture pixels at any zoom.
    editor_->pointerDown(-1, imagePointAt(event->position()), unzoomedRegionWidth());
}

void ImageEditorCanvas::mouseMoveEvent(QMouseEvent *event) {
    if (!editor_) {
        return;
    }
    if (panning_) {
        pan_ += event->position() - panFrom_;
        // Moves along with the pointer, so the next event adds only its own step.
        panFrom_ = event->position();
        clampPan();
        emit geometryChanged();
        update();
        return;
    }
    editor_->pointerMove(-1, imagePointAt(event->position()));
}

void ImageEditorCanvas::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::MiddleButton) {
        panning_ = false;
        return;
    }
    if (editor_) {
        editor_->pointerUp(-1);
    }
}

void ImageEditorCanvas::touchEvent(QTouchEvent *event) {
    if (!editor_ || shownMode_ != ImageEditorMode::Draw) {
        event->ignore();
        return;
    }
    // Each finger keeps its own id, by which the editor notices a second one.
    for (const QEventPoint &point : event->points()) {
        switch (point.state()) {
        case QEventPoint::Pressed:
            editor_->pointerDown(point.id(), imagePointAt(point.position()), unzoomedRegionWidth());
            break;
        case QEventPoint::Updated:
            editor_->pointerMove(point.id(), imagePointAt(point.position()));
            break;
        case QEventPoint::Released:
            editor_->pointerUp(point.id());
            break;
        default:
            break;
        }
    }
}

void ImageEditorCanvas::wheelEvent(QWheelEvent *event) {
    if (shownMode_ != ImageEditorMode::Draw) {
        event->ignore();
        return;
    }
    // A common wheel notch of 120 gives a factor of about 1.2, and one of -120 its inverse, so
    // equal steps back and forth cancel out between the limits.
    zoomBy(std::pow(1.0015, event->angleDelta().y()), event->position());
}

} // namespace zv
