#pragma once

#include "api/async.h"
#include "room/event.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

// The extension a video's playback file gets: the file name's own when it is a known video
// extension, else the one of its MIME type, else "mp4".
QString videoFileExtension(const QString &fileName, const QString &mimeType);

// "<first 24 hex digits of SHA-256(key)>-<number>.<extension>".
QString videoPlaybackFileName(const QString &key, int number, const QString &extension);

// The temporary file a voice or audio message plays from. Only a hash of the media id and a
// known audio extension go into it: the sender's file name never reaches the path.
QString voicePlaybackFileName(const QString &mediaId, const QString &fileName,
                              const QString &mimeType);

// The playback folder inside the temporary folder.
QString videoPlaybackFolder(const QString &temporaryFolder);

// What a playback file of an event is kept under: its attachment's mxc URI, else its id.
QString playbackFileKey(const Event &event);

// One holder's share of a playback file. The last release deletes the file.
class PlaybackFileHandle {
public:
    PlaybackFileHandle(QString path, std::function<void()> release)
        : path_(std::move(path))
        , release_(std::move(release)) {}
    ~PlaybackFileHandle() { release(); }
    PlaybackFileHandle(const PlaybackFileHandle &) = delete;
    PlaybackFileHandle &operator=(const PlaybackFileHandle &) = delete;

    const QString &path() const { return path_; }
    bool released() const { return released_; }
    // Acts once.
    void release();

private:
    QString path_;
    std::function<void()> release_;
    bool released_ = false;
};

// The process's temporary files that videos play from: one download and one file per
// attachment however many players hold it.
class PlaybackFileStore {
public:
    // The attachment's bytes; the callback gets the bytes received so far.
    using Downloader =
        std::function<QCoro::Task<QByteArray>(Event, std::function<void(qint64)> onProgress)>;

    PlaybackFileStore(QString temporaryFolder, Downloader downloader);
    ~PlaybackFileStore();
    PlaybackFileStore(const PlaybackFileStore &) = delete;
    PlaybackFileStore &operator=(const PlaybackFileStore &) = delete;

    // The app's store: the system's temporary folder, downloads through getAttachment.
    static PlaybackFileStore &instance();

    // Shares the file of the event's attachment, downloading and writing it on first use.
    // `onProgress` gets the share received (0 ... 1) while this call waits, when the message
    // gives the file's size. Fails as the download or the write did.
    QCoro::Task<std::shared_ptr<PlaybackFileHandle>>
    acquire(Event event, std::function<void(double)> onProgress = {});

    QString folder() const;
    int entryCount() const;

private:
    struct Entry;
    struct State;

    static QCoro::Task<void> createFile(std::shared_ptr<State> state, std::shared_ptr<Entry> entry,
                                        Event event);
    static void release(const std::weak_ptr<State> &weak, const QString &key,
                        const std::shared_ptr<Entry> &entry);
    static void deleteFile(std::shared_ptr<Entry> entry);

    std::shared_ptr<State> state_;
};

} // namespace zv
