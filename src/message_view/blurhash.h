#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

namespace zv {

// A blurhash (the short text a sender puts in "xyz.pelvark.blurhash") as a small picture
// of the given size; a null image for a text that is not a valid blurhash.
QImage decodeBlurhash(const QString &hash, int width, int height);

// The size a blurhash is decoded at for a picture of width x height: 32 on the longer side,
// the shorter one by the picture's ratio. A sender's non-positive size counts as a square;
// no side is below 1.
QSize blurhashPreviewSize(int width, int height);

// "image://blurhash/<url-encoded hash>": the placeholder shown while a picture loads, decoded
// at blurhashPreviewSize of the source size asked for (the picture's shown size).
class BlurhashImageProvider : public QQuickImageProvider {
public:
    BlurhashImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace zv
