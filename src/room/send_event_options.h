#pragma once

#include "api/matrix_names.h"
#include "room/event.h"

#include <QString>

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
};

struct SendTextMessageOptions {
    // Runs the text through the account's slash commands instead of sending it as it is.
    bool parseCommands = false;
    std::optional<Event> inReplyTo;
    std::optional<QString> editEventId;
    QString msgtype = msgType::text;
    bool parseMarkdown = true;
};

struct RedactEventOptions {
    std::optional<QString> reason;
    // None takes a new one.
    std::optional<QString> txid;
    // Also redacts the event's edits.
    bool withRelations = false;
};

} // namespace zv
