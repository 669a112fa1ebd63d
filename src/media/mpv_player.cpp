#include "media/mpv_player.h"

#include "media/mpv_shutdown.h"

#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <mpv/client.h>
#include <mpv/render.h>

namespace zv {

namespace {

enum Observed : uint64_t {
    observedTimePos = 1,
    observedDuration,
    observedPaused,
    observedSpeed,
    observedEof,
    observedWidth,
    observedHeight,
    observedBuffering
};

} // namespace

MpvPlayer::MpvPlayer(const MpvPlayerOutputs &outputs, QObject *parent)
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
    if (!outputs.audioDevice.isEmpty()) {
        mpv_set_option_string(handle_, "audio-device", outputs.audioDevice.toUtf8().constData());
    }
    if (!video.isEmpty()) {
        mpv_set_option_string(handle_, "vo", video.constData());
    }
    if (mpv_initialize(handle_) < 0) {
        MpvShutdown::terminateLater(handle_);
        handle_ = nullptr;
        return;
    }
    mpv_observe_property(handle_, observedTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle_, observedDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle_, observedPaused, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(handle_, observedSpeed, "speed", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle_, observedEof, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(handle_, observedWidth, "dwidth", MPV_FORMAT_INT64);
    mpv_observe_property(handle_, observedHeight, "dheight", MPV_FORMAT_INT64);
    mpv_observe_property(handle_, observedBuffering, "paused-for-cache", MPV_FORMAT_FLAG);
    if (outputs.video == QLatin1String("libmpv")) {
        // Drawn on the processor into the frames the video surface asks for: it works with
        // every scene graph backend.
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&render_, handle_, params) >= 0) {
            mpv_render_context_set_update_callback(
                render_,
                [](void *self) {
                    QMetaObject::invokeMethod(static_cast<MpvPlayer *>(self),
                                              &MpvPlayer::renderUpdate, Qt::QueuedConnection);
                },
                this);
        } else {
            render_ = nullptr;
        }
    }
    // Called on libmpv's threads; queued calls to a deleted player are dropped by Qt, and no
    // call comes once the callback is taken away in the destructor.
    mpv_set_wakeup_callback(
        handle_,
        [](void *self) {
            QMetaObject::invokeMethod(static_cast<MpvPlayer *>(self), &MpvPlayer::drainEvents,
                                      Qt::QueuedConnection);
        },
        this);
}

MpvPlayer::~MpvPlayer() {
    // Both callbacks are taken away under libmpv's locks, so none runs once these return. The
    // render context goes first, here on the player's thread (frames are drawn only while it
    // waits), as libmpv wants it gone before its instance; the instance's end waits for
    // libmpv's threads and runs elsewhere.
    if (render_) {
        mpv_render_context_set_update_callback(render_, nullptr, nullptr);
        mpv_render_context_free(render_);
    }
    if (handle_) {
        mpv_set_wakeup_callback(handle_, nullptr, nullptr);
        MpvShutdown::terminateLater(handle_);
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
    failedFile_ = false;
    const QByteArray file = QFile::encodeName(path);
    const char *command[] = {"loadfile", file.constData(), nullptr};
    mpv_command_async(handle_, 0, command);
}

void MpvPlayer::play() {
    if (failedFile_) {
        return;
    }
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

void MpvPlayer::renderUpdate() {
    if (render_ && (mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME)) {
        emit frameReady();
    }
}

QImage MpvPlayer::frame(const QSize &size) {
    if (!render_ || size.isEmpty()) {
        return {};
    }
    QImage image(size, QImage::Format_RGBX8888);
    int dimensions[2] = {size.width(), size.height()};
    size_t stride = size_t(image.bytesPerLine());
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, dimensions},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>("rgb0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_render(render_, params) < 0) {
        return {};
    }
    // libmpv leaves the fourth byte of each pixel undefined (0 here), where a QImage without
    // alpha must hold 255: painted as it came, the frame is see-through and Qt's blending
    // leaves the window's black where the picture should be.
    for (int y = 0; y < image.height(); ++y) {
        uchar *padding = image.scanLine(y) + 3;
        for (int x = 0; x < image.width(); ++x, padding += 4) {
            *padding = 0xff;
        }
    }
    return image;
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
                if (event->reply_userdata == observedTimePos) {
                    setPosition(qint64(std::llround(value * 1000)));
                } else if (event->reply_userdata == observedDuration) {
                    setDuration(qint64(std::llround(value * 1000)));
                    if (loading_ && !announced_ && value > 0) {
                        announced_ = true;
                        loading_ = false;
                        emit opened();
                    }
                } else if (event->reply_userdata == observedSpeed) {
                    setSpeedValue(value);
                }
            } else if (property->format == MPV_FORMAT_INT64) {
                const qint64 value = *static_cast<const int64_t *>(property->data);
                QSize size = videoSize();
                if (event->reply_userdata == observedWidth) {
                    size.setWidth(int(value));
                } else if (event->reply_userdata == observedHeight) {
                    size.setHeight(int(value));
                }
                setVideoSize(size);
            } else if (property->format == MPV_FORMAT_FLAG) {
                const bool value = *static_cast<const int *>(property->data) != 0;
                if (event->reply_userdata == observedPaused) {
                    setPlaying(!value && !failedFile_);
                } else if (event->reply_userdata == observedBuffering) {
                    setBuffering(value);
                } else if (event->reply_userdata == observedEof && value && !loading_) {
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
                // A file that did not load, or whose sound has nowhere to go (no audio device:
                // libmpv reports that only here, after the file opened), cannot be played on
                // this computer.
                const bool unplayable = loading_ || end->error == MPV_ERROR_AO_INIT_FAILED;
                loading_ = false;
                failedFile_ = true;
                setFlag("pause", true);
                setPlaying(false);
                emit failed(QString::fromUtf8(mpv_error_string(end->error)), unplayable);
            }
            break;
        }
        default:
            break;
        }
    }
}

} // namespace zv
