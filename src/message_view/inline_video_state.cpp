/*
 * Plays a chat tile's video muted and in a loop while the tile may play. Each change of input runs
 * check, which puts the tile in the coordinator's queue or takes it out; startPlayback then
 * fetches the file, creates a player and opens it. A generation counter lets a start that was
 * overtaken during the fetch notice it and give up. stopPlayback, fail and the destructor all
 * raise that counter and go through closePlayer.
 */
#include "message_view/inline_video_state.h"

#include "api/async.h"
#include "api/logger.h"
#include "client/client_database.h"
#include "media/attachment_download.h"
#include "message_view/media_tiles.h"
#include "message_view/message_display.h"
#include "room/room.h"
#include "room/room_host.h"
#include "services/app_setting.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <algorithm>

namespace zv {

namespace {

constexpr std::chrono::milliseconds defaultOpenLimit{20000};

} // namespace

// Compares doubled areas, so exactly half counts. For a tile of 200 by 100, a strip 50 high passes
// with 20000 against 20000, while one 49 high gives 19600 and fails. No overlap, or a tile without
// area, is false.
bool inlineVideoHalfVisible(const QRectF &tile, const QRectF &area) {
    const QRectF shown = tile.intersected(area);
    if (shown.width() <= 0 || shown.height() <= 0) {
        return false;
    }
    return shown.width() * shown.height() * 2 >= tile.width() * tile.height();
}

InlineVideoState::InlineVideoState(QObject *parent)
    : QObject(parent)
    , openLimit_(defaultOpenLimit) {}

InlineVideoState::~InlineVideoState() {
    // Set before anything else, so that check and checkLater do nothing if the calls below reach
    // them and closePlayer emits no signals from a half-destroyed object.
    disposed_ = true;
    ++generation_;
    coordinator().unregister(*this);
    closePlayer();
}

InlineVideoCoordinator &InlineVideoState::coordinator() const {
    return coordinator_ ? *coordinator_ : InlineVideoCoordinator::instance();
}

Clock &InlineVideoState::clock() const {
    if (clock_) {
        return *clock_;
    }
    const std::optional<Event> shown = shownEvent();
    return clockOfRoom(shown ? shown->room : nullptr);
}

void InlineVideoState::setCoordinator(InlineVideoCoordinator *keeper) {
    // Must come before the pointer changes, since coordinator() still resolves to the old one
    // here. A null keeper goes back to the shared instance.
    coordinator().unregister(*this);
    coordinator_ = keeper;
    check();
}

void InlineVideoState::setDisplay(MessageDisplay *display) {
    if (display_ != display) {
        display_ = display;
        emit eventChanged();
        check();
    }
}

void InlineVideoState::setEventId(const QString &eventId) {
    if (eventId_ != eventId) {
        // Another message in the same tile: the old one's video stops.
        coordinator().dequeue(*this);
        eventId_ = eventId;
        // Dropped so that shownEvent looks the new id up in the display instead of returning the
        // event given to setEvent.
        event_.reset();
        emit eventChanged();
        check();
    }
}

void InlineVideoState::setEvent(Event event) {
    coordinator().dequeue(*this);
    // The id has to be read before the event is moved from. Unlike setEventId there is no test for
    // equality, so a newer state of the same event is taken over too.
    eventId_ = event.eventId;
    event_ = std::move(event);
    emit eventChanged();
    check();
}

void InlineVideoState::setActive(bool active) {
    if (active_ != active) {
        active_ = active;
        emit activeChanged();
        check();
    }
}

void InlineVideoState::setInView(bool inView) {
    if (inView_ != inView) {
        inView_ = inView;
        emit inViewChanged();
        check();
    }
}

std::optional<Event> InlineVideoState::shownEvent() const {
    if (event_) {
        return event_;
    }
    return display_ ? display_->shownEvent(eventId_) : std::nullopt;
}

// The conditions are asked afresh on each call, so whoever changes one of them has to trigger
// check for it to take effect.
bool InlineVideoState::mayPlay() const {
    if (!active_ || !inView_ || !MediaPlayer::videoPlaybackAvailable() ||
        !getSetting<bool>(AppSetting::autoplayImages)) {
        return false;
    }
    const std::optional<Event> shown = shownEvent();
    if (!shown || !isSent(shown->status)) {
        return false;
    }
    const std::optional<MessageAttachment> attachment = messageAttachmentOf(*shown);
    // The size must be stated, above zero and strictly below the limit; a file of exactly
    // defaultMaxFileSize does not play by itself.
    if (!attachment || !attachment->size || *attachment->size <= 0 ||
        *attachment->size >= ClientDatabase::defaultMaxFileSize) {
        return false;
    }
    // A file the bridge no longer keeps cannot be fetched: its tile shows the notice instead.
    if (isTelegramFileGone(*shown)) {
        return false;
    }
    // The key belongs to the file rather than the tile, so a failure in one tile also holds back
    // others showing the same file.
    return !coordinator().isStopped(playbackFileKey(*shown));
}

void InlineVideoState::check() {
    // Cleared before the early return and before the coordinator is called, so a checkLater made
    // from inside those calls can post a new check.
    checkPending_ = false;
    if (disposed_) {
        return;
    }
    if (mayPlay()) {
        coordinator().enqueue(*this);
    } else {
        coordinator().dequeue(*this);
    }
}

// Several requests before the event loop runs collapse into one check. The queued call is dropped
// if this object is destroyed first.
void InlineVideoState::checkLater() {
    if (checkPending_ || disposed_) {
        return;
    }
    checkPending_ = true;
    QMetaObject::invokeMethod(this, &InlineVideoState::check, Qt::QueuedConnection);
}

void InlineVideoState::startPlayback() {
    runDetached(start(++generation_));
}

// Raising the generation makes a fetch still under way give up when it resumes. The new check is
// queued, so the tile does not rejoin the queue from within the call that stops it.
void InlineVideoState::stopPlayback() {
    ++generation_;
    closePlayer();
    // Still on screen, it waits for its next turn.
    checkLater();
}

// After the co_await this object may be gone or may have moved on, so self and then the generation
// are tested before any member is touched. The generation is the value startPlayback had just set;
// any later start, stop or failure makes it differ.
QCoro::Task<void> InlineVideoState::start(int generation) {
    const std::optional<Event> shown = shownEvent();
    if (!shown) {
        coordinator().dequeue(*this);
        co_return;
    }
    const Event video = *shown;
    const QString key = playbackFileKey(video);
    // Another tile of the same video failed while this one waited for its turn.
    if (coordinator().isStopped(key)) {
        coordinator().markStopped(*this, key);
        co_return;
    }
    const QPointer<InlineVideoState> self(this);
    PlaybackFileStore *store = store_ ? store_ : &PlaybackFileStore::instance();
    std::shared_ptr<PlaybackFileHandle> handle;
    try {
        handle = co_await store->acquire(video);
    } catch (const std::exception &e) {
        // A start that was called off meanwhile has nothing to report.
        if (self && self->generation_ == generation) {
            Logger::instance().warning(
                QStringLiteral("Video could not be fetched to play in the chat"), e);
            self->coordinator().markStopped(*self, key);
        }
        co_return;
    }
    if (!self || self->generation_ != generation) {
        // Stopped while the file came: it goes with the handle.
        co_return;
    }
    // Asked a second time because another tile may have failed on the same file during the fetch.
    if (coordinator().isStopped(key)) {
        coordinator().markStopped(*this, key);
        co_return;
    }
    MediaPlayer *player = MediaPlayer::create();
    if (!player) {
        fail(QStringLiteral("No video player"));
        co_return;
    }
    player->setParent(this);
    // The coordinator counts the player as the chat's until the object is gone (its engine
    // then ends on a thread of its own).
    connect(player, &QObject::destroyed, player,
            [hold = coordinator().holdPlayer()]() mutable { hold.reset(); });
    // Set before the signals are connected and the file is opened. The handlers compare their own
    // player with this one and ignore signals from a player that was replaced or closed.
    player_ = player;
    handle_ = handle;
    connect(player, &MediaPlayer::opened, this, [this, player] {
        if (player_ != player) {
            return;
        }
        // The open limit has done its work. Position and duration are connected only from here on,
        // as the time getters give nothing before opened_ is set.
        openLimitTimer_.reset();
        player->setVolume(0);
        connect(player, &MediaPlayer::positionChanged, this, &InlineVideoState::timeChanged);
        connect(player, &MediaPlayer::durationChanged, this, &InlineVideoState::timeChanged);
        opened_ = true;
        emit stateChanged();
        emit timeChanged();
        player->play();
    });
    connect(player, &MediaPlayer::failed, this, [this, player](const QString &error) {
        if (player_ == player) {
            fail(error);
        }
    });
    // A muted video plays round and round while it is shown.
    connect(player, &MediaPlayer::completed, this, [this, player] {
        if (player_ == player) {
            player->seek(0);
            player->play();
        }
    });
    emit stateChanged();
    // Armed before open, so that an answer arriving during that call finds the timer in place and
    // can cancel it. It fails the tile only if the same player is still current and has not
    // opened.
    openLimitTimer_ = clock().callAfter(openLimit_, [self, player] {
        if (self && self->player_ == player && !self->opened_) {
            self->fail(QStringLiteral("Video did not open"));
        }
    });
    player->setVolume(0);
    player->open(handle->path());
}

void InlineVideoState::fail(const QString &message) {
    if (opened_) {
        Logger::instance().warning(QStringLiteral("Video stopped in the chat: ") + message);
    } else {
        Logger::instance().warning(QStringLiteral("Video could not be played in the chat"),
                                   message);
    }
    // The key is worked out before the player closes, and matches the one mayPlay asks about. The
    // event id stands in when the event can no longer be found.
    const std::optional<Event> shown = shownEvent();
    const QString key = shown ? playbackFileKey(*shown) : eventId_;
    // Also ends a start that is still waiting. closePlayer clears opened_, so the choice of log
    // message above has to come first.
    ++generation_;
    closePlayer();
    coordinator().markStopped(*this, key);
}

void InlineVideoState::closePlayer() {
    openLimitTimer_.reset();
    // Remembered before the fields are cleared, so closing a tile that had nothing open emits no
    // signals.
    const bool had = player_ || handle_ || opened_;
    if (MediaPlayer *player = player_.data()) {
        // Cleared and disconnected before pausing, so nothing the pause triggers reaches this
        // object. The player is a child of this object and may be deleted with it before the
        // queued call runs; the QPointer is then null and the delete does nothing.
        player_ = nullptr;
        disconnect(player, nullptr, this, nullptr);
        player->pause();
        // Shut down on the next turn of whichever event loop runs, outside the player's own
        // signals: unlike deleteLater it does not wait for the loop that ran when it closed to
        // return, and a viewer waits for it to be gone before it opens its own.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [closing = QPointer<MediaPlayer>(player)] { delete closing.data(); },
            Qt::QueuedConnection);
    }
    // The member is emptied before release, so a nested call to closePlayer cannot release the
    // same handle again.
    if (const std::shared_ptr<PlaybackFileHandle> handle = std::exchange(handle_, nullptr)) {
        handle->release();
    }
    opened_ = false;
    if (had && !disposed_) {
        emit stateChanged();
        emit timeChanged();
    }
}

// The sender's stated duration, used until the player knows its own. A missing, non-numeric, zero
// or negative value counts as unknown, and fractions are cut off: 1500.7 becomes 1500.
std::optional<qint64> InlineVideoState::infoDuration() const {
    const std::optional<Event> shown = shownEvent();
    if (!shown) {
        return std::nullopt;
    }
    const QJsonValue value =
        shown->content.value(QStringLiteral("info")).toObject().value(QStringLiteral("duration"));
    if (!value.isDouble() || value.toDouble() <= 0) {
        return std::nullopt;
    }
    return qint64(value.toDouble());
}

QString InlineVideoState::remainingText() const {
    if (!player_ || !opened_) {
        return {};
    }
    // The player's own duration takes precedence over the stated one. With a duration of 65000 and
    // a position of 5000, 60000 is formatted.
    const qint64 duration =
        player_->duration() > 0 ? player_->duration() : infoDuration().value_or(0);
    return formatMediaDuration(duration - player_->position());
}

// Relies on the player's duration alone, without the stated one, and stays 0 until it is known,
// which also avoids dividing by zero. Position 15000 of 60000 gives 0.25; a position past the end
// is held at 1.
double InlineVideoState::progress() const {
    if (!player_ || !opened_ || player_->duration() <= 0) {
        return 0;
    }
    return std::clamp(double(player_->position()) / double(player_->duration()), 0.0, 1.0);
}

} // namespace zv
