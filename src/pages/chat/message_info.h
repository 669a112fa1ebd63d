#pragma once

#include "room/event.h"

#include <QDateTime>
#include <QString>

namespace zv {

// When a message was sent, as its information page says it: the time of day for today
// (local time), else the date, ", " and the time.
QString messageInfoTime(const QDateTime &sent, const QDateTime &now);
// "Could not be sent", "Sending" or "Sent".
QString sendStatusLabel(EventStatus status);

} // namespace zv
