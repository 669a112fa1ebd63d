#pragma once

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

namespace zv {

// The app's one-colour picture at the resource path (under the app's module, such as
// "assets/logo/mini/logo_mono_mini.png") in the colour: every pixel takes the colour and
// keeps its own transparency. A null image for a path outside the app's assets.
QImage tintedAsset(const QString &path, const QColor &color);

// Where an image view finds the tinted picture: "image://tinted/" with the colour's "rrggbb"
// or "aarrggbb" digits and the path.
QString tintedAssetUrl(const QString &path, const QColor &color);

// Draws the pictures of "image://tinted/" URLs, so one picture serves every theme.
class TintedImageProvider : public QQuickImageProvider {
public:
    static inline const QString name = QStringLiteral("tinted");

    TintedImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

void installTintedImageProvider(QQmlEngine &engine);

} // namespace zv
