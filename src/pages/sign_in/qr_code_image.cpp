#include "pages/sign_in/qr_code_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <qrencode.h>

#include <memory>

namespace zv {

namespace {

const QString logoPath = QStringLiteral(":/qt/qml/ZaviVari/assets/logo/mini/logo_mini.png");
// The logo's share of the code's side: well inside what high error correction restores.
constexpr double logoShare = 0.18;
constexpr int quietZone = 4;

} // namespace

QImage renderQrCode(const QString &text, int moduleSize, QColor dark) {
    const QByteArray data = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(data.constData(), 0, QR_ECLEVEL_H), &QRcode_free);
    if (!code || moduleSize < 1) {
        return {};
    }
    const int modules = code->width;
    const int side = (modules + 2 * quietZone) * moduleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The lowest bit of each module's byte says whether it is dark.
            if (code->data[y * modules + x] & 1) {
                painter.fillRect((x + quietZone) * moduleSize, (y + quietZone) * moduleSize,
                                 moduleSize, moduleSize, dark);
            }
        }
    }
    return image;
}

QImage renderQrCodeWithLogo(const QString &text, int moduleSize) {
    QImage image = renderQrCode(text, moduleSize);
    const QImage logo(logoPath);
    if (image.isNull() || logo.isNull()) {
        return image;
    }
    const int logoSide = int(image.width() * logoShare);
    const int pad = moduleSize;
    const QRectF logoRect((image.width() - logoSide) / 2.0, (image.height() - logoSide) / 2.0,
                          logoSide, logoSide);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A white margin keeps the logo's edge apart from the modules around it.
    QPainterPath margin;
    margin.addRoundedRect(logoRect.adjusted(-pad, -pad, pad, pad), pad * 2, pad * 2);
    painter.fillPath(margin, Qt::white);
    painter.drawImage(logoRect, logo);
    return image;
}

QString qrCodeImageUrl(const QString &text) {
    if (text.isEmpty()) {
        return {};
    }
    return QStringLiteral("image://") + QrCodeImageProvider::name + QLatin1Char('/') +
           QString::fromLatin1(text.toUtf8().toBase64(QByteArray::Base64UrlEncoding |
                                                      QByteArray::OmitTrailingEquals));
}

QrCodeImageProvider::QrCodeImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage QrCodeImageProvider::requestImage(const QString &id, QSize *size,
                                         const QSize &requestedSize) {
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return {};
    }
    const QString text = QString::fromUtf8(*decoded);
    QImage image = renderQrCodeWithLogo(text);
    // A requested size gets whole modules as near to it as they come, never blurred ones.
    if (!image.isNull() && requestedSize.width() > 0) {
        const int modules = image.width() / 8;
        image = renderQrCodeWithLogo(text, std::max(1, requestedSize.width() / modules));
    }
    if (size) {
        *size = image.size();
    }
    return image;
}

void installQrCodeImageProvider(QQmlEngine &engine) {
    engine.removeImageProvider(QrCodeImageProvider::name);
    engine.addImageProvider(QrCodeImageProvider::name, new QrCodeImageProvider);
}

} // namespace zv
