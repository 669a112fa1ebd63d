#pragma once

#include "client/native_implementations.h"

#include <QByteArray>

#include <optional>

namespace zv {

// The image's longer side brought down to maxDimension, the other following the aspect
// ratio, encoded in the format of the file name's extension. An image whose longer side is
// already within maxDimension comes back as it is: sending never enlarges a picture. Empty
// when the extension names no format Qt can write; fails with an Exception when the bytes
// are no image. Safe on any thread.
QByteArray shrinkImageInPlace(const ShrinkImageArgs &args);
// Width, height and a 4 x 3 blurhash of the image; none when the bytes are no image.
std::optional<ImageMetadata> calcImageMetadataInPlace(const QByteArray &bytes);
// The first frame of the image as PNG; none when the bytes are no image.
std::optional<QByteArray> imageBytesToPng(const QByteArray &bytes);

// Adds the image computations to the app's set.
void addImageComputations(NativeComputations &computations);

} // namespace zv
