#pragma once

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

namespace zv {

inline const QColor qrCodeColor = QColor(0x0F, 0x17, 0x2A);

// The text as a QR code (high error correction, so a logo may cover its centre), each
// module moduleSize pixels, with a quiet zone of four modules; a null image when the
// text does not fit a QR code.
QImage renderQrCode(const QString &text, int moduleSize = 8, QColor dark = qrCodeColor);

// The QR code with the app's logo over its centre, as the sign-in page shows it.
QImage renderQrCodeWithLogo(const QString &text, int moduleSize = 8);

// Where an image view finds the QR code of the text: "image://qr/" and the text in
// base64url, so no character of the text means anything to the URL. Empty for an empty text.
QString qrCodeImageUrl(const QString &text);

// Draws the QR codes of "image://qr/" URLs in the process, so a code made on this device
// never goes through the network stack (which refuses every address outside the company).
class QrCodeImageProvider : public QQuickImageProvider {
public:
    static inline const QString name = QStringLiteral("qr");

    QrCodeImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

void installQrCodeImageProvider(QQmlEngine &engine);

} // namespace zv
