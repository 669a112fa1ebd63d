#include "media/playback_files.h"

#include "api/logger.h"
#include "api/on_thread_pool.h"
#include "media/attachment_download.h"
#include "room/event_texts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace zv {

namespace {

const QStringList &knownVideoExtensions() {
    static const QStringList list{
        QStringLiteral("mp4"),  QStringLiteral("m4v"), QStringLiteral("mov"),
        QStringLiteral("webm"), QStringLiteral("mkv"), QStringLiteral("3gp"),
        QStringLiteral("avi"),  QStringLiteral("mpg"), QStringLiteral("mpeg"),
        QStringLiteral("ogv"),  QStringLiteral("ts"),  QStringLiteral("wmv"),
        QStringLiteral("flv")};
    return list;
}

QString extensionOf(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

QString hashPrefix(const QString &key) {
    return QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

// Removes what an earlier run left in the folder, or makes the folder.
void prepareVideoPlaybackFolder(const QString &path) {
    QDir dir(path);
    if (!dir.exists()) {
        if (!QDir().mkpath(path)) {
            throw Exception(QStringLiteral("Unable to create the video playback folder"));
        }
        return;
    }
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.filePath()).removeRecursively();
        } else {
            QFile::remove(entry.filePath());
        }
    }
}

} // namespace

QString videoFileExtension(const QString &fileName, const QString &mimeType) {
    const QString own = extensionOf(fileName);
    if (knownVideoExtensions().contains(own)) {
        return own;
    }
    static const QHash<QString, QString> byMimeType{
        {QStringLiteral("video/mp4"), QStringLiteral("mp4")},
        {QStringLiteral("video/quicktime"), QStringLiteral("mov")},
        {QStringLiteral("video/webm"), QStringLiteral("webm")},
        {QStringLiteral("video/x-matroska"), QStringLiteral("mkv")},
        {QStringLiteral("video/3gpp"), QStringLiteral("3gp")},
        {QStringLiteral("video/x-msvideo"), QStringLiteral("avi")},
        {QStringLiteral("video/mpeg"), QStringLiteral("mpg")},
        {QStringLiteral("video/ogg"), QStringLiteral("ogv")},
        {QStringLiteral("video/mp2t"), QStringLiteral("ts")},
        {QStringLiteral("video/x-ms-wmv"), QStringLiteral("wmv")},
        {QStringLiteral("video/x-flv"), QStringLiteral("flv")},
    };
    return byMimeType.value(mimeType.toLower(), QStringLiteral("mp4"));
}

QString videoPlaybackFileName(const QString &key, int number, const QString &extension) {
    return hashPrefix(key) + QLatin1Char('-') + QString::number(number) + QLatin1Char('.') +
           extension;
}

QString voicePlaybackFileName(const QString &mediaId, const QString &fileName,
                              const QString &mimeType) {
    static const QStringList known{QStringLiteral("ogg"),  QStringLiteral("oga"),
                                   QStringLiteral("opus"), QStringLiteral("m4a"),
                                   QStringLiteral("aac"),  QStringLiteral("mp3"),
                                   QStringLiteral("wav"),  QStringLiteral("flac"),
                                   QStringLiteral("webm"), QStringLiteral("weba")};
    static const QHash<QString, QString> byMimeType{
        {QStringLiteral("audio/ogg"), QStringLiteral("ogg")},
        {QStringLiteral("audio/opus"), QStringLiteral("opus")},
        {QStringLiteral("audio/mp4"), QStringLiteral("m4a")},
        {QStringLiteral("audio/x-m4a"), QStringLiteral("m4a")},
        {QStringLiteral("audio/aac"), QStringLiteral("aac")},
        {QStringLiteral("audio/mpeg"), QStringLiteral("mp3")},
        {QStringLiteral("audio/wav"), QStringLiteral("wav")},
        {QStringLiteral("audio/x-wav"), QStringLiteral("wav")},
        {QStringLiteral("audio/flac"), QStringLiteral("flac")},
        {QStringLiteral("audio/webm"), QStringLiteral("webm")},
    };
    QString extension = extensionOf(fileName);
    if (!known.contains(extension)) {
        // mpv finds the format from the contents; the extension only has to be harmless.
        extension = byMimeType.value(mimeType.toLower(), QStringLiteral("audio"));
    }
    return QStringLiteral("voice_message_") + hashPrefix(mediaId) + QLatin1Char('.') + extension;
}

QString videoPlaybackFolder(const QString &temporaryFolder) {
    return QDir(temporaryFolder).filePath(QStringLiteral("video_playback"));
}

QString playbackFileKey(const Event &event) {
    if (const std::optional<MessageAttachment> attachment = messageAttachmentOf(event)) {
        return attachment->uri.toString();
    }
    return event.eventId;
}

void PlaybackFileHandle::release() {
    if (released_) {
        return;
    }
    released_ = true;
    if (release_) {
        std::exchange(release_, nullptr)();
    }
}

struct PlaybackFileStore::Entry {
    int uses = 0;
    std::shared_ptr<SharedOperation> file;
    QString path;
    std::optional<qint64> size;
    QList<std::shared_ptr<std::function<void(double)>>> listeners;
};

struct PlaybackFileStore::State {
    QString temporaryFolder;
    Downloader downloader;
    QHash<QString, std::shared_ptr<Entry>> entries;
    // Clearing out an earlier run's files: once, before the first file is written.
    std::shared_ptr<SharedOperation> folderPrepared;
    int counter = 0;
};

PlaybackFileStore::PlaybackFileStore(QString temporaryFolder, Downloader downloader)
    : state_(std::make_shared<State>()) {
    state_->temporaryFolder = std::move(temporaryFolder);
    state_->downloader = std::move(downloader);
}

PlaybackFileStore::~PlaybackFileStore() = default;

PlaybackFileStore &PlaybackFileStore::instance() {
    static PlaybackFileStore store(
        QStandardPaths::writableLocation(QStandardPaths::TempLocation),
        [](Event event, std::function<void(qint64)> onProgress) -> QCoro::Task<QByteArray> {
            const MatrixFile file =
                co_await getAttachment(std::move(event), false, std::move(onProgress));
            co_return file.bytes;
        });
    return store;
}

int PlaybackFileStore::entryCount() const {
    return int(state_->entries.size());
}

QString PlaybackFileStore::folder() const {
    return videoPlaybackFolder(state_->temporaryFolder);
}

QCoro::Task<std::shared_ptr<PlaybackFileHandle>>
PlaybackFileStore::acquire(Event event, std::function<void(double)> onProgress) {
    const std::shared_ptr<State> state = state_;
    const QString key = playbackFileKey(event);
    std::shared_ptr<Entry> entry = state->entries.value(key);
    if (!entry) {
        entry = std::make_shared<Entry>();
        if (const std::optional<MessageAttachment> attachment = messageAttachmentOf(event)) {
            entry->size = attachment->size;
        }
        state->entries.insert(key, entry);
    }
    ++entry->uses;
    std::shared_ptr<std::function<void(double)>> listener;
    if (onProgress) {
        listener = std::make_shared<std::function<void(double)>>(std::move(onProgress));
        entry->listeners.append(listener);
    }
    if (!entry->file) {
        entry->file = SharedOperation::start(createFile(state, entry, std::move(event)));
    }
    const std::weak_ptr<State> weak = state;
    const std::shared_ptr<SharedOperation> file = entry->file;
    std::exception_ptr failure;
    try {
        co_await file->wait();
    } catch (...) {
        failure = std::current_exception();
    }
    entry->listeners.removeOne(listener);
    if (failure) {
        release(weak, key, entry);
        std::rethrow_exception(failure);
    }
    co_return std::make_shared<PlaybackFileHandle>(
        entry->path, [weak, key, entry] { release(weak, key, entry); });
}

QCoro::Task<void> PlaybackFileStore::createFile(std::shared_ptr<State> state,
                                                std::shared_ptr<Entry> entry, Event event) {
    const std::optional<qint64> size = entry->size;
    std::weak_ptr<Entry> weakEntry = entry;
    auto progress = [weakEntry, size](qint64 received) {
        const std::shared_ptr<Entry> current = weakEntry.lock();
        if (!current || !size || *size < 1) {
            return;
        }
        const double share = std::clamp(double(received) / double(*size), 0.0, 1.0);
        for (const auto &listener : current->listeners) {
            (*listener)(share);
        }
    };
    const QString fileName = event.content.value(QStringLiteral("filename")).toString();
    const QString mimeType = event.content.value(QStringLiteral("info"))
                                 .toObject()
                                 .value(QStringLiteral("mimetype"))
                                 .toString();
    const QString name = videoPlaybackFileName(
        playbackFileKey(event), ++state->counter,
        videoFileExtension(fileName.isEmpty() ? body(event) : fileName, mimeType));
    QByteArray bytes = co_await state->downloader(std::move(event), progress);
    const QString folder = videoPlaybackFolder(state->temporaryFolder);
    if (!state->folderPrepared) {
        auto prepare = [folder] { prepareVideoPlaybackFolder(folder); };
        state->folderPrepared = SharedOperation::start(onThreadPool(std::move(prepare)));
    }
    const std::shared_ptr<SharedOperation> prepared = state->folderPrepared;
    try {
        co_await prepared->wait();
    } catch (...) {
        // The next file tries again.
        if (state->folderPrepared == prepared) {
            state->folderPrepared.reset();
        }
        throw;
    }
    const QString path = QDir(folder).filePath(name);
    auto write = [folder, path, bytes = std::move(bytes)] {
        // Made again when something took it away since this run cleared it.
        QDir().mkpath(folder);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.commit()) {
            throw Exception(QStringLiteral("Unable to write the video playback file"));
        }
    };
    co_await onThreadPool(std::move(write));
    entry->path = path;
}

void PlaybackFileStore::release(const std::weak_ptr<State> &weak, const QString &key,
                                const std::shared_ptr<Entry> &entry) {
    if (--entry->uses > 0) {
        return;
    }
    if (const std::shared_ptr<State> state = weak.lock();
        state && state->entries.value(key) == entry) {
        state->entries.remove(key);
    }
    deleteFile(entry);
}

void PlaybackFileStore::deleteFile(std::shared_ptr<Entry> entry) {
    auto remove = [entry] {
        if (entry->path.isEmpty() || !QFile::exists(entry->path) || QFile::remove(entry->path)) {
            return;
        }
        // A player may still hold the file open for a moment.
        QTimer::singleShot(2000, [path = entry->path] { QFile::remove(path); });
    };
    if (entry->file && !entry->file->done()) {
        // The file is still being written: remove it once it is there.
        auto later = [](std::shared_ptr<Entry> held, auto remove) -> QCoro::Task<void> {
            try {
                co_await held->file->wait();
            } catch (...) {
                co_return;
            }
            remove();
        };
        const std::shared_ptr<SharedOperation> written =
            SharedOperation::start(later(entry, remove));
        Q_UNUSED(written);
        return;
    }
    remove();
}

} // namespace zv
