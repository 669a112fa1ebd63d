#include "message_view/mxc_media.h"

#include "api/async.h"
#include "api/exception.h"
#include "api/http_client.h"
#include "api/logger.h"
#include "client/client.h"
#include "message_view/blurhash.h"

#include <QCoreApplication>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>

namespace zv {

std::optional<MxcUri> MxcUri::parse(const QString &uri) {
    // Server name and media id go into the request path as they are: only their own
    // grammar passes, so nothing like ".." or "%2F" can reach another endpoint.
    static const QRegularExpression pattern(
        QStringLiteral("^mxc://((?:[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)*|\\[[0-9A-Fa-f:.]+\\])"
                       "(?::[0-9]{1,5})?)/([A-Za-z0-9_\\-]+)$"));
    const QRegularExpressionMatch match = pattern.match(uri);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return MxcUri{match.captured(1), match.captured(2)};
}

QString MxcUri::toString() const {
    return QStringLiteral("mxc://") + server + QLatin1Char('/') + mediaId;
}

QUrl mediaUrl(const QUrl &homeserver, const MxcUri &uri, const std::optional<QSize> &thumbnail,
              bool authenticated) {
    QUrl url = homeserver;
    const QString base = url.path().endsWith(QLatin1Char('/')) ? url.path().chopped(1) : url.path();
    const QString prefix = authenticated ? QStringLiteral("/_matrix/client/v1/media/")
                                         : QStringLiteral("/_matrix/media/v3/");
    url.setPath(base + prefix +
                (thumbnail ? QStringLiteral("thumbnail/") : QStringLiteral("download/")) +
                uri.server + QLatin1Char('/') + uri.mediaId);
    if (thumbnail) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("width"), QString::number(thumbnail->width()));
        query.addQueryItem(QStringLiteral("height"), QString::number(thumbnail->height()));
        query.addQueryItem(QStringLiteral("method"), QStringLiteral("scale"));
        url.setQuery(query);
    }
    return url;
}

QCoro::Task<QByteArray> downloadMxcMedia(Client *client, MxcUri uri,
                                         std::optional<QSize> thumbnail) {
    if (!client || !client->homeserver || !client->httpClient) {
        throw Exception(QStringLiteral("No homeserver to load the media from"));
    }
    QPointer<Client> guarded(client);
    bool authenticated = true;
    try {
        authenticated = co_await client->supportsAuthenticatedMedia();
    } catch (const std::exception &e) {
        // Without the versions, the current paths: every server of these days has them.
        Logger::instance().warning(QStringLiteral("Unable to read the server's versions"), e);
    }
    if (!guarded || !client->homeserver || !client->httpClient) {
        throw Exception(QStringLiteral("No homeserver to load the media from"));
    }
    HttpRequest request;
    request.url = mediaUrl(*client->homeserver, uri, thumbnail, authenticated);
    if (client->bearerToken) {
        request.headers.set("authorization", "Bearer " + client->bearerToken->toUtf8());
    }
    const std::shared_ptr<HttpClient> http = client->httpClient;
    const HttpResponse response = co_await http->send(std::move(request));
    if (response.statusCode != 200) {
        throw Exception(
            QStringLiteral("The media could not be loaded (HTTP %1)").arg(response.statusCode));
    }
    co_return response.body;
}

namespace {

class MxcImageResponse : public QQuickImageResponse {
public:
    QQuickTextureFactory *textureFactory() const override {
        QMutexLocker lock(&mutex_);
        return QQuickTextureFactory::textureFactoryForImage(image_);
    }
    QString errorString() const override {
        QMutexLocker lock(&mutex_);
        return error_;
    }

    void finish(QImage image, QString error) {
        {
            QMutexLocker lock(&mutex_);
            image_ = std::move(image);
            error_ = std::move(error);
        }
        emit finished();
    }

private:
    mutable QMutex mutex_;
    QImage image_;
    QString error_;
};

// The picture covering `pixels` x `pixels`, outside `shape` transparent. Filled with the
// picture rather than clipped: the raster engine smooths the edge of a filled shape, not of
// a clip.
QImage cutPicture(const QImage &picture, int pixels, AvatarShape shape) {
    if (picture.isNull() || pixels <= 0) {
        return {};
    }
    const QImage covering =
        picture.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage cut(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    cut.fill(Qt::transparent);
    QPainter painter(&cut);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrushOrigin(
        QPointF((pixels - covering.width()) / 2.0, (pixels - covering.height()) / 2.0));
    painter.setBrush(QBrush(covering));
    const QRectF square(0, 0, pixels, pixels);
    if (shape == AvatarShape::Circle) {
        painter.drawEllipse(square);
    } else {
        const qreal radius = avatarCornerRadius(shape, pixels);
        painter.drawRoundedRect(square, radius, radius);
    }
    return cut;
}

QCoro::Task<void> loadInto(QPointer<Client> client, MxcUri uri, std::optional<QSize> thumbnail,
                           std::optional<AvatarShape> shape, QPointer<MxcImageResponse> response) {
    QImage image;
    QString error;
    try {
        const QByteArray bytes = co_await downloadMxcMedia(client.data(), uri, thumbnail);
        image = QImage::fromData(bytes);
        if (image.isNull()) {
            error = QStringLiteral("The picture could not be decoded");
        } else if (shape && thumbnail) {
            image = cutPicture(image, thumbnail->width(), *shape);
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        Logger::instance().warning(QStringLiteral("Unable to load ") + uri.toString(), e);
    }
    if (response) {
        response->finish(std::move(image), std::move(error));
    }
}

} // namespace

AvatarShape avatarShapeNamed(const QString &name) {
    return name == QLatin1String("roundedSquare") ? AvatarShape::RoundedSquare
                                                  : AvatarShape::Circle;
}

qreal avatarCornerRadius(AvatarShape shape, qreal size) {
    // A quarter of the size keeps a small avatar's square recognisable.
    return shape == AvatarShape::Circle ? size / 2 : size / 4;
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

QImage roundPicture(const QImage &picture, int pixels) {
    return cutPicture(picture, pixels, AvatarShape::Circle);
}

QImage roundedSquarePicture(const QImage &picture, int pixels) {
    return cutPicture(picture, pixels, AvatarShape::RoundedSquare);
}

MxcImageProvider::MxcImageProvider(std::function<Client *()> activeClient)
    : activeClient_(std::move(activeClient)) {}

QQuickImageResponse *MxcImageProvider::requestImageResponse(const QString &id, const QSize &) {
    auto *response = new MxcImageResponse;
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
    const QString shapeName = query.queryItemValue(QStringLiteral("shape"));
    std::optional<AvatarShape> shape;
    if (shapeName == QLatin1String("circle")) {
        shape = AvatarShape::Circle;
    } else if (shapeName == QLatin1String("rounded")) {
        shape = AvatarShape::RoundedSquare;
    }
    // Network work stays on the thread of the client; this may run on a loader thread.
    QPointer<MxcImageResponse> guarded(response);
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
    engine.addImageProvider(QStringLiteral("mxc"), new MxcImageProvider(std::move(activeClient)));
    engine.removeImageProvider(QStringLiteral("blurhash"));
    engine.addImageProvider(QStringLiteral("blurhash"), new BlurhashImageProvider);
}

} // namespace zv
