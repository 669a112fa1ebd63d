#pragma once

#include <QByteArray>
#include <QImage>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace zv {

class Client;

struct MxcUri {
    QString server;
    QString mediaId;

    // "mxc://server/mediaId" with a plain server name and media id; else none.
    static std::optional<MxcUri> parse(const QString &uri);
    QString toString() const;
};

// The homeserver's media path for the file, or for a server-made thumbnail of at least
// that size: the authenticated one, or the older "_matrix/media/v3" one of servers before it.
QUrl mediaUrl(const QUrl &homeserver, const MxcUri &uri,
              const std::optional<QSize> &thumbnail = std::nullopt, bool authenticated = true);

// The bytes of the file (or thumbnail) from the client's homeserver; only ever there. The
// path follows the versions the server lists (Client::supportsAuthenticatedMedia); the access
// token goes with the older paths too, for servers that keep their files to their users.
// Fails with an Exception for an answer other than 200.
QCoro::Task<QByteArray> downloadMxcMedia(Client *client, MxcUri uri,
                                         std::optional<QSize> thumbnail = std::nullopt);

// How an avatar is cut: a circle, or a square with rounded corners.
enum class AvatarShape { Circle, RoundedSquare };

// "roundedSquare" gives the rounded square; anything else the circle.
AvatarShape avatarShapeNamed(const QString &name);

// The corner radius of an avatar of `size` in `shape`: half the size for the circle.
qreal avatarCornerRadius(AvatarShape shape, qreal size);

// The source of an avatar's picture: the thumbnail of `pixels` x `pixels`, cropped to cover
// and cut to `shape` ("image://mxc/<server>/<mediaId>?...&shape=circle" or "&shape=rounded",
// so each cut has its own cache entry); empty for anything that is no media address, and
// for no size.
QString avatarPictureSource(const QString &uri, int pixels,
                            AvatarShape shape = AvatarShape::Circle);

// The picture scaled to cover `pixels` x `pixels`, centred, outside the circle in it
// transparent (with smoothed edges).
QImage roundPicture(const QImage &picture, int pixels);

// As roundPicture, cut to the rounded square of avatarCornerRadius.
QImage roundedSquarePicture(const QImage &picture, int pixels);

// QML's "image://mxc/<server>/<mediaId>?width=&height=&thumbnail=&shape=" images, fetched
// through the active client; shape "circle" gives roundPicture of the thumbnail, "rounded"
// roundedSquarePicture.
class MxcImageProvider : public QQuickAsyncImageProvider {
public:
    explicit MxcImageProvider(std::function<Client *()> activeClient);

    QQuickImageResponse *requestImageResponse(const QString &id,
                                              const QSize &requestedSize) override;

private:
    std::function<Client *()> activeClient_;
};

// The image providers message pictures come from ("mxc", "blurhash"), replacing earlier ones.
void installMessageImageProviders(QQmlEngine &engine, std::function<Client *()> activeClient);

} // namespace zv
