#include "message_view/blurhash.h"

#include <QUrl>

namespace zv {

BlurhashImageProvider::BlurhashImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage BlurhashImageProvider::requestImage(const QString &id, QSize *size,
                                           const QSize &requestedSize) {
    // The blur has no detail to lose: a small picture stretched over the tile is enough.
    const QSize preview = blurhashPreviewSize(requestedSize.width(), requestedSize.height());
    QImage image =
        decodeBlurhash(QUrl::fromPercentEncoding(id.toUtf8()), preview.width(), preview.height());
    if (size) {
        *size = image.size();
    }
    return image;
}

} // namespace zv
