/*
 * Holds what one view of a picture shows and fetches it when the cache has no copy. setInputs
 * stores the inputs and calls load, which answers from the cache or queues scheduleDownload for
 * the next turn of the event loop. download then awaits the loader and ends with bytes, a retry
 * timer, the unavailable flag, or no picture. Queued calls, timers and suspended downloads carry
 * the generation they began with; later inputs and dispose raise the counter, so stale work finds
 * that it no longer matches and stops.
 */
#include "media/content_image_state.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/http_client.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "media/attachment_download.h"
#include "media/download_media.h"
#include "media/image_bytes_cache.h"
#include "media/media_download_coordinator.h"

#include <QMetaObject>

#include <cmath>

namespace zv {

namespace {

// Two absent events are equal. A change of status or content under the same event id counts as a
// different event, so the picture is loaded again.
bool sameEvent(const std::optional<Event> &a, const std::optional<Event> &b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || (a->eventId == b->eventId && a->room == b->room && a->status == b->status &&
                  a->content == b->content);
}

// Other exception types end the attempt with a log entry, since repeating the same request is not
// expected to help.
bool transient(const std::exception &error) {
    return dynamic_cast<const HttpException *>(&error) ||
           dynamic_cast<const TimeoutException *>(&error);
}

// An absent side stays absent. 33 logical pixels at a ratio of 1.5 make 49.5, which rounds to 50.
std::optional<int> scaled(std::optional<int> size, qreal ratio) {
    return size ? std::optional(int(std::lround(*size * ratio))) : std::nullopt;
}

} // namespace

// Compares every field of the struct. A new field has to be added here too, or changing it alone
// would not cause a reload.
bool ContentImageInputs::sameAs(const ContentImageInputs &other) const {
    return uri == other.uri && sameEvent(event, other.event) && client == other.client &&
           cacheKey == other.cacheKey && cacheGroup == other.cacheGroup && width == other.width &&
           height == other.height && useThumbnail == other.useThumbnail && method == other.method &&
           animated == other.animated && devicePixelRatio == other.devicePixelRatio;
}

// The inputs are taken by value so that the coroutine keeps its own copy across its suspensions.
QCoro::Task<std::optional<QByteArray>> loadContentImage(ContentImageInputs inputs) {
    if (inputs.event) {
        const bool thumbnail = inputs.useThumbnail && messageThumbnailOf(*inputs.event);
        const bool sticker = inputs.event->type == eventType::sticker;
        // This only logs. The attachment is still requested, and its MIME type decides below
        // whether it is kept.
        if (!thumbnail && !sticker && inputs.event->messageType() != msgType::image) {
            Logger::instance().error(QStringLiteral("Event of type ") +
                                     inputs.event->messageType() +
                                     QStringLiteral(" has no thumbnail!"));
        }
        MatrixFile file = co_await getAttachment(*inputs.event, thumbnail);
        if (sticker || inputs.event->messageType() == msgType::image ||
            file.mimeType.startsWith(QLatin1String("image/"))) {
            co_return std::move(file.bytes);
        }
        co_return std::nullopt;
    }
    const std::optional<MxcUri> uri = MxcUri::parse(inputs.uri);
    if (!uri) {
        co_return std::nullopt;
    }
    std::optional<ThumbnailRequest> thumbnail;
    if (inputs.useThumbnail) {
        thumbnail = ThumbnailRequest{scaled(inputs.width, inputs.devicePixelRatio),
                                     scaled(inputs.height, inputs.devicePixelRatio), inputs.method,
                                     inputs.animated};
    }
    co_return co_await downloadMedia(inputs.client.data(), *uri, thumbnail);
}

ContentImageState::ContentImageState(std::shared_ptr<Clock> clock, ImageBytesCache &cache,
                                     ContentImageLoader loader, QObject *parent)
    : QObject(parent)
    , clock_(std::move(clock))
    , cache_(cache)
    , loader_(std::move(loader)) {}

ContentImageState::~ContentImageState() {
    dispose();
}

// Size, method and animation are not part of the key: views with the same group and cacheKey share
// the bytes whatever size each asked for.
QString ContentImageState::cacheEntryKey(const ContentImageInputs &inputs) {
    return inputs.cacheKey +
           (inputs.useThumbnail ? QStringLiteral("#thumbnail") : QStringLiteral("#file"));
}

void ContentImageState::setInputs(ContentImageInputs inputs) {
    if (disposed_ || (inputs_ && inputs_->sameAs(inputs))) {
        return;
    }
    if (!inputs.client && inputs.event && inputs.event->room) {
        inputs.client = Client::of(*inputs.event->room);
    }
    const bool first = !inputs_;
    inputs_ = std::move(inputs);
    // The first inputs have no earlier work to cancel. Later ones must raise the generation before
    // load captures it, or a download for the old picture could overwrite the new one.
    if (!first) {
        ++generation_;
        retryTimer_.reset();
    }
    load();
}

// The generation is raised as well as the timer released, so a download already waiting on the
// network is dropped when it resumes.
void ContentImageState::dispose() {
    disposed_ = true;
    ++generation_;
    retryTimer_.reset();
}

// Sets both fields together so the animation always belongs to the current bytes. It emits
// nothing; the callers do that once their state is complete.
void ContentImageState::setBytes(std::optional<QByteArray> bytes) {
    bytes_ = std::move(bytes);
    animationData_ = bytes_ ? decodeAnimatedStickerData(*bytes_) : std::nullopt;
}

// The old picture is cleared and changed() emitted even on a cache miss, so the view does not go
// on showing the previous input's picture.
void ContentImageState::load() {
    unavailable_ = false;
    setBytes(inputs_->cacheKey.isEmpty()
                 ? std::nullopt
                 : cache_.get(inputs_->cacheGroup, cacheEntryKey(*inputs_)));
    emit changed();
    if (bytes_ || (!inputs_->event && inputs_->uri.isEmpty())) {
        return;
    }
    const int generation = generation_;
    // After the current frame: the view is laid out before its download starts.
    QMetaObject::invokeMethod(
        this, [this, generation] { scheduleDownload(generation); }, Qt::QueuedConnection);
}

// Checked again because the inputs may have changed between queueing and running. The retry timer
// comes through here too.
void ContentImageState::scheduleDownload(int generation) {
    if (current(generation) && !bytes_) {
        runDetached(download(generation));
    }
}

QCoro::Task<void> ContentImageState::download(int generation) {
    // The object can be destroyed while the loader is suspended, and inputs_ can be replaced.
    // After the await, self must be tested before any member is touched, and the copied inputs
    // name what was really loaded.
    const QPointer<ContentImageState> self(this);
    const ContentImageInputs inputs = *inputs_;
    std::optional<QByteArray> loaded;
    bool retry = false;
    bool notFound = false;
    try {
        loaded = co_await loader_(inputs);
    } catch (const std::exception &e) {
        // The missing file is tested first, so it is never retried even if its exception type also
        // counts as transient.
        notFound = isMediaNotFound(e);
        retry = !notFound && transient(e);
        if (!notFound && !retry) {
            Logger::instance().error(QStringLiteral("Unable to load a picture"), e);
        }
    }
    if (!self || !current(generation)) {
        co_return;
    }
    if (notFound) {
        unavailable_ = true;
        emit changed();
        co_return;
    }
    if (retry) {
        // The interval is fixed and there is no limit on attempts: retrying goes on until one ends
        // differently or the generation changes.
        retryTimer_ = clock_->callAfter(retryInterval, [self, generation] {
            if (self) {
                self->scheduleDownload(generation);
            }
        });
        co_return;
    }
    // The download worked but gave no picture. It is neither retried nor marked unavailable.
    if (!loaded) {
        co_return;
    }
    // Has to come before setBytes, which moves the bytes away.
    if (!inputs.cacheKey.isEmpty()) {
        cache_.put(inputs.cacheGroup, cacheEntryKey(inputs), *loaded);
    }
    setBytes(std::move(loaded));
    emit changed();
}

} // namespace zv
