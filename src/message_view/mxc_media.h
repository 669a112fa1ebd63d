#pragma once

#include "media/avatar_picture.h"
#include "media/mxc_uri.h"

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

// "roundedSquare" gives the rounded square; anything else the circle.
AvatarShape avatarShapeNamed(const QString &name);

// The source of an avatar's picture: the thumbnail of `pixels` x `pixels`, cropped to cover
// and cut to `shape` ("image://mxc/<server>/<mediaId>?...&shape=circle" or "&shape=rounded",
// so each cut has its own cache entry); empty for anything that is no media address, and
// for no size.
QString avatarPictureSource(const QString &uri, int pixels,
                            AvatarShape shape = AvatarShape::Circle);

// The source of a chat wallpaper: the whole file of a media address, blurred by `blur`
// pixels when above zero ("image://mxc/<server>/<mediaId>?wallpaper=1&blur=8"), loaded through
// ContentImageState and kept in ImageBytesCache; empty for anything else, a web address too.
QString wallpaperPictureSource(const QString &uri, double blur = 0);

// The picture blurred by a radius in pixels (three box passes, close to a Gaussian of that
// size); a radius of at most zero leaves it unchanged. Costly: for a pool thread.
QImage blurredPicture(const QImage &image, double radius);

// QML's "image://mxc/<server>/<mediaId>?width=&height=&thumbnail=&shape=" images, fetched
// through the active client with downloadMedia (media/download_media.h): a thumbnail scaled
// into the size, for a shape cropped to it; shape "circle" gives the round picture, kept in
// the download cache apart from the plain one, "rounded" roundedSquarePicture. Wallpapers
// ("?wallpaper=1&blur=") come whole, through ContentImageState.
class MxcImageProvider : public QQuickAsyncImageProvider {
public:
    explicit MxcImageProvider(std::function<Client *()> activeClient);

    QQuickImageResponse *requestImageResponse(const QString &id,
                                              const QSize &requestedSize) override;

private:
    std::function<Client *()> activeClient_;
};

// The source of the picture of an event of the room (image://event/...): its thumbnail when
// asked for and it has one, else its file, encrypted or not (media/content_image_state.h),
// kept in ImageBytesCache under the room and the event. With a corner share above zero the
// picture comes cropped to the square of the view's source size (else of its shorter side),
// its corners rounded by that share of the side ("&corner="). `withinSourceSize` decodes an
// uncut picture into the view's source size, never enlarged ("&within=1"); without it the
// picture comes at its own size.
QString eventPictureSource(const QString &roomId, const QString &eventId, bool thumbnail,
                           qreal cornerShare = 0, bool withinSourceSize = false);

// QML's "image://event/<room id>/<event id>?thumbnail=&corner=" pictures of the active
// client's rooms; a transient failure is retried while the view still wants the picture.
class EventImageProvider : public QQuickAsyncImageProvider {
public:
    explicit EventImageProvider(std::function<Client *()> activeClient);

    QQuickImageResponse *requestImageResponse(const QString &id,
                                              const QSize &requestedSize) override;

private:
    std::function<Client *()> activeClient_;
};

// The source of the local copy of a file the active client is still sending (image://pending/...),
// or of its thumbnail: read from the files kept for the send under its transaction id, never
// downloaded.
QString pendingPictureSource(const QString &txid, bool thumbnail);

// QML's "image://pending/<transaction id>?thumbnail=" pictures, decoded off the UI thread at
// the size asked for; a file no longer kept gives an error, so the view shows what it had.
class PendingImageProvider : public QQuickAsyncImageProvider {
public:
    explicit PendingImageProvider(std::function<Client *()> activeClient);

    QQuickImageResponse *requestImageResponse(const QString &id,
                                              const QSize &requestedSize) override;

private:
    std::function<Client *()> activeClient_;
};

// The image providers message pictures come from ("mxc", "event", "pending", "blurhash"), replacing
// earlier ones.
void installMessageImageProviders(QQmlEngine &engine, std::function<Client *()> activeClient);

} // namespace zv
