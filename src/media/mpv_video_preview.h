#pragma once

#include "room/matrix_file.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <qcorotask.h>

#include <optional>

namespace zv {

// The still of a video: its first frame, as large as the video, and its length when the
// container tells it.
struct VideoPreview {
    QImage frame;
    std::optional<int> durationMs;
};

// Takes the first frame of the video file with libmpv, without sound, a window or the user's
// configuration. None when the file has no picture libmpv can decode or takes longer than
// the time allowed. Blocks: runs on a pool thread, with the numeric locale already "C".
std::optional<VideoPreview> takeVideoPreview(const QString &path);

// takeVideoPreview on the thread pool; called on the UI thread.
QCoro::Task<std::optional<VideoPreview>> videoPreview(QString path);

// The preview of a video held in memory (a pasted one), taken from a private temporary copy.
QCoro::Task<std::optional<VideoPreview>> videoPreviewOfBytes(QByteArray bytes);

// The frame as the thumbnail a video is sent with: a JPEG image file, the longer side at
// most maxDimension, with its size and blurhash. None for an empty frame. Runs on a pool
// thread.
std::optional<MatrixFile> videoThumbnailFile(const QImage &frame, int maxDimension = 800);

} // namespace zv
