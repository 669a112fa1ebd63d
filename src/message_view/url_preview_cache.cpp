#include "message_view/url_preview_cache.h"

#include "api/clock.h"
#include "api/logger.h"
#include "api/query_parameters.h"
#include "client/client.h"
#include "media/media_download_coordinator.h"

#include <QPointer>

#include <chrono>

namespace zv {

namespace {

const QString imageSizeKey = QStringLiteral("matrix:image:size");
const QString ogImageKey = QStringLiteral("og:image");

std::optional<QString> nonBlankText(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (!value.isString() || value.toString().trimmed().isEmpty()) {
        return std::nullopt;
    }
    return value.toString().trimmed();
}

std::optional<double> number(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

} // namespace

UrlPreviewResponse UrlPreviewResponse::fromJson(const QJsonObject &json) {
    UrlPreviewResponse response;
    response.openGraph = json;
    response.openGraph.remove(imageSizeKey);
    response.openGraph.remove(ogImageKey);
    const QJsonValue size = json.value(imageSizeKey);
    if (size.isDouble()) {
        response.imageSize = qint64(size.toDouble());
    }
    const QJsonValue image = json.value(ogImageKey);
    if (image.isString()) {
        const QUrl url(image.toString(), QUrl::StrictMode);
        if (url.isValid()) {
            response.ogImage = url;
        }
    }
    return response;
}

QJsonObject UrlPreviewResponse::toJson() const {
    QJsonObject json = openGraph;
    if (imageSize) {
        json.insert(imageSizeKey, *imageSize);
    }
    if (ogImage) {
        json.insert(ogImageKey, ogImage->toString());
    }
    return json;
}

LinkPreviewData LinkPreviewData::fromResponse(const UrlPreviewResponse &response) {
    LinkPreviewData data;
    data.title = nonBlankText(response.openGraph, QStringLiteral("og:title"));
    data.description = nonBlankText(response.openGraph, QStringLiteral("og:description"));
    data.siteName = nonBlankText(response.openGraph, QStringLiteral("og:site_name"));
    if (response.ogImage && response.ogImage->scheme() == QLatin1String("mxc")) {
        data.imageMxcUri = response.ogImage->toString();
    }
    data.imageWidth = number(response.openGraph, QStringLiteral("og:image:width"));
    data.imageHeight = number(response.openGraph, QStringLiteral("og:image:height"));
    return data;
}

UrlPreviewCache::UrlPreviewCache(std::shared_ptr<Clock> clock, Fetcher fetcher, QObject *parent)
    : QObject(parent)
    , clock_(std::move(clock))
    , fetcher_(std::move(fetcher)) {}

UrlPreviewCache &UrlPreviewCache::of(Client &client) {
    auto *cache = client.findChild<UrlPreviewCache *>(QString(), Qt::FindDirectChildrenOnly);
    if (!cache) {
        const QPointer<Client> owner(&client);
        cache = new UrlPreviewCache(
            client.options().clock,
            [owner](QString url) -> QCoro::Task<LinkPreviewData> {
                const UrlPreviewResponse response =
                    co_await requestUrlPreview(owner.data(), std::move(url));
                co_return LinkPreviewData::fromResponse(response);
            },
            &client);
    }
    return *cache;
}

std::optional<std::optional<LinkPreviewData>> UrlPreviewCache::cached(const QString &url) const {
    for (const Entry &entry : entries_) {
        if (entry.url == url && entry.expiry > clock_->now()) {
            return entry.value;
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<LinkPreviewData>> UrlPreviewCache::get(QString url) {
    // One local for both paths, copied out before co_return: with a second one in an inner
    // scope, GCC 12's coroutine frame gave the waiting caller an empty preview.
    InFlight pending;
    if (auto found = inFlight_.find(url); found != inFlight_.end()) {
        pending = found->second;
    } else {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->url == url && it->expiry > clock_->now()) {
                entries_.splice(entries_.end(), entries_, it);
                co_return entries_.back().value;
            }
        }
        pending.result = std::make_shared<std::optional<LinkPreviewData>>();
        pending.operation = SharedOperation::start(fetch(url, pending.result));
        // Recorded while the request runs, so a second caller waits for this one.
        if (!pending.operation->done()) {
            inFlight_[url] = pending;
        }
    }
    co_await pending.operation->wait();
    std::optional<LinkPreviewData> result = *pending.result;
    co_return result;
}

QCoro::Task<void> UrlPreviewCache::fetch(QString url,
                                         std::shared_ptr<std::optional<LinkPreviewData>> result) {
    const QPointer<UrlPreviewCache> self(this);
    std::optional<LinkPreviewData> value;
    try {
        LinkPreviewData data = co_await fetcher_(url);
        if (data.title || data.imageMxcUri) {
            value = std::move(data);
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to preview the link"), e);
    }
    *result = value;
    if (!self) {
        co_return;
    }
    inFlight_.erase(url);
    entries_.remove_if([&](const Entry &entry) { return entry.url == url; });
    while (int(entries_.size()) > maxEntries - 1) {
        entries_.pop_front();
    }
    const QDateTime now = clock_->now();
    entries_.push_back({url, value, value ? now.addSecs(6 * 60 * 60) : now.addSecs(5 * 60)});
}

QCoro::Task<UrlPreviewResponse> requestUrlPreview(Client *client, QString url) {
    if (!client) {
        throw Exception(QStringLiteral("The client has gone"));
    }
    QPointer<Client> guarded(client);
    bool authenticated = !MediaDownloadCoordinator::of(*client).authenticatedMediaRefused();
    if (authenticated) {
        try {
            authenticated = co_await client->supportsAuthenticatedMedia();
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to read the server's versions"), e);
        }
    }
    if (!guarded) {
        throw Exception(QStringLiteral("The client has gone"));
    }
    QueryParameters query;
    query.add(QStringLiteral("url"), url);
    // The same path rule as for files: servers before authenticated media know only the older one.
    const QString path = authenticated ? QStringLiteral("/client/v1/media/preview_url")
                                       : QStringLiteral("/media/v3/preview_url");
    const QJsonObject json = co_await client->request(RequestType::GET, path, RequestData(), query);
    co_return UrlPreviewResponse::fromJson(json);
}

} // namespace zv
