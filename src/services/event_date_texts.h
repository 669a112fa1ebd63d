#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace zv {

// The locale of the app's current language, in which event times are written.
QLocale eventTextLocale();

// The time of day as "HH:mm".
QString formatEventTime(const QDateTime &time, const QLocale &locale = eventTextLocale());
// By age: the time of day for today, the abbreviated weekday within the last 7 days of this
// year, month and day within this year, else year, month and day. Empty for no time
// (invalid, or not after the epoch).
QString formatEventDate(const QDateTime &time, const QDateTime &now,
                        const QLocale &locale = eventTextLocale());
// When a message was sent, as its information page and the media viewer say it: the time of
// day for today (local time), else the date, ", " and the time.
QString messageInfoTime(const QDateTime &sent, const QDateTime &now);

} // namespace zv
