/*
 * Downloads media from the client's homeserver and keeps it in the download cache.
 * notificationAvatar calls downloadMedia, which hands the coordinator a task that looks in the
 * cache, then calls fetchMedia and stores the result. fetchMedia picks the authenticated or the
 * older paths and falls back from the first to the second. The client may be destroyed during any
 * wait, so it is held in a QPointer and checked again before use. Failures travel as exceptions up
 * to notificationAvatar, which logs them and gives none.
 */
#include "media/download_media.h"

#include "api/async.h"
#include "api/http_client.h"
#include "api/json_text.h"
#include "api/logger.h"
#include "api/matrix_exception.h"
#include "client/client.h"
#include "client/media_cache.h"
#include "media/avatar_picture.h"
#include "media/media_download_coordinator.h"

#include <QPointer>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <algorithm>

namespace zv {

namespace {

// A body that is not a JSON object gives an empty one, so callers can look up keys without
// handling parse errors.
QJsonObject errorBody(const HttpResponse &response) {
    try {
        return decodeJsonObject(decodeResponseText(response));
    } catch (const std::exception &) {
        return {};
    }
}

// The server has no such path (rather than no such file).
bool refusesPath(const HttpResponse &response) {
    if (response.statusCode != 400 && response.statusCode != 404 && response.statusCode != 405) {
        return false;
    }
    const QJsonObject body = errorBody(response);
    // A 404 with M_NOT_FOUND is a missing file and gives false. A 404 with an HTML page has no
    // errcode and gives true, while a 405 needs M_UNRECOGNIZED.
    return body.value(QStringLiteral("errcode")).toString() == QLatin1String("M_UNRECOGNIZED") ||
           (response.statusCode == 404 && !body.contains(QStringLiteral("errcode")));
}

// Throws rather than returning a flag, so a coroutine can call it after each wait and go on to
// dereference the client.
void checkUsable(const QPointer<Client> &client) {
    if (!client || !client->homeserver || !client->httpClient) {
        throw Exception(QStringLiteral("No homeserver to load the media from"));
    }
}

QCoro::Task<HttpResponse> get(QPointer<Client> client, QUrl url,
                              std::function<void(qint64)> onProgress = {}) {
    checkUsable(client);
    HttpRequest request;
    request.url = std::move(url);
    request.onDownloadProgress = std::move(onProgress);
    // Without a token the request is sent without the header instead of failing here.
    if (client->bearerToken) {
        request.headers.set("authorization", "Bearer " + client->bearerToken->toUtf8());
    }
    // The local shared pointer keeps the HTTP client alive until the reply arrives, even if the
    // Client goes away meanwhile.
    const std::shared_ptr<HttpClient> http = client->httpClient;
    co_return co_await http->send(std::move(request));
}

QUrl addressOf(const Client &client, const MxcUri &uri,
               const std::optional<ThumbnailRequest> &thumbnail, bool authenticated) {
    return thumbnail ? mxcToThumbnailUri(*client.homeserver, uri, *thumbnail, authenticated)
                     : mxcToDownloadUri(*client.homeserver, uri, authenticated);
}

} // namespace

void throwMediaError(const HttpResponse &response) {
    throw MatrixException(errorBody(response), response);
}

QCoro::Task<QByteArray> fetchMedia(Client *client, MxcUri uri,
                                   std::optional<ThumbnailRequest> thumbnail,
                                   std::function<void(qint64)> onProgress) {
    QPointer<Client> guarded(client);
    checkUsable(guarded);
    // Once a refusal is recorded for this client, both the version query and the doomed first
    // request are skipped.
    bool authenticated = !MediaDownloadCoordinator::of(*client).authenticatedMediaRefused();
    if (authenticated) {
        // If the query throws, the assignment does not happen and authenticated stays true.
        try {
            authenticated = co_await client->supportsAuthenticatedMedia();
        } catch (const std::exception &e) {
            // Without the versions, the current paths: every server of these days has them.
            Logger::instance().warning(QStringLiteral("Unable to read the server's versions"), e);
        }
    }
    checkUsable(guarded);
    HttpResponse response =
        co_await get(guarded, addressOf(*guarded, uri, thumbnail, authenticated), onProgress);
    // The older reply replaces the first one whatever its status, so if both fail, the error
    // reported is that of the older path.
    if (authenticated && refusesPath(response)) {
        const bool unrecognized = errorBody(response).value(QStringLiteral("errcode")).toString() ==
                                  QLatin1String("M_UNRECOGNIZED");
        checkUsable(guarded);
        HttpResponse older =
            co_await get(guarded, addressOf(*guarded, uri, thumbnail, false), onProgress);
        // A bare 404 is ambiguous. It is remembered as a refusal only when the older path delivers
        // the file; if both give 404, the file may simply be missing and the next download tries
        // the authenticated path again.
        if (guarded && (unrecognized || older.statusCode == 200)) {
            Logger::instance().info(QStringLiteral(
                "The server refused the authenticated media paths; using the older ones"));
            MediaDownloadCoordinator::of(*guarded).setAuthenticatedMediaRefused();
        }
        response = std::move(older);
    }
    if (response.statusCode != 200) {
        throwMediaError(response);
    }
    co_return response.body;
}

QCoro::Task<QByteArray> downloadMedia(Client *client, MxcUri uri,
                                      std::optional<ThumbnailRequest> thumbnail, bool rounded) {
    QPointer<Client> guarded(client);
    checkUsable(guarded);
    // The key depends on the thumbnail and on rounding, so a round avatar and the plain picture of
    // one URI are stored apart.
    const QString key = mediaCacheKey(uri, thumbnail, rounded);
    // The captures live in the function object, not in the coroutine's frame, so whoever runs it
    // must keep that object until the task has finished.
    MediaDownloadCoordinator::Download download = [guarded, uri, thumbnail, rounded,
                                                   key]() -> QCoro::Task<QByteArray> {
        checkUsable(guarded);
        // A hit is returned as stored. Rounded pictures were rounded before they were stored, so
        // the work is not repeated.
        if (std::optional<QByteArray> cached =
                co_await MediaCache::getFile(guarded->database(), key)) {
            co_return std::move(*cached);
        }
        QByteArray bytes = co_await fetchMedia(guarded.data(), uri, thumbnail);
        if (rounded) {
            // A missing side counts as 64 before the larger is taken: a width of 128 alone gives
            // 128, but a width of 32 alone gives 64.
            const int size = std::max(thumbnail && thumbnail->width ? *thumbnail->width : 64,
                                      thumbnail && thumbnail->height ? *thumbnail->height : 64);
            // Decoding and drawing run on a pool thread to keep the calling thread free. The
            // lambda owns its copies, so it shares no locals with the coroutine.
            auto round = [bytes, size] { return roundAvatarPng(bytes, size); };
            bytes = co_await QtConcurrent::run(std::move(round));
        }
        checkUsable(guarded);
        co_await MediaCache::store(guarded->database(), key, bytes);
        co_return bytes;
    };
    co_return co_await MediaDownloadCoordinator::of(*client).run(false, std::move(download),
                                                                 uri.toString());
}

QCoro::Task<std::optional<QByteArray>> notificationAvatar(Client *client,
                                                          std::optional<QString> uri) {
    // No URI or no client is an ordinary case and is not logged, unlike a URI that does not parse,
    // which throws into the handler below.
    if (!uri || !client) {
        co_return std::nullopt;
    }
    try {
        const std::optional<MxcUri> parsed = MxcUri::parse(*uri);
        if (!parsed) {
            throw Exception(QStringLiteral("Not a media address: ") + *uri);
        }
        const ThumbnailRequest thumbnail{128, 128, ThumbnailMethod::crop, false};
        // withTimeout gets the clock by dereference, so this local keeps it alive for the whole
        // wait even if the client is destroyed.
        const std::shared_ptr<Clock> clock = client->sharedClock();
        QByteArray picture =
            co_await withTimeout(downloadMedia(client, *parsed, thumbnail, true), *clock,
                                 std::chrono::milliseconds(notificationAvatarTimeLimit),
                                 QStringLiteral("The avatar picture took too long"));
        co_return picture;
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("Unable to get avatar picture"), e);
    }
    co_return std::nullopt;
}

} // namespace zv
