#include "message_view/map_tile_image_provider.h"

#include "api/async.h"
#include "api/exception.h"
#include "api/on_thread_pool.h"
#include "media/map_tiles.h"
#include "message_view/provided_image.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

namespace zv {

namespace {

// The clients tiles are fetched with, by the key their sources carry. Weak: a client that is
// gone takes its tiles with it.
struct ClientRegistry {
    QMutex mutex;
    QHash<QString, std::weak_ptr<HttpClient>> clients;
};

ClientRegistry &registry() {
    static ClientRegistry instance;
    return instance;
}

std::shared_ptr<HttpClient> clientFor(const QString &key) {
    ClientRegistry &clients = registry();
    QMutexLocker lock(&clients.mutex);
    const auto found = clients.clients.constFind(key);
    if (found == clients.clients.constEnd()) {
        return nullptr;
    }
    std::shared_ptr<HttpClient> http = found->lock();
    if (!http) {
        clients.clients.erase(found);
    }
    return http;
}

QCoro::Task<void> loadTile(std::shared_ptr<HttpClient> http, QUrl url, bool dark,
                           ImageAnswer response) {
    QImage image;
    QString error;
    try {
        HttpRequest request;
        request.url = url;
        const HttpResponse answer = co_await http->send(std::move(request));
        if (answer.statusCode != 200) {
            error = QStringLiteral("Map tile: HTTP %1").arg(answer.statusCode);
        } else {
            const QByteArray body = answer.body;
            const auto decode = [body, dark] {
                const QImage tile = QImage::fromData(body);
                return dark && !tile.isNull() ? map_tiles::darkTile(tile) : tile;
            };
            image = co_await onThreadPool(decode);
            if (image.isNull()) {
                error = QStringLiteral("Map tile: not a picture");
            }
        }
    } catch (const std::exception &e) {
        error = exceptionText(e);
    }
    if (response) {
        response.finish(std::move(image), std::move(error));
    }
}

} // namespace

QString MapTileImageProvider::sourceFor(const std::shared_ptr<HttpClient> &http,
                                        const QString &tileUrl, bool dark) {
    const QString key = QString::number(quintptr(http.get()), 16);
    {
        ClientRegistry &clients = registry();
        QMutexLocker lock(&clients.mutex);
        clients.clients.insert(key, http);
    }
    return QStringLiteral("image://%1/%2/%3/%4")
        .arg(QLatin1String(name), key, dark ? QStringLiteral("dark") : QStringLiteral("light"),
             QString::fromLatin1(QUrl::toPercentEncoding(tileUrl)));
}

QQuickImageResponse *MapTileImageProvider::requestImageResponse(const QString &id, const QSize &) {
    auto *response = new ProvidedImage;
    // The client's key, the theme, then the address (which the engine may hand back partly
    // decoded, slashes included).
    const qsizetype first = id.indexOf(QLatin1Char('/'));
    const qsizetype second = first < 0 ? -1 : id.indexOf(QLatin1Char('/'), first + 1);
    std::shared_ptr<HttpClient> http = second < 0 ? nullptr : clientFor(id.left(first));
    const QUrl url =
        second < 0 ? QUrl() : QUrl(QUrl::fromPercentEncoding(id.mid(second + 1).toUtf8()));
    if (!http || !url.isValid() || url.isRelative()) {
        response->finish({}, QStringLiteral("Map tile: no session"));
        return response;
    }
    const bool dark = id.mid(first + 1, second - first - 1) == QLatin1String("dark");
    // The client works on the thread it belongs to; this may run on a loader thread.
    const ImageAnswer guarded = response->answer();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [http = std::move(http), url, dark, guarded] {
            runDetached(loadTile(http, url, dark, guarded));
        },
        Qt::QueuedConnection);
    return response;
}

void installMapTileImageProvider(QQmlEngine &engine) {
    engine.removeImageProvider(QLatin1String(MapTileImageProvider::name));
    engine.addImageProvider(QLatin1String(MapTileImageProvider::name), new MapTileImageProvider);
}

} // namespace zv
