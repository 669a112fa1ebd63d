/*
 * Holds the state of one picture edit: the decoded picture, its crop, turns, mirror and strokes,
 * and the pointers now pressed. Decoding and the final rendering run on worker threads, and their
 * coroutines check that the controller still exists before they store or report anything. The edit
 * is kept as data and the decoded picture stays as it was until save() renders both into PNG
 * bytes. changed() tells of state in general, strokesChanged() of what needs a repaint.
 */
#include "pages/image_editor/image_editor_controller.h"

#include "api/async.h"
#include "api/exception.h"
#include "api/logger.h"
#include "app/exception_to_user_text.h"

#include <QBuffer>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <algorithm>

namespace zv {

namespace {

// The screen never needs more: the canvas draws this copy, the save the full picture.
constexpr int previewDimension = 2048;

// Both images are null when the bytes could not be decoded.
struct Decoded {
    QImage image;
    QImage preview;
};

Decoded decodeForEditing(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file, so crop and stroke coordinates refer to the
    // upright picture.
    reader.setAutoTransform(true);
    Decoded decoded;
    decoded.image = reader.read();
    if (decoded.image.isNull()) {
        return decoded;
    }
    const QSize size = decoded.image.size();
    // Only ever scales down: 4096 by 3072 gets a preview of 2048 by 1536, while 800 by 600 is used
    // as it is and shares its pixels with the image.
    decoded.preview = std::max(size.width(), size.height()) > previewDimension
                          ? decoded.image.scaled(previewDimension, previewDimension,
                                                 Qt::KeepAspectRatio, Qt::SmoothTransformation)
                          : decoded.image;
    return decoded;
}

} // namespace

ImageEditorController::ImageEditorController(QByteArray bytes, QObject *parent)
    : QObject(parent)
    , brushColor_(palette().first()) {
    decode(std::move(bytes));
}

ImageEditorController::~ImageEditorController() = default;

QList<QColor> ImageEditorController::palette() {
    return {QColor::fromRgba(0xFFF44336), QColor::fromRgba(0xFFFF9800),
            QColor::fromRgba(0xFFFFEB3B), QColor::fromRgba(0xFF4CAF50),
            QColor::fromRgba(0xFF2196F3), QColor::fromRgba(0xFF9C27B0),
            QColor::fromRgba(0xFF000000), QColor::fromRgba(0xFFFFFFFF)};
}

QVariantList ImageEditorController::paletteValues() {
    QVariantList values;
    for (const QColor &color : palette()) {
        values.append(QVariant::fromValue(color));
    }
    return values;
}

void ImageEditorController::decode(QByteArray bytes) {
    const QPointer<ImageEditorController> self(this);
    // The lambda captures nothing and takes its values as parameters: those are copied into the
    // coroutine's frame, while captures would be gone with the temporary lambda after the first
    // wait.
    runDetached([](QPointer<ImageEditorController> self, QByteArray bytes) -> QCoro::Task<void> {
        // The worker sees only its own copy of the bytes; the members are written after the wait,
        // outside the worker.
        auto work = [bytes] { return decodeForEditing(bytes); };
        Decoded decoded = co_await QtConcurrent::run(std::move(work));
        if (!self) {
            co_return;
        }
        if (decoded.image.isNull()) {
            Logger::instance().warning(QStringLiteral("Unable to decode image for editing"));
            self->failed_ = true;
        } else {
            self->image_ = std::move(decoded.image);
            self->preview_ = std::move(decoded.preview);
        }
        emit self->changed();
        emit self->strokesChanged();
    }(self, std::move(bytes)));
}

QString ImageEditorController::errorText() const {
    return failed_ ? qtTrId("chatPageOops") : QString();
}

void ImageEditorController::setMode(ImageEditorMode::Value mode) {
    if (saving_ || mode == mode_) {
        return;
    }
    mode_ = mode;
    // Pointers still pressed are forgotten with their stroke, so their later moves draw nothing in
    // the new mode.
    pointers_.clear();
    strokeOpen_ = false;
    drawingSuspended_ = false;
    emit changed();
}

void ImageEditorController::setBrushWidth(qreal width) {
    // Clamped before the comparison, so a value pushed further past a limit sends no new signal.
    width = std::clamp(width, minimumBrushWidth, maximumBrushWidth);
    if (width != brushWidth_) {
        brushWidth_ = width;
        emit changed();
    }
}

void ImageEditorController::setEraser(bool eraser) {
    if (eraser != eraser_) {
        eraser_ = eraser;
        emit changed();
    }
}

QRectF ImageEditorController::shownCrop() const {
    // The crop is stored as shares of the unturned, unmirrored picture. The page and the canvas
    // work with it as shown, and setShownCrop() converts back.
    return shownFromImage(edit_.crop, edit_.mirrored, edit_.turns());
}

void ImageEditorController::setShownCrop(const QRectF &shown) {
    if (saving_) {
        return;
    }
    // A rectangle with negative sides is put right and cut to the picture. If what remains is too
    // small, the call is dropped as a whole and the former crop stays.
    QRectF bounded = shown.normalized().intersected(QRectF(0, 0, 1, 1));
    if (bounded.width() < minimumCropShare || bounded.height() < minimumCropShare) {
        return;
    }
    const QRectF crop = imageFromShown(bounded, edit_.mirrored, edit_.turns());
    if (crop != edit_.crop) {
        edit_.crop = crop;
        emit changed();
        emit strokesChanged();
    }
}

void ImageEditorController::moveShownCropCorner(int corner, qreal x, qreal y) {
    QRectF shown = shownCrop();
    x = std::clamp(x, 0.0, 1.0);
    y = std::clamp(y, 0.0, 1.0);
    // Corners count clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
    // left.
    const bool left = corner == 0 || corner == 3;
    const bool top = corner == 0 || corner == 1;
    if (left) {
        // The moved edge stops at the least share before the opposite one, so dragging a corner
        // across does not turn the crop inside out.
        shown.setLeft(std::min(x, shown.right() - minimumCropShare));
    } else {
        shown.setRight(std::max(x, shown.left() + minimumCropShare));
    }
    if (top) {
        shown.setTop(std::min(y, shown.bottom() - minimumCropShare));
    } else {
        shown.setBottom(std::max(y, shown.top() + minimumCropShare));
    }
    setShownCrop(shown);
}

QSizeF ImageEditorController::shownCropSize() const {
    return turnedSize(QSizeF(cropPixels(edit_.crop, image_.size()).size()), edit_.turns());
}

void ImageEditorController::rotateLeft() {
    if (saving_) {
        return;
    }
    // Three turns to the right equal one to the left. Adding 3 keeps the value from going below 0:
    // 0 becomes 3 and 1 becomes 0.
    edit_.quarterTurns = (edit_.turns() + 3) % 4;
    emit changed();
    emit strokesChanged();
}

void ImageEditorController::rotateRight() {
    if (saving_) {
        return;
    }
    edit_.quarterTurns = (edit_.turns() + 1) % 4;
    emit changed();
    emit strokesChanged();
}

void ImageEditorController::toggleMirror() {
    if (saving_) {
        return;
    }
    edit_.mirrored = !edit_.mirrored;
    emit changed();
    emit strokesChanged();
}

void ImageEditorController::chooseColor(const QColor &color) {
    brushColor_ = color;
    // Picking a color also leaves the eraser, so the next stroke paints.
    eraser_ = false;
    emit changed();
}

void ImageEditorController::undo() {
    if (saving_ || edit_.strokes.isEmpty()) {
        return;
    }
    edit_.strokes.removeLast();
    // The removed stroke may be the one being drawn. Left open, further moves would be appended to
    // the stroke before it.
    strokeOpen_ = false;
    emit changed();
    emit strokesChanged();
}

void ImageEditorController::clear() {
    if (saving_ || edit_.strokes.isEmpty()) {
        return;
    }
    edit_.strokes.clear();
    strokeOpen_ = false;
    emit changed();
    emit strokesChanged();
}

void ImageEditorController::pointerDown(int id, QPointF imagePoint, qreal viewWidth) {
    if (pointers_.contains(id)) {
        return;
    }
    // Recorded before the checks below, so the number of pressed pointers is right even when
    // nothing may be drawn.
    pointers_.append(id);
    if (saving_ || !decoded() || mode_ != ImageEditorMode::Draw) {
        return;
    }
    // A second pointer withdraws the stroke the first one began and suspends drawing until all are
    // lifted, so a gesture with two fingers leaves no marks.
    if (pointers_.size() > 1) {
        if (strokeOpen_ && !edit_.strokes.isEmpty()) {
            edit_.strokes.removeLast();
            emit changed();
            emit strokesChanged();
        }
        strokeOpen_ = false;
        drawingSuspended_ = true;
        return;
    }
    if (drawingSuspended_ || viewWidth <= 0) {
        return;
    }
    // Turns the brush width from screen units into picture pixels: a brush of 10 on a region 2000
    // pixels wide, shown 500 wide, gives 10 * 2000 / 500 = 40. The check above keeps the divisor
    // over 0.
    const qreal regionWidth = shownCropSize().width();
    ImageEditorStroke stroke{
        brushColor_, brushWidth_ * regionWidth / viewWidth, eraser_, {imagePoint}};
    edit_.strokes.append(std::move(stroke));
    strokeOpen_ = true;
    emit changed();
    emit strokesChanged();
}

void ImageEditorController::pointerMove(int id, QPointF imagePoint) {
    if (!strokeOpen_ || pointers_.size() != 1 || pointers_.first() != id ||
        edit_.strokes.isEmpty()) {
        return;
    }
    edit_.strokes.last().points.append(imagePoint);
    // changed() is not sent for each point, so the canvas only repaints and leaves its geometry
    // alone.
    emit strokesChanged();
}

void ImageEditorController::pointerUp(int id) {
    pointers_.removeAll(id);
    // Lifting one of two fingers is not enough; the other would otherwise start to draw in the
    // middle of a gesture.
    if (pointers_.isEmpty()) {
        drawingSuspended_ = false;
        strokeOpen_ = false;
    }
}

void ImageEditorController::save() {
    if (saving_ || finished_) {
        return;
    }
    // With nothing to render, the answer is an empty array, the same as from cancel().
    if (!decoded() || !edit_.isChanged()) {
        finished_ = true;
        emit finished({});
        return;
    }
    // Raised before the work starts, so a second save() and changes to crop, turns or mirror are
    // refused meanwhile.
    saving_ = true;
    emit changed();
    const QPointer<ImageEditorController> self(this);
    // Picture and edit go in by value, so the worker does not read the members. Copying a QImage
    // shares its pixels.
    runDetached([](QPointer<ImageEditorController> self, QImage image,
                   ImageEdit edit) -> QCoro::Task<void> {
        std::exception_ptr failure;
        QByteArray bytes;
        try {
            auto work = [image, edit] { return encodePng(renderImageEdit(image, edit)); };
            bytes = co_await QtConcurrent::run(std::move(work));
            // Empty bytes would read as "nothing changed" in finished(), so they are made a
            // failure here.
            if (bytes.isEmpty()) {
                throw Exception(QStringLiteral("The edited picture could not be written as PNG"));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        if (failure) {
            Logger::instance().warning(QStringLiteral("Unable to save edited image"), failure);
            // Lowered on failure alone, so the user can edit on and save again. After success it
            // stays raised, and the edit remains closed.
            self->saving_ = false;
            emit self->changed();
            emit self->errorReported(exceptionToUserText(failure));
            co_return;
        }
        self->finished_ = true;
        emit self->finished(bytes);
    }(self, image_, edit_));
}

void ImageEditorController::cancel() {
    if (finished_) {
        return;
    }
    finished_ = true;
    emit finished({});
}

} // namespace zv
