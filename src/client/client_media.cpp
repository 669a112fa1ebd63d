// The homeserver's media limits.

#include "api/format_exception.h"
#include "api/json_text.h"
#include "api/matrix_exception.h"
#include "client/client.h"
#include "client/client_database.h"
#include "client/media_cache.h"

namespace zv {

// Answers from memory once a configuration has been fetched. A failed fetch throws before the
// member is set, so the next call tries again.
QCoro::Task<MediaConfig> Client::getMediaConfig() {
    if (mediaConfig_) {
        MediaConfig known = *mediaConfig_;
        co_return known;
    }
    MediaConfig config = co_await mediaConfigRequest_.run([this] { return fetchMediaConfig(); });
    mediaConfig_ = config;
    co_return config;
}

QCoro::Task<MediaConfig> Client::fetchMediaConfig() {
    // Settled before the request is built, so that the callback only has to pick between the two
    // endpoints.
    const bool authenticated = co_await supportsAuthenticatedMedia();
    const auto fetch = [this, authenticated] {
        return authenticated ? getAuthenticatedMediaConfig() : getLegacyMediaConfig();
    };
    co_return co_await cachedRequest<MediaConfig>(
        QStringLiteral("media_config"), fetch,
        [](const MediaConfig &config) { return config.toJson(); }, &MediaConfig::fromJson);
}

// Always gives a number: the default stands in both when the server names no limit and when the
// request fails. mediaUploadLimit() keeps these cases apart, giving none for the first and
// throwing for the second.
QCoro::Task<qint64> Client::maxUploadSize() {
    std::optional<qint64> limit;
    try {
        limit = (co_await getMediaConfig()).uploadSize;
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to get the media configuration"),
                                   e.what());
    }
    co_return limit.value_or(defaultMaxUploadSize);
}

QCoro::Task<QString> Client::uploadMedia(QByteArray bytes, QString filename, QString contentType) {
    HttpRequest request;
    request.method = "POST";
    QueryParameters query;
    if (!filename.isEmpty()) {
        query.add(QStringLiteral("filename"), filename);
    }
    request.url = resolve(QStringLiteral("_matrix/media/v3/upload"), query);
    if (bearerToken) {
        request.headers.set("Authorization", "Bearer " + bearerToken->toUtf8());
    }
    if (!contentType.isEmpty()) {
        request.headers.set("Content-Type", contentType.toUtf8());
    }
    request.body = std::move(bytes);
    // This local reference keeps the transport alive until the answer arrives, even if the
    // client's member is replaced meanwhile.
    const std::shared_ptr<HttpClient> transport = httpClient;
    const HttpResponse response = co_await transport->send(std::move(request));
    if (response.statusCode != 200) {
        throwMatrixErrorResponse(response.body, response.statusCode);
    }
    const QJsonObject answer = decodeJsonObject(decodeUtf8Strict(response.body));
    const QString uri = answer.value(QStringLiteral("content_uri")).toString();
    // A missing or non-text "content_uri" reads as an empty text and is therefore rejected here
    // too.
    if (!uri.startsWith(QLatin1String("mxc://"))) {
        throw FormatException(QStringLiteral("Uri not an mxc URI"));
    }
    co_return uri;
}

QCoro::Task<std::optional<qint64>> Client::mediaUploadLimit() {
    co_return (co_await getMediaConfig()).uploadSize;
}

// Checks the size before sending anything, so a failure to get the limit also stops the upload.
// The file is cached under its new URI only after the server has accepted it.
QCoro::Task<QString> Client::uploadContentChecked(QByteArray bytes, QString filename,
                                                  QString contentType) {
    const std::optional<qint64> limit = co_await mediaUploadLimit();
    // A file of exactly the limit passes: with a limit of 100, 100 bytes are sent and 101 throw.
    // Without a limit there is no check.
    if (limit && *limit < bytes.size()) {
        throw FileTooLargeException(bytes.size(), *limit);
    }
    if (contentType.isEmpty()) {
        // The lookup gets the name and at most the first 32 bytes; a type given by the caller is
        // never overridden.
        contentType = lookupMimeType(filename, bytes.left(32))
                          .value_or(QStringLiteral("application/octet-stream"));
    }
    // Taken before the move below, which leaves nothing to cache in the original. QByteArray
    // shares its data, so this does not duplicate the file.
    const QByteArray uploaded = bytes;
    const QString uri = co_await uploadMedia(std::move(bytes), filename, contentType);
    if (database_ && database_->maxFileSize() >= uploaded.size()) {
        try {
            co_await storeCachedFile(uri, uploaded);
        } catch (const std::exception &e) {
            // The upload has already succeeded, so a cache failure must not cost the caller the
            // URI.
            Logger::instance().warning(QStringLiteral("Unable to cache the uploaded file"), e);
        }
    }
    co_return uri;
}

QCoro::Task<QByteArray> Client::shrinkImage(ShrinkImageArgs args) {
    // Held in the coroutine itself, so the implementation outlives the wait even if the options
    // change. The two methods below do the same.
    const std::shared_ptr<NativeImplementations> native = options_.nativeImplementations;
    co_return co_await native->shrinkImage(std::move(args));
}

QCoro::Task<std::optional<ImageMetadata>> Client::calcImageMetadata(QByteArray bytes) {
    const std::shared_ptr<NativeImplementations> native = options_.nativeImplementations;
    co_return co_await native->calcImageMetadata(std::move(bytes));
}

QCoro::Task<EncryptedFileBlob> Client::encryptFile(QByteArray bytes) {
    const std::shared_ptr<NativeImplementations> native = options_.nativeImplementations;
    co_return co_await native->encryptFile(std::move(bytes));
}

// The pending sends, the uploads and the downloads share one cache under one naming rule.

QCoro::Task<void> Client::storeCachedFile(QString uri, QByteArray bytes) {
    // Having no database is not an error: nothing is stored and the caller is not told. With one,
    // a refused write becomes an exception.
    if (!database_) {
        co_return;
    }
    const bool stored = co_await MediaCache::store(*database_, std::move(uri), std::move(bytes));
    if (!stored) {
        throw Exception(QStringLiteral("Unable to write the cached file"));
    }
}

// Without a database this gives none, so callers need no check of their own.
QCoro::Task<std::optional<QByteArray>> Client::cachedFile(QString uri) {
    if (!database_) {
        co_return std::nullopt;
    }
    co_return co_await MediaCache::getFile(*database_, std::move(uri));
}

QCoro::Task<void> Client::deleteCachedFile(QString uri) {
    if (!database_) {
        co_return;
    }
    co_await MediaCache::remove(*database_, std::move(uri));
}

} // namespace zv
