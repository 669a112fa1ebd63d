#pragma once

#include "pages/image_editor/image_editor_controller.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QTransform>
#include <QtQml/qqmlregistration.h>

namespace zv {

// The image editor's picture: the whole picture in crop mode, the crop region alone in draw
// mode, turned and mirrored as the editor says, with the strokes in a layer of their own
// over it. In draw mode it takes the pointers (mouse and touch) and the wheel's zoom.
class ImageEditorCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zv::ImageEditorController *editor READ editor WRITE setEditor NOTIFY editorChanged)
    // Where the shown picture (crop mode) or crop region (draw mode) lies in the item.
    Q_PROPERTY(QRectF imageRect READ imageRect NOTIFY geometryChanged)
    Q_PROPERTY(qreal zoom READ zoom NOTIFY geometryChanged)

public:
    static constexpr qreal maximumZoom = 8;

    explicit ImageEditorCanvas(QQuickItem *parent = nullptr);

    ImageEditorController *editor() const { return editor_; }
    void setEditor(ImageEditorController *editor);
    QRectF imageRect() const;
    qreal zoom() const { return zoom_; }

    // Picture pixels to item coordinates, as drawn now.
    QTransform imageToItem() const;
    // The shown region's width on screen at zoom 1.
    qreal unzoomedRegionWidth() const;

    // Zooms by the factor around the item point, within 1 to maximumZoom; draw mode only.
    Q_INVOKABLE void zoomBy(qreal factor, QPointF around);

    void paint(QPainter *painter) override;

signals:
    void editorChanged();
    void geometryChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void touchEvent(QTouchEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QRectF unzoomedRect() const;
    QPointF imagePointAt(QPointF itemPoint) const;
    void resetView();
    void clampPan();

    QPointer<ImageEditorController> editor_;
    ImageEditorMode::Value shownMode_ = ImageEditorMode::Crop;
    qreal zoom_ = 1;
    QPointF pan_;
    // A middle-button drag pans the zoomed drawing.
    bool panning_ = false;
    QPointF panFrom_;
};

} // namespace zv
