#include "message_view/viewer_video_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "media/media_download_coordinator.h"
#include "message_view/message_display.h"
#include "room/room.h"
#include "room/room_host.h"

#include <algorithm>
#include <cmath>

namespace zv {

namespace {

constexpr std::chrono::milliseconds defaultOpenLimit{20000};
constexpr int defaultControlsHideMs = 3000;
constexpr qint64 seekStepMs = 5000;
constexpr double volumeStep = 0.1;

// Shared by every viewer of the process: a volume above 0, and whether it is muted.
double sharedVolume = 1;
bool sharedMuted = false;

} // namespace

ViewerVideoController::ViewerVideoController(QObject *parent)
    : QObject(parent)
    , openLimit_(defaultOpenLimit) {
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(defaultControlsHideMs);
    connect(&hideTimer_, &QTimer::timeout, this, [this] {
        if (!pointerOverControls_ && !dragging_ && player_ && player_->playing()) {
            setControlsVisible(false);
        }
    });
}

ViewerVideoController::~ViewerVideoController() {
    ++generation_;
    // The player is gone before the chat's videos may play again, not at the next turn.
    closePlayer(true);
    if (const InlineVideoCoordinator::Release release = std::exchange(releaseInline_, nullptr)) {
        release();
    }
}

InlineVideoCoordinator &ViewerVideoController::coordinator() const {
    return coordinator_ ? *coordinator_ : InlineVideoCoordinator::instance();
}

Clock &ViewerVideoController::clock() const {
    if (clock_) {
        return *clock_;
    }
    const std::optional<Event> shown = shownEvent();
    return clockOfRoom(shown ? shown->room : nullptr);
}

void ViewerVideoController::resetSharedVolume() {
    sharedVolume = 1;
    sharedMuted = false;
}

double ViewerVideoController::volume() const {
    return sharedVolume;
}

bool ViewerVideoController::muted() const {
    return sharedMuted;
}

void ViewerVideoController::setDisplay(MessageDisplay *display) {
    if (display_ != display) {
        display_ = display;
        emit eventChanged();
    }
}

void ViewerVideoController::setEventId(const QString &eventId) {
    if (eventId_ != eventId) {
        eventId_ = eventId;
        emit eventChanged();
    }
}

void ViewerVideoController::setEvent(Event event) {
    eventId_ = event.eventId;
    event_ = std::move(event);
    emit eventChanged();
}

void ViewerVideoController::setLimits(int openLimitMs, int controlsHideMs) {
    openLimit_ = std::chrono::milliseconds(openLimitMs);
    hideTimer_.setInterval(controlsHideMs);
}

void ViewerVideoController::setCurrent(bool current) {
    if (current_ == current) {
        return;
    }
    current_ = current;
    emit currentChanged();
    if (player_ && !loading_) {
        current ? player_->play() : player_->pause();
    }
}

std::optional<Event> ViewerVideoController::shownEvent() const {
    if (event_) {
        return event_;
    }
    return display_ ? display_->shownEvent(eventId_) : std::nullopt;
}

void ViewerVideoController::load() {
    if (!releaseInline_) {
        // The chat's playing video stops now; none starts while this page lives.
        releaseInline_ = coordinator().pauseInline();
    }
    runDetached(loadTask(++generation_));
}

QCoro::Task<void> ViewerVideoController::loadTask(int generation) {
    closePlayer();
    if (!MediaPlayer::videoPlaybackAvailable()) {
        loading_ = false;
        setFailure(PlayFailure);
        co_return;
    }
    const std::optional<Event> shown = shownEvent();
    if (!shown) {
        setFailure(LoadFailure);
        co_return;
    }
    loading_ = true;
    failure_ = NoFailure;
    progress_ = -1;
    emit stateChanged();
    const QPointer<ViewerVideoController> self(this);
    PlaybackFileStore *store = store_ ? store_ : &PlaybackFileStore::instance();
    auto onProgress = [self, generation](double share) {
        if (self && self->generation_ == generation) {
            self->progress_ = share >= 1 ? -1 : share;
            emit self->stateChanged();
        }
    };
    std::shared_ptr<PlaybackFileHandle> handle;
    try {
        handle = co_await store->acquire(*shown, onProgress);
    } catch (const MediaNotFound &) {
        // The bridge no longer keeps the file: nothing to try again, and nothing to tell.
        if (self && self->generation_ == generation) {
            self->loading_ = false;
            emit self->stateChanged();
        }
        co_return;
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to load video"), e);
        if (self && self->generation_ == generation) {
            self->loading_ = false;
            self->setFailure(LoadFailure);
        }
        co_return;
    }
    if (!self || self->generation_ != generation) {
        // The page moved on: the file goes with the handle.
        co_return;
    }
    // The chat's player, told to stop, may not have shut down yet: two engines never play at
    // once.
    co_await coordinator().waitUntilIdle();
    if (!self || self->generation_ != generation) {
        co_return;
    }
    MediaPlayer *player = MediaPlayer::create();
    if (!player) {
        Logger::instance().warning(QStringLiteral("Unable to play video"),
                                   QStringLiteral("No video player"));
        closePlayer();
        setFailure(PlayFailure);
        co_return;
    }
    player->setParent(this);
    player_ = player;
    handle_ = handle;
    connect(player, &MediaPlayer::opened, this, [this, player] {
        if (player_ != player) {
            return;
        }
        openLimitTimer_.reset();
        loading_ = false;
        progress_ = -1;
        player->setVolume(sharedMuted ? 0 : sharedVolume);
        player->setSpeed(speed_);
        emit stateChanged();
        if (current_) {
            player->play();
        }
        showControls();
    });
    connect(player, &MediaPlayer::failed, this, [this, player](const QString &error) {
        if (player_ != player) {
            return;
        }
        if (loading_) {
            Logger::instance().warning(QStringLiteral("Unable to play video"), error);
        } else {
            Logger::instance().warning(QStringLiteral("Video stopped: ") + error);
        }
        closePlayer();
        setFailure(PlayFailure);
    });
    connect(player, &MediaPlayer::playingChanged, this, [this, player] {
        if (player_ == player) {
            emit stateChanged();
            showControls();
        }
    });
    connect(player, &MediaPlayer::bufferingChanged, this, &ViewerVideoController::stateChanged);
    emit stateChanged();
    openLimitTimer_ = clock().callAfter(openLimit_, [self, player] {
        if (!self || self->player_ != player || !self->loading_) {
            return;
        }
        Logger::instance().warning(QStringLiteral("Unable to play video"),
                                   QStringLiteral("Video did not open"));
        self->closePlayer();
        self->setFailure(PlayFailure);
    });
    player->open(handle->path());
}

void ViewerVideoController::closePlayer(bool now) {
    openLimitTimer_.reset();
    hideTimer_.stop();
    pointerOverControls_ = false;
    dragging_ = false;
    const bool had = player_ || handle_;
    if (MediaPlayer *player = player_.data()) {
        player_ = nullptr;
        disconnect(player, nullptr, this, nullptr);
        player->pause();
        if (now) {
            delete player;
        } else {
            // Its own signals may be what closes it.
            player->deleteLater();
        }
    }
    if (const std::shared_ptr<PlaybackFileHandle> handle = std::exchange(handle_, nullptr)) {
        handle->release();
    }
    loading_ = false;
    if (had) {
        emit stateChanged();
    }
}

bool ViewerVideoController::loadingBadge() const {
    return loading_ || (player_ && player_->playing() && player_->buffering());
}

void ViewerVideoController::setFailure(Failure failure) {
    failure_ = failure;
    emit stateChanged();
}

bool ViewerVideoController::handleKey(int key, bool keyDown, bool autoRepeat) {
    if (!player_ || !keyDown) {
        return false;
    }
    switch (key) {
    case Qt::Key_Space:
        if (!autoRepeat) {
            togglePlay();
        }
        return true;
    case Qt::Key_Left:
        seekTo(player_->position() - seekStepMs);
        return true;
    case Qt::Key_Right:
        seekTo(player_->position() + seekStepMs);
        return true;
    case Qt::Key_Up:
        setVolume((sharedMuted ? 0 : sharedVolume) + volumeStep);
        return true;
    case Qt::Key_Down:
        setVolume((sharedMuted ? 0 : sharedVolume) - volumeStep);
        return true;
    default:
        return false;
    }
}

void ViewerVideoController::togglePlay() {
    if (!player_) {
        return;
    }
    player_->togglePlay();
    showControls();
}

void ViewerVideoController::tapPicture(bool touch) {
    if (touch && !controlsVisible_) {
        showControls();
        return;
    }
    togglePlay();
}

void ViewerVideoController::seekTo(double milliseconds) {
    if (!player_) {
        return;
    }
    qint64 target = std::max<qint64>(qint64(milliseconds), 0);
    if (player_->duration() >= 0) {
        target = std::min(target, player_->duration());
    }
    showControls();
    player_->seek(target);
}

void ViewerVideoController::setVolume(double volume) {
    // Rounded to the step, so that ten presses of Up from silence give exactly 1.
    const double value = std::clamp(std::round(volume * 100) / 100, 0.0, 1.0);
    if (value <= 0) {
        sharedMuted = true;
    } else {
        sharedMuted = false;
        sharedVolume = value;
    }
    if (player_) {
        player_->setVolume(sharedMuted ? 0 : sharedVolume);
    }
    emit volumeChanged();
    showControls();
}

void ViewerVideoController::toggleMute() {
    sharedMuted = !sharedMuted;
    if (player_) {
        player_->setVolume(sharedMuted ? 0 : sharedVolume);
    }
    emit volumeChanged();
}

void ViewerVideoController::cycleSpeed() {
    static constexpr double order[] = {0.5, 1.0, 1.5, 2.0};
    double next = order[0];
    for (size_t i = 0; i < std::size(order); ++i) {
        if (speed_ == order[i]) {
            next = order[(i + 1) % std::size(order)];
        }
    }
    speed_ = next;
    if (player_) {
        player_->setSpeed(speed_);
    }
    emit speedChanged();
}

void ViewerVideoController::showControls() {
    hideTimer_.stop();
    setControlsVisible(true);
    if (player_ && player_->playing()) {
        hideTimer_.start();
    }
}

void ViewerVideoController::setPointerOverControls(bool over) {
    pointerOverControls_ = over;
    if (!over) {
        showControls();
    }
}

void ViewerVideoController::pointerMoved(const QPointF &position) {
    if (pointer_ == position) {
        return;
    }
    pointer_ = position;
    showControls();
}

void ViewerVideoController::setDragging(bool dragging) {
    dragging_ = dragging;
    if (!dragging) {
        showControls();
    }
}

void ViewerVideoController::setControlsVisible(bool visible) {
    if (controlsVisible_ != visible) {
        controlsVisible_ = visible;
        emit controlsVisibleChanged();
    }
}

QSizeF viewerVideoPictureSize(int infoWidth, int infoHeight, const QSizeF &playerSize) {
    if (playerSize.width() > 0 && playerSize.height() > 0) {
        return playerSize;
    }
    if (infoWidth > 0 && infoHeight > 0) {
        return QSizeF(infoWidth, infoHeight);
    }
    return QSizeF(400, 300);
}

qreal viewerVideoScale(const QSizeF &picture, const QSizeF &available, bool unplayable) {
    if (picture.width() <= 0 || picture.height() <= 0) {
        return 0;
    }
    const qreal scale = std::max<qreal>(
        0, std::min(available.width() / picture.width(), available.height() / picture.height()));
    return unplayable ? std::min<qreal>(1, scale) : scale;
}

QSizeF ViewerVideoController::pictureSize(int infoWidth, int infoHeight,
                                          const QSizeF &playerSize) const {
    return viewerVideoPictureSize(infoWidth, infoHeight, playerSize);
}

qreal ViewerVideoController::pictureScale(const QSizeF &picture, const QSizeF &available) const {
    return viewerVideoScale(picture, available, failure_ == PlayFailure);
}

} // namespace zv
