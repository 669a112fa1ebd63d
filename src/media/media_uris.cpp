#include "media/media_uris.h"

#include <QUrlQuery>

namespace zv {

namespace {

QUrl mediaPath(const QUrl &homeserver, const MxcUri &uri, const QString &endpoint,
               bool authenticatedMedia) {
    QUrl url = homeserver;
    const QString base = url.path().endsWith(QLatin1Char('/')) ? url.path().chopped(1) : url.path();
    const QString prefix = authenticatedMedia ? QStringLiteral("/_matrix/client/v1/media/")
                                              : QStringLiteral("/_matrix/media/v3/");
    url.setPath(base + prefix + endpoint + QLatin1Char('/') + uri.server + QLatin1Char('/') +
                uri.mediaId);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrlQuery thumbnailQuery(const ThumbnailRequest &thumbnail) {
    QUrlQuery query;
    if (thumbnail.width) {
        query.addQueryItem(QStringLiteral("width"), QString::number(*thumbnail.width));
    }
    if (thumbnail.height) {
        query.addQueryItem(QStringLiteral("height"), QString::number(*thumbnail.height));
    }
    query.addQueryItem(QStringLiteral("method"), thumbnailMethodName(thumbnail.method));
    if (thumbnail.animated) {
        query.addQueryItem(QStringLiteral("animated"),
                           *thumbnail.animated ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return query;
}

} // namespace

QString thumbnailMethodName(ThumbnailMethod method) {
    return method == ThumbnailMethod::crop ? QStringLiteral("crop") : QStringLiteral("scale");
}

QUrl mxcToDownloadUri(const QUrl &homeserver, const MxcUri &uri, bool authenticatedMedia) {
    if (!homeserver.isValid() || homeserver.host().isEmpty()) {
        return {};
    }
    return mediaPath(homeserver, uri, QStringLiteral("download"), authenticatedMedia);
}

QUrl mxcToThumbnailUri(const QUrl &homeserver, const MxcUri &uri, const ThumbnailRequest &thumbnail,
                       bool authenticatedMedia) {
    if (!homeserver.isValid() || homeserver.host().isEmpty()) {
        return {};
    }
    QUrl url = mediaPath(homeserver, uri, QStringLiteral("thumbnail"), authenticatedMedia);
    url.setQuery(thumbnailQuery(thumbnail));
    return url;
}

QString mediaCacheKey(const MxcUri &uri, const std::optional<ThumbnailRequest> &thumbnail,
                      bool rounded) {
    QString key = uri.toString();
    if (thumbnail) {
        key += QLatin1Char('?') + thumbnailQuery(*thumbnail).toString(QUrl::FullyEncoded);
    }
    if (rounded) {
        key += thumbnail ? QStringLiteral("&round=true") : QStringLiteral("?round=true");
    }
    return key;
}

} // namespace zv
