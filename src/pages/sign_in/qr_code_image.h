#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace zv {

inline const QColor qrCodeColor = QColor(0x0F, 0x17, 0x2A);

// The text as a QR code (high error correction, so a logo may cover its centre), each
// module moduleSize pixels, with a quiet zone of four modules; a null image when the
// text does not fit a QR code.
QImage renderQrCode(const QString &text, int moduleSize = 8, QColor dark = qrCodeColor);

// The same as a "data:image/png;base64," URL for an image view; empty when it fails.
QString qrCodeDataUrl(const QString &text, int moduleSize = 8);

} // namespace zv
