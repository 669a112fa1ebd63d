#include "app/tinted_image_provider.h"

#include <QPainter>
#include <QQmlEngine>

namespace zv {
namespace {

const QString assetsRoot = QStringLiteral(":/qt/qml/ZaviVari/");

} // namespace

QImage tintedAsset(const QString &path, const QColor &color) {
    // Only the app's own pictures: nothing of a view's text reaches a file outside them.
    if (!path.startsWith(QStringLiteral("assets/")) || path.contains(QStringLiteral(".."))) {
        return {};
    }
    QImage image(assetsRoot + path);
    if (image.isNull()) {
        return {};
    }
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return image;
}

QString tintedAssetUrl(const QString &path, const QColor &color) {
    const QString digits = color.alpha() == 255 ? color.name(QColor::HexRgb).mid(1)
                                                : color.name(QColor::HexArgb).mid(1);
    return QStringLiteral("image://") + TintedImageProvider::name + QLatin1Char('/') + digits +
           QLatin1Char('/') + path;
}

TintedImageProvider::TintedImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage TintedImageProvider::requestImage(const QString &id, QSize *size,
                                         const QSize &requestedSize) {
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QColor color = QColor::fromString(QLatin1Char('#') + id.left(slash));
    if (slash < 0 || !color.isValid()) {
        return {};
    }
    QImage image = tintedAsset(id.mid(slash + 1), color);
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty()) {
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (size) {
        *size = image.size();
    }
    return image;
}

void installTintedImageProvider(QQmlEngine &engine) {
    engine.removeImageProvider(TintedImageProvider::name);
    engine.addImageProvider(TintedImageProvider::name, new TintedImageProvider);
}

} // namespace zv
