#pragma once

#include "api/matrix_names.h"
#include "room/event.h"
#include "room/matrix_file.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace zv {

// How Room::sendEvent shapes and labels one outgoing event.
struct SendEventOptions {
    QString type = eventType::roomMessage;
    // A resend passes the failed event's transaction id; none takes a new one.
    std::optional<QString> txid;
    std::optional<Event> inReplyTo;
    std::optional<QString> editEventId;
    std::optional<QString> threadRootEventId;
    // Kept in the local echo's unsigned data beside its status: what a file send needs to be
    // sent again from the file cache ("in_reply_to", "extra_content", ...).
    QJsonObject echoUnsigned;
};

struct SendTextMessageOptions {
    // Runs the text through the account's slash commands instead of sending it as it is.
    bool parseCommands = false;
    std::optional<Event> inReplyTo;
    std::optional<QString> editEventId;
    QString msgtype = msgType::text;
    bool parseMarkdown = true;
};

// How Room::sendFileEvent sends one file.
struct SendFileOptions {
    // A resend passes the failed event's transaction id; none takes a new one.
    std::optional<QString> txid;
    // A thumbnail the caller made (a video's first frame); an image gets one made.
    std::optional<MatrixFile> thumbnail;
    std::optional<Event> inReplyTo;
    std::optional<QString> editEventId;
    std::optional<QString> threadRootEventId;
    // An image is brought down to this longer side before it is sent.
    std::optional<int> shrinkImageMaxDimension;
    // Merged over the message content (a caption as "body", the album marker).
    QJsonObject extraContent;
    // The caller showed the echo with Room::showFileEcho (with this txid) before: the file
    // already waits in the cache.
    bool echoShown = false;
};

// Where a file being sent, and its thumbnail, wait in the file cache until the server has
// the event: "cache://<txid>/file" and "cache://<txid>/thumbnail".
QString pendingFileCacheUri(const QString &txid, bool thumbnail = false);
// The unsigned keys of a file's local echo that hold what sending it again needs:
// "in_reply_to", "edit_event_id", "shrink_image_max_dimension" and "extra_content".
const QStringList &resendParameterKeys();

struct RedactEventOptions {
    std::optional<QString> reason;
    // None takes a new one.
    std::optional<QString> txid;
    // Also redacts the event's edits.
    bool withRelations = false;
};

} // namespace zv
