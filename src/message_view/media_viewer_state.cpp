/*
 * Builds the list of pictures and videos a full-window viewer pages through, and keeps its current
 * page, its full-window mode and its video pages. open() takes the gallery and the first page;
 * later page changes go through setIndex(), which leaves full-window mode and moves the held tile
 * before it announces the new page. Two things are taken on opening, the pause of the chat's
 * videos and the hold on a tile, and close(), which the destructor also runs, gives them back. The
 * picture and decode sizes are calculations that touch none of this state.
 */
#include "message_view/media_viewer_state.h"

#include "api/matrix_names.h"
#include "message_view/hero_tag.h"
#include "message_view/media_player.h"

#include <algorithm>
#include <cmath>

namespace zv {

QStringList mediaViewerGallery(const QList<Event> &events, const TimelineDisplaySettings &settings,
                               const QString &roomId, const QString &openedEventId,
                               bool videoPlaybackAvailable) {
    QStringList gallery;
    for (const Event &event : events) {
        // The isHidden callback may be unset, so it is tested before it is called.
        if (event.isRedacted() || (settings.isHidden && settings.isHidden(roomId, event.eventId)) ||
            !isShownInTimeline(event, settings) || event.type != eventType::roomMessage) {
            continue;
        }
        const QString type = event.messageType();
        if (type == msgType::image || (videoPlaybackAvailable && type == msgType::video)) {
            // Prepending while the events run newest first puts the oldest at the front: C, B, A
            // in the timeline becomes A, B, C.
            gallery.prepend(event.eventId);
        }
    }
    if (!gallery.contains(openedEventId)) {
        return {openedEventId};
    }
    return gallery;
}

MediaViewerState::MediaViewerState(QObject *parent)
    : QObject(parent) {}

MediaViewerState::~MediaViewerState() {
    close();
}

// May run more than once, as when the viewer closes and the destructor follows: the tile is let go
// only while heldIn_ is set, and the exchange empties releaseInline_ before the call, so one pause
// gets one release.
void MediaViewerState::close() {
    holdTile(QString());
    if (const InlineVideoCoordinator::Release release = std::exchange(releaseInline_, nullptr)) {
        release();
    }
}

void MediaViewerState::setView(QQuickItem *view) {
    if (view_ != view) {
        view_ = view;
        emit viewChanged();
    }
}

// Lets the old window's tile go when there is no event to hold or the view now sits in another
// window, then holds the new one. setView() does not call this, so the view has to be set before
// open() for the first page's tile to be held.
void MediaViewerState::holdTile(const QString &eventId) {
    if (heldIn_ && (eventId.isEmpty() || (view_ && heldIn_ != view_->window()))) {
        HeroTag::hold(heldIn_, QString());
        heldIn_ = nullptr;
    }
    if (!eventId.isEmpty() && view_ && view_->window()) {
        heldIn_ = view_->window();
        HeroTag::hold(heldIn_, eventId);
    }
}

bool MediaViewerState::videoPlaybackAvailable() const {
    return MediaPlayer::videoPlaybackAvailable();
}

void MediaViewerState::open(QStringList gallery, const QString &openedEventId) {
    // Opening again without a close keeps the pause already taken, so a single release still ends
    // it.
    if (!releaseInline_) {
        releaseInline_ = InlineVideoCoordinator::instance().pauseInline();
    }
    // Whatever was passed, the list holds the opened event after this line, so indexOf() below
    // cannot give -1.
    gallery_ = gallery.contains(openedEventId) ? std::move(gallery) : QStringList{openedEventId};
    index_ = int(gallery_.indexOf(openedEventId));
    setFullWindow(false);
    holdTile(currentEventId());
    // Sent even when the index keeps its number, since another event may now stand behind it.
    emit galleryChanged();
    emit indexChanged();
}

void MediaViewerState::setIndex(int index) {
    // The inner max keeps the upper bound at 0 for an empty gallery, because std::clamp needs its
    // bounds in order. With three pages an index of 7 becomes 2.
    index = std::clamp(index, 0, std::max(int(gallery_.size()) - 1, 0));
    // A swipe that springs back to the page it left is no page change.
    if (index == index_) {
        return;
    }
    setFullWindow(false);
    index_ = index;
    holdTile(currentEventId());
    emit indexChanged();
}

void MediaViewerState::showNext() {
    if (hasNext()) {
        setIndex(index_ + 1);
    }
}

void MediaViewerState::showPrevious() {
    if (hasPrevious()) {
        setIndex(index_ - 1);
    }
}

void MediaViewerState::toggleFullWindow() {
    setFullWindow(!fullWindow_);
}

void MediaViewerState::addVideo(const QString &eventId, ViewerVideoController *video) {
    videos_.insert(eventId, video);
}

void MediaViewerState::removeVideo(const QString &eventId, ViewerVideoController *video) {
    // When a newer page has replaced the entry under the same event, the older page's removal
    // leaves it alone. An entry whose page is already destroyed reads as null and goes whoever
    // asks.
    if (const auto found = videos_.constFind(eventId);
        found != videos_.constEnd() && (found->isNull() || found->data() == video)) {
        videos_.erase(found);
    }
}

bool MediaViewerState::handleKey(int key, bool keyDown, bool autoRepeat) {
    if (const QPointer<ViewerVideoController> video = videos_.value(currentEventId());
        video && video->handleKey(key, keyDown, autoRepeat)) {
        return true;
    }
    // The video page above gets releases as well as presses; the viewer's own keys act on the
    // press alone.
    if (!keyDown) {
        return false;
    }
    switch (key) {
    case Qt::Key_Escape:
        if (fullWindow_) {
            setFullWindow(false);
            return true;
        }
        return false;
    case Qt::Key_Left:
        showPrevious();
        return true;
    case Qt::Key_Right:
        showNext();
        return true;
    default:
        return false;
    }
}

void MediaViewerState::setFullWindow(bool on) {
    if (fullWindow_ != on) {
        fullWindow_ = on;
        emit fullWindowChanged();
    }
}

QSizeF viewerPictureSize(int width, int height, qreal devicePixelRatio, const QSizeF &available) {
    const QSizeF room(std::max<qreal>(available.width(), 0),
                      std::max<qreal>(available.height(), 0));
    if (width < 1 || height < 1) {
        return room;
    }
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // With a 3000 by 2000 picture at ratio 2, its own size is 1500 by 1000; in a room of 750 by
    // 750 the scale is the least of 1, 0.5 and 0.75, which gives 750 by 500.
    const QSizeF own(width / ratio, height / ratio);
    const qreal scale =
        std::min({qreal(1), room.width() / own.width(), room.height() / own.height()});
    return own * scale;
}

int viewerRequestedPixels(const QSizeF &window, qreal devicePixelRatio) {
    constexpr qreal largest = 4096;
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const qreal side = std::max(window.width(), window.height()) * ratio;
    // A window 1280 wide at ratio 1.5 asks for 1920, and 3000 at ratio 2 is cut to 4096. NaN is
    // replaced first because clamp would let it through and converting it to int is undefined.
    return int(std::clamp(std::ceil(std::isnan(side) ? 1 : side), qreal(1), largest));
}

int MediaViewerState::requestedPixels(qreal windowWidth, qreal windowHeight,
                                      qreal devicePixelRatio) const {
    return viewerRequestedPixels(QSizeF(windowWidth, windowHeight), devicePixelRatio);
}

QSizeF MediaViewerState::pictureSize(int width, int height, qreal devicePixelRatio,
                                     const QSizeF &available) const {
    return viewerPictureSize(width, height, devicePixelRatio, available);
}

QRectF MediaViewerState::tileRect(const QString &eventId) const {
    return view_ ? HeroTag::shownRect(view_->window(), eventId) : QRectF();
}

} // namespace zv
