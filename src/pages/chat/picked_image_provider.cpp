#include "pages/chat/picked_image_provider.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlEngine>
#include <QUuid>

namespace zv {
namespace {

// Read by the image provider's threads, written on the UI thread.
QMutex &keptMutex() {
    static QMutex mutex;
    return mutex;
}

QHash<QString, QByteArray> &kept() {
    static QHash<QString, QByteArray> images;
    return images;
}

const QString urlPrefix = QStringLiteral("image://") + PickedImageProvider::name + u'/';

} // namespace

QString PickedImages::keep(QByteArray bytes) {
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QMutexLocker lock(&keptMutex());
    kept().insert(key, std::move(bytes));
    return urlPrefix + key;
}

void PickedImages::release(const QString &url) {
    if (!url.startsWith(urlPrefix)) {
        return;
    }
    const QMutexLocker lock(&keptMutex());
    kept().remove(url.mid(urlPrefix.size()));
}

QByteArray PickedImages::bytes(const QString &key) {
    const QMutexLocker lock(&keptMutex());
    return kept().value(key);
}

PickedImageProvider::PickedImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage PickedImageProvider::requestImage(const QString &id, QSize *size,
                                         const QSize &requestedSize) {
    QImage image = QImage::fromData(PickedImages::bytes(id));
    if (!image.isNull() && requestedSize.isValid() && requestedSize.width() > 0 &&
        image.width() > requestedSize.width()) {
        image = image.scaledToWidth(requestedSize.width(), Qt::SmoothTransformation);
    }
    if (size) {
        *size = image.size();
    }
    return image;
}

void installPickedImageProvider(QQmlEngine &engine) {
    engine.removeImageProvider(PickedImageProvider::name);
    engine.addImageProvider(PickedImageProvider::name, new PickedImageProvider);
}

} // namespace zv
