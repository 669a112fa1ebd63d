#pragma once

#include <QDateTime>
#include <QString>

namespace zv {

// How long ago the instant was at `now`: whole days, else whole hours, else whole minutes
// (0 to 59, a moment in the future counting as 0), in the app's language.
QString formatTimeAgo(const QDateTime &at, const QDateTime &now);

// Seconds as minutes, ":" and two-digit seconds; the minutes with two digits when asked
// ("04:59"), else without a leading zero ("4:59").
QString formatCountdown(int seconds, bool twoDigitMinutes);

} // namespace zv
