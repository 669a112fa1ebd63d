#pragma once

#include "encryption/attachment_cipher.h"
#include "media/mxc_uri.h"
#include "room/event.h"
#include "room/matrix_file.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace zv {

class Client;

// Where the file of a message (or its thumbnail) lies and, for an encrypted room, its key.
struct MessageAttachment {
    MxcUri uri;
    std::optional<AttachmentKey> key;
    // "size" of "info" (of "info"."thumbnail_info" for a thumbnail) when the sender gave it.
    std::optional<qint64> size;
};

// The file of an image, video, audio or file message or of a sticker: "file" when present
// (encrypted), else "url". None without one, or when either is damaged.
std::optional<MessageAttachment> messageAttachmentOf(const Event &event);

// The thumbnail the sender made for it: "info"."thumbnail_file" (encrypted), else
// "info"."thumbnail_url". None without one, or when it is damaged.
std::optional<MessageAttachment> messageThumbnailOf(const Event &event);

// A bare file name to offer in the save dialog: "filename", else the body, with folders and
// characters that no file name may hold taken out; "file" when nothing is left.
QString suggestedAttachmentName(const Event &event);

struct AttachmentDownloadOptions {
    // Gives the bytes at the download address instead of the client's homeserver.
    std::function<QCoro::Task<QByteArray>(MxcUri)> downloadCallback;
    // Fails unless the download cache holds the file.
    bool fromLocalStoreOnly = false;
    // The bytes received so far, while the file comes from the server.
    std::function<void(qint64)> onDownloadProgress;
};

// The event's file, or its thumbnail when asked for and it has one, as the one file object
// with the event's name and MIME type. A send still on its way or failed gives the file
// kept for it. Else from the file cache (where the sender's own uploads lie too) when its
// size is known and within the cache's limit, else downloaded (and kept then), and decrypted when
// it is encrypted. An encrypted file whose hash does not match is never kept: a damaged cache file
// is dropped and downloaded once more. Fails with an Exception naming the reason ("Unable to
// decrypt file", "Missing 'decrypt' in 'key_ops'.", ...).
QCoro::Task<MatrixFile> downloadAndDecryptAttachment(Event event, bool getThumbnail,
                                                     AttachmentDownloadOptions options = {});

// The same, but in a chat bridged to Telegram through the client's MediaDownloadCoordinator:
// tiles asking at once share one download, a file the bridge no longer has fails at once with
// MediaNotFound, and a missing thumbnail falls back to the file itself. onDownloadProgress gets
// the bytes received so far of a download this call starts.
QCoro::Task<MatrixFile> getAttachment(Event event, bool getThumbnail = false,
                                      std::function<void(qint64)> onDownloadProgress = {});

// The event is in a chat bridged to Telegram and its file (the encrypted file's address, else
// the content's) is one the bridge no longer keeps: a download of it found nothing.
bool isTelegramFileGone(const Event &event);

// GET of the file on the client's homeserver; 404 fails with MediaNotFound.
QCoro::Task<QByteArray> downloadBridgedMedia(Client *client, MxcUri uri,
                                             std::function<void(qint64)> onProgress = {});

// Downloads the event's file with the account of its room (getAttachment), and writes it to
// the path on a pool thread; the file only appears once it is complete. Fails with an
// Exception and leaves the path untouched. When the message gives the file's size, onProgress
// gets the share received so far, from 0 to 1.
QCoro::Task<void> saveAttachment(Event event, QString path,
                                 std::function<void(std::optional<double>)> onProgress = {});

} // namespace zv
