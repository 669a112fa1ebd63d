#include "media/mpv_video_preview.h"

#include "api/logger.h"
#include "media/image_computations.h"
#include "room/matrix_file.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <clocale>
#include <mpv/client.h>

namespace zv {

namespace {

// A video that gives no frame within this time is taken as one without a picture.
constexpr int previewTimeLimitMs = 15000;

struct MpvHandle {
    mpv_handle *handle = mpv_create();
    ~MpvHandle() {
        if (handle) {
            mpv_terminate_destroy(handle);
        }
    }
};

} // namespace

std::optional<VideoPreview> takeVideoPreview(const QString &path) {
    if (!QFile::exists(path)) {
        return std::nullopt;
    }
    QTemporaryDir frames;
    if (!frames.isValid()) {
        Logger::instance().warning(QStringLiteral("No folder for the video's first frame"));
        return std::nullopt;
    }
    MpvHandle mpv;
    if (!mpv.handle) {
        return std::nullopt;
    }
    const QByteArray outdir = QFile::encodeName(frames.path());
    // One decoded frame, written as a picture into the private folder, and nothing else.
    const std::pair<const char *, const char *> options[] = {
        {"config", "no"},
        {"terminal", "no"},
        {"idle", "no"},
        {"audio", "no"},
        {"ao", "null"},
        {"sub", "no"},
        {"hwdec", "no"},
        {"vo", "image"},
        {"vo-image-format", "png"},
        {"frames", "1"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"input-default-bindings", "no"},
        // A received file is only read: no playlists, references or network streams it
        // names are followed.
        {"access-references", "no"},
        {"load-unsafe-playlists", "no"},
        {"demuxer-lavf-o", "protocol_whitelist=[file]"},
    };
    for (const auto &[name, value] : options) {
        mpv_set_option_string(mpv.handle, name, value);
    }
    mpv_set_option_string(mpv.handle, "vo-image-outdir", outdir.constData());
    if (mpv_initialize(mpv.handle) < 0) {
        Logger::instance().warning(QStringLiteral("libmpv could not be initialised for a preview"));
        return std::nullopt;
    }
    // Observed rather than read once loaded: one frame is over so fast that the file may be
    // gone again by the time the loaded event is seen. On a busy machine even the change can
    // be missed, so the player also waits once the file is open, before decoding, until the
    // length has been read.
    mpv_observe_property(mpv.handle, 0, "duration", MPV_FORMAT_DOUBLE);
    mpv_hook_add(mpv.handle, 0, "on_preloaded", 0);
    const QByteArray file = QFile::encodeName(QDir::toNativeSeparators(path));
    const char *command[] = {"loadfile", file.constData(), nullptr};
    if (mpv_command(mpv.handle, command) < 0) {
        return std::nullopt;
    }
    std::optional<int> durationMs;
    bool ended = false;
    const QDeadlineTimer deadline(previewTimeLimitMs);
    while (!ended && !deadline.hasExpired()) {
        const mpv_event *event =
            mpv_wait_event(mpv.handle, double(deadline.remainingTime()) / 1000.0);
        switch (event->event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto *property = static_cast<const mpv_event_property *>(event->data);
            if (property->format == MPV_FORMAT_DOUBLE && property->data &&
                qstrcmp(property->name, "duration") == 0) {
                const double seconds = *static_cast<const double *>(property->data);
                if (seconds > 0) {
                    durationMs = int(seconds * 1000.0 + 0.5);
                }
            }
            break;
        }
        case MPV_EVENT_HOOK: {
            const auto *hook = static_cast<const mpv_event_hook *>(event->data);
            double seconds = 0;
            if (mpv_get_property(mpv.handle, "duration", MPV_FORMAT_DOUBLE, &seconds) >= 0 &&
                seconds > 0) {
                durationMs = int(seconds * 1000.0 + 0.5);
            }
            mpv_hook_continue(mpv.handle, hook->id);
            break;
        }
        case MPV_EVENT_END_FILE:
        case MPV_EVENT_SHUTDOWN:
            ended = true;
            break;
        default:
            break;
        }
    }
    const QStringList written =
        QDir(frames.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    if (written.isEmpty()) {
        return std::nullopt;
    }
    QImageReader reader(QDir(frames.path()).filePath(written.first()));
    QImage frame = reader.read();
    if (frame.isNull()) {
        return std::nullopt;
    }
    return VideoPreview{std::move(frame), durationMs};
}

QCoro::Task<std::optional<VideoPreview>> videoPreview(QString path) {
    // libmpv refuses to start under any numeric locale other than "C"; the process's locale
    // is set here, on the UI thread, never by the pool thread.
    std::setlocale(LC_NUMERIC, "C");
    auto take = [path] { return takeVideoPreview(path); };
    co_return co_await QtConcurrent::run(std::move(take));
}

QCoro::Task<std::optional<VideoPreview>> videoPreviewOfBytes(QByteArray bytes) {
    std::setlocale(LC_NUMERIC, "C");
    auto take = [bytes]() -> std::optional<VideoPreview> {
        QTemporaryDir dir;
        if (!dir.isValid()) {
            return std::nullopt;
        }
        const QString path = dir.filePath(QStringLiteral("video"));
        QFile copy(path);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size()) {
            return std::nullopt;
        }
        copy.close();
        return takeVideoPreview(path);
    };
    co_return co_await QtConcurrent::run(std::move(take));
}

std::optional<MatrixFile> videoThumbnailFile(const QImage &frame, int maxDimension) {
    if (frame.isNull()) {
        return std::nullopt;
    }
    QImage shown = frame;
    if (frame.width() > maxDimension || frame.height() > maxDimension) {
        shown =
            frame.scaled(maxDimension, maxDimension, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!shown.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 85)) {
        return std::nullopt;
    }
    MatrixFile file =
        MatrixFile::ofKind(MatrixFile::Kind::image, bytes, QStringLiteral("thumbnail.jpg"),
                           QStringLiteral("image/jpeg"));
    file.setDimensionsIfMissing(shown.width(), shown.height());
    if (const std::optional<ImageMetadata> metadata = calcImageMetadataInPlace(bytes)) {
        file.blurhash = metadata->blurhash;
    }
    return file;
}

} // namespace zv
