#pragma once

#include "media/image_edit.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zv {

namespace ImageEditorMode {
Q_NAMESPACE
QML_ELEMENT
enum Value : int { Crop, Draw };
Q_ENUM_NS(Value)
} // namespace ImageEditorMode

// The image editor of one picture before it is sent: crop, quarter turns, mirror, strokes
// drawn and erased. The picture is decoded and the result drawn on the thread pool; the view
// (ImageEditorPage.qml with its ImageEditorCanvas) reads and changes this state only.
class ImageEditorController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the send-file dialog")
    Q_PROPERTY(bool decoded READ decoded NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(zv::ImageEditorMode::Value mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(int quarterTurns READ quarterTurns NOTIFY changed)
    Q_PROPERTY(bool mirrored READ mirrored NOTIFY changed)
    Q_PROPERTY(QColor brushColor READ brushColor NOTIFY changed)
    Q_PROPERTY(qreal brushWidth READ brushWidth WRITE setBrushWidth NOTIFY changed)
    Q_PROPERTY(bool eraser READ eraser WRITE setEraser NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool hasStrokes READ hasStrokes NOTIFY changed)
    // The crop as the user sees it: normalised to the picture turned and mirrored as shown.
    Q_PROPERTY(QRectF shownCrop READ shownCrop WRITE setShownCrop NOTIFY changed)
    // The brush colours, as QColor values.
    Q_PROPERTY(QVariantList palette READ paletteValues CONSTANT)

public:
    static constexpr qreal minimumBrushWidth = 1;
    static constexpr qreal maximumBrushWidth = 30;
    // The smallest crop, as a share of the picture each way.
    static constexpr qreal minimumCropShare = 0.05;

    explicit ImageEditorController(QByteArray bytes, QObject *parent = nullptr);
    ~ImageEditorController() override;

    static QList<QColor> palette();
    static QVariantList paletteValues();

    bool decoded() const { return !image_.isNull(); }
    bool failed() const { return failed_; }
    QString errorText() const;
    ImageEditorMode::Value mode() const { return mode_; }
    void setMode(ImageEditorMode::Value mode);
    int quarterTurns() const { return edit_.turns(); }
    bool mirrored() const { return edit_.mirrored; }
    QColor brushColor() const { return brushColor_; }
    qreal brushWidth() const { return brushWidth_; }
    void setBrushWidth(qreal width);
    bool eraser() const { return eraser_; }
    void setEraser(bool eraser);
    bool saving() const { return saving_; }
    bool hasStrokes() const { return !edit_.strokes.isEmpty(); }
    QRectF shownCrop() const;
    void setShownCrop(const QRectF &shown);

    // The decoded picture at full size, a smaller copy for the screen, and what was done.
    const QImage &image() const { return image_; }
    const QImage &preview() const { return preview_; }
    const ImageEdit &edit() const { return edit_; }
    // The picture's size once the crop is cut out, in picture pixels, as shown (turned).
    QSizeF shownCropSize() const;

    Q_INVOKABLE void rotateLeft();
    Q_INVOKABLE void rotateRight();
    Q_INVOKABLE void toggleMirror();
    // A palette colour: it becomes the brush and the eraser goes off.
    Q_INVOKABLE void chooseColor(const QColor &color);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void clear();
    // Moves one corner of the shown crop (0 top left, 1 top right, 2 bottom right, 3 bottom
    // left) to the normalised shown point, keeping the crop inside the picture and not smaller
    // than minimumCropShare.
    Q_INVOKABLE void moveShownCropCorner(int corner, qreal x, qreal y);

    // Pointers of the drawing view, at points of the picture in its pixels. viewWidth is the
    // width the crop region takes on screen without zoom: the stroke is as wide on screen as
    // the brush, whatever the zoom. A second pointer takes back the stroke just started, and
    // nothing is drawn until every pointer is up.
    void pointerDown(int id, QPointF imagePoint, qreal viewWidth);
    void pointerMove(int id, QPointF imagePoint);
    void pointerUp(int id);

    // Save: without a picture or a change the editor closes with no bytes; otherwise the
    // edit is drawn on the pool and closes with its PNG. Ignored while saving.
    Q_INVOKABLE void save();
    // Leaving without saving.
    Q_INVOKABLE void cancel();

signals:
    void changed();
    // The strokes changed; the canvas draws again.
    void strokesChanged();
    // The editor closes: the edited picture's PNG, or empty for no result.
    void finished(const QByteArray &bytes);
    void errorReported(const QString &text);

private:
    void decode(QByteArray bytes);

    QImage image_;
    QImage preview_;
    bool failed_ = false;
    ImageEditorMode::Value mode_ = ImageEditorMode::Crop;
    ImageEdit edit_;
    QColor brushColor_;
    qreal brushWidth_ = 4;
    bool eraser_ = false;
    bool saving_ = false;
    bool finished_ = false;
    QList<int> pointers_;
    // Set by a second pointer: nothing is drawn until every pointer is up.
    bool drawingSuspended_ = false;
    bool strokeOpen_ = false;
};

} // namespace zv
