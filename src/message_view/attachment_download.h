#pragma once

#include "encryption/attachment_cipher.h"
#include "message_view/mxc_media.h"
#include "room/event.h"

#include <QString>
#include <qcorotask.h>

#include <optional>

namespace zv {

class Client;

// Where the file of a message lies and, for an encrypted room, its key.
struct MessageAttachment {
    MxcUri uri;
    std::optional<AttachmentKey> key;
    // "info"."size" when the sender gave it.
    std::optional<qint64> size;
};

// The file of an image, video, audio or file message or of a sticker: "file" when present
// (encrypted), else "url". None without one, or when either is damaged.
std::optional<MessageAttachment> messageAttachmentOf(const Event &event);

// A bare file name to offer in the save dialog: "filename", else the body, with folders and
// characters that no file name may hold taken out; "file" when nothing is left.
QString suggestedAttachmentName(const Event &event);

// Downloads the event's file from the client's homeserver, decrypts it when it is encrypted,
// and writes it to the path. Decryption and writing run on a pool thread; the file only
// appears once it is complete. Fails with an Exception and leaves the path untouched.
QCoro::Task<void> saveAttachment(Client *client, Event event, QString path);

} // namespace zv
