#pragma once

#include "media/media_uris.h"
#include "room/event.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class Clock;
class ImageBytesCache;

// What a view of a picture on the homeserver shows: an event's file or thumbnail, or a bare
// mxc URI (avatars, stickers, emotes, pictures in formatted messages).
struct ContentImageInputs {
    // Used when there is no event.
    QString uri;
    std::optional<Event> event;
    // The size asked for, in logical pixels.
    std::optional<int> width;
    std::optional<int> height;
    qreal devicePixelRatio = 1;
    // The event's thumbnail, or a server thumbnail of the URI, instead of the full file.
    bool useThumbnail = false;
    bool animated = false;
    ThumbnailMethod method = ThumbnailMethod::scale;
    // The account to download with; the event's room's account when none.
    QPointer<Client> client;
    // The entry in ImageBytesCache; none keeps the bytes only in this state.
    QString cacheKey;
    QString cacheGroup;

    bool sameAs(const ContentImageInputs &other) const;
};

// One attempt at the bytes of a picture; none when what came is no picture.
using ContentImageLoader =
    std::function<QCoro::Task<std::optional<QByteArray>>(ContentImageInputs inputs)>;

// The download of a picture: an event's attachment (getAttachment, the thumbnail only when
// asked for and the event has one), kept when it is an image or a sticker; a bare URI through
// downloadMedia at the size times the device pixel ratio.
QCoro::Task<std::optional<QByteArray>> loadContentImage(ContentImageInputs inputs);

// The loading state of one view of a picture: the bytes once loaded, kept while the view
// lives and shared through ImageBytesCache; a transient failure (the network) is retried
// every retryInterval while the view is shown; a file the server does not have is not asked
// for again. Results of an earlier input or of a disposed view are dropped.
class ContentImageState : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds retryInterval{2};

    ContentImageState(std::shared_ptr<Clock> clock, ImageBytesCache &cache,
                      ContentImageLoader loader = loadContentImage, QObject *parent = nullptr);
    ~ContentImageState() override;

    // The first call loads; a later one loads again only when an input changed.
    void setInputs(ContentImageInputs inputs);
    // The view went: nothing more is loaded or applied.
    void dispose();

    const std::optional<QByteArray> &bytes() const { return bytes_; }
    // The inflated animation when the bytes are a compressed animated sticker.
    const std::optional<QByteArray> &animationData() const { return animationData_; }
    // The server does not have the file: the view shows its fallback.
    bool unavailable() const { return unavailable_; }

    // The key in ImageBytesCache: the view's key, marked with whether a thumbnail was asked
    // for, so that the full picture is never served a tile's thumbnail.
    static QString cacheEntryKey(const ContentImageInputs &inputs);

signals:
    void changed();

private:
    void load();
    void scheduleDownload(int generation);
    QCoro::Task<void> download(int generation);
    bool current(int generation) const { return !disposed_ && generation == generation_; }
    void setBytes(std::optional<QByteArray> bytes);

    std::shared_ptr<Clock> clock_;
    ImageBytesCache &cache_;
    ContentImageLoader loader_;
    std::optional<ContentImageInputs> inputs_;
    std::optional<QByteArray> bytes_;
    std::optional<QByteArray> animationData_;
    bool unavailable_ = false;
    std::shared_ptr<void> retryTimer_;
    int generation_ = 0;
    bool disposed_ = false;
};

} // namespace zv
