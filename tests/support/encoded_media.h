#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QString>

#include <clocale>
#include <mpv/client.h>

// Short media files written with libmpv's encoder, for the tests and the development server.
namespace zv::testing {

// Writes a short video of one colour (Matroska, FFV1) with libmpv's encoder; false when this
// libmpv cannot encode.
inline bool writeColourVideo(const QString &path, const char *colour, int width, int height,
                             double seconds = 1.0) {
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *mpv = mpv_create();
    if (!mpv) {
        return false;
    }
    const QByteArray out = QFile::encodeName(path);
    for (const auto &[name, value] :
         {std::pair{"config", "no"}, std::pair{"terminal", "no"}, std::pair{"idle", "no"},
          std::pair{"audio", "no"}, std::pair{"ovc", "ffv1"}}) {
        mpv_set_option_string(mpv, name, value);
    }
    mpv_set_option_string(mpv, "o", out.constData());
    if (mpv_initialize(mpv) < 0) {
        mpv_terminate_destroy(mpv);
        return false;
    }
    const QByteArray source = QStringLiteral("av://lavfi:color=c=%1:size=%2x%3:rate=10:duration=%4")
                                  .arg(QLatin1String(colour))
                                  .arg(width)
                                  .arg(height)
                                  .arg(seconds)
                                  .toUtf8();
    const char *command[] = {"loadfile", source.constData(), nullptr};
    bool ended = mpv_command(mpv, command) < 0;
    const QDeadlineTimer deadline(30000);
    while (!ended && !deadline.hasExpired()) {
        const mpv_event *event = mpv_wait_event(mpv, 1.0);
        ended = event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_SHUTDOWN;
    }
    mpv_terminate_destroy(mpv);
    return QFile(path).size() > 0;
}

// Writes a tone of the length (WAV, PCM) with libmpv's encoder; false when this libmpv cannot
// encode.
inline bool writeToneAudio(const QString &path, double seconds = 2.0) {
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *mpv = mpv_create();
    if (!mpv) {
        return false;
    }
    const QByteArray out = QFile::encodeName(path);
    for (const auto &[name, value] :
         {std::pair{"config", "no"}, std::pair{"terminal", "no"}, std::pair{"idle", "no"},
          std::pair{"video", "no"}, std::pair{"oac", "pcm_s16le"}, std::pair{"of", "wav"}}) {
        mpv_set_option_string(mpv, name, value);
    }
    mpv_set_option_string(mpv, "o", out.constData());
    if (mpv_initialize(mpv) < 0) {
        mpv_terminate_destroy(mpv);
        return false;
    }
    const QByteArray source =
        QStringLiteral("av://lavfi:sine=frequency=440:duration=%1").arg(seconds).toUtf8();
    const char *command[] = {"loadfile", source.constData(), nullptr};
    bool ended = mpv_command(mpv, command) < 0;
    const QDeadlineTimer deadline(30000);
    while (!ended && !deadline.hasExpired()) {
        const mpv_event *event = mpv_wait_event(mpv, 1.0);
        ended = event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_SHUTDOWN;
    }
    mpv_terminate_destroy(mpv);
    return QFile(path).size() > 0;
}

} // namespace zv::testing
