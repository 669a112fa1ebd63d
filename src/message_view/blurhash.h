#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

namespace zv {

// A blurhash (the short text a sender puts in "xyz.pelvark.blurhash") as a small picture
// of the given size; a null image for a text that is not a valid blurhash.
QImage decodeBlurhash(const QString &hash, int width, int height);

// The blurhash of a picture with the given numbers of components across and down (1 to 9
// each); empty for a null image. Safe on any thread; the picture is scaled down to at most
// 64 pixels a side first, which the few components cannot tell apart.
QString encodeBlurhash(const QImage &image, int xComponents = 4, int yComponents = 3);

// "image://blurhash/<url-encoded hash>": the placeholder shown while a picture loads.
class BlurhashImageProvider : public QQuickImageProvider {
public:
    BlurhashImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace zv
