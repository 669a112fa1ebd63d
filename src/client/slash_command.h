#pragma once

#include "api/exception.h"
#include "room/event.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class Room;

// The arguments of one run of a slash command.
struct CommandArgs {
    // The text after the command word, exactly as typed; empty when there is none.
    QString msg;
    std::optional<QString> editEventId;
    std::optional<Event> inReplyTo;
    Client *client = nullptr;
    std::shared_ptr<Room> room;
};

// A bad argument of a slash command, raised before anything is sent.
class CommandException : public Exception {
public:
    using Exception::Exception;
};

// What a command reports to a caller that gave it an output buffer.
struct DefaultCommandOutput {
    std::optional<QStringList> rooms;
    std::optional<QStringList> users;

    QJsonObject toJson() const;
    // The JSON text, written into the buffer when there is one.
    void writeTo(QString *output) const;
};

// Gives the id of the event it sent, or none.
using CommandHandler =
    std::function<QCoro::Task<std::optional<QString>>(CommandArgs args, QString *output)>;

} // namespace zv
