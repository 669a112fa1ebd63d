/*
 * Decodes pictures with Qt to shrink them, measure them or turn them into PNG. readImage is the
 * shared first step, and addImageComputations installs the shrinking and metadata functions in the
 * table it is given. Failure is reported differently by each: shrinking throws, while the other
 * two give none.
 */
#include "media/image_computations.h"

#include "api/exception.h"
#include "media/blurhash.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace zv {

namespace {

// The writer format of a file name's extension; empty when Qt has no writer for it.
QByteArray writerFormatOf(const QString &fileName) {
    // "photo.JPEG" becomes "jpg", so both spellings also meet the quality test in
    // shrinkImageInPlace.
    QByteArray suffix = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (suffix == "jpeg") {
        suffix = "jpg";
    } else if (suffix == "tif") {
        suffix = "tiff";
    }
    return QImageWriter::supportedImageFormats().contains(suffix) ? suffix : QByteArray();
}

QImage readImage(const QByteArray &bytes, QSize *size = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Must be set before read. A photo stored as 4000 x 3000 with a quarter-turn orientation tag
    // then comes out as 3000 x 4000, the way it is seen.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (size) {
        *size = image.size();
    }
    return image;
}

} // namespace

QByteArray shrinkImageInPlace(const ShrinkImageArgs &args) {
    const QImage image = readImage(args.bytes);
    if (image.isNull()) {
        throw Exception(QStringLiteral("Unable to decode the image"));
    }
    // A picture that already fits is returned byte for byte, with no loss from encoding it again.
    if (std::max(image.width(), image.height()) <= args.maxDimension) {
        return args.bytes;
    }
    const QByteArray format = writerFormatOf(args.fileName);
    // Empty bytes mean that the format cannot be written, which is kept apart from the exceptions
    // for broken data.
    if (format.isEmpty()) {
        return {};
    }
    // The longer side is set to the limit and the other follows: with a limit of 1600, 4000 x 3000
    // becomes 1600 x 1200 and 3000 x 4000 becomes 1200 x 1600.
    const QImage resized = image.height() > image.width()
                               ? image.scaledToHeight(args.maxDimension, Qt::SmoothTransformation)
                               : image.scaledToWidth(args.maxDimension, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpg") {
        writer.setQuality(85);
    }
    if (!writer.write(resized)) {
        throw Exception(QStringLiteral("Unable to encode the image: ") + writer.errorString());
    }
    return out;
}

std::optional<ImageMetadata> calcImageMetadataInPlace(const QByteArray &bytes) {
    const QImage image = readImage(bytes);
    if (image.isNull()) {
        return std::nullopt;
    }
    // The bytes are passed on unchanged, while width and height are those after the orientation
    // was applied.
    return ImageMetadata{bytes, image.width(), image.height(), encodeBlurhash(image, 4, 3)};
}

std::optional<QByteArray> imageBytesToPng(const QByteArray &bytes) {
    const QImage image = readImage(bytes);
    if (image.isNull()) {
        return std::nullopt;
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return out;
}

// Sets just these two members; the others in the table keep their values.
void addImageComputations(NativeComputations &computations) {
    computations.shrinkImage = shrinkImageInPlace;
    computations.calcImageMetadata = calcImageMetadataInPlace;
}

} // namespace zv
