#include "media/mpv_player.h"

#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <mpv/client.h>

namespace zv {

namespace {

enum Observed : uint64_t { timePos = 1, duration, paused, speed, eofReached };

} // namespace

MpvPlayer::MpvPlayer(Outputs outputs, QObject *parent)
    : MediaPlayer(parent) {
    // libmpv parses numbers with the C library's locale.
    std::setlocale(LC_NUMERIC, "C");
    handle_ = mpv_create();
    if (!handle_) {
        return;
    }
    const QByteArray audio = outputs.audio.toUtf8();
    const QByteArray video = outputs.video.toUtf8();
    for (const auto &[name, value] :
         {std::pair{"config", "no"}, std::pair{"terminal", "no"}, std::pair{"idle", "yes"},
          std::pair{"keep-open", "yes"}, std::pair{"pause", "yes"}, std::pair{"osc", "no"},
          std::pair{"input-default-bindings", "no"}, std::pair{"ytdl", "no"}}) {
        mpv_set_option_string(handle_, name, value);
    }
    if (!audio.isEmpty()) {
        mpv_set_option_string(handle_, "ao", audio.constData());
    }
    if (!video.isEmpty()) {
        mpv_set_option_string(handle_, "vo", video.constData());
    }
    if (mpv_initialize(handle_) < 0) {
        mpv_terminate_destroy(handle_);
        handle_ = nullptr;
        return;
    }
    mpv_observe_property(handle_, timePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle_, duration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle_, paused, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(handle_, speed, "speed", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle_, eofReached, "eof-reached", MPV_FORMAT_FLAG);
    // Called on libmpv's threads; queued calls to a deleted player are dropped by Qt, and no
    // call comes once the callback is taken away in the destructor.
    mpv_set_wakeup_callback(
        handle_,
        [](void *self) {
            QMetaObject::invokeMethod(static_cast<MpvPlayer *>(self),
                                      &MpvPlayer::drainEvents, Qt::QueuedConnection);
        },
        this);
}

MpvPlayer::~MpvPlayer() {
    if (handle_) {
        mpv_set_wakeup_callback(handle_, nullptr, nullptr);
        mpv_terminate_destroy(handle_);
    }
}

void MpvPlayer::open(const QString &path) {
    if (!handle_) {
        QMetaObject::invokeMethod(
            this, [this] { emit failed(QStringLiteral("Playback is not available"), true); },
            Qt::QueuedConnection);
        return;
    }
    loading_ = true;
    announced_ = false;
    const QByteArray file = QFile::encodeName(path);
    const char *command[] = {"loadfile", file.constData(), nullptr};
    mpv_command_async(handle_, 0, command);
}

void MpvPlayer::play() {
    if (atEnd() && duration() > 0) {
        seek(0);
    }
    setFlag("pause", false);
}

void MpvPlayer::pause() {
    setFlag("pause", true);
}

void MpvPlayer::seek(qint64 milliseconds) {
    if (!handle_) {
        return;
    }
    const QByteArray seconds = QByteArray::number(double(milliseconds) / 1000, 'f', 3);
    const char *command[] = {"seek", seconds.constData(), "absolute+exact", nullptr};
    mpv_command_async(handle_, 0, command);
    setPosition(milliseconds);
}

void MpvPlayer::setSpeed(double value) {
    if (handle_) {
        mpv_set_property_async(handle_, 0, "speed", MPV_FORMAT_DOUBLE, &value);
    }
    setSpeedValue(value);
}

void MpvPlayer::setVolume(double value) {
    double percent = std::clamp(value, 0.0, 1.0) * 100;
    if (handle_) {
        mpv_set_property_async(handle_, 0, "volume", MPV_FORMAT_DOUBLE, &percent);
    }
    setVolumeValue(std::clamp(value, 0.0, 1.0));
}

void MpvPlayer::setFlag(const char *name, bool value) {
    if (handle_) {
        int flag = value ? 1 : 0;
        mpv_set_property_async(handle_, 0, name, MPV_FORMAT_FLAG, &flag);
    }
}

void MpvPlayer::drainEvents() {
    while (handle_) {
        const mpv_event *event = mpv_wait_event(handle_, 0);
        if (event->event_id == MPV_EVENT_NONE) {
            return;
        }
        switch (event->event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto *property = static_cast<const mpv_event_property *>(event->data);
            if (property->format == MPV_FORMAT_DOUBLE) {
                const double value = *static_cast<const double *>(property->data);
                if (event->reply_userdata == timePos) {
                    setPosition(qint64(std::llround(value * 1000)));
                } else if (event->reply_userdata == duration) {
                    setDuration(qint64(std::llround(value * 1000)));
                    if (loading_ && !announced_ && value > 0) {
                        announced_ = true;
                        loading_ = false;
                        emit opened();
                    }
                } else if (event->reply_userdata == speed) {
                    setSpeedValue(value);
                }
            } else if (property->format == MPV_FORMAT_FLAG) {
                const bool value = *static_cast<const int *>(property->data) != 0;
                if (event->reply_userdata == paused) {
                    setPlaying(!value);
                } else if (event->reply_userdata == eofReached && value && !loading_) {
                    if (duration() > 0) {
                        setPosition(duration());
                    }
                    setPlaying(false);
                    emit completed();
                }
            }
            break;
        }
        case MPV_EVENT_END_FILE: {
            const auto *end = static_cast<const mpv_event_end_file *>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                const bool wasLoading = loading_;
                loading_ = false;
                setPlaying(false);
                emit failed(QString::fromUtf8(mpv_error_string(end->error)),
                            wasLoading);
            }
            break;
        }
        default:
            break;
        }
    }
}

} // namespace zv
