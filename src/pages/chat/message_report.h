#pragma once

#include <QString>
#include <qcorotask.h>

namespace zv {

class Client;
struct Event;
class Timeline;

// What the admins read: the reason, a blank line, then the message quoted line by line
// ("> "), cut to 500 user-perceived characters and "…". Either part may be missing.
QString reportReasonText(const QString &reason, const QString &messageText);

// The message as the report quotes it: its newest version, without the quoted reply, as plain
// text.
QString reportedMessageText(const Event &event, const Timeline *timeline);

// Reports the event to the homeserver's admins; fails with the server's error.
QCoro::Task<void> sendEventReport(Client &client, QString roomId, QString eventId, QString text);

} // namespace zv
