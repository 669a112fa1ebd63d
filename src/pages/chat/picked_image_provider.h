#pragma once

#include <QByteArray>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

namespace zv {

// The pictures of the send-file dialog that exist only as bytes (pasted image data), drawn in
// the process through "image://picked/<key>": they have no file to point at, and no picture
// may go through the network stack. A key is given while its bytes are kept and served.
class PickedImages {
public:
    // Keeps the bytes under a new key; the URL the dialog's preview reads.
    static QString keep(QByteArray bytes);
    static void release(const QString &url);
    // The bytes behind the key; empty once released.
    static QByteArray bytes(const QString &key);
};

class PickedImageProvider : public QQuickImageProvider {
public:
    static inline const QString name = QStringLiteral("picked");
    PickedImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

void installPickedImageProvider(QQmlEngine &engine);

} // namespace zv
