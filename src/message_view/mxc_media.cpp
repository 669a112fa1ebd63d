#include "message_view/mxc_media.h"

#include "api/async.h"
#include "api/logger.h"
#include "client/client.h"
#include "media/content_image_decode_size.h"
#include "media/content_image_state.h"
#include "media/download_media.h"
#include "media/image_bytes_cache.h"
#include "message_view/blurhash.h"
#include "message_view/provided_image.h"
#include "room/room.h"
#include "room/send_event_options.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QPointer>
#include <QUrlQuery>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace zv {

namespace {

// One pass of a box of 2r+1 pixels along the rows (or the columns) of premultiplied pixels,
// the edge pixels repeated beyond the ends.
void boxPass(const QImage &from, QImage &to, int r, bool alongRows) {
    const int lines = alongRows ? from.height() : from.width();
    const int length = alongRows ? from.width() : from.height();
    const int window = 2 * r + 1;
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int i) {
            i = std::clamp(i, 0, length - 1);
            return alongRows ? reinterpret_cast<const QRgb *>(from.constScanLine(line))[i]
                             : reinterpret_cast<const QRgb *>(from.constScanLine(i))[line];
        };
        std::array<int, 4> sum{};
        const auto add = [&sum](QRgb p, int sign) {
            sum[0] += sign * qAlpha(p);
            sum[1] += sign * qRed(p);
            sum[2] += sign * qGreen(p);
            sum[3] += sign * qBlue(p);
        };
        for (int i = -r; i <= r; ++i) {
            add(at(i), 1);
        }
        for (int i = 0; i < length; ++i) {
            const QRgb p =
                qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            if (alongRows) {
                reinterpret_cast<QRgb *>(to.scanLine(line))[i] = p;
            } else {
                reinterpret_cast<QRgb *>(to.scanLine(i))[line] = p;
            }
            add(at(i - r), -1);
            add(at(i + r + 1), 1);
        }
    }
}

QCoro::Task<void> loadInto(QPointer<Client> client, MxcUri uri, std::optional<QSize> thumbnail,
                           std::optional<AvatarShape> shape, ImageAnswer response) {
    QImage image;
    QString error;
    try {
        std::optional<ThumbnailRequest> request;
        if (thumbnail) {
            // A cut avatar covers its square; other pictures fit into the size asked for.
            request = ThumbnailRequest{thumbnail->width(), thumbnail->height(),
                                       shape ? ThumbnailMethod::crop : ThumbnailMethod::scale,
                                       std::nullopt};
        }
        const bool round = shape == AvatarShape::Circle && thumbnail;
        const QByteArray bytes = co_await downloadMedia(client.data(), uri, request, round);
        image = QImage::fromData(bytes);
        if (image.isNull()) {
            error = QStringLiteral("The picture could not be decoded");
        } else if (shape == AvatarShape::RoundedSquare && thumbnail) {
            image = roundedSquarePicture(image, thumbnail->width());
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        Logger::instance().warning(QStringLiteral("Unable to load ") + uri.toString(), e);
    }
    if (response) {
        response.finish(std::move(image), std::move(error));
    }
}

// The picture in the bytes, scaled down into the size when one is asked for. Runs on a pool
// thread.
QImage decodeWithin(QByteArray bytes, QSize requested) {
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A side of 0 (a view that gives only its width) leaves that side free.
    const auto side = [](int value) {
        return value > 0 ? std::optional<int>(value) : std::nullopt;
    };
    const QSize fitted =
        fittedDecodeSize(size, {side(requested.width()), side(requested.height())});
    if (size.isValid() && fitted != size) {
        reader.setScaledSize(fitted);
    }
    return reader.read();
}

// How an event picture is cut: nothing without a corner share; else a square of `side`
// pixels (the picture's shorter side when 0) with corners of that share of it. An uncut
// picture with `within` set is decoded into that size, off the thread of the app.
struct PictureCut {
    qreal cornerShare = 0;
    int side = 0;
    std::optional<QSize> within;

    QImage applied(const QImage &image) const {
        if (!(cornerShare > 0) || image.isNull()) {
            return image;
        }
        const int pixels = side > 0 ? side : std::min(image.width(), image.height());
        return roundedCornersPicture(image, pixels, cornerShare * pixels);
    }
};

QCoro::Task<void> loadEventPicture(QPointer<Client> client, QString roomId, QString eventId,
                                   bool thumbnail, PictureCut cut, ImageAnswer response) {
    const std::shared_ptr<Room> room = client ? client->getRoomById(roomId) : nullptr;
    if (!room) {
        if (response) {
            response.finish({}, QStringLiteral("No such room"));
        }
        co_return;
    }
    std::optional<Event> event;
    try {
        event = co_await room->getEventById(eventId);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to read the event of a picture"), e);
    }
    if (!event || !client || !response) {
        if (response) {
            response.finish({}, QStringLiteral("No such event"));
        }
        co_return;
    }
    // Lives on this thread until the picture is there, the file is missing or the view
    // gave up on it.
    auto *state = new ContentImageState(client->sharedClock(), ImageBytesCache::instance());
    response.whenGone([state = QPointer<ContentImageState>(state)] {
        if (state) {
            state->deleteLater();
        }
    });
    QObject::connect(state, &ContentImageState::changed, state, [state, response, cut] {
        if (!response) {
            state->dispose();
            state->deleteLater();
            return;
        }
        if (state->bytes() && cut.within && !(cut.cornerShare > 0)) {
            auto work = [bytes = *state->bytes(), within = *cut.within] {
                return decodeWithin(bytes, within);
            };
            QFuture<QImage> future = QtConcurrent::run(std::move(work));
            future.then(QCoreApplication::instance(), [response](const QImage &image) {
                if (response) {
                    response.finish(image,
                                    image.isNull() ? QStringLiteral("Not a picture") : QString());
                }
            });
        } else if (state->bytes()) {
            const QImage image = cut.applied(QImage::fromData(*state->bytes()));
            response.finish(image, image.isNull() ? QStringLiteral("Not a picture") : QString());
        } else if (state->unavailable()) {
            response.finish({}, QStringLiteral("The file is no longer on the server"));
        } else {
            return;
        }
        state->dispose();
        state->deleteLater();
    });
    ContentImageInputs inputs;
    inputs.event = std::move(event);
    inputs.client = client;
    inputs.useThumbnail = thumbnail;
    inputs.cacheKey = eventId;
    inputs.cacheGroup = roomId;
    state->setInputs(std::move(inputs));
}

// A wallpaper: the whole file through ContentImageState, so its bytes are kept with the app's
// other pictures and a transient failure is tried again while the view still wants it; blurred
// on the pool when asked.
void loadWallpaper(QPointer<Client> client, QString uri, double blur, ImageAnswer response) {
    if (!client || !response) {
        if (response) {
            response.finish({}, QStringLiteral("No account"));
        }
        return;
    }
    auto *state = new ContentImageState(client->sharedClock(), ImageBytesCache::instance());
    response.whenGone([state = QPointer<ContentImageState>(state)] {
        if (state) {
            state->deleteLater();
        }
    });
    QObject::connect(state, &ContentImageState::changed, state, [state, response, blur] {
        if (!response) {
            state->dispose();
            state->deleteLater();
            return;
        }
        if (state->bytes()) {
            const QByteArray bytes = *state->bytes();
            auto work = [bytes, blur] { return blurredPicture(QImage::fromData(bytes), blur); };
            QFuture<QImage> future = QtConcurrent::run(std::move(work));
            // The state goes now; the answer comes back on the thread of the app.
            future.then(QCoreApplication::instance(), [response](const QImage &image) {
                if (response) {
                    response.finish(image,
                                    image.isNull() ? QStringLiteral("Not a picture") : QString());
                }
            });
        } else if (state->unavailable()) {
            response.finish({}, QStringLiteral("The file is no longer on the server"));
        } else {
            return;
        }
        state->dispose();
        state->deleteLater();
    });
    ContentImageInputs inputs;
    inputs.uri = uri;
    inputs.client = client;
    inputs.cacheKey = uri;
    state->setInputs(std::move(inputs));
}

QCoro::Task<void> loadPendingPicture(QPointer<Client> client, QString txid, bool thumbnail,
                                     QSize requested, ImageAnswer response) {
    std::optional<QByteArray> bytes;
    try {
        if (client) {
            bytes = co_await client->cachedFile(pendingFileCacheUri(txid, thumbnail));
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to read the file being sent"), e);
    }
    if (!response) {
        co_return;
    }
    if (!bytes || bytes->isEmpty()) {
        response.finish({}, QStringLiteral("The file being sent is not kept"));
        co_return;
    }
    auto decode = [data = std::move(*bytes), requested] { return decodeWithin(data, requested); };
    const QImage image = co_await QtConcurrent::run(std::move(decode));
    if (response) {
        response.finish(image, image.isNull() ? QStringLiteral("Not a picture") : QString());
    }
}

} // namespace

QString pendingPictureSource(const QString &txid, bool thumbnail) {
    if (txid.isEmpty()) {
        return {};
    }
    return QStringLiteral("image://pending/%1?thumbnail=%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(txid)),
             thumbnail ? QStringLiteral("1") : QStringLiteral("0"));
}

PendingImageProvider::PendingImageProvider(std::function<Client *()> activeClient)
    : activeClient_(std::move(activeClient)) {}

QQuickImageResponse *PendingImageProvider::requestImageResponse(const QString &id,
                                                                const QSize &requestedSize) {
    auto *response = new ProvidedImage;
    const QString txid = QUrl::fromPercentEncoding(id.section(QLatin1Char('?'), 0, 0).toUtf8());
    const QUrlQuery query(id.section(QLatin1Char('?'), 1));
    const bool thumbnail = query.queryItemValue(QStringLiteral("thumbnail")) == QLatin1String("1");
    if (txid.isEmpty()) {
        response->finish({}, QStringLiteral("Not a file being sent"));
        return response;
    }
    const ImageAnswer guarded = response->answer();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [activeClient = activeClient_, txid, thumbnail, requestedSize, guarded] {
            runDetached(
                loadPendingPicture(QPointer<Client>(activeClient ? activeClient() : nullptr), txid,
                                   thumbnail, requestedSize, guarded));
        },
        Qt::QueuedConnection);
    return response;
}

QString eventPictureSource(const QString &roomId, const QString &eventId, bool thumbnail,
                           qreal cornerShare, bool withinSourceSize) {
    if (roomId.isEmpty() || eventId.isEmpty()) {
        return {};
    }
    QString source = QStringLiteral("image://event/%1/%2?thumbnail=%3")
                         .arg(QString::fromLatin1(QUrl::toPercentEncoding(roomId)),
                              QString::fromLatin1(QUrl::toPercentEncoding(eventId)),
                              thumbnail ? QStringLiteral("1") : QStringLiteral("0"));
    if (cornerShare > 0) {
        source += QStringLiteral("&corner=") + QString::number(cornerShare, 'g', 4);
    } else if (withinSourceSize) {
        source += QStringLiteral("&within=1");
    }
    return source;
}

EventImageProvider::EventImageProvider(std::function<Client *()> activeClient)
    : activeClient_(std::move(activeClient)) {}

QQuickImageResponse *EventImageProvider::requestImageResponse(const QString &id,
                                                              const QSize &requestedSize) {
    auto *response = new ProvidedImage;
    const QString path = id.section(QLatin1Char('?'), 0, 0);
    const QUrlQuery query(id.section(QLatin1Char('?'), 1));
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty()) {
        response->finish({}, QStringLiteral("Not an event picture"));
        return response;
    }
    const QString roomId = QUrl::fromPercentEncoding(parts[0].toUtf8());
    const QString eventId = QUrl::fromPercentEncoding(parts[1].toUtf8());
    const bool thumbnail = query.queryItemValue(QStringLiteral("thumbnail")) == QLatin1String("1");
    bool shareValid = false;
    qreal cornerShare = query.queryItemValue(QStringLiteral("corner")).toDouble(&shareValid);
    if (!shareValid || !(cornerShare > 0)) {
        cornerShare = 0;
    }
    PictureCut cut;
    if (cornerShare > 0) {
        cut.cornerShare = std::min<qreal>(cornerShare, 0.5);
        if (requestedSize.width() > 0 && requestedSize.height() > 0) {
            cut.side = std::min(requestedSize.width(), requestedSize.height());
        }
    } else if (query.queryItemValue(QStringLiteral("within")) == QLatin1String("1") &&
               (requestedSize.width() > 0 || requestedSize.height() > 0)) {
        cut.within = requestedSize;
    }
    const ImageAnswer guarded = response->answer();
    // The rooms and their downloads live on the thread of the client.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [activeClient = activeClient_, roomId, eventId, thumbnail, cut, guarded] {
            runDetached(loadEventPicture(QPointer<Client>(activeClient ? activeClient() : nullptr),
                                         roomId, eventId, thumbnail, cut, guarded));
        },
        Qt::QueuedConnection);
    return response;
}

QString wallpaperPictureSource(const QString &uri, double blur) {
    const std::optional<MxcUri> parts = MxcUri::parse(uri);
    if (!parts) {
        return {};
    }
    QString source =
        QStringLiteral("image://mxc/%1/%2?wallpaper=1").arg(parts->server, parts->mediaId);
    if (blur > 0) {
        source += QStringLiteral("&blur=") + QString::number(blur);
    }
    return source;
}

QImage blurredPicture(const QImage &image, double radius) {
    if (!(radius > 0) || image.isNull()) {
        return image;
    }
    // Three passes of a box of w pixels spread a point as a Gaussian of variance (w² - 1) / 4.
    constexpr double largestRadius = 100;
    const double sigma = std::min(radius, largestRadius);
    const int r = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    QImage a = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage b(a.size(), QImage::Format_ARGB32_Premultiplied);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(a, b, r, true);
        boxPass(b, a, r, false);
    }
    return a;
}

AvatarShape avatarShapeNamed(const QString &name) {
    return name == QLatin1String("roundedSquare") ? AvatarShape::RoundedSquare
                                                  : AvatarShape::Circle;
}

QString avatarPictureSource(const QString &uri, int pixels, AvatarShape shape) {
    const std::optional<MxcUri> parts = MxcUri::parse(uri);
    if (!parts || pixels <= 0) {
        return {};
    }
    return QStringLiteral("image://mxc/%1/%2?width=%3&height=%3&thumbnail=1&shape=%4")
        .arg(parts->server, parts->mediaId)
        .arg(pixels)
        .arg(shape == AvatarShape::Circle ? QStringLiteral("circle") : QStringLiteral("rounded"));
}

MxcImageProvider::MxcImageProvider(std::function<Client *()> activeClient)
    : activeClient_(std::move(activeClient)) {}

QQuickImageResponse *MxcImageProvider::requestImageResponse(const QString &id, const QSize &) {
    auto *response = new ProvidedImage;
    const QUrl parsed(QStringLiteral("mxc://") + id);
    const std::optional<MxcUri> uri =
        MxcUri::parse(QStringLiteral("mxc://") + parsed.host() +
                      (parsed.port() >= 0 ? QStringLiteral(":%1").arg(parsed.port()) : QString()) +
                      parsed.path());
    if (!uri) {
        response->finish({}, QStringLiteral("Not a media address"));
        return response;
    }
    const QUrlQuery query(parsed);
    std::optional<QSize> thumbnail;
    if (query.queryItemValue(QStringLiteral("thumbnail")) == QLatin1String("1")) {
        thumbnail = QSize(query.queryItemValue(QStringLiteral("width")).toInt(),
                          query.queryItemValue(QStringLiteral("height")).toInt());
    }
    const double blur = query.queryItemValue(QStringLiteral("blur")).toDouble();
    if (query.queryItemValue(QStringLiteral("wallpaper")) == QLatin1String("1")) {
        const ImageAnswer guarded = response->answer();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [activeClient = activeClient_, uri = uri->toString(), blur, guarded] {
                loadWallpaper(QPointer<Client>(activeClient ? activeClient() : nullptr), uri, blur,
                              guarded);
            },
            Qt::QueuedConnection);
        return response;
    }
    const QString shapeName = query.queryItemValue(QStringLiteral("shape"));
    std::optional<AvatarShape> shape;
    if (shapeName == QLatin1String("circle")) {
        shape = AvatarShape::Circle;
    } else if (shapeName == QLatin1String("rounded")) {
        shape = AvatarShape::RoundedSquare;
    }
    // Network work stays on the thread of the client; this may run on a loader thread.
    const ImageAnswer guarded = response->answer();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [activeClient = activeClient_, uri = *uri, thumbnail, shape, guarded] {
            runDetached(loadInto(QPointer<Client>(activeClient ? activeClient() : nullptr), uri,
                                 thumbnail, shape, guarded));
        },
        Qt::QueuedConnection);
    return response;
}

void installMessageImageProviders(QQmlEngine &engine, std::function<Client *()> activeClient) {
    engine.removeImageProvider(QStringLiteral("mxc"));
    engine.addImageProvider(QStringLiteral("mxc"), new MxcImageProvider(activeClient));
    engine.removeImageProvider(QStringLiteral("event"));
    engine.addImageProvider(QStringLiteral("event"), new EventImageProvider(activeClient));
    engine.removeImageProvider(QStringLiteral("pending"));
    engine.addImageProvider(QStringLiteral("pending"), new PendingImageProvider(activeClient));
    engine.removeImageProvider(QStringLiteral("blurhash"));
    engine.addImageProvider(QStringLiteral("blurhash"), new BlurhashImageProvider);
}

} // namespace zv
