#pragma once

#include "media/blurhash.h"

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

namespace zv {

// "image://blurhash/<url-encoded hash>": the placeholder shown while a picture loads, decoded
// at blurhashPreviewSize of the source size asked for (the picture's shown size).
class BlurhashImageProvider : public QQuickImageProvider {
public:
    BlurhashImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace zv
