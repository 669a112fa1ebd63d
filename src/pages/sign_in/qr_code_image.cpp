#include "pages/sign_in/qr_code_image.h"

#include <QBuffer>
#include <QPainter>
#include <qrencode.h>

#include <memory>

namespace zv {

QImage renderQrCode(const QString &text, int moduleSize, QColor dark) {
    const QByteArray data = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(data.constData(), 0, QR_ECLEVEL_H), &QRcode_free);
    if (!code || moduleSize < 1) {
        return {};
    }
    const int quietZone = 4;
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

QString qrCodeDataUrl(const QString &text, int moduleSize) {
    const QImage image = renderQrCode(text, moduleSize);
    if (image.isNull()) {
        return {};
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace zv
