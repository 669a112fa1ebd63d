#include "services/format_time_ago.h"

#include <algorithm>

namespace zv {

QString formatTimeAgo(const QDateTime &at, const QDateTime &now) {
    const qint64 ageMs = at.msecsTo(now);
    constexpr qint64 minuteMs = 60'000;
    constexpr qint64 hourMs = 60 * minuteMs;
    constexpr qint64 dayMs = 24 * hourMs;
    if (ageMs >= dayMs) {
        return qtTrId("timeAgoDays").arg(QString::number(ageMs / dayMs));
    }
    if (ageMs >= hourMs) {
        return qtTrId("timeAgoHours").arg(QString::number(ageMs / hourMs));
    }
    const qint64 minutes = std::clamp<qint64>(ageMs / minuteMs, 0, 59);
    return qtTrId("timeAgoMinutes").arg(QString::number(ageMs < 0 ? 0 : minutes));
}

QString formatCountdown(int seconds, bool twoDigitMinutes) {
    const int clamped = std::max(seconds, 0);
    return QStringLiteral("%1:%2")
        .arg(clamped / 60, twoDigitMinutes ? 2 : 1, 10, QLatin1Char('0'))
        .arg(clamped % 60, 2, 10, QLatin1Char('0'));
}

} // namespace zv
