#pragma once

#include "api/async.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>

namespace zv {

class Client;
class Clock;

// The homeserver's description of a web page.
struct UrlPreviewResponse {
    std::optional<qint64> imageSize;
    std::optional<QUrl> ogImage;
    // Every other key with its value.
    QJsonObject openGraph;

    static UrlPreviewResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // By the picture and its size; the further Open Graph keys take no part.
    bool operator==(const UrlPreviewResponse &other) const {
        return imageSize == other.imageSize && ogImage == other.ogImage;
    }
};

// What a preview card shows.
struct LinkPreviewData {
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> siteName;
    // Only a picture from the homeserver's media repository; web pictures are never loaded.
    std::optional<QString> imageMxcUri;
    std::optional<double> imageWidth;
    std::optional<double> imageHeight;

    static LinkPreviewData fromResponse(const UrlPreviewResponse &response);
    bool operator==(const LinkPreviewData &) const = default;
};

// The previews of one client: at most one request per URL at a time, at most 128 kept,
// 6 h for a preview and 5 min for the absence of one.
class UrlPreviewCache : public QObject {
    // findChild tells it apart from the client's other children by its own meta-object.
    Q_OBJECT

public:
    static constexpr int maxEntries = 128;
    using Fetcher = std::function<QCoro::Task<LinkPreviewData>(QString url)>;

    UrlPreviewCache(std::shared_ptr<Clock> clock, Fetcher fetcher, QObject *parent = nullptr);

    // The cache that goes with the client (and away with it), fetching from its homeserver.
    static UrlPreviewCache &of(Client &client);

    // Never fails: an error gives no preview.
    QCoro::Task<std::optional<LinkPreviewData>> get(QString url);
    // The answer already known for the URL, without asking.
    std::optional<std::optional<LinkPreviewData>> cached(const QString &url) const;
    int size() const { return int(entries_.size()); }

private:
    struct Entry {
        QString url;
        std::optional<LinkPreviewData> value;
        QDateTime expiry;
    };
    struct InFlight {
        std::shared_ptr<SharedOperation> operation;
        std::shared_ptr<std::optional<LinkPreviewData>> result;
    };

    QCoro::Task<void> fetch(QString url, std::shared_ptr<std::optional<LinkPreviewData>> result);

    std::shared_ptr<Clock> clock_;
    Fetcher fetcher_;
    std::list<Entry> entries_;
    std::map<QString, InFlight> inFlight_;
};

// GET _matrix/client/v1/media/preview_url of the client's homeserver, or
// _matrix/media/v3/preview_url on a server from before authenticated media.
QCoro::Task<UrlPreviewResponse> requestUrlPreview(Client *client, QString url);

} // namespace zv
