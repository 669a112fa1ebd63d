#include "message_view/media_player.h"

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

} // namespace

void MediaPlayer::setFactory(Factory made) {
    factory() = std::move(made);
}

MediaPlayer *MediaPlayer::create() {
    return factory() ? factory()() : nullptr;
}

void MediaPlayer::setVideoPlaybackAvailable(bool available) {
    videoAvailable() = available;
}

bool MediaPlayer::videoPlaybackAvailable() {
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
