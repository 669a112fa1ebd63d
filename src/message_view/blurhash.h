#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

namespace zv {

// A blurhash (the short text a sender puts in "xyz.pelvark.blurhash") as a small picture
// of the given size; a null image for a text that is not a valid blurhash.
QImage decodeBlurhash(const QString &hash, int width, int height);

// "image://blurhash/<url-encoded hash>": the placeholder shown while a picture loads.
class BlurhashImageProvider : public QQuickImageProvider {
public:
    BlurhashImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace zv
