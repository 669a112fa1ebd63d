#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace zv::testing {

// A picture of that size with a gradient, so it neither compresses to nothing nor is noise.
inline QImage gradientImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            line[x] = qRgb(x * 255 / width, y * 255 / height, 128);
        }
    }
    return image;
}

inline QByteArray encodedImage(const QImage &image, const char *format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QSize decodedSize(const QByteArray &bytes) {
    return QImage::fromData(bytes).size();
}

} // namespace zv::testing
