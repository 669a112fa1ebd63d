#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace zv {

// A blurhash (the short text a sender puts in "xyz.pelvark.blurhash") as a small picture
// of the given size; a null image for a text that is not a valid blurhash.
QImage decodeBlurhash(const QString &hash, int width, int height);

// The size a blurhash is decoded at for a picture of width x height: 32 on the longer side,
// the shorter one by the picture's ratio. A sender's non-positive size counts as a square;
// no side is below 1.
QSize blurhashPreviewSize(int width, int height);

// The blurhash of a picture with the given numbers of components across and down (1 to 9
// each); empty for a null image. Safe on any thread; the picture is scaled down to at most
// 64 pixels a side first, which the few components cannot tell apart.
QString encodeBlurhash(const QImage &image, int xComponents = 4, int yComponents = 3);

} // namespace zv
