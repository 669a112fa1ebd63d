#include "message_view/media_player.h"

#include <utility>

namespace zv {

namespace {

MediaPlayer::Factory &factory() {
    static MediaPlayer::Factory made;
    return made;
}

bool &videoAvailable() {
    static bool available = false;
    return available;
}

std::function<bool()> &videoCheck() {
    static std::function<bool()> check;
    return check;
}

} // namespace

void MediaPlayer::setFactory(Factory made) {
    factory() = std::move(made);
}

MediaPlayer *MediaPlayer::create() {
    return factory() ? factory()() : nullptr;
}

void MediaPlayer::setVideoPlaybackAvailable(bool available) {
    videoCheck() = nullptr;
    videoAvailable() = available;
}

void MediaPlayer::setVideoPlaybackCheck(std::function<bool()> check) {
    if (check) {
        videoAvailable() = false;
    }
    videoCheck() = std::move(check);
}

bool MediaPlayer::videoPlaybackAvailable() {
    if (videoCheck()) {
        const std::function<bool()> check = std::exchange(videoCheck(), nullptr);
        videoAvailable() = check();
    }
    return videoAvailable();
}

void MediaPlayer::setVideoSize(const QSize &size) {
    if (videoSize_ != size) {
        videoSize_ = size;
        emit videoSizeChanged();
    }
}

void MediaPlayer::setPosition(qint64 value) {
    if (position_ != value) {
        position_ = value;
        emit positionChanged();
    }
}

void MediaPlayer::setDuration(qint64 value) {
    if (duration_ != value) {
        duration_ = value;
        emit durationChanged();
        emit positionChanged();
    }
}

void MediaPlayer::setPlaying(bool value) {
    if (playing_ != value) {
        playing_ = value;
        emit playingChanged();
    }
}

void MediaPlayer::setBuffering(bool value) {
    if (buffering_ != value) {
        buffering_ = value;
        emit bufferingChanged();
    }
}

void MediaPlayer::setSpeedValue(double value) {
    if (speed_ != value) {
        speed_ = value;
        emit speedChanged();
    }
}

void MediaPlayer::setVolumeValue(double value) {
    if (volume_ != value) {
        volume_ = value;
        emit volumeChanged();
    }
}

} // namespace zv
